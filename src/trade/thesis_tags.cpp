/*
 * Turns a stored tag key into display text: a plan-group prefix is tried first, then the tag
 * table, then plain title case, so an unlisted key still gets a readable label.
 */
#include "trade/thesis_tags.h"

#include "base/text_format.h"
#include "base/values.h"

namespace trade {

namespace {

const QString kPlanGroupPrefix = QStringLiteral("plan_group:");

QString label_of(const QString& raw_key, bool comparable_key)
{
    const QString raw = raw_key.trimmed();
    if (raw.toLower().startsWith(kPlanGroupPrefix)) {
        // The prefix test ignores case but the cut goes by length: "Plan_Group:iron-fly" leaves
        // "iron-fly", shown as "Iron Fly" after the bullet.
        QString name = raw.mid(kPlanGroupPrefix.size());
        name.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
        name = name.trimmed();
        if (name.isEmpty()) {
            return QStringLiteral("Plan Group");
        }
        return QStringLiteral("Plan Group \u2022 ") + base::title_case(name);
    }
    if (comparable_key) {
        for (const ThesisTag& tag : THESIS_TAGS) {
            // Compares the untrimmed key, so "support_resistance " misses the table and reads
            // "Support Resistance", without the slash.
            if (raw_key == QLatin1String(tag.key)) {
                return QString::fromUtf8(tag.label);
            }
        }
    }
    QString text = raw;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return base::title_case(text);
}

}  // namespace

QString thesis_label(const QString& key)
{
    return label_of(key, true);
}

QString thesis_label(const Json& key)
{
    if (key.is_null()) {
        return {};
    }
    if (key.is_string()) {
        return label_of(QString::fromStdString(key.get<std::string>()), true);
    }
    return label_of(base::json_to_text(key), false);
}

}  // namespace trade
