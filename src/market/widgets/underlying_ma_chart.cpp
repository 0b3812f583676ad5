/*
 * Loads one ticker's daily closes and shows them as a bar of price moves, a written 90-bar summary
 * and a chart with three moving averages. show_for_symbol() drives it: it fetches on the GUI
 * thread, passes the full series to update_movement_bar_from_close(), which also has the summary
 * written, and plots only the tail of the series. The same figures go into latest_snapshot_ for
 * other code to read. The bar's layout depends on the width of its texts, so code that changes
 * them sets move_bar_columns_ to 0 and calls reflow_movement_bar(). The spans count bars, not
 * calendar days.
 */
#include "market/widgets/underlying_ma_chart.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/text_format.h"
#include "market/market_snapshot.h"
#include "market/widgets/chart_widget.h"
#include "net/request_scope.h"
#include "quote/quote_client.h"
#include "shared/app_style.h"
#include "shared/widgets/steady_label.h"

namespace market {

namespace {

const QString kDash = QStringLiteral("\u2014");

QString fixed2(double v)
{
    return QString::fromStdString(fmt::format("{:.2f}", v));
}

QString signed2(double v)
{
    return QString::fromStdString(fmt::format("{:+.2f}", v));
}

// `body` goes into the markup unescaped; the callers here pass only formatted numbers, arrows and
// percent signs.
QString span(const QString& colour, const QString& body)
{
    return QStringLiteral("<span style='color:") + colour + QStringLiteral("'>") + body + QStringLiteral("</span>");
}

// In the order of move_labels_: the index of a name is the index of its label, and the object
// names are built from the same list.
const char* const kMoveNames[7] = {"Today", "Prev", "7D", "15D", "30D", "60D", "90D"};

QString missing_form(const QString& name)
{
    return name + QStringLiteral(": ") + kDash;
}

template <typename T>
std::vector<T> tail(const std::vector<T>& v, size_t n)
{
    // Asking for more than there is gives the whole vector: n = 3 on five values gives the last
    // three, n = 9 gives all five.
    return std::vector<T>(v.end() - static_cast<std::ptrdiff_t>(std::min(n, v.size())), v.end());
}

QString date_text(const QDateTime& dt)
{
    if (dt.isValid()) {
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    // An invalid time gives an empty text here, which the summary takes as "no date" and leaves
    // out.
    return dt.toString(Qt::ISODate).left(10);
}

}  // namespace

// Without settings the panel uses the defaults of UiSettings; the stored ones are not loaded.
UnderlyingMovingAverageChart::UnderlyingMovingAverageChart(QWidget* parent, const shared::UiSettings* ui_settings)
    : QWidget(parent), ui_(ui_settings ? *ui_settings : shared::UiSettings{})
{
    p_ = shared::theme_palette(ui_.theme);
    is_dark_ = shared::is_dark_theme(ui_.theme);
    const double s = shared::ui_scale_of(ui_);

    auto* outer = new QVBoxLayout(this);
    const int m = shared::scaled_px(8, s);
    outer->setContentsMargins(m, m, m, m);
    outer->setSpacing(shared::scaled_px(4, s));

    title_ = new shared::SteadyLabel(QStringLiteral("Underlying \u2013 Moving Averages"), this);
    QFont title_font = title_->font();
    title_font.setBold(true);
    title_font.setPointSize(shared::scaled_px(10, s));
    title_->setFont(title_font);
    outer->addWidget(title_);

    move_bar_ = new QWidget(this);
    move_bar_->setMinimumWidth(0);
    // Ignored horizontally, so the bar takes the width the panel has instead of demanding room for
    // its labels. Otherwise a long row could keep the panel from becoming narrow enough to be
    // reflowed.
    move_bar_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* bar_layout = new QGridLayout(move_bar_);
    bar_layout->setContentsMargins(0, 0, 0, 0);
    bar_layout->setHorizontalSpacing(shared::scaled_px(12, s));
    bar_layout->setVerticalSpacing(shared::scaled_px(2, s));

    auto make_move_lbl = [&]() {
        auto* lbl = new shared::SteadyLabel(kDash, move_bar_);
        QFont f = lbl->font();
        f.setPointSize(shared::scaled_px(9, s));
        lbl->setFont(f);
        lbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Unwrapped, a label's size hint is the width of its whole text, which is what
        // reflow_movement_bar() measures.
        lbl->setWordWrap(false);
        return lbl;
    };
    for (int i = 0; i < 7; ++i) {
        move_labels_[static_cast<size_t>(i)] = make_move_lbl();
        move_labels_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("moveLabel") + QLatin1String(kMoveNames[i]));
    }
    // The labels are not in the grid until this call places them.
    reflow_movement_bar();

    move_lbl_90d_summary_ = new shared::SteadyLabel(QString(), this);
    QFont summary_font = move_lbl_90d_summary_->font();
    summary_font.setPointSize(shared::scaled_px(9, s));
    move_lbl_90d_summary_->setFont(summary_font);
    move_lbl_90d_summary_->setMinimumWidth(0);
    move_lbl_90d_summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    move_lbl_90d_summary_->setWordWrap(true);
    move_lbl_90d_summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The summary is created after the bar but stands above it; the order of these calls decides.
    outer->addWidget(move_lbl_90d_summary_);
    outer->addWidget(move_bar_);

    chart_ = new ChartWidget(this, &ui_);
    chart_->set_hide_x_tick_labels(true);
    // Below this the chart's title, axis labels and legend run into each other.
    chart_->setMinimumHeight(shared::scaled_px(MA_CHART_MIN_HEIGHT, s));
    outer->addWidget(chart_, 1);
}

void UnderlyingMovingAverageChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    reflow_movement_bar();
}

// The seven labels stand in one row when they fit the panel's width whole, else in rows of four,
// three, two or one: a label is never cut.
void UnderlyingMovingAverageChart::reflow_movement_bar()
{
    auto* grid = qobject_cast<QGridLayout*>(move_bar_->layout());
    if (grid == nullptr) {
        return;
    }
    const QMargins margins = layout() != nullptr ? layout()->contentsMargins() : QMargins();
    // The room is the panel's width less its layout margins, not the bar's own width.
    const int available = width() - margins.left() - margins.right();
    const int count = static_cast<int>(move_labels_.size());
    // Width needed with this many columns: the widest label of each column plus the gaps. With
    // three columns, column 0 holds labels 0, 3 and 6. Seven labels of 100 with gaps of 12 need
    // 772 in one row and 436 in four columns, so a panel with 500 to spare gets four.
    const auto row_width = [&](int columns) {
        int total = grid->horizontalSpacing() * (columns - 1);
        for (int c = 0; c < columns; ++c) {
            int widest = 0;
            for (int i = c; i < count; i += columns) {
                widest = std::max(widest, move_labels_[static_cast<size_t>(i)]->sizeHint().width());
            }
            total += widest;
        }
        return total;
    };
    // One column is the last resort and is used even when it does not fit.
    int columns = 1;
    for (const int candidate : {7, 4, 3, 2}) {
        if (row_width(candidate) <= available) {
            columns = candidate;
            break;
        }
    }
    // Skips the work on the many resizes that leave the column count alone. A count of 0 never
    // equals a result, so setting it forces a new layout.
    if (columns == move_bar_columns_) {
        return;
    }
    move_bar_columns_ = columns;
    // Taking a label out of the grid does not delete it; the bar remains its parent.
    for (QLabel* lbl : move_labels_) {
        grid->removeWidget(lbl);
    }
    for (int i = 0; i < count; ++i) {
        grid->addWidget(move_labels_[static_cast<size_t>(i)], i / columns, i % columns);
    }
    // The grid remembers stretch for columns that are now empty. After a change from seven to
    // four, columns 4 to 6 would still claim a share of the width if they were not set back to 0.
    for (int c = 0; c < count; ++c) {
        grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

void UnderlyingMovingAverageChart::set_quote_client(std::shared_ptr<quote::QuoteClient> client)
{
    // Used from the next show_for_symbol() on; a null client brings back the process-wide one.
    client_ = std::move(client);
}

QString UnderlyingMovingAverageChart::pos_color() const
{
    return is_dark_ ? QStringLiteral("#7ee787") : QStringLiteral("#0a7d12");
}

QString UnderlyingMovingAverageChart::neg_color() const
{
    return is_dark_ ? QStringLiteral("#ff7b72") : QStringLiteral("#b00020");
}

QString UnderlyingMovingAverageChart::muted_color() const
{
    return p_.value(QStringLiteral("muted"), QStringLiteral("#555555"));
}

// Returns a copy of the last snapshot, or an empty object when it belongs to another symbol, so
// one ticker's figures are not handed out as another's. Case and outer blanks do not matter: " spy
// " matches "SPY". A blank symbol skips the check.
Json UnderlyingMovingAverageChart::latest_snapshot(const QString& symbol) const
{
    Json copy = latest_snapshot_.is_object() ? latest_snapshot_ : Json::object();
    if (copy.empty()) {
        return Json::object();
    }
    const QString wanted = symbol.trimmed().toUpper();
    if (wanted.isEmpty()) {
        return copy;
    }
    QString stored;
    auto it = copy.find("symbol");
    if (it != copy.end() && it->is_string()) {
        stored = QString::fromStdString(it->get<std::string>());
    } else if (it != copy.end() && !it->is_null()) {
        // A symbol stored as something other than a string is compared by its JSON text, so the
        // number 123 matches "123".
        stored = QString::fromStdString(it->dump());
    }
    if (stored.trimmed().toUpper() != wanted) {
        return Json::object();
    }
    return copy;
}

void UnderlyingMovingAverageChart::show_nothing()
{
    for (size_t i = 0; i < move_labels_.size(); ++i) {
        move_labels_[i]->setText(missing_form(QLatin1String(kMoveNames[i])));
        move_labels_[i]->setStyleSheet(QString());
    }
    move_lbl_90d_summary_->setText(QString());
    chart_->clear_axes();
    chart_->request_repaint();
    move_bar_columns_ = 0;
    reflow_movement_bar();
}

void UnderlyingMovingAverageChart::show_for_symbol(const QString& symbol)
{
    // Set before the fetch, because the summary takes its ticker name from symbol_.
    symbol_ = symbol;
    has_symbol_ = true;

    const std::shared_ptr<quote::QuoteClient> client = client_ ? client_ : quote::default_client();
    // Blocking on the GUI thread, so bounded as a whole whatever the service does.
    quote::Result<quote::PriceHistory> answer = [&] {
        // The budget covers only this call: the scope ends with the lambda, before anything is
        // drawn.
        net::RequestScope deadline(net::GUI_CALL_BUDGET);
        return client->history(symbol.toStdString(), quote::HistoryRequest::by_period(MA_HISTORY_PERIOD, "1d"));
    }();
    if (!answer.ok() || answer->empty()) {
        // Nothing of the previous symbol may stay on screen under the new one.
        show_nothing();
        return;
    }

    const std::vector<QDateTime> xs_full = answer->index();
    const std::vector<double> close_full = answer->closes();
    // A history shorter than the window is plotted whole. Dates, closes and averages are all cut
    // to this one length, so that they line up from the right.
    const size_t plot_len = std::min(xs_full.size(), static_cast<size_t>(CHART_WINDOW_DAYS));
    const auto xs = tail(xs_full, plot_len);
    const auto close = tail(close_full, plot_len);

    update_movement_bar_from_close(close_full, xs_full);

    // Averaged over the full history and cut afterwards. Averaging only the plotted window would
    // leave the start of each line without values, and a window of fewer than 200 bars would have
    // no MA200 at all.
    const auto ma20 = simple_moving_average(close_full, 20);
    const auto ma50 = simple_moving_average(close_full, 50);
    const auto ma200 = simple_moving_average(close_full, 200);
    const ChartWidget::MaLines ma_lines = {
        {QStringLiteral("MA20"), tail(ma20, plot_len)},
        {QStringLiteral("MA50"), tail(ma50, plot_len)},
        {QStringLiteral("MA200"), tail(ma200, plot_len)},
    };
    const QString title = symbol + QStringLiteral(" \u2013 last 6 months (Close + MAs)");
    chart_->plot_price_with_mas(xs, close, ma_lines, title);

    try {
        MarketSnapshotInput in;
        in.symbol = symbol;
        in.xs = xs_full;
        in.close = close_full;
        in.ma20 = ma20;
        in.ma50 = ma50;
        in.ma200 = ma200;
        latest_snapshot_ = build_market_snapshot(in);
    } catch (...) {
        // A failed snapshot costs only the snapshot: the chart and labels stay, and the previous
        // symbol's figures are not kept.
        latest_snapshot_ = Json::object();
    }
}

// Drops the snapshot and empties the chart; the move labels, the summary and symbol_ keep their
// contents.
void UnderlyingMovingAverageChart::clear()
{
    latest_snapshot_ = Json::object();
    chart_->clear_axes();
}

// Writes one move as price, arrow with points, and percent. From 100 to 105 under the name "7D"
// with display "then" it reads "7D: 100.00 ▲5.00 (+5.00%)"; with "now" the first figure would be
// 105.00. A missing price, or an old price of 0, which cannot be divided by, gives the dash form.
void UnderlyingMovingAverageChart::set_move_label(QLabel* lbl, const QString& name, std::optional<double> price_now,
                                                  std::optional<double> price_then, const QString& display)
{
    if (!price_now || !price_then || *price_then == 0.0) {
        lbl->setText(missing_form(name));
        lbl->setStyleSheet(QString());
        return;
    }
    const double delta = *price_now - *price_then;
    const double pct = delta / *price_then * 100.0;
    // No change counts as up, so it gets the up arrow and colour.
    const bool up = delta >= 0;
    const QString arrow = up ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC");
    const QString colour = up ? pos_color() : neg_color();
    const double shown = display == QLatin1String("now") ? *price_now : *price_then;
    lbl->setText(name + QStringLiteral(": ") + span(colour, fixed2(shown)) + QStringLiteral(" ") +
                 span(colour, arrow + fixed2(std::fabs(delta))) + QStringLiteral(" (") +
                 span(colour, signed2(pct) + QStringLiteral("%")) + QStringLiteral(")"));
    lbl->setStyleSheet(QString());
}

void UnderlyingMovingAverageChart::update_movement_bar_from_close(const std::vector<double>& close,
                                                                  const std::vector<QDateTime>& dates)
{
    // A move needs two closes; with fewer, every label shows its dash form.
    if (close.size() < 2) {
        for (size_t i = 0; i < move_labels_.size(); ++i) {
            move_labels_[i]->setText(missing_form(QLatin1String(kMoveNames[i])));
        }
        move_lbl_90d_summary_->setText(QString());
        move_bar_columns_ = 0;
        reflow_movement_bar();
        return;
    }
    const double last = close[close.size() - 1];
    const double prev = close[close.size() - 2];
    set_move_label(move_labels_[0], QStringLiteral("Today"), last, prev, QStringLiteral("now"));
    if (close.size() >= 3) {
        // "Prev" is the move of the bar before the last one, so it needs a third close to compare
        // with.
        set_move_label(move_labels_[1], QStringLiteral("Prev"), prev, close[close.size() - 3], QStringLiteral("now"));
    } else {
        move_labels_[1]->setText(missing_form(QStringLiteral("Prev")));
        move_labels_[1]->setStyleSheet(QString());
    }

    // The close n bars before the last one. That takes n + 1 closes: with eight closes, n = 7
    // gives the very first, and with seven it gives none.
    auto nth_ago = [&close](size_t n) -> std::optional<double> {
        if (close.size() >= n + 1) {
            return close[close.size() - 1 - n];
        }
        return std::nullopt;
    };
    const size_t spans[5] = {7, 15, 30, 60, 90};
    std::optional<double> then[5];
    for (int i = 0; i < 5; ++i) {
        then[i] = nth_ago(spans[i]);
    }
    // Labels 0 and 1 are already written, so span i belongs to label i + 2. The 90-bar span is
    // left out here because the summary depends on it as well.
    for (int i = 0; i < 4; ++i) {
        QLabel* lbl = move_labels_[static_cast<size_t>(i + 2)];
        const QString name = QLatin1String(kMoveNames[i + 2]);
        if (then[i]) {
            set_move_label(lbl, name, last, then[i], QStringLiteral("then"));
        } else {
            lbl->setText(missing_form(name));
            lbl->setStyleSheet(QString());
        }
    }
    // Present from 91 closes on, the same limit that set_90d_summary_from_close() checks for
    // itself.
    if (then[4]) {
        set_move_label(move_labels_[6], QStringLiteral("90D"), last, then[4], QStringLiteral("then"));
        set_90d_summary_from_close(close, dates);
    } else {
        move_labels_[6]->setText(missing_form(QStringLiteral("90D")));
        move_labels_[6]->setStyleSheet(QString());
        move_lbl_90d_summary_->setText(QString());
    }
    move_bar_columns_ = 0;  // the texts changed: measure again
    reflow_movement_bar();
}

void UnderlyingMovingAverageChart::set_90d_summary_from_close(const std::vector<double>& close,
                                                              const std::vector<QDateTime>& dates)
{
    const size_t n = close.size();
    if (n < 91) {
        move_lbl_90d_summary_->setText(QString());
        return;
    }
    // A missing or blank symbol is replaced by the word "Ticker", so the sentence keeps a subject.
    QString sym = (has_symbol_ && !symbol_.isEmpty()) ? symbol_ : QStringLiteral("Ticker");
    sym = sym.trimmed().toUpper();
    if (sym.isEmpty()) {
        sym = QStringLiteral("Ticker");
    }

    const double last = close[n - 1];
    const double c90 = close[n - 91];
    if (c90 == 0.0) {
        move_lbl_90d_summary_->setText(QString());
        return;
    }
    const double trend_pts = last - c90;
    const double trend_pct = trend_pts / c90 * 100.0;
    // 91 closes, both ends of the 90-bar move included, so the first is c90 and the last is
    // `last`.
    const std::vector<double> window(close.end() - 91, close.end());
    // Starting from NaN lets the first real close set both bounds; gaps in the data are passed
    // over.
    double lo = NAN;
    double hi = NAN;
    for (double v : window) {
        if (std::isnan(v)) {
            continue;
        }
        lo = (std::isnan(lo) || v < lo) ? v : lo;
        hi = (std::isnan(hi) || v > hi) ? v : hi;
    }
    const double spread_pts = hi - lo;
    // With c90 = 200, last = 210, low = 190 and high = 220, the trend is +10.00 points or +5.00%,
    // the spread 30.00 points or 15.79% of the low, and the distance off the high -10.00 points or
    // -4.55%. A zero divisor gives 0 percent.
    const double spread_pct = lo == 0.0 ? 0.0 : spread_pts / lo * 100.0;
    const double off_high_pts = last - hi;
    const double off_high_pct = hi == 0.0 ? 0.0 : off_high_pts / hi * 100.0;

    const double abs_trend = std::fabs(trend_pct);
    // The sideways test comes first, so a move of +0.5% is neither upward nor downward, whatever
    // its sign.
    const QString direction = abs_trend < 0.75 ? QStringLiteral("sideways")
                              : trend_pts >= 0 ? QStringLiteral("upward")
                                               : QStringLiteral("downward");
    // The limits belong to the stronger word: exactly 2% is "moderately", exactly 6% is
    // "strongly". A sideways trend stays below 0.75%, so it reads "slightly sideways".
    const QString strength = abs_trend < 2.0   ? QStringLiteral("slightly")
                             : abs_trend < 6.0 ? QStringLiteral("moderately")
                                               : QStringLiteral("strongly");
    const QString trend_color = direction == QLatin1String("upward")     ? pos_color()
                                : direction == QLatin1String("downward") ? neg_color()
                                                                         : muted_color();
    const QString neutral_color = muted_color();
    // The last close is part of the window, so it cannot lie above the high; the positive colour
    // therefore means that it equals the high.
    const QString off_color = off_high_pts >= 0 ? pos_color() : neg_color();

    QString hi_date;
    QString lo_date;
    // Dates are used only when there is one for each close; otherwise an index could point at the
    // wrong day, and the summary goes without dates.
    if (!dates.empty() && dates.size() == n) {
        const size_t base = n - 91;
        // Searched from the newest bar back, so a high reached twice gets its later date. Exact
        // comparison works because hi was copied from this window. `base` turns a window index
        // into a full one: with 120 closes, window index 0 is bar 29.
        for (size_t i = window.size(); i-- > 0;) {
            if (window[i] == hi) {
                hi_date = date_text(dates[base + i]);
                break;
            }
        }
        for (size_t i = window.size(); i-- > 0;) {
            if (window[i] == lo) {
                lo_date = date_text(dates[base + i]);
                break;
            }
        }
    }
    // Measured from the last close, not from the high or low: with last = 210, a high of 220 is
    // +4.76% away and a low of 190 is -9.52%.
    const double hi_vs_last_pct = last == 0.0 ? 0.0 : (hi - last) / last * 100.0;
    const double lo_vs_last_pct = last == 0.0 ? 0.0 : (lo - last) / last * 100.0;
    const QString hi_pct_color = hi_vs_last_pct >= 0 ? pos_color() : neg_color();
    const QString lo_pct_color = lo_vs_last_pct >= 0 ? pos_color() : neg_color();
    const QString hi_date_txt = hi_date.isEmpty() ? QString() : QStringLiteral(" on ") + hi_date;
    const QString lo_date_txt = lo_date.isEmpty() ? QString() : QStringLiteral(" on ") + lo_date;
    // Relative to the low, with each limit belonging to the wider word; the 15.79% of the example
    // above is "moderate".
    const QString spread_qual = spread_pct < 15.0   ? QStringLiteral("narrow")
                                : spread_pct < 35.0 ? QStringLiteral("moderate")
                                                    : QStringLiteral("wide");

    QString text;
    // The symbol is escaped because the label shows rich text: a character such as < or & would
    // otherwise be read as markup.
    text += QStringLiteral("<b>") + base::html_escape(sym);
    text += QStringLiteral("</b> has trended <b>") + strength;
    text += QStringLiteral(" ") + direction;
    text += QStringLiteral("</b> <span style='color:") + trend_color;
    // The points are written without a sign, since the direction word already tells it; the
    // percentage beside them keeps its own.
    text += QStringLiteral("'>") + fixed2(std::fabs(trend_pts));
    text += QStringLiteral("</span> points (<span style='color:") + trend_color;
    text += QStringLiteral("'>") + signed2(trend_pct);
    text += QStringLiteral("%</span>) over the past 90 days showing a <b>") + spread_qual;
    text += QStringLiteral(" spread</b> of approximatly <span style='color:") + neutral_color;
    text += QStringLiteral("'>") + fixed2(spread_pts);
    text += QStringLiteral("</span> points (<span style='color:") + neutral_color;
    text += QStringLiteral("'>") + fixed2(spread_pct);
    text += QStringLiteral("%</span>) and <span style='color:") + off_color;
    text += QStringLiteral("'>") + fixed2(off_high_pts);
    text += QStringLiteral("</span> points (<span style='color:") + off_color;
    text += QStringLiteral("'>") + fixed2(off_high_pct);
    // The high and low prices have fixed colours, positive and negative; only the percentages in
    // brackets are coloured by their sign.
    text += QStringLiteral("%</span>) off the high.<br><b>90D High:</b> <span style='color:") + pos_color();
    text += QStringLiteral("'>") + fixed2(hi);
    text += QStringLiteral("</span>") + hi_date_txt;
    text += QStringLiteral(" (<span style='color:") + hi_pct_color;
    text += QStringLiteral("'>") + signed2(hi_vs_last_pct);
    text += QStringLiteral("%</span>)  <b>90D Low:</b> <span style='color:") + neg_color();
    text += QStringLiteral("'>") + fixed2(lo);
    text += QStringLiteral("</span>") + lo_date_txt;
    text += QStringLiteral(" (<span style='color:") + lo_pct_color;
    text += QStringLiteral("'>") + signed2(lo_vs_last_pct);
    text += QStringLiteral("%</span>)");
    move_lbl_90d_summary_->setText(text);
}

}  // namespace market
