#pragma once
// The trade thesis: its structured fields, the generated first-person sentence, and the thesis
// payload stored with a trade (ten keys) read back into fields leniently. Pure functions.
#include <QString>
#include <QStringList>

#include "base/json.h"

namespace kestrava {

struct ThesisFields {
    QString direction = QStringLiteral("Bullish");  // "Bullish", "Bearish", "Neutral / Range", "Volatile / Big Move"
    double move_low = 0.0;
    double move_high = 0.0;
    QString move_unit = QStringLiteral("%");          // "%" or "$"
    QString timeline_mode = QStringLiteral("range");  // "range", "undetermined", "long_hold"
    int timeline_low_days = 7;
    int timeline_high_days = 14;
    QStringList tags;  // tag keys, any order
    QString note;
};

// "5.00% to 10.00%", "3.00$", or empty when the high bound is 0 or less.
QString thesis_move_phrase(const ThesisFields& fields);
// "over roughly 7-14 days", "over the next 1 day", "with timing still undetermined", "as a long-hold".
QString thesis_timeline_phrase(const ThesisFields& fields);
// Labels of the listed tags among `fields.tags`, in the tag table's order.
QStringList thesis_tag_labels(const ThesisFields& fields);
QString build_thesis_summary(const ThesisFields& fields);

// The fields a stored payload describes. Missing, empty or unreadable values take the key's
// default (Bullish, 0, "%", 7 days, the low days or 14, "range", no tags, no note); modes are
// matched after lower-casing with "-" and blanks as "_". Choices and ranges are left to the form.
ThesisFields thesis_fields_from_payload(const Json& payload);
// The payload's trimmed "summary" text.
QString thesis_saved_summary(const Json& payload);
// The ten keys in their stored order; the high days raised to the low days; `summary` as given.
Json thesis_payload_json(const ThesisFields& fields, const QString& summary);

}  // namespace kestrava
