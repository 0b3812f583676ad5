#pragma once
// The updater's refusals and failures: a kind and a text. Result messages and the log show both
// as "<kind's name>: <text>", with the names of the updater this one follows ("ValueError",
// "OSError", ...), which the messages users and support read keep.
#include <QString>

#include <exception>
#include <stdexcept>

namespace upd {

enum class UpdateErrorKind {
    BadValue,          // "ValueError": a fixed refusal of the trust checks, a value that cannot be used
    BadType,           // "TypeError": a member of the wrong type
    MissingKey,        // "KeyError": a required member missing
    FileSystem,        // "OSError": a file that cannot be written, read or moved
    FileNotFound,      // "FileNotFoundError"
    InvalidSignature,  // "InvalidSignature": a signature that does not verify
    HttpStatus,        // "HTTPError": an answer with a failing status
    NoAnswer,          // "URLError": no answer came
    UnreadableJson,    // "JSONDecodeError": a text that is no JSON
    Other,             // "Error"
};

// The name result messages show for `kind`.
QString kind_name(UpdateErrorKind kind);

// "<kind's name>: <text>", as result messages carry a failure.
QString kind_and_text(UpdateErrorKind kind, const QString& text);

class UpdateError : public std::runtime_error {
public:
    UpdateError(UpdateErrorKind kind, const QString& text);
    UpdateErrorKind kind() const { return kind_; }
    const QString& text() const { return text_; }
    QString kind_and_text() const { return upd::kind_and_text(kind_, text_); }

private:
    UpdateErrorKind kind_;
    QString text_;
};

// A fixed refusal of the trust checks.
inline UpdateError refusal(const char* message)
{
    return UpdateError(UpdateErrorKind::BadValue, QString::fromLatin1(message));
}

// The kind and text of whatever `error` holds, for result messages.
QString error_kind_and_text(std::exception_ptr error);

}  // namespace upd
