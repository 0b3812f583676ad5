/*
 * Computes option prices and greeks from one set of intermediate terms, and yearly volatility from
 * a series of closes. The public functions check the inputs before terms_of divides by them;
 * bsm_price answers bad inputs with 0.0, while the greeks and the combined valuation throw. The
 * volatility half filters the closes, takes log returns and scales their deviation to a year.
 */
#include "option_chain/bsm_pricing.h"

#include <cmath>
#include <stdexcept>

#include "option_chain/chain_values.h"
#include "quote/quote_client.h"

namespace option_chain {

namespace {

struct Terms {
    double sqrt_t;
    double d1;
    double d2;
    double disc_q;
    double disc_r;
};

// Needs valid inputs, since it takes the logarithm of S / K and divides by sigma times the root of
// T. For S = K = 100, T = 1, r = 0.05, q = 0 and sigma = 0.2, d1 is 0.07 / 0.2 = 0.35 and d2 is
// 0.15.
Terms terms_of(const BsmInputs& in)
{
    Terms t{};
    t.sqrt_t = std::sqrt(in.T);
    t.d1 = (std::log(in.S / in.K) + (in.r - in.q + 0.5 * in.sigma * in.sigma) * in.T) / (in.sigma * t.sqrt_t);
    t.d2 = t.d1 - in.sigma * t.sqrt_t;
    t.disc_q = std::exp(-in.q * in.T);
    t.disc_r = std::exp(-in.r * in.T);
    return t;
}

double price_of(const BsmInputs& in, const Terms& t)
{
    double price = 0.0;
    // With the terms of that example the call is worth about 63.68 - 53.23 = 10.45.
    if (in.is_call) {
        price = in.S * t.disc_q * norm_cdf(t.d1) - in.K * t.disc_r * norm_cdf(t.d2);
    } else {
        price = in.K * t.disc_r * norm_cdf(-t.d2) - in.S * t.disc_q * norm_cdf(-t.d1);
    }
    // max(0.0, price) in the order that turns NaN into 0.0
    return (price > 0.0) ? price : 0.0;
}

Greeks greeks_of(const BsmInputs& in, const Terms& t)
{
    const double nd1 = norm_cdf(t.d1);
    const double nd2 = norm_cdf(t.d2);
    const double n_d1 = norm_pdf(t.d1);
    Greeks g;
    // The put's delta is the call's less disc_q: about 0.637 for the call above and -0.363 for the
    // put.
    g.delta = in.is_call ? t.disc_q * nd1 : t.disc_q * (nd1 - 1.0);
    g.gamma = t.disc_q * n_d1 / (in.S * in.sigma * t.sqrt_t);
    // Loss of time value, the same for calls and puts; the rate and dividend parts added below
    // change sign between them.
    const double decay = -(in.S * t.disc_q * n_d1 * in.sigma) / (2.0 * t.sqrt_t);
    double theta_year = 0.0;
    if (in.is_call) {
        theta_year = decay - in.r * in.K * t.disc_r * nd2 + in.q * in.S * t.disc_q * nd1;
    } else {
        theta_year = decay + in.r * in.K * t.disc_r * norm_cdf(-t.d2) - in.q * in.S * t.disc_q * norm_cdf(-t.d1);
    }
    g.theta = theta_year / 365.0;
    // The division by 100 turns a change per 1.00 of sigma into one per percentage point, about
    // 0.375 in the example.
    g.vega = in.S * t.disc_q * n_d1 * t.sqrt_t / 100.0;
    return g;
}

}  // namespace

double norm_pdf(double x)
{
    return std::exp(-0.5 * x * x) / SQRT_2PI;
}

double norm_cdf(double x)
{
    // The normal distribution expressed through the error function; x = 0 gives exactly 0.5.
    return 0.5 * (1.0 + std::erf(x / std::sqrt(2.0)));
}

double bsm_price(const BsmInputs& in)
{
    if (!in.valid()) {
        return 0.0;
    }
    return price_of(in, terms_of(in));
}

Greeks bsm_greeks(const BsmInputs& in)
{
    if (!in.valid()) {
        throw std::invalid_argument("Invalid inputs for greeks");
    }
    return greeks_of(in, terms_of(in));
}

BsmValuation bsm_valuation(const BsmInputs& in)
{
    if (!in.valid()) {
        throw std::invalid_argument("Invalid inputs for greeks");
    }
    // Evaluated once and shared, so price and greeks rest on identical terms.
    const Terms t = terms_of(in);
    return BsmValuation{price_of(in, t), greeks_of(in, t)};
}

std::optional<double> realized_vol_from_closes(const std::vector<double>& closes)
{
    std::vector<double> kept;
    kept.reserve(closes.size());
    for (double c : closes) {
        if (c > 0.0 && std::isfinite(c)) {
            kept.push_back(c);
        }
    }
    // Twenty closes give 19 returns, so this also keeps both divisors below well above zero.
    if (kept.size() < 20) {
        return std::nullopt;
    }
    std::vector<double> returns;
    returns.reserve(kept.size() - 1);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        returns.push_back(std::log(kept[i] / kept[i - 1]));
    }
    double mean = 0.0;
    for (double r : returns) {
        mean += r;
    }
    mean /= static_cast<double>(returns.size());
    double squares = 0.0;
    for (double r : returns) {
        squares += (r - mean) * (r - mean);
    }
    // Divides by one less than the number of returns, because the mean was estimated from the same
    // data.
    const double stdev = std::sqrt(squares / static_cast<double>(returns.size() - 1));
    // A daily deviation of 0.01 becomes about 0.159 a year over 252 trading days; unchanged closes
    // give 0 and are raised to 0.05.
    return clamp_value(stdev * std::sqrt(252.0), REALIZED_VOL_MIN, REALIZED_VOL_MAX);
}

std::optional<double> realized_vol_annualized(quote::QuoteClient& client, const std::string& symbol, int lookback_days)
{
    const auto history =
        client.history(symbol, quote::HistoryRequest::by_period(std::to_string(lookback_days) + "d", "1d"));
    if (!history || history->empty()) {
        return std::nullopt;
    }
    return realized_vol_from_closes(history->closes());
}

}  // namespace option_chain
