#pragma once
// Drawing units shared by the snapshot renderers: sizes given in points are drawn at the
// pictures' 100 dots per inch, and a finished image leaves as PNG bytes.
#include "trade/snapshot_style.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>

namespace trade {

// Points to pixels at SNAPSHOT_DPI.
double points_to_px(double points);

// The application's font at `points`, set in pixels so that the picture does not depend on
// the screen's resolution.
QFont snapshot_font(double points, bool bold = false);

// A colour from "#rrggbb" with an opacity from 0 to 1.
QColor snapshot_color(const char* hex, double opacity = 1.0);

// A pen `points` wide; dashed and dotted patterns follow the line width.
enum class LineStyle { Solid, Dashed, Dotted };
QPen snapshot_pen(const char* hex, double points, LineStyle style = LineStyle::Solid);
QPen snapshot_pen(const QColor& color, double points, LineStyle style = LineStyle::Solid);

// A white image of the figure's pixel size.
QImage blank_figure(const FigureSize& size);

// PNG bytes of the image; empty when encoding fails.
QByteArray png_bytes(const QImage& image);

}  // namespace trade
