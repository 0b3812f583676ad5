#pragma once
// Where every part of the strategy-cycle picture goes, in pixels of the image, before anything
// is drawn. The boxes keep their places and sizes; box texts are wrapped to the picture's
// character widths, and a text that does not fit its box that way is wrapped to the box's width
// and, when still too tall, set in a smaller font, so that every sentence stays whole. Only a
// text too long for the box even at the smallest font is cut, its last shown line ending in "…".
#include "trade/cycle_content.h"
#include "trade/snapshot_style.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>

#include <vector>

namespace trade {

// Lines of one text as drawn: each starts at its baseline point, and its extent reaches the
// font's ascent above and descent below the baseline, as wide as its advance.
struct CycleText {
    QStringList lines;
    QFont font;
    QColor color;
    std::vector<QPointF> baselines;
    std::vector<QRectF> extents;

    // The union of the line extents; empty without lines.
    QRectF bounds() const;
};

struct CycleBox {
    QRectF outline;  // the rounded outline, drawn 0.012 of the area outside the box's rectangle
    QSizeF corner;   // radii of its rounded corners
    QColor fill;
    QColor edge;
    CycleText title;
    CycleText body;
};

struct CycleArrow {
    QPointF start;
    QPointF end;
};

struct CycleLayout {
    QSize image_size;
    CycleText title;
    CycleText subtitle;
    CycleText footer;
    std::vector<CycleBox> boxes;  // setup, focus, then the outcomes drawn (at most three)
    std::vector<CycleArrow> arrows;
};

CycleLayout layout_cycle_diagram(const SnapshotCycleSpec& spec, const FigureSize& figsize);

}  // namespace trade
