/*
 * Opens the record dialogs on sample trades and measures whether the window and its dialog buttons
 * stay within bounds. One helper lets a dialog take its own size and compares it with the screen,
 * the other asks for 1024 x 600 and checks that the contents allow it. The last test works out the
 * size expected of the stock transaction window at two UI scales. The application's style sheet
 * and style are shared by the whole process, so the tests that change them set them again before
 * they end.
 */
#include "kestrava/ui/records/close_option_leg_dialog.h"
#include "kestrava/ui/records/journal_note_dialog.h"
#include "kestrava/ui/records/option_leg_dialog.h"
#include "kestrava/ui/records/stock_transaction_dialog.h"
#include "kestrava/ui/records/trade_record_edit_dialog.h"
#include "kestrava/ui/records/trade_record_summary_dialog.h"

#include <gtest/gtest.h>

#include "kestrava/ui/settings/app_style_apply.h"
#include "shared/app_style.h"
#include "shared/window_geometry.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

using namespace kestrava;

using trade::TradeRecord;

namespace {

TradeRecord sample_option_trade()
{
    return TradeRecord::from_dict(Json{
        {"trade_id", "t1"},
        {"asset_type", "option"},
        {"symbol", "QQQ"},
        {"company_name", "Invesco QQQ Trust"},
        {"status", "active"},
        {"fees", 2.0},
        {"thesis_summary", "Bullish QQQ with a 3-8% move over 7-14 days."},
        {"thesis_tags", {"breakout", "earnings"}},
        {"entry_snapshot",
         Json{{"spot_price", 430.0},
              {"ma_regime", "bullish"},
              {"move_7d_pct", 2.5},
              {"market_flag", Json{{"available", true}, {"regime", "Risk-On"}, {"composite_score", 62.5}}}}},
        {"live_snapshot", Json{{"spot_price", 440.0}, {"option_marks", {0.40, 2.10}}}},
        {"option_legs", Json::array({Json{{"side", "sell"},
                                          {"contracts", 2},
                                          {"right", "call"},
                                          {"strike", 460.0},
                                          {"expiration", "2025-01-17"},
                                          {"entry_price", 1.20}},
                                     Json{{"side", "buy"},
                                          {"contracts", 2},
                                          {"right", "call"},
                                          {"strike", 450.0},
                                          {"expiration", "2025-01-17"},
                                          {"entry_price", 3.25}}})},
        {"journal_entries", Json::array({Json{{"created_at", "2025-01-03T15:00:00Z"},
                                              {"kind", "journal_review"},
                                              {"title", "Review Journal"},
                                              {"note", "Thesis is still valid."},
                                              {"payload", Json{{"quick_entries", {"Thesis is still valid."}}}}}})},
    });
}

// No asset type, id or position side is given, so those fields hold whatever from_dict sets for
// absent keys.
TradeRecord sample_stock_trade()
{
    return TradeRecord::from_dict(Json{{"symbol", "AAPL"},
                                       {"stock_quantity", 100.0},
                                       {"stock_entry_price", 10.0},
                                       {"live_snapshot", Json{{"spot_price", 12.0}}}});
}

// Every dialog must fit the screen with its buttons inside the window.
void expect_fits(QDialog& dialog, const char* name)
{
    // Sizes and button positions are final only once the layout has run, so the dialog is shown
    // before anything is measured.
    dialog.show();
    const QRect area = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.width(), area.width()) << name;
    EXPECT_LE(dialog.height(), area.height()) << name;
    for (auto* box : dialog.findChildren<QDialogButtonBox*>()) {
        // The style's Close icon is dark and would vanish on the dark themes.
        if (QPushButton* close = box->button(QDialogButtonBox::Close); close != nullptr) {
            EXPECT_TRUE(close->icon().isNull()) << name;
        }
        for (auto* button : box->buttons()) {
            // Maps the button's lower right corner into the dialog's coordinates. A button of 80 x
            // 24 at (500, 560) gives (580, 584). That point lies one past the last pixel, so being
            // equal to the dialog's size still counts as inside.
            const QPoint bottom_right = button->mapTo(&dialog, QPoint(button->width(), button->height()));
            EXPECT_LE(bottom_right.y(), dialog.height()) << name;
            EXPECT_LE(bottom_right.x(), dialog.width()) << name;
        }
    }
    // Setting the variable, even to an empty value, saves a picture of each dialog for looking at
    // by eye.
    if (qEnvironmentVariableIsSet("KESTRAVA_RECORDS_SHOTS")) {
        dialog.grab().save(QStringLiteral("/tmp/records-%1.png").arg(QString::fromLatin1(name)));
    }
    dialog.hide();
}

// At 1024 x 600 the whole dialog, its least size and every button stay inside the window.
void expect_fits_small_screen(QDialog& dialog, const char* name)
{
    // The size is a request: a layout with a larger minimum makes the window grow past it. That is
    // why the width and height are checked again after the show.
    dialog.resize(1024, 600);
    dialog.show();
    // Handles layout requests still waiting in the event queue, so the positions below are the
    // settled ones.
    QApplication::processEvents();
    EXPECT_LE(dialog.minimumSizeHint().width(), 1024) << name;
    EXPECT_LE(dialog.minimumSizeHint().height(), 600) << name;
    EXPECT_LE(dialog.width(), 1024) << name;
    EXPECT_LE(dialog.height(), 600) << name;
    for (auto* box : dialog.findChildren<QDialogButtonBox*>()) {
        for (auto* button : box->buttons()) {
            // A row of buttons that is too wide can also run out on the left, which the lower
            // right corner alone would not show.
            const QPoint top_left = button->mapTo(&dialog, QPoint(0, 0));
            const QPoint bottom_right = button->mapTo(&dialog, QPoint(button->width(), button->height()));
            EXPECT_GE(top_left.x(), 0) << name;
            EXPECT_LE(bottom_right.y(), dialog.height()) << name;
            EXPECT_LE(bottom_right.x(), dialog.width()) << name;
        }
    }
    if (qEnvironmentVariableIsSet("KESTRAVA_RECORDS_SHOTS")) {
        dialog.grab().save(QStringLiteral("/tmp/records-huge-%1.png").arg(QString::fromLatin1(name)));
    }
    dialog.hide();
}

}  // namespace

TEST(RecordDialogsFit, HugeStoredNumbersLeaveEveryDialogWithin1024x600)
{
    QTemporaryDir dir;
    TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
    TradeRecord option = sample_option_trade();
    // 1e308 is close to the largest double: twice as much is already infinite, and written out in
    // full it has 309 digits. A label or field that took its width from such a text would push the
    // window far past the limit.
    option.fees = 1e308;
    option.option_legs[0].strike = 1e308;
    TradeRecord stock = sample_stock_trade();
    stock.fees = 1e308;
    stock.stock_quantity = 1e308;
    // 400 digits without a space give word wrapping no place to break.
    stock.trade_id = QString(400, QLatin1Char('7'));
    {
        // Each dialog has a block of its own, so it is destroyed before the next one is built.
        JournalNoteDialog d(option);
        expect_fits_small_screen(d, "note");
    }
    {
        StockTransactionDialog d(stock);
        expect_fits_small_screen(d, "stock");
    }
    {
        OptionLegDialog d(option);
        expect_fits_small_screen(d, "add-leg");
    }
    {
        CloseOptionLegDialog d(option);
        expect_fits_small_screen(d, "close-leg");
    }
    {
        TradeRecordEditDialog d(stock);
        expect_fits_small_screen(d, "editor");
    }
    // Both kinds of trade go through the summary, and is_stock() picks the name so that a failure
    // or a saved picture tells them apart.
    for (const TradeRecord* trade : {&option, &stock}) {
        TradeRecordSummaryDialog d(store, *trade, UiSettings{});
        expect_fits_small_screen(d, trade->is_stock() ? "summary-stock" : "summary-option");
    }
}

TEST(RecordDialogsFit, EveryDialogKeepsItsButtonsOnScreen)
{
    // Desktop styles give dialog buttons their icons; the test platform's does not unless asked.
    const QString sheet_before = qApp->styleSheet();
    // With icons switched on, the check for an empty Close icon in expect_fits has something to
    // catch.
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    QTemporaryDir dir;
    TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
    const TradeRecord option = sample_option_trade();
    const TradeRecord stock = sample_stock_trade();
    {
        JournalNoteDialog d(option);
        expect_fits(d, "note");
    }
    {
        StockTransactionDialog d(stock);
        expect_fits(d, "stock");
    }
    {
        OptionLegDialog d(option);
        expect_fits(d, "add-leg");
    }
    {
        CloseOptionLegDialog d(option);
        expect_fits(d, "close-leg");
    }
    {
        TradeRecordEditDialog d(option);
        expect_fits(d, "editor");
    }
    {
        TradeRecordSummaryDialog d(store, option, UiSettings{});
        expect_fits(d, "summary");
    }
    // The sheet belongs to the application, so leaving it set would change the dialogs of later
    // tests.
    qApp->setStyleSheet(sheet_before);
}

// The stock transaction window grows with the UI size as far as the screen allows, and only its
// page scrolls: each position pane shows its whole text, the longest one included (a short
// position, which adds a row).
TEST(RecordDialogsFit, StockTransactionGrowsWithTheUiSizeAndScrollsOnce)
{
    TradeRecord short_stock = sample_stock_trade();
    short_stock.stock_position_side = QStringLiteral("short");
    for (const double scale : {1.0, 1.4}) {
        SCOPED_TRACE(scale);
        UiSettings ui;
        ui.scale = scale;
        // The style is applied before the dialog is built, so its layout starts from the scaled
        // fonts.
        kestrava::apply_app_style(qApp, ui);
        StockTransactionDialog d(short_stock, nullptr, shared::UiPrompts{}, scale);
        d.show();
        QApplication::processEvents();
        const QRect area = d.screen()->availableGeometry();
        // Works out the expected size from a base of 720 x 620. At scale 1.4 that asks for about
        // 1008 x 868, which is then bounded by the screen's free area.
        const shared::WindowSize grown = shared::bounded_window_size(
            {shared::scaled_px(720, scale), shared::scaled_px(620, scale), 0, 0, area.width(), area.height()});
        EXPECT_EQ(d.size(), QSize(grown.width, grown.height));
        int scrolling = 0;
        // A text browser is a scroll area too, so a pane that scrolled would be counted next to
        // the page. An area with both bars showing adds one, not two, and a bar counts as visible
        // only while the dialog is shown.
        for (QAbstractScrollArea* area_widget : d.findChildren<QAbstractScrollArea*>()) {
            scrolling +=
                area_widget->verticalScrollBar()->isVisible() || area_widget->horizontalScrollBar()->isVisible();
        }
        EXPECT_LE(scrolling, 1);
        for (QTextBrowser* pane : d.findChildren<QTextBrowser*>()) {
            // The document's height is a fraction and the viewport's is whole pixels, so the cast
            // drops a part of less than one pixel.
            EXPECT_GE(pane->viewport()->height(), static_cast<int>(pane->document()->size().height()))
                << pane->objectName().toStdString();
        }
    }
    // Goes back to the default settings, since the 1.4 scale would otherwise stay on for the tests
    // that follow.
    kestrava::apply_app_style(qApp, UiSettings{});
}
