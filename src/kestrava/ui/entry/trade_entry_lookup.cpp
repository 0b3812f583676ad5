// The trade entry's market context (background lookup with the stale-answer rule, the 90-day
// trend line) and the save with its entry snapshot.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "kestrava/app/app_logging.h"
#include "kestrava/entry/entry_snapshot.h"
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/market_conditions_gauge.h"
#include "market/widgets/market_data_status_widget.h"
#include "market/widgets/share_entry_market_widget.h"
#include "market/widgets/underlying_ma_chart.h"

namespace kestrava {
namespace {

// The logger is fetched on first use and then kept for the life of the program.
std::shared_ptr<spdlog::logger> entry_log()
{
    static const auto log = get_logger("kestrava.trade_entry_dialog");
    return log;
}

// Built from code points, so the dash and the ellipsis do not depend on the encoding of the source
// file.
const QString kDash = QString(QChar(0x2014));
const QString kEllipsis = QString(QChar(0x2026));

// Prices on the labels carry four decimals: 12.5 becomes "12.5000".
QString fixed4(double value)
{
    return QString::fromStdString(fmt::format("{:.4f}", value));
}

// Turns a stored key into a readable label: "strong_up" becomes "Strong Up". A value that is not a
// string is shown as its JSON text.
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

// True for null, an empty string, object or array, false, and zero. The callers use it to decide
// when to show a dash or go on to the next source.
bool json_empty(const Json& value)
{
    return value.is_null() || ((value.is_string() || value.is_object() || value.is_array()) && value.empty()) ||
           (value.is_string() && value.get<std::string>().empty()) || (value.is_boolean() && !value.get<bool>()) ||
           (value.is_number() && value.get<double>() == 0.0);
}

// Gives null both for a missing key and for something that is not an object, so callers can chain
// reads without checking first. The result is a copy and does not depend on the object's lifetime.
Json member(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return Json();
    }
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

}  // namespace

QString TradeEntryDialog::fmt_num(const Json& value)
{
    const auto number = safe_float(value);
    if (!number || std::isnan(*number)) {
        return kDash;
    }
    return QString::fromStdString(fmt::format("{:.2f}", *number));
}

// The value is already in percent and is not multiplied: 3.456 gives "+3.46%" and 0.05 gives
// "+0.05%". The sign is printed for gains as well.
QString TradeEntryDialog::fmt_pct(const Json& value)
{
    const auto number = safe_float(value);
    if (!number || std::isnan(*number)) {
        return kDash;
    }
    return QString::fromStdString(fmt::format("{:+.2f}%", *number));
}

// Leaving the field neither reloads a ticker that is already loaded nor complains about an empty
// one.
void TradeEntryDialog::on_symbol_edit_finished()
{
    lookup_symbol(false, false);
}

void TradeEntryDialog::lookup_symbol(bool force, bool show_empty_warning)
{
    const QString symbol = symbol_edit->text().trimmed().toUpper();
    if (symbol.isEmpty()) {
        if (show_empty_warning) {
            hooks_.prompts.warning(this, QStringLiteral("Lookup"), QStringLiteral("Enter a ticker symbol first."));
        }
        return;
    }
    // Only a good answer for this very ticker saves a new lookup; after a failure the result is
    // gone, so the next try goes through.
    if (!force && lookup_result_ && lookup_result_->symbol == symbol && lookup_result_->error_text.isEmpty()) {
        return;
    }
    symbol_edit->setText(symbol);
    // Set before the lookup starts, because both handlers compare their answer with it. The
    // previous lookup_result_ stays until an answer arrives, so other code must check its symbol
    // before using it.
    lookup_inflight_symbol_ = symbol;
    const QString loading = QStringLiteral("Company: Loading ") + symbol + kEllipsis;
    profile_company_lbl->setText(loading);
    company_lbl->setText(loading);
    market_status->set_symbol(symbol);
    company_info->set_symbol(symbol);
    market_view->set_symbol(symbol);
    context_line->setText(QStringLiteral("Loading 90-day trend context for ") + symbol + kEllipsis);
    start_market_lookup(
        this, symbol,
        [this](const QString& asked, const SymbolLookupResult& result) { on_lookup_ready(asked, result); },
        [this](const QString& asked, const QString& error) { on_lookup_failed(asked, error); }, hooks_.lookup);
}

void TradeEntryDialog::on_lookup_ready(const QString& symbol, const SymbolLookupResult& result)
{
    // Only the answer for the most recently started ticker counts; older ones are dropped.
    if (result.symbol != lookup_inflight_symbol_ || market_lookup_symbol(symbol) != lookup_inflight_symbol_) {
        return;
    }
    // Stored before the error check; on an error, on_lookup_failed clears it again.
    lookup_result_ = result;
    // A lookup can answer normally and still carry an error. The text is passed from result, not
    // from lookup_result_, which on_lookup_failed resets before it reads the text.
    if (!result.error_text.isEmpty()) {
        on_lookup_failed(symbol, result.error_text);
        return;
    }
    const QString company = result.company_name.isEmpty() ? result.symbol : result.company_name;
    profile_company_lbl->setText(QStringLiteral("Company: ") + company);
    company_lbl->setText(QStringLiteral("Company: ") + company);
    spot_lbl->setText(QStringLiteral("Spot: ") + (result.spot_price ? fixed4(*result.spot_price) : kDash));
    prev_close_lbl->setText(QStringLiteral("Previous Close: ") +
                            (result.previous_close ? fixed4(*result.previous_close) : kDash));
    const Json as_of = member(result.entry_snapshot, "as_of");
    as_of_lbl->setText(QStringLiteral("Snapshot As Of: ") +
                       (json_empty(as_of) ? kDash
                                          : (as_of.is_string() ? QString::fromStdString(as_of.get<std::string>())
                                                               : QString::fromStdString(as_of.dump()))));
    // Runs after the labels are filled, since it may replace the spot shown above with the chart's
    // last close.
    refresh_ma_context(result);
    // A price above zero is left alone, whether the user typed it or refresh_ma_context has just
    // filled it in.
    if (asset_type_buttons->current_value() == QLatin1String("stock") && stock_entry_price->value() <= 0 &&
        result.spot_price) {
        stock_entry_price->setValue(*result.spot_price);
    }
}

void TradeEntryDialog::on_lookup_failed(const QString& symbol, const QString& error_text)
{
    // A failure of a lookup that is no longer current must not wipe the current one.
    if (market_lookup_symbol(symbol) != lookup_inflight_symbol_) {
        return;
    }
    // Dropping the result makes the next unforced lookup of the same ticker run instead of being
    // skipped.
    lookup_result_.reset();
    profile_company_lbl->setText(QStringLiteral("Company: ") + kDash);
    company_lbl->setText(QStringLiteral("Company: ") + kDash);
    spot_lbl->setText(QStringLiteral("Spot: ") + kDash);
    prev_close_lbl->setText(QStringLiteral("Previous Close: ") + kDash);
    as_of_lbl->setText(QStringLiteral("Snapshot As Of: ") + kDash);
    market_view->clear();
    context_line->setText(
        QStringLiteral("Market trend context unavailable. Check the ticker and market data connection."));
    hooks_.prompts.warning(this, QStringLiteral("Lookup"),
                           error_text.isEmpty() ? QStringLiteral("Could not load symbol data.") : error_text);
}

// Builds the trend line from the chart's snapshot, or from the lookup's when the chart has none,
// and settles which price counts as spot.
void TradeEntryDialog::refresh_ma_context(const SymbolLookupResult& result)
{
    const QString symbol = result.symbol.trimmed().toUpper();
    Json chart_snapshot = Json::object();
    try {
        ma_chart->show_for_symbol(symbol);
        chart_snapshot = ma_chart->latest_snapshot(symbol);
    } catch (const std::exception& error) {
        entry_log()->warn("Moving-average context failed for {}: {}", symbol.toStdString(), error.what());
        chart_snapshot = Json::object();
    }
    // One source is taken whole, not merged: a field missing from a filled chart snapshot shows as
    // a dash even if the lookup has it.
    Json snap = chart_snapshot.is_object() && !chart_snapshot.empty() ? chart_snapshot : result.entry_snapshot;
    if (!snap.is_object()) {
        snap = Json::object();
    }
    std::optional<double> spot;
    const Json last_close = member(snap, "last_close");
    const auto last = safe_float(last_close);
    // A last close of zero counts as missing. With last_close 0 and a looked-up spot of 101.5, the
    // spot is 101.5.
    if (last && *last != 0.0) {
        spot = last;
    } else {
        spot = result.spot_price;
    }
    // The regime alone is searched further: first the chosen snapshot, then the lookup's, then
    // "mixed".
    Json regime = member(snap, "ma_regime");
    if (json_empty(regime)) {
        regime = member(result.entry_snapshot, "ma_regime");
    }
    if (json_empty(regime)) {
        regime = "mixed";
    }
    const QString gap = QStringLiteral("   ");
    const Json spot_json = spot ? Json(*spot) : Json();
    context_line->setText(QStringLiteral("Spot: ") + fmt_num(spot_json) + gap + QStringLiteral("Trend: ") +
                          regime_text(regime) + gap + QStringLiteral("MA20/50/200: ") + fmt_num(member(snap, "ma20")) +
                          QStringLiteral(" / ") + fmt_num(member(snap, "ma50")) + QStringLiteral(" / ") +
                          fmt_num(member(snap, "ma200")) + gap + QStringLiteral("90D Move: ") +
                          fmt_pct(member(snap, "move_90d_pct")) + gap + QStringLiteral("90D Range: ") +
                          fmt_pct(member(snap, "range_90d_pct")));
    // NaN differs from zero and so passes the test on the last close; it is stopped here, before
    // it reaches the label or the entry price.
    if (!spot || std::isnan(*spot)) {
        return;
    }
    spot_lbl->setText(QStringLiteral("Spot: ") + fixed4(*spot));
    if (asset_type_buttons->current_value() == QLatin1String("stock") && stock_entry_price->value() <= 0) {
        stock_entry_price->setValue(*spot);
    }
}

// Gathers what is stored with the trade about the market at entry. A failed lookup or market flag
// is logged or recorded rather than thrown, so neither one blocks the save.
Json TradeEntryDialog::resolved_snapshot()
{
    const QString symbol = symbol_edit->text().trimmed().toUpper();
    std::optional<SymbolLookupResult> result = lookup_result_;
    // Happens when the user saves before the answer for the typed ticker has arrived, or after it
    // failed. The lookup then runs right here, and the window waits for it.
    if (!result || result->symbol != symbol) {
        try {
            result = hooks_.lookup ? hooks_.lookup(symbol) : lookup_symbol_context(symbol);
        } catch (const std::exception& error) {
            entry_log()->warn("Symbol lookup at save failed for {}: {}", symbol.toStdString(), error.what());
            result.reset();
        } catch (...) {
            entry_log()->warn("Symbol lookup at save failed for {}: unknown error", symbol.toStdString());
            result.reset();
        }
    }
    // Without an answer the snapshot is composed from the symbol alone, and neither chart nor flag
    // is asked for.
    if (!result) {
        return compose_entry_snapshot(symbol, std::nullopt, Json::object(), Json::object());
    }
    const Json chart = ma_chart->latest_snapshot(symbol);
    Json flag;
    try {
        flag = hooks_.market_flag ? hooks_.market_flag() : market_gauge->latest_market_flag_payload(true);
    } catch (const std::exception& error) {
        // The failure becomes part of the snapshot, in the form of an error flag.
        flag = market_flag_error_form(QString::fromUtf8(error.what()));
    } catch (...) {
        flag = market_flag_error_form(QString());
    }
    return compose_entry_snapshot(symbol, result, chart, flag);
}

// Validates, reads the form, resolves the snapshot, builds the record and stores it, in that
// order, so a form with a problem costs no lookup.
void TradeEntryDialog::save_trade()
{
    const std::optional<QString> problem = validate();
    if (problem) {
        hooks_.prompts.warning(this, QStringLiteral("Save Trade"), *problem);
        return;
    }
    const TradeEntryForm current = form();
    const Json snapshot = resolved_snapshot();
    TradeRecord record = build_trade_record(current, snapshot);
    // A failed write leaves the window open with everything the user entered, and created_trade_
    // stays empty.
    try {
        store_.upsert_trade(record);
    } catch (const std::exception& error) {
        entry_log()->error("Failed saving Kestrava trade: {}", error.what());
        hooks_.prompts.critical(this, QStringLiteral("Save Trade"),
                                QStringLiteral("Could not save the trade: ") + QString::fromUtf8(error.what()));
        return;
    } catch (...) {
        entry_log()->error("Failed saving Kestrava trade: unknown error");
        hooks_.prompts.critical(this, QStringLiteral("Save Trade"),
                                QStringLiteral("Could not save the trade: unknown error"));
        return;
    }
    // Set before accept(), because code reacting to the accepted dialog reads it.
    created_trade_ = record;
    accept();
}

}  // namespace kestrava
