/*
 * Lays out one trade as a single scrolling column of boxes, with the Close button kept below the
 * scroll area. The constructor copies the trade and the settings, sizes the window and calls
 * build_ui(), which adds the parts from top to bottom. The company, share and chart widgets get
 * just the trade's symbol, while the snapshot picture and the entry text are made from the copied
 * trade by the journal helpers.
 */
#include "kestrava/ui/journal/trade_journal_market_view_dialog.h"

#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_snapshot.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "market/widgets/company_info_widget.h"
#include "market/widgets/share_entry_market_widget.h"
#include "market/widgets/underlying_ma_chart.h"
#include "shared/app_logging.h"
#include "shared/widgets/window_screen_guard.h"
#include "trade/widgets/trade_snapshot_widget.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QGroupBox>
#include <QScrollArea>
#include <QSize>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kestrava {

TradeJournalMarketViewDialog::TradeJournalMarketViewDialog(const trade::TradeRecord& trade,
                                                           const UiSettings& ui_settings, QWidget* parent)
    : QDialog(parent), trade_(trade), ui_(ui_settings)
{
    setWindowTitle(QStringLiteral("Market View - ") + trade_.symbol);
    shared::size_window_for_scale(this, QSize(1120, 880), ui_scale_of(ui_));
    // Comes after the member copies are made: build_ui() reads both, and the pointers it hands out
    // are to this dialog's ui_, not to the caller's settings.
    build_ui();
}

void TradeJournalMarketViewDialog::build_ui()
{
    const double s = ui_scale_of(ui_);
    // Passing the dialog installs this as its layout. A widget takes one such layout, so
    // build_ui() is meant for a single call.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(scaled_px(12, s), scaled_px(12, s), scaled_px(12, s), scaled_px(12, s));
    outer->setSpacing(scaled_px(10, s));
    auto* scroll = new QScrollArea(this);
    // Lets the column follow the viewport's width and grow as the parts below are added to it,
    // after setWidget().
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto* column_widget = new QWidget(scroll);
    auto* column = new QVBoxLayout(column_widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scaled_px(10, s));
    scroll->setWidget(column_widget);

    const QString bullet = QStringLiteral(" \u2022 ");
    column->addWidget(
        elided_label(trade_.symbol + bullet + trade_.strategy_label() + bullet + journal::status_label(trade_.status),
                     "titleLabel", column_widget));

    // An option trade without recorded legs gets no snapshot box, just like a share trade.
    if (trade_.is_option() && !trade_.option_legs.empty()) {
        auto* box = new QGroupBox(QStringLiteral("Snapshot"), column_widget);
        auto* box_layout = new QVBoxLayout(box);
        auto* picture = new trade::TradeSnapshotWidget(this, ui_, false);
        picture->set_payload_snapshot(journal::snapshot_payload_for_trade(trade_),
                                      journal::snapshot_legs_for_trade(trade_), 1);
        // The picture was made with the dialog as parent; adding it to the box's layout makes the
        // box its parent.
        box_layout->addWidget(picture);
        column->addWidget(box);
    }

    auto* info = new QGroupBox(QStringLiteral("Market Info"), column_widget);
    auto* info_layout = new QVBoxLayout(info);
    info_layout->setSpacing(scaled_px(6, s));
    info_layout->addWidget(plain_label(
        QStringLiteral("Company: ") + (trade_.company_name.isEmpty() ? journal::MISSING_TEXT : trade_.company_name),
        "sectionLabel", info, true));
    auto* company = new market::CompanyInfoWidget(this);
    company->set_symbol(trade_.symbol);
    info_layout->addWidget(company);
    column->addWidget(info);

    auto* market = new market::ShareEntryMarketWidget(this, &ui_, true);
    market->set_symbol(trade_.symbol);
    column->addWidget(market);

    auto* ma_box = new QGroupBox(QStringLiteral("90-Day Moving Averages"), column_widget);
    auto* ma_layout = new QVBoxLayout(ma_box);
    auto* chart = new market::UnderlyingMovingAverageChart(ma_box, &ui_);
    chart->setMinimumHeight(scaled_px(300, s));
    ma_layout->addWidget(chart);
    column->addWidget(ma_box);
    // The chart is already in the column, so a load that throws does not remove it. Just
    // std::exception types stop here; anything else leaves the constructor and no dialog is made.
    try {
        chart->show_for_symbol(trade_.symbol);
    } catch (const std::exception& error) {
        // The chart shows its own failure state; the rest of the view stays useful.
        shared::get_logger("kestrava.journal_dialog")
            ->warn("Moving-average chart unavailable for {}: {}", trade_.symbol.toStdString(), error.what());
    }

    auto* entry_box = new QGroupBox(QStringLiteral("Entry Info"), column_widget);
    auto* entry_layout = new QVBoxLayout(entry_box);
    auto* entry = new QTextBrowser(this);
    // Truncated like the other scaled sizes: 130 at a scale of 1.25 is 162.5 and gives 162.
    entry->setMinimumHeight(scaled_px(130, s));
    entry->setHtml(journal::snapshot_html_for_trade(trade_));
    entry_layout->addWidget(entry);
    column->addWidget(entry_box);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // Close has the reject role, so pressing it arrives here and ends the dialog as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);
}

}  // namespace kestrava
