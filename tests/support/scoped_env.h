#pragma once
// Saves environment variables and restores them (value, empty value or absence) on destruction,
// so that a test may set, blank or remove them freely.
#include <QByteArray>
#include <map>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv()
    {
        for (const auto& [name, value] : saved_) {
            if (value.has_value()) {
                qputenv(name.c_str(), *value);
            } else {
                qunsetenv(name.c_str());
            }
        }
    }

    void set(const char* name, const QByteArray& value)
    {
        remember(name);
        qputenv(name, value);
    }
    void set(const char* name, const QString& value) { set(name, value.toUtf8()); }
    void set(const char* name, const char* value) { set(name, QByteArray(value)); }

    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }

    // Remembers the variable's state without changing it (for code under test that writes it).
    void remember(const char* name)
    {
        if (saved_.count(name) == 0) {
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
        }
    }

private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};
