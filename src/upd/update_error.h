#pragma once
// The updater's refusals and failures: a kind name ("ValueError" for the trust checks' fixed
// refusals, "InvalidSignature", "KeyError", "OSError", ...) and a text. Result messages show both.
#include <QString>

#include <stdexcept>

namespace upd {

class UpdateError : public std::runtime_error {
public:
    UpdateError(const QString& kind, const QString& text);
    const QString& kind() const { return kind_; }
    const QString& text() const { return text_; }
    // "<kind>: <text>", as result messages carry it.
    QString kind_and_text() const { return kind_ + QStringLiteral(": ") + text_; }

private:
    QString kind_;
    QString text_;
};

// A fixed refusal of the trust checks.
inline UpdateError refusal(const char* message)
{
    return UpdateError(QStringLiteral("ValueError"), QString::fromLatin1(message));
}

// The kind and text of whatever `error` holds, for result messages.
QString error_kind_and_text(std::exception_ptr error);

}  // namespace upd
