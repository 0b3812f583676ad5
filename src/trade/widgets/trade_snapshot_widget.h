#pragma once
// Shows a trade snapshot picture scaled into one centred label, or a short text in the theme's
// muted colour when there is no picture. Rendering runs synchronously in the setters; a resize
// re-scales the kept full-size picture and never renders again.
#include "base/json.h"
#include "shared/theme.h"
#include "shared/ui_settings_record.h"
#include "trade/option_trade_model.h"
#include "trade/snapshot_payload.h"

#include <QByteArray>
#include <QDialog>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace trade {

inline constexpr char SNAPSHOT_UNAVAILABLE_TEXT[] = "Trade snapshot unavailable.";
inline constexpr char SNAPSHOT_SETUP_FALLBACK_TEXT[] = "Trade snapshot unavailable for this setup.";
inline constexpr char SNAPSHOT_TRADE_FALLBACK_TEXT[] = "Trade snapshot unavailable for this trade.";

class TradeSnapshotWidget : public QWidget {
    Q_OBJECT

public:
    explicit TradeSnapshotWidget(QWidget* parent = nullptr,
                                 std::optional<shared::UiSettings> ui_settings = std::nullopt, bool compact = true);

    void clear(const QString& text = QString::fromUtf8(SNAPSHOT_UNAVAILABLE_TEXT));
    // A journal trade's payload and legs; an error while rendering is logged and shows the
    // fallback text.
    void set_payload_snapshot(const Json& payload, const std::vector<SnapshotLeg>& legs, const Json& contracts = 1);
    // A generic trade; no trade shows the default text without rendering.
    void set_trade_snapshot(const std::optional<OptionTrade>& trade, const Json& live_underlying_last = nullptr);

    bool compact() const { return compact_; }
    QLabel* label() const { return label_; }
    // The last picture at full size; null while a text is shown.
    const QPixmap& pixmap() const { return pixmap_; }

    // Shows PNG bytes rendered elsewhere; empty or undecodable bytes show `fallback`.
    void apply_png(const QByteArray& png, const QString& fallback);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply_scaled_pixmap();

    shared::UiSettings ui_;
    bool compact_ = true;
    QPixmap pixmap_;
    shared::ThemePalette palette_;
    QLabel* label_ = nullptr;
};

class TradeSnapshotDialog : public QDialog {
    Q_OBJECT

public:
    explicit TradeSnapshotDialog(QWidget* parent = nullptr,
                                 std::optional<shared::UiSettings> ui_settings = std::nullopt, bool compact = false);

    TradeSnapshotWidget* snapshot_widget() const { return snapshot_widget_; }
    void set_payload_snapshot(const Json& payload, const std::vector<SnapshotLeg>& legs, const Json& contracts = 1);
    void set_trade_snapshot(const std::optional<OptionTrade>& trade, const Json& live_underlying_last = nullptr);

private:
    shared::UiSettings ui_;
    TradeSnapshotWidget* snapshot_widget_ = nullptr;
};

}  // namespace trade
