#pragma once
// The small themed price chart the market widgets embed: a close line over a soft fill, or a close
// line with moving-average lines and a legend. Colours come from the theme and are fixed when the
// widget is built. GUI thread only.
#include <QDateTime>
#include <QPen>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

#include "shared/theme.h"
#include "shared/ui_settings_record.h"

class QCPLayoutGrid;
class QCustomPlot;

namespace market {

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    // Labelled series drawn over the close line, in drawing and legend order.
    using MaLines = std::vector<std::pair<QString, std::vector<double>>>;

    explicit ChartWidget(QWidget* parent = nullptr, const shared::UiSettings* ui_settings = nullptr);

    // Takes effect at the next plot.
    void set_hide_x_tick_labels(bool hide);
    bool hide_x_tick_labels() const { return hide_x_tick_labels_; }

    // Replace the drawing; empty `xs` or `close` leave it untouched. `close` must hold one value per
    // entry of `xs` (std::invalid_argument otherwise, before anything changes).
    void plot_price_series(const std::vector<QDateTime>& xs, const std::vector<double>& close, const QString& title);
    void plot_price_with_mas(const std::vector<QDateTime>& xs, const std::vector<double>& close,
                             const MaLines& ma_lines, const QString& title);

    // Empties the drawing without repainting; callers that want it shown call request_repaint().
    void clear_axes();
    void request_repaint();

    // The plot itself (the only child widget), for repaint requests and rendering.
    QCustomPlot* canvas() const { return plot_; }
    bool save_png(const QString& path, int width, int height) const;

    // Theme colours in use, for callers and tests.
    QColor close_line_color() const;
    QColor fill_color() const;
    static QColor ma_line_color(const QString& label);
    const shared::ThemePalette& palette_colors() const { return palette_; }

    // The chart neither zooms nor pans: a wheel turn over it goes on to the page around it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start_plot();
    void style_axes(const QString& title);
    void finalize_layout(const std::vector<QDateTime>& xs);
    double points_to_pixels(double points) const;
    QPen close_line_pen() const;  // the close line: 2.2 pt, round caps and joins

    shared::ThemePalette palette_;
    bool is_dark_ = false;
    bool hide_x_tick_labels_ = false;
    QCustomPlot* plot_ = nullptr;
    QCPLayoutGrid* legend_row_ = nullptr;  // the legend's row above the plot area, while one is drawn
};

}  // namespace market
