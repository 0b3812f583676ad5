/*
 * Builds the panel's record by starting from the fallback record and overwriting it line by line
 * with what a quote client delivers. The fetch wraps that client in a cache that lives for one
 * call, runs the earnings extraction through it and then reads the same company information for
 * the name, spot, consensus and trend. Each selector works on the JSON mapping alone and returns
 * its own fallback when the fields it needs are missing, so one absent field does not disturb the
 * other lines.
 */
#include "market/company_info.h"

#include <QUrl>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/values.h"
#include "market/company_earnings_line.h"
#include "market/earnings.h"
#include "quote/quote_client.h"

namespace market {

namespace {

constexpr const char* kProfileOrigin = "https://finance.yahoo.com";

QString fixed2(double value)
{
    return QString::fromStdString(fmt::format("{:.2f}", value));
}

// The plus sign is forced, so 1.5 gives "+1.50"; format_spot_html picks its colour by this sign.
QString signed2(double value)
{
    return QString::fromStdString(fmt::format("{:+.2f}", value));
}

// A value's text form, the empty text for the values that count as nothing.
QString loose_text(const Json& value)
{
    return base::is_empty_value(value) ? QString() : base::json_to_text(value);
}

bool usable_mapping(const Json& info)
{
    return info.is_object() && !info.empty();
}

// The second field is read only when the first gives no number. A price of 0 is a number and does
// not cause the second read.
std::optional<double> info_price(const Json& info)
{
    if (auto price = info_float(base::json_member(info, "regularMarketPrice"))) {
        return price;
    }
    return info_float(base::json_member(info, "currentPrice"));
}

// Answers the company information and the event calendar of a symbol once per fetch: the earnings
// extraction and the panel's own lines both read the company information, and the service should
// be asked for it only once.
class OncePerFetchClient : public quote::ForwardingQuoteClient {
public:
    explicit OncePerFetchClient(quote::QuoteClient& inner) : inner_(inner) {}

    quote::Result<Json> company_info(const std::string& symbol) override
    {
        // The qualified call reaches the base class's forwarding; an unqualified one would come
        // back into this override and recurse without end.
        return remembered(infos_, symbol, [&] { return ForwardingQuoteClient::company_info(symbol); });
    }
    quote::Result<Json> earnings_calendar(const std::string& symbol) override
    {
        return remembered(calendars_, symbol, [&] { return ForwardingQuoteClient::earnings_calendar(symbol); });
    }

protected:
    void pass_on(const std::function<void(quote::QuoteClient&)>& call) override { call(inner_); }

private:
    using Answers = std::map<std::string, quote::Result<Json>>;

    // Runs `ask` only when the symbol has no entry yet and stores the result as it came, failures
    // included, so a failed request is not repeated within the same fetch. Symbols are compared
    // exactly, case included.
    template <typename Ask>
    static quote::Result<Json> remembered(Answers& answers, const std::string& symbol, Ask ask)
    {
        auto it = answers.find(symbol);
        if (it == answers.end()) {
            it = answers.emplace(symbol, ask()).first;
        }
        return it->second;
    }

    // Held by reference: the wrapped client must outlive this object.
    quote::QuoteClient& inner_;
    Answers infos_;
    Answers calendars_;
};

// The company-information mapping; an empty one when the service gives none.
Json ticker_info_dict(quote::QuoteClient& client, const std::string& symbol)
{
    auto info = client.company_info(symbol);
    // The result is tested for failure before it is dereferenced, so the order of the two
    // conditions matters.
    if (!info.ok() || !info->is_object()) {
        return Json::object();
    }
    return *info;
}

}  // namespace

// One real line, for instance a trend alone, is enough to make this false. The name and the
// address are not compared.
bool is_fallback_company_info(const CompanyInfo& info)
{
    return info.spot_text == QLatin1String(SPOT_FALLBACK_TEXT) &&
           info.earnings_date_text == QLatin1String(EARNINGS_FALLBACK_TEXT) &&
           info.consensus_text == QLatin1String(CONSENSUS_FALLBACK_TEXT) &&
           info.trend_text == QLatin1String(TREND_FALLBACK_TEXT);
}

CompanyInfo fallback_company_info(const QString& symbol)
{
    // The values follow the member order of CompanyInfo. All members are QString, so a swapped
    // pair would still compile.
    return CompanyInfo{symbol,
                       symbol.trimmed().toUpper(),
                       QString::fromLatin1(SPOT_FALLBACK_TEXT),
                       QString::fromLatin1(EARNINGS_FALLBACK_TEXT),
                       QString::fromLatin1(CONSENSUS_FALLBACK_TEXT),
                       QString::fromLatin1(TREND_FALLBACK_TEXT),
                       yahoo_profile_url(symbol)};
}

std::optional<double> info_float(const Json& value)
{
    if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
        return std::nullopt;
    }
    const auto number = base::json_to_float(value);
    // A NaN would fail both comparisons of the trend and come out as "Neutral" instead of "n/a".
    if (!number || std::isnan(*number)) {
        return std::nullopt;
    }
    return number;
}

// Takes the first name that is not blank after trimming, so a longName of spaces gives way to
// shortName. The symbol stands in when no key yields a name.
QString select_display_company_name(const Json& info, const QString& symbol)
{
    if (info.is_object()) {
        for (const char* key : {"longName", "shortName", "displayName", "name"}) {
            const QString name = loose_text(base::json_member(info, key)).trimmed();
            if (!name.isEmpty()) {
                return name;
            }
        }
    }
    return symbol.trimmed().toUpper();
}

// Only the price is required. A price of 12.5 with change -0.25 and percentage -1.96 gives "Spot:
// 12.50 (-0.25 -1.96%)"; with neither of the two the brackets are left out. The percentage is
// printed as delivered, not multiplied by 100.
QString select_display_spot_text(const Json& info)
{
    if (!usable_mapping(info)) {
        return QString::fromLatin1(SPOT_FALLBACK_TEXT);
    }
    const auto price = info_price(info);
    if (!price) {
        return QString::fromLatin1(SPOT_FALLBACK_TEXT);
    }
    const auto change = info_float(base::json_member(info, "regularMarketChange"));
    const auto pct = info_float(base::json_member(info, "regularMarketChangePercent"));
    const QString head = QStringLiteral("Spot: ") + fixed2(*price);
    if (!change && !pct) {
        return head;
    }
    QStringList detail;
    if (change) {
        detail << signed2(*change);
    }
    if (pct) {
        detail << signed2(*pct) + QLatin1Char('%');
    }
    return head + QStringLiteral(" (") + detail.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString select_display_trend_text(const Json& info)
{
    if (!usable_mapping(info)) {
        return QString::fromLatin1(TREND_FALLBACK_TEXT);
    }
    const auto price = info_price(info);
    const auto ma50 = info_float(base::json_member(info, "fiftyDayAverage"));
    const auto ma200 = info_float(base::json_member(info, "twoHundredDayAverage"));
    if (!price || !ma50 || !ma200) {
        return QString::fromLatin1(TREND_FALLBACK_TEXT);
    }
    // Equal figures satisfy both orderings, so the test that comes first wins. Price 110 over
    // averages 105 and 100 is bullish, 90 under 95 and 100 is bearish, 110 with 95 and 100 is
    // neutral, and three equal figures are bullish.
    if (*price >= *ma50 && *ma50 >= *ma200) {
        return QStringLiteral("Trend: Bullish");
    }
    if (*price <= *ma50 && *ma50 <= *ma200) {
        return QStringLiteral("Trend: Bearish");
    }
    return QStringLiteral("Trend: Neutral");
}

std::optional<QString> normalize_consensus_label(const Json& recommendation_mean, const Json& recommendation_key)
{
    if (!recommendation_mean.is_null()) {
        const auto mean = base::json_to_float(recommendation_mean);
        if (mean && !std::isnan(*mean)) {
            // The bounds are inclusive and rise, so each branch needs only its upper end: 2.5 is
            // "Buy", 2.6 is "Hold". A readable mean settles the label here, even if the rating
            // word says otherwise.
            if (*mean <= 1.5) {
                return QStringLiteral("Strong Buy");
            }
            if (*mean <= 2.5) {
                return QStringLiteral("Buy");
            }
            if (*mean <= 3.5) {
                return QStringLiteral("Hold");
            }
            if (*mean <= 4.5) {
                return QStringLiteral("Sell");
            }
            return QStringLiteral("Strong Sell");
        }
    }
    // Spellings are folded onto one form before the lookup: "Strong-Buy" and "strong buy" both
    // become "strong_buy".
    QString word = loose_text(recommendation_key).trimmed().toLower();
    word.replace(QLatin1Char('-'), QLatin1Char('_'));
    word.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (word.isEmpty()) {
        return std::nullopt;
    }
    // Keys must be entered in the folded form, lower case with underscores, or they are not found.
    // The values have to stay within the five labels that consensus_color knows, else the rating
    // loses its colour.
    static const std::map<QString, QString> kWords = {
        {QStringLiteral("strong_buy"), QStringLiteral("Strong Buy")},
        {QStringLiteral("buy"), QStringLiteral("Buy")},
        {QStringLiteral("moderate_buy"), QStringLiteral("Buy")},
        {QStringLiteral("outperform"), QStringLiteral("Buy")},
        {QStringLiteral("overweight"), QStringLiteral("Buy")},
        {QStringLiteral("hold"), QStringLiteral("Hold")},
        {QStringLiteral("neutral"), QStringLiteral("Hold")},
        {QStringLiteral("perform"), QStringLiteral("Hold")},
        {QStringLiteral("market_perform"), QStringLiteral("Hold")},
        {QStringLiteral("sector_perform"), QStringLiteral("Hold")},
        {QStringLiteral("equal_weight"), QStringLiteral("Hold")},
        {QStringLiteral("sell"), QStringLiteral("Sell")},
        {QStringLiteral("underperform"), QStringLiteral("Sell")},
        {QStringLiteral("underweight"), QStringLiteral("Sell")},
        {QStringLiteral("reduce"), QStringLiteral("Sell")},
        {QStringLiteral("strong_sell"), QStringLiteral("Strong Sell")},
    };
    const auto it = kWords.find(word);
    if (it == kWords.end()) {
        return std::nullopt;
    }
    return it->second;
}

QString select_display_consensus_text(const Json& info)
{
    if (!usable_mapping(info)) {
        return QString::fromLatin1(CONSENSUS_FALLBACK_TEXT);
    }
    const auto label = normalize_consensus_label(base::json_member(info, "recommendationMean"),
                                                 base::json_member(info, "recommendationKey"));
    if (!label) {
        return QString::fromLatin1(CONSENSUS_FALLBACK_TEXT);
    }
    std::optional<long long> count;
    const Json& raw_count = base::json_member(info, "numberOfAnalystOpinions");
    if (!raw_count.is_null()) {
        const auto value = base::json_to_float(raw_count);
        if (value && std::isfinite(*value)) {
            count = static_cast<long long>(std::trunc(*value));
        }
    }
    // With a count of 24 the line reads "Consensus: Buy (24 ratings)", and format_consensus_html
    // relies on that " (" and the closing bracket. A count that is missing, zero or negative drops
    // the brackets but keeps the label.
    if (count && *count > 0) {
        return QStringLiteral("Consensus: %1 (%2 ratings)").arg(*label).arg(*count);
    }
    return QStringLiteral("Consensus: ") + *label;
}

QString yahoo_profile_url(const QString& symbol)
{
    // Encoding keeps a special character from changing the address: "BRK/B" becomes "BRK%2FB" and
    // stays one path segment. The encoded form is plain ASCII, so reading it as Latin-1 loses
    // nothing.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(symbol));
    return QString::fromLatin1(kProfileOrigin) + QStringLiteral("/quote/") + encoded + QStringLiteral("/profile?p=") +
           encoded;
}

CompanyInfo fetch_company_info_best_effort(const QString& symbol, quote::QuoteClient* client)
{
    CompanyInfo record = fallback_company_info(symbol);

    // Best effort: a failed answer leaves the lines it would have filled at their fallbacks.
    if (symbol.trimmed().isEmpty()) {
        return record;
    }
    // Keeps the default client alive until the function returns, since `client` and the wrapper
    // below only point to it. A client passed in stays the caller's to manage.
    std::shared_ptr<quote::QuoteClient> owned;
    if (client == nullptr) {
        owned = quote::default_client();
        client = owned.get();
    }
    // Both requests for company information must go through this wrapper with the same `sym`,
    // which is the cache key; handing *client to either of them would ask the service twice.
    OncePerFetchClient once(*client);
    const std::string sym = symbol.toStdString();
    record.earnings_date_text = select_display_earnings_text(extract_earnings_datetimes(once, sym));
    // After a failure this is an empty object, from which the name falls back to the symbol and
    // the three lines to their "n/a" texts, so no test is needed here.
    const Json info = ticker_info_dict(once, sym);
    record.company_name = select_display_company_name(info, symbol);
    record.spot_text = select_display_spot_text(info);
    record.consensus_text = select_display_consensus_text(info);
    record.trend_text = select_display_trend_text(info);
    return record;
}

}  // namespace market
