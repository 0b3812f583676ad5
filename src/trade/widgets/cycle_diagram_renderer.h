#pragma once
// The strategy-cycle picture as a PNG image: title and subtitle, a setup box, a focus box under
// it, up to three outcome boxes along the bottom joined by arrows, and a footer, drawn where
// layout_cycle_diagram places them (texts kept whole inside their boxes).
#include "trade/cycle_content.h"
#include "trade/snapshot_style.h"

#include <QByteArray>

namespace trade {

QByteArray render_cycle_snapshot_png(const SnapshotCycleSpec& spec, const FigureSize& figsize = CYCLE_FIGSIZE);

}  // namespace trade
