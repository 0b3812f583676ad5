#include "trade/widgets/snapshot_drawing.h"

#include <QBuffer>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace trade {

double points_to_px(double points)
{
    return points * SNAPSHOT_DPI / 72.0;
}

QFont snapshot_font(double points, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points_to_px(points)))));
    font.setBold(bold);
    return font;
}

QColor snapshot_color(const char* hex, double opacity)
{
    QColor c(QString::fromLatin1(hex));
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QPen snapshot_pen(const char* hex, double points, LineStyle style)
{
    return snapshot_pen(snapshot_color(hex), points, style);
}

QPen snapshot_pen(const QColor& color, double points, LineStyle style)
{
    QPen pen(color, points_to_px(points));
    pen.setCapStyle(Qt::FlatCap);
    if (style == LineStyle::Dashed) {
        pen.setDashPattern({3.7, 1.6});
    } else if (style == LineStyle::Dotted) {
        pen.setDashPattern({1.0, 1.65});
    }
    return pen;
}

QImage blank_figure(const FigureSize& size)
{
    QImage image(size.pixel_width(), size.pixel_height(), QImage::Format_ARGB32_Premultiplied);
    const int dots_per_meter = static_cast<int>(std::lround(SNAPSHOT_DPI / 0.0254));
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    image.fill(Qt::white);
    return image;
}

QByteArray png_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

}  // namespace trade
