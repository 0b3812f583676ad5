/*
 * Decides whether a paper option position expires, is assigned or is exercised, and at what price
 * shares change hands. The Json entry points pass each value through the read helpers first, so
 * one that can't be read throws before any decision is made. The typed overload cleans its texts
 * and zeros itself and then shares outcome_of with them. option_lifecycle_decision uses outcome_of
 * only when it has a usable close and otherwise picks the event from the side alone. Nothing is
 * kept between calls.
 */
#include "trade/paper_expiration.h"

#include "base/values.h"

#include <cmath>
#include <stdexcept>

namespace trade {

namespace {

QString read_word(const Json& value)
{
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty())) {
        return {};
    }
    return base::json_to_text(value).trimmed().toUpper();
}

double read_number(const Json& value, const char* name)
{
    switch (value.type()) {
    case Json::value_t::null:
        return 0.0;
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
        const double v = *base::json_to_float(value);
        // Negative zero equals 0.0, so it is replaced by plain zero here.
        return v == 0.0 ? 0.0 : v;
    }
    case Json::value_t::string: {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty()) {
            return 0.0;
        }
        if (const auto v = base::parse_float_text(text)) {
            return *v;
        }
        throw std::invalid_argument(std::string(name) + ": not a number: " + text);
    }
    default:
        break;
    }
    throw std::invalid_argument(std::string(name) + ": not a number");
}

long long read_quantity(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return 0;
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned:
        return static_cast<long long>(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
        const double v = value.get<double>();
        // NaN and infinity have no whole part, and converting them to an integer is undefined, so
        // they are refused first.
        if (!std::isfinite(v)) {
            throw std::invalid_argument("quantity_contracts: not a finite number");
        }
        // The fraction is cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
        return static_cast<long long>(std::trunc(v));
    }
    case Json::value_t::string: {
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty()) {
            return 0;
        }
        if (const auto v = base::parse_int_text(text)) {
            return *v;
        }
        throw std::invalid_argument("quantity_contracts: not a whole number: " + text);
    }
    default:
        break;
    }
    throw std::invalid_argument("quantity_contracts: not a whole number");
}

bool finished_itm(const QString& right, double strike, double close)
{
    if (right == QLatin1String("CALL")) {
        return close > strike;
    }
    if (right == QLatin1String("PUT")) {
        return close < strike;
    }
    return false;
}

// A short call delivers shares and a short put takes them; a long position does the reverse. A
// SELL PUT at strike 100 with a close of 95 is in the money, so it gives ASSIGNMENT, BUY at 100.
// With a close of exactly 100 it gives EXPIRATION and no stock trade.
PaperExpirationOutcome outcome_of(const QString& side, const QString& right, double strike, double close)
{
    if (!finished_itm(right, strike, close)) {
        return {false, QString::fromLatin1(EVENT_EXPIRATION), std::nullopt, std::nullopt};
    }
    const bool is_call = right == QLatin1String("CALL");
    if (side == QLatin1String("SELL")) {
        return {true, QString::fromLatin1(EVENT_ASSIGNMENT), QString::fromLatin1(is_call ? "SELL" : "BUY"), strike};
    }
    // Every side other than SELL, an empty one included, is handled as long.
    return {true, QString::fromLatin1(EVENT_EXERCISE), QString::fromLatin1(is_call ? "BUY" : "SELL"), strike};
}

}  // namespace

bool option_finished_itm(const ItmArgs& args)
{
    const QString right = read_word(args.right);
    const double strike = read_number(args.strike, "strike");
    const double close = read_number(args.underlying_close, "underlying_close");
    return finished_itm(right, strike, close);
}

double paper_option_realized_delta(const RealizedDeltaArgs& args)
{
    const QString side = read_word(args.position_side);
    const double price = read_number(args.avg_open_price, "avg_open_price");
    const double quantity = static_cast<double>(read_quantity(args.quantity_contracts));
    // SELL at 1.25 with 2 contracts gives 1.25 x 2 x 100 = 250, and any other side gives -250. The
    // quantity keeps its own sign, so a negative count flips the result.
    const double signed_price = side == QLatin1String("SELL") ? price : -price;
    return signed_price * quantity * 100.0;
}

double paper_stock_fill_price(const Json& strike)
{
    return read_number(strike, "strike");
}

PaperExpirationOutcome paper_expiration_outcome(const ExpirationArgs& args)
{
    const QString side = read_word(args.position_side);
    const QString right = read_word(args.right);
    const double strike = read_number(args.strike, "strike");
    const double close = read_number(args.underlying_close, "underlying_close");
    return outcome_of(side, right, strike, close);
}

PaperExpirationOutcome paper_expiration_outcome(const QString& position_side, const QString& right, double strike,
                                                double underlying_close)
{
    // The comparison with 0.0 also matches -0.0, which gives the same zeros as read_number does
    // for Json numbers.
    return outcome_of(position_side.trimmed().toUpper(), right.trimmed().toUpper(), strike == 0.0 ? 0.0 : strike,
                      underlying_close == 0.0 ? 0.0 : underlying_close);
}

OptionLifecycleDecision option_lifecycle_decision(const LifecycleArgs& args)
{
    const QString side = read_word(args.position_side);
    const QString right = read_word(args.right);
    const double strike = read_number(args.strike, "strike");
    const double close = args.expiration_close.is_null() ? 0.0 : read_number(args.expiration_close, "expiration_close");
    // A null or empty close reads as 0.0, so zero means "not known" here and the leg falls through
    // to the decision without a money test.
    if (args.expired && close > 0.0) {
        const PaperExpirationOutcome outcome = outcome_of(side, right, strike, close);
        return {outcome.event_kind, outcome.stock_side, outcome.stock_fill_price, outcome.itm, true};
    }
    // A right other than CALL takes the put's stock side on this path. In outcome_of such a right
    // never gets that far, because finished_itm is false for it.
    const bool is_call = right == QLatin1String("CALL");
    // Without a strike above zero there is no fill price, though the event and the stock side are
    // still given.
    const std::optional<double> fill = strike > 0.0 ? std::optional<double>(strike) : std::nullopt;
    if (side == QLatin1String("SELL")) {
        return {QString::fromLatin1(EVENT_ASSIGNMENT), QString::fromLatin1(is_call ? "SELL" : "BUY"), fill,
                std::nullopt, false};
    }
    return {QString::fromLatin1(EVENT_EXERCISE), QString::fromLatin1(is_call ? "BUY" : "SELL"), fill, std::nullopt,
            false};
}

}  // namespace trade
