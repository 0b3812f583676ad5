#include "quote/http_quote_client.h"

namespace quote {

namespace {
const char* kPending = "Quote service client is not available yet.";
}

HttpQuoteClient::HttpQuoteClient(QuoteClientOptions options) : options_(std::move(options)) {}
HttpQuoteClient::~HttpQuoteClient() = default;

Result<PriceHistory> HttpQuoteClient::history(const std::string&, const HistoryRequest&) { return Result<PriceHistory>::failure(kPending); }
Result<FastQuote> HttpQuoteClient::fast_quote(const std::string&) { return Result<FastQuote>::failure(kPending); }
Result<Json> HttpQuoteClient::company_info(const std::string&) { return Result<Json>::failure(kPending); }
Result<OptionExpirations> HttpQuoteClient::option_expirations(const std::string&) { return Result<OptionExpirations>::failure(kPending); }
Result<OptionChain> HttpQuoteClient::option_chain(const std::string&, const std::string&) { return Result<OptionChain>::failure(kPending); }
Result<EarningsDates> HttpQuoteClient::earnings_dates(const std::string&, int) { return Result<EarningsDates>::failure(kPending); }
Result<Json> HttpQuoteClient::earnings_calendar(const std::string&) { return Result<Json>::failure(kPending); }
int HttpQuoteClient::session_fetch_count() const { return session_fetches_.load(); }
std::string HttpQuoteClient::origin_for(const std::string& host) const { return options_.base_url.empty() ? quote_service_origin(host) : options_.base_url; }

}  // namespace quote
