// What the Stock Transaction dialog projects is what the journal stores once Apply is pressed:
// the new position and side, the average cost, the P/L the transaction realizes and whether the
// trade closes. Each case is driven through the dialog, applied by the journal's transaction step,
// saved and read back, and the stored trade is compared with the dialog's own preview.
#include "kestrava/journal/journal_actions.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/records/record_texts.h"
#include "kestrava/ui/records/stock_transaction_dialog.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "trade/trade_pl.h"
#include "find_child.h"
#include "warning_log.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace kestrava;

using trade::TradeRecord;

namespace {

struct Average {
    const char* name;
    std::optional<double> value;
};

// A long or short position of 100 shares; each move is told for the long side and mirrored for the
// short one (a sale grows a short).
struct Move {
    const char* name;
    bool adds;  // in the position's own direction
    double shares;
    double price;
};

const Average AVERAGES[] = {
    {"missing", std::nullopt},
    {"zero", 0.0},
    {"not a number", std::numeric_limits<double>::quiet_NaN()},
    {"stored", 8.0},
};

const Move MOVES[] = {
    {"grow", true, 100, 10},
    {"reduce", false, 40, 12},
    {"flatten", false, 100, 12},
    {"cross", false, 150, 12},
};

// The text after `label` on its line of the preview.
QString preview_row(const QString& preview, const QString& label)
{
    for (const QString& line : preview.split(QLatin1Char('\n'))) {
        if (line.startsWith(label)) {
            return line.mid(label.size()).trimmed();
        }
    }
    return QStringLiteral("<no row ") + label + QStringLiteral(">");
}

}  // namespace

TEST(StockTransactionAgreement, TheJournalStoresWhatTheDialogProjected)
{
    QTemporaryDir dir;
    TradeStore store(dir.filePath(QStringLiteral("trade_journal.json")));
    int n = 0;
    for (const char* side : {"long", "short"}) {
        for (const Average& average : AVERAGES) {
            for (const Move& move : MOVES) {
                SCOPED_TRACE(std::string(side) + ", average " + average.name + ", " + move.name);
                TradeRecord trade;
                trade.trade_id = QStringLiteral("t%1").arg(++n);
                trade.symbol = QStringLiteral("ACME");
                trade.stock_position_side = QString::fromLatin1(side);
                trade.stock_quantity = 100.0;
                trade.stock_entry_price = average.value;
                const bool buys = (std::string(side) == "long") == move.adds;
                const QString action = buys ? QStringLiteral("buy") : QStringLiteral("sell");

                Warnings warnings;
                StockTransactionDialog dialog(trade, nullptr, warnings.prompts());
                child<ChoiceButtonGroup>(dialog, "actionButtons")->set_current_value(action);
                child<QDoubleSpinBox>(dialog, "sharesSpin")->setValue(move.shares);
                child<QDoubleSpinBox>(dialog, "priceSpin")->setValue(move.price);
                const QString preview = child<QTextBrowser>(dialog, "previewBrowser")->toPlainText();
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                ASSERT_EQ(dialog.result(), QDialog::Accepted);

                TradeRecord applied = trade;
                journal::apply_stock_transaction(applied, dialog.payload());
                store.upsert_trade(applied);
                const std::optional<TradeRecord> stored = store.get_trade(applied.trade_id);
                ASSERT_TRUE(stored);

                const QString shown_position = preview_row(preview, QStringLiteral("New Position:"));
                EXPECT_EQ(shown_position, journal::stock_position_text(journal::stock_signed_quantity(*stored, true)));
                EXPECT_EQ(stored->is_closed(), shown_position == QStringLiteral("Flat"));
                const QString shown_average = preview_row(preview, QStringLiteral("Average Cost Change:"));
                if (!stored->is_closed()) {
                    EXPECT_TRUE(
                        shown_average.endsWith(QStringLiteral("→ ") + records::price_text(stored->stock_entry_price)))
                        << shown_average.toStdString();
                }
                const Json& entry = stored->journal_entries.back().payload;
                const std::optional<double> stored_realized = base::safe_float(base::json_member(entry, "realized_pl"));
                EXPECT_EQ(preview_row(preview, QStringLiteral("Estimated Realized P/L on Closed Shares:")),
                          records::signed_money_text(stored_realized));

                // The figures themselves, not only their two-decimal texts.
                const journal::StockProjection projected =
                    journal::project_stock_transaction(trade, action, move.shares, move.price);
                EXPECT_EQ(projected.ends_flat(), stored->is_closed());
                EXPECT_EQ(projected.realized, stored_realized);
                if (!projected.ends_flat()) {
                    EXPECT_EQ(projected.new_avg, stored->stock_entry_price);
                    EXPECT_DOUBLE_EQ(projected.new_signed, journal::stock_signed_quantity(*stored, true));
                } else {
                    // The closed trade's result is what the dialog said it would realize.
                    ASSERT_TRUE(projected.realized);
                    EXPECT_EQ(trade::stock_realized_pl(*stored), projected.realized);
                }
            }
        }
    }
}

// The average a purchase leaves: the price stands in for an average that is missing, zero or not
// a number, so 100 more at 10 leave 10; a stored 8 leaves 9. Both windows show these figures.
TEST(StockTransactionAgreement, AMissingZeroOrUnreadableAverageCountsAsThePrice)
{
    struct Case {
        std::optional<double> average;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, 10.0}, {0.0, 10.0}, {std::numeric_limits<double>::quiet_NaN(), 10.0}, {8.0, 9.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.average ? std::to_string(*c.average) : std::string("missing"));
        TradeRecord trade;
        trade.stock_quantity = 100.0;
        trade.stock_entry_price = c.average;
        Warnings warnings;
        StockTransactionDialog dialog(trade, nullptr, warnings.prompts());
        child<QDoubleSpinBox>(dialog, "sharesSpin")->setValue(100);
        child<QDoubleSpinBox>(dialog, "priceSpin")->setValue(10);
        EXPECT_TRUE(preview_row(child<QTextBrowser>(dialog, "previewBrowser")->toPlainText(),
                                QStringLiteral("Average Cost Change:"))
                        .endsWith(QStringLiteral("→ ") + records::price_text(c.expected)));
        journal::apply_stock_transaction(trade, dialog.payload());
        ASSERT_TRUE(trade.stock_entry_price);
        EXPECT_DOUBLE_EQ(*trade.stock_entry_price, c.expected);
    }
}
