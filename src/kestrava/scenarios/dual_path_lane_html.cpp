/*
 * Builds two plain-text lines and two rich-text panes from one scenario record. Everything is
 * computed afresh from the record on each call, and no state is kept between calls. The panes
 * mirror each other: each prints its own lane and hands the other lane's matching figure to the
 * comparative helpers, so a change to a shared row normally has to be made in both. Whether the
 * scenario is closed decides the wording of the price and P/L labels.
 */
#include "kestrava/scenarios/dual_path_lane_html.h"

#include "base/text_format.h"
#include "base/values.h"
#include "kestrava/scenarios/dual_path_display.h"
#include "kestrava/scenarios/dual_path_metrics.h"

#include <QStringList>

namespace kestrava::dual_path {

namespace {

QString esc(const QString& text)
{
    return base::html_escape(text);
}

// Every entry is escaped here, so callers pass raw record text and must not escape it first. An
// empty list gives an empty string, which leaves the surrounding list in the pane without entries.
QString items(const QStringList& list)
{
    QString out;
    for (const QString& item : list) {
        out += QStringLiteral("<li>") + esc(item) + QStringLiteral("</li>");
    }
    return out;
}

// Strings are read directly because dump() would wrap them in quotation marks. Null becomes an
// empty string, which lets live_as_of treat it like a missing value, while a number such as 1200
// comes back as the text 1200.
QString json_text(const Json& value)
{
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_null()) {
        return {};
    }
    return QString::fromStdString(value.dump());
}

// The snapshot's own as_of wins over the record's updated_at. A snapshot that is no object, lacks
// the key, or holds null or only blanks there falls through to updated_at. The result may still be
// empty, so scenario_status_line tests for that.
QString live_as_of(const DualPathScenarioRecord& scenario)
{
    const Json& snapshot = scenario.live_snapshot;
    if (snapshot.is_object()) {
        const auto it = snapshot.find("as_of");
        if (it != snapshot.end()) {
            const QString as_of = json_text(*it);
            if (!as_of.trimmed().isEmpty()) {
                return fmt_stamp(as_of);
            }
        }
    }
    return fmt_stamp(scenario.updated_at);
}

}  // namespace

// Only the exact text "up" reads as Bullish; any other direction, an empty one included, reads as
// Bearish. The verdict at the end comes from better_performing_lane and compares current P/L, not
// the thesis figures.
QString scenario_summary_line(const DualPathScenarioRecord& scenario)
{
    const QString direction =
        scenario.direction == QLatin1String("up") ? QStringLiteral("Bullish") : QStringLiteral("Bearish");
    // The optional window brings its own separator, so a record without a window label does not
    // end up with two bars in a row.
    const QString window =
        scenario.basket_window_label.isEmpty() ? QString() : QStringLiteral(" | ") + scenario.basket_window_label;
    return scenario.symbol + QStringLiteral(" | ") + direction + QStringLiteral(" | ") + scenario.option_lane.label +
           window + QStringLiteral(" | ") + better_performing_lane(scenario);
}

QString scenario_status_line(const DualPathScenarioRecord& scenario)
{
    const QString as_of = live_as_of(scenario);
    QString state;
    if (is_closed_scenario(scenario)) {
        // The closing time is looked for in three steps: closed_at, then the stamp of the live
        // marks, then the fixed words "at expiration". The text after "Closed" is therefore never
        // blank.
        QString when = fmt_stamp(scenario.closed_at);
        if (when.isEmpty()) {
            when = as_of;
        }
        if (when.isEmpty()) {
            when = QStringLiteral("at expiration");
        }
        state = QStringLiteral("Closed ") + when;
    } else {
        state = QStringLiteral("Live marks ") + (as_of.isEmpty() ? QStringLiteral("pending") : as_of);
    }
    // The name falls back to the symbol and the window to the target date, so older or sparse
    // records still fill both places as long as those basic fields are set.
    const QString name = scenario.company_name.isEmpty() ? scenario.symbol : scenario.company_name;
    const QString window = scenario.timeframe_label.isEmpty() ? scenario.target_date : scenario.timeframe_label;
    return name + QStringLiteral(" | Budget ") + fmt_money(scenario.budget) + QStringLiteral(" | Target window ") +
           window + QStringLiteral(" | ") + state + QStringLiteral(" | Snapshots ") +
           QString::number(scenario.snapshot_history.size());
}

QString stock_lane_html(const DualPathScenarioRecord& scenario)
{
    const DualPathStockLaneRecord& lane = scenario.stock_lane;
    const DualPathOptionLaneRecord& option = scenario.option_lane;
    const bool closed = is_closed_scenario(scenario);
    const QString price_label = closed ? QStringLiteral("Close") : QStringLiteral("Current");
    const QString pnl_label = closed ? QStringLiteral("Closed P/L") : QStringLiteral("Live P/L");
    // This row appears only for a closed scenario that has a close spot price. It carries its own
    // line break, so leaving it out does not leave a gap above the target.
    const QString target_line =
        closed && scenario.close_spot_price
            ? QStringLiteral("<b>Close Spot:</b> ") + fmt_money(scenario.close_spot_price) + QStringLiteral("<br/>")
            : QString();
    // In each comparison this lane's value comes first and the option lane's second. The thesis
    // result is called thesis_pnl on the stock lane and target_pnl on the option lane. The last
    // argument is true for the P/L rows and false for max risk, where the larger number is not the
    // better one.
    return QStringLiteral("<h3>") + esc(lane.label) + QStringLiteral("</h3><p>") + esc(lane.summary) +
           QStringLiteral("</p><p><b>Entry:</b> ") + fmt_money(lane.entry_price) + QStringLiteral("<br/><b>") +
           price_label + QStringLiteral(":</b> ") + fmt_money(lane.current_price) +
           QStringLiteral("<br/><b>Size:</b> ") + fmt_qty(lane.share_quantity) + QStringLiteral(" shares<br/>") +
           target_line + QStringLiteral("<b>Target:</b> ") + fmt_money(lane.target_price) + QStringLiteral(" by ") +
           esc(scenario.target_date) + QStringLiteral("<br/><b>") + pnl_label + QStringLiteral(":</b> ") +
           comparative_money(lane.current_pnl, option.current_pnl, true) +
           QStringLiteral("<br/><b>Thesis P/L At Target:</b> ") +
           comparative_money(lane.thesis_pnl, option.target_pnl, true) + QStringLiteral("<br/><b>Max Risk:</b> ") +
           comparative_text(lane.max_loss_text, stock_max_risk_value(lane), option.max_risk, false) +
           QStringLiteral("</p><p><b>Pros</b></p><ul>") + items(lane.pros) +
           QStringLiteral("</ul><p><b>Cons</b></p><ul>") + items(lane.cons) + QStringLiteral("</ul>");
}

QString option_lane_html(const DualPathScenarioRecord& scenario)
{
    const DualPathOptionLaneRecord& lane = scenario.option_lane;
    const DualPathStockLaneRecord& stock = scenario.stock_lane;
    const bool closed = is_closed_scenario(scenario);
    const QString mark_label = closed ? QStringLiteral("Close") : QStringLiteral("Live");
    const QString net_label = closed ? QStringLiteral("Close Net") : QStringLiteral("Live Net");
    const QString pnl_label = closed ? QStringLiteral("Closed P/L") : QStringLiteral("Live P/L");

    // Marks are matched to legs by position alone. One slot is pushed for every array element,
    // readable or not, because skipping a bad one would shift all later marks onto the wrong legs.
    std::vector<MaybeMoney> marks;
    if (scenario.live_snapshot.is_object()) {
        const auto it = scenario.live_snapshot.find("option_marks");
        if (it != scenario.live_snapshot.end() && it->is_array()) {
            for (const Json& mark : *it) {
                marks.push_back(base::json_to_float(mark));
            }
        }
    }
    QString leg_html;
    for (size_t i = 0; i < static_cast<size_t>(lane.legs.size()); ++i) {
        const trade::OptionLegRecord& leg = lane.legs[i];
        // The array may be shorter than the leg list: with two marks and three legs, the third leg
        // gets no mark instead of an out-of-range read. Surplus marks are ignored.
        const MaybeMoney mark = i < marks.size() ? marks[i] : std::nullopt;
        leg_html += QStringLiteral("<li>") + esc(base::title_case(leg.side)) + QStringLiteral(" ") +
                    QString::number(leg.contracts) + QStringLiteral(" ") + esc(leg.right.toUpper()) +
                    QStringLiteral(" ") + esc(QString::fromStdString(base::float_repr(leg.strike))) +
                    QStringLiteral(" exp ") + esc(leg.expiration) + QStringLiteral(" | Entry ") +
                    fmt_money(leg.entry_price) + QStringLiteral(" | ") + mark_label + QStringLiteral(" ") +
                    fmt_money(mark) + QStringLiteral("</li>");
    }
    // The comparisons are those of stock_lane_html with the two lanes swapped, so both panes judge
    // the same pairs of numbers. The net prices are printed as stored, per structure, and are not
    // multiplied by the contract count shown above them.
    return QStringLiteral("<h3>") + esc(lane.label) + QStringLiteral("</h3><p>") + esc(lane.summary) +
           QStringLiteral("</p><p><b>Conviction Mode:</b> ") + esc(lane.conviction_label) +
           QStringLiteral("<br/><b>Contracts:</b> ") + QString::number(lane.contracts) +
           QStringLiteral("<br/><b>Expiration:</b> ") + esc(lane.expiration) +
           QStringLiteral("<br/><b>Entry Net:</b> ") + fmt_money(lane.entry_net_price) +
           QStringLiteral(" per structure<br/><b>") + net_label + QStringLiteral(":</b> ") +
           fmt_money(lane.current_net_price) + QStringLiteral(" per structure<br/><b>") + pnl_label +
           QStringLiteral(":</b> ") + comparative_money(lane.current_pnl, stock.current_pnl, true) +
           QStringLiteral("<br/><b>Thesis P/L At Target:</b> ") +
           comparative_money(lane.target_pnl, stock.thesis_pnl, true) + QStringLiteral("<br/><b>Max Risk:</b> ") +
           comparative_text(lane.max_risk_text, lane.max_risk, stock_max_risk_value(stock), false) +
           QStringLiteral("<br/><b>Profit Shape:</b> ") + esc(lane.max_profit_text) +
           QStringLiteral("<br/><b>Thesis Window:</b> ") + esc(lane.profit_window) +
           QStringLiteral("</p><p><b>Built Legs</b></p><ul>") + leg_html +
           QStringLiteral("</ul><p><b>Why The App Picked It</b></p><ul>") + items(lane.reasons) +
           QStringLiteral("</ul><p><b>Pros</b></p><ul>") + items(lane.pros) +
           QStringLiteral("</ul><p><b>Cons</b></p><ul>") + items(lane.cons) + QStringLiteral("</ul>");
}

}  // namespace kestrava::dual_path
