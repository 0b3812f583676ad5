#pragma once
// The strategy-agnostic in-memory model of one option trade: option legs (opening and closing,
// in the order they happened) and share legs. It is not the journal's persisted record
// (trade_models.h): nothing stores it or converts between the two.
//
// Sides, rights and open/close are upper-case texts ("BUY"/"SELL", "CALL"/"PUT", "OPEN"/"CLOSE")
// and are not checked here; readers upper-case what they compare. An absent expiration is a
// null QDate, an absent time stamp an invalid QDateTime or no value.
#include "trade/contract_multiplier.h"
#include "trade/trade_status.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace trade {

struct StockLeg {
    QString underlying_symbol;
    QString side;
    int quantity_shares = 0;
    double price = 0.0;
    int leg_index = 0;
    std::optional<QDateTime> created_at;

    bool operator==(const StockLeg&) const = default;
};

struct OptionLeg {
    QString underlying_symbol;
    QString option_symbol;
    QDate expiration;
    double strike = 0.0;
    QString right;
    QString side;
    QString open_close;
    int quantity = 0;
    double price = 0.0;  // premium per share
    int leg_index = 0;
    std::optional<QDateTime> created_at;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> mid;

    // Exactly side "BUY"; open/close plays no part, so buying to close is a debit too.
    bool is_debit() const;
    // Cash impact in dollars without commissions: positive for a debit, negative for a credit.
    double notional() const;

    bool operator==(const OptionLeg&) const = default;
};

// Current instant in UTC, milliseconds kept.
QDateTime utc_now_precise();

struct OptionTrade {
    std::optional<int> id;
    QString strategy;
    QString strategy_key;
    std::optional<int> schema_version;
    TradeStatus status = TradeStatus::ACTIVE;
    QDateTime created_at = utc_now_precise();
    QDateTime updated_at = utc_now_precise();
    std::optional<QDateTime> opened_at;
    std::optional<QDateTime> closed_at;
    QString underlying_symbol;
    double underlying_price_at_open = 0.0;  // 0.0 stands for no price
    QString description;
    QStringList tags;
    QStringList payload_warnings;
    std::vector<OptionLeg> legs;
    std::vector<StockLeg> stock_legs;
    std::optional<double> realized_pl;
    std::optional<double> unrealized_pl;

    // Sum of the option legs' notionals: an approximate net debit (positive) or credit at entry.
    double total_notional() const;

    bool operator==(const OptionTrade&) const = default;
};

}  // namespace trade
