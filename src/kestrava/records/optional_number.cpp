#include "kestrava/records/optional_number.h"

#include "base/values.h"

#include <cmath>

namespace kestrava::records {

std::optional<double> optional_float_from_text(const QString& text, const QString& label)
{
    QString cleaned = text.trimmed();
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    cleaned.remove(QLatin1Char('$'));
    cleaned.remove(QLatin1Char(','));
    const std::optional<double> value = base::parse_float_text(cleaned);
    // A NaN or infinite fee or price would turn every P/L into NaN and be written to the journal
    // as a bare word; such input is refused like any other text that is not a number.
    if (!value || !std::isfinite(*value)) {
        throw RecordInputError((label + QStringLiteral(" must be a number.")).toStdString());
    }
    return value;
}

}  // namespace kestrava::records
