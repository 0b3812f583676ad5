/*
 * Shows the live market context of one ticker and turns it into the snapshot stored with a trade.
 * The build methods create the widgets and must run before the first lookup, whose handlers use
 * them unchecked. start_lookup records the ticker in flight and starts a background lookup; the
 * answer comes back to on_lookup_ready or on_lookup_failed, which drop it if another ticker has
 * been started since. A good answer fills the labels, refreshes the trend line and emits the spot
 * price. resolved_snapshot later reuses that answer, or looks the ticker up itself when the stored
 * one is for another symbol.
 */
#include "kestrava/ui/entry/trade_entry_market_part.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "kestrava/app/app_logging.h"
#include "kestrava/entry/entry_snapshot.h"
#include "kestrava/ui/kit/plain_label.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/market_data_status_widget.h"
#include "market/widgets/share_entry_market_widget.h"
#include "market/widgets/underlying_ma_chart.h"
#include "shared/app_style.h"
#include "shared/widgets/elided_text.h"

namespace kestrava {
namespace {

// The static is initialised once, on the first call, so no logger is requested during program
// start.
std::shared_ptr<spdlog::logger> entry_log()
{
    static const auto log = get_logger("kestrava.trade_entry_dialog");
    return log;
}

const QString kDash = QString(QChar(0x2014));
const QString kEllipsis = QString(QChar(0x2026));

// Four decimals keep small price steps visible: 0.1234 would read 0.12 with two.
QString fixed4(double value)
{
    return QString::fromStdString(fmt::format("{:.4f}", value));
}

// Underscores become spaces and each word gets one capital: "MIXED" gives "Mixed", "strong_up"
// gives "Strong Up". Empty words from doubled underscores are skipped by the capitalising step but
// keep their space.
QString regime_text(const Json& value)
{
    QString text =
        value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty()) {
            word = word.left(1).toUpper() + word.mid(1).toLower();
        }
    }
    return words.join(QLatin1Char(' '));
}

// Zero and false count as empty along with null and empty text or containers. NaN does not, as it
// compares unequal to zero.
bool json_empty(const Json& value)
{
    return value.is_null() || ((value.is_string() || value.is_object() || value.is_array()) && value.empty()) ||
           (value.is_string() && value.get<std::string>().empty()) || (value.is_boolean() && !value.get<bool>()) ||
           (value.is_number() && value.get<double>() == 0.0);
}

// Returns a null value instead of failing, so snapshots of unknown shape can be read field by
// field.
Json member(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return Json();
    }
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

}  // namespace

// The window is the QObject parent and deletes this part along with itself. The settings are kept
// as a pointer and have to outlive the part. Empty lookup and market_flag callbacks select the
// built-in sources, while warning is called without a check and must be set.
TradeEntryMarketPart::TradeEntryMarketPart(const UiSettings* ui_settings, double scale, QWidget* window,
                                           SymbolLookup lookup, MarketFlag market_flag,
                                           shared::UiPrompts::Notice warning)
    : QObject(window), ui_(ui_settings), scale_(scale), window_(window), lookup_(std::move(lookup)),
      market_flag_(std::move(market_flag)), warning_(std::move(warning))
{}

int TradeEntryMarketPart::px(int base) const
{
    return shared::scaled_px(base, scale_);
}

// Two decimals, or a dash when the value is no number or is NaN, so a null member can be passed
// straight in.
QString TradeEntryMarketPart::fmt_num(const Json& value)
{
    const auto number = safe_float(value);
    if (!number || std::isnan(*number)) {
        return kDash;
    }
    return QString::fromStdString(fmt::format("{:.2f}", *number));
}

// Expects a value that is already a percentage: -1.2 gives "-1.20%" and 3.456 gives "+3.46%".
QString TradeEntryMarketPart::fmt_pct(const Json& value)
{
    const auto number = safe_float(value);
    if (!number || std::isnan(*number)) {
        return kDash;
    }
    return QString::fromStdString(fmt::format("{:+.2f}%", *number));
}

// The pinned card: market status and gauge, the company line and profile.
QWidget* TradeEntryMarketPart::build_header()
{
    auto* header_box = new QFrame(window_);
    header_box->setObjectName(QStringLiteral("detailCard"));
    auto* header_layout = new QVBoxLayout(header_box);
    header_layout->setContentsMargins(px(8), px(7), px(8), px(7));
    header_layout->setSpacing(px(4));
    auto* market_row = new QHBoxLayout();
    market_row->setSpacing(px(8));
    market_status_ = new market::MarketDataStatusWidget(window_, QStringLiteral("America/New_York"), 60, ui_);
    market_gauge_ = new market::MarketConditionsGaugeCard(window_, ui_);
    // The stretch factors share spare width one to three in favour of the gauge.
    market_row->addWidget(market_status_, 1);
    market_row->addWidget(market_gauge_, 3);
    auto* profile_row = new QHBoxLayout();
    profile_row->setSpacing(px(8));
    company_info_ = new market::CompanyInfoWidget(window_);
    profile_company_lbl_ = plain_label(QStringLiteral("Company: ") + kDash, "sectionLabel", window_, true);
    // Lets the wrapped company line become narrower, so a long name does not hold the card wide.
    shared::let_wrapped_label_shrink(profile_company_lbl_);
    profile_row->addWidget(profile_company_lbl_, 1);
    profile_row->addWidget(company_info_, 2);
    // Adding the rows to the card's layout also makes the card the parent of the widgets in them,
    // which were created under the window.
    header_layout->addLayout(market_row);
    header_layout->addLayout(profile_row);
    return header_box;
}

// "Market Snapshot": company, spot, previous close and the snapshot date of the last lookup.
QGroupBox* TradeEntryMarketPart::build_quote_box()
{
    auto* quote_box = new QGroupBox(QStringLiteral("Market Snapshot"), window_);
    auto* quote_grid = new QGridLayout(quote_box);
    quote_grid->setContentsMargins(px(10), px(10), px(10), px(8));
    quote_grid->setHorizontalSpacing(px(10));
    quote_grid->setVerticalSpacing(px(5));
    // The ticker and the company name have no length limit: elided in one line, they cannot widen
    // the window.
    company_lbl_ = elided_label(QStringLiteral("Company: ") + kDash, "companyLabel", window_);
    spot_lbl_ = plain_label(QStringLiteral("Spot: ") + kDash, "spotLabel", window_);
    prev_close_lbl_ = plain_label(QStringLiteral("Previous Close: ") + kDash, "previousCloseLabel", window_);
    as_of_lbl_ = elided_label(QStringLiteral("Snapshot As Of: ") + kDash, "asOfLabel", window_);
    // The two lines of open length take both columns, while spot and previous close share the row
    // between them.
    quote_grid->addWidget(company_lbl_, 0, 0, 1, 2);
    quote_grid->addWidget(spot_lbl_, 1, 0);
    quote_grid->addWidget(prev_close_lbl_, 1, 1);
    quote_grid->addWidget(as_of_lbl_, 2, 0, 1, 2);
    return quote_box;
}

// "90-Day Trend Context": the trend line over the moving-average chart.
QGroupBox* TradeEntryMarketPart::build_trend_box()
{
    auto* context_box = new QGroupBox(QStringLiteral("90-Day Trend Context"), window_);
    auto* context_layout = new QVBoxLayout(context_box);
    context_layout->setContentsMargins(px(10), px(10), px(10), px(8));
    context_layout->setSpacing(px(6));
    context_line_ = plain_label(QStringLiteral("Load a ticker to show spot, trend, MA20/50/200, and 90D movement."),
                                "trendContextLine", window_, true);
    // The figures can be selected with the mouse and copied.
    context_line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    shared::let_wrapped_label_shrink(context_line_);
    ma_chart_ = new market::UnderlyingMovingAverageChart(context_box, ui_);
    ma_chart_->setMinimumHeight(px(205));
    context_layout->addWidget(context_line_);
    context_layout->addWidget(ma_chart_);
    return context_box;
}

QWidget* TradeEntryMarketPart::build_market_view()
{
    market_view_ = new market::ShareEntryMarketWidget(window_, ui_, true);
    market_view_->setMinimumHeight(px(270));
    return market_view_;
}

// False only when a good answer for exactly this ticker is already stored and no reload is forced.
// A lookup still in flight does not count, so asking again in the meantime gives true.
bool TradeEntryMarketPart::needs_lookup(const QString& symbol, bool force) const
{
    return force || !lookup_result_ || lookup_result_->symbol != symbol || !lookup_result_->error_text.isEmpty();
}

// Takes the symbol as given, without trimming or changing case. It must already be in normal form,
// because the answers are compared with it exactly.
void TradeEntryMarketPart::start_lookup(const QString& symbol)
{
    // Has to come before the lookup starts, as the handlers accept answers for this ticker only.
    // If ABC is started and then XYZ, a late ABC answer finds XYZ here and is dropped.
    lookup_inflight_symbol_ = symbol;
    const QString loading = QStringLiteral("Company: Loading ") + symbol + kEllipsis;
    profile_company_lbl_->setText(loading);
    company_lbl_->setText(loading);
    market_status_->set_symbol(symbol);
    company_info_->set_symbol(symbol);
    market_view_->set_symbol(symbol);
    context_line_->setText(QStringLiteral("Loading 90-day trend context for ") + symbol + kEllipsis);
    // Both callbacks run through the same handlers, so a result and a failure are subject to the
    // same check on the ticker.
    start_market_lookup(
        this, symbol,
        [this](const QString& asked, const SymbolLookupResult& result) { on_lookup_ready(asked, result); },
        [this](const QString& asked, const QString& error) { on_lookup_failed(asked, error); }, lookup_);
}

void TradeEntryMarketPart::on_lookup_ready(const QString& symbol, const SymbolLookupResult& result)
{
    // Only the answer for the most recently started ticker counts; older ones are dropped.
    if (result.symbol != lookup_inflight_symbol_ || market_lookup_symbol(symbol) != lookup_inflight_symbol_) {
        return;
    }
    // Stored even with an error text, but only briefly: on_lookup_failed clears it in the next
    // step.
    lookup_result_ = result;
    if (!result.error_text.isEmpty()) {
        // The text must come from result. on_lookup_failed takes it by reference and resets
        // lookup_result_ before reading it, so a reference into the stored copy would dangle.
        on_lookup_failed(symbol, result.error_text);
        return;
    }
    // A lookup without a company name shows the ticker in its place.
    const QString company = result.company_name.isEmpty() ? result.symbol : result.company_name;
    profile_company_lbl_->setText(QStringLiteral("Company: ") + company);
    company_lbl_->setText(QStringLiteral("Company: ") + company);
    spot_lbl_->setText(QStringLiteral("Spot: ") + (result.spot_price ? fixed4(*result.spot_price) : kDash));
    prev_close_lbl_->setText(QStringLiteral("Previous Close: ") +
                             (result.previous_close ? fixed4(*result.previous_close) : kDash));
    // The date is shown as it was delivered: strings unchanged, other values as JSON text, empty
    // ones as a dash.
    const Json as_of = member(result.entry_snapshot, "as_of");
    as_of_lbl_->setText(QStringLiteral("Snapshot As Of: ") +
                        (json_empty(as_of) ? kDash
                                           : (as_of.is_string() ? QString::fromStdString(as_of.get<std::string>())
                                                                : QString::fromStdString(as_of.dump()))));
    // The chart's last close is the fresher price; the lookup's spot stands in without one.
    const std::optional<double> spot = refresh_ma_context(result);
    // At most one price is emitted per answer, and none if neither source has one. This part does
    // not touch the entry form; whoever receives the signal decides whether to use the price.
    if (spot) {
        emit spot_found(*spot);
    } else if (result.spot_price) {
        emit spot_found(*result.spot_price);
    }
}

// Puts all labels back to dashes, clears the market view and tells the user. It also serves
// answers that arrived normally but carry an error.
void TradeEntryMarketPart::on_lookup_failed(const QString& symbol, const QString& error_text)
{
    // A failure of a lookup that is no longer current must not wipe the current one.
    if (market_lookup_symbol(symbol) != lookup_inflight_symbol_) {
        return;
    }
    // With the result gone, needs_lookup gives true for this ticker again, and a save will try its
    // own lookup.
    lookup_result_.reset();
    profile_company_lbl_->setText(QStringLiteral("Company: ") + kDash);
    company_lbl_->setText(QStringLiteral("Company: ") + kDash);
    spot_lbl_->setText(QStringLiteral("Spot: ") + kDash);
    prev_close_lbl_->setText(QStringLiteral("Previous Close: ") + kDash);
    as_of_lbl_->setText(QStringLiteral("Snapshot As Of: ") + kDash);
    market_view_->clear();
    context_line_->setText(
        QStringLiteral("Market trend context unavailable. Check the ticker and market data connection."));
    // The message comes last, so the window behind it no longer shows the loading text or old
    // prices.
    warning_(window_, QStringLiteral("Lookup"),
             error_text.isEmpty() ? QStringLiteral("Could not load symbol data.") : error_text);
}

// Writes the trend line and returns the price chosen as spot, or none when there is no usable one.
// A chart that throws is logged and treated like a chart without data.
std::optional<double> TradeEntryMarketPart::refresh_ma_context(const SymbolLookupResult& result)
{
    const QString symbol = result.symbol.trimmed().toUpper();
    Json chart_snapshot = Json::object();
    try {
        ma_chart_->show_for_symbol(symbol);
        chart_snapshot = ma_chart_->latest_snapshot(symbol);
    } catch (const std::exception& error) {
        entry_log()->warn("Moving-average context failed for {}: {}", symbol.toStdString(), error.what());
        chart_snapshot = Json::object();
    }
    // The lookup's snapshot is used only when the chart's is empty or not an object; the two are
    // never mixed for the averages and the 90-day figures.
    Json snap = chart_snapshot.is_object() && !chart_snapshot.empty() ? chart_snapshot : result.entry_snapshot;
    if (!snap.is_object()) {
        snap = Json::object();
    }
    std::optional<double> spot;
    const Json last_close = member(snap, "last_close");
    const auto last = safe_float(last_close);
    // Zero is treated as no price. A last_close of 98.2 beats a looked-up spot of 98.0, while a
    // last_close of 0 leaves 98.0 in place.
    if (last && *last != 0.0) {
        spot = last;
    } else {
        spot = result.spot_price;
    }
    // Unlike the numbers, the regime falls back to the lookup's snapshot even when the chart's is
    // in use, and to "mixed" after that, so the line always names a trend.
    Json regime = member(snap, "ma_regime");
    if (json_empty(regime)) {
        regime = member(result.entry_snapshot, "ma_regime");
    }
    if (json_empty(regime)) {
        regime = "mixed";
    }
    const QString gap = QStringLiteral("   ");
    // A missing spot becomes null, which fmt_num prints as a dash.
    const Json spot_json = spot ? Json(*spot) : Json();
    context_line_->setText(QStringLiteral("Spot: ") + fmt_num(spot_json) + gap + QStringLiteral("Trend: ") +
                           regime_text(regime) + gap + QStringLiteral("MA20/50/200: ") + fmt_num(member(snap, "ma20")) +
                           QStringLiteral(" / ") + fmt_num(member(snap, "ma50")) + QStringLiteral(" / ") +
                           fmt_num(member(snap, "ma200")) + gap + QStringLiteral("90D Move: ") +
                           fmt_pct(member(snap, "move_90d_pct")) + gap + QStringLiteral("90D Range: ") +
                           fmt_pct(member(snap, "range_90d_pct")));
    // Catches a NaN last close, which got past the comparison with zero. The caller then emits the
    // lookup's own spot if there is one.
    if (!spot || std::isnan(*spot)) {
        return std::nullopt;
    }
    // Replaces the price on_lookup_ready wrote a moment earlier, so the label agrees with the
    // trend line and with the emitted value.
    spot_lbl_->setText(QStringLiteral("Spot: ") + fixed4(*spot));
    return spot;
}

// Composes the entry snapshot from the lookup answer, the chart's latest figures and the market
// flag. The symbol has to be in the same form as the stored one, or the stored answer is not
// recognised.
Json TradeEntryMarketPart::resolved_snapshot(const QString& symbol)
{
    std::optional<SymbolLookupResult> result = lookup_result_;
    // Covers a save made before the lookup has answered, after it failed, or with another ticker
    // typed since. The call is made directly and blocks until it returns; its answer serves this
    // snapshot only and is not stored in lookup_result_.
    if (!result || result->symbol != symbol) {
        try {
            result = lookup_ ? lookup_(symbol) : lookup_symbol_context(symbol);
        } catch (const std::exception& error) {
            entry_log()->warn("Symbol lookup at save failed for {}: {}", symbol.toStdString(), error.what());
            result.reset();
        } catch (...) {
            entry_log()->warn("Symbol lookup at save failed for {}: unknown error", symbol.toStdString());
            result.reset();
        }
    }
    // Returns early with the symbol and empty chart and flag objects, so the trade can still be
    // saved without market data.
    if (!result) {
        return compose_entry_snapshot(symbol, std::nullopt, Json::object(), Json::object());
    }
    const Json chart = ma_chart_->latest_snapshot(symbol);
    Json flag;
    // An exception from the flag source turns into an error flag inside the snapshot, and the
    // lookup and chart data are kept.
    try {
        flag = market_flag_ ? market_flag_() : market_gauge_->latest_market_flag_payload(true);
    } catch (const std::exception& error) {
        flag = market_flag_error_form(QString::fromUtf8(error.what()));
    } catch (...) {
        flag = market_flag_error_form(QString());
    }
    return compose_entry_snapshot(symbol, result, chart, flag);
}

}  // namespace kestrava
