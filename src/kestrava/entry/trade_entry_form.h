#pragma once
// What the new-trade form holds at the moment of a save, the checks it must pass (the first
// problem as the user's message) and the journal record it becomes. Pure functions.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "base/json.h"
#include "trade/trade_models.h"

namespace kestrava {

struct TradeEntryForm {
    QString symbol;                                // as typed
    QString asset_type = QStringLiteral("stock");  // "stock" or "option"
    QString status = QString::fromLatin1(trade::ACTIVE_STATUS);
    QString strategy = QStringLiteral("Single Leg");
    QDateTime opened;
    QDateTime closed;
    double fees = 0.0;
    QString notes;
    QString stock_side = QStringLiteral("long");
    double stock_qty = 100.0;
    double stock_entry_price = 0.0;
    double stock_exit_price = 0.0;
    // One per leg card in card order, read with the exit premium only for a closed trade.
    trade::OptionLegList legs;
    Json thesis_payload = Json::object();

    QString normalized_symbol() const;
    QString normalized_asset_type() const;
    QString normalized_status() const;
    bool is_stock() const { return normalized_asset_type() == QLatin1String("stock"); }
};

// A local wall-clock time as "YYYY-MM-DDTHH:MM:SS", the fraction of the second dropped.
QString entry_local_iso(const QDateTime& time);

// The first problem of the form, or none when it can be saved. An option leg of an active or
// closed trade needs a real YYYY-MM-DD expiration: any other text would never settle.
std::optional<QString> validate_trade_entry(const TradeEntryForm& form);

// The legs kept for a watchlist trade: those with a strike, an expiration or an entry premium.
trade::OptionLegList watchlist_option_legs(const trade::OptionLegList& legs);

// The record the form becomes, with `snapshot` as its entry snapshot (its "company_name" is the
// trade's company). The form is assumed valid.
trade::TradeRecord build_trade_record(const TradeEntryForm& form, const Json& snapshot);

}  // namespace kestrava
