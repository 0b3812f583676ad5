#include "support/synthetic_market.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "base/values.h"
#include "option_chain/market_calendar.h"

namespace test_support {

namespace {

const QByteArray kZone = "America/New_York";

std::uint64_t mix(std::uint64_t x)
{
    // splitmix64: every day of every symbol gets its own draw, whatever was asked before.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

double unit(std::uint64_t bits)
{
    return (static_cast<double>(bits >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
}

// A standard normal draw of its own for every day of every seed.
double normal_draw(std::uint64_t seed, QDate day)
{
    const std::uint64_t a = mix(seed ^ static_cast<std::uint64_t>(day.toJulianDay()));
    const std::uint64_t b = mix(a);
    return std::sqrt(-2.0 * std::log(unit(a))) * std::cos(6.283185307179586 * unit(b));
}

std::uint64_t seed_of(const std::string& symbol)
{
    return mix(std::hash<std::string>{}(symbol));
}

enum class Moves {
    stock,      // a daily return of mean 0.04 % and deviation 1.4 %
    index,      // an index or a fund that holds one: mean 0.03 %, deviation 1 %
    volatility  // a volatility index: wanders about its level inside the band below, never away
};

constexpr double kVolatilityFloor = 10.0;
constexpr double kVolatilityCeiling = 80.0;

// The usual level of the indexes and funds the market gauge and the market flag read, so that a
// walk nothing was recorded for stays where that market trades; a fund moves with its index (it
// takes the index's draws).
struct UsualMarket {
    const char* symbol;
    double level;
    const char* moves_with;  // nullptr: its own draws
    Moves moves;
};

// clang-format off
constexpr UsualMarket kUsualMarkets[] = {
    {"^GSPC", 5900.0,  nullptr, Moves::index},
    {"SPY",   590.0,   "^GSPC", Moves::index},
    {"^DJI",  43000.0, nullptr, Moves::index},
    {"DIA",   430.0,   "^DJI",  Moves::index},
    {"^NDX",  21000.0, nullptr, Moves::index},
    {"^IXIC", 19000.0, "^NDX",  Moves::index},
    {"QQQ",   520.0,   "^NDX",  Moves::index},
    {"^RUT",  2200.0,  nullptr, Moves::index},
    {"IWM",   220.0,   "^RUT",  Moves::index},
    {"XLF",   48.0,    nullptr, Moves::index},
    {"XLK",   230.0,   nullptr, Moves::index},
    {"XLE",   90.0,    nullptr, Moves::index},
    {"XLV",   145.0,   nullptr, Moves::index},
    {"XLY",   210.0,   nullptr, Moves::index},
    {"XLI",   135.0,   nullptr, Moves::index},
    {"XLP",   80.0,    nullptr, Moves::index},
    {"XLU",   78.0,    nullptr, Moves::index},
    {"^VIX",  17.0,    nullptr, Moves::volatility},
    {"^VXN",  21.0,    nullptr, Moves::volatility},
};
// clang-format on

const UsualMarket* usual_market(const std::string& symbol)
{
    for (const UsualMarket& m : kUsualMarkets) {
        if (symbol == m.symbol) {
            return &m;
        }
    }
    return nullptr;
}

Moves moves_of(const std::string& symbol)
{
    if (const UsualMarket* usual = usual_market(symbol)) {
        return usual->moves;
    }
    // ^VIX9D, ^VXAPL, ^VXEEM, ...: the exchange's volatility indexes of other terms and underlyings.
    return symbol.rfind("^VIX", 0) == 0 || symbol.rfind("^VX", 0) == 0 ? Moves::volatility : Moves::stock;
}

// How a symbol's close goes from one trading day to the next, outwards from its anchor.
class Walk {
public:
    Walk(const std::string& symbol, double level) : moves_(moves_of(symbol))
    {
        const UsualMarket* usual = usual_market(symbol);
        seed_ = seed_of(usual && usual->moves_with ? usual->moves_with : symbol);
        mean_ = band_position(usual ? usual->level : level);
    }

    // The close of `day` from the close of the trading day before it.
    double after(double close, QDate day) const
    {
        return moves_ == Moves::volatility ? wander(close, day) : close * (1.0 + daily_return(day));
    }

    // The close of the trading day before `day` from the close of `day`.
    double before(double close, QDate day) const
    {
        // Backwards a wander is the same kind of wander.
        return moves_ == Moves::volatility ? wander(close, day) : close / (1.0 + daily_return(day));
    }

private:
    double daily_return(QDate day) const
    {
        return moves_ == Moves::index ? 0.0003 + 0.010 * normal_draw(seed_, day)
                                      : 0.0004 + 0.014 * normal_draw(seed_, day);
    }

    // A step that pulls the level's place in the band a twenty-fifth of the way back to its mean:
    // about 5 % a day near the usual level, spikes upwards, and never out of the band.
    double wander(double close, QDate day) const
    {
        const double x = band_position(close);
        return band_level(x + 0.04 * (mean_ - x) + 0.14 * normal_draw(seed_, day));
    }

    static double band_position(double level)
    {
        const double share =
            std::clamp((level - kVolatilityFloor) / (kVolatilityCeiling - kVolatilityFloor), 1e-4, 1.0 - 1e-4);
        return std::log(share / (1.0 - share));
    }

    static double band_level(double x)
    {
        return kVolatilityFloor + (kVolatilityCeiling - kVolatilityFloor) / (1.0 + std::exp(-x));
    }

    Moves moves_;
    std::uint64_t seed_ = 0;
    double mean_ = 0.0;
};

double rounded(double price, double anchor_price)
{
    const double scale = anchor_price >= 1.0 ? 100.0 : 1e6;
    return std::round(price * scale) / scale;
}

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<double> number_of(const Json* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const Json* raw = member(*value, "raw")) {
        return base::safe_float(*raw);
    }
    return base::safe_float(*value);
}

// A quote block's anchor: its price on the exchange day of its market time.
std::optional<SyntheticMarket::Anchor> anchor_of(const Json& quote)
{
    const auto price = number_of(member(quote, "regularMarketPrice"));
    const auto time = number_of(member(quote, "regularMarketTime"));
    if (!price || !time || !(*price > 0.0) || !std::isfinite(*price) || !std::isfinite(*time)) {
        return std::nullopt;
    }
    QTimeZone zone(kZone);
    if (const Json* name = member(quote, "exchangeTimezoneName"); name && name->is_string()) {
        const QTimeZone named(QByteArray::fromStdString(name->get<std::string>()));
        if (named.isValid()) {
            zone = named;
        }
    }
    const QDate day = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*time), zone).date();
    // The day before closed where the quote's day change was reckoned from.
    std::optional<double> previous = number_of(member(quote, "regularMarketPreviousClose"));
    if (!previous || !(*previous > 0.0) || !std::isfinite(*previous)) {
        previous = std::nullopt;
        if (const auto change = number_of(member(quote, "regularMarketChange")); change && std::isfinite(*change)) {
            previous = *price - *change;
        } else if (const auto pct = number_of(member(quote, "regularMarketChangePercent"));
                   pct && std::isfinite(*pct) && *pct > -100.0) {
            previous = *price / (1.0 + *pct / 100.0);
        }
        if (previous && !(*previous > 0.0)) {
            previous = std::nullopt;
        }
    }
    return SyntheticMarket::Anchor{day, *price, previous};
}

// The exchange's own calendar, as the program reads it: a history with a bar on a holiday would
// show that day as the market's last.
bool is_trading_day(QDate day, QDate anchor_day)
{
    return day == anchor_day || option_chain::is_market_business_day(day);
}

QDate previous_trading_day(QDate day, QDate anchor_day)
{
    do {
        day = day.addDays(-1);
    } while (!is_trading_day(day, anchor_day));
    return day;
}

QDate next_trading_day(QDate day, QDate anchor_day)
{
    do {
        day = day.addDays(1);
    } while (!is_trading_day(day, anchor_day));
    return day;
}

// (day, close) of every trading day from `first` through `last`, in order, walked outwards from
// the anchor: each day's close is the same whichever range asks for it.
std::vector<std::pair<QDate, double>> closes_between(const Walk& walk, const SyntheticMarket::Anchor& anchor,
                                                     QDate first, QDate last)
{
    std::vector<std::pair<QDate, double>> out;
    if (first > last) {
        return out;
    }
    // Before the anchor, from the quote's previous close on.
    if (first < anchor.day) {
        std::vector<std::pair<QDate, double>> before;
        double value = anchor.price;
        QDate day = anchor.day;
        while (day > first) {
            if (day == anchor.day && anchor.previous_close) {
                value = *anchor.previous_close;
            } else {
                value = walk.before(value, day);
            }
            day = previous_trading_day(day, anchor.day);
            if (day >= first && day <= last) {
                before.emplace_back(day, value);
            }
        }
        out.assign(before.rbegin(), before.rend());
    }
    if (anchor.day >= first && anchor.day <= last) {
        out.emplace_back(anchor.day, anchor.price);
    }
    // After it.
    if (last > anchor.day) {
        double value = anchor.price;
        QDate day = anchor.day;
        while (true) {
            day = next_trading_day(day, anchor.day);
            if (day > last) {
                break;
            }
            value = walk.after(value, day);
            if (day >= first) {
                out.emplace_back(day, value);
            }
        }
    }
    return out;
}

QDate range_start(const std::string& range, QDate end)
{
    if (range == "1d") {
        return end;
    }
    if (range == "5d") {
        return end.addDays(-6);
    }
    if (range == "ytd") {
        return QDate(end.year(), 1, 1);
    }
    static const std::vector<std::pair<std::string, int>> months = {{"1mo", 1}, {"3mo", 3}, {"6mo", 6},   {"1y", 12},
                                                                    {"2y", 24}, {"5y", 60}, {"10y", 120}, {"max", 360}};
    for (const auto& [name, count] : months) {
        if (range == name) {
            return end.addMonths(-count).addDays(1);
        }
    }
    return end.addMonths(-1).addDays(1);  // the service's default, 1mo
}

}  // namespace

int SyntheticMarket::add_recorded_quotes(const std::string& folder)
{
    const QDir dir(QString::fromStdString(folder));
    std::vector<Json> quotes;
    std::vector<Json> chains;
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            continue;
        }
        Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
        if (!doc.is_object() || !doc.contains("url") || !doc["url"].is_string()) {
            continue;
        }
        const std::string path =
            QUrl(QString::fromStdString(doc["url"].get<std::string>())).path(QUrl::FullyDecoded).toStdString();
        if (path == "/v7/finance/quote") {
            quotes.push_back(std::move(doc));
        } else if (path.rfind("/v7/finance/options/", 0) == 0) {
            chains.push_back(std::move(doc));
        }
    }
    int added = 0;
    for (const auto* group : {&quotes, &chains}) {
        for (const Json& doc : *group) {
            added += add_recorded_quote(doc);
        }
    }
    return added;
}

int SyntheticMarket::add_recorded_quote(const Json& recorded)
{
    if (!recorded.is_object() || recorded.value("status", 200) != 200) {
        return 0;
    }
    const Json* body = member(recorded, "body");
    if (body == nullptr) {
        return 0;
    }
    std::vector<const Json*> blocks;
    if (const Json* response = member(*body, "quoteResponse")) {
        if (const Json* result = member(*response, "result"); result && result->is_array()) {
            for (const Json& q : *result) {
                blocks.push_back(&q);
            }
        }
    }
    if (const Json* chain = member(*body, "optionChain")) {
        if (const Json* result = member(*chain, "result"); result && result->is_array() && !result->empty()) {
            if (const Json* q = member((*result)[0], "quote")) {
                blocks.push_back(q);
            }
        }
    }
    int added = 0;
    for (const Json* q : blocks) {
        const Json* symbol = member(*q, "symbol");
        const auto anchor = anchor_of(*q);
        if (symbol && symbol->is_string() && anchor && anchors_.emplace(symbol->get<std::string>(), *anchor).second) {
            ++added;
        }
    }
    return added;
}

void SyntheticMarket::set_anchor(const std::string& symbol, Anchor anchor)
{
    anchors_[symbol] = anchor;
}

QDate SyntheticMarket::last_close_day(const QDateTime& now)
{
    const QDateTime here = now.toTimeZone(QTimeZone(kZone));
    QDate last = here.time() < QTime(16, 0) ? here.date().addDays(-1) : here.date();
    while (!option_chain::is_market_business_day(last)) {
        last = last.addDays(-1);
    }
    return last;
}

void SyntheticMarket::move_anchors_to_last_close(const QDateTime& now)
{
    const QDate last = last_close_day(now);
    for (auto& [symbol, a] : anchors_) {
        a.day = last;
    }
}

std::optional<SyntheticMarket::Anchor> SyntheticMarket::anchor(const std::string& symbol) const
{
    const auto it = anchors_.find(symbol);
    return it == anchors_.end() ? std::nullopt : std::optional<Anchor>(it->second);
}

SyntheticMarket::Anchor SyntheticMarket::anchor_or_default(const std::string& symbol, QDate today) const
{
    if (const auto known = anchor(symbol)) {
        return *known;
    }
    QDate last = today;
    while (!option_chain::is_market_business_day(last)) {
        last = last.addDays(-1);
    }
    // Its usual level, else one of its own: a volatility index's about where they trade, a
    // stock's between 40 and 400.
    double level = 40.0 + 360.0 * unit(mix(seed_of(symbol)));
    if (const UsualMarket* usual = usual_market(symbol)) {
        level = usual->level;
    } else if (moves_of(symbol) == Moves::volatility) {
        level = 20.0;
    }
    return Anchor{last, std::round(level * 100.0) / 100.0};
}

QDate SyntheticMarket::last_day(const std::string& symbol, QDate today) const
{
    return anchor_or_default(symbol, today).day;
}

double SyntheticMarket::close_on(const std::string& symbol, QDate day, QDate today) const
{
    const Anchor a = anchor_or_default(symbol, today);
    const auto closes = closes_between(Walk(symbol, a.price), a, day, day);
    return closes.empty() ? std::nan("") : rounded(closes.front().second, a.price);
}

quote::PriceHistory SyntheticMarket::daily(const std::string& symbol, QDate first, QDate last, QDate today) const
{
    const Anchor a = anchor_or_default(symbol, today);
    quote::PriceHistory h;
    h.symbol = symbol;
    h.currency = "USD";
    h.interval = "1d";
    h.zone = QTimeZone(kZone);
    const QDate end = std::min(last, std::max(today, a.day));
    // The day before the first gives the first bar its open.
    const QDate before = previous_trading_day(first, a.day);
    const auto closes = closes_between(Walk(symbol, a.price), a, before, end);
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const auto& [day, value] = closes[i];
        if (day < first) {
            continue;
        }
        const double c = rounded(value, a.price);
        const double open = i > 0 ? rounded(closes[i - 1].second, a.price) : c;
        h.bars.push_back({QDateTime(day, QTime(0, 0), h.zone), open, std::max(open, c), std::min(open, c), c, 1e6});
    }
    return h;
}

quote::PriceHistory SyntheticMarket::intraday(const std::string& symbol, int minutes, QDate today) const
{
    const Anchor a = anchor_or_default(symbol, today);
    const QDate day = a.day;
    const double close = close_on(symbol, day, today);
    const double open = close_on(symbol, previous_trading_day(day, a.day), today);
    quote::PriceHistory h;
    h.symbol = symbol;
    h.currency = "USD";
    h.interval = std::to_string(minutes) + "m";
    h.zone = QTimeZone(kZone);
    const std::uint64_t seed = mix(seed_of(symbol) ^ 0x1d1d1d1dULL);
    const int count = std::max(1, 390 / std::max(1, minutes));
    // A wander from the open that is pulled onto the close by the last bar.
    std::vector<double> path;
    double wander = 0.0;
    for (int i = 0; i < count; ++i) {
        wander += 0.0015 * (unit(mix(seed + static_cast<std::uint64_t>(i))) - 0.5) * 3.4;
        path.push_back(wander);
    }
    const QDateTime first(day, QTime(9, 30), h.zone);
    double previous = open;
    for (int i = 0; i < count; ++i) {
        const double share = static_cast<double>(i + 1) / count;
        const double drift = open + (close - open) * share;
        const double c = i + 1 == count ? close : rounded(drift * (1.0 + path[i] - path.back() * share), a.price);
        h.bars.push_back({first.addSecs(static_cast<qint64>(i) * minutes * 60), previous, std::max(previous, c),
                          std::min(previous, c), c, 1e4});
        previous = c;
    }
    return h;
}

std::optional<FakeQuoteServer::Response> SyntheticMarket::chart_answer(const FakeQuoteServer::Request& r) const
{
    const std::string prefix = "/v8/finance/chart/";
    if (r.path.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    const std::string symbol = r.path.substr(prefix.size());
    const std::string interval = r.param("interval").empty() ? "1d" : r.param("interval");
    const QDate today = QDate::currentDate();
    const QTimeZone zone(kZone);
    const bool dated = !r.param("period1").empty();
    const qint64 from = dated ? std::atoll(r.param("period1").c_str()) : 0;
    const qint64 to = dated && !r.param("period2").empty() ? std::atoll(r.param("period2").c_str())
                                                           : QDateTime::currentSecsSinceEpoch() + 86400;
    quote::PriceHistory h;
    if (interval.back() == 'm' || interval.back() == 'h') {
        h = intraday(symbol, interval.back() == 'h' ? 60 : std::max(1, std::atoi(interval.c_str())), today);
    } else if (dated) {
        // Dates before 1970 are not asked for; a range that far back is cut there.
        const QDate first = QDateTime::fromSecsSinceEpoch(std::max<qint64>(0, from), zone).date();
        const QDate last = QDateTime::fromSecsSinceEpoch(std::max(from, to), zone).date();
        h = daily(symbol, first, last, today);
    } else {
        const QDate end = last_day(symbol, today);
        h = daily(symbol, range_start(r.param("range"), end), end, today);
    }
    if (dated) {
        std::erase_if(h.bars, [&](const quote::PriceBar& b) {
            const qint64 t = b.time.toSecsSinceEpoch();
            return t < from || t >= to;
        });
    }
    return FakeQuoteServer::Response::json(make_chart_body(h));
}

}  // namespace test_support
