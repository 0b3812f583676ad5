/*
 * Paints a finished layout onto a blank image and returns it as PNG bytes. All positions, fonts
 * and line breaks come from layout_cycle_diagram, so nothing is measured or wrapped here; a text
 * that sits wrongly has to be moved there. Boxes are painted before arrows, which therefore lie on
 * top where they meet.
 */
#include "trade/widgets/cycle_diagram_renderer.h"

#include "trade/widgets/cycle_diagram_layout.h"
#include "trade/widgets/snapshot_drawing.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace trade {

namespace {

namespace colors = snapshot_colors;

void draw_text(QPainter& p, const CycleText& text)
{
    p.setFont(text.font);
    p.setPen(text.color);
    // Expects one baseline for each line, as place_lines produces them; the point is the left end
    // of the baseline, not a top corner.
    for (std::size_t i = 0; i < text.baselines.size(); ++i) {
        p.drawText(text.baselines[i], text.lines[static_cast<qsizetype>(i)]);
    }
}

void draw_box(QPainter& p, const CycleBox& box)
{
    QPainterPath outline;
    outline.addRoundedRect(box.outline, box.corner.width(), box.corner.height());
    p.setPen(snapshot_pen(box.edge, 1.2));
    p.setBrush(box.fill);
    p.drawPath(outline);
    // Saved so that the clip ends with this box; otherwise it would cut off the arrows, the footer
    // and the next boxes.
    p.save();
    // The layout keeps the texts inside; the clip only guards the outline's rounded corners.
    p.setClipPath(outline);
    draw_text(p, box.title);
    draw_text(p, box.body);
    p.restore();
}

void draw_arrow(QPainter& p, const CycleArrow& arrow)
{
    const QPointF a = arrow.start;
    const QPointF b = arrow.end;
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    // Also keeps the division by length below from dividing by zero.
    if (length <= 0) {
        return;
    }
    // Closed head of 0.4 x 16 points length and 0.2 x 16 points half-width.
    const double head_length = std::min(length, points_to_px(0.4 * 16));
    const double half_width = points_to_px(0.2 * 16);
    const QPointF unit((b.x() - a.x()) / length, (b.y() - a.y()) / length);
    const QPointF normal(-unit.y(), unit.x());
    // The shaft stops where the head begins, so its thick end does not show beyond the tip. An
    // arrow shorter than the head is all head, since head_length is capped at length.
    const QPointF base = b - unit * head_length;
    p.setPen(snapshot_pen(colors::BLUE, 1.8));
    p.drawLine(a, base);
    p.setPen(Qt::NoPen);
    p.setBrush(snapshot_color(colors::BLUE));
    p.drawPolygon(QPolygonF({b, base + normal * half_width, base - normal * half_width}));
}

}  // namespace

QByteArray render_cycle_snapshot_png(const SnapshotCycleSpec& spec, const FigureSize& figsize)
{
    const CycleLayout layout = layout_cycle_diagram(spec, figsize);
    QImage image = blank_figure(figsize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw_text(p, layout.title);
    draw_text(p, layout.subtitle);
    for (const CycleBox& box : layout.boxes) {
        draw_box(p, box);
    }
    for (const CycleArrow& arrow : layout.arrows) {
        draw_arrow(p, arrow);
    }
    draw_text(p, layout.footer);
    p.end();
    return png_bytes(image);
}

}  // namespace trade
