#include "trade/snapshot_strategy.h"

#include "base/text_format.h"
#include "base/values.h"
#include "strategies/strategy_keys.h"

#include <QSet>

namespace trade {

bool strategy_uses_cycle_snapshot(const QString& strategy_key)
{
    static const QSet<QString> cycle_keys{
        QStringLiteral("pmcc"),          QStringLiteral("wheel"),           QStringLiteral("calendar_call"),
        QStringLiteral("calendar_put"),  QStringLiteral("diagonal_spread"), QStringLiteral("synthetic_covered_call"),
        QStringLiteral("synthetic_put"),
    };
    return cycle_keys.contains(strategies::normalize_strategy_key(strategy_key));
}

QString strategy_display_name(const QString& strategy_key)
{
    const QString key = strategies::normalize_strategy_key(strategy_key);
    if (key.isEmpty()) {
        return QStringLiteral("Trade Snapshot");
    }
    return base::title_case(QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

QString snapshot_strategy_key(const Json& value)
{
    return strategies::normalize_strategy_key(base::is_empty_value(value) ? QString() : base::json_to_text(value));
}

QString snapshot_strategy_key(const QString& text)
{
    return strategies::normalize_strategy_key(text);
}

}  // namespace trade
