/*
 * Turns loosely typed picker inputs into a thesis whose fields lie within fixed ranges and word
 * sets, and collects the picker profiles from the strategy catalogue. The thesis builder reads
 * each value leniently, replaces what it can't use by a default and hands the direction to the
 * normaliser, which tries an exact alias first and then counts direction words in the text. The
 * profile list is built anew on each call, so a caller may change its copy freely.
 */
#include "strategies/picker_profiles.h"

#include "base/values.h"
#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace strategies {

namespace {

struct DirectionWords {
    const char* direction;
    std::vector<const char*> words;
};

// An empty result marks a word that is recognised but names no direction; it falls through to the
// word count over the thesis text.
const std::array<std::pair<const char*, const char*>, 14> DIRECTION_ALIASES{{
    {"bullish", "up"},
    {"up", "up"},
    {"higher", "up"},
    {"bearish", "down"},
    {"down", "down"},
    {"lower", "down"},
    {"neutral", "flat"},
    {"sideways", "flat"},
    {"range", "flat"},
    {"range-bound", "flat"},
    {"volatile", "volatile"},
    {"big move", "volatile"},
    {"unknown", ""},
    {"auto", ""},
}};

// The order of the rows settles ties, so moving one can change the direction picked for the same
// text.
const DirectionWords DIRECTION_WORDS[] = {
    {"up", {"bullish", "higher", "upside", "breakout", "rally", "bounce", "recover", "strength"}},
    {"down", {"bearish", "lower", "downside", "breakdown", "selloff", "drop", "weakness", "fade"}},
    {"flat", {"sideways", "range", "neutral", "flat", "pin", "hold", "consolidate"}},
    {"volatile", {"volatile", "big move", "large move", "earnings", "binary", "break either way", "movement"}},
};

// Trimmed, lower case, blanks as underscores; the default for an empty value or one outside
// the allowed set.
QString choice(const Json& value, const char* fallback, std::initializer_list<const char*> allowed)
{
    QString text = detail::text_of(value);
    if (text.isEmpty()) {
        text = QString::fromLatin1(fallback);
    }
    // "Undefined OK" becomes "undefined_ok" here. Text made of blanks alone passes the empty test
    // above, trims to nothing, matches no option and so ends at the fallback too.
    text = text.trimmed().toLower().replace(' ', '_');
    for (const char* option : allowed) {
        if (text == QLatin1String(option)) {
            return text;
        }
    }
    return QString::fromLatin1(fallback);
}

double move_or_zero(const Json& value)
{
    // NaN passes this test, as it compares unequal to 0; not_negative turns it into 0 later.
    const std::optional<double> move = detail::number_with_nan(value);
    return move && *move != 0 ? *move : 0.0;
}

double not_negative(double value)
{
    return std::isnan(value) ? 0.0 : std::max(0.0, value);
}

}  // namespace

std::vector<StrategyPickerProfile> strategy_picker_profiles()
{
    std::vector<const StrategyRow*> rows;
    for (const StrategyRow& row : strategy_rows()) {
        if (row.picker) {
            rows.push_back(&row);
        }
    }
    // Stable, so rows with the same place keep their catalogue order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const StrategyRow* a, const StrategyRow* b) { return a->picker_place < b->picker_place; });
    std::vector<StrategyPickerProfile> profiles;
    profiles.reserve(rows.size());
    for (const StrategyRow* row : rows) {
        profiles.push_back(*row->picker);
        // The row's key overwrites whatever key the stored profile carries, which keeps profile
        // and catalogue in step.
        profiles.back().key = row->key;
    }
    return profiles;
}

QString normalize_picker_direction(const Json& direction, const Json& thesis_text)
{
    const QString raw = detail::text_of(direction).trimmed().toLower();
    for (const auto& [word, result] : DIRECTION_ALIASES) {
        if (raw == QLatin1String(word) && *result) {
            return QString::fromLatin1(result);
        }
    }
    // Words match as substrings, and each counts once however often it occurs: "auto" with
    // "Earnings could bring a big move" scores 2 for "volatile" and 0 for the rest.
    const QString search = raw + ' ' + detail::text_of(thesis_text).toLower();
    const char* best = "up";
    int best_count = 0;
    for (const DirectionWords& list : DIRECTION_WORDS) {
        int count = 0;
        for (const char* word : list.words) {
            count += search.contains(QLatin1String(word)) ? 1 : 0;
        }
        // Strictly greater, so the earlier direction keeps a tie and a text without hits stays
        // "up".
        if (count > best_count) {
            best = list.direction;
            best_count = count;
        }
    }
    return QString::fromLatin1(best);
}

StrategyPickerThesis build_strategy_picker_thesis(const StrategyPickerInputs& in)
{
    StrategyPickerThesis thesis;
    const std::optional<std::int64_t> window_a = detail::safe_int(in.horizon_min_days);
    const std::optional<std::int64_t> window_b = detail::safe_int(in.horizon_max_days);
    // A window needs both ends, in either order: 60 and 30 give 30..60 with horizon 45. The low
    // end is raised to 1 and the high end to at least the low one; a midpoint of 32.5 rounds to
    // the even 32.
    if (window_a && window_b) {
        const std::int64_t low = std::max<std::int64_t>(1, std::min(*window_a, *window_b));
        const std::int64_t high = std::max(low, std::max(*window_a, *window_b));
        const auto mid = static_cast<std::int64_t>(base::round_half_even((low + high) / 2.0));
        thesis.horizon_days = std::clamp(mid, low, high);
        thesis.horizon_min_days = low;
        thesis.horizon_max_days = high;
    } else {
        const std::optional<std::int64_t> days = detail::safe_int(in.horizon_days);
        // Zero counts as not given and yields 45, while a negative number yields 1. Both window
        // ends then equal the horizon.
        thesis.horizon_days = std::max<std::int64_t>(1, days && *days != 0 ? *days : 45);
        thesis.horizon_min_days = thesis.horizon_days;
        thesis.horizon_max_days = thesis.horizon_days;
    }

    double low_move = move_or_zero(in.target_move_low);
    double high_move = move_or_zero(in.target_move_high);
    // Sorting comes before the floor at 0. A lone low move of 5 with no high move therefore
    // becomes 0..5, and -8 with -3 becomes 0..0.
    if (low_move > high_move) {
        std::swap(low_move, high_move);
    }

    QString unit = detail::text_of(in.target_move_unit);
    unit = unit.isEmpty() ? QStringLiteral("pct") : unit.trimmed().toLower();

    thesis.symbol = detail::text_of(in.symbol).trimmed().toUpper();
    thesis.direction = normalize_picker_direction(in.direction, in.thesis_text);
    thesis.thesis_text = detail::text_of(in.thesis_text).trimmed();
    thesis.target_move_low = not_negative(low_move);
    thesis.target_move_high = not_negative(high_move);
    thesis.target_move_unit = unit == "usd" || unit == "pct" ? unit : QStringLiteral("pct");
    thesis.risk_preference = choice(in.risk_preference, "defined", {"defined", "flexible", "undefined_ok", "stock_ok"});
    thesis.short_options = choice(in.short_options, "ok", {"ok", "avoid", "prefer"});
    thesis.volatility_view =
        choice(in.volatility_view, "unknown", {"high", "unknown", "contracting", "low", "normal", "expanding"});
    thesis.score_priority = choice(in.score_priority, "balanced",
                                   {"upside", "risk_reward", "income", "balanced", "lower_cost", "probability"});
    thesis.owns_shares = in.owns_shares;
    return thesis;
}

}  // namespace strategies
