#include "trade/widgets/cycle_diagram_renderer.h"

#include "trade/snapshot_text_wrap.h"
#include "trade/widgets/snapshot_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace trade {

namespace {

namespace colors = snapshot_colors;

// Positions are fractions of the drawing area, (0, 0) at its lower left.
class Area
{
public:
    explicit Area(const QRectF& rect) : rect_(rect) {}

    QPointF at(double x, double y) const
    {
        return {rect_.left() + x * rect_.width(), rect_.top() + (1.0 - y) * rect_.height()};
    }
    double dx(double w) const { return w * rect_.width(); }
    double dy(double h) const { return h * rect_.height(); }

private:
    QRectF rect_;
};

// Draws lines downwards from `top` (the top of the first line's capitals), each starting at `x`
// or centred on it.
void draw_lines(QPainter& p, const QStringList& lines, double x, double top, const QFont& font, const QColor& color,
                double spacing, Qt::Alignment align)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF metrics(font);
    // Baselines one "lp" height (about one em) times the spacing apart.
    const double step = font.pixelSize() * spacing;
    double baseline = top + metrics.capHeight();
    for (const QString& line : lines) {
        const double left = align & Qt::AlignHCenter ? x - metrics.horizontalAdvance(line) / 2 : x;
        p.drawText(QPointF(left, baseline), line);
        baseline += step;
    }
}

int wrap_width(double box_width, int lowest, int highest)
{
    // Halves to even, like the rounding of the wrap widths in the layout table.
    const double n = std::nearbyint(box_width * 46.0);
    return std::clamp(static_cast<int>(n), lowest, highest);
}

void draw_box(QPainter& p, const Area& area, double x, double y, double w, double h, const QString& title,
              const QStringList& body, const char* fill, const char* edge)
{
    QPainterPath outline;
    const QPointF top_left = area.at(x - 0.012, y + h + 0.012);
    const QPointF bottom_right = area.at(x + w + 0.012, y - 0.012);
    outline.addRoundedRect(QRectF(top_left, bottom_right), area.dx(0.02), area.dy(0.02));
    p.setPen(snapshot_pen(edge, 1.2));
    p.setBrush(snapshot_color(fill));
    p.drawPath(outline);

    QStringList body_lines;
    for (const QString& entry : body) {
        const QStringList wrapped = wrap_text(entry, wrap_width(w, 14, 34));
        if (wrapped.isEmpty()) {
            body_lines << QString();
        } else {
            body_lines << wrapped;
        }
    }
    p.save();
    p.setClipPath(outline);
    const QPointF title_at = area.at(x + 0.02, y + h - 0.025);
    draw_lines(p, wrap_text(title, wrap_width(w, 12, 28)), title_at.x(), title_at.y(), snapshot_font(10.8, true),
               snapshot_color(colors::TEXT), 1.05, Qt::AlignLeft);
    const QPointF body_at = area.at(x + 0.02, y + h - 0.075);
    draw_lines(p, body_lines, body_at.x(), body_at.y(), snapshot_font(8.5), snapshot_color(colors::TEXT), 1.15,
               Qt::AlignLeft);
    p.restore();
}

void draw_arrow(QPainter& p, const Area& area, QPointF start, QPointF end)
{
    const QPointF a = area.at(start.x(), start.y());
    const QPointF b = area.at(end.x(), end.y());
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (length <= 0) {
        return;
    }
    // Closed head of 0.4 x 16 points length and 0.2 x 16 points half-width.
    const double head_length = std::min(length, points_to_px(0.4 * 16));
    const double half_width = points_to_px(0.2 * 16);
    const QPointF unit((b.x() - a.x()) / length, (b.y() - a.y()) / length);
    const QPointF normal(-unit.y(), unit.x());
    const QPointF base = b - unit * head_length;
    p.setPen(snapshot_pen(colors::BLUE, 1.8));
    p.drawLine(a, base);
    p.setPen(Qt::NoPen);
    p.setBrush(snapshot_color(colors::BLUE));
    p.drawPolygon(QPolygonF({b, base + normal * half_width, base - normal * half_width}));
}

struct Tone
{
    const char* fill;
    const char* edge;
};

Tone tone_colors(const QString& tone)
{
    if (tone == QLatin1String("green")) {
        return {colors::GREEN_FILL, "#b7e7cd"};
    }
    if (tone == QLatin1String("amber")) {
        return {colors::AMBER_FILL, "#f2dda2"};
    }
    if (tone == QLatin1String("red")) {
        return {colors::RED_FILL, "#f5c6c3"};
    }
    return {colors::BLUE_FILL, "#bfd2ff"};
}

}  // namespace

QByteArray render_cycle_snapshot_png(const SnapshotCycleSpec& spec, const FigureSize& figsize)
{
    QImage image = blank_figure(figsize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The area fills the figure below a thin top strip, inside a padding of 0.7 font sizes.
    const double pad = 0.7 * points_to_px(10.0);
    const double w = image.width();
    const double h = image.height();
    const Area area(QRectF(pad, 0.008 * h + pad, w - 2 * pad, 0.992 * h - 2 * pad));

    const QPointF title_at = area.at(0.5, 0.975);
    draw_lines(p, {spec.title}, title_at.x(), title_at.y(), snapshot_font(15.5, true), snapshot_color(colors::TEXT), 1.0,
               Qt::AlignHCenter);
    const QPointF subtitle_at = area.at(0.5, 0.935);
    draw_lines(p, wrap_text(spec.subtitle, 78), subtitle_at.x(), subtitle_at.y(), snapshot_font(8.4),
               snapshot_color(colors::MUTED), 1.0, Qt::AlignHCenter);

    draw_box(p, area, 0.1, 0.65, 0.8, 0.21, spec.setup_title, spec.setup_lines, colors::BLUE_FILL, "#bfd2ff");
    draw_box(p, area, 0.16, 0.37, 0.68, 0.21, spec.focus_title, spec.focus_lines, colors::PURPLE_FILL, "#dbc7ff");
    draw_arrow(p, area, {0.5, 0.64}, {0.5, 0.56});

    static constexpr double kOutcomeLefts[] = {0.05, 0.365, 0.68};
    for (std::size_t i = 0; i < std::min<std::size_t>(3, spec.outcomes.size()); ++i) {
        const SnapshotOutcome& outcome = spec.outcomes[i];
        const Tone tone = tone_colors(outcome.tone);
        draw_box(p, area, kOutcomeLefts[i], 0.07, 0.27, 0.26, outcome.title, outcome.lines, tone.fill, tone.edge);
        draw_arrow(p, area, {0.5, 0.37}, {kOutcomeLefts[i] + 0.135, 0.33});
    }

    const QStringList footer = wrap_text(spec.footer, 84);
    const QFont footer_font = snapshot_font(7.8);
    const double footer_height =
        QFontMetricsF(footer_font).capHeight() + std::max<qsizetype>(0, footer.size() - 1) * footer_font.pixelSize();
    const QPointF footer_at = area.at(0.5, 0.03);
    draw_lines(p, footer, footer_at.x(), footer_at.y() - footer_height / 2, footer_font, snapshot_color(colors::MUTED),
               1.0, Qt::AlignHCenter);
    p.end();
    return png_bytes(image);
}

}  // namespace trade
