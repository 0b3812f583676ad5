#include "upd/update_error.h"

#include "base/json_io.h"

namespace upd {

QString kind_name(UpdateErrorKind kind)
{
    switch (kind) {
    case UpdateErrorKind::BadValue:
        return QStringLiteral("ValueError");
    case UpdateErrorKind::BadType:
        return QStringLiteral("TypeError");
    case UpdateErrorKind::MissingKey:
        return QStringLiteral("KeyError");
    case UpdateErrorKind::FileSystem:
        return QStringLiteral("OSError");
    case UpdateErrorKind::FileNotFound:
        return QStringLiteral("FileNotFoundError");
    case UpdateErrorKind::InvalidSignature:
        return QStringLiteral("InvalidSignature");
    case UpdateErrorKind::HttpStatus:
        return QStringLiteral("HTTPError");
    case UpdateErrorKind::NoAnswer:
        return QStringLiteral("URLError");
    case UpdateErrorKind::UnreadableJson:
        return QStringLiteral("JSONDecodeError");
    case UpdateErrorKind::Other:
        break;
    }
    return QStringLiteral("Error");
}

QString kind_and_text(UpdateErrorKind kind, const QString& text)
{
    return kind_name(kind) + QStringLiteral(": ") + text;
}

UpdateError::UpdateError(UpdateErrorKind kind, const QString& text)
    : std::runtime_error(upd::kind_and_text(kind, text).toStdString()), kind_(kind), text_(text)
{}

QString error_kind_and_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdateError& e) {
        return e.kind_and_text();
    } catch (const base::JsonParseError& e) {
        return kind_and_text(UpdateErrorKind::UnreadableJson, QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        return kind_and_text(UpdateErrorKind::Other, QString::fromStdString(e.what()));
    } catch (...) {
        return kind_and_text(UpdateErrorKind::Other, QStringLiteral("unknown failure"));
    }
}

}  // namespace upd
