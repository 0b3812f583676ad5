/*
 * Converts a trade thesis between stored JSON, form fields and an English summary. Reading goes
 * through small payload helpers that replace unusable values with defaults, so a damaged payload
 * still yields usable fields. The summary is put together from separate timeline, move and tag
 * phrases. Writing applies the tag table and the day order again, because fields may arrive here
 * without having been read from a payload.
 */
#include "kestrava/entry/thesis_summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/values.h"
#include "trade/thesis_tags.h"

namespace kestrava {

namespace {

QString fixed2(double value)
{
    return QString::fromStdString(fmt::format("{:.2f}", value));
}

bool is_missing(const Json& value)
{
    return base::is_empty_value(value);
}

// The fallback is returned untouched, while a value that is present is converted to text and
// trimmed.
QString payload_text(const Json& payload, const char* key, const QString& fallback)
{
    const Json& value = base::json_member(payload, key);
    return is_missing(value) ? fallback : base::json_to_text(value).trimmed();
}

// A real the form can hold; none for missing or unreadable values.
std::optional<double> payload_real(const Json& payload, const char* key)
{
    const Json& value = base::json_member(payload, key);
    if (is_missing(value)) {
        return std::nullopt;
    }
    const auto number = base::json_to_float(value);
    // NaN is refused here because it would pass through the clamp in payload_days and reach a cast
    // to int, which is undefined for it.
    if (!number || std::isnan(*number)) {
        return std::nullopt;
    }
    return number;
}

// Whole days cut toward zero, kept inside the int range the spin boxes clamp further.
std::optional<int> payload_days(const Json& payload, const char* key)
{
    const auto number = payload_real(payload, key);
    if (!number) {
        return std::nullopt;
    }
    // The clamp has to come before the cast, since casting a double outside the int range is
    // undefined. 7.9 becomes 7, -2.5 becomes -2 and 1e12 becomes 1000000000.
    const double days = std::clamp(std::trunc(*number), -1.0e9, 1.0e9);
    return static_cast<int>(days);
}

}  // namespace

QString thesis_move_phrase(const ThesisFields& fields)
{
    const QString unit = fields.move_unit.trimmed();
    if (fields.move_high <= 0) {
        return QString();
    }
    // A low bound of 0 or less counts as not given, and bounds within 0.009 of each other count as
    // one value, so 3 and 3.001 read "3.00%" instead of a range with two equal ends.
    if (fields.move_low > 0 && std::fabs(fields.move_high - fields.move_low) > 0.009) {
        return fixed2(fields.move_low) + unit + QStringLiteral(" to ") + fixed2(fields.move_high) + unit;
    }
    return fixed2(fields.move_high) + unit;
}

QString thesis_timeline_phrase(const ThesisFields& fields)
{
    // An empty mode means "range", and any text other than the two tested below also ends up in
    // the day range.
    const QString mode = fields.timeline_mode.isEmpty() ? QStringLiteral("range") : fields.timeline_mode;
    if (mode == QLatin1String("undetermined")) {
        return QStringLiteral("with timing still undetermined");
    }
    if (mode == QLatin1String("long_hold")) {
        return QStringLiteral("as a long-hold");
    }
    const int low = fields.timeline_low_days;
    // A high bound under the low one is raised to it, so 10 and 3 read "over the next 10 days" and
    // not a backward range.
    const int high = std::max(fields.timeline_high_days, low);
    if (low == high) {
        return QStringLiteral("over the next %1 day%2").arg(low).arg(low == 1 ? QString() : QStringLiteral("s"));
    }
    return QStringLiteral("over roughly %1-%2 days").arg(low).arg(high);
}

QStringList thesis_tag_labels(const ThesisFields& fields)
{
    QStringList labels;
    // Walking the table instead of the fields fixes the order, drops keys the table lacks and
    // gives a repeated key only one label.
    for (const auto& tag : trade::THESIS_TAGS) {
        if (fields.tags.contains(QString::fromLatin1(tag.key))) {
            labels << QString::fromLatin1(tag.label);
        }
    }
    return labels;
}

QString build_thesis_summary(const ThesisFields& fields)
{
    const QString direction = fields.direction.trimmed();
    QString opening;
    if (direction == QLatin1String("Bullish")) {
        opening = QStringLiteral("I am bullish on this setup ");
    } else if (direction == QLatin1String("Bearish")) {
        opening = QStringLiteral("I am bearish on this setup ");
    } else if (direction == QLatin1String("Neutral / Range")) {
        opening = QStringLiteral("I expect this trade to stay range-bound ");
    } else {
        // Takes "Volatile / Big Move" and also any text not matched above, including an empty one.
        // The matches are exact and depend on case.
        opening = QStringLiteral("I expect a larger move in either direction ");
    }
    QString text = opening + thesis_timeline_phrase(fields);
    const QString move = thesis_move_phrase(fields);
    if (!move.isEmpty()) {
        text += QStringLiteral(", with an expected move of about ") + move;
    }
    text += QLatin1Char('.');
    const QStringList tags = thesis_tag_labels(fields);
    if (!tags.isEmpty()) {
        text += QStringLiteral(" Thesis tags: ") + tags.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    QString note = fields.note.trimmed();
    if (!note.isEmpty()) {
        // All trailing full stops are removed and a single one is put back, so "Earnings soon..."
        // and "Earnings soon" both end as "Earnings soon."
        while (note.endsWith(QLatin1Char('.'))) {
            note.chop(1);
        }
        text += QLatin1Char(' ') + note + QLatin1Char('.');
    }
    return text;
}

ThesisFields thesis_fields_from_payload(const Json& payload)
{
    ThesisFields f;
    f.direction = payload_text(payload, "direction_label", QStringLiteral("Bullish"));
    f.move_low = payload_real(payload, "move_low").value_or(0.0);
    f.move_high = payload_real(payload, "move_high").value_or(0.0);
    f.move_unit = payload_text(payload, "move_unit", QStringLiteral("%"));
    const auto low = payload_days(payload, "timeline_low_days");
    f.timeline_low_days = std::max(1, low.value_or(7));
    // A missing high takes the stored low before the default of 14: a low of 21 alone gives 21 and
    // 21, and neither gives 7 and 14. A high below the low is kept as it is here;
    // thesis_timeline_phrase and thesis_payload_json raise it when they use it.
    f.timeline_high_days = std::max(1, payload_days(payload, "timeline_high_days").value_or(low.value_or(14)));
    // Brings spellings such as "Long-Hold" and "long hold" to "long_hold", the form
    // thesis_timeline_phrase compares with. An unknown mode is passed on, not replaced.
    QString mode = payload_text(payload, "timeline_mode", QStringLiteral("range")).toLower();
    mode.replace(QLatin1Char('-'), QLatin1Char('_'));
    mode.replace(QLatin1Char(' '), QLatin1Char('_'));
    f.timeline_mode = mode;
    f.note = payload_text(payload, "note", QString());
    const Json& tags = base::json_member(payload, "tags");
    if (tags.is_array()) {
        for (const Json& tag : tags) {
            const QString key = base::json_to_text(tag).trimmed();
            // Keeps the first of repeated keys in stored order. Keys unknown to the tag table are
            // kept too; they are dropped when labels are made or the payload is written.
            if (!key.isEmpty() && !f.tags.contains(key)) {
                f.tags << key;
            }
        }
    }
    return f;
}

// Returns the text as saved, without generating it again from the fields, so it can differ from
// what build_thesis_summary would give.
QString thesis_saved_summary(const Json& payload)
{
    return payload_text(payload, "summary", QString());
}

Json thesis_payload_json(const ThesisFields& fields, const QString& summary)
{
    const int low = fields.timeline_low_days;
    const int high = std::max(fields.timeline_high_days, low);
    Json tags = Json::array();
    // Tags are written in table order whatever their order in the fields, so the same selection
    // gives the same array. A key outside the table is not stored.
    for (const auto& tag : trade::THESIS_TAGS) {
        if (fields.tags.contains(QString::fromLatin1(tag.key))) {
            tags.push_back(tag.key);
        }
    }
    return Json{{"direction_label", fields.direction.trimmed().toStdString()},
                {"move_low", fields.move_low},
                {"move_high", fields.move_high},
                {"move_unit", fields.move_unit.trimmed().toStdString()},
                {"timeline_mode",
                 (fields.timeline_mode.isEmpty() ? QStringLiteral("range") : fields.timeline_mode).toStdString()},
                {"timeline_low_days", low},
                {"timeline_high_days", high},
                {"tags", tags},
                {"note", fields.note.trimmed().toStdString()},
                {"summary", summary.toStdString()}};
}

}  // namespace kestrava
