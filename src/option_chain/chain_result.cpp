/*
 * Converts option rows and load counts into JSON mappings, and reads rows back from them. On the
 * way out missing numbers become null. On the way in small readers turn each member into a value
 * or its default, so one damaged member does not cost the whole row. ChainResult applies the
 * writers to a complete load and hands out new mappings, leaving its typed rows as they were. The
 * key texts of the row writer and the row reader must stay the same, since a mismatch would read
 * as a missing value without any error.
 */
#include "option_chain/chain_result.h"

#include <cmath>

#include "base/values.h"

namespace option_chain {

namespace {

Json int_or_null(const std::optional<std::int64_t>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// The check here drops only NaN. Zero and negative numbers pass, so a caller that needs a narrower
// range has to test for it, as from_dict() does for dte.
std::optional<double> read_real(const Json& row, const char* key)
{
    const auto value = base::json_to_float(base::json_member(row, key));
    if (!value || std::isnan(*value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> read_int(const Json& row, const char* key)
{
    const Json& value = base::json_member(row, key);
    // Whole numbers skip the double conversion below, which would round values beyond 2^53.
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    const auto real = read_real(row, key);
    // Casting a double that does not fit 64 bits is undefined, so the size is capped just under
    // the maximum of about 9.22e18. Within it the fraction is cut: 12.9 gives 12 and -12.9 gives
    // -12.
    if (!real || !std::isfinite(*real) || std::fabs(*real) >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::trunc(*real));
}

std::string read_text(const Json& row, const char* key)
{
    const Json& value = base::json_member(row, key);
    if (value.is_null()) {
        return {};
    }
    return base::json_to_text(value).toStdString();
}

bool read_flag(const Json& row, const char* key)
{
    return !base::is_empty_value(base::json_member(row, key));
}

}  // namespace

Json OptionChainRow::to_dict() const
{
    Json row = Json::object();
    row["contractSymbol"] = contract_symbol;
    row["type"] = type;
    row["expiration"] = expiration;
    row["dte"] = dte;
    row["strike"] = base::json_or_null(strike);
    row["lastPrice"] = base::json_or_null(last_price);
    row["bid"] = base::json_or_null(bid);
    row["ask"] = base::json_or_null(ask);
    row["volume"] = int_or_null(volume);
    row["openInterest"] = int_or_null(open_interest);
    row["impliedVolatility"] = base::json_or_null(implied_volatility);
    row["inTheMoney"] = in_the_money;
    row["bid_estimated"] = bid_estimated;
    row["ask_estimated"] = ask_estimated;
    row["iv_estimated"] = iv_estimated;
    if (greeks) {
        row["delta"] = greeks->delta;
        row["gamma"] = greeks->gamma;
        row["theta"] = greeks->theta;
        row["vega"] = greeks->vega;
    }
    return row;
}

OptionChainRow OptionChainRow::from_dict(const Json& row)
{
    OptionChainRow out;
    out.contract_symbol = read_text(row, "contractSymbol");
    out.type = read_text(row, "type");
    out.expiration = read_text(row, "expiration");
    const auto dte = read_int(row, "dte");
    // Anything outside 1 to 999,999 becomes 0, which also keeps the narrowing to int lossless: 45
    // stays 45, while -3 and 2,000,000 both give 0.
    out.dte = (dte && *dte > 0 && *dte < 1'000'000) ? static_cast<int>(*dte) : 0;
    out.strike = read_real(row, "strike");
    out.last_price = read_real(row, "lastPrice");
    out.bid = read_real(row, "bid");
    out.ask = read_real(row, "ask");
    out.volume = read_int(row, "volume");
    out.open_interest = read_int(row, "openInterest");
    out.implied_volatility = read_real(row, "impliedVolatility");
    out.in_the_money = read_flag(row, "inTheMoney");
    out.bid_estimated = read_flag(row, "bid_estimated");
    out.ask_estimated = read_flag(row, "ask_estimated");
    out.iv_estimated = read_flag(row, "iv_estimated");
    const auto delta = read_real(row, "delta");
    const auto gamma = read_real(row, "gamma");
    const auto theta = read_real(row, "theta");
    const auto vega = read_real(row, "vega");
    // Greeks come back as a complete set or not at all: a mapping with delta but no vega yields a
    // row without greeks.
    if (delta && gamma && theta && vega) {
        out.greeks = Greeks{*delta, *gamma, *theta, *vega};
    }
    return out;
}

Json ChainLoadStats::to_dict() const
{
    Json out = Json::object();
    out["provider_source"] = provider_source;
    out["provider_source_label"] = provider_source_label;
    out["exp_total"] = exp_total;
    out["exp_parsed"] = exp_parsed;
    out["exp_processed"] = exp_processed;
    out["exp_chain_fail"] = exp_chain_fail;
    out["exp_skipped_cutoff"] = exp_skipped_cutoff;
    out["exp_skipped_past"] = exp_skipped_past;
    out["rows_total"] = rows_total;
    out["rows_calls"] = rows_calls;
    out["rows_puts"] = rows_puts;
    out["bid_estimated_rows"] = bid_estimated_rows;
    out["ask_estimated_rows"] = ask_estimated_rows;
    out["iv_estimated_rows"] = iv_estimated_rows;
    out["greeks_rows"] = greeks_rows;
    return out;
}

std::vector<Json> ChainResult::row_dicts() const
{
    std::vector<Json> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        out.push_back(row.to_dict());
    }
    return out;
}

Json ChainResult::load_stats_dict() const
{
    // Null keeps a load without statistics distinct from one whose counts are all zero.
    return load_stats ? load_stats->to_dict() : Json(nullptr);
}

}  // namespace option_chain
