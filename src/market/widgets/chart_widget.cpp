/*
 * Draws closing prices over time on a QCustomPlot, either as a filled line or as a line with
 * moving averages and a legend. Both plot methods follow the same sequence: check the input, clear
 * the previous chart, add the graphs, style the axes, fit the ranges and queue a repaint. The
 * order matters, because styling inserts a title row that clearing must have removed before, and
 * fitting reads the values of graphs already added. Colours come from the theme read when the
 * widget is built.
 */
#include "market/widgets/chart_widget.h"

#include <QEvent>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace market {

namespace {

// Charts are drawn at 100 dots per inch, so line widths and font sizes given in points scale by
// 100/72 to pixels.
constexpr double kDotsPerInch = 100.0;

// Layer placed directly below the grid, so that grid lines stay visible over the filled area.
const char* const kFillLayer = "fill";

QColor with_alpha(const QString& colour, double alpha)
{
    QColor c(colour);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// Axis keys are seconds since the epoch, which is why spans and margins on the x axis are in
// seconds.
std::vector<double> keys_of(const std::vector<QDateTime>& xs)
{
    std::vector<double> keys;
    keys.reserve(xs.size());
    for (const auto& x : xs) {
        keys.push_back(QCPAxisTickerDateTime::dateTimeToKey(x));
    }
    return keys;
}

QVector<double> to_qvector(const std::vector<double>& v)
{
    return QVector<double>(v.begin(), v.end());
}

// Called before the old chart is cleared, so a mismatch throws and leaves the widget as it was.
void require_same_length(const std::vector<QDateTime>& xs, const std::vector<double>& close)
{
    if (xs.size() != close.size()) {
        throw std::invalid_argument("chart: x and close series differ in length");
    }
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent, const shared::UiSettings* ui_settings) : QWidget(parent)
{
    // Without settings the defaults apply. The palette and the dark flag are taken here once and
    // then used by every plot call.
    const shared::UiSettings ui = ui_settings ? *ui_settings : shared::UiSettings{};
    palette_ = shared::theme_palette(ui.theme);
    is_dark_ = shared::is_dark_theme(ui.theme);

    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("chartCanvas"));
    plot_->setMinimumSize(50, 40);
    // 5 by 3 inches is the starting size only; the plot follows the widget.
    resize(static_cast<int>(5 * kDotsPerInch), static_cast<int>(3 * kDotsPerInch));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_);

    if (plot_->layer(kFillLayer) == nullptr) {
        plot_->addLayer(kFillLayer, plot_->layer("grid"), QCustomPlot::limBelow);
    }
    plot_->xAxis2->setVisible(false);
    plot_->yAxis2->setVisible(false);
    // The plot takes every wheel turn, zooming or not, and keeps mouse events from its parents, so
    // a form full of charts would not scroll under the wheel.
    plot_->setAttribute(Qt::WA_NoMousePropagation, false);
    // Allowing propagation is not enough, since the plot accepts the wheel event itself. The
    // filter catches the turn before the plot sees it.
    plot_->installEventFilter(this);
}

// Holds back wheel turns from the plot only while range zooming is off; with zooming on they reach
// the plot as usual.
bool ChartWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot_ && event->type() == QEvent::Wheel && !plot_->interactions().testFlag(QCP::iRangeZoom)) {
        // Filtered but not accepted: the application hands the turn on to the parents.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Takes effect at the next plot call, because the flag is read only while the axes are styled and
// laid out.
void ChartWidget::set_hide_x_tick_labels(bool hide)
{
    hide_x_tick_labels_ = hide;
}

// A point is 1/72 inch, so 2.2 points become about 3.06 pixels.
double ChartWidget::points_to_pixels(double points) const
{
    return points * kDotsPerInch / 72.0;
}

QColor ChartWidget::close_line_color() const
{
    return QColor(is_dark_ ? QStringLiteral("#7db7ff") : QStringLiteral("#2563eb"));
}

QPen ChartWidget::close_line_pen() const
{
    QPen pen(close_line_color());
    pen.setWidthF(points_to_pixels(2.2));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QColor ChartWidget::fill_color() const
{
    return QColor(is_dark_ ? QStringLiteral("#60a5fa") : QStringLiteral("#93c5fd"));
}

// Labels must match exactly; any other one, such as "MA100", gets the neutral grey.
QColor ChartWidget::ma_line_color(const QString& label)
{
    if (label == QLatin1String("MA20")) {
        return QColor(QStringLiteral("#f59e0b"));
    }
    if (label == QLatin1String("MA50")) {
        return QColor(QStringLiteral("#10b981"));
    }
    if (label == QLatin1String("MA200")) {
        return QColor(QStringLiteral("#ef4444"));
    }
    return QColor(QStringLiteral("#94a3b8"));
}

// Brings the layout back to the plot area alone, as the plot methods expect. With a legend the
// rows are title, legend, plot area; the legend row goes first, which leaves title and plot area,
// and then row 0 is the title. Each simplify closes the gap left by a removed row.
void ChartWidget::clear_axes()
{
    plot_->clearPlottables();
    plot_->clearItems();
    plot_->legend->setVisible(false);
    // The legend's row: the legend goes back to the plot area's inset layout, which owns it, and
    // the row goes with its filler.
    if (legend_row_ != nullptr) {
        // Taken out before the row is removed, as removing a row deletes the elements still in it,
        // and the plot goes on using its legend.
        legend_row_->take(plot_->legend);
        plot_->axisRect()->insetLayout()->addElement(plot_->legend, Qt::AlignTop | Qt::AlignLeft);
        plot_->plotLayout()->remove(legend_row_);
        legend_row_ = nullptr;
        plot_->plotLayout()->simplify();
    }
    // The title row, when a plot made one.
    if (plot_->plotLayout()->rowCount() > 1) {
        plot_->plotLayout()->remove(plot_->plotLayout()->element(0, 0));
        plot_->plotLayout()->simplify();
    }
}

// Queued, so several requests within one pass of the event loop lead to a single redraw.
void ChartWidget::request_repaint()
{
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

// Renders at the given size with scale 1, whatever the size on screen. The resolution is stored
// with the image, so it matches the one used for line widths.
bool ChartWidget::save_png(const QString& path, int width, int height) const
{
    return plot_->savePng(path, width, height, 1.0, -1, static_cast<int>(kDotsPerInch));
}

void ChartWidget::start_plot()
{
    clear_axes();
}

// Expects a cleared layout, since each call inserts another title row. Palette entries that are
// missing fall back to light colours.
void ChartWidget::style_axes(const QString& title)
{
    const QString surface = palette_.value(QStringLiteral("surface"), QStringLiteral("#ffffff"));
    const QString border = palette_.value(QStringLiteral("border"), QStringLiteral("#d7dee8"));
    const QString text = palette_.value(QStringLiteral("text"), QStringLiteral("#111827"));
    const QString muted = palette_.value(QStringLiteral("muted"), QStringLiteral("#6b7280"));

    plot_->setBackground(QColor(surface));
    plot_->axisRect()->setBackground(QColor(surface));

    // Title: bold, left-aligned above the plot area.
    auto* title_element = new QCPTextElement(plot_, title);
    QFont title_font = font();
    title_font.setBold(true);
    title_font.setPointSizeF(10);
    title_element->setFont(title_font);
    title_element->setTextColor(QColor(text));
    title_element->setTextFlags(Qt::AlignLeft | Qt::AlignBottom);
    title_element->setMargins(QMargins(8, 4, 8, static_cast<int>(points_to_pixels(10))));
    // Pushes the plot area down from row 0 to row 1 to free the cell for the title.
    plot_->plotLayout()->insertRow(0);
    plot_->plotLayout()->addElement(0, 0, title_element);

    // Horizontal grid lines only.
    QPen grid_pen(with_alpha(border, 0.25));
    grid_pen.setWidthF(points_to_pixels(0.8));
    grid_pen.setStyle(Qt::SolidLine);
    plot_->yAxis->grid()->setVisible(true);
    plot_->yAxis->grid()->setPen(grid_pen);
    plot_->yAxis->grid()->setSubGridVisible(false);
    plot_->yAxis->grid()->setZeroLinePen(Qt::NoPen);
    plot_->xAxis->grid()->setVisible(false);

    QFont tick_font = font();
    tick_font.setPointSizeF(8);
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis}) {
        axis->setTickLabelColor(QColor(muted));
        axis->setTickPen(QPen(QColor(muted)));
        axis->setSubTickPen(Qt::NoPen);
        axis->setTickLabelFont(tick_font);
        // Zero length removes the tick marks but keeps the labels.
        axis->setTickLength(0, 0);
        axis->setSubTickLength(0, 0);
    }
    plot_->xAxis->setTickLabels(!hide_x_tick_labels_);
    plot_->xAxis->setTicks(!hide_x_tick_labels_);
    plot_->xAxis->setTickLabelRotation(0);

    // Only the bottom frame line shows.
    plot_->xAxis->setBasePen(QPen(with_alpha(border, 0.6)));
    plot_->yAxis->setBasePen(Qt::NoPen);
    plot_->xAxis2->setVisible(false);
    plot_->yAxis2->setVisible(false);
}

// Needs at least one time, because the smallest and largest keys are dereferenced; both plot
// methods return early on empty lists. It runs after the graphs are added, since the y range is
// read from them.
void ChartWidget::finalize_layout(const std::vector<QDateTime>& xs)
{
    // Date axis with a 2 % margin at each end; the y range fits the data.
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    // Under two days the labels show times, otherwise dates: bars from 09:30 to 16:00 span about
    // 0.27 days and get times, a week of daily bars gets dates.
    const double span_days = xs.empty() ? 0.0 : static_cast<double>(xs.front().secsTo(xs.back())) / 86400.0;
    ticker->setDateTimeFormat(span_days < 2.0 ? QStringLiteral("hh:mm") : QStringLiteral("yyyy-MM-dd"));
    // Labels follow the zone of the first time, so bars stamped in an exchange's zone read in that
    // zone and not in the computer's.
    if (!xs.empty() && xs.front().timeSpec() == Qt::TimeZone) {
        ticker->setTimeZone(xs.front().timeZone());
    } else if (!xs.empty()) {
        ticker->setDateTimeSpec(xs.front().timeSpec());
    }
    // A target for the ticker, which picks round steps, so the number of labels can differ.
    ticker->setTickCount(5);
    plot_->xAxis->setTicker(ticker);

    const auto keys = keys_of(xs);
    const auto [lo_it, hi_it] = std::minmax_element(keys.begin(), keys.end());
    const double span = *hi_it - *lo_it;
    // A span of 100 days gets two days at each end. With a single time the span is 0, and half a
    // day (43200 seconds) on each side avoids an empty range.
    const double pad = span > 0 ? span * 0.02 : 43200.0;
    plot_->xAxis->setRange(*lo_it - pad, *hi_it + pad);
    bool found = false;
    QCPRange y = plot_->yAxis->range();
    for (int i = 0; i < plot_->graphCount(); ++i) {
        bool ok = false;
        QCPRange r = plot_->graph(i)->getValueRange(ok);
        if (ok) {
            // The first graph with values replaces the axis's old range, and later ones widen it.
            // If no graph has values the old range stays.
            y = found ? QCPRange(std::min(y.lower, r.lower), std::max(y.upper, r.upper)) : r;
            found = true;
        }
    }
    if (found) {
        // Adds 5 % of the spread: 100 to 120 becomes 99 to 121. A flat series has no spread, so it
        // gets 1 % of its value but at least 1: 50 becomes 49 to 51, and 300 becomes 297 to 303.
        const double ypad =
            (y.upper - y.lower) > 0 ? (y.upper - y.lower) * 0.05 : std::max(1.0, std::fabs(y.lower) * 0.01);
        plot_->yAxis->setRange(y.lower - ypad, y.upper + ypad);
    }

    // Slanted date labels so that dates do not overlap.
    if (!hide_x_tick_labels_) {
        // Has to come after style_axes, which sets the rotation to 0.
        plot_->xAxis->setTickLabelRotation(30);
    }
}

// Draws one series with a shaded area. Empty lists return before anything is cleared, so the
// previous chart stays on screen.
void ChartWidget::plot_price_series(const std::vector<QDateTime>& xs, const std::vector<double>& close,
                                    const QString& title)
{
    if (xs.empty() || close.empty()) {
        return;
    }
    require_same_length(xs, close);
    start_plot();
    const auto keys = to_qvector(keys_of(xs));

    // Soft fill down to the lowest close, below the grid lines. A first close that is not a number
    // leaves the fill out.
    if (!std::isnan(close.front())) {
        double lowest = close.front();
        for (double v : close) {
            if (!std::isnan(v) && v < lowest) {
                lowest = v;
            }
        }
        // An invisible flat line at the lowest close, which serves only as the lower edge of the
        // fill. For closes 10, 8, 12 it lies at 8.
        QCPGraph* base = plot_->addGraph();
        base->setLayer(kFillLayer);
        base->setPen(Qt::NoPen);
        // The last argument says that the keys are already ascending and skips sorting, so the
        // times must be passed oldest first.
        base->setData(keys, QVector<double>(keys.size(), lowest), true);
        base->removeFromLegend();
        QCPGraph* fill = plot_->addGraph();
        fill->setLayer(kFillLayer);
        fill->setPen(Qt::NoPen);
        fill->setData(keys, to_qvector(close), true);
        fill->setBrush(QBrush(with_alpha(fill_color().name(), 0.18)));
        // Limits the brush to the area between the two graphs; otherwise it would fill down to
        // zero.
        fill->setChannelFillGraph(base);
        fill->removeFromLegend();
    }

    QCPGraph* line = plot_->addGraph();
    line->setPen(close_line_pen());
    line->setData(keys, to_qvector(close), true);
    // Graphs join the legend when they are added, so each one here is taken out again.
    line->removeFromLegend();

    style_axes(title);
    plot_->legend->setVisible(false);
    finalize_layout(xs);
    request_repaint();
}

// Draws the closes and one line per average, without a fill. As with the plain series, empty input
// keeps the previous chart.
void ChartWidget::plot_price_with_mas(const std::vector<QDateTime>& xs, const std::vector<double>& close,
                                      const MaLines& ma_lines, const QString& title)
{
    if (xs.empty() || close.empty()) {
        return;
    }
    require_same_length(xs, close);
    start_plot();
    const auto keys = to_qvector(keys_of(xs));

    QCPGraph* line = plot_->addGraph();
    line->setPen(close_line_pen());
    line->setName(QStringLiteral("Close"));
    line->setData(keys, to_qvector(close), true);

    for (const auto& [label, values] : ma_lines) {
        // An average whose length differs from the time axis cannot be matched to the bars and is
        // left out, while the others are still drawn.
        if (values.empty() || values.size() != xs.size()) {
            continue;
        }
        QColor colour = ma_line_color(label);
        colour.setAlphaF(0.95f);
        QPen pen(colour);
        pen.setWidthF(points_to_pixels(1.6));
        QCPGraph* ma = plot_->addGraph();
        ma->setPen(pen);
        ma->setName(label);
        ma->setData(keys, to_qvector(values), true);
    }

    // Must run before the legend row is inserted: row 1 lies between title and plot area only once
    // the title is in row 0.
    style_axes(title);

    // Legend in the upper left corner, without a frame, in up to four columns, in a row of its own
    // between the title and the plot area: inside the plot area it was drawn over the curves.
    const QString muted = palette_.value(QStringLiteral("muted"), QStringLiteral("#6b7280"));
    QFont legend_font = font();
    legend_font.setPointSizeF(8);
    // One column for the close and one for each average passed in, up to four: three averages give
    // four columns, and five still give four.
    const int columns = std::min(4, std::max(1, static_cast<int>(ma_lines.size()) + 1));
    plot_->legend->setVisible(true);
    plot_->legend->setBorderPen(Qt::NoPen);
    plot_->legend->setBrush(Qt::NoBrush);
    plot_->legend->setFont(legend_font);
    plot_->legend->setTextColor(QColor(muted));
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
    plot_->legend->setWrap(columns);
    // Setting the wrap does not move entries that are already placed; this second call lays them
    // out again with the new column count.
    plot_->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    for (int i = 0; i < plot_->legend->itemCount(); ++i) {
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot_->legend->item(i))) {
            item->setTextColor(QColor(muted));
        }
    }
    plot_->axisRect()->insetLayout()->take(plot_->legend);
    legend_row_ = new QCPLayoutGrid;
    plot_->plotLayout()->insertRow(1);
    plot_->plotLayout()->addElement(1, 0, legend_row_);
    // A stretch factor close to zero keeps the row near its minimum height and leaves the rest to
    // the plot area. The column factor below does the same for the legend's width, beside the
    // empty filler.
    plot_->plotLayout()->setRowStretchFactor(1, 0.001);
    legend_row_->setMargins(QMargins(0, 0, 0, 0));
    legend_row_->addElement(0, 0, plot_->legend);
    legend_row_->addElement(0, 1, new QCPLayoutElement(plot_));  // takes the rest of the width
    legend_row_->setColumnStretchFactor(0, 0.001);
    plot_->legend->setMargins(QMargins(8, 0, 8, 2));
    // The legend takes the gap the title leaves above the plot area, so the curves keep their room.
    if (auto* title_element = qobject_cast<QCPTextElement*>(plot_->plotLayout()->element(0, 0))) {
        QMargins margins = title_element->margins();
        margins.setBottom(2);
        title_element->setMargins(margins);
    }

    finalize_layout(xs);
    request_repaint();
}

}  // namespace market
