/*
 * Drives a ReportsDialog over a journal file in a temporary folder and compares its cards, tables,
 * buttons and exports with figures worked out from that journal, then calls the value formatters
 * directly. The fixture writes the journal and points the data folder at the temporary one; each
 * dialog test then builds a TradeStore on a path and a dialog on that store. Widgets are reached
 * by object name through small finder functions, so those names are part of what is tested. Where
 * prompts are replaced, they record into the fixture's lists and take their answer from next_path,
 * which has to be set before the button is clicked.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include "base/json_io.h"
#include "shared/widgets/external_links.h"
#include "support/scoped_site_address.h"
#include "shared/theme.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/reports/report_formatters.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/settings/app_style_apply.h"

using kestrava::ReportsDialog;

namespace {

// Four closed stock trades whose symbols realize -5, 9, 10 and 100 dollars, one active option
// trade, and one watchlist idea.
Json fixture_journal()
{
    // Many expected texts below are worked out from these six trades, so a change here moves them
    // too. Realized P/L is -5 + 9 + 10 + 100 = 114, three wins in four closed trades give 75.0%,
    // and four theses in six trades give 66.7%.
    Json trades = Json::array();
    const std::pair<const char*, double> closed[] = {{"LOSS", -5.0}, {"NINE", 9.0}, {"TEN", 10.0}, {"HUND", 100.0}};
    int day = 1;
    for (const auto& [symbol, pl] : closed) {
        // With one share bought at 100, the exit price of 100 + pl makes the realized result equal
        // pl itself. The dates are built with a literal zero before the day, which holds for days
        // 1 to 9. Opening on March n and closing on April n makes each hold exactly 31 days, and
        // all four closes fall in one month.
        trades.push_back({{"trade_id", std::string("t-") + symbol},
                          {"asset_type", "stock"},
                          {"symbol", symbol},
                          {"status", "closed"},
                          {"opened_at", "2024-03-0" + std::to_string(day) + "T10:00:00Z"},
                          {"closed_at", "2024-04-0" + std::to_string(day) + "T10:00:00Z"},
                          {"thesis_summary", "thesis"},
                          {"stock_quantity", 1.0},
                          {"stock_entry_price", 100.0},
                          {"stock_exit_price", 100.0 + pl}});
        ++day;
    }
    // The extra pair of braces around the leg makes option_legs an array holding one object. The
    // mark of 2.0 in option_marks belongs to that leg: bought at 1.5, two contracts, it is up (2.0
    // - 1.5) x 2 x 100 = 100 dollars.
    trades.push_back({{"trade_id", "t-opt"},
                      {"asset_type", "option"},
                      {"symbol", "SPY"},
                      {"status", "active"},
                      {"opened_at", "2024-05-01T10:00:00Z"},
                      {"option_legs",
                       {{{"side", "buy"},
                         {"contracts", 2},
                         {"right", "call"},
                         {"strike", 500.0},
                         {"expiration", "2099-01-16"},
                         {"entry_price", 1.5}}}},
                      {"live_snapshot", {{"option_marks", {2.0}}}}});
    // This trade has no prices, no close and no thesis. It counts among the rows and in the
    // coverage ratio, but adds nothing to realized or open P/L and leaves its symbol without a win
    // rate.
    trades.push_back({{"trade_id", "t-watch"},
                      {"asset_type", "stock"},
                      {"symbol", "IDEA"},
                      {"status", "watchlist"},
                      {"opened_at", "2024-06-01T10:00:00Z"}});
    return {{"version", 1}, {"updated_at", "2024-06-01T10:00:00Z"}, {"trades", trades}};
}

// Finds a table by object name at any depth below the dialog. The check is an EXPECT because an
// ASSERT can only be used in a function returning void; the name in its message tells which widget
// is absent before the caller uses the null pointer. The button and grid finders work the same
// way.
QTableView* table_of(const QWidget& dialog, const char* name)
{
    auto* table = dialog.findChild<QTableView*>(QString::fromLatin1(name));
    EXPECT_NE(table, nullptr) << name;
    return table;
}

QPushButton* button_of(const QWidget& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

QGridLayout* grid_of(const QWidget& dialog, const char* name)
{
    auto* grid = dialog.findChild<QGridLayout*>(QString::fromLatin1(name));
    EXPECT_NE(grid, nullptr) << name;
    return grid;
}

// Searches by type alone, so it relies on the dialog holding a single tab widget.
QTabWidget* tabs_of(const QWidget& dialog)
{
    return dialog.findChild<QTabWidget*>();
}

QLabel* title_of(const QWidget& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("titleLabel"), Qt::FindDirectChildrenOnly);
}

// Looks at direct children only, because the label in the card with the website buttons carries
// the same object name, subtitleLabel; a search through all levels could return that one instead.
QLabel* subtitle_of(const QWidget& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("subtitleLabel"), Qt::FindDirectChildrenOnly);
}

// Reads through the view's own model, so after sortByColumn a row number means the row as now
// ordered, not the order in which the rows were loaded.
QVariant cell_data(const QTableView* table, int row, int column, int role)
{
    return table->model()->index(row, column).data(role);
}

QString cell_text(const QTableView* table, int row, int column)
{
    return cell_data(table, row, column, Qt::DisplayRole).toString();
}

// A cell without a foreground still yields a colour here, since a default QBrush has one. To prove
// that a cell is uncoloured, test isValid() on the raw ForegroundRole data instead, as the
// alignment test does.
QColor foreground_of(const QTableView* table, int row, int column)
{
    return qvariant_cast<QBrush>(cell_data(table, row, column, Qt::ForegroundRole)).color();
}

struct Message {
    ReportsDialog::MessageKind kind;
    QString title;
    QString text;
};

// Gives each test its own temporary folder and journal. gtest builds a new fixture object per
// test, so the recorded messages, the chooser calls and next_path start empty every time. The
// environment variable, in contrast, belongs to the whole process, which is why its former value
// is kept and put back.
class ReportsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with an
        // unusable folder or a journal that was not written.
        ASSERT_TRUE(dir.isValid());
        previous_data_dir = qgetenv("KESTRAVA_DATA_DIR");
        // Moves the data folder under the temporary one; the export tests expect the chooser to
        // start in data/exports below it. The data folder does not exist yet at this point, so
        // writing the journal has to create it.
        qputenv("KESTRAVA_DATA_DIR", dir.filePath("data").toUtf8());
        journal_path = dir.filePath("data/trade_journal.json");
        ASSERT_TRUE(base::write_json_file_atomic(journal_path, fixture_journal()));
    }
    void TearDown() override { qputenv("KESTRAVA_DATA_DIR", previous_data_dir); }

    // Replaces the dialog's message boxes and file chooser by lambdas that return at once, so a
    // click runs to its end without a modal window. The kind of a message is taken from which
    // prompt was called. The lambdas hold this, so the dialog must not outlive the fixture; the
    // tests keep it as a local variable.
    void attach_hooks(ReportsDialog& dialog)
    {
        shared::UiPrompts prompts;
        prompts.information = [this](QWidget*, const QString& title, const QString& text) {
            messages.push_back({ReportsDialog::MessageKind::Information, title, text});
        };
        prompts.warning = [this](QWidget*, const QString& title, const QString& text) {
            messages.push_back({ReportsDialog::MessageKind::Warning, title, text});
        };
        prompts.save_file = [this](QWidget*, const QString& caption, const QString& start, const QString& filters) {
            chooser_calls.push_back({caption, start, filters});
            // An empty path stands for a cancelled chooser. That is the state a test starts in,
            // and clearing next_path brings it back.
            return next_path;
        };
        dialog.set_prompts(prompts);
    }

    static QStringList column_texts(QTableView* table, int column)
    {
        QStringList texts;
        for (int r = 0; r < table->model()->rowCount(); ++r) {
            texts << cell_text(table, r, column);
        }
        return texts;
    }

    // Picks the value label by its object name, metricLabel, rather than by its place in the card.
    // The index counts cards in the order they were added to the grid. A card without such a label
    // gives an empty string, which then fails the comparison in the test.
    static QString card_value(QGridLayout* grid, int index)
    {
        QWidget* card = grid->itemAt(index)->widget();
        const QList<QLabel*> labels = card->findChildren<QLabel*>();
        for (QLabel* label : labels) {
            if (label->objectName() == QStringLiteral("metricLabel")) {
                return label->text();
            }
        }
        return {};
    }

    QTemporaryDir dir;
    QByteArray previous_data_dir;
    QString journal_path;
    std::vector<Message> messages;
    std::vector<QStringList> chooser_calls;
    QString next_path;
};

}  // namespace

TEST_F(ReportsDialogTest, ShowsCardsAndTablesOfTheJournal)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    EXPECT_EQ(dialog.windowTitle(), "Reports & Stats");
    EXPECT_EQ(dialog.subtitle_text(), "6 trades loaded from trade_journal.json");
    // Fatal, because tabText() on a tab that is not there would just return an empty text and hide
    // the real cause. The card counts below are fatal for a stronger reason: card_value() uses
    // itemAt() without checking for null.
    ASSERT_EQ(tabs_of(dialog)->count(), 4);
    EXPECT_EQ(tabs_of(dialog)->tabText(0), "Dashboard");
    EXPECT_EQ(tabs_of(dialog)->tabText(3), "Options");

    ASSERT_EQ(grid_of(dialog, "metricGrid")->count(), 12);
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 0), "6");        // Rows
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 3), "4");        // Closed
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 4), "$114.00");  // Realized P/L
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 5), "$100.00");  // Open P/L: (2.0 - 1.5) x 2 x 100
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 7), "75.0%");    // Win Rate
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 11), "31.0d");   // Avg Hold
    ASSERT_EQ(grid_of(dialog, "qualityGrid")->count(), 4);
    EXPECT_EQ(card_value(grid_of(dialog, "qualityGrid"), 0), "66.7%");

    // All four closes fall in April 2024, so the month table has one row, and its column 4 carries
    // the full 114 dollars.
    EXPECT_EQ(column_texts(table_of(dialog, "monthlyTable"), 0), QStringList({"2024-04"}));
    EXPECT_EQ(column_texts(table_of(dialog, "monthlyTable"), 4), QStringList({"$114.00"}));
    EXPECT_EQ(table_of(dialog, "optionsTable")->model()->rowCount(), 1);
    EXPECT_EQ(cell_text(table_of(dialog, "optionsTable"), 0, 7), "2");
    EXPECT_EQ(foreground_of(table_of(dialog, "optionsTable"), 0, 10).name(), "#46d08f");
    // SPY's open 100.00 ties HUND's realized 100.00; the newer trade comes first in the journal.
    EXPECT_EQ(column_texts(table_of(dialog, "winnersTable"), 0), QStringList({"SPY", "HUND", "TEN", "NINE", "LOSS"}));
    EXPECT_EQ(column_texts(table_of(dialog, "losersTable"), 0).first(), "LOSS");
    EXPECT_EQ(table_of(dialog, "auditTable")->model()->columnCount(), 5);
    EXPECT_TRUE(table_of(dialog, "strategyTable")->isSortingEnabled());
    EXPECT_EQ(table_of(dialog, "monthlyTable")->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Reload twice: still twelve and four cards.
    button_of(dialog, "reloadButton")->click();
    button_of(dialog, "reloadButton")->click();
    EXPECT_EQ(grid_of(dialog, "metricGrid")->count(), 12);
    EXPECT_EQ(grid_of(dialog, "qualityGrid")->count(), 4);
}

// Starts from a path where no file has been written, so the store has to treat an absent journal
// as one with no trades. The table then has one row of text spanning all columns, and sorting
// stays off while that row stands in for data.
TEST_F(ReportsDialogTest, EmptyJournalShowsNoRowsLinesAndIsNotSortable)
{
    kestrava::TradeStore store(dir.filePath("empty/trade_journal.json"));
    ReportsDialog dialog(store, kestrava::UiSettings{QStringLiteral("dark_night"), 1.0});
    EXPECT_EQ(dialog.subtitle_text(), "0 trades loaded from trade_journal.json");
    // A sum over no trades is zero and shows as money, while an average over no trades has no
    // value and shows as a dash: card 4 is the realized sum and card 8 the average win.
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 4), "$0.00");
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 8), "-");
    for (QTableView* table : {table_of(dialog, "monthlyTable"), table_of(dialog, "symbolTable"),
                              table_of(dialog, "auditTable"), table_of(dialog, "optionsTable")}) {
        ASSERT_EQ(table->model()->rowCount(), 1);
        EXPECT_EQ(cell_text(table, 0, 0), "No rows yet.");
        EXPECT_EQ(table->columnSpan(0, 0), table->model()->columnCount());
        EXPECT_FALSE(table->isSortingEnabled());
    }
}

// Compared as text, $9.00 would come after $100.00, because the character 9 is greater than 1. The
// amounts 9, 10 and 100 were chosen so that text order and number order differ, and the loss
// checks that the minus sign counts.
TEST_F(ReportsDialogTest, MoneyColumnsSortByNumberNotText)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    QTableView* table = table_of(dialog, "symbolTable");
    const int realized_column = 7;
    // Confirms that column 7 is still the realized amount before it is sorted, so that a moved
    // column fails here rather than as a puzzling order further down. The two $0.00 rows expected
    // next are SPY and IDEA, which have no closed trade.
    ASSERT_EQ(table->model()->headerData(realized_column, Qt::Horizontal).toString(), "Realized P/L");
    table->sortByColumn(realized_column, Qt::AscendingOrder);
    EXPECT_EQ(column_texts(table, realized_column),
              QStringList({"$-5.00", "$0.00", "$0.00", "$9.00", "$10.00", "$100.00"}));
    table->sortByColumn(realized_column, Qt::DescendingOrder);
    EXPECT_EQ(column_texts(table, 0).first(), "HUND");
    EXPECT_EQ(column_texts(table, 0).last(), "LOSS");

    // Percentages too: a win rate of 100.0% sorts above 0.0%, and the dash of "no rate" below both.
    table->sortByColumn(5, Qt::AscendingOrder);
    EXPECT_EQ(column_texts(table, 5), QStringList({"-", "-", "0.0%", "100.0%", "100.0%", "100.0%"}));
}

// Goes through the outcomes of an export in turn: cancelled, written, and failed. The lists keep
// growing over the clicks, so the first entries are checked by index and the later messages
// through back().
TEST_F(ReportsDialogTest, ExportsThroughTheInjectedFileChooser)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    attach_hooks(dialog);

    // Cancel: nothing written, nothing shown.
    button_of(dialog, "exportTradesButton")->click();
    ASSERT_EQ(chooser_calls.size(), 1u);
    EXPECT_EQ(chooser_calls[0][0], "Save Kestrava Export");
    EXPECT_EQ(chooser_calls[0][1], QDir(dir.filePath("data/exports")).filePath("kestrava_trades.csv"));
    EXPECT_EQ(chooser_calls[0][2], "CSV files (*.csv);;All files (*)");
    EXPECT_TRUE(messages.empty());

    // The out folder does not exist before this click, so the export has to create it for the file
    // check below to pass. The message counts rows of the exported kind: the journal holds one
    // option trade with one leg, hence 1.
    next_path = dir.filePath("out/legs.csv");
    button_of(dialog, "exportOptionsButton")->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, ReportsDialog::MessageKind::Information);
    EXPECT_EQ(messages[0].title, "Export Complete");
    EXPECT_EQ(messages[0].text, "Exported 1 option legs rows to:\n" + QDir::toNativeSeparators(next_path));
    EXPECT_TRUE(QFile::exists(next_path));
    EXPECT_TRUE(chooser_calls[1][1].endsWith("kestrava_option_legs.csv"));

    next_path = dir.filePath("summary.csv");
    button_of(dialog, "exportSummaryButton")->click();
    EXPECT_EQ(messages.back().text, "Exported 24 report summary rows to:\n" + QDir::toNativeSeparators(next_path));

    // A target behind a file: "Export Failed" with the error's text; the window is unchanged.
    QFile blocker(dir.filePath("blocker"));
    // A file where a folder is needed makes the write fail whatever rights the user running the
    // test has, which a read-only folder would not do for an administrator.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    next_path = dir.filePath("blocker/trades.csv");
    button_of(dialog, "exportJournalButton")->click();
    EXPECT_EQ(messages.back().kind, ReportsDialog::MessageKind::Warning);
    EXPECT_EQ(messages.back().title, "Export Failed");
    EXPECT_FALSE(messages.back().text.isEmpty());
    EXPECT_EQ(grid_of(dialog, "metricGrid")->count(), 12);
}

TEST_F(ReportsDialogTest, SiblingButtonsHiddenWithoutASiteAddress)
{
    ScopedSiteAddress none("");
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    // The dialog is never shown here, so isVisible() would be false for every button and prove
    // nothing. isHidden() is true for a child only when it was hidden itself, not when its parent
    // is merely not on screen yet.
    EXPECT_TRUE(button_of(dialog, "exploreButton")->isHidden());
    EXPECT_TRUE(button_of(dialog, "websiteButton")->isHidden());
}

TEST_F(ReportsDialogTest, LinksThatCannotOpenAreReported)
{
    ScopedSiteAddress site(TEST_SITE);
    std::vector<QUrl> opened;
    // The replacement opener notes the address and returns false, which the dialog has to take as
    // a failed opening and report. No browser starts. The call returns the opener that was in
    // place so that it can be restored.
    const shared::ExternalUrlOpener previous = shared::set_external_url_opener([&](const QUrl& url) {
        opened.push_back(url);
        return false;
    });
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    attach_hooks(dialog);
    EXPECT_EQ(button_of(dialog, "exploreButton")->text(), "Explore Vantrelisk");
    button_of(dialog, "exploreButton")->click();
    button_of(dialog, "websiteButton")->click();
    // Restored before the fatal checks, since a failing ASSERT leaves the function at once. The
    // lambda refers to the local vector opened, and a later test that used it after this function
    // had ended would write to a dead object.
    shared::set_external_url_opener(previous);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened, std::vector<QUrl>({QUrl(TEST_SITE + "/features.html"), QUrl(TEST_SITE)}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Open Link");
    EXPECT_EQ(messages[0].text, "Could not open the Vantrelisk page:\n" + opened[0].toString());
    EXPECT_TRUE(messages[1].text.startsWith("Could not open the Vantrelisk website:\n"));
}

// Scaled sizes are cut to whole pixels, not rounded: a margin of 12 x 1.4 = 16.8 becomes 16, and a
// row of 28 x 1.4 = 39.2 becomes 39.
TEST_F(ReportsDialogTest, SizesFollowTheScale)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog large(store, kestrava::UiSettings{QStringLiteral("dark_graphite"), 1.4});
    EXPECT_EQ(large.minimumSize(), QSize(1540, 1064));
    EXPECT_EQ(large.layout()->contentsMargins().left(), 16);
    EXPECT_EQ(large.layout()->spacing(), 14);
    EXPECT_EQ(table_of(large, "monthlyTable")->verticalHeader()->defaultSectionSize(), 39);
    ReportsDialog odd(store, kestrava::UiSettings{QStringLiteral("dark_graphite"), 1.15});
    // 760 x 1.15 would be 874 on paper, but 1.15 has no exact binary form and the product comes
    // out just below 874, so cutting it gives 873. Rounding would break this line while leaving
    // most of the other sizes as they are.
    EXPECT_EQ(odd.minimumSize().height(), 873);
    // Qt returns an invalid QVariant for a dynamic property that was never set, so this says the
    // button has no kind at all, unlike the secondary ones.
    EXPECT_EQ(button_of(large, "exportSummaryButton")->property("kind"), QVariant());
    EXPECT_EQ(button_of(large, "reloadButton")->property("kind").toString(), "secondary");
}

// The sign stands after the dollar symbol and survives rounding, so -0.004 prints as $-0.00.
// Missing or unreadable input gives a dash, except for whole numbers, where it gives 0. Text
// holding a number is read with the blanks around it ignored, but a thousands comma makes it
// unreadable.
TEST(ReportFormatters, ValueFormatsAndTones)
{
    EXPECT_EQ(kestrava::fmt_report_money(Json(1234.5)), "$1,234.50");
    EXPECT_EQ(kestrava::fmt_report_money(Json(-1234.5)), "$-1,234.50");
    EXPECT_EQ(kestrava::fmt_report_money(Json(-0.004)), "$-0.00");
    EXPECT_EQ(kestrava::fmt_report_money(Json(nullptr)), "-");
    EXPECT_EQ(kestrava::fmt_report_pct(Json(62.5)), "62.5%");
    EXPECT_EQ(kestrava::fmt_report_pct(Json(100)), "100.0%");
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Ordinary rounding away
    // from zero would give 3 for the first.
    EXPECT_EQ(kestrava::fmt_report_int(Json(2.5)), "2");
    EXPECT_EQ(kestrava::fmt_report_int(Json(3.5)), "4");
    EXPECT_EQ(kestrava::fmt_report_int(Json(1234.4)), "1,234");
    EXPECT_EQ(kestrava::fmt_report_int(Json(nullptr)), "0");
    EXPECT_EQ(kestrava::fmt_report_number(Json(1234.5)), "1,234.50");
    EXPECT_EQ(kestrava::fmt_report_days(Json(12.46)), "12.5d");
    EXPECT_EQ(kestrava::fmt_report_days(Json(" 3 ")), "3.0d");
    EXPECT_EQ(kestrava::fmt_report_money(Json("1,000")), "-");
    EXPECT_EQ(kestrava::format_report_value(Json(0), kestrava::ReportValueKind::Text), "-");
    EXPECT_EQ(kestrava::format_report_value(Json("  x "), kestrava::ReportValueKind::Text), "x");
    // The tone comes from the unrounded value, so 0.004 is good although it prints as $0.00.
    // Values very close to zero have no tone: 0.0000005 is neutral here, while the test of edge
    // values has -0.000001 as bad.
    EXPECT_EQ(kestrava::report_tone(Json(0.004)), "good");
    EXPECT_EQ(kestrava::report_tone(Json(-0.004)), "bad");
    EXPECT_EQ(kestrava::report_tone(Json(0.0000005)), "");
}

namespace {

// Texts of one card: caption, value, detail, and the value's own style sheet.
QStringList card_texts(QGridLayout* grid, int index)
{
    QWidget* card = grid->itemAt(index)->widget();
    QStringList texts;
    for (int i = 0; i < card->layout()->count(); ++i) {
        // Relies on a card's layout holding nothing but labels, because the result of the cast is
        // used without a null check. The texts come in layout order, with the value at position 1;
        // its style sheet goes last and is empty for a card without a tone.
        texts << qobject_cast<QLabel*>(card->layout()->itemAt(i)->widget())->text();
    }
    texts << qobject_cast<QLabel*>(card->layout()->itemAt(1)->widget())->styleSheet();
    return texts;
}

// Takes the table's parent as its section frame and the first item of that frame's layout as the
// heading. The result joins both, as in detailCard:Top Winners, so one comparison covers the
// frame's name and its title; a first item that is no label leaves the part after the colon empty.
QString section_title_of(QTableView* table)
{
    QWidget* frame = table->parentWidget();
    auto* label = qobject_cast<QLabel*>(frame->layout()->itemAt(0)->widget());
    return frame->objectName() + ":" + (label ? label->text() : QString());
}

}  // namespace

TEST_F(ReportsDialogTest, EmptyJournalCardsShowDashesZerosAndFixedTones)
{
    kestrava::TradeStore store(dir.filePath("empty/trade_journal.json"));
    // "dark_night" counts as a light theme: gains and losses take the light colours.
    ReportsDialog dialog(store, kestrava::UiSettings{QStringLiteral("dark_night"), 1.0});
    const QString good = "color: #0a7d12;";
    const QString bad = "color: #b00020;";
    // Each row lists caption, value, detail and style, in the order card_texts() returns them.
    // Average win and average loss keep their colours even when they show a dash, and Missing
    // Review stays in the loss colour at zero; the money cards have no colour while their amount
    // is zero.
    const QStringList summary[] = {
        {"Rows", "0", "All saved trades", ""},
        {"Active", "0", "Currently open", ""},
        {"Watchlist", "0", "Tracked ideas", ""},
        {"Closed", "0", "Completed trades", ""},
        {"Realized P/L", "$0.00", "Closed trades", ""},
        {"Open P/L", "$0.00", "Live/last known marks", ""},
        {"Known Total", "$0.00", "Realized plus open", ""},
        {"Win Rate", "-", "Closed trades with P/L", ""},
        {"Avg Win", "-", "Winning trades", good},
        {"Avg Loss", "-", "Losing trades", bad},
        {"Expectancy", "-", "Average closed P/L", ""},
        {"Avg Hold", "-", "Closed trade hold", ""},
    };
    ASSERT_EQ(grid_of(dialog, "metricGrid")->count(), 12);
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(card_texts(grid_of(dialog, "metricGrid"), n), summary[n]) << n;
        // The cards fill the grid four to a row, from left to right: card 5, Open P/L, belongs in
        // row 5 / 4 = 1 and column 5 % 4 = 1. Starting row and column at -1 keeps a position that
        // was never filled in from passing as the first cell.
        int row = -1, column = -1, row_span = 0, column_span = 0;
        grid_of(dialog, "metricGrid")->getItemPosition(n, &row, &column, &row_span, &column_span);
        EXPECT_EQ(row, n / 4);
        EXPECT_EQ(column, n % 4);
    }
    const QStringList quality[] = {
        {"Thesis Coverage", "-", "0 with thesis", ""},
        {"Journal Coverage", "-", "0 with entries", ""},
        {"Review Coverage", "-", "0 reviewed", ""},
        {"Missing Review", "0", "Trades needing review notes", bad},
    };
    ASSERT_EQ(grid_of(dialog, "qualityGrid")->count(), 4);
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(card_texts(grid_of(dialog, "qualityGrid"), n), quality[n]) << n;
    }
    EXPECT_EQ(foreground_of(table_of(dialog, "monthlyTable"), 0, 0).name(),
              shared::theme_palette(QStringLiteral("dark_night")).value(QStringLiteral("muted")));

    // The next reload with rows turns sorting on and drops the no-rows line and its span.
    ASSERT_TRUE(base::write_json_file_atomic(store.path(), fixture_journal()));
    // The file was written after the dialog had been built, so the rows can only come from this
    // click. It takes the same window from no data to data, where a span or a disabled sort left
    // over from the earlier state would show.
    button_of(dialog, "reloadButton")->click();
    EXPECT_TRUE(table_of(dialog, "monthlyTable")->isSortingEnabled());
    EXPECT_EQ(table_of(dialog, "monthlyTable")->columnSpan(0, 0), 1);
    EXPECT_EQ(card_texts(grid_of(dialog, "metricGrid"), 4),
              QStringList({"Realized P/L", "$114.00", "Closed trades", good}));
}

TEST_F(ReportsDialogTest, FrameTabsSectionsButtonsAndSiblingCard)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    QStringList tabs;
    for (int i = 0; i < tabs_of(dialog)->count(); ++i) {
        tabs << tabs_of(dialog)->tabText(i);
    }
    EXPECT_EQ(tabs, QStringList({"Dashboard", "Performance", "Journal Quality", "Options"}));
    const std::pair<QTableView*, const char*> sections[] = {
        {table_of(dialog, "monthlyTable"), "Monthly Realized Performance"},
        {table_of(dialog, "winnersTable"), "Top Winners"},
        {table_of(dialog, "losersTable"), "Top Losers"},
        {table_of(dialog, "strategyTable"), "Strategy Performance"},
        {table_of(dialog, "symbolTable"), "Symbol Performance"},
        {table_of(dialog, "tagTable"), "Thesis Tags"},
        {table_of(dialog, "auditTable"), "Audit / Cleanup Leads"},
        {table_of(dialog, "optionsTable"), "Option Trades"}};
    for (const auto& [table, title] : sections) {
        EXPECT_EQ(section_title_of(table), QStringLiteral("detailCard:") + title);
    }
    EXPECT_EQ(title_of(dialog)->text(), "Reports & Stats");
    EXPECT_EQ(title_of(dialog)->objectName(), "titleLabel");
    EXPECT_EQ(subtitle_of(dialog)->objectName(), "subtitleLabel");

    // Winners left of losers in one row; the other sections span the page.
    dialog.show();
    // Positions and widths mean nothing until the layouts have run, which happens while the events
    // of the shown window are processed. x() and y() are measured from each widget's parent, so
    // these comparisons depend on the compared widgets sharing one.
    QApplication::processEvents();
    const QWidget* winners = table_of(dialog, "winnersTable")->parentWidget();
    const QWidget* losers = table_of(dialog, "losersTable")->parentWidget();
    EXPECT_EQ(winners->y(), losers->y());
    EXPECT_LT(winners->x(), losers->x());
    // The space between the two cards is what makes a full-width section strictly wider than the
    // sum of both.
    EXPECT_GT(table_of(dialog, "monthlyTable")->parentWidget()->width(), winners->width() + losers->width());

    // Header buttons in order, the Options page's two buttons at the right of their row.
    const QStringList expected_buttons{"Reload", "Export Report CSV", "Export Trades CSV"};
    QStringList header_buttons;
    for (QPushButton* b : {button_of(dialog, "reloadButton"), button_of(dialog, "exportSummaryButton"),
                           button_of(dialog, "exportTradesButton")}) {
        header_buttons << b->text();
    }
    EXPECT_EQ(header_buttons, expected_buttons);
    EXPECT_LT(button_of(dialog, "reloadButton")->x(), button_of(dialog, "exportSummaryButton")->x());
    EXPECT_LT(button_of(dialog, "exportSummaryButton")->x(), button_of(dialog, "exportTradesButton")->x());
    EXPECT_EQ(button_of(dialog, "exportJournalButton")->text(), "Export Journal CSV");
    EXPECT_EQ(button_of(dialog, "exportOptionsButton")->text(), "Export Option Legs CSV");
    EXPECT_EQ(button_of(dialog, "exportJournalButton")->property("kind").toString(), "secondary");
    EXPECT_EQ(button_of(dialog, "exportOptionsButton")->property("kind").toString(), "secondary");
    EXPECT_EQ(button_of(dialog, "exportTradesButton")->property("kind").toString(), "secondary");

    QWidget* card = button_of(dialog, "exploreButton")->parentWidget();
    EXPECT_EQ(card->objectName(), "detailCard");
    QStringList card_labels;
    for (QLabel* label : card->findChildren<QLabel*>()) {
        card_labels << label->objectName() + ":" + label->text();
    }
    EXPECT_EQ(card_labels,
              QStringList({"sectionLabel:Seeing a pattern worth pushing further into Vantrelisk?",
                           "subtitleLabel:Kestrava shows what happened. The full Vantrelisk app adds pre-trade "
                           "analysis, paper trading, and broader workflow depth."}));
    EXPECT_EQ(button_of(dialog, "exploreButton")->property("kind"), QVariant());
    EXPECT_EQ(button_of(dialog, "websiteButton")->text(), "Visit Website");
    EXPECT_EQ(button_of(dialog, "websiteButton")->property("kind").toString(), "secondary");
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    // Compares the whole set of standard buttons, so adding another one next to Close fails too.
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Close);
    dialog.hide();
}

TEST_F(ReportsDialogTest, CellsAlignNumbersRightAndColourOnlyMoney)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    QTableView* table = table_of(dialog, "optionsTable");
    QStringList headers;
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        headers << table->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, QStringList({"Trade ID", "Symbol", "Status", "Strategy", "Legs", "Open", "Closed", "Contracts",
                                    "Calls", "Puts", "Known P/L"}));
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        // Comparing the alignment test with c >= 4 checks both directions at once: the columns
        // from Legs onwards must be right-aligned and the four text columns before them must not
        // be. The next line does the same for colour, where column 10, the P/L, is the one allowed
        // to have it.
        EXPECT_EQ(cell_data(table, 0, c, Qt::TextAlignmentRole).toInt() == right, c >= 4) << c;
        EXPECT_EQ(cell_data(table, 0, c, Qt::ForegroundRole).isValid(), c == 10) << c;
    }
    // A loss in the losers table takes the dark theme's loss colour; its text cells stay uncoloured.
    const int last = table_of(dialog, "losersTable")->model()->rowCount() - 1;
    ASSERT_EQ(cell_text(table_of(dialog, "losersTable"), 0, 0), "LOSS");
    EXPECT_EQ(cell_text(table_of(dialog, "losersTable"), 0, 3), "$-5.00");
    EXPECT_EQ(foreground_of(table_of(dialog, "losersTable"), 0, 3).name(), "#ff6b7a");
    EXPECT_FALSE(cell_data(table_of(dialog, "losersTable"), last, 0, Qt::ForegroundRole).isValid());
    // Column 4, the realized amount, takes up the spare width, so its size depends on the window
    // and not on its content.
    EXPECT_EQ(table_of(dialog, "monthlyTable")->horizontalHeader()->sectionResizeMode(4), QHeaderView::Stretch);
    // The other columns are sized once, from their header and their widest cells.
    QHeaderView* monthly_header = table_of(dialog, "monthlyTable")->horizontalHeader();
    EXPECT_EQ(monthly_header->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_GE(monthly_header->sectionSize(0), monthly_header->sectionSizeHint(0));
    EXPECT_EQ(table_of(dialog, "monthlyTable")->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table_of(dialog, "monthlyTable")->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(table_of(dialog, "monthlyTable")->showGrid());
    EXPECT_TRUE(table_of(dialog, "monthlyTable")->alternatingRowColors());
    EXPECT_FALSE(table_of(dialog, "monthlyTable")->verticalHeader()->isVisible());
}

TEST_F(ReportsDialogTest, WindowSizesMarginsAndRowHeightAtEachScale)
{
    struct Case {
        double scale;
        QSize minimum;
        QSize size;
        int margin;
        int spacing;
        int row_height;
    };
    // The last case shows the base sizes, since a scale of 0.0 gives the same window as no
    // scaling. The others follow from them by cutting: at 0.8 the margin is 12 x 0.8 = 9.6, so 9,
    // and the row height is 28 x 0.8 = 22.4, so 22.
    const Case cases[] = {{1.4, {1540, 1064}, {1792, 1204}, 16, 14, 39},
                          {0.8, {880, 608}, {1024, 688}, 9, 8, 22},
                          {0.0, {1100, 760}, {1280, 860}, 12, 10, 28}};
    kestrava::TradeStore store(journal_path);
    for (const Case& c : cases) {
        ReportsDialog dialog(store, kestrava::UiSettings{QStringLiteral("dark_graphite"), c.scale});
        EXPECT_EQ(dialog.minimumSize(), c.minimum) << c.scale;
        EXPECT_EQ(dialog.size(), c.size) << c.scale;
        EXPECT_EQ(dialog.layout()->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin)) << c.scale;
        EXPECT_EQ(dialog.layout()->spacing(), c.spacing) << c.scale;
        EXPECT_EQ(table_of(dialog, "optionsTable")->verticalHeader()->defaultSectionSize(), c.row_height) << c.scale;
    }
}

TEST(ReportFormatters, EdgeValuesOfEveryKind)
{
    using K = kestrava::ReportValueKind;
    struct Case {
        Json value;
        K kind;
        const char* text;
    };
    // The kinds differ on zero and on empty input. Zero is a real amount for money and percentages
    // but counts as nothing for text, as do false and blanks; an empty string gives 0 as a whole
    // number and a dash as money. As text, 1.0 keeps its decimal while the integer 12 has none.
    const Case cases[] = {
        {Json(0), K::Money, "$0.00"},
        {Json(0.0000005), K::Money, "$0.00"},
        {Json(-1234567.891), K::Money, "$-1,234,567.89"},
        {Json(-123.0), K::Money, "$-123.00"},
        {Json(""), K::Money, "-"},
        {Json("abc"), K::Pct, "-"},
        {Json("nan"), K::Pct, "-"},
        {Json(0), K::Pct, "0.0%"},
        {Json(" 62.5 "), K::Pct, "62.5%"},
        {Json(""), K::Int, "0"},
        {Json(-2.5), K::Int, "-2"},
        {Json(1234567.0), K::Int, "1,234,567"},
        {Json(3), K::Days, "3.0d"},
        {Json(nullptr), K::Days, "-"},
        {Json(-1234.5), K::Number, "-1,234.50"},
        {Json(nullptr), K::Number, "-"},
        {Json(nullptr), K::Text, "-"},
        {Json("   "), K::Text, "-"},
        {Json(0.0), K::Text, "-"},
        {Json(false), K::Text, "-"},
        {Json(2.5), K::Text, "2.5"},
        {Json(1.0), K::Text, "1.0"},
        {Json("AAPL"), K::Text, "AAPL"},
        {Json(12), K::Text, "12"},
    };
    for (const Case& c : cases) {
        // The streamed value and kind name the failing row, as all cases share this one check.
        EXPECT_EQ(kestrava::format_report_value(c.value, c.kind), QString::fromUtf8(c.text))
            << c.value.dump() << " as " << static_cast<int>(c.kind);
    }
    EXPECT_EQ(kestrava::report_tone(Json(nullptr)), "");
    EXPECT_EQ(kestrava::report_tone(Json("5")), "good");
    // Together with the neutral 0.0000005 in the other test, this places the limit for a tone
    // above 0.0000005 and no higher than 0.000001.
    EXPECT_EQ(kestrava::report_tone(Json(-0.000001)), "bad");
    EXPECT_EQ(kestrava::report_tone(Json(0.0)), "");
}

TEST_F(ReportsDialogTest, ExportReadsTheJournalAfreshAndLeavesTheWindowAsItWas)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    attach_hooks(dialog);
    Json journal = fixture_journal();
    // Each erase shifts the rest down, so removing index 0 twice drops LOSS and NINE and leaves
    // four trades. The file now differs from what the dialog loaded: the export must count 4 while
    // the subtitle and the first card still say 6, until Reload is clicked.
    journal["trades"].erase(0);
    journal["trades"].erase(0);
    ASSERT_TRUE(base::write_json_file_atomic(journal_path, journal));

    next_path = dir.filePath("elsewhere/trades");  // no suffix is added
    button_of(dialog, "exportTradesButton")->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Exported 4 trades rows to:\n" + QDir::toNativeSeparators(next_path));
    EXPECT_TRUE(QFile::exists(next_path));
    EXPECT_EQ(dialog.subtitle_text(), "6 trades loaded from trade_journal.json");
    EXPECT_EQ(card_value(grid_of(dialog, "metricGrid"), 0), "6");

    // The next export starts in the exports folder again with its own name.
    next_path.clear();
    button_of(dialog, "exportSummaryButton")->click();
    ASSERT_EQ(chooser_calls.size(), 2u);
    EXPECT_EQ(chooser_calls[1][1], QDir(dir.filePath("data/exports")).filePath("kestrava_report_summary.csv"));
    // The cleared path cancelled this second chooser, so the count stays at the one message from
    // the first export.
    EXPECT_EQ(messages.size(), 1u);

    button_of(dialog, "reloadButton")->click();
    EXPECT_EQ(dialog.subtitle_text(), "4 trades loaded from trade_journal.json");
}

TEST_F(ReportsDialogTest, MessageBoxesShowTheirTextAsPlainText)
{
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    // Keeps the standard message boxes, which are under test here, and replaces just the file
    // chooser, which would otherwise wait for a person.
    shared::UiPrompts prompts = shared::UiPrompts::standard();
    prompts.save_file = [this](QWidget*, const QString&, const QString&, const QString&) { return next_path; };
    dialog.set_prompts(prompts);
    // A file in the way of a folder whose name reads like markup: the error names it as it is.
    const QString blocker = dir.filePath("<b>in the way");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    next_path = blocker + "/trades.csv";
    QString title, text;
    int format = -1;
    // The click further down does not return while the message box is open, so the look at the box
    // is queued beforehand and runs inside the box's own event loop. Closing the box there lets
    // the click return. If no box is found the variables keep their first values and the checks
    // fail.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            format = box->textFormat();
            box->close();
        }
    });
    button_of(dialog, "exportTradesButton")->click();
    EXPECT_EQ(title, "Export Failed");
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(blocker))) << text.toStdString();
    // With Qt's automatic text format, the tag in the folder name could be taken as rich text and
    // vanish from the message.
    EXPECT_EQ(format, Qt::PlainText);
}

// On a small screen every table keeps a few rows in view and the tab scrolls; on a large one the
// tables share the tab's height, with no empty band left below them.
TEST_F(ReportsDialogTest, TablesTakeTheFreeHeightOfEachTab)
{
    // A journal with rows enough to fill every table.
    Json journal = fixture_journal();
    // The remainders spread the trades over nine months, 2024-01 to 2024-09, and six strategies,
    // with thirty symbols of their own. Even numbers gain and odd ones lose, as in +2 for i = 2
    // and -3 for i = 3, so winners and losers both have plenty of rows. The month stays a single
    // digit, as the date text needs.
    for (int i = 0; i < 30; ++i) {
        journal["trades"].push_back({{"trade_id", std::string("x-") + std::to_string(i)},
                                     {"asset_type", "stock"},
                                     {"symbol", std::string("S") + std::to_string(i)},
                                     {"strategy", std::string("Plan ") + std::to_string(i % 6)},
                                     {"status", "closed"},
                                     {"opened_at", std::string("2024-0") + std::to_string(1 + i % 9) + "-01T10:00:00Z"},
                                     {"closed_at", std::string("2024-0") + std::to_string(1 + i % 9) + "-20T10:00:00Z"},
                                     {"stock_quantity", 1.0},
                                     {"stock_entry_price", 100.0},
                                     {"stock_exit_price", 100.0 + (i % 2 == 0 ? i : -i)}});
    }
    ASSERT_TRUE(base::write_json_file_atomic(journal_path, journal));
    // The style sheet belongs to the application, not to the dialog, so it is kept here and put
    // back at the end; otherwise the last case's scale would carry over into later tests.
    const QString sheet_before = qApp->styleSheet();
    struct Case {
        QSize screen;
        double scale;
    };
    const Case cases[] = {{{1024, 600}, 1.0}, {{1366, 768}, 1.0}, {{1366, 768}, 1.4}, {{1920, 1080}, 1.0}};
    kestrava::TradeStore store(journal_path);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width()) + "x" + std::to_string(c.screen.height()) + " at " +
                     std::to_string(c.scale));
        const kestrava::UiSettings ui{QStringLiteral("dark_graphite"), c.scale};
        kestrava::apply_app_style(qApp, ui);
        ReportsDialog dialog(store, ui);
        dialog.setMinimumSize(0, 0);  // as the screen guard lowers it on a small screen
        dialog.resize(c.screen);
        dialog.show();
        for (int t = 0; t < tabs_of(dialog)->count(); ++t) {
            SCOPED_TRACE(tabs_of(dialog)->tabText(t).toStdString());
            // A page that has not been shown may still have the sizes it was created with, so each
            // tab is brought to the front and its events processed before anything is measured.
            tabs_of(dialog)->setCurrentIndex(t);
            QApplication::processEvents();
            auto* area = qobject_cast<QScrollArea*>(tabs_of(dialog)->widget(t));
            ASSERT_NE(area, nullptr);
            QWidget* content = area->widget();
            int lowest = 0;
            for (QTableView* table : content->findChildren<QTableView*>()) {
                // Whole rows only, through integer division of the visible height without the
                // header. At scale 1.4 a row is 39 pixels high, so four rows need at least 156.
                const int rows_in_view = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
                EXPECT_GE(rows_in_view, 4) << table->height();
                // The table sits inside its section frame, so its bottom edge is translated into
                // the page's coordinates before it is compared with the others and with the page
                // height.
                lowest = std::max(lowest, table->mapTo(content, QPoint(0, table->height())).y());
            }
            // Below the lowest table only its card's and the page's margins remain.
            EXPECT_LE(content->height() - lowest, 24) << content->height() << " " << lowest;
            if (c.screen.height() >= 1080) {
                EXPECT_LE(content->height(), area->viewport()->height());  // all in view, no scrolling
            }
        }
    }
    qApp->setStyleSheet(sheet_before);
}

// A journal of many option trades: rows are never measured one by one (fixed row height), and a
// column still fits its widest number even when that row lies far beyond the rows measured.
TEST_F(ReportsDialogTest, LongTablesKeepFixedRowsAndFitTheirWidestNumber)
{
    Json journal = fixture_journal();
    for (int i = 0; i < 400; ++i) {
        // The last trade added has by far the largest numbers, and its symbol ZZZ sorts behind
        // S100 to S498 and SPY, so it lands in the bottom row. Its 900,000 contracts print much
        // wider than the 1 of the other added trades.
        const bool widest = i == 399;
        std::string symbol = "ZZZ";
        if (!widest) {
            symbol = "S";
            symbol += std::to_string(100 + i);
        }
        std::string id = "o-";
        id += std::to_string(i);
        journal["trades"].push_back({{"trade_id", id},
                                     {"asset_type", "option"},
                                     {"symbol", symbol},
                                     {"status", "active"},
                                     {"opened_at", "2024-05-01T10:00:00Z"},
                                     {"option_legs",
                                      {{{"side", "buy"},
                                        {"contracts", widest ? 900000 : 1},
                                        {"right", "call"},
                                        {"strike", 500.0},
                                        {"expiration", "2099-01-16"},
                                        {"entry_price", 1.5}}}},
                                     {"live_snapshot", {{"option_marks", {widest ? 99999.0 : 2.0}}}}});
    }
    ASSERT_TRUE(base::write_json_file_atomic(journal_path, journal));
    kestrava::TradeStore store(journal_path);
    ReportsDialog dialog(store, kestrava::UiSettings{});
    QTableView* table = table_of(dialog, "optionsTable");
    // Four hundred added trades and the fixture's SPY. The stock trades do not appear in this
    // table.
    ASSERT_EQ(table->model()->rowCount(), 401);
    EXPECT_EQ(table->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    const int contracts = 7;
    const int last = table->model()->rowCount() - 1;
    ASSERT_EQ(cell_text(table, last, 1), "ZZZ");
    EXPECT_EQ(cell_text(table, last, contracts), "900,000");
    EXPECT_GE(table->horizontalHeader()->sectionSize(contracts),
              table->fontMetrics().horizontalAdvance(cell_text(table, last, contracts)));
    // Sorting by the number puts the widest row first and keeps the others in their order.
    table->sortByColumn(contracts, Qt::DescendingOrder);
    EXPECT_EQ(cell_text(table, 0, 1), "ZZZ");
    // SPY comes second because its 2 contracts exceed the 1 of each remaining trade.
    EXPECT_EQ(cell_text(table, 1, 1), "SPY");
}

// These take a number that is already typed, possibly absent, instead of a Json value. NaN is
// treated like an absent one: a dash for money, 0 as a whole number, and no tone. It needs its own
// handling because comparisons with NaN are false, so a plain test against zero would not catch
// it.
TEST(ReportFormatters, TypedNumbersReadNaNAsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    using K = kestrava::ReportValueKind;
    EXPECT_EQ(kestrava::format_report_number(nan, K::Money), "-");
    EXPECT_EQ(kestrava::format_report_number(nan, K::Int), "0");
    EXPECT_EQ(kestrava::format_report_number(std::nullopt, K::Pct), "-");
    EXPECT_EQ(kestrava::format_report_number(-1234.5, K::Money), "$-1,234.50");
    EXPECT_EQ(kestrava::report_tone(std::optional<double>(nan)), "");
}
