/*
 * Draws the P/L curve of a position with QCustomPlot, off screen, and returns it as PNG bytes. The
 * input is first reduced to drawable points, from which both axis ranges follow; fills, zero line,
 * curve, marker lines and labels are then added to a plot that lives for one call. The helpers
 * create their items with new and hand them to that plot, which owns and deletes them. Empty bytes
 * mean that there is nothing to draw, while lists of different length throw. QCustomPlot is a
 * widget, so a QApplication must exist even though no window is shown.
 */
#include "trade/widgets/payoff_chart_renderer.h"

#include "trade/snapshot_payload.h"
#include "trade/widgets/snapshot_drawing.h"

#include <qcustomplot.h>

#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace trade {

namespace {

namespace colors = snapshot_colors;

// A text with an optional rounded box, placed by one anchor and rotated around it. The
// alignment is taken in the text's own frame, so a label rotated by -90 degrees with
// Qt::AlignTop starts at the anchor and lies to its right.
class BoxedLabel : public QCPAbstractItem {
public:
    explicit BoxedLabel(QCustomPlot* plot) : QCPAbstractItem(plot), position(createPosition(QStringLiteral("position")))
    {
        // Items are clipped to the axis rectangle by default, which would hide the title and
        // subtitle in the margin above it.
        setClipToAxisRect(false);
    }

    QCPItemPosition* const position;
    QString text;
    QFont font;
    QColor color;
    Qt::Alignment alignment = Qt::AlignCenter;
    double rotation = 0.0;
    bool boxed = false;
    double pad = 0.0;  // pixels around the text
    QColor box_face = Qt::white;
    QColor box_edge;

    // A negative distance tells QCustomPlot that the item was not hit, so labels cannot be
    // selected.
    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }

protected:
    void draw(QCPPainter* painter) override
    {
        const QPointF anchor = position->pixelPosition();
        const QFontMetricsF metrics(font);
        const QStringList lines = text.split(QLatin1Char('\n'));
        double width = 0.0;
        for (const QString& line : lines) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        const double height = metrics.height() * lines.size();
        // The box is laid out around the origin, which the translate below moves to the anchor;
        // rotation then turns it about that point. With AlignHCenter and AlignTop, a 40 by 20 box
        // spans x from -20 to 20 and y from 0 to 20. Without a horizontal or vertical flag handled
        // here, the left or top edge stays on the anchor.
        QRectF box(0, 0, width + 2 * pad, height + 2 * pad);
        if (alignment & Qt::AlignHCenter) {
            box.moveLeft(-box.width() / 2);
        } else if (alignment & Qt::AlignRight) {
            box.moveRight(0);
        }
        if (alignment & Qt::AlignVCenter) {
            box.moveTop(-box.height() / 2);
        } else if (alignment & Qt::AlignBottom) {
            box.moveBottom(0);
        }
        painter->save();
        painter->translate(anchor);
        painter->rotate(rotation);
        if (boxed) {
            painter->setPen(QPen(box_edge, points_to_px(0.8)));
            painter->setBrush(box_face);
            painter->drawRoundedRect(box, pad, pad);
        }
        painter->setFont(font);
        painter->setPen(color);
        const QRectF text_area = box.adjusted(pad, pad, -pad, -pad);
        painter->drawText(text_area, Qt::AlignHCenter | Qt::AlignTop, text);
        painter->restore();
    }
};

BoxedLabel* add_label(QCustomPlot& plot, const QString& text, double points, const char* color, Qt::Alignment alignment,
                      bool bold = false)
{
    // The plot owns the label, so callers may adjust it through the pointer but must not delete
    // it. The overlay layer keeps it above curve and marker lines. Its position is still unset, in
    // plot coordinates unless the caller changes the type.
    auto* label = new BoxedLabel(&plot);
    label->setLayer(QStringLiteral("overlay"));
    label->text = text;
    label->font = snapshot_font(points, bold);
    label->color = snapshot_color(color);
    label->alignment = alignment;
    return label;
}

void box_label(BoxedLabel* label, double pad_fraction, const char* edge, double opacity)
{
    label->boxed = true;
    // The padding scales with the font, so the label's font has to be set before this call, as
    // add_label does.
    label->pad = pad_fraction * label->font.pixelSize();
    label->box_face = snapshot_color("#ffffff", opacity);
    label->box_edge = snapshot_color(edge, opacity);
}

// A line across the whole plot area at one price or one P/L. The other end is placed by the
// plot area's own height or width: two points one unit apart fall on the same pixel when the
// axis spans trillions, and such a line would not be drawn at all.
QCPItemStraightLine* add_straight_line(QCustomPlot& plot, Qt::Orientation across, double coordinate)
{
    auto* line = new QCPItemStraightLine(&plot);
    // The types are set before the coordinates, because setCoords reads its numbers in the current
    // type. A vertical line at price 105 gets the points (105, 0) and (105, 1), where 105 is a
    // price and 0 and 1 are the top and bottom of the plot area.
    for (QCPItemPosition* point : {line->point1, line->point2}) {
        point->setAxisRect(plot.axisRect());
        if (across == Qt::Vertical) {
            point->setTypeY(QCPItemPosition::ptAxisRectRatio);
        } else {
            point->setTypeX(QCPItemPosition::ptAxisRectRatio);
        }
    }
    if (across == Qt::Vertical) {
        line->point1->setCoords(coordinate, 0.0);
        line->point2->setCoords(coordinate, 1.0);
    } else {
        line->point1->setCoords(0.0, coordinate);
        line->point2->setCoords(1.0, coordinate);
    }
    return line;
}

void add_vertical_line(QCustomPlot& plot, double x, const QPen& pen)
{
    add_straight_line(plot, Qt::Vertical, x)->setPen(pen);
}

// The points that can be drawn: a price or P/L that is NaN or infinite leaves a gap.
struct DrawablePoints {
    QVector<double> xs;
    QVector<double> ys;
    // Range of the finite P/L values; without one, any is false and both limits are meaningless
    // zeros.
    double y_lo = 0.0;
    double y_hi = 0.0;
    bool any = false;
};

DrawablePoints drawable_points(const std::vector<double>& xs, const std::vector<double>& ys)
{
    DrawablePoints out;
    // Both lists must have the same length, which the caller checks. A bad price drops the pair,
    // while a bad P/L keeps its price with NaN, which breaks the curve there. Prices 90, 100,
    // infinity with P/L -5, NaN, 3 give prices 90, 100 and P/L -5, NaN, with both limits at -5.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (!std::isfinite(xs[i])) {
            continue;
        }
        const bool finite = std::isfinite(ys[i]);
        out.xs << xs[i];
        out.ys << (finite ? ys[i] : std::numeric_limits<double>::quiet_NaN());
        if (finite) {
            out.y_lo = out.any ? std::min(out.y_lo, ys[i]) : ys[i];
            out.y_hi = out.any ? std::max(out.y_hi, ys[i]) : ys[i];
            out.any = true;
        }
    }
    return out;
}

// The part of the curve that meets a condition; a span is filled only when both of its points
// meet it, so the span across a zero crossing stays blank on both sides.
void add_area(QCustomPlot& plot, const QVector<double>& xs, const QVector<double>& ys, bool profit, const char* fill)
{
    QCPGraph* graph = plot.addGraph();
    graph->setLayer(QStringLiteral("fills"));
    graph->setPen(Qt::NoPen);
    graph->setBrush(snapshot_color(fill));
    QVector<double> keys;
    QVector<double> values;
    // All prices are kept and unwanted values become NaN, as dropping them would join separate
    // areas across the gap. For P/L -2, -1, 0, 3 the profit area gets NaN, NaN, 0, 3 and the loss
    // area -2, -1, NaN, NaN; zero counts as profit.
    for (qsizetype i = 0; i < xs.size(); ++i) {
        keys << xs[i];
        values << (!std::isnan(ys[i]) && (ys[i] >= 0) == profit ? ys[i] : std::numeric_limits<double>::quiet_NaN());
    }
    // The last argument says that the keys are already ascending, so QCustomPlot does not sort
    // them: the chart's prices must arrive in that order.
    graph->setData(keys, values, true);
}

void style_axis(QCPAxis* axis, const QString& label)
{
    axis->setLabel(label);
    axis->setLabelFont(snapshot_font(9.5));
    axis->setLabelColor(snapshot_color(colors::TEXT));
    axis->setTickLabelFont(snapshot_font(8));
    axis->setTickLabelColor(snapshot_color(colors::TEXT));
    axis->setTickPen(snapshot_pen(colors::TEXT, 0.8));
    axis->setSubTickPen(Qt::NoPen);
    axis->setBasePen(snapshot_pen("#000000", 0.8));
    QPen grid = snapshot_pen(colors::GRID, 0.8);
    grid.setColor(snapshot_color(colors::GRID, 0.9));
    axis->grid()->setPen(grid);
    // The renderer draws its own, stronger line at P/L 0.
    axis->grid()->setZeroLinePen(Qt::NoPen);
    axis->grid()->setSubGridVisible(false);
}

}  // namespace

QByteArray render_payoff_snapshot_png(const PayoffChartInput& chart)
{
    // Comes before the length check, so one empty list gives empty bytes and not an exception.
    if (chart.xs.empty() || chart.ys.empty()) {
        return {};
    }
    if (chart.xs.size() != chart.ys.size()) {
        throw std::invalid_argument("payoff chart: prices and P/L values differ in length");
    }
    // Only finite points are drawn. Without one, or with values beyond what the chart can scale
    // to, there would be axes without a curve: nothing is drawn and the caller shows its text.
    const DrawablePoints points = drawable_points(chart.xs, chart.ys);
    if (!points.any) {
        return {};
    }
    // There is at least one price here, since any is set only after a pair was stored, so both
    // iterators can be dereferenced.
    const auto [x_lo, x_hi] = std::minmax_element(points.xs.begin(), points.xs.end());
    double y_lo = std::min(0.0, points.y_lo);
    double y_hi = std::max(0.0, points.y_hi);
    // Reached when every P/L is 0: the range becomes -1 to 1, and -1.1 to 1.1 with the margin.
    if (y_hi - y_lo <= 0) {
        y_lo -= 1.0;
        y_hi += 1.0;
    }
    // P/L from -200 to 800 gives a margin of 50 and an axis from -250 to 850.
    const double margin = 0.05 * (y_hi - y_lo);
    const double y_min = y_lo - margin;
    const double y_max = y_hi + margin;
    // Besides huge values this rejects a range without width, so a chart whose points share a
    // single price gives empty bytes too.
    if (!QCPRange::validRange(*x_lo, *x_hi) || !QCPRange::validRange(y_min, y_max)) {
        return {};
    }
    const double y_span = std::max(1.0, y_max - y_min);

    const FigureSize size = chart.figsize;
    const int width = size.pixel_width();
    const int height = size.pixel_height();

    QCustomPlot plot;
    plot.resize(width, height);
    plot.setBackground(Qt::white);
    plot.setAntialiasedElements(QCP::aeAll);
    // Must exist before add_area looks it up by name. Lying below the grid, the fills leave grid
    // lines and curve visible.
    plot.addLayer(QStringLiteral("fills"), plot.layer(QStringLiteral("grid")), QCustomPlot::limBelow);
    plot.axisRect()->setBackground(Qt::white);
    // With automatic margins on, QCustomPlot would replace the fixed ones set next. Those run
    // left, top, right, bottom: an image of 1000 by 600 gets 100, 96, 30 and 120 pixels, and the
    // top one holds title and subtitle.
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(
        QMargins(qRound(0.10 * width), qRound(0.16 * height), qRound(0.03 * width), qRound(0.20 * height)));
    plot.axisRect()->setupFullAxesBox(true);
    // Done after setupFullAxesBox, which copies the tick settings of the main axes to the top and
    // right ones.
    for (QCPAxis* axis : {plot.xAxis2, plot.yAxis2}) {
        axis->setTicks(false);
        axis->setTickLabels(false);
        axis->setBasePen(snapshot_pen("#000000", 0.8));
    }
    style_axis(plot.xAxis, QStringLiteral("Underlying Price at Expiration"));
    style_axis(plot.yAxis, QStringLiteral("P/L for 1 Strategy Unit ($)"));

    add_area(plot, points.xs, points.ys, true, colors::GREEN_FILL);
    add_area(plot, points.xs, points.ys, false, colors::RED_FILL);

    // Within a layer, later objects are painted over earlier ones, so the curve added next covers
    // this line.
    add_straight_line(plot, Qt::Horizontal, 0.0)->setPen(snapshot_pen("#6b7280", 1.2));

    QCPGraph* curve = plot.addGraph();
    curve->setPen(snapshot_pen(colors::BLUE, 3));
    curve->setData(points.xs, points.ys, true);

    // The vertical range always holds 0, since both areas reach down or up to it.
    plot.yAxis->setRange(y_min, y_max);
    plot.xAxis->setRange(*x_lo, *x_hi);

    if (chart.spot && *chart.spot > 0 && std::isfinite(*chart.spot)) {
        add_vertical_line(plot, *chart.spot, snapshot_pen(colors::MUTED, 1.4, LineStyle::Dashed));
        BoxedLabel* label = add_label(plot, QStringLiteral("Entry spot\n$") + general_number(*chart.spot), 7.8,
                                      colors::MUTED, Qt::AlignHCenter | Qt::AlignTop);
        // The label hangs from 5% below the top edge: on an axis from -250 to 850 its upper edge
        // is at 795.
        label->position->setCoords(*chart.spot, y_max - 0.05 * y_span);
        box_label(label, 0.22, "#d6dbe5", 0.96);
    }

    const std::size_t strike_count = std::max<std::size_t>(1, chart.strikes.size());
    for (std::size_t i = 0; i < chart.strikes.size(); ++i) {
        const double k = chart.strikes[i];
        if (!std::isfinite(k)) {
            continue;
        }
        // Labels climb from strike to strike so that close strikes overlap less: three strikes sit
        // at 0.09, 0.14 and 0.19 of the height. A single strike is handled apart because the
        // divisor would be 0. A skipped strike still uses up its step.
        const double fraction = strike_count == 1 ? 0.09 : 0.09 + (0.19 - 0.09) * double(i) / double(strike_count - 1);
        add_vertical_line(plot, k, snapshot_pen("#9ca3af", 1, LineStyle::Dotted));
        BoxedLabel* label = add_label(plot, QStringLiteral("K ") + general_number(k), 7.2, colors::MUTED,
                                      Qt::AlignHCenter | Qt::AlignBottom);
        label->position->setCoords(k, y_min + fraction * y_span);
        box_label(label, 0.16, "#d6dbe5", 0.92);
    }

    // Fractions of the axis height, taken in turn so that neighbouring labels are staggered; a
    // fifth break-even starts again at 0.6.
    static constexpr double kBreakevenHeights[] = {0.6, 0.73, 0.5, 0.82};
    for (std::size_t i = 0; i < chart.breakevens.size(); ++i) {
        const double be = chart.breakevens[i];
        if (!std::isfinite(be)) {
            continue;
        }
        add_vertical_line(plot, be, snapshot_pen(colors::AMBER, 1.2, LineStyle::Dashed));
        BoxedLabel* label = add_label(plot, QStringLiteral("BE ") + general_number(be), 7.1, colors::AMBER,
                                      Qt::AlignHCenter | Qt::AlignTop);
        // The text reads upwards, and its box lies to the right of the line, centred on the height
        // chosen below.
        label->rotation = -90.0;
        label->position->setCoords(be, y_min + kBreakevenHeights[i % 4] * y_span);
        box_label(label, 0.14, "#f2dda2", 0.94);
    }

    BoxedLabel* title = add_label(plot, chart.title, 14.5, colors::TEXT, Qt::AlignHCenter | Qt::AlignTop, true);
    // Viewport ratios count from the top, hence the subtraction: the title's upper edge is 0.025
    // of the image height below the top, and the subtitle's centre 0.095. The type is set first,
    // so that the numbers are not read as price and P/L.
    title->position->setType(QCPItemPosition::ptViewportRatio);
    title->position->setCoords(0.5, 1.0 - 0.975);
    BoxedLabel* subtitle = add_label(plot, chart.subtitle, 8.4, colors::MUTED, Qt::AlignCenter);
    subtitle->position->setType(QCPItemPosition::ptViewportRatio);
    subtitle->position->setCoords(0.5, 1.0 - 0.905);

    QImage image = blank_figure(size);
    QCPPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    plot.toPainter(&painter, width, height);
    // Painting has to be finished before the image is encoded.
    painter.end();
    return png_bytes(image);
}

}  // namespace trade
