#include "upd/update_error.h"

#include "base/json_io.h"

namespace upd {

UpdateError::UpdateError(const QString& kind, const QString& text)
    : std::runtime_error((kind + QStringLiteral(": ") + text).toStdString()), kind_(kind), text_(text)
{}

QString error_kind_and_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UpdateError& e) {
        return e.kind_and_text();
    } catch (const base::JsonParseError& e) {
        return QStringLiteral("JSONDecodeError: ") + QString::fromStdString(e.what());
    } catch (const std::exception& e) {
        return QStringLiteral("Error: ") + QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Error: unknown failure");
    }
}

}  // namespace upd
