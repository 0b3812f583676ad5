// A trade whose symbol, strategy name and note run to thousands of characters leaves the journal
// window as wide as short texts do, its table columns stop at a cap, and its card shows the texts
// elided with the whole line as tool tip.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "shared/widgets/elided_text.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"

#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrava;

using trade::TradeRecord;

namespace {

const QString kSymbol = QString(3000, QLatin1Char('W'));
const QString kStrategy = QStringLiteral("Iron ") + QString(3000, QLatin1Char('M'));

struct OpenJournal {
    QTemporaryDir dir;
    std::unique_ptr<TradeStore> store;
    std::unique_ptr<TradeJournalDialog> dialog;

    OpenJournal(const QString& symbol, const QString& strategy, const QString& notes,
                const std::function<void(TradeRecord&)>& adjust = {})
    {
        store = std::make_unique<TradeStore>(dir.filePath("trade_journal.json"));
        TradeRecord trade;
        trade.trade_id = "t1";
        trade.symbol = symbol;
        trade.opened_at = "2025-04-11T15:00:00Z";
        trade.strategy_template = strategy;
        trade.notes = notes;
        trade.stock_quantity = 100;
        trade.stock_entry_price = 198.5;
        TradeRecord plain = trade;
        if (adjust) {
            adjust(trade);
        }
        store->upsert_trade(trade);
        plain.trade_id = "t2";
        plain.symbol = "AAPL";
        plain.strategy_template.clear();
        plain.notes.clear();
        store->upsert_trade(plain);

        UiPrompts prompts;
        prompts.warning = [](QWidget*, const QString&, const QString&) {};
        prompts.information = prompts.warning;
        dialog = std::make_unique<TradeJournalDialog>(*store, UiSettings{}, QString(), nullptr, prompts,
                                                      JournalDialogHooks::standard(prompts));
        dialog->resize(1024, 600);
        dialog->show();
        dialog->select_trade_id("t1");
        test_support::pump_for(300);
    }

    // The right edge of the widest visible part of the window.
    int content_width() const
    {
        int right = 0;
        for (const QWidget* w : dialog->findChildren<QWidget*>()) {
            if (w->isVisible()) {
                right = std::max(right, w->mapTo(dialog.get(), QPoint(w->width(), 0)).x());
            }
        }
        return right;
    }
};

}  // namespace

TEST(JournalLongTexts, LongTextsLeaveTheWindowAsWideAsShortOnesAndAreElided)
{
    // No network: market lookups of the selected trade go to an empty fake.
    test_support::ScopedDefaultQuoteClient scope(std::make_shared<test_support::FakeQuoteClient>());
    OpenJournal short_texts("MSFT", "Covered Call", "Roll at 21 days.");
    OpenJournal long_texts(kSymbol, kStrategy, QString(3000, QLatin1Char('n')));
    if (const QString out = qEnvironmentVariable("LONG_TEXT_SCREENSHOT_DIR"); !out.isEmpty()) {
        long_texts.dialog->grab().save(out + "/journal-long-texts.png");
    }
    TradeJournalDialog& dialog = *long_texts.dialog;
    EXPECT_LE(dialog.width(), 1024);
    EXPECT_LE(long_texts.content_width(), short_texts.content_width());

    const auto tables = dialog.findChildren<QTableView*>();
    ASSERT_FALSE(tables.isEmpty());
    for (QTableView* table : tables) {
        const QHeaderView* header = table->horizontalHeader();
        for (int c = 0; c < header->count(); ++c) {
            if (header->sectionResizeMode(c) == QHeaderView::ResizeToContents) {
                EXPECT_LE(header->sectionSize(c), shared::content_column_cap(table)) << "column " << c;
            }
        }
        EXPECT_LE(table->mapTo(&dialog, QPoint(table->width(), 0)).x(), short_texts.content_width());
    }

    // The card names the trade in one elided line, with the whole line as tool tip.
    const shared::ElidedLabel* headline = nullptr;
    for (const auto* label : dialog.findChildren<shared::ElidedLabel*>()) {
        if (label->text().startsWith(kSymbol)) {
            headline = label;
        }
    }
    ASSERT_NE(headline, nullptr);
    EXPECT_TRUE(headline->text().contains(kStrategy));
    EXPECT_TRUE(headline->is_elided());
    EXPECT_EQ(headline->toolTip(), headline->text());
    EXPECT_LE(headline->mapTo(&dialog, QPoint(headline->width(), 0)).x(), short_texts.content_width());
}

// Fees of 1e308 make a realized P/L of 300 digits: the metric card and the P/L cell elide it, with
// the whole number as tool tip, and every filter and button stays on a 1024 x 600 screen.
TEST(JournalLongTexts, AHugeStoredNumberLeavesTheWindowOnTheScreen)
{
    test_support::ScopedDefaultQuoteClient scope(std::make_shared<test_support::FakeQuoteClient>());
    OpenJournal usual("MSFT", "Covered Call", "Roll at 21 days.");
    const QString symbol = QStringLiteral("<b>") + QString(300, QLatin1Char('X')) + QStringLiteral("</b>");
    OpenJournal huge(symbol, "Covered Call", "Roll at 21 days.", [](TradeRecord& t) {
        t.status = "closed";
        t.stock_exit_price = 201.0;
        t.fees = 1e308;
    });
    if (const QString out = qEnvironmentVariable("LONG_TEXT_SCREENSHOT_DIR"); !out.isEmpty()) {
        huge.dialog->grab().save(out + "/journal-huge-number.png");
    }
    TradeJournalDialog& dialog = *huge.dialog;
    EXPECT_LE(dialog.minimumSizeHint().width(), 1024);
    EXPECT_LE(dialog.width(), 1024);
    EXPECT_LE(huge.content_width(), usual.content_width());

    QLabel* pl = dialog.metric_label(3);
    ASSERT_GT(pl->text().size(), 300);
    auto* elided = qobject_cast<shared::ElidedLabel*>(pl);
    ASSERT_NE(elided, nullptr);
    EXPECT_TRUE(elided->is_elided());
    EXPECT_EQ(pl->toolTip(), pl->text());
    // The page scrolls sideways below its least width; the card ends where it does for small sums.
    QLabel* usual_pl = usual.dialog->metric_label(3);
    EXPECT_LE(pl->mapTo(&dialog, QPoint(pl->width(), 0)).x(),
              usual_pl->mapTo(usual.dialog.get(), QPoint(usual_pl->width(), 0)).x());

    // Tool tips carrying stored text show it as text, never as markup.
    const QString joiner(QChar(0x2060));
    int tips = 0;
    for (const auto* label : dialog.findChildren<shared::ElidedLabel*>()) {
        if (label->toolTip().isEmpty()) {
            continue;
        }
        ++tips;
        EXPECT_FALSE(Qt::mightBeRichText(label->toolTip())) << label->toolTip().toStdString();
        QString shown = label->toolTip();
        shown.remove(joiner);
        EXPECT_EQ(shown, label->text());
    }
    EXPECT_GE(tips, 2);  // the headline with the symbol and the Known P/L card
}
