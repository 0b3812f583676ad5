#pragma once
// Black-Scholes-Merton prices and greeks with a continuous dividend yield, the standard normal
// distribution, and the annualised realized volatility of daily closes. Pure functions except
// realized_vol_annualized, which asks the quote service once.
#include <optional>
#include <string>
#include <vector>

namespace quote {
class QuoteClient;
}

namespace option_chain {

inline constexpr double SQRT_2PI = 2.5066282746310002;

// The inputs, filled by name: spot S, strike K, years to expiration T, continuously compounded
// rate r, continuous dividend yield q, yearly volatility sigma (0.2 = 20 %).
struct BsmInputs {
    double S = 0.0;
    double K = 0.0;
    double T = 0.0;
    double r = 0.0;
    double q = 0.0;
    double sigma = 0.0;
    bool is_call = true;

    // S, K, T and sigma all above zero (and so not NaN).
    bool valid() const { return S > 0.0 && K > 0.0 && T > 0.0 && sigma > 0.0; }
};

// Theta per calendar day, vega per one percentage point of volatility.
struct Greeks {
    double delta = 0.0;
    double gamma = 0.0;
    double theta = 0.0;
    double vega = 0.0;

    bool operator==(const Greeks&) const = default;
};

double norm_pdf(double x);
double norm_cdf(double x);

// The model price, never below 0.0; 0.0 when S, K, T or sigma is not above zero, or the formula
// gives NaN.
double bsm_price(const BsmInputs& in);

// Throws std::invalid_argument("Invalid inputs for greeks") unless in.valid().
Greeks bsm_greeks(const BsmInputs& in);

// Price and greeks in one evaluation of d1, d2 and the discount factors; in.valid() required.
struct BsmValuation {
    double price = 0.0;
    Greeks greeks;
};
BsmValuation bsm_valuation(const BsmInputs& in);

inline constexpr double REALIZED_VOL_MIN = 0.05;
inline constexpr double REALIZED_VOL_MAX = 2.5;

// Sample standard deviation of the daily log returns × √252, clamped to 0.05 … 2.5. Closes that
// are NaN or not above zero are dropped first (the next return spans the gap); fewer than 20
// remaining closes give nothing.
std::optional<double> realized_vol_from_closes(const std::vector<double>& closes);

// The same over the last `lookback_days` of daily bars ("<N>d", "1d"); nothing when the request
// fails or the table has too few closes.
std::optional<double> realized_vol_annualized(quote::QuoteClient& client, const std::string& symbol,
                                              int lookback_days = 60);

}  // namespace option_chain
