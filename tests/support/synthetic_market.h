#pragma once
// Made-up price histories that meet the recorded quotes, for the fake quote service. Include as
// "support/synthetic_market.h".
//
// Each symbol has one daily close per trading day of the exchange's calendar (the program's own,
// option_chain/market_calendar.h), on any date: a steady random walk, the same for every run, that
// passes through its anchor, the recorded quote's price on the recorded quote's day, and through
// the quote's previous close on the trading day before. A history asked for by range ("1y", "1mo",
// ...) ends on that day, so the last close of a chart is the price the quote and the company panel
// show, and its last two closes give the quote's day change; a history asked for by dates gets the
// closes of those dates, however far before or after the anchor (never after today), so an
// expiration day always has a close to settle against. Intraday bars end on the same close.
// Without a recorded quote, a symbol's walk ends on the last trading day up to today, at the
// usual level of the indexes and funds the market gauge reads (a fund moves with its index), or
// at a level of its own. A volatility index (^VIX, ^VX...) wanders about its level within 10 to
// 80 instead of drifting.
//
//   test_support::SyntheticMarket market;
//   market.add_recorded_quotes(folder);        // the /v7/finance/quote answers there
//   server.set_handler([&market](const auto& r) { return market.chart_answer(r); });
#include <QDate>
#include <QDateTime>

#include <map>
#include <optional>
#include <string>

#include "quote/quote_client.h"
#include "support/fake_quote_server.h"

namespace test_support {

class SyntheticMarket {
public:
    struct Anchor {
        QDate day;     // the quote's exchange day (New York)
        double price;  // its regularMarketPrice
        // The close of the trading day before, which the quote's day change is reckoned from
        // (regularMarketPreviousClose, else what its change gives); none: the walk's own.
        std::optional<double> previous_close = std::nullopt;
    };

    // The quote of every symbol in the recorded /v7/finance/quote answers of `folder` (files in
    // name order, the first that lists a symbol holds it, as the fake server answers), then the
    // underlying's quote of recorded option chains for symbols not met yet. The count added.
    int add_recorded_quotes(const std::string& folder);
    // The same from one recorded answer document ({"url", "status", "body"}).
    int add_recorded_quote(const Json& recorded);
    void set_anchor(const std::string& symbol, Anchor anchor);
    // Every anchor moves, at its price, to the last trading day whose close (16:00 New York) is
    // not after `now`: recorded quotes taken long ago then read as the market's last close, as the
    // chains moved to today do.
    void move_anchors_to_last_close(const QDateTime& now = QDateTime::currentDateTime());
    // That day.
    static QDate last_close_day(const QDateTime& now = QDateTime::currentDateTime());
    std::optional<Anchor> anchor(const std::string& symbol) const;

    // The day a range history of `symbol` ends on: its anchor's day, else the last trading day up
    // to `today`.
    QDate last_day(const std::string& symbol, QDate today = QDate::currentDate()) const;
    // The close of `symbol` on `day` (a trading day, or the anchor's own day); NaN on another day.
    double close_on(const std::string& symbol, QDate day, QDate today = QDate::currentDate()) const;

    // Daily bars of the days from `first` through `last` (both included), none after `today`.
    quote::PriceHistory daily(const std::string& symbol, QDate first, QDate last,
                              QDate today = QDate::currentDate()) const;
    // One session of `minutes` bars on the last day, ending on its close.
    quote::PriceHistory intraday(const std::string& symbol, int minutes, QDate today = QDate::currentDate()) const;

    // The answer of /v8/finance/chart/<symbol> (range=, or period1= and period2=, interval=);
    // none for any other path.
    std::optional<FakeQuoteServer::Response> chart_answer(const FakeQuoteServer::Request& request) const;

private:
    Anchor anchor_or_default(const std::string& symbol, QDate today) const;
    std::map<std::string, Anchor> anchors_;
};

}  // namespace test_support
