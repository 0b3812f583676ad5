#include "trade/widgets/trade_snapshot_widget.h"

#include "shared/app_logging.h"
#include "shared/widgets/dialog_buttons.h"
#include "shared/widgets/window_screen_guard.h"
#include "trade/widgets/trade_snapshot_render.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <exception>

namespace trade {

namespace {

const std::shared_ptr<spdlog::logger>& snapshot_log()
{
    static const auto log = shared::get_logger("trade.snapshot_widget");
    return log;
}

}  // namespace

TradeSnapshotWidget::TradeSnapshotWidget(QWidget* parent, std::optional<shared::UiSettings> ui_settings, bool compact)
    : QWidget(parent), ui_(ui_settings.value_or(shared::UiSettings{})), compact_(compact)
{
    palette_ = shared::theme_palette(ui_.theme);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setMinimumHeight(compact_ ? 220 : 320);
    label_->setStyleSheet(QStringLiteral("QLabel { background: ") +
                          palette_.value(QStringLiteral("surface"), "#ffffff") +
                          QStringLiteral("; border: 1px solid ") + palette_.value(QStringLiteral("border"), "#d1d5db") +
                          QStringLiteral("; border-radius: 8px; color: ") +
                          palette_.value(QStringLiteral("muted"), "#64748b") + QStringLiteral("; padding: 6px;}"));
    layout->addWidget(label_);
    clear();
}

void TradeSnapshotWidget::clear(const QString& text)
{
    pixmap_ = QPixmap();
    label_->setPixmap(QPixmap());
    label_->setText(text);
}

void TradeSnapshotWidget::set_payload_snapshot(const Json& payload, const std::vector<SnapshotLeg>& legs,
                                               const Json& contracts)
{
    const QString fallback = QString::fromUtf8(SNAPSHOT_SETUP_FALLBACK_TEXT);
    QByteArray png;
    try {
        png = build_payload_snapshot_png(payload.is_null() ? Json::object() : payload, legs, contracts, compact_);
    } catch (const std::exception&) {
        shared::log_exception(snapshot_log(), "Trade snapshot rendering failed for a payload");
        clear(fallback);
        return;
    }
    apply_png(png, fallback);
}

void TradeSnapshotWidget::set_trade_snapshot(const std::optional<OptionTrade>& trade, const Json& live_underlying_last)
{
    if (!trade) {
        clear();
        return;
    }
    const QString fallback = QString::fromUtf8(SNAPSHOT_TRADE_FALLBACK_TEXT);
    QByteArray png;
    try {
        png = build_trade_snapshot_png(*trade, live_underlying_last, compact_);
    } catch (const std::exception&) {
        shared::log_exception(snapshot_log(), "Trade snapshot rendering failed for a trade");
        clear(fallback);
        return;
    }
    apply_png(png, fallback);
}

void TradeSnapshotWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    apply_scaled_pixmap();
}

void TradeSnapshotWidget::apply_png(const QByteArray& png, const QString& fallback)
{
    if (png.isEmpty()) {
        clear(fallback);
        return;
    }
    QPixmap decoded;
    if (!decoded.loadFromData(png, "PNG")) {
        clear(fallback);
        return;
    }
    pixmap_ = decoded;
    label_->setText(QString());
    apply_scaled_pixmap();
}

void TradeSnapshotWidget::apply_scaled_pixmap()
{
    if (pixmap_.isNull()) {
        return;
    }
    const QSize target = label_->contentsRect().size();
    if (target.width() <= 0 || target.height() <= 0) {
        return;
    }
    label_->setPixmap(pixmap_.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TradeSnapshotDialog::TradeSnapshotDialog(QWidget* parent, std::optional<shared::UiSettings> ui_settings, bool compact)
    : QDialog(parent), ui_(ui_settings.value_or(shared::UiSettings{}))
{
    setWindowTitle(QStringLiteral("Trade Snapshot"));
    resize(compact ? QSize(720, 520) : QSize(900, 700));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    snapshot_widget_ = new TradeSnapshotWidget(this, ui_, compact);
    layout->addWidget(snapshot_widget_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    shared::drop_button_icons(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The full size is taller than a small screen: keep the Close button on it.
    shared::clamp_top_level_widget_to_screen(this);
}

void TradeSnapshotDialog::set_payload_snapshot(const Json& payload, const std::vector<SnapshotLeg>& legs,
                                               const Json& contracts)
{
    snapshot_widget_->set_payload_snapshot(payload, legs, contracts);
}

void TradeSnapshotDialog::set_trade_snapshot(const std::optional<OptionTrade>& trade, const Json& live_underlying_last)
{
    snapshot_widget_->set_trade_snapshot(trade, live_underlying_last);
}

}  // namespace trade
