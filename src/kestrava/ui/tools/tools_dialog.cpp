/*
 * Exports, backs up, restores, merges and audits the journal from one tabbed dialog. The tabs are
 * built first, then refresh() takes the records from the store, or waits for a read already
 * running, and hands them to show_journal(), which fills the labels and the audit table. The CSV
 * exports share run_csv_export(), while the JSON backup has its own path because it also carries
 * unreadable records. Button clicks on the cards and the audit tab go through run_slot_guarded().
 */
#include "kestrava/ui/tools/tools_dialog.h"

#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/journal_backup.h"
#include "kestrava/journal/journal_loader.h"
#include "kestrava/journal/journal_readability.h"
#include "kestrava/reports/report_summary_csv.h"
#include "kestrava/reports/trade_audit.h"
#include "kestrava/ui/journal/journal_column_sizer.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/held_key_guard.h"

#include <QScrollArea>
#include <QDialogButtonBox>
#include <QIcon>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrava {
namespace {

// Two semicolons separate the chooser's entries; the second entry lets the user see files with
// other extensions.
const QString CSV_FILTER = QStringLiteral("CSV files (*.csv);;All files (*)");
const QString JSON_FILTER = QStringLiteral("JSON files (*.json);;All files (*)");

// Turns one JSON value into cell text. A missing key and a null both give an empty cell; a string
// is taken as it is, because dump() would put quotes around it; anything else is dumped, so the
// number 7 becomes "7" and true becomes "true".
QString field_text(const Json& row, const char* key)
{
    const auto it = row.find(key);
    if (it == row.end() || it->is_null()) {
        return QString();
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>());
    }
    return QString::fromStdString(it->dump());
}

QString tools_error_text(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The keys in column order. They must stay in step with the header labels in build_audit_tab() and
// with the column count of 5 used there and in fill_audit().
const char* const AUDIT_FIELDS[] = {"severity", "category", "trade_id", "symbol", "message"};

// Orders severities by weight, not by spelling ("High" above "Medium" above "Low"), so that the
// table's first, descending sort shows the worst issues first. The table is not editable: each
// item's weight is worked out once, not at every comparison of a sort over thousands of rows.
class SeverityItem : public QTableWidgetItem {
public:
    // The rank is fixed here, so a later setText() on the item would change what is shown but not
    // where it sorts.
    explicit SeverityItem(const QString& text) : QTableWidgetItem(text), text_(text), rank_(rank(text)) {}

    // Compares by rank first and by text within a rank, which keeps the order definite for two
    // unknown severities that both rank 0.
    bool operator<(const QTableWidgetItem& other) const override
    {
        if (const auto* severity = dynamic_cast<const SeverityItem*>(&other)) {
            return rank_ != severity->rank_ ? rank_ < severity->rank_ : text_ < severity->text_;
        }
        // A plain item has no stored rank, so it is worked out from its text by the same rule.
        const QString theirs = other.text();
        const int their_rank = rank(theirs);
        return rank_ != their_rank ? rank_ < their_rank : text_ < theirs;
    }

private:
    QString text_;
    int rank_;

    static int rank(const QString& severity)
    {
        // Spaces and case do not matter: " High " becomes "high" and ranks 3. Text outside the
        // three known words, an empty one included, ranks 0 and sorts below "Low".
        const QString s = severity.trimmed().toLower();
        return s == QLatin1String("high") ? 3 : s == QLatin1String("medium") ? 2 : s == QLatin1String("low") ? 1 : 0;
    }
};

}  // namespace

// An empty theme name falls back to "dark_graphite" for the palette alone; ui_ keeps the settings
// as they were given. The store is held by reference and must outlive the dialog.
ToolsDialog::ToolsDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent, shared::UiPrompts prompts)
    : QDialog(parent), store_(store), ui_(ui_settings),
      p_(shared::theme_palette(ui_settings.theme.isEmpty() ? QStringLiteral("dark_graphite") : ui_settings.theme)),
      prompts_(std::move(prompts)), backup_([](const QString& store_path) { return create_store_backup(store_path); })
{
    const double s = ui_scale_of(ui_);
    setWindowTitle(QStringLiteral("Imports & Tools"));
    setMinimumSize(scaled_px(980, s), scaled_px(700, s));
    resize(scaled_px(1120, s), scaled_px(780, s));
    build_ui();
    // Comes after build_ui(), because refresh() writes to the labels, the tabs and the table made
    // there.
    run_slot_guarded([this] { refresh(); });
}

void ToolsDialog::build_ui()
{
    const double s = ui_scale_of(ui_);
    auto* root = new QVBoxLayout(this);
    const int margin = scaled_px(12, s);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(scaled_px(10, s));
    root->addWidget(plain_label(QStringLiteral("Imports & Tools"), "titleLabel", this, false));
    subtitle = plain_label(QString(), "subtitleLabel", this, true);
    root->addWidget(subtitle);
    // Must exist before the three build calls below: each one parents its page to the tabs and
    // adds it. Their order is the order of the tabs on screen.
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("toolsTabs"));
    // The action cards cannot shrink: on a short screen the tabs scroll, the Close button stays.
    root->addWidget(shared::make_fit_scroll_area(tabs, this, "toolsScroll"), 1);
    build_exports_tab();
    build_backup_tab();
    build_audit_tab();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // The Close button has the reject role, so it arrives as rejected and the dialog ends through
    // reject(), as with Escape.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

namespace {

// Makes an empty page and passes its layout back through layout_out. The page is not yet a tab:
// the caller fills it and then calls addTab() with the title.
QWidget* new_tab_page(QWidget* parent, QVBoxLayout** layout_out)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(10);
    layout->setContentsMargins(8, 8, 8, 8);
    *layout_out = layout;
    return page;
}

}  // namespace

void ToolsDialog::build_exports_tab()
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_tab_page(tabs, &layout);
    layout->addWidget(description_card(
        QStringLiteral("Export current Kestrava data"),
        QStringLiteral("Use CSV for spreadsheet analysis and JSON for a full portable backup of the journal.")));
    // One row of the table below: the card's two texts and the member function its button runs.
    struct Card {
        const char* title;
        const char* body;
        void (ToolsDialog::*action)();
    };
    // Adding an export takes one row here and its member function. The texts are read as Latin-1,
    // so characters outside that set would come out wrong.
    static const Card cards[] = {
        {"Report Summary CSV", "Summary stats, monthly rows, strategy rows, symbol rows, and tag rows.",
         &ToolsDialog::export_report},
        {"Trades CSV", "One row per trade with status, setup fields, thesis count, and known P/L.",
         &ToolsDialog::export_trades},
        {"Journal CSV", "One row per journal note so reviews can be filtered or archived.",
         &ToolsDialog::export_journal},
        {"Option Legs CSV", "One row per option leg with current marks when available.", &ToolsDialog::export_options},
        {"Audit CSV", "Current data quality issues and cleanup leads.", &ToolsDialog::export_audit},
        {"Full JSON Backup", "A complete Kestrava backup suitable for restore or merge import.",
         &ToolsDialog::export_json},
    };
    for (const Card& card : cards) {
        // The button text "Run" also selects the button's look, see action_card().
        layout->addWidget(action_card(QString::fromLatin1(card.title), QString::fromLatin1(card.body),
                                      QStringLiteral("Run"), card.action));
    }
    // The stretch takes the spare height, so the cards stay together at the top.
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Export"));
}

void ToolsDialog::build_backup_tab()
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_tab_page(tabs, &layout);
    // Left empty here; show_journal() writes the journal file and the backup folder into it once
    // the records have been read.
    store_path_label = plain_label(QString(), "subtitleLabel", page, true);
    layout->addWidget(store_path_label);
    layout->addWidget(
        action_card(QStringLiteral("Create backup"),
                    QStringLiteral("Copies the current trade_journal.json into the Kestrava backups folder."),
                    QStringLiteral("Create Backup"), &ToolsDialog::create_backup));
    layout->addWidget(action_card(
        QStringLiteral("Restore backup"),
        QStringLiteral("Replaces the active journal with a selected JSON backup. A safety backup is created first."),
        QStringLiteral("Restore..."), &ToolsDialog::restore_backup));
    layout->addWidget(action_card(QStringLiteral("Import or merge JSON"),
                                  QStringLiteral("Loads a Kestrava JSON export and merges records by trade ID. "
                                                 "Existing matching IDs are updated."),
                                  QStringLiteral("Import/Merge..."), &ToolsDialog::merge_import));
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Backup / Import"));
}

void ToolsDialog::build_audit_tab()
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = new_tab_page(tabs, &layout);
    auto* controls = new QHBoxLayout();
    audit_summary = plain_label(QString(), "subtitleLabel", page, false);
    // The stretch factor of 1 gives the summary the spare width and pushes both buttons to the
    // right edge.
    controls->addWidget(audit_summary, 1);
    run_audit_btn = new QPushButton(QStringLiteral("Run Audit"), page);
    run_audit_btn->setObjectName(QStringLiteral("runAuditButton"));
    run_audit_btn->setProperty("kind", QStringLiteral("secondary"));
    cleanup_btn = new QPushButton(QStringLiteral("Normalize / Cleanup Records"), page);
    cleanup_btn->setObjectName(QStringLiteral("cleanupButton"));
    cleanup_btn->setProperty("kind", QStringLiteral("secondary"));
    // Run Audit only reads the journal again, so it is left without this guard against a held
    // Return key.
    shared::ignore_held_return(cleanup_btn);
    controls->addWidget(run_audit_btn);
    controls->addWidget(cleanup_btn);
    layout->addLayout(controls);

    // Starts without rows; fill_audit() sets the row count on every run.
    audit_table = new QTableWidget(0, 5, page);
    audit_table->setObjectName(QStringLiteral("auditTable"));
    audit_table->setHorizontalHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Category"),
                                            QStringLiteral("Trade ID"), QStringLiteral("Symbol"),
                                            QStringLiteral("Message")});
    audit_table->verticalHeader()->setVisible(false);
    audit_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    audit_table->setSelectionMode(QAbstractItemView::SingleSelection);
    audit_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    audit_table->setAlternatingRowColors(true);
    audit_table->setShowGrid(false);
    // One line a row, every row as high as the report window's: a long journal's issues are not
    // measured row by row, and a long text is elided with its whole text as tool tip.
    audit_table->setWordWrap(false);
    audit_table->verticalHeader()->setDefaultSectionSize(report_table_row_px(ui_scale_of(ui_)));
    audit_column_sizer = new JournalColumnSizer(audit_table, audit_table->model(), 4);
    shared::keep_columns_in_view(audit_table);
    layout->addWidget(audit_table, 1);
    tabs->addTab(page, QStringLiteral("Audit / Cleanup"));

    // Runs the whole refresh, so the trade count and the paths in the labels are renewed together
    // with the audit rows.
    connect(run_audit_btn, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { refresh(); }); });
    connect(cleanup_btn, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { cleanup_records(); }); });
}

// A text-only card in the same style as action_card(). The dialog is just its first parent: adding
// it to a page's layout moves it under that page, which then owns it.
QFrame* ToolsDialog::description_card(const QString& title, const QString& body)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(plain_label(title, "sectionLabel", frame, false));
    layout->addWidget(plain_label(body, "subtitleLabel", frame, true));
    return frame;
}

// Builds a card with its text on the left and one button on the right. The callback is a member
// pointer copied into the click handler, so it is called on this dialog and stays valid after the
// function returns.
QFrame* ToolsDialog::action_card(const QString& title, const QString& body, const QString& button_text,
                                 void (ToolsDialog::*callback)())
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* text_col = new QVBoxLayout();
    text_col->addWidget(plain_label(title, "sectionLabel", frame, false));
    text_col->addWidget(plain_label(body, "subtitleLabel", frame, true));
    // Only the text column stretches; the button, added with factor 0, keeps its own width and
    // stays centred in height.
    row->addLayout(text_col, 1);
    auto* button = new QPushButton(button_text, frame);
    shared::ignore_held_return(button);  // each writes a file or the journal
    // The literal "Run" acts as a switch: those buttons keep the default look and others, such as
    // "Restore...", become secondary. Renaming the export buttons means changing this test as
    // well.
    if (button_text != QLatin1String("Run")) {
        button->setProperty("kind", QStringLiteral("secondary"));
    }
    connect(button, &QPushButton::clicked, this,
            [this, callback] { run_slot_guarded([this, callback] { (this->*callback)(); }); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    return frame;
}

// Shows the journal's present state by one of two routes: straight from the store, or through the
// loader's callback while a read is running. Both end in show_journal(), so the labels and the
// table are filled the same way. In the second route the function returns before anything new is
// shown.
void ToolsDialog::refresh()
{
    if (loading_) {
        return;  // the read asked for serves this request too
    }
    if (JournalLoader::instance().busy(store_.path())) {
        // A read of the journal still runs (the program's first): the tools, which all read or
        // write the journal, wait for it.
        loading_ = true;
        // The Close button sits outside the tabs, so the dialog can still be closed during the
        // wait.
        tabs->setEnabled(false);
        subtitle->setText(QStringLiteral("Loading the journal\u2026"));
        JournalLoader::instance().read(store_, this, [this](const JournalLoad& load) {
            // The flag and the tabs are restored before the records are shown, so a failure in
            // show_journal() cannot leave the dialog disabled or later refreshes ignored.
            loading_ = false;
            tabs->setEnabled(true);
            run_slot_guarded([this, &load] { show_journal(load.trades); });
        });
        return;
    }
    // The store's own records, read-only: the audit only reads them.
    show_journal(store_.load_shared_trades());
}

// Takes shared pointers to const records, so the audit runs without copying the trades or changing
// them.
void ToolsDialog::show_journal(const std::vector<std::shared_ptr<const trade::TradeRecord>>& trades)
{
    const QString journal = QDir::toNativeSeparators(store_.path());
    // The path goes in last: a folder name that happens to contain "%1" is then not taken for a
    // placeholder.
    subtitle->setText(QStringLiteral("%1 saved trades. Current journal: %2").arg(trades.size()).arg(journal));
    // The empty string in the middle becomes a blank line between the journal file and the backup
    // folder.
    store_path_label->setText(QStringList{QStringLiteral("Current journal file:"), journal, QString(),
                                          QStringLiteral("Default backup folder:"),
                                          QDir::toNativeSeparators(default_backup_dir())}
                                  .join(QLatin1Char('\n')));
    fill_audit(audit_shared_trades(trades));
}

// Replaces the table's contents with one row per issue, or with a single message row when there
// are none. It can run repeatedly on the same table, so it first undoes what the previous run
// left: sorting, items and the message's span.
void ToolsDialog::fill_audit(const std::vector<Json>& rows)
{
    const int count = static_cast<int>(rows.size());
    audit_summary->setText(QStringLiteral("%1 audit issue(s) found.").arg(count));
    // Sorting must be off while the cells are set. Otherwise a row could move as soon as its
    // sorted cell is placed, and the remaining cells for index r would land in another row.
    audit_table->setSortingEnabled(false);
    audit_table->clearContents();
    // clearContents() leaves spans alone. After a run without issues, row 0 would otherwise still
    // be one wide cell and hide columns 1 to 4 of the first issue.
    audit_table->clearSpans();
    // Zero issues still need one row for the message; 3 issues give max(1, 3) = 3 rows.
    audit_table->setRowCount(std::max(1, count));
    if (count > 0) {
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < 5; ++c) {
                const QString text = field_text(rows[r], AUDIT_FIELDS[c]);
                // Only the severity column needs its own order. The other columns compare as text,
                // so a trade ID "10" sorts before "9".
                audit_table->setItem(r, c, c == 0 ? new SeverityItem(text) : new QTableWidgetItem(text));
            }
        }
    } else {
        auto* item = new QTableWidgetItem(QStringLiteral("No audit issues found."));
        // Uses the theme's muted colour, with a fixed grey-blue where the palette has no such
        // entry.
        item->setForeground(QColor(p_.value(QStringLiteral("muted"), QStringLiteral("#95a3b6"))));
        audit_table->setItem(0, 0, item);
        // From row 0, column 0, the message covers one row and all five columns, so it is not cut
        // to the severity column's width.
        audit_table->setSpan(0, 0, 1, 5);
    }
    if (count > 0) {
        // Switching sorting on sorts at once by the header's current column and direction, so a
        // column the user picked stays in effect after another audit. With only the message row,
        // sorting stays off.
        audit_table->setSortingEnabled(true);
    }
    // Columns 0 to 3 fit their contents (the header, with room for its sort arrow, and a sample of
    // rows); the message stretches.
    audit_column_sizer->fit();
}

// Asks where to save, starting in the default export folder with the given name filled in. A
// cancelled chooser returns an empty string, which becomes nullopt, so callers test for one thing
// only.
std::optional<QString> ToolsDialog::save_path(const QString& default_name, const QString& file_filter)
{
    const QString start = QDir(default_export_dir()).filePath(default_name);
    const QString chosen = prompts_.save_file(this, QStringLiteral("Save Kestrava File"), start, file_filter);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

// The common course of the CSV exports: choose a file, load the trades, write, report. The label
// is used only in the closing message.
void ToolsDialog::run_csv_export(const CsvExporter& exporter, const QString& default_name, const QString& label)
{
    try {
        const std::optional<QString> path = save_path(default_name, CSV_FILTER);
        if (!path) {
            // Cancelling is not a failure: no message is shown and the trades are not loaded.
            return;
        }
        // The trades are loaded after the chooser closes, not when the button is pressed. The
        // exporter returns the number the message reports.
        const int count = exporter(store_.load_trades(), *path);
        // The count is filled in first, then label and path in a single call, so a "%" sequence in
        // either is not replaced again. With 12 and "trades" the text begins "Exported 12 trades
        // rows to:".
        prompts_.information(
            this, QStringLiteral("Export Complete"),
            QStringLiteral("Exported %1 %2 rows to:\n%3").arg(count).arg(label, QDir::toNativeSeparators(*path)));
    } catch (const std::exception& e) {
        // Errors from the chooser, the load and the write end here alike, and the dialog stays
        // open for another try.
        prompts_.warning(this, QStringLiteral("Export Failed"), tools_error_text(e));
    }
}

// This and the next four exports differ only in the exporter, the suggested file name and the
// label.
void ToolsDialog::export_report()
{
    run_csv_export(export_report_summary_csv, QStringLiteral("kestrava_report_summary.csv"),
                   QStringLiteral("report summary"));
}

void ToolsDialog::export_trades()
{
    run_csv_export(export_trades_csv, QStringLiteral("kestrava_trades.csv"), QStringLiteral("trades"));
}

void ToolsDialog::export_journal()
{
    run_csv_export(export_journal_csv, QStringLiteral("kestrava_journal_entries.csv"),
                   QStringLiteral("journal entries"));
}

void ToolsDialog::export_options()
{
    run_csv_export(export_option_legs_csv, QStringLiteral("kestrava_option_legs.csv"), QStringLiteral("option legs"));
}

// The exporter is given the trades, not the table's rows, so neither the table's sort order nor an
// outdated table affects the file.
void ToolsDialog::export_audit()
{
    run_csv_export(export_audit_csv, QStringLiteral("kestrava_audit.csv"), QStringLiteral("audit"));
}

// Kept apart from run_csv_export() because it reads with read_trades(), passes the unreadable
// records along, and gives a failed read its own message.
void ToolsDialog::export_json()
{
    try {
        const std::optional<QString> path = save_path(QStringLiteral("kestrava_backup.json"), JSON_FILTER);
        if (!path) {
            return;
        }
        // Every stored trade, with the records the store cannot read, so a restore loses nothing.
        // A journal that cannot be read at all throws here: no backup of nothing is written.
        std::vector<trade::TradeRecord> trades;
        // This inner try covers the read alone. A TradeStoreError here means nothing has been
        // written yet, which is what lets the message say so; errors from the export itself go to
        // the outer handler.
        try {
            trades = store_.read_trades();
        } catch (const TradeStoreError& e) {
            // The store's own reason comes first, followed by the way out: Create Backup copies
            // the file without having to parse its records.
            prompts_.warning(
                this, QStringLiteral("Export Failed"),
                QString::fromUtf8(e.what()) +
                    QStringLiteral("\n\nNo JSON backup was written. Create Backup copies the file as it is."));
            return;
        }
        // Readable trades and unreadable records are passed separately, and the number reported is
        // the one the export returns, not trades.size().
        const int count = export_json_backup(trades, *path, store_.unreadable_trades());
        prompts_.information(
            this, QStringLiteral("Export Complete"),
            QStringLiteral("Exported %1 trades to:\n%2").arg(count).arg(QDir::toNativeSeparators(*path)));
    } catch (const std::exception& e) {
        // Reached for failures other than a TradeStoreError from the read, such as one thrown
        // while the file is written.
        prompts_.warning(this, QStringLiteral("Export Failed"), tools_error_text(e));
    }
}

}  // namespace kestrava
