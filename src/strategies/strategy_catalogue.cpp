/*
 * Holds the descriptive texts of the strategies in two fixed tables and looks them up by id. One
 * table has the strategies on offer, the other a retired key that must still resolve. Listing
 * copies the first table alone, while a lookup trims the id, searches the first table and then the
 * second, and returns a copy of the row or an empty optional. The Json overload turns its value
 * into text and joins the same path. The tables are built on first use and stay constant, so calls
 * need no set order.
 */
#include "strategies/strategy_catalogue.h"

#include "base/values.h"

namespace strategies {

namespace {

// id, name, short label, description; then benefits, risks and typical goals.
const std::vector<StrategyInfo>& current_strategies()
{
    // A function-local static is built once, on the first call, and C++ guarantees that this is
    // safe when threads race to it. It also spares other static objects any dependence on
    // initialisation order. Rows are filled by position, so swapping two neighbouring texts or two
    // lists still compiles and merely shows the wrong words. Adjacent string literals are joined:
    // a wrapped text needs the space at the end of its first part, and a comma forgotten between
    // two list items melts them into one.
    static const std::vector<StrategyInfo> table = {
        {"covered_call",
         "Covered Call",
         "Covered Call",
         "Own shares of stock and sell call options against those shares to generate income (option premium) while "
         "capping upside above the strike.",
         {"Generates recurring income from call premiums.", "Can slightly reduce effective cost basis on the stock.",
          "Relatively straightforward to manage compared to more complex spreads."},
         {"Upside is capped above the call strike price.",
          "Stock can drop in value far more than the premium collected.",
          "Assignment risk if price moves above the strike near expiration."},
         {"Generate income on long stock positions.", "Slightly enhance yield on a core holding.",
          "Express a mildly bullish to neutral outlook."}},
        {"cash_secured_put",
         "Cash-Secured Put",
         "Cash-Secured Put",
         "Sell a put option while holding enough cash to buy the shares if assigned. Used to potentially acquire stock "
         "at a discount while collecting premium.",
         {"Collect premium while waiting to buy stock at a lower effective price.",
          "Can define a clear entry price (the strike) for a stock you want to own.",
          "Risk profile is similar to a covered call on the downside."},
         {"Obligation to buy shares if the stock falls below the strike.",
          "Large downside risk if the stock drops significantly.",
          "Capital is tied up to secure potential assignment."},
         {"Enter a stock position at a desired effective price.",
          "Generate income in mildly bullish to neutral environments.",
          "Replace or complement limit buy orders with premium collection."}},
        {"poor_mans_covered_call",
         "Poor Man's Covered Call",
         "PMCC",
         "Replicate a covered call using a deep-in-the-money long call as a stock replacement, then sell shorter-term "
         "calls against it.",
         {"Lower capital requirement vs owning 100 shares outright.",
          "Leverages time value by pairing long-dated and short-dated options.",
          "Similar income profile to covered calls with less cash."},
         {"More complex to manage than standard covered calls.",
          "Long call can decay in value (time decay and IV crush).",
          "Mismatched expirations can create assignment and rolling challenges."},
         {"Generate income with less capital than traditional covered calls.",
          "Express a bullish bias with leveraged stock replacement.",
          "Build a scalable options income strategy with defined rules."}},
        {"long_call",
         "Long Call",
         "Long Call",
         "Buy a call option to profit from a potential upside move in the stock with defined risk limited to the "
         "premium paid.",
         {"Limited risk (premium paid).", "High upside if the underlying rallies strongly.",
          "No margin requirement for the option itself (for most brokers)."},
         {"Time decay erodes value as expiration approaches.",
          "Need a sufficiently large and timely price move to overcome premium and decay.",
          "Implied volatility changes can hurt the position even if price moves slightly in your favor."},
         {"Speculate on upside with limited risk.", "Participate in earnings or news-driven moves.",
          "Replace or supplement stock purchases with defined-risk leverage."}},
        {"long_put",
         "Long Put",
         "Long Put",
         "Buy a put option to profit from a potential downside move in the stock with risk limited to the premium "
         "paid.",
         {"Limited risk (premium paid).", "Profits from downside moves in the underlying.",
          "Can act as an effective hedge for long stock positions."},
         {"Time decay and IV changes can erode value quickly.",
          "Requires a timely and sufficient downside move to be profitable.",
          "Out-of-the-money puts can expire worthless if the move is too small."},
         {"Speculate on downside with limited risk.", "Hedge an existing long position or portfolio.",
          "Play for sharp corrections or event-driven downside."}},
        {"leaps_call",
         "LEAPS Calls",
         "LEAPS Calls",
         "Use long-dated call options, typically one to two years out, to gain bullish exposure with defined risk and "
         "more time for the thesis to work.",
         {"Longer time horizon reduces near-term time-decay pressure versus shorter-dated calls.",
          "Higher-delta LEAPS calls can act as a stock-replacement style position with less capital than 100 shares.",
          "Defined risk is still limited to the premium paid."},
         {"Long-dated options can still be expensive, illiquid, and sensitive to implied volatility changes.",
          "A weak or delayed bullish thesis can still erode the contract over time.",
          "Wide bid/ask spreads can materially hurt entry and exit quality."},
         {"Express a longer-term bullish thesis with defined risk.",
          "Look for stock-replacement style exposure without buying shares outright.",
          "Find long-dated calls suitable for later PMCC-style overlays."}},
        {"leaps_put",
         "LEAPS Puts",
         "LEAPS Puts",
         "Use long-dated put options, typically one to two years out, to express a long-horizon bearish thesis or "
         "carry portfolio protection through a longer window.",
         {"Longer duration gives bearish or hedging theses more time to develop.",
          "Defined risk stays limited to the premium paid.",
          "Can provide cleaner downside exposure than short-dated puts during extended uncertainty."},
         {"Long-dated puts can still decay, especially if the underlying grinds sideways or higher.",
          "Protective or speculative puts can be expensive when implied volatility is elevated.",
          "Liquidity can be uneven far out on the expiration curve."},
         {"Express a longer-term bearish thesis with defined risk.",
          "Hedge a stock or portfolio through a longer time window.",
          "Prefer duration and flexibility over short-term directional timing."}},
        {"short_put",
         "Wheel Strategy",
         "Wheel",
         "A multi-phase income strategy that typically starts by selling a cash-secured put, then transitions to "
         "covered calls if shares are assigned.",
         {"Collects premium up front (credit received).", "Profits if the stock stays above the strike at expiration.",
          "Can be used as a disciplined way to enter stock at a discount."},
         {"Downside risk is substantial if the stock drops sharply.",
          "Assignment risk: you may be required to buy shares at the strike price.",
          "Large losses are possible in a major market selloff or single-stock event."},
         {"Generate income from premium in neutral-to-bullish markets.",
          "Enter a stock position at a lower effective price (strike minus premium).",
          "Sell puts on high-quality stocks you are willing to own."}},
        {"bull_call_spread",
         "Bull Call Spread (Vertical Call)",
         "Bull Call Spread",
         "Buy a call at a lower strike and sell a call at a higher strike with the same expiration to create a "
         "defined-risk bullish position.",
         {"Lower cost vs a naked long call (because you sell a call against it).", "Defined max risk and max profit.",
          "Time decay effect is reduced compared to a single long call."},
         {"Upside is capped at the short call strike.",
          "If the move is too small, the spread can still expire worthless.",
          "Bid/ask spreads across two legs can increase slippage."},
         {"Express a moderately bullish view with defined risk.",
          "Target a specific price range rather than unlimited upside.",
          "Improve probability vs long call by sacrificing some upside."}},
        {"bear_put_spread",
         "Bear Put Spread (Vertical Put)",
         "Bear Put Spread",
         "Buy a put at a higher strike and sell a put at a lower strike with the same expiration to create a "
         "defined-risk bearish position.",
         {"Lower cost vs a naked long put.", "Defined max risk and max profit.",
          "Ideal for targeting moderate downside moves."},
         {"Downside profit is capped at the lower strike.",
          "Requires a timely, sufficient move lower to be profitable.", "Two-legged execution can increase slippage."},
         {"Express a moderately bearish view with defined risk.", "Hedge specific positions over a defined range.",
          "Play for downside moves without overpaying for deep puts."}},
        {"protective_put",
         "Protective Put",
         "Protective Put",
         "Own shares of stock and buy put options as insurance to limit downside risk below a chosen level.",
         {"Explicit downside protection below the put strike.", "Allows you to stay invested while capping losses.",
          "Can be tailored to specific time windows (events, earnings, etc.)."},
         {"Cost of the hedge (premium) reduces net returns.",
          "If the stock doesn’t drop, the put can expire worthless.",
          "Over-hedging can make the overall position too expensive."},
         {"Protect gains in an appreciated stock.", "Limit downside during uncertain periods.",
          "Give confidence to hold a position through volatility."}},
        {"iron_condor",
         "Iron Condor",
         "Iron Condor",
         "Sell an out-of-the-money call spread and an out-of-the-money put spread in the same expiration, collecting "
         "premium from a range-bound thesis.",
         {"Collect premium from both sides of the market.", "Defined max risk and max profit.",
          "Flexible strike selection to tune probability and risk/reward."},
         {"Short volatility: large move in either direction can hit max loss.",
          "Gamma risk and faster P/L swings near expiration.", "More complex to manage (4 legs) and roll."},
         {"Express a neutral / range-bound view.", "Generate income from time decay and elevated volatility.",
          "Take advantage of overpriced options into events (carefully)."}},
        {"iron_butterfly",
         "Iron Butterfly",
         "Iron Butterfly",
         "Sell an at-the-money call and put, and buy further out-of-the-money wings to define risk, concentrating "
         "premium around a target price.",
         {"High credit collected around the current price.", "Defined max loss due to long wings.",
          "Profits if the underlying stays near the short strike at expiration."},
         {"Very sensitive to large price moves away from the short strike.",
          "Assignment and management can be more complex.", "Short gamma near expiration; P/L can change quickly."},
         {"Express a strong view that price will pin near a specific level.",
          "Generate high premium when implied volatility is rich.",
          "Build income trades with defined risk and high credit."}},
        {"bull_put_spread",
         "Bull Put Spread (Credit Put Spread)",
         "Bull Put Spread",
         "Sell a put and buy a lower-strike put in the same expiration to collect credit. Profits if the stock stays "
         "above the short put strike.",
         {"Premium collected upfront (credit).", "Defined max risk and max reward.", "Time decay generally helps."},
         {"Losses if the stock falls below the short put strike.", "Can reach max loss quickly in sharp drops.",
          "More legs means more slippage risk."},
         {"Generate income with defined risk.", "Express a bullish-to-neutral view (price doesn’t fall too much).",
          "Trade high-probability setups with capped downside."}},
        {"bear_call_spread",
         "Bear Call Spread (Credit Call Spread)",
         "Bear Call Spread",
         "Sell a call and buy a higher-strike call in the same expiration to collect credit. Profits if the stock "
         "stays below the short call strike.",
         {"Premium collected upfront (credit).", "Defined max risk and max reward.", "Time decay generally helps."},
         {"Losses if the stock rises above the short call strike.", "Strong rallies can pressure the spread quickly.",
          "More legs means more slippage risk."},
         {"Generate income with defined risk.", "Express a neutral-to-bearish view (price doesn’t rise too much).",
          "Sell premium at resistance zones."}},
        {"long_straddle",
         "Long Straddle",
         "Long Straddle",
         "Buy a call and a put at the same strike and expiration. Profits from a large move in either direction.",
         {"Direction-agnostic: big move either way can profit.", "Limited risk to total premium paid.",
          "Strong volatility exposure (benefits from rising IV)."},
         {"Time decay can be severe if price doesn’t move.", "Often expensive when implied volatility is high.",
          "Needs a large move to overcome combined premiums."},
         {"Trade expected volatility expansion.", "Position for big moves around catalysts.",
          "Avoid picking direction when movement is the thesis."}},
        {"long_strangle",
         "Long Strangle",
         "Long Strangle",
         "Buy an out-of-the-money call and out-of-the-money put with the same expiration. Profits from a large move "
         "with lower cost than a straddle.",
         {"Cheaper than a straddle (usually).", "Limited risk to total premium paid.",
          "Profits from big moves in either direction."},
         {"Needs an even larger move than a straddle to profit.", "Time decay works against both legs.",
          "Can be overpriced in elevated IV environments."},
         {"Lower-cost volatility bets.", "Trade large-move environments with defined risk.",
          "Directional uncertainty but movement expected."}},
        {"calendar_spread",
         "Calendar Spread",
         "Calendar",
         "Sell a near-term option and buy a longer-dated option at the same strike. Aims to benefit from faster time "
         "decay in the short option.",
         {"Can benefit from time decay differential.", "Often lower directional exposure than outright long options.",
          "Can be structured to target a price 'pin' near the strike."},
         {"Complex sensitivity to volatility and price movement.", "Short leg assignment risk (especially with calls).",
          "Requires careful expiration/strike selection."},
         {"Sell short-term time decay while owning longer-term exposure.",
          "Position for price stability near a target level.", "Volatility/time-structure trading."}},
        {"diagonal_spread",
         "Diagonal Spread",
         "Diagonal",
         "Sell a near-term option and buy a longer-dated option at a different strike. Blends directional bias with "
         "time decay advantages.",
         {"More flexible than a calendar spread (direction + time).", "Can reduce cost of longer-dated options.",
          "Can be managed/rolled as a repeatable structure."},
         {"More complex Greeks and management than verticals.", "Short leg assignment risk.",
          "Can lose if price moves away from planned zone or IV collapses."},
         {"Directional trading with time decay support.", "Create cost-efficient longer-dated exposure.",
          "Structured income-like management over time."}},
        {"call_ratio_spread",
         "Bullish Call Ratio Spread",
         "Call Ratio",
         "Buy fewer lower-strike calls and sell more higher-strike calls in the same expiration. Used to target a "
         "controlled upside zone while introducing uncovered upside risk past the short-heavy area.",
         {"Can reduce or eliminate entry cost on a bullish idea.", "Targets a defined upside zone efficiently.",
          "Can benefit from time decay if price behaves as planned."},
         {"Upside can become uncovered beyond the short-call side.",
          "Late adjustments can become expensive during strong rallies.",
          "Margin and assignment risk can increase quickly."},
         {"Express a measured bullish view with low entry cost.",
          "Target a specific upside zone instead of unlimited upside.",
          "Shape upside exposure around skew and premium collection."}},
        {"put_ratio_spread",
         "Bearish Put Ratio Spread",
         "Put Ratio",
         "Buy fewer higher-strike puts and sell more lower-strike puts in the same expiration. Used to target a "
         "controlled downside zone with extra short-put exposure below the intended move.",
         {"Can reduce or eliminate entry cost on a bearish idea.", "Targets a defined downside zone efficiently.",
          "Can benefit from time decay if price behaves as planned."},
         {"Extra short puts can create a larger downside problem below the planned zone.",
          "Fast selloffs can force difficult management decisions.",
          "Capital and margin requirements can be significant."},
         {"Express a measured bearish view with low entry cost.",
          "Target a specific downside zone instead of a simple long put.",
          "Shape downside exposure around skew and premium collection."}},
        {"synthetic_stock",
         "Synthetic Stock",
         "Synthetic Stock",
         "Use a long call and short put at the same strike/expiration to approximate long stock exposure.",
         {"Stock-like exposure with different capital/margin profile.",
          "Can be paired with other legs to create synthetic variants.",
          "Useful when options are more efficient than shares."},
         {"Assignment risk from the short put.", "Margin requirements vary by broker.",
          "Still carries stock-direction risk."},
         {"Replicate stock exposure using options.", "Structure positions when share purchase is inefficient.",
          "Foundation for synthetic covered strategies."}},
        {"synthetic_covered_call",
         "Synthetic Covered Call",
         "Synthetic Covered Call",
         "Create a synthetic stock position and sell a call against it to emulate a covered call payoff.",
         {"Covered-call style income without owning 100 shares.", "Flexible capital usage depending on margin rules.",
          "Consistent with an income-oriented framework."},
         {"Assignment/early exercise complexity vs true covered calls.",
          "Margin requirements vary; can be substantial.", "Stock-equivalent downside still applies."},
         {"Generate call premium using synthetic stock exposure.",
          "Covered-call behavior with different capital structure.",
          "Income framework without direct share ownership."}},
        {"synthetic_put",
         "Synthetic Put",
         "Synthetic Put",
         "Use option combinations to approximate put-like downside exposure without buying a standalone put.",
         {"Can replicate put exposure using alternative legs.", "May be structured to reduce upfront premium cost.",
          "Flexible payoff engineering."},
         {"Often involves assignment/margin complexity.",
          "Can behave differently than a simple long put in edge cases.",
          "Requires strong understanding of obligations."},
         {"Create put-like downside exposure via structure.", "Advanced hedging and payoff design.",
          "Cost/efficiency optimization depending on chain pricing."}},
    };
    // Returned by reference, so the table is not copied on each lookup. The static lives until
    // program exit, which keeps the reference, and pointers to rows in it, valid for callers. Row
    // order here is the order get_all_strategies hands out. Ids are the lookup keys and need not
    // resemble the shown names: "short_put" is displayed as "Wheel Strategy". Changing a name or
    // label leaves lookups alone, but changing an id makes the former key stop resolving.
    return table;
}

// Kept so that trades saved under the old generic key still resolve.
const std::vector<StrategyInfo>& legacy_strategies()
{
    // A table of its own keeps "ratio_spread" out of the list of strategies on offer while lookups
    // by id still find it. Moving the row into the current table would make it appear in
    // get_all_strategies; deleting it would make the key return nothing. The row has the same
    // seven parts in the same order as the current ones, though its lists are shorter: two
    // benefits, one risk and one goal. Code that displays a row should therefore not count on
    // three entries per list.
    static const std::vector<StrategyInfo> table = {
        {"ratio_spread",
         "Legacy Ratio Spread",
         "Legacy Ratio",
         "Legacy generic ratio spread alias retained for older saved trades. New entries should use Bullish Call Ratio "
         "Spread or Bearish Put Ratio Spread.",
         {"Keeps older saved ratio-spread records readable.", "Maintains compatibility with legacy strategy keys."},
         {"Generic legacy labeling may hide whether the original trade was call-side or put-side unless the legs are "
          "inspected."},
         {"Compatibility fallback for older saved trades."}},
    };
    // The same lifetime holds as for the current table: the static outlives the lookups that point
    // into it.
    return table;
}

// Returns a pointer into the table it is given, not a copy, so the result is good only while that
// vector exists unchanged. Both callers pass a static constant table, which meets this; a
// temporary vector would leave the pointer dangling. Null means no match, and callers must test
// for it before dereferencing. The id is compared as given, since trimming is the caller's job.
const StrategyInfo* find_in(const std::vector<StrategyInfo>& table, const QString& id)
{
    // The loop variable has to be a reference: its address is returned, and the address of a
    // per-iteration copy would be dead once the function ends. A linear scan is enough for tables
    // of this size, and it needs no index that would have to be kept in step with the rows.
    for (const StrategyInfo& info : table) {
        // QString equality is exact and case-sensitive, so "long_call" matches while "Long_Call"
        // and the display name "Long Call" do not. There is no prefix matching either:
        // "call_ratio_spread" and "ratio_spread" are separate keys.
        if (info.id == id) {
            // The first match ends the search. Ids must therefore be unique within a table; a
            // second row with the same id would still be listed by get_all_strategies but could
            // not be reached by id.
            return &info;
        }
    }
    // Reached when the table is empty or no id matches. Null lets the caller go on to another
    // table, whereas an empty StrategyInfo would look like a real row.
    return nullptr;
}

}  // namespace

// Hands out the current strategies in table order and leaves the legacy row out, so a picker
// filled from this does not offer the retired key for new entries. The consequence is that
// get_strategy_by_id can return a row that is absent from this list: "ratio_spread" resolves there
// but is not listed here. Code that matches a saved key should use the lookup rather than search
// this list.
std::vector<StrategyInfo> get_all_strategies()
{
    // Returning by value copies the vector, so a caller may sort, filter or edit its list without
    // touching the shared table. Each call makes a new copy; a caller that needs the list
    // repeatedly can keep the one it has.
    return current_strategies();
}

// Resolves an id in three steps: trim, current table, legacy table. For "ratio_spread" the first
// search gives null, the second finds the row, and the caller gets its legacy texts. For
// "long_call" the first search succeeds and the second is not run. An unknown id is an ordinary
// outcome, reported as an empty optional and not as an exception, so callers must test the result
// before reading it.
std::optional<StrategyInfo> get_strategy_by_id(const QString& strategy_id)
{
    // Removes whitespace at both ends only, so " long_call " becomes "long_call" and is found,
    // while "long call" keeps its inner space and is not. Letter case is left alone as well. Both
    // searches use the trimmed copy; searching with strategy_id would make padded keys fail.
    const QString sid = strategy_id.trimmed();
    // The current table goes first, so if an id ever stood in both tables, the row on offer would
    // win over the legacy one. The pointer exists only inside this if statement, which keeps a
    // null result from being used further down.
    if (const StrategyInfo* info = find_in(current_strategies(), sid)) {
        // Copies the row into the optional, so the caller owns its data and no pointer into the
        // table leaves this function.
        return *info;
    }
    // Runs only after the current table had no match. A key that is retired later can be moved to
    // the legacy table and will still resolve through this step, without being listed any more.
    if (const StrategyInfo* info = find_in(legacy_strategies(), sid)) {
        return *info;
    }
    // Neither table knows the id. An id that is empty after trimming also ends here, because no
    // row has an empty id.
    return std::nullopt;
}

// Accepts an id still held as a Json value, so callers need not convert it themselves. It does no
// searching of its own: the inner call passes a QString, which selects the overload above, and
// trimming, table order and the empty result for unknown ids are the same for both. A change to
// the matching rules belongs in that overload, or the two entry points would drift apart.
std::optional<StrategyInfo> get_strategy_by_id(const Json& strategy_id)
{
    // The emptiness test comes first because the conditional operator evaluates just the branch it
    // chooses: json_to_text is not called for a value that is_empty_value reports as empty. Such a
    // value becomes a default QString, which matches no row and yields an empty optional. Any
    // other value is searched for by its text, so one that is not an id at all, such as a number,
    // is treated as an unknown id and needs no type check here.
    return get_strategy_by_id(base::is_empty_value(strategy_id) ? QString() : base::json_to_text(strategy_id));
}

}  // namespace strategies
