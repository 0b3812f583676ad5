/*
 * Shows the market context of one ticker: regime, spot, moves, distances from moving averages and,
 * if asked for, two small price charts. Setting a symbol either shows a cached payload at once or
 * starts a fetch on the network pool, whose result comes back through a ready or a failed handler.
 * Both handlers compare their symbol with the current one, so a late answer for an earlier ticker
 * changes nothing. Cached and fresh payloads are painted by the same method, which finally reports
 * the spot price through spot_updated.
 */
#include "market/widgets/share_entry_market_widget.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/steady_label.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <memory>
#include <utility>

#include "base/pool_task.h"
#include "base/text_format.h"
#include "base/values.h"
#include "market/widgets/chart_widget.h"
#include "quote/quote_client.h"
#include "shared/ui_settings.h"

namespace market {

namespace {

// Stands for a missing value in the figures, both in their first text and when a payload lacks the
// number.
const QString kDash = QStringLiteral("\u2014");

// An empty result means there is no usable number; the formatters below turn it into a dash.
std::optional<double> snapshot_number(const Json& snap, const char* key)
{
    return base::json_to_float(base::json_member(snap, key));
}

QString snapshot_text(const Json& snap, const char* key)
{
    const Json& value = base::json_member(snap, key);
    return base::is_empty_value(value) ? QString() : base::json_to_text(value);
}

// "bullish" -> "Bullish", "range_bound" -> "Range Bound".
QString regime_text(const Json& snap)
{
    const Json& value = base::json_member(snap, "ma_regime");
    // A null regime is shown as "Mixed".
    QString regime = value.is_null() ? QStringLiteral("mixed") : base::json_to_text(value);
    regime.replace(QLatin1Char('_'), QLatin1Char(' '));
    return base::title_case(regime);
}

}  // namespace

// The settings are copied, so the caller's object need not outlive this call. Palette and darkness
// are set before build_ui, which takes its colours from them.
ShareEntryMarketWidget::ShareEntryMarketWidget(QWidget* parent, const shared::UiSettings* ui_settings, bool show_charts)
    : QGroupBox(parent), ui_(ui_settings ? *ui_settings : shared::load_ui_settings()), show_charts_(show_charts)
{
    p_ = shared::theme_palette(ui_.theme);
    is_dark_ = shared::is_dark_theme(ui_.theme);
    setTitle(QStringLiteral("Market View"));
    build_ui();
}

// Cuts to a whole pixel rather than rounding: at a scale of 1.25, 8 becomes 10 and 6 becomes 7.
int ShareEntryMarketWidget::scaled(int base) const
{
    return static_cast<int>(base * ui_scale_of(ui_));
}

// The fallback is used when the theme's palette has no entry under that name.
QString ShareEntryMarketWidget::role(const char* name, const char* fallback) const
{
    return p_.value(QString::fromLatin1(name), QString::fromLatin1(fallback));
}

// Creates the fixed set of labels and, on request, the charts. Later updates only change their
// contents, so the member pointers stay valid for the widget's life.
void ShareEntryMarketWidget::build_ui()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(8));
    root->setSpacing(scaled(8));

    const QString border = role("border", "#d7dee8");
    const QString muted = role("muted", "#5b6678");
    const QString text = role("text", "#111827");
    // One arg call with all five colours fills every place marker in a single pass, so a colour
    // used several times is passed once. The frame and label selectors rely on the object names
    // set in build_chart_card.
    setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: 10px; margin-top: 10px; "
                                 "padding-top: 8px; background: %2; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; "
                                 "color: %3; font-weight: 700; }"
                                 "QLabel { color: %3; }"
                                 "QFrame#shareEntryChartCard { border: 1px solid %1; border-radius: 10px; "
                                 "background: %4; }"
                                 "QLabel#shareEntryChartTitle { font-weight: 700; color: %3; }"
                                 "QLabel#shareEntryChartMeta { color: %5; }")
                      .arg(border, role("background", "#f8fafc"), text, role("surface", "#ffffff"), muted));

    // Rich text, because the regime line uses bold tags; text from outside must therefore be
    // escaped before it goes into this label.
    summary_ = new shared::SteadyLabel(QStringLiteral("Enter a ticker to load market context."), this);
    summary_->setTextFormat(Qt::RichText);
    shared::let_wrapped_label_shrink(summary_);
    root->addWidget(summary_);

    // Company names come from the service: shown as plain text.
    company_name_ = new shared::SteadyLabel(QString(), this);
    company_name_->setWordWrap(true);
    company_name_->setTextFormat(Qt::PlainText);
    company_name_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(muted));
    root->addWidget(company_name_);

    auto* stats = new QWidget(this);
    auto* stats_grid = new QGridLayout(stats);
    stats_grid->setContentsMargins(0, 0, 0, 0);
    stats_grid->setHorizontalSpacing(scaled(10));
    stats_grid->setVerticalSpacing(scaled(4));
    // Pairs the address of each member pointer with its first text, so the loop can create the
    // label and store it in the member. The order here is the order on screen.
    const std::pair<QLabel**, QString> values[] = {
        {&spot_lbl_, QStringLiteral("Spot: ") + kDash}, {&today_lbl_, QStringLiteral("Today: ") + kDash},
        {&move7_lbl_, QStringLiteral("7D: ") + kDash},  {&ma20_lbl_, QStringLiteral("MA20: ") + kDash},
        {&ma50_lbl_, QStringLiteral("MA50: ") + kDash}, {&ma200_lbl_, QStringLiteral("MA200: ") + kDash},
    };
    int index = 0;
    for (const auto& [field, initial] : values) {
        *field = new shared::SteadyLabel(initial, stats);
        (*field)->setTextFormat(Qt::RichText);
        // Three labels to a row: index 4, MA50, lands in row 1, column 1.
        stats_grid->addWidget(*field, index / 3, index % 3);
        ++index;
    }
    root->addWidget(stats);

    // The chart members are filled only in this branch, so code that uses them tests show_charts_
    // first, as apply_payload and clear do.
    if (show_charts_) {
        auto* charts_row = new QHBoxLayout();
        charts_row->setSpacing(scaled(8));
        const ChartCard intraday = build_chart_card(QStringLiteral("Today"), QStringLiteral("Intraday spot movement"));
        chart_intraday_title_ = intraday.title;
        chart_intraday_meta_ = intraday.meta;
        chart_intraday_ = intraday.chart;
        const ChartCard daily7 =
            build_chart_card(QStringLiteral("7 Trading Days"), QStringLiteral("Short-term closing trend"));
        chart_7d_title_ = daily7.title;
        chart_7d_meta_ = daily7.meta;
        chart_7d_ = daily7.chart;
        charts_row->addWidget(intraday.card, 1);
        charts_row->addWidget(daily7.card, 1);
        root->addLayout(charts_row);
    }

    meta_ = new shared::SteadyLabel(QString(), this);
    meta_->setStyleSheet(QStringLiteral("color: %1;").arg(muted));
    meta_->setWordWrap(true);
    root->addWidget(meta_);
}

// Builds a framed card with a title on the left, a note on the right and a chart filling the rest.
// The labels and the chart are children of the card, and the card is a child of this widget; the
// returned pointers do not own anything. Placing the card in a layout is left to the caller.
ShareEntryMarketWidget::ChartCard ShareEntryMarketWidget::build_chart_card(const QString& title,
                                                                           const QString& subtitle)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("shareEntryChartCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(scaled(8), scaled(8), scaled(8), scaled(8));
    layout->setSpacing(scaled(6));

    auto* header = new QHBoxLayout();
    header->setSpacing(scaled(6));
    auto* title_lbl = new shared::SteadyLabel(title, card);
    title_lbl->setObjectName(QStringLiteral("shareEntryChartTitle"));
    title_lbl->setTextFormat(Qt::PlainText);
    auto* meta_lbl = new shared::SteadyLabel(subtitle, card);
    meta_lbl->setObjectName(QStringLiteral("shareEntryChartMeta"));
    meta_lbl->setTextFormat(Qt::PlainText);
    header->addWidget(title_lbl);
    header->addStretch(1);
    header->addWidget(meta_lbl);
    layout->addLayout(header);

    auto* chart = new ChartWidget(card, &ui_);
    chart->set_hide_x_tick_labels(true);
    // Below this the chart's axis labels run into each other.
    chart->setMinimumHeight(scaled(MARKET_VIEW_CHART_MIN_HEIGHT));
    layout->addWidget(chart, 1);
    return {card, title_lbl, meta_lbl, chart};
}

// The entry point for a new ticker. Empty input resets the view, a cached symbol is painted
// directly, and anything else starts a background fetch.
void ShareEntryMarketWidget::set_symbol(const QString& symbol)
{
    const QString sym = symbol.trimmed().toUpper();
    // Stored before the early returns, because the handlers compare against it. Clearing the field
    // thus also makes a running fetch's result unwanted.
    symbol_ = sym;
    if (sym.isEmpty()) {
        clear();
        return;
    }
    // A hit shows the figures as they were when stored, without a new request.
    const auto cached = cache_.find(sym);
    if (cached != cache_.end()) {
        apply_payload(cached->second);
        return;
    }
    // Only this line changes while loading; the other labels and the charts keep their contents
    // until a handler replaces or clears them.
    summary_->setText(QStringLiteral("Loading market context for ") + base::html_escape(sym) +
                      QStringLiteral("\u2026"));

    // The job captures this shared pointer by value, so the client stays alive until the fetch is
    // done, even if set_quote_client replaces it meanwhile. The result and error callbacks capture
    // the symbol too, so each answer can be matched to its request.
    std::shared_ptr<quote::QuoteClient> client = client_ ? client_ : quote::default_client();
    // The fetch waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), this, [sym, client] { return fetch_share_entry_market_payload(sym, client.get()); },
        [this, sym](const ShareEntryMarketPayload& payload) { on_payload_ready(sym, payload); },
        [this, sym](const QString& error) { on_payload_failed(sym, error); });
}

// Takes effect with the next fetch; a running one keeps its client, and cached payloads stay. A
// null pointer brings back the default client.
void ShareEntryMarketWidget::set_quote_client(std::shared_ptr<quote::QuoteClient> client)
{
    client_ = std::move(client);
}

// Drops an answer that is no longer wanted. If AAA is requested and then BBB, symbol_ is BBB when
// AAA arrives, so AAA is neither shown nor cached.
void ShareEntryMarketWidget::on_payload_ready(const QString& symbol, const ShareEntryMarketPayload& payload)
{
    if (symbol.trimmed().toUpper() != symbol_) {
        return;
    }
    // Stored under the payload's own symbol, while set_symbol looks up the trimmed upper-case
    // input; a later hit needs the two to be equal.
    cache_[payload.symbol] = payload;
    apply_payload(payload);
}

// A failure is not cached, so setting the same symbol again starts a new fetch. Failures for an
// earlier symbol are ignored, just like late results.
void ShareEntryMarketWidget::on_payload_failed(const QString& symbol, const QString& error)
{
    const QString sym = symbol.trimmed().toUpper();
    if (sym != symbol_) {
        return;
    }
    // Must come before the error text, because clear puts the entry prompt in the summary. It also
    // removes the figures of the ticker shown before.
    clear();
    summary_->setText(QStringLiteral("Failed to load market context for ") + base::html_escape(symbol) +
                      QStringLiteral(": ") + base::html_escape(error));
    company_name_->setText(QString());
    // An empty spot tells listeners that no price is known for this symbol.
    emit spot_updated(sym, std::nullopt);
}

// Overwrites every label and, if present, both charts, so nothing from the previous ticker remains
// even when parts of the payload are missing.
void ShareEntryMarketWidget::apply_payload(const ShareEntryMarketPayload& payload)
{
    // A snapshot that is not a JSON object is replaced by an empty one, so the lookups below still
    // have an object to read.
    const Json snap = payload.snapshot.is_object() ? payload.snapshot : Json::object();
    const QString symbol = payload.symbol.trimmed().toUpper();

    summary_->setText(QStringLiteral("<b>") + base::html_escape(symbol) + QStringLiteral("</b>  Regime: <b>") +
                      base::html_escape(regime_text(snap)) + QStringLiteral("</b>"));
    company_name_->setText(payload.company_name);
    // The spot comes from the payload itself, not the snapshot, and has four decimals: 12.5 shows
    // as 12.5000.
    spot_lbl_->setText(payload.spot
                           ? QStringLiteral("Spot: ") + QString::fromStdString(fmt::format("{:.4f}", *payload.spot))
                           : QStringLiteral("Spot: ") + kDash);
    today_lbl_->setText(fmt_dist(QStringLiteral("Today"), snapshot_number(snap, "move_today_pct")));
    move7_lbl_->setText(fmt_dist(QStringLiteral("7D"), snapshot_number(snap, "move_7d_pct")));
    ma20_lbl_->setText(fmt_dist(QStringLiteral("MA20"), snapshot_number(snap, "dist_ma20_pct")));
    ma50_lbl_->setText(fmt_dist(QStringLiteral("MA50"), snapshot_number(snap, "dist_ma50_pct")));
    ma200_lbl_->setText(fmt_dist(QStringLiteral("MA200"), snapshot_number(snap, "dist_ma200_pct")));

    if (show_charts_) {
        chart_intraday_title_->setText(QStringLiteral("Today"));
        // Both series must hold points to be plotted. Otherwise the chart is emptied, or it would
        // still show the previous ticker's line beside the new title.
        if (!payload.intraday_xs.empty() && !payload.intraday_close.empty()) {
            chart_intraday_meta_->setText(QStringLiteral("Move ") + fmt_pct(snapshot_number(snap, "move_today_pct")));
            chart_intraday_->plot_price_series(payload.intraday_xs, payload.intraday_close,
                                               symbol + QStringLiteral(" Today"));
        } else {
            chart_intraday_meta_->setText(QStringLiteral("Intraday unavailable"));
            clear_chart(chart_intraday_);
        }
        chart_7d_title_->setText(QStringLiteral("7 Trading Days"));
        if (!payload.daily7_xs.empty() && !payload.daily7_close.empty()) {
            // The percentage is the snapshot's figure and is not computed from the plotted points;
            // it is a dash if the snapshot has none, even with a chart drawn.
            chart_7d_meta_->setText(QStringLiteral("Move ") + fmt_pct(snapshot_number(snap, "move_7d_pct")));
            chart_7d_->plot_price_series(payload.daily7_xs, payload.daily7_close,
                                         symbol + QStringLiteral(" 7 Trading Days"));
        } else {
            chart_7d_meta_->setText(QStringLiteral("7D unavailable"));
            clear_chart(chart_7d_);
        }
    }

    // Trimmed so that a date made only of blanks counts as missing and shows a dash.
    const QString as_of = snapshot_text(snap, "as_of").trimmed();
    const auto range = snapshot_number(snap, "range_90d_pct");
    meta_->setText(QStringLiteral("As of: ") + (as_of.isEmpty() ? kDash : as_of) +
                   QStringLiteral("   \u2022   90D range: ") + (range ? fmt_pct(range) : kDash));
    // Sent last, when the labels already show the new values, and for cached payloads as well. The
    // spot may be empty.
    emit spot_updated(symbol, payload.spot);
}

// Puts back the texts that build_ui starts with, so the two must be kept in step. It leaves
// symbol_ and the cache alone and emits nothing; on_payload_failed sends its own signal.
void ShareEntryMarketWidget::clear()
{
    summary_->setText(QStringLiteral("Enter a ticker to load market context."));
    company_name_->setText(QString());
    spot_lbl_->setText(QStringLiteral("Spot: ") + kDash);
    today_lbl_->setText(QStringLiteral("Today: ") + kDash);
    move7_lbl_->setText(QStringLiteral("7D: ") + kDash);
    ma20_lbl_->setText(QStringLiteral("MA20: ") + kDash);
    ma50_lbl_->setText(QStringLiteral("MA50: ") + kDash);
    ma200_lbl_->setText(QStringLiteral("MA200: ") + kDash);
    meta_->setText(QString());
    if (show_charts_) {
        chart_intraday_title_->setText(QStringLiteral("Today"));
        chart_intraday_meta_->setText(QStringLiteral("Intraday spot movement"));
        chart_7d_title_->setText(QStringLiteral("7 Trading Days"));
        chart_7d_meta_->setText(QStringLiteral("Short-term closing trend"));
        clear_chart(chart_intraday_);
        clear_chart(chart_7d_);
    }
}

// Accepts null and then does nothing. The repaint is requested after the axes are emptied, so the
// old curve also leaves the screen.
void ShareEntryMarketWidget::clear_chart(ChartWidget* chart)
{
    if (chart == nullptr) {
        return;
    }
    chart->clear_axes();
    chart->request_repaint();
}

// The value is already in percent and is not multiplied. The sign is always written: 1.234 gives
// +1.23%, -0.5 gives -0.50% and 0 gives +0.00%.
QString ShareEntryMarketWidget::fmt_pct(std::optional<double> value)
{
    if (!value) {
        return kDash;
    }
    return QString::fromStdString(fmt::format("{:+.2f}%", *value));
}

// Green for a gain and red for a loss, in lighter shades on dark themes; zero and a missing value
// are both muted. The unrounded value decides, so 0.001 is green although it reads +0.00%.
QString ShareEntryMarketWidget::color(std::optional<double> value) const
{
    const QString muted = role("muted", "#5b6678");
    if (!value) {
        return muted;
    }
    if (*value > 0) {
        return is_dark_ ? QStringLiteral("#7ee787") : QStringLiteral("#1f7a3e");
    }
    if (*value < 0) {
        return is_dark_ ? QStringLiteral("#ff7b72") : QStringLiteral("#9f2d2d");
    }
    return muted;
}

// Returns HTML, so the target label must be in rich text mode, as build_ui sets it. The label text
// goes in unescaped, so pass fixed words such as "MA20". A missing value gives a muted dash.
QString ShareEntryMarketWidget::fmt_dist(const QString& label, std::optional<double> pct) const
{
    return label + QStringLiteral(": <span style='color:") + color(pct) + QStringLiteral(";'>") + fmt_pct(pct) +
           QStringLiteral("</span>");
}

}  // namespace market
