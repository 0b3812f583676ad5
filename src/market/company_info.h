#pragma once
// The company panel's texts for one symbol: display name, spot line with the day's change,
// earnings line, analysts' consensus, moving-average trend and the profile page address, gathered
// from the quote service in one best-effort call. Whatever the service does not deliver stays at
// its "n/a" line; no failure reaches the caller. Stateless; any thread may call these.
#include <QString>

#include <optional>

#include "base/json.h"

namespace quote {
class QuoteClient;
}

namespace market {

inline constexpr const char* SPOT_FALLBACK_TEXT = "Spot: n/a";
inline constexpr const char* EARNINGS_FALLBACK_TEXT = "Earnings: n/a";
inline constexpr const char* CONSENSUS_FALLBACK_TEXT = "Consensus: n/a";
inline constexpr const char* TREND_FALLBACK_TEXT = "Trend: n/a";

// Each line reads "<Label>: <value>"; the rich-text formatters rely on those labels.
struct CompanyInfo {
    QString symbol;  // as the fetch received it
    QString company_name;
    QString spot_text;
    QString earnings_date_text;
    QString consensus_text;
    QString trend_text;
    QString yahoo_profile_url;

    bool operator==(const CompanyInfo&) const = default;
};

// True when all four lines are their "n/a" texts: the service gave nothing usable (typically it
// could not be reached), so the record is not worth keeping for the rest of the run.
bool is_fallback_company_info(const CompanyInfo& info);

// The record of fallback texts: the symbol trimmed and upper-cased as the name, four "n/a" lines.
CompanyInfo fallback_company_info(const QString& symbol);

// One company-information value as a real: null and "" give none, texts are read as decimal
// numbers, NaN gives none; infinities pass.
std::optional<double> info_float(const Json& value);

QString select_display_company_name(const Json& info, const QString& symbol);
QString select_display_spot_text(const Json& info);
QString select_display_trend_text(const Json& info);
QString select_display_consensus_text(const Json& info);

// "Strong Buy", "Buy", "Hold", "Sell" or "Strong Sell" from the mean rating (1 best .. 5 worst)
// or, without a usable mean, from the rating word; none when neither gives a label. A mean that
// reads as NaN counts as no mean.
std::optional<QString> normalize_consensus_label(const Json& recommendation_mean, const Json& recommendation_key);

// https://finance.yahoo.com/quote/<symbol>/profile?p=<symbol>, the symbol percent-encoded (letters,
// digits, ".", "-", "_" and "~" stay as they are).
QString yahoo_profile_url(const QString& symbol);

// The record for `symbol` (expected trimmed and upper-cased). The company information and the
// event calendar are each requested once. `client` none: the process-wide client.
CompanyInfo fetch_company_info_best_effort(const QString& symbol, quote::QuoteClient* client = nullptr);

}  // namespace market
