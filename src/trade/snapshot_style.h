#pragma once
// Resolution, figure sizes and colours of the trade snapshot pictures. Sizes are inches drawn at
// SNAPSHOT_DPI; colours are "#rrggbb" texts so that the core can name them without Qt Gui.
#include <cmath>

namespace trade {

inline constexpr int SNAPSHOT_DPI = 100;

struct FigureSize {
    double width = 0.0;   // inches
    double height = 0.0;  // inches

    // Pixels at SNAPSHOT_DPI, fractions dropped: 6.4 x 4.267 gives 640 x 426.
    int pixel_width() const { return static_cast<int>(std::floor(width * SNAPSHOT_DPI)); }
    int pixel_height() const { return static_cast<int>(std::floor(height * SNAPSHOT_DPI)); }

    bool operator==(const FigureSize&) const = default;
};

// The named payoff size is the compact one and the named cycle size the full one.
inline constexpr FigureSize PAYOFF_FIGSIZE{6.4, 4.267};
inline constexpr FigureSize PAYOFF_FULL_FIGSIZE{7.4, 4.95};
inline constexpr FigureSize CYCLE_FIGSIZE{8.0, 5.6};
inline constexpr FigureSize CYCLE_COMPACT_FIGSIZE{7.0, 4.9};

namespace snapshot_colors {
inline constexpr char GREEN[] = "#14804a";
inline constexpr char GREEN_FILL[] = "#dff6ea";
inline constexpr char RED[] = "#b42318";
inline constexpr char RED_FILL[] = "#fde8e7";
inline constexpr char BLUE[] = "#2457c5";
inline constexpr char BLUE_FILL[] = "#e8f0ff";
inline constexpr char AMBER[] = "#9a6700";
inline constexpr char AMBER_FILL[] = "#fff4d6";
inline constexpr char PURPLE[] = "#6f42c1";
inline constexpr char PURPLE_FILL[] = "#f1eafe";
inline constexpr char TEXT[] = "#142033";
inline constexpr char MUTED[] = "#4a566b";
inline constexpr char GRID[] = "#d9dee8";
}  // namespace snapshot_colors

}  // namespace trade
