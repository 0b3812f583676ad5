#include "trade/widgets/cycle_diagram_layout.h"

#include "trade/snapshot_text_wrap.h"
#include "trade/widgets/snapshot_drawing.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <functional>

namespace trade {

namespace {

namespace colors = snapshot_colors;

// Positions are fractions of the drawing area, (0, 0) at its lower left.
class Area {
public:
    explicit Area(const QRectF& rect) : rect_(rect) {}

    QPointF at(double x, double y) const
    {
        return {rect_.left() + x * rect_.width(), rect_.top() + (1.0 - y) * rect_.height()};
    }
    // The rectangle with its lower-left corner at (x, y), `w` wide and `h` high.
    QRectF rect(double x, double y, double w, double h) const { return QRectF(at(x, y + h), at(x + w, y)); }
    double dx(double w) const { return w * rect_.width(); }
    double dy(double h) const { return h * rect_.height(); }
    double left() const { return rect_.left(); }
    double right() const { return rect_.right(); }

private:
    QRectF rect_;
};

struct TextStyle {
    double points;
    bool bold;
    double spacing;  // baselines this many font sizes apart
    const char* color;
};

constexpr TextStyle kTitleStyle{15.5, true, 1.0, colors::TEXT};
constexpr TextStyle kSubtitleStyle{8.4, false, 1.0, colors::MUTED};
constexpr TextStyle kFooterStyle{7.8, false, 1.0, colors::MUTED};
constexpr TextStyle kBoxTitleStyle{10.8, true, 1.05, colors::TEXT};
constexpr TextStyle kBoxBodyStyle{8.5, false, 1.15, colors::TEXT};

// A text that does not fit is set smaller in these steps, down to this share of its size.
constexpr double kSmallestScale = 0.6;
constexpr double kScaleStep = 0.05;
constexpr int kScaleSteps = static_cast<int>((1.0 - kSmallestScale) / kScaleStep + 0.5);
// Metrics are fractional: a line this close to its room's edge still counts as inside.
constexpr double kSlack = 0.01;

const QChar kEllipsis(0x2026);

QFont style_font(const TextStyle& style, double scale)
{
    return snapshot_font(style.points * scale, style.bold);
}

// Lines placed downwards from `top`, the top of the first line's capitals; each line starts at
// `x`, or is centred on it.
CycleText place_lines(const QStringList& lines, const QFont& font, const TextStyle& style, double x, double top,
                      bool centred)
{
    CycleText text;
    text.lines = lines;
    text.font = font;
    text.color = snapshot_color(style.color);
    const QFontMetricsF metrics(font);
    const double step = font.pixelSize() * style.spacing;
    double baseline = top + metrics.capHeight();
    for (const QString& line : lines) {
        const double advance = metrics.horizontalAdvance(line);
        const double left = centred ? x - advance / 2 : x;
        text.baselines.emplace_back(left, baseline);
        text.extents.emplace_back(left, baseline - metrics.ascent(), advance, metrics.ascent() + metrics.descent());
        baseline += step;
    }
    return text;
}

// The top that places the first line's extent at `extent_top`.
double top_for_extent_top(const QFont& font, double extent_top)
{
    const QFontMetricsF metrics(font);
    return extent_top + metrics.ascent() - metrics.capHeight();
}

bool inside(const QRectF& extent, const QRectF& room)
{
    return extent.left() >= room.left() - kSlack && extent.right() <= room.right() + kSlack &&
           extent.top() >= room.top() - kSlack && extent.bottom() <= room.bottom() + kSlack;
}

bool fits(const CycleText& text, const QRectF& room)
{
    return std::all_of(text.extents.begin(), text.extents.end(), [&](const QRectF& e) { return inside(e, room); });
}

using Wrap = std::function<QStringList(const QString&)>;

Wrap wrap_at_characters(int chars)
{
    return [chars](const QString& text) { return wrap_text(text, chars); };
}

Wrap wrap_to_room(const QFont& font, double width)
{
    return [font, width](const QString& text) {
        const QFontMetricsF metrics(font);
        return wrap_text_to_width(text, width, [&](const QString& line) { return metrics.horizontalAdvance(line); });
    };
}

// Each entry is one paragraph; an entry that gives no line keeps one empty line.
QStringList wrap_paragraphs(const QStringList& entries, const Wrap& wrap)
{
    QStringList lines;
    for (const QString& entry : entries) {
        const QStringList wrapped = wrap(entry);
        if (wrapped.isEmpty()) {
            lines << QString();
        } else {
            lines << wrapped;
        }
    }
    return lines;
}

// Last resort for a text too long for its room even at the smallest size: the lines that fit
// stay, the last of them ending in an ellipsis. `place` sets the kept lines out again.
CycleText cut_to_room(const CycleText& text, const QRectF& room,
                      const std::function<CycleText(const QStringList&)>& place)
{
    qsizetype keep = 0;
    while (keep < text.lines.size() && inside(text.extents[keep], room)) {
        ++keep;
    }
    if (keep == text.lines.size()) {
        return text;
    }
    QStringList lines = text.lines.mid(0, keep);
    if (!lines.isEmpty()) {
        const QFontMetricsF metrics(text.font);
        const QString last = lines.last();
        const QString elided =
            metrics.elidedText(last, Qt::ElideRight, room.width() - metrics.horizontalAdvance(kEllipsis));
        lines.last() = elided == last ? last + kEllipsis : elided;
    }
    return place(lines);
}

// One text centred on `x`: at the picture's own wrap and size when that fits `room`, else wrapped
// to the room's width at the largest size that fits, else cut. `chars` 0: the picture does not
// wrap it. `place` sets lines out in a font.
CycleText fit_centred(const QString& text, int chars, const TextStyle& style, const QRectF& room,
                      const std::function<CycleText(const QStringList&, const QFont&)>& place)
{
    const QFont base = style_font(style, 1.0);
    const QStringList own_lines = chars > 0 ? wrap_text(text, chars) : QStringList{text};
    CycleText placed = place(own_lines, base);
    if (fits(placed, room)) {
        return placed;
    }
    for (int step = 0; step <= kScaleSteps; ++step) {
        const QFont font = style_font(style, 1.0 - step * kScaleStep);
        placed = place(wrap_to_room(font, room.width())(text), font);
        if (fits(placed, room)) {
            return placed;
        }
    }
    const QFont smallest = placed.font;
    return cut_to_room(placed, room, [&](const QStringList& lines) { return place(lines, smallest); });
}

struct BoxPlan {
    double x, y, w, h;  // area fractions, (x, y) the lower-left corner
    QString title;
    QStringList body;
    const char* fill;
    const char* edge;
};

int wrap_width(double box_width, int lowest, int highest)
{
    // Halves to even, like the rounding of the wrap widths in the layout table.
    const double n = std::nearbyint(box_width * 46.0);
    return std::clamp(static_cast<int>(n), lowest, highest);
}

class BoxFitter {
public:
    BoxFitter(const BoxPlan& plan, const Area& area)
        : plan_(plan), area_(area), room_(area.rect(plan.x, plan.y, plan.w, plan.h)),
          left_(room_.left() + area.dx(0.02)), width_(room_.right() - left_)
    {}

    CycleBox fit() const
    {
        CycleBox box = place(1.0, wrap_at_characters(wrap_width(plan_.w, 12, 28)),
                             wrap_at_characters(wrap_width(plan_.w, 14, 34)));
        if (fits_box(box)) {
            return box;
        }
        for (int step = 0; step <= kScaleSteps; ++step) {
            const double scale = 1.0 - step * kScaleStep;
            box = place(scale, wrap_to_room(style_font(kBoxTitleStyle, scale), width_),
                        wrap_to_room(style_font(kBoxBodyStyle, scale), width_));
            if (fits_box(box)) {
                return box;
            }
        }
        // Even the smallest size is too small for this text: keep what fits, marked as cut.
        const auto cut = [this](const CycleText& text, const TextStyle& style) {
            if (text.lines.isEmpty()) {
                return text;
            }
            const double top = text.baselines.front().y() - QFontMetricsF(text.font).capHeight();
            return cut_to_room(text, room_, [&](const QStringList& lines) {
                return place_lines(lines, text.font, style, left_, top, false);
            });
        };
        box.title = cut(box.title, kBoxTitleStyle);
        box.body = cut(box.body, kBoxBodyStyle);
        return box;
    }

private:
    CycleBox place(double scale, const Wrap& title_wrap, const Wrap& body_wrap) const
    {
        CycleBox box;
        box.outline = room_.adjusted(-area_.dx(0.012), -area_.dy(0.012), area_.dx(0.012), area_.dy(0.012));
        box.corner = QSizeF(area_.dx(0.02), area_.dy(0.02));
        box.fill = snapshot_color(plan_.fill);
        box.edge = snapshot_color(plan_.edge);
        const QFont title_font = style_font(kBoxTitleStyle, scale);
        const QFont body_font = style_font(kBoxBodyStyle, scale);
        box.title = place_lines(title_wrap(plan_.title), title_font, kBoxTitleStyle, left_,
                                room_.top() + area_.dy(0.025), false);
        // The body starts at its place in the picture, or lower when the title's lines reach it.
        double body_top = room_.top() + area_.dy(0.075);
        if (!box.title.lines.isEmpty()) {
            const double gap = 0.2 * body_font.pixelSize();
            body_top = std::max(body_top, top_for_extent_top(body_font, box.title.bounds().bottom() + gap));
        }
        box.body =
            place_lines(wrap_paragraphs(plan_.body, body_wrap), body_font, kBoxBodyStyle, left_, body_top, false);
        return box;
    }

    bool fits_box(const CycleBox& box) const { return fits(box.title, room_) && fits(box.body, room_); }

    BoxPlan plan_;
    Area area_;
    QRectF room_;
    double left_;
    double width_;
};

}  // namespace

QRectF CycleText::bounds() const
{
    QRectF out;
    for (const QRectF& extent : extents) {
        out = out.isNull() ? extent : out.united(extent);
    }
    return out;
}

CycleLayout layout_cycle_diagram(const SnapshotCycleSpec& spec, const FigureSize& figsize)
{
    CycleLayout layout;
    layout.image_size = QSize(figsize.pixel_width(), figsize.pixel_height());
    // The area fills the figure below a thin top strip, inside a padding of 0.7 font sizes.
    const double pad = 0.7 * points_to_px(10.0);
    const double w = layout.image_size.width();
    const double h = layout.image_size.height();
    const Area area(QRectF(pad, 0.008 * h + pad, w - 2 * pad, 0.992 * h - 2 * pad));
    const double centre = area.at(0.5, 0.0).x();

    layout.boxes.push_back(
        BoxFitter({0.1, 0.65, 0.8, 0.21, spec.setup_title, spec.setup_lines, colors::BLUE_FILL, "#bfd2ff"}, area)
            .fit());
    layout.boxes.push_back(
        BoxFitter({0.16, 0.37, 0.68, 0.21, spec.focus_title, spec.focus_lines, colors::PURPLE_FILL, "#dbc7ff"}, area)
            .fit());
    layout.arrows.push_back({area.at(0.5, 0.64), area.at(0.5, 0.56)});

    static constexpr double kOutcomeLefts[] = {0.05, 0.365, 0.68};
    for (std::size_t i = 0; i < std::min<std::size_t>(3, spec.outcomes.size()); ++i) {
        const SnapshotOutcome& outcome = spec.outcomes[i];
        const auto [fill, edge] = [&]() -> std::pair<const char*, const char*> {
            if (outcome.tone == QLatin1String("green")) {
                return {colors::GREEN_FILL, "#b7e7cd"};
            }
            if (outcome.tone == QLatin1String("amber")) {
                return {colors::AMBER_FILL, "#f2dda2"};
            }
            if (outcome.tone == QLatin1String("red")) {
                return {colors::RED_FILL, "#f5c6c3"};
            }
            return {colors::BLUE_FILL, "#bfd2ff"};
        }();
        layout.boxes.push_back(
            BoxFitter({kOutcomeLefts[i], 0.07, 0.27, 0.26, outcome.title, outcome.lines, fill, edge}, area).fit());
        layout.arrows.push_back({area.at(0.5, 0.37), area.at(kOutcomeLefts[i] + 0.135, 0.33)});
    }

    // Title and subtitle share the strip above the setup box; the subtitle moves down when the
    // title's line reaches its place.
    const double setup_top = layout.boxes.front().outline.top();
    const QRectF title_room(QPointF(area.left(), 0.0), QPointF(area.right(), setup_top));
    layout.title =
        fit_centred(spec.title, 0, kTitleStyle, title_room, [&](const QStringList& lines, const QFont& font) {
            return place_lines(lines, font, kTitleStyle, centre, area.at(0.5, 0.975).y(), true);
        });
    const double title_bottom = layout.title.lines.isEmpty() ? 0.0 : layout.title.bounds().bottom();
    const QRectF subtitle_room(QPointF(area.left(), title_bottom), QPointF(area.right(), setup_top));
    layout.subtitle =
        fit_centred(spec.subtitle, 78, kSubtitleStyle, subtitle_room, [&](const QStringList& lines, const QFont& font) {
            const double top = std::max(area.at(0.5, 0.935).y(), top_for_extent_top(font, title_bottom + 1.0));
            return place_lines(lines, font, kSubtitleStyle, centre, top, true);
        });

    // The footer is centred on its line below the lowest boxes, moved up or down to stay between
    // them and the image's bottom edge.
    double boxes_bottom = 0.0;
    for (const CycleBox& box : layout.boxes) {
        boxes_bottom = std::max(boxes_bottom, box.outline.bottom());
    }
    const QRectF footer_room(QPointF(area.left(), boxes_bottom), QPointF(area.right(), h));
    layout.footer =
        fit_centred(spec.footer, 84, kFooterStyle, footer_room, [&](const QStringList& lines, const QFont& font) {
            const QFontMetricsF metrics(font);
            const double height = metrics.capHeight() + std::max<qsizetype>(0, lines.size() - 1) * font.pixelSize();
            double top = area.at(0.5, 0.03).y() - height / 2;
            CycleText text = place_lines(lines, font, kFooterStyle, centre, top, true);
            if (!text.lines.isEmpty()) {
                const QRectF bounds = text.bounds();
                if (bounds.bottom() > footer_room.bottom()) {
                    top -= bounds.bottom() - footer_room.bottom();
                }
                if (bounds.top() < footer_room.top()) {
                    top += footer_room.top() - bounds.top();
                }
                text = place_lines(lines, font, kFooterStyle, centre, top, true);
            }
            return text;
        });
    return layout;
}

}  // namespace trade
