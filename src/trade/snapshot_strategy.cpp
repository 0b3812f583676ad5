/*
 * Passes strategy names through normalize_strategy_key before they are looked up or displayed, so
 * differing spellings of a key meet in one form. The catalogue row decides between cycle and
 * payoff pictures, while the display name is built from the key's text alone.
 */
#include "trade/snapshot_strategy.h"

#include "base/text_format.h"
#include "base/values.h"
#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"

namespace trade {

bool strategy_uses_cycle_snapshot(const QString& strategy_key)
{
    const strategies::StrategyRow* row =
        strategies::find_strategy(strategies::normalize_strategy_key(strategy_key), strategies::StrategyNameForm::Key)
            .row;
    // A key without a catalogue row has a null row and counts as not drawn as a cycle.
    return row && row->cycle;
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
