#pragma once
// For the tests that check a library is loaded only when first needed: whether a shared library
// is mapped into this process, and a damaged copy of one found first on the library path by the
// fresh runs of the program that a death test starts.
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <optional>
#include <string>

// `name` is the start of the library's file name, such as "libcurl" or "libssl.so".
inline bool library_mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/" + name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// While it lives, LD_LIBRARY_PATH names a folder holding a file `soname` that is no library.
// A death test's fresh run starts the test again with the parent's path already set: there it
// takes the parent's folder, which the parent removes, since its own quick exit would leave one
// behind.
class DamagedLibraryFirst {
public:
    explicit DamagedLibraryFirst(const char* soname)
    {
        const QString name = QString::fromLatin1(soname);
        const QString inherited = qEnvironmentVariable("LD_LIBRARY_PATH");
        if (!inherited.isEmpty() && is_damaged(QDir(inherited).filePath(name))) {
            ready_ = true;
            return;
        }
        dir_.emplace();
        QFile damaged(dir_->filePath(name));
        ready_ = dir_->isValid() && damaged.open(QIODevice::WriteOnly) && damaged.write(DAMAGE) > 0;
        damaged.close();
        env_.set("LD_LIBRARY_PATH", dir_->path());
    }
    bool ready() const { return ready_; }

private:
    static constexpr const char* DAMAGE = "not a library";

    static bool is_damaged(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && file.readAll() == DAMAGE;
    }

    std::optional<QTemporaryDir> dir_;
    ScopedEnv env_;
    bool ready_ = false;
};
