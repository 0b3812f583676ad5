#pragma once
// What becomes of a paper option position at expiration: in or out of the money against the
// underlying's close, and whether it turns into an exercise or assignment at the strike.
//
// Inputs are loosely typed (the callers pass stored values): sides and rights are read as
// trimmed upper-case text; strikes, prices and closes as numbers (absent, empty text or zero is
// 0.0, text is parsed); quantities as whole numbers. A value that cannot be read throws
// std::invalid_argument. The argument records are meant to be filled by name:
//   paper_expiration_outcome({.position_side = "SELL", .right = "PUT", .strike = 100.0,
//                             .underlying_close = 95.0});
#include "base/json.h"

#include <QString>

#include <optional>

namespace trade {

inline constexpr char EVENT_EXPIRATION[] = "EXPIRATION";
inline constexpr char EVENT_ASSIGNMENT[] = "ASSIGNMENT";
inline constexpr char EVENT_EXERCISE[] = "EXERCISE";

struct PaperExpirationOutcome {
    const bool itm;
    const QString event_kind;                      // EXPIRATION, ASSIGNMENT or EXERCISE
    const std::optional<QString> stock_side;       // BUY or SELL; none with EXPIRATION
    const std::optional<double> stock_fill_price;  // the strike; none with EXPIRATION

    bool operator==(const PaperExpirationOutcome&) const = default;
};

struct OptionLifecycleDecision {
    const QString event_kind;
    const std::optional<QString> stock_side;
    const std::optional<double> stock_fill_price;
    const std::optional<bool> itm;  // only when the expiration close was used
    const bool used_expiration_close;

    bool operator==(const OptionLifecycleDecision&) const = default;
};

struct ItmArgs {
    Json right;
    Json strike;
    Json underlying_close;
};

struct RealizedDeltaArgs {
    Json position_side;
    Json avg_open_price;
    Json quantity_contracts;
};

struct ExpirationArgs {
    Json position_side;
    Json right;
    Json strike;
    Json underlying_close;
};

struct LifecycleArgs {
    Json position_side;
    Json right;
    Json strike;
    bool expired = false;
    Json expiration_close;  // null when not known
};

// A call is in the money when the close is strictly above the strike, a put when strictly
// below; any other right never is.
bool option_finished_itm(const ItmArgs& args);

// P/L of closing the position at zero: a short keeps price x contracts x 100, a long loses it.
double paper_option_realized_delta(const RealizedDeltaArgs& args);

// An exercise or assignment always fills at the strike.
double paper_stock_fill_price(const Json& strike);

PaperExpirationOutcome paper_expiration_outcome(const ExpirationArgs& args);
// Typed form for callers that already hold the leg's values.
PaperExpirationOutcome paper_expiration_outcome(const QString& position_side, const QString& right, double strike,
                                                double underlying_close);

// Decision for a leg whose expiration close may be unknown: with an expired leg and a close
// above zero it is the expiration outcome; otherwise an exercise (long) or assignment (short)
// at the strike without an in-the-money judgement.
OptionLifecycleDecision option_lifecycle_decision(const LifecycleArgs& args);

}  // namespace trade
