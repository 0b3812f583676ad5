#pragma once
// Ticker search answers in the service's shape, small enough to read: an equity, an ETF, options
// and a hit that is not a quote at all (the service mixes those in), and a list of funds.
#include <string>

namespace test_support {

inline const std::string APPLE_ANSWER = R"({"explains": [], "count": 5, "quotes": [
    {"exchange": "NMS", "shortname": "Apple Inc.", "quoteType": "EQUITY", "symbol": "AAPL", "index": "quotes",
     "score": 31075.0, "typeDisp": "Equity", "longname": "Apple Inc.", "exchDisp": "NASDAQ", "isYahooFinance": true},
    {"exchange": "NGM", "shortname": "Direxion Daily AAPL Bull 2X Sha", "quoteType": "ETF", "symbol": "AAPU",
     "typeDisp": "ETF", "longname": "Direxion Daily AAPL Bull 2X Shares", "exchDisp": "NASDAQ"},
    {"exchange": "OPR", "shortname": "AAPL Dec 2025 120.000 call", "quoteType": "OPTION", "symbol": "AAPL251219C00120000",
     "typeDisp": "Option", "longname": "AAPL Dec 2025 120.000 call", "exchDisp": "OPR"},
    {"exchange": "OPR", "quoteType": "OPTION", "symbol": "AAPL250620P00210000", "exchDisp": "OPR"},
    {"index": "quotes", "name": "Apple Vision", "permalink": "apple-vision", "isYahooFinance": false}
], "news": [], "nav": [], "lists": []})";

inline const std::string FUNDS_ANSWER = R"({"count": 4, "quotes": [
    {"exchange": "NGM", "shortname": "Invesco QQQ Trust, Series 1", "quoteType": "ETF", "symbol": "QQQ",
     "longname": "Invesco QQQ Trust", "exchDisp": "NASDAQ"},
    {"exchange": "NGM", "quoteType": "ETF", "symbol": "TQQQ", "longname": "ProShares UltraPro QQQ", "exchDisp": "NASDAQ"},
    {"exchange": "NGM", "quoteType": "ETF", "symbol": "SQQQ", "longname": "ProShares UltraPro Short QQQ", "exchDisp": "NASDAQ"},
    {"exchange": "PCX", "quoteType": "ETF", "symbol": "QLD", "shortname": "ProShares Ultra QQQ", "exchDisp": "NYSEArca"}
]})";

}  // namespace test_support
