/*
 * Runs the restore, merge, cleanup, backup, export and audit actions of the dialog without a real
 * message box or file chooser, and checks the outcome on disk as well as on screen. A test usually
 * writes a journal into a temporary folder, opens the dialog through the fixture, queues answers
 * in FakePrompts and calls an action. It then compares the recorded boxes, the safety copies and
 * the journal's bytes. Order matters: a journal written after the dialog is open shows up in its
 * widgets only after a refresh or an action, and a file answer must be queued before the call that
 * uses it.
 */
#include "kestrava/ui/tools/tools_dialog.h"

#include "base/json_io.h"
#include "kestrava/reports/export_file.h"
#include "kestrava/reports/journal_backup.h"
#include "shared/widgets/elided_text.h"
#include "support/temp_tree.h"
#include "support/held_return.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLayout>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>

using kestrava::ToolsDialog;
using trade::TradeRecord;

namespace {

// The dialog's widgets, found by their object names.
template <typename T>
T* named(const ToolsDialog& d, const char* name)
{
    // Both the object name and the type have to match. If not, the test records a failure that
    // names the widget and goes on, and the caller receives null.
    T* widget = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
QTabWidget* tabs(const ToolsDialog& d)
{
    return named<QTabWidget>(d, "toolsTabs");
}
QPushButton* run_audit_btn(const ToolsDialog& d)
{
    return named<QPushButton>(d, "runAuditButton");
}
QPushButton* cleanup_btn(const ToolsDialog& d)
{
    return named<QPushButton>(d, "cleanupButton");
}
QTableWidget* audit_table(const ToolsDialog& d)
{
    return named<QTableWidget>(d, "auditTable");
}

// One message box as the dialog asked for it. Tests rely on the order of these records: where an
// action asks first, the question is at index 0 and the outcome at index 1.
struct Box {
    QString kind;  // "information", "warning", "question"
    QString title;
    QString text;
};

// Answers every prompt of the dialog from queued values and records what was shown.
struct FakePrompts {
    // Taken from the front, one for each open chooser. An empty queue answers with an empty
    // string, which is how a cancelled chooser looks to the dialog.
    std::deque<QString> open_answers;
    std::deque<QString> save_answers;
    // Holds for every question until a test changes it; unlike the file answers it is not used up.
    bool answer_yes = true;
    std::vector<Box> boxes;
    std::vector<QString> file_titles;
    // The path each save chooser was opened with, recorded even when the chooser is then
    // cancelled.
    std::vector<QString> save_starts;

    // The handlers keep a pointer to this object, so it must stay in place for as long as a dialog
    // may call them. In the fixture it is a member and the dialogs are locals of the test body, so
    // the dialogs go first.
    shared::UiPrompts make()
    {
        shared::UiPrompts p;
        p.open_file = [this](QWidget*, const QString& title, const QString&, const QString&) {
            file_titles.push_back(title);
            // The answer is copied out before pop_front() destroys the queue's own element.
            QString answer = open_answers.empty() ? QString() : open_answers.front();
            if (!open_answers.empty()) {
                open_answers.pop_front();
            }
            return answer;
        };
        p.save_file = [this](QWidget*, const QString& title, const QString& start, const QString&) {
            file_titles.push_back(title);
            save_starts.push_back(start);
            QString answer = save_answers.empty() ? QString() : save_answers.front();
            if (!save_answers.empty()) {
                save_answers.pop_front();
            }
            return answer;
        };
        p.question = [this](QWidget*, const QString& title, const QString& text) {
            // Recorded before answering, so a refused question leaves its box behind too. Tests
            // use this to show that an action stopped at the question.
            boxes.push_back({"question", title, text});
            return answer_yes;
        };
        // Copies the handler set just above and so has to follow it. Warning questions are
        // therefore recorded with the kind "question" as well, and not as "warning".
        p.warning_question = p.question;
        p.information = [this](QWidget*, const QString& title, const QString& text) {
            boxes.push_back({"information", title, text});
        };
        p.warning = [this](QWidget*, const QString& title, const QString& text) {
            boxes.push_back({"warning", title, text});
        };
        return p;
    }
};

// A trade whose company name the cleanup fills from its live snapshot.
TradeRecord needs_cleanup(TradeRecord t)
{
    t.company_name.clear();
    // The blanks around the name are deliberate: the cleanup test expects "Apple Inc." without
    // them, so it covers trimming as well as filling in.
    t.live_snapshot = {{"company_name", " Apple Inc. "}};
    return t;
}

// Gives a trade that the cleanup leaves alone: in the cleanup test a plain one is not counted
// among the records to normalize. The opening time decides the order in which the store returns
// trades, latest first, so tests give each trade its own date. An empty symbol or an unknown
// status is how the audit tests provoke issues.
TradeRecord journal_trade(const QString& id, const QString& symbol, const QString& opened_at,
                          const QString& status = QStringLiteral("active"))
{
    TradeRecord t;
    t.trade_id = id;
    t.symbol = symbol;
    t.status = status;
    t.opened_at = opened_at;
    t.stock_quantity = 10;
    t.stock_entry_price = 5.0;
    t.thesis_summary = QStringLiteral("thesis");
    return t;
}

// Builds the journal document without going through a store. Trades stay in the order given and a
// repeated id is kept, which the merge test needs for its two copies of "n1".
Json journal_of(const std::vector<TradeRecord>& trades)
{
    Json list = Json::array();
    for (const TradeRecord& t : trades) {
        list.push_back(t.to_dict());
    }
    return {{"version", 1}, {"updated_at", "2024-01-01T00:00:00Z"}, {"trades", list}};
}

// Keeps the journal, the backups and the recorded prompts of one test inside a temporary folder.
// gtest makes a new fixture for each test, so no answer, box or backup count carries over.
class ToolsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with paths
        // that lead nowhere.
        ASSERT_TRUE(tmp.isValid());
        journal = tmp.filePath("data/trade_journal.json");
        backups = tmp.filePath("backups");
    }

    // The dialog over the temporary journal; safety backups go to `backups` and are recorded
    // with the journal's content at the moment they were taken.
    std::unique_ptr<ToolsDialog> open_dialog(kestrava::UiSettings settings = {})
    {
        // Opening the store also creates an empty journal where there is none. Tests about a
        // missing journal therefore delete the file after this call and not before it.
        store = std::make_unique<kestrava::TradeStore>(journal);
        auto dialog = std::make_unique<ToolsDialog>(*store, settings, nullptr, prompts.make());
        dialog->set_backup_function([this](const QString& path) {
            // Recorded before the failure below is thrown, so failed attempts count too. Comparing
            // this content with the earlier bytes proves that the copy was taken before the action
            // wrote anything.
            journal_at_backup.push_back(read_text_file(path));
            if (fail_backup) {
                // The text of this exception is what the dialog is expected to show in its warning
                // box.
                throw kestrava::FileOperationError(QStringLiteral("No space left for the backup"));
            }
            return kestrava::create_store_backup(path, backups);
        });
        return dialog;
    }

    // Writes the file directly, past the dialog and its store. Called while a dialog is open, it
    // acts like a change from outside that refresh() has to pick up.
    void write_journal(const std::vector<TradeRecord>& trades)
    {
        write_text_file(journal, QByteArray::fromStdString(base::dump_json_file_text(journal_of(trades))));
    }

    // Reads through a new store, so the answer comes from the file and not from anything the
    // dialog holds. The ids come in the store's order, latest opening time first.
    QStringList journal_ids()
    {
        QStringList ids;
        for (const TradeRecord& t : kestrava::TradeStore(journal).load_trades()) {
            ids << t.trade_id;
        }
        return ids;
    }

    // A folder that does not exist yet lists no files, so this gives 0 when no backup was taken.
    int backup_files() const { return QDir(backups).entryList(QDir::Files).size(); }

    // Declared first and so destroyed last: the folder is removed after the store and the other
    // members are gone.
    QTemporaryDir tmp;
    QString journal;
    QString backups;
    FakePrompts prompts;
    // Belongs to the latest open_dialog() call; a further call replaces it with a new store over
    // the same journal.
    std::unique_ptr<kestrava::TradeStore> store;
    // One entry for each call of the backup function, in order, whether or not a file came of it.
    std::vector<QByteArray> journal_at_backup;
    // Looked at when a backup is taken, so it can be set before or after the dialog is opened.
    bool fail_backup = false;
};

TEST_F(ToolsDialogTest, OpensFilledWithEmptyJournalAndScaledSize)
{
    auto dialog = open_dialog();
    EXPECT_EQ(dialog->windowTitle(), "Imports & Tools");
    EXPECT_EQ(dialog->size(), QSize(1120, 780));
    EXPECT_EQ(dialog->minimumSize(), QSize(980, 700));
    ASSERT_EQ(tabs(*dialog)->count(), 3);
    EXPECT_EQ(tabs(*dialog)->tabText(0), "Export");
    EXPECT_EQ(tabs(*dialog)->tabText(1), "Backup / Import");
    EXPECT_EQ(tabs(*dialog)->tabText(2), "Audit / Cleanup");
    EXPECT_EQ(tabs(*dialog)->currentIndex(), 0);
    EXPECT_EQ(dialog->subtitle_label()->text(),
              "0 saved trades. Current journal: " + QDir::toNativeSeparators(journal));
    EXPECT_TRUE(dialog->store_path_text()->text().startsWith("Current journal file:\n" + journal +
                                                             "\n\nDefault backup folder:\n"));
    EXPECT_EQ(dialog->audit_summary_label()->text(), "0 audit issue(s) found.");
    ASSERT_EQ(audit_table(*dialog)->rowCount(), 1);
    EXPECT_EQ(audit_table(*dialog)->item(0, 0)->text(), "No audit issues found.");
    // The placeholder is a real row whose first cell stretches over all five columns. Row counts
    // therefore read 1, not 0, when there are no issues.
    EXPECT_EQ(audit_table(*dialog)->columnSpan(0, 0), 5);
    EXPECT_FALSE(audit_table(*dialog)->isSortingEnabled());
    EXPECT_FALSE(dialog->changed());

    // Both sizes grow with the scale: 1120 x 1.25 = 1400 and 780 x 1.25 = 975, with a minimum of
    // 980 x 1.25 = 1225 and 700 x 1.25 = 875.
    auto scaled = open_dialog(kestrava::UiSettings{QStringLiteral("light_day"), 1.25});
    EXPECT_EQ(scaled->size(), QSize(1400, 975));
    EXPECT_EQ(scaled->minimumSize(), QSize(1225, 875));
    // A scale of zero gives the size of scale 1.0, not a window of no size.
    auto zero = open_dialog(kestrava::UiSettings{QStringLiteral("dark_graphite"), 0.0});
    EXPECT_EQ(zero->size(), QSize(1120, 780));
}

TEST_F(ToolsDialogTest, RestoreCancelOrNoWritesNothingAndTakesNoBackup)
{
    write_journal({journal_trade("keep", "AAPL", "2024-01-01T00:00:00Z")});
    const QByteArray before = read_text_file(journal);
    const QString source = tmp.filePath("other.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(
                                journal_of({journal_trade("other", "MSFT", "2024-02-01T00:00:00Z")}))));
    auto dialog = open_dialog();

    // No answer is queued, so the chooser returns an empty path and the action ends before it asks
    // anything.
    dialog->restore_backup();  // the file chooser is cancelled
    EXPECT_TRUE(prompts.boxes.empty());

    // This time a file is chosen and the question is refused, so the action gets one step further
    // and must still leave no trace.
    prompts.open_answers = {source};
    prompts.answer_yes = false;
    dialog->restore_backup();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Restore Backup");

    EXPECT_TRUE(journal_at_backup.empty());
    EXPECT_EQ(backup_files(), 0);
    // Compares bytes and not trades, so even a rewrite with the same content but another layout or
    // time stamp would be noticed.
    EXPECT_EQ(read_text_file(journal), before);
    EXPECT_FALSE(dialog->changed());
}

TEST_F(ToolsDialogTest, RestoreTakesSafetyBackupBeforeReplacing)
{
    write_journal({journal_trade("old", "AAPL", "2024-01-01T00:00:00Z")});
    const QByteArray before = read_text_file(journal);
    const QString source = tmp.filePath("backup.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(
                                journal_of({journal_trade("new1", "MSFT", "2024-02-01T00:00:00Z"),
                                            journal_trade("new2", "TSLA", "2024-03-01T00:00:00Z")}))));
    auto dialog = open_dialog();
    prompts.open_answers = {source};
    dialog->restore_backup();

    ASSERT_EQ(journal_at_backup.size(), 1u);
    EXPECT_EQ(journal_at_backup[0], before);  // the copy holds the journal as it was
    ASSERT_EQ(backup_files(), 1);
    // The file lists new1 first, but new2 was opened a month later and so comes first from the
    // store. The old trade is gone: a restore replaces and does not merge.
    EXPECT_EQ(journal_ids(), QStringList({"new2", "new1"}));
    EXPECT_TRUE(dialog->changed());
    // Box 0 is the question and box 1 the outcome.
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].kind, "information");
    EXPECT_EQ(prompts.boxes[1].title, "Restore Complete");
    EXPECT_EQ(prompts.boxes[1].text, "Kestrava journal restored.");
    // The test calls no refresh here: the dialog has updated its own count after the restore.
    EXPECT_TRUE(dialog->subtitle_label()->text().startsWith("2 saved trades."));
}

TEST_F(ToolsDialogTest, RestoreRefusesAFileThatIsNotAJournal)
{
    write_journal({journal_trade("keep", "AAPL", "2024-01-01T00:00:00Z")});
    const QByteArray before = read_text_file(journal);
    const QString not_journal = tmp.filePath("notes.json");
    write_text_file(not_journal, "{\"hello\": \"world\"}");
    const QString not_json = tmp.filePath("notes.txt");
    write_text_file(not_json, "just some text");
    auto dialog = open_dialog();

    // Three ways to be refused: valid JSON that holds no journal, text that is not JSON, and the
    // active journal itself chosen as the source.
    for (const QString& source : {not_journal, not_json, journal}) {
        prompts.boxes.clear();
        prompts.open_answers = {source};
        dialog->restore_backup();
        // Two boxes each time: the user is asked first, and the refusal follows the yes.
        ASSERT_EQ(prompts.boxes.size(), 2u) << source.toStdString();
        EXPECT_EQ(prompts.boxes[1].kind, "warning");
        EXPECT_EQ(prompts.boxes[1].title, "Restore Failed");
        EXPECT_FALSE(prompts.boxes[1].text.isEmpty());
        EXPECT_EQ(read_text_file(journal), before);
    }
    EXPECT_FALSE(dialog->changed());
    EXPECT_EQ(journal_ids(), QStringList({"keep"}));
}

TEST_F(ToolsDialogTest, FailedSafetyBackupLeavesJournalUntouched)
{
    // The trade needs normalizing, or the cleanup would stop with nothing to do and never reach
    // the failing backup.
    write_journal({needs_cleanup(journal_trade("keep", "AAPL", "2024-01-01T00:00:00Z"))});
    const QByteArray before = read_text_file(journal);
    const QString source = tmp.filePath("import.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(
                                journal_of({journal_trade("new", "MSFT", "2024-02-01T00:00:00Z")}))));
    fail_backup = true;
    auto dialog = open_dialog();

    prompts.open_answers = {source};
    dialog->restore_backup();
    // The restore used up the queued path, so the merge needs its own.
    prompts.open_answers = {source};
    dialog->merge_import();
    dialog->cleanup_records();

    std::vector<QString> failures;
    // The questions are recorded as well, so the warnings are picked out by kind. Their order
    // follows the three calls above.
    for (const Box& box : prompts.boxes) {
        if (box.kind == "warning") {
            failures.push_back(box.title);
            EXPECT_EQ(box.text, "No space left for the backup");
        }
    }
    EXPECT_EQ(failures, (std::vector<QString>{"Restore Failed", "Import Failed", "Cleanup Failed"}));
    // Each of the three actions tried to take a backup, and the unchanged journal below shows that
    // each gave up when it failed.
    EXPECT_EQ(journal_at_backup.size(), 3u);
    EXPECT_EQ(read_text_file(journal), before);
    EXPECT_FALSE(dialog->changed());
}

TEST_F(ToolsDialogTest, MergeCountsWithDuplicateIdAndWritesAfterBackup)
{
    TradeRecord stored = journal_trade("a", "AAPL", "2024-01-01T00:00:00Z");
    write_journal({stored});
    const QByteArray before = read_text_file(journal);
    TradeRecord updated = stored;
    updated.notes = QStringLiteral("edited");
    TradeRecord first = journal_trade("n1", "MSFT", "2024-02-01T00:00:00Z");
    // The same id twice in one file, with different notes to tell which copy was kept.
    TradeRecord second = first;
    second.notes = QStringLiteral("the later copy");
    const QString source = tmp.filePath("import.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(journal_of({updated, first, second}))));
    auto dialog = open_dialog();

    prompts.open_answers = {source};
    prompts.answer_yes = false;
    dialog->merge_import();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Import / Merge");
    // "a" is already stored and counts as updated. The first "n1" is added, and the second finds
    // it there and counts as updated too: 1 + 2 + 0 makes the 3 incoming trades.
    EXPECT_EQ(prompts.boxes[0].text, "Merge 3 incoming trades?\n\nAdded: 1\nUpdated: 2\nSkipped: 0");
    EXPECT_TRUE(journal_at_backup.empty());
    EXPECT_EQ(read_text_file(journal), before);
    EXPECT_FALSE(dialog->changed());

    prompts.boxes.clear();
    // The chooser is asked again on the second run, and the first run has already taken its
    // answer.
    prompts.open_answers = {source};
    prompts.answer_yes = true;
    dialog->merge_import();
    ASSERT_EQ(journal_at_backup.size(), 1u);
    EXPECT_EQ(journal_at_backup[0], before);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].title, "Import Complete");
    EXPECT_EQ(prompts.boxes[1].text, "Journal now contains 2 trades.");
    EXPECT_TRUE(dialog->changed());
    const auto trades = kestrava::TradeStore(journal).load_trades();
    // One stored trade plus one added id gives two, although three came in.
    ASSERT_EQ(trades.size(), 2u);
    // "n1" was opened in February and "a" in January, so "n1" comes first. Its notes show that the
    // later copy in the file wins.
    EXPECT_EQ(trades[0].trade_id, "n1");
    EXPECT_EQ(trades[0].notes, "the later copy");
    EXPECT_EQ(trades[1].notes, "edited");
}

TEST_F(ToolsDialogTest, MergeWithoutTradesOrWithBadFileWritesNothing)
{
    write_journal({journal_trade("a", "AAPL", "2024-01-01T00:00:00Z")});
    const QByteArray before = read_text_file(journal);
    const QString empty = tmp.filePath("empty.json");
    write_text_file(empty, "{\"version\": 1, \"trades\": []}");
    const QString broken = tmp.filePath("broken.json");
    write_text_file(broken, "{\"trades\": [");
    auto dialog = open_dialog();

    prompts.open_answers = {empty};
    dialog->merge_import();
    prompts.open_answers = {broken};
    dialog->merge_import();
    // One box for each attempt: with nothing to merge, or a file that cannot be parsed, the user
    // is not asked to confirm.
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[0].title, "Import");
    EXPECT_EQ(prompts.boxes[0].text, "No trade records were found in that file.");
    EXPECT_EQ(prompts.boxes[1].title, "Import Failed");
    EXPECT_TRUE(journal_at_backup.empty());
    EXPECT_EQ(read_text_file(journal), before);
}

TEST_F(ToolsDialogTest, MergeAndCleanupRefuseAnUnreadableJournal)
{
    // Cut off inside a trade, so the text is not valid JSON, although it plainly still holds data
    // a user would want to keep.
    const QByteArray broken = "{\"version\": 1, \"trades\": [{\"trade_id\": \"precious\"";
    write_text_file(journal, broken);
    const QString source = tmp.filePath("import.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(
                                journal_of({journal_trade("new", "MSFT", "2024-02-01T00:00:00Z")}))));
    auto dialog = open_dialog();

    prompts.open_answers = {source};
    dialog->merge_import();
    dialog->cleanup_records();
    // Two boxes for two actions and no question among them: an unreadable journal is refused
    // before the user is asked and before a backup is taken.
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[0].kind, "warning");
    EXPECT_EQ(prompts.boxes[0].title, "Import Failed");
    EXPECT_TRUE(prompts.boxes[0].text.contains("cannot be read")) << prompts.boxes[0].text.toStdString();
    EXPECT_EQ(prompts.boxes[1].kind, "warning");
    EXPECT_EQ(prompts.boxes[1].title, "Cleanup Failed");
    EXPECT_TRUE(journal_at_backup.empty());
    // Also covers the opening of the dialog: neither the store nor the dialog may replace the
    // broken file with an empty journal.
    EXPECT_EQ(read_text_file(journal), broken);
    EXPECT_FALSE(dialog->changed());
}

TEST_F(ToolsDialogTest, MergeRefusesAJournalWithADamagedTrade)
{
    // The readers skip the damaged trade; a merge written from their list would drop it.
    Json doc = journal_of({journal_trade("a", "AAPL", "2024-01-01T00:00:00Z")});
    // A number stands where the tags of a trade belong. The document is still valid JSON, so this
    // is a different case from a journal cut short.
    doc["trades"].push_back({{"trade_id", "damaged"}, {"thesis_tags", 5}});
    write_text_file(journal, QByteArray::fromStdString(base::dump_json_file_text(doc)));
    const QByteArray before = read_text_file(journal);
    const QString source = tmp.filePath("import.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(
                                journal_of({journal_trade("new", "MSFT", "2024-02-01T00:00:00Z")}))));
    auto dialog = open_dialog();

    prompts.open_answers = {source};
    dialog->merge_import();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Import Failed");
    // Positions count from 1: "a" is trade number 1 and the damaged one number 2, which lets the
    // user find it in the file.
    EXPECT_TRUE(prompts.boxes[0].text.contains("trade number 2")) << prompts.boxes[0].text.toStdString();
    EXPECT_EQ(read_text_file(journal), before);
    EXPECT_FALSE(dialog->changed());
}

TEST_F(ToolsDialogTest, CleanupNormalizesAfterYesAndBackup)
{
    // Only "a" lacks the company name that its snapshot can supply, so the question below speaks
    // of 1 record and not 2.
    write_journal({needs_cleanup(journal_trade("a", "AAPL", "2024-01-01T00:00:00Z")),
                   journal_trade("b", "MSFT", "2024-02-01T00:00:00Z")});
    auto dialog = open_dialog();

    prompts.answer_yes = false;
    dialog->cleanup_records();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Normalize Records");
    EXPECT_EQ(prompts.boxes[0].text, "Normalize 1 record(s)? A safety backup will be created first.");
    // The backup promised in the question is taken after the yes, so a refusal leaves none behind.
    EXPECT_TRUE(journal_at_backup.empty());

    prompts.boxes.clear();
    prompts.answer_yes = true;
    dialog->cleanup_records();
    EXPECT_EQ(journal_at_backup.size(), 1u);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].title, "Cleanup Complete");
    EXPECT_EQ(prompts.boxes[1].text, "Normalized 1 record(s).");
    EXPECT_TRUE(dialog->changed());
    // Read through a new store, so the normalized name is known to be in the file.
    EXPECT_EQ(kestrava::TradeStore(journal).get_trade("a")->company_name, "Apple Inc.");

    // A second run finds nothing left to change: the result of one cleanup is already normal. It
    // says so at once, without a question.
    prompts.boxes.clear();
    dialog->cleanup_records();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Cleanup");
    EXPECT_EQ(prompts.boxes[0].text, "No records needed normalization.");
}

TEST_F(ToolsDialogTest, CreateBackupReportsPathOrMissingJournal)
{
    auto dialog = open_dialog();
    // Removed only after the dialog is open, since opening the store would create the file again.
    QFile::remove(journal);
    dialog->create_backup();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Backup Failed");
    EXPECT_EQ(prompts.boxes[0].text, "Journal file not found: " + QDir::toNativeSeparators(journal));

    // The same dialog then succeeds, so the earlier failure leaves nothing behind that blocks the
    // next attempt.
    write_journal({journal_trade("a", "AAPL", "2024-01-01T00:00:00Z")});
    prompts.boxes.clear();
    dialog->create_backup();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Backup Created");
    EXPECT_TRUE(prompts.boxes[0].text.startsWith("Created backup:\n" + QDir::toNativeSeparators(backups)));
    EXPECT_EQ(backup_files(), 1);
    // A backup copies the journal and does not alter it, so the dialog does not report a change.
    EXPECT_FALSE(dialog->changed());
}

TEST_F(ToolsDialogTest, AuditKeepsUserSortOrderAcrossRefreshes)
{
    // Both trades have no journal entries, which the audit reports, so the table holds real rows
    // and not the placeholder.
    write_journal(
        {journal_trade("t1", "MMM", "2024-01-01T00:00:00Z"), journal_trade("t2", "AAA", "2024-02-01T00:00:00Z")});
    auto dialog = open_dialog();
    QTableWidget* table = audit_table(*dialog);
    ASSERT_GT(table->rowCount(), 1);
    EXPECT_TRUE(table->isSortingEnabled());
    // Column 3 is the symbol. The sort stands for a user's click on the header and has to survive
    // the refills below.
    table->sortByColumn(3, Qt::DescendingOrder);

    auto symbols = [table] {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            out << table->item(r, 3)->text();
        }
        return out;
    };
    // Equal neighbours are allowed, because one trade can have several issues and its symbol then
    // fills several rows.
    auto is_descending = [](const QStringList& list) {
        for (int i = 1; i < list.size(); ++i) {
            if (list[i - 1] < list[i]) {
                return false;
            }
        }
        return true;
    };
    // "ZZZ" is written last but sorts first in descending order, so its place tells whether the
    // rows were sorted again after the refill.
    write_journal({journal_trade("t1", "MMM", "2024-01-01T00:00:00Z"),
                   journal_trade("t2", "AAA", "2024-02-01T00:00:00Z"),
                   journal_trade("t3", "ZZZ", "2024-03-01T00:00:00Z")});
    dialog->refresh();
    const QStringList after = symbols();
    EXPECT_TRUE(after.contains("ZZZ"));
    EXPECT_EQ(after.first(), "ZZZ");
    EXPECT_TRUE(is_descending(after)) << after.join(",").toStdString();
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 3);
    // Row 0 is an ordinary row here, so its first cell must not be stretched as the placeholder's
    // is.
    EXPECT_EQ(table->columnSpan(0, 0), 1);

    // Back to an empty journal: one muted placeholder row again, and sorting off.
    write_journal({});
    dialog->refresh();
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "No audit issues found.");
    EXPECT_EQ(table->columnSpan(0, 0), 5);
    EXPECT_FALSE(table->isSortingEnabled());
}

TEST_F(ToolsDialogTest, JsonBackupRefusesAJournalItCannotReadWhole)
{
    // Written from what the store could read, the backup would be empty and could replace a good
    // backup of the same name.
    const QString json = tmp.filePath("out/kestrava_backup.json");
    const QByteArray good_backup = "{\"version\": 1, \"trades\": [{\"trade_id\": \"precious\"}]}";
    // The same text as the good backup but for its end, so the journal is plainly damaged and not
    // merely empty.
    const QByteArray cut_short = "{\"version\": 1, \"trades\": [{\"trade_id\": \"precious\"";
    write_text_file(journal, cut_short);
    // The export target already exists. A failed export has to leave it as it is, not empty it
    // before finding out that the journal cannot be read.
    write_text_file(json, good_backup);
    auto dialog = open_dialog();
    prompts.boxes.clear();
    prompts.save_answers = {json};
    dialog->export_json();
    ASSERT_FALSE(prompts.boxes.empty());
    EXPECT_EQ(prompts.boxes.back().kind, "warning");
    EXPECT_EQ(prompts.boxes.back().title, "Export Failed");
    EXPECT_EQ(read_text_file(json), good_backup);
    EXPECT_EQ(read_text_file(journal), cut_short);
}

TEST_F(ToolsDialogTest, JsonBackupCarriesATradeAndAnEntryTheStoreCannotBuild)
{
    const QString json = tmp.filePath("out/kestrava_backup.json");
    Json stored = journal_of({journal_trade("a", "AAPL", "2024-01-01T00:00:00Z")});
    // An entry whose payload is a number, inside a trade that is otherwise sound; the next line
    // adds a whole trade that cannot be built.
    stored["trades"][0]["journal_entries"] = Json::array({{{"entry_id", "odd"}, {"payload", 5}}});
    stored["trades"].push_back({{"trade_id", "damaged"}, {"thesis_tags", 5}});
    write_text_file(journal, QByteArray::fromStdString(base::dump_json_file_text(stored)));
    auto dialog = open_dialog();
    prompts.boxes.clear();
    prompts.save_answers = {json};
    dialog->export_json();
    ASSERT_FALSE(prompts.boxes.empty());
    EXPECT_EQ(prompts.boxes.back().title, "Export Complete");
    // Parsed as plain JSON and not loaded through a store, which would skip the very records this
    // test looks for.
    const Json backup = base::parse_json_text(read_text_file(json).toStdString());
    ASSERT_EQ(backup["trades"].size(), 2u);
    // Both odd records have to come out as they went in, which works only if the backup is made
    // from the journal's JSON and not from the trades built from it.
    EXPECT_EQ(backup["trades"][0]["journal_entries"], stored["trades"][0]["journal_entries"]);
    EXPECT_EQ(backup["trades"][1], stored["trades"][1]);
}

TEST_F(ToolsDialogTest, RefusedRestoreLeavesNoSafetyBackupBehind)
{
    write_journal({journal_trade("keep", "AAPL", "2024-01-01T00:00:00Z")});
    const QString not_journal = tmp.filePath("notes.json");
    write_text_file(not_journal, "{\"hello\": \"world\"}");
    auto dialog = open_dialog();
    // This local name hides the fixture's member of the same name: the folder counted here is the
    // default one. It may already hold files, so the counts before and after are compared instead
    // of expecting zero.
    const QString backups = kestrava::default_backup_dir();
    const int before = QDir(backups).entryList(QDir::Files).size();
    prompts.boxes.clear();
    prompts.open_answers = {not_journal};
    dialog->restore_backup();
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].title, "Restore Failed");
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), before);
}

TEST_F(ToolsDialogTest, ExportsCancelSucceedOrFail)
{
    write_journal({journal_trade("a", "AAPL", "2024-01-01T00:00:00Z")});
    auto dialog = open_dialog();

    dialog->export_trades();  // cancelled
    EXPECT_TRUE(prompts.boxes.empty());
    // The chooser was opened and its suggested path recorded, even though it was then cancelled.
    ASSERT_EQ(prompts.save_starts.size(), 1u);
    EXPECT_TRUE(prompts.save_starts[0].endsWith("/exports/kestrava_trades.csv"));

    const QString csv = tmp.filePath("out/trades");  // no extension is added
    prompts.save_answers = {csv};
    dialog->export_trades();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Export Complete");
    // The path appears exactly as chosen, with the platform's separators.
    EXPECT_EQ(prompts.boxes[0].text, "Exported 1 trades rows to:\n" + QDir::toNativeSeparators(csv));
    EXPECT_TRUE(QFileInfo(csv).isFile());

    const QString json = tmp.filePath("out/backup.json");
    prompts.save_answers = {json};
    dialog->export_json();
    EXPECT_EQ(prompts.boxes.back().text, "Exported 1 trades to:\n" + QDir::toNativeSeparators(json));
    // The exported file opens as a journal of its own, so it can serve for a later restore or
    // merge.
    EXPECT_EQ(kestrava::TradeStore(json).load_trades().size(), 1u);

    // The folder "out" exists by now because the exports above wrote into it, so this step depends
    // on them.
    prompts.save_answers = {tmp.filePath("out")};  // a folder cannot be written as a file
    dialog->export_audit();
    EXPECT_EQ(prompts.boxes.back().kind, "warning");
    EXPECT_EQ(prompts.boxes.back().title, "Export Failed");
    // Exports read the journal and write elsewhere; neither success nor failure counts as a change
    // to it.
    EXPECT_FALSE(dialog->changed());
}

}  // namespace

namespace {

// "title|body|button|kind" of every action card in a tab page, top to bottom.
QStringList action_cards(QWidget* page)
{
    QStringList out;
    // Direct children only, so a frame nested inside a card is not listed as a card of its own.
    for (QFrame* frame : page->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (frame->objectName() != QLatin1String("detailCard")) {
            continue;
        }
        QStringList parts;
        // Labels are written as "objectName:text", so a title that lost its style name fails the
        // comparison as well as a changed wording.
        for (QLabel* label : frame->findChildren<QLabel*>()) {
            parts << label->objectName() + ":" + label->text();
        }
        // A card may have no button, as the heading card of the export tab; its entry then ends
        // after the labels. A button without a "kind" property adds an empty part, hence the
        // entries that end in "Run|".
        if (auto* button = frame->findChild<QPushButton*>()) {
            parts << button->text() << button->property("kind").toString();
        }
        out << parts.join('|');
    }
    return out;
}

}  // namespace

TEST_F(ToolsDialogTest, TabCardsButtonsAndLayoutSizes)
{
    auto dialog = open_dialog();
    EXPECT_EQ(action_cards(tabs(*dialog)->widget(0)),
              QStringList({
                  "sectionLabel:Export current Kestrava data|subtitleLabel:Use CSV for spreadsheet analysis and JSON "
                  "for a full portable backup of the journal.",
                  "sectionLabel:Report Summary CSV|subtitleLabel:Summary stats, monthly rows, strategy rows, symbol "
                  "rows, and tag rows.|Run|",
                  "sectionLabel:Trades CSV|subtitleLabel:One row per trade with status, setup fields, thesis count, "
                  "and known P/L.|Run|",
                  "sectionLabel:Journal CSV|subtitleLabel:One row per journal note so reviews can be filtered or "
                  "archived.|Run|",
                  "sectionLabel:Option Legs CSV|subtitleLabel:One row per option leg with current marks when "
                  "available.|Run|",
                  "sectionLabel:Audit CSV|subtitleLabel:Current data quality issues and cleanup leads.|Run|",
                  "sectionLabel:Full JSON Backup|subtitleLabel:A complete Kestrava backup suitable for restore or "
                  "merge import.|Run|",
              }));
    EXPECT_EQ(action_cards(tabs(*dialog)->widget(1)),
              QStringList({
                  "sectionLabel:Create backup|subtitleLabel:Copies the current trade_journal.json into the Kestrava "
                  "backups folder.|Create Backup|secondary",
                  "sectionLabel:Restore backup|subtitleLabel:Replaces the active journal with a selected JSON backup. "
                  "A safety backup is created first.|Restore...|secondary",
                  "sectionLabel:Import or merge JSON|subtitleLabel:Loads a Kestrava JSON export and merges records by "
                  "trade ID. Existing matching IDs are updated.|Import/Merge...|secondary",
              }));
    EXPECT_EQ(run_audit_btn(*dialog)->text(), "Run Audit");
    EXPECT_EQ(cleanup_btn(*dialog)->text(), "Normalize / Cleanup Records");
    EXPECT_EQ(run_audit_btn(*dialog)->property("kind").toString(), "secondary");
    EXPECT_EQ(cleanup_btn(*dialog)->property("kind").toString(), "secondary");
    QStringList headers;
    for (int c = 0; c < audit_table(*dialog)->columnCount(); ++c) {
        headers << audit_table(*dialog)->horizontalHeaderItem(c)->text();
    }
    EXPECT_EQ(headers, QStringList({"Severity", "Category", "Trade ID", "Symbol", "Message"}));
    EXPECT_FALSE(audit_table(*dialog)->verticalHeader()->isVisible());
    EXPECT_EQ(audit_table(*dialog)->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Margins start from 12 and spacing from 10, and fractions are dropped: at 0.8 the margin is
    // 9.6 and becomes 9, and at 1.25 the spacing is 12.5 and becomes 12.
    struct Case {
        double scale;
        int margin;
        int spacing;
    };
    for (const Case& c : {Case{0.8, 9, 8}, Case{1.0, 12, 10}, Case{1.25, 15, 12}}) {
        auto scaled = open_dialog(kestrava::UiSettings{QStringLiteral("dark_graphite"), c.scale});
        EXPECT_EQ(scaled->layout()->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin)) << c.scale;
        EXPECT_EQ(scaled->layout()->spacing(), c.spacing) << c.scale;
        // The pages inside the tabs keep their margins of 8 and spacing of 10 at every scale
        // tried; only the outer layout follows it.
        for (int t = 0; t < 3; ++t) {
            EXPECT_EQ(tabs(*scaled)->widget(t)->layout()->contentsMargins(), QMargins(8, 8, 8, 8));
            EXPECT_EQ(tabs(*scaled)->widget(t)->layout()->spacing(), 10);
        }
    }
}

// A held Return runs no tool over and over: none of the buttons that write a file or the journal
// takes its repeats.
TEST_F(ToolsDialogTest, RepeatsOfAHeldReturnRunNoTool)
{
    auto dialog = open_dialog();
    dialog->show();
    // The cleanup button is added by hand because its tab also holds Run Audit, which is not among
    // the buttons checked here.
    QList<QPushButton*> tools = {cleanup_btn(*dialog)};
    for (int t = 0; t < 2; ++t) {
        tools += tabs(*dialog)->widget(t)->findChildren<QPushButton*>();
    }
    // One cleanup button, six exports and three on the backup tab make 10. Without this check an
    // empty search would let the loop pass with nothing tested.
    ASSERT_EQ(tools.size(), 10);
    for (QPushButton* tool : tools) {
        SCOPED_TRACE(tool->text().toStdString());
        EXPECT_EQ(test_support::clicks_from_held_return(tool, audit_table(*dialog)), 0);
    }
}

TEST_F(ToolsDialogTest, FileChooserTitlesStartsFiltersAndRestoreTexts)
{
    write_journal({journal_trade("t1", "AAA", "2024-01-01T00:00:00Z")});
    const QString source = tmp.filePath("old_backup.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(
                                journal_of({journal_trade("t2", "BBB", "2024-02-01T00:00:00Z")}))));
    std::vector<QStringList> choosers;
    auto dialog = open_dialog();
    // Starts from the fixture's prompts and replaces just the two file choosers, so questions and
    // messages are still recorded in prompts.boxes.
    shared::UiPrompts recorded = prompts.make();
    recorded.open_file = [&](QWidget*, const QString& title, const QString& start, const QString& filter) {
        choosers.push_back({title, start, filter});
        // The call has just added its own record, so a size of 1 means the first chooser, the
        // restore. The merge that follows gets an empty path and counts as cancelled.
        return choosers.size() == 1 ? source : QString();
    };
    recorded.save_file = [&](QWidget*, const QString& title, const QString& start, const QString& filter) {
        choosers.push_back({title, start, filter});
        return QString();
    };
    // The first dialog served to create the store; this one takes its place on the same store,
    // with the recording choosers.
    dialog = std::make_unique<ToolsDialog>(*store, kestrava::UiSettings{}, nullptr, recorded);
    // The new dialog does not have the function the fixture gave to the first one. It is set again
    // so that the safety copy of the restore goes into the temporary folder.
    dialog->set_backup_function([this](const QString& path) { return kestrava::create_store_backup(path, backups); });

    dialog->restore_backup();
    dialog->merge_import();
    dialog->export_audit();
    dialog->export_json();
    const QString json_filter = "JSON files (*.json);;All files (*)";
    // One chooser for each of the four calls above, in the same order.
    ASSERT_EQ(choosers.size(), 4u);
    EXPECT_EQ(choosers[0], QStringList({"Select Kestrava Backup", kestrava::default_backup_dir(), json_filter}));
    EXPECT_EQ(choosers[1], QStringList({"Import Kestrava JSON", kestrava::default_export_dir(), json_filter}));
    EXPECT_EQ(choosers[2],
              QStringList({"Save Kestrava File", QDir(kestrava::default_export_dir()).filePath("kestrava_audit.csv"),
                           "CSV files (*.csv);;All files (*)"}));
    EXPECT_EQ(choosers[3],
              QStringList({"Save Kestrava File", QDir(kestrava::default_export_dir()).filePath("kestrava_backup.json"),
                           json_filter}));
    // Both boxes come from the restore. The other three actions were cancelled at the chooser and
    // showed nothing.
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[0].kind, "question");
    EXPECT_EQ(prompts.boxes[0].title, "Restore Backup");
    EXPECT_EQ(prompts.boxes[0].text,
              "Restore will replace the current Kestrava journal. A safety backup will be created first. Continue?");
    EXPECT_EQ(prompts.boxes[1].kind, "information");
    EXPECT_EQ(prompts.boxes[1].title, "Restore Complete");
    EXPECT_EQ(prompts.boxes[1].text, "Kestrava journal restored.");
    EXPECT_EQ(journal_ids(), QStringList({"t2"}));
    EXPECT_TRUE(dialog->changed());
    EXPECT_EQ(dialog->subtitle_label()->text(),
              "1 saved trades. Current journal: " + QDir::toNativeSeparators(journal));
}

TEST_F(ToolsDialogTest, MissingJournalTakesNoSafetyBackupAndStillRestoresOrMerges)
{
    const QString source = tmp.filePath("import.json");
    write_text_file(source, QByteArray::fromStdString(base::dump_json_file_text(
                                journal_of({journal_trade("m1", "MSFT", "2024-02-01T00:00:00Z")}))));
    auto dialog = open_dialog();
    QFile::remove(journal);  // the store made an empty one; it went away since

    // A journal that has gone counts as one with no records, not as a failure.
    dialog->cleanup_records();
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, "Cleanup");
    EXPECT_EQ(prompts.boxes[0].text, "No records needed normalization.");

    // Removed again so that this step surely starts without a journal, whatever the cleanup before
    // it left.
    QFile::remove(journal);
    prompts.open_answers = {source};
    dialog->merge_import();
    // With no journal there is nothing to copy, so the backup function is not called and the merge
    // goes ahead.
    EXPECT_TRUE(journal_at_backup.empty());
    EXPECT_EQ(prompts.boxes.back().title, "Import Complete");
    EXPECT_EQ(prompts.boxes.back().text, "Journal now contains 1 trades.");
    EXPECT_EQ(journal_ids(), QStringList({"m1"}));

    // The merge has just written a journal, so it has to go before the restore can be tried
    // without one.
    QFile::remove(journal);
    prompts.open_answers = {source};
    dialog->restore_backup();
    EXPECT_TRUE(journal_at_backup.empty());
    EXPECT_EQ(prompts.boxes.back().title, "Restore Complete");
    EXPECT_EQ(journal_ids(), QStringList({"m1"}));
    EXPECT_EQ(backup_files(), 0);
}

TEST_F(ToolsDialogTest, ImportFilesWithoutTradesAndTradesWithoutIds)
{
    write_journal({journal_trade("a", "AAPL", "2024-01-01T00:00:00Z")});
    const QByteArray before = read_text_file(journal);
    // Each text is valid JSON but yields no trade: no list at all, a bare number, a list with no
    // object in it, and null in place of the list.
    const std::pair<const char*, const char*> no_trades[] = {
        {"no_list.json", "{\"version\": 1}"},
        {"scalar.json", "42"},
        {"strings.json", "[\"a\", 1, null]"},
        {"null_trades.json", "{\"trades\": null}"},
    };
    auto dialog = open_dialog();
    for (const auto& [name, text] : no_trades) {
        prompts.boxes.clear();
        // The path is queued before the file is written, which is fine because the dialog opens it
        // only in merge_import().
        prompts.open_answers = {tmp.filePath(name)};
        write_text_file(tmp.filePath(name), text);
        dialog->merge_import();
        ASSERT_EQ(prompts.boxes.size(), 1u) << name;
        EXPECT_EQ(prompts.boxes[0].title, "Import") << name;
        EXPECT_EQ(prompts.boxes[0].text, "No trade records were found in that file.") << name;
    }
    EXPECT_EQ(read_text_file(journal), before);
    EXPECT_FALSE(dialog->changed());

    // A bare list of trades without IDs: each import adds them anew, none is skipped.
    const QString bare = tmp.filePath("bare.json");
    // The outer object with "trades" is not required: a plain array of trades is taken as well.
    write_text_file(bare, "[{\"symbol\": \"zz\", \"status\": \"active\"}, {\"symbol\": \"yy\"}]");
    for (int round = 1; round <= 2; ++round) {
        prompts.boxes.clear();
        prompts.open_answers = {bare};
        dialog->merge_import();
        ASSERT_EQ(prompts.boxes.size(), 2u);
        EXPECT_EQ(prompts.boxes[0].text, "Merge 2 incoming trades?\n\nAdded: 2\nUpdated: 0\nSkipped: 0");
        // The journal starts with one trade and each round adds two: 1 + 2 x 1 = 3, then 1 + 2 x 2
        // = 5. Without ids the second round has nothing to match, so the same file is added again.
        EXPECT_EQ(prompts.boxes[1].text, QStringLiteral("Journal now contains %1 trades.").arg(1 + 2 * round));
    }
    EXPECT_EQ(journal_ids().size(), 5);
}

TEST_F(ToolsDialogTest, AuditOpensWithTheWorstIssuesFirstAndSortsSeverityByWeight)
{
    // A missing symbol is High, an unknown status Medium, a trade without journal entries Low.
    write_journal({journal_trade("t1", "AAA", "2024-01-01T00:00:00Z"), journal_trade("t2", "", "2024-02-01T00:00:00Z"),
                   journal_trade("t3", "CCC", "2024-03-01T00:00:00Z", QStringLiteral("pending"))});
    auto dialog = open_dialog();
    QTableWidget* table = audit_table(*dialog);
    // Lists the severities from top to bottom with runs of the same value folded into one. A
    // severity split into two groups would appear twice and fail the comparison.
    auto severities = [table] {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (out.isEmpty() || out.last() != table->item(r, 0)->text()) {
                out << table->item(r, 0)->text();
            }
        }
        return out;
    };
    table->sortByColumn(0, Qt::DescendingOrder);
    // Sorted as text, descending order would give Medium, Low, High. The expected order can come
    // only from a sort by weight.
    EXPECT_EQ(severities(), (QStringList{"High", "Medium", "Low"}));
    table->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(severities(), (QStringList{"Low", "Medium", "High"}));
}

TEST_F(ToolsDialogTest, AuditColumnsFitTheirTextsAndEveryRowIsOneLineOfOneHeight)
{
    // Ids and symbols of different lengths, each trade with an issue ("pending" is no status).
    write_journal({journal_trade("t1", "AAA", "2024-01-01T00:00:00Z", QStringLiteral("pending")),
                   journal_trade("a-longer-trade-id", "BRK.B", "2024-02-01T00:00:00Z", QStringLiteral("pending")),
                   journal_trade("t3", "", "2024-03-01T00:00:00Z")});
    auto dialog = open_dialog();
    // The audit tab has to be the visible one, since a page behind another tab is not laid out at
    // its real size.
    tabs(*dialog)->setCurrentIndex(2);
    dialog->show();
    QTableWidget* table = audit_table(*dialog);
    ASSERT_GT(table->rowCount(), 2);
    // Lets the pending layout and resize events run, so the widths read below are the final ones.
    QCoreApplication::processEvents();

    const QFontMetrics metrics = table->fontMetrics();
    // The first four columns have to fit their contents; the message column is left out because it
    // takes the remaining width.
    for (int c = 0; c < 4; ++c) {
        EXPECT_GE(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c)) << c;
        for (int r = 0; r < table->rowCount(); ++r) {
            const QString text = table->item(r, c)->text();
            // Strictly wider than the text, since a cell also needs room for its margins; at equal
            // width the text would be elided.
            EXPECT_GT(table->columnWidth(c), metrics.horizontalAdvance(text))
                << r << "," << c << ": " << text.toStdString();
        }
    }
    // The message fills what the other columns leave.
    int widths = 0;
    for (int c = 0; c < 5; ++c) {
        widths += table->columnWidth(c);
    }
    // No gap at the right and no sideways scrolling: the five columns together are exactly as wide
    // as the visible area.
    EXPECT_EQ(widths, table->viewport()->width());
    for (int r = 0; r < table->rowCount(); ++r) {
        EXPECT_EQ(table->rowHeight(r), table->rowHeight(0)) << r;
    }
    EXPECT_GE(table->rowHeight(0), metrics.height());
    // With word wrap off, a long message stays on one line, which keeps the row heights equal.
    EXPECT_FALSE(table->wordWrap());

    // A stored id too long for any column stops at the cap, elided, instead of widening the table.
    const QString long_id(80, QLatin1Char('x'));
    write_journal({journal_trade(long_id, "AAA", "2024-01-01T00:00:00Z")});
    dialog->refresh();
    QCoreApplication::processEvents();
    // The cell still holds the full id; the shortening concerns what is painted, so reading the
    // item gives the real value.
    EXPECT_EQ(table->item(0, 2)->text(), long_id);
    // The column is exactly at the cap, which shows that the 80 characters reached the limit and
    // did not merely fit below it.
    EXPECT_EQ(table->columnWidth(2), shared::content_column_cap(table));
}
