/*
 * Checks trades for missing or inconsistent data and returns the findings as JSON issues. Both
 * public functions pass through audit_list, which runs audit_trade on each record and collects
 * what it appends. The general checks come first, then those for the trade's asset type. Nothing
 * is corrected here, and one trade can yield several issues.
 */
#include "kestrava/reports/trade_audit.h"

#include "base/iso_datetime.h"
#include "kestrava/reports/journal_quality.h"
#include "kestrava/reports/trade_slices.h"
#include "base/report_math.h"
#include "trade/expiry_settlement.h"

namespace kestrava {

Json audit_issue(const QString& category, const QString& severity, const QString& trade_id, const QString& symbol,
                 const QString& message)
{
    Json issue = Json::object();
    issue["category"] = base::json_text(category);
    issue["severity"] = base::json_text(severity);
    issue["trade_id"] = base::json_text(trade_id);
    issue["symbol"] = base::json_text(symbol);
    issue["message"] = base::json_text(message);
    return issue;
}

namespace {

// The issues of one trade, appended to `issues`.
void audit_trade(const trade::TradeRecord& trade, const QDate& today, std::vector<Json>& issues)
{
    const QString high = QStringLiteral("High");
    const QString position = QStringLiteral("Position");
    const QString option_leg = QStringLiteral("Option Leg");
    const QString journal_quality_category = QStringLiteral("Journal Quality");

    const QString& id = trade.trade_id;
    const QString& symbol = trade.symbol;
    // Checks compare the normalised status, while the unknown-status message quotes the stored
    // text, so the user sees what the record really holds.
    const QString status = trade::normalize_status(trade.status);
    const bool closed = status == trade::CLOSED_STATUS;
    // Fills in the trade's id and symbol, so that each check names only its category, severity and
    // message.
    auto add = [&](const QString& category, const QString& severity, const QString& message) {
        issues.push_back(audit_issue(category, severity, id, symbol, message));
    };

    if (symbol.isEmpty()) {
        add(QStringLiteral("Setup"), high, QStringLiteral("Trade is missing ticker symbol."));
    }
    if (status != trade::ACTIVE_STATUS && status != trade::WATCHLIST_STATUS && !closed) {
        add(QStringLiteral("Status"), QStringLiteral("Medium"), QStringLiteral("Unknown status: ") + trade.status);
    }
    if (!has_thesis(trade)) {
        add(journal_quality_category, QStringLiteral("Low"), QStringLiteral("Trade has no saved thesis."));
    }
    if (trade.journal_entries.empty()) {
        add(journal_quality_category, QStringLiteral("Low"), QStringLiteral("Trade has no journal entries."));
    }

    if (trade.is_stock()) {
        // A quantity of zero counts as missing; a price of zero is a price.
        if (!trade.stock_quantity || *trade.stock_quantity <= 0.0) {
            add(position, high, QStringLiteral("Stock trade is missing share quantity."));
        }
        // Only an absent price is reported, so shares entered at 0.0 pass, whereas a quantity of 0
        // or below does not.
        if (!trade.stock_entry_price) {
            add(position, high, QStringLiteral("Stock trade is missing entry price."));
        }
        // An exit price is expected only once the trade is closed; an open trade without one is
        // normal.
        if (closed && !trade.stock_exit_price) {
            add(position, high, QStringLiteral("Closed stock trade is missing exit price."));
        }
    } else if (trade.is_option()) {
        if (trade.option_legs.empty()) {
            add(position, high, QStringLiteral("Option trade has no option legs."));
        }
        // Counts every leg from 1, including legs without findings, so "Leg 2" is the second leg
        // in stored order.
        int number = 0;
        for (const trade::OptionLegRecord& leg : trade.option_legs) {
            const QString prefix = QStringLiteral("Leg ") + QString::number(++number);
            // The strike is a plain number with no empty state, so zero or less stands for
            // missing.
            if (leg.strike <= 0.0) {
                add(option_leg, high, prefix + QStringLiteral(" is missing strike."));
            }
            if (leg.expiration.isEmpty()) {
                add(option_leg, high, prefix + QStringLiteral(" is missing expiration."));
            }
            if (!leg.entry_price) {
                add(option_leg, high, prefix + QStringLiteral(" is missing entry premium."));
            }
            if (closed && !leg.exit_price) {
                add(option_leg, high, QStringLiteral("Closed trade has open ") + prefix + QStringLiteral("."));
            }
            // Applies to every status other than closed, watchlist and unknown ones included.
            // Together with the check above, a leg without an exit price gets at most one of the
            // two findings.
            if (!closed && !leg.exit_price) {
                const auto day = trade::expiration_day(leg.expiration);
                // The comparison is strict: a leg expiring on Friday is not listed on Friday, but
                // is on Saturday. A leg whose expiration yields no day is passed over here.
                if (day && *day < today) {
                    add(option_leg, QStringLiteral("Medium"),
                        prefix + QStringLiteral(" expired on %1 and is still open: no close was found to settle it.")
                                     .arg(base::iso_day_text(*day)));
                }
            }
        }
    } else {
        // Reached when the trade is neither stock nor option; the position and leg checks are then
        // skipped, as they have no meaning for it.
        add(QStringLiteral("Setup"), high, QStringLiteral("Unknown asset type: ") + trade.asset_type);
    }
}

// One body for both list types: record_of gives audit_trade the record whether the list holds
// records or shared pointers. The same `today` serves the whole list, so a run that crosses
// midnight judges all legs by one date.
template <typename Trades>
std::vector<Json> audit_list(const Trades& trades, const QDate& today)
{
    return rows_of_trades(trades, [&](const auto& trade, std::vector<Json>& issues) {
        audit_trade(trade::record_of(trade), today, issues);
    });
}

}  // namespace

std::vector<Json> audit_trades(const std::vector<trade::TradeRecord>& trades, const QDate& today)
{
    return audit_list(trades, today);
}

std::vector<Json> audit_shared_trades(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades,
                                      const QDate& today)
{
    return audit_list(trades, today);
}

}  // namespace kestrava
