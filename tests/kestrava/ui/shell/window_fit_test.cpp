// Every window of the program fits the screen it opens on, at UI sizes 1.0 and 1.4, with every
// button reachable: inside the window, or inside a scroll area that is. Each grows with the UI
// size as far as its screen allows, and its text with it. With KESTRAVA_SCREENSHOT_DIR set, each
// window is also saved there as a picture.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/entry/option_chain_lookup_dialog.h"
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/journal/trade_journal_market_view_dialog.h"
#include "kestrava/ui/records/close_option_leg_dialog.h"
#include "kestrava/ui/records/journal_note_dialog.h"
#include "kestrava/ui/records/option_leg_dialog.h"
#include "kestrava/ui/records/trade_record_edit_dialog.h"
#include "kestrava/ui/records/trade_record_summary_dialog.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/shell/launch_agreement_dialog.h"
#include "kestrava/ui/shell/main_window.h"
#include "kestrava/ui/tools/tools_dialog.h"
#include "shared/app_style.h"
#include "shared/widgets/legal_reader_dialogs.h"
#include "shared/widgets/ui_prompts.h"
#include "shared/widgets/window_screen_guard.h"
#include "shared/window_geometry.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/screen_runs.h"

namespace {

// The scroll area whose content holds `w`, if any.
const QScrollArea* enclosing_scroll_area(const QWidget* w, const QWidget* window)
{
    // The walk starts at the parent, so a scroll area is not taken as its own container, and it
    // stops at `window`, so a scroll area around the window itself does not count. With nested
    // areas the innermost one is returned.
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<const QScrollArea*>(p)) {
            return area;
        }
    }
    return nullptr;
}

// Why `button` cannot be reached in `window`, or empty.
QString unreachable(const QAbstractButton* button, const QWidget* window)
{
    // The window's own rectangle, starting at 0,0 and without the frame. Positions must be mapped
    // into the same coordinates before they can be compared with it.
    const QRect inside = window->rect();
    const QScrollArea* area = enclosing_scroll_area(button, window);
    // For a button in a scroll area the viewport is measured instead, because scrolling can bring
    // the button into view. A button far below the visible part therefore passes as long as the
    // viewport lies inside the window.
    const QWidget* shown = area != nullptr ? static_cast<const QWidget*>(area->viewport()) : button;
    // mapTo needs `window` to be an ancestor of the widget. The callers meet this by taking their
    // buttons from the window's findChildren.
    const QRect at(shown->mapTo(window, QPoint(0, 0)), shown->size());
    // The whole rectangle has to lie inside; touching the edge is allowed. In a window 400 px
    // wide, a 60 px button at x 340 ends on the last pixel and passes, while at x 341 it is
    // reported.
    if (!inside.contains(at)) {
        return QStringLiteral("\"%1\" lies at %2,%3 %4x%5 outside the %6x%7 window")
            .arg(button->text())
            .arg(at.x())
            .arg(at.y())
            .arg(at.width())
            .arg(at.height())
            .arg(inside.width())
            .arg(inside.height());
    }
    // A layout short of room can press a button flat while it still lies inside the window. The
    // halving is integer division: a hint of 25 px gives a limit of 12, so 12 px passes and 11 px
    // is reported. Buttons in a scroll area are exempt from this check.
    if (area == nullptr && button->height() < button->minimumSizeHint().height() / 2) {
        return QStringLiteral("\"%1\" is squeezed to %2 px").arg(button->text()).arg(button->height());
    }
    return {};
}

// Shows the window, measures it, saves its picture if asked and closes it. Failures are reported
// with EXPECT, so one bad button does not keep the other buttons or the later windows from being
// checked. The caller keeps ownership of the window.
void check_fits(QWidget* window, const QString& name, double scale)
{
    window->show();
    // Pending show, resize and layout events have to be handled before anything is measured;
    // otherwise the geometry could still be that of the unlaid window.
    QCoreApplication::processEvents();
    // The available geometry leaves out space the desktop reserves, such as a task bar, and the
    // frame geometry includes the title bar and borders. Both are in global coordinates, so they
    // can be compared directly.
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << name.toStdString() << " at " << scale << ": frame " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // isVisibleTo skips buttons that are hidden within the window, for example on a tab page
        // that is not in front. Buttons without text, such as those with just an icon, are skipped
        // too.
        if (!button->isVisibleTo(window) || button->text().isEmpty()) {
            continue;
        }
        const QString why = unreachable(button, window);
        EXPECT_TRUE(why.isEmpty()) << name.toStdString() << " at " << scale << ": " << why.toStdString();
    }
    const QString dir = qEnvironmentVariable("KESTRAVA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The name carries the available area, not the full screen size, so runs on different
        // screens do not overwrite each other. The 'f', 1 format writes 1.0 rather than 1: "main"
        // at 1.4 on an area of 1366 x 768 becomes netfix-main-1366x768-1.4.png.
        window->grab().save(QStringLiteral("%1/netfix-%2-%3x%4-%5.png")
                                .arg(dir, name)
                                .arg(area.width())
                                .arg(area.height())
                                .arg(scale, 0, 'f', 1));
    }
    window->close();
}

}  // namespace

// Builds the windows without a parent and checks them one at a time, at both sizes, on whatever
// screen the test process has. The application-wide style and event filter it sets up are undone
// at the end, because other tests in the process share qApp.
TEST(WindowFit, EveryWindowFitsTheScreenWithEveryButtonReachable)
{
    auto* guard = shared::install_window_screen_guard(qApp);
    // Declared before the store, so the directory outlives it and is deleted after it.
    QTemporaryDir dir;
    kestrava::TradeStore store(dir.filePath("trade_journal.json"));
    for (const double scale : {1.0, 1.4}) {
        kestrava::UiSettings settings;
        settings.scale = scale;
        // The style has to be applied before the windows are built, so that their constructors
        // already work with the fonts of this UI size.
        kestrava::apply_app_style(qApp, settings);
        // The list holds factories, not windows: a window comes into being when its turn comes and
        // is destroyed before the next one is made. The lambdas refer to `settings` and `store` by
        // reference, so they must not be kept beyond this pass of the loop.
        const std::vector<std::pair<QString, std::function<QWidget*()>>> windows = {
            {"agreement", [&] { return new kestrava::LaunchAgreementDialog(settings); }},
            {"main", [&] { return new kestrava::MainWindow(settings); }},
            {"reports", [&] { return new kestrava::ReportsDialog(store, settings); }},
            {"tools", [&] { return new kestrava::ToolsDialog(store, settings); }},
            {"eula", [] { return new shared::EulaReaderDialog(); }},
            {"terms", [] { return new shared::ProductionTermsReaderDialog(); }},
            {"risk", [] { return new shared::TradingRiskReaderDialog(); }},
        };
        for (const auto& [name, make] : windows) {
            std::unique_ptr<QWidget> window(make());
            check_fits(window.get(), name, scale);
        }
    }
    // Puts the default settings back, so the 1.4 style does not leak into tests that run later in
    // the same process.
    kestrava::apply_app_style(qApp, kestrava::UiSettings{});
    qApp->removeEventFilter(guard);
    delete guard;
}

namespace {

using trade::TradeRecord;

// Stored values of every length a user may have: none of them may widen a window.
TradeRecord long_valued_trade()
{
    // One unbroken word of 5000 letters, with no space where a line could wrap. It serves both as
    // the trade's notes and as the note of its journal entry.
    const std::string note(5000, 'n');
    return TradeRecord::from_dict(Json{
        {"trade_id", "grow-1"},
        {"asset_type", "option"},
        {"symbol", "QQQ"},
        {"company_name", std::string(300, 'C')},
        {"status", "active"},
        {"opened_at", "2025-01-03T15:00:00Z"},
        {"fees", 2.0},
        {"notes", note},
        {"thesis_summary", "Bullish QQQ with a 3-8% move over 7-14 days."},
        {"option_legs", Json::array({Json{{"side", "buy"},
                                          {"contracts", 2},
                                          {"right", "call"},
                                          {"strike", 450.0},
                                          {"expiration", "2027-01-15"},
                                          {"entry_price", 3.25}},
                                     Json{{"side", "sell"},
                                          {"contracts", 2},
                                          {"right", "call"},
                                          {"strike", 460.0},
                                          {"expiration", "2027-01-15"},
                                          {"entry_price", 1.20}}})},
        {"journal_entries",
         Json::array({Json{{"created_at", "2025-01-04T15:00:00Z"}, {"kind", "journal_review"}, {"note", note}}})},
    });
}

// What one opening of a window showed.
struct Opened {
    // The size without the window frame, read after the window was shown. The growth checks
    // compare this value between UI sizes.
    QSize size;
    QStringList problems;  // reasons it does not fit, a button it hides, a hint it cuts
    // Stays 0 when the text to measure was not found, which makes the strict comparison of the two
    // sizes fail instead of passing unnoticed.
    double text_px = 0;    // the size of the text that must follow the UI size
};

// The text size a window shows: its own font (the style sheet's) unless told otherwise.
using TextSize = std::function<double(QWidget*)>;

// QFontInfo describes the font really in use and gives its size in pixels even when the font was
// set in points, where QFont::pixelSize would return -1.
double own_font_px(QWidget* window)
{
    return QFontInfo(window->font()).pixelSize();
}

// The Trade Summary's field grid: the label and the value of its "Company" cell.
double summary_grid_px(QWidget* window)
{
    auto* tabs = window->findChild<QTabWidget*>();
    // The field grid is expected on the first tab, with a QTextBrowser as the page itself. If the
    // window is built differently, the result is 0.
    auto* page = tabs != nullptr ? qobject_cast<QTextBrowser*>(tabs->widget(0)) : nullptr;
    if (page == nullptr) {
        return 0;
    }
    // find returns a cursor with the match selected, or a null cursor if the text is missing.
    // charFormat then describes the character just before the cursor's position, which is the last
    // letter of the match.
    const QTextCursor label = page->document()->find(QStringLiteral("Company"));
    // The company name of long_valued_trade is 300 times the letter C. Ten in a row are enough to
    // find it, even if the page shows just its beginning.
    const QTextCursor value = page->document()->find(QStringLiteral("CCCCCCCCCC"));
    if (label.isNull() || value.isNull()) {
        return 0;
    }
    // Both sizes go into one number: a label of 12 px and a value of 13 px give 25.
    // QFont::pixelSize is -1 for a font set in points, so this measure relies on the page giving
    // its sizes in pixels.
    return label.charFormat().font().pixelSize() + value.charFormat().font().pixelSize();
}

// Why the placeholder of `edit` shows cut short, or empty.
QString cut_hint(const QLineEdit* edit)
{
    // A placeholder is drawn only while the field is empty. isVisible also demands that the window
    // is on screen, so fields on a tab page behind the front one are passed over.
    if (edit->placeholderText().isEmpty() || !edit->text().isEmpty() || !edit->isVisible()) {
        return {};
    }
    // QLineEdit keeps its own initStyleOption protected, so the option is put together here. The
    // line width must be filled in, because the style takes the frame off the contents rectangle
    // by it; a field without a frame uses 0.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // Besides the text margins, a line edit leaves 2 px free at either end of its text. With
    // contents of 200 px and margins of 3 px left and right, 190 px remain: a hint of 190 px is
    // whole, one of 191 px is reported.
    const int room = contents.width() - margins.left() - margins.right() - 2 * 2;
    const int need = edit->fontMetrics().horizontalAdvance(edit->placeholderText());
    if (need <= room) {
        return {};
    }
    return QStringLiteral("hint \"%1\" needs %2 px, has %3").arg(edit->placeholderText()).arg(need).arg(room);
}

// Why a file chooser cuts a place of its sidebar or a title of its list short, or nothing.
QStringList cut_chooser_texts(const QWidget* chooser)
{
    QStringList cut;
    // "sidebar" and "treeView" are the object names Qt gives these parts in its own file dialog.
    // Where a part is not found, its checks are skipped.
    if (const auto* sidebar = chooser->findChild<QListView*>(QStringLiteral("sidebar"))) {
        if (sidebar->viewport()->width() < sidebar->sizeHintForColumn(0)) {
            cut << QStringLiteral("sidebar %1 px for places %2 px wide")
                       .arg(sidebar->viewport()->width())
                       .arg(sidebar->sizeHintForColumn(0));
        }
    }
    if (const auto* list = chooser->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QHeaderView* header = list->header();
        for (int section = 0; section < header->count(); ++section) {
            // Compares the width a column has with the width its title asks for. Hidden columns
            // are left out, since their size is 0.
            if (!header->isSectionHidden(section) && header->sectionSize(section) < header->sectionSizeHint(section)) {
                cut << QStringLiteral("column \"%1\" %2 px for %3")
                           .arg(list->model()->headerData(section, Qt::Horizontal).toString())
                           .arg(header->sectionSize(section))
                           .arg(header->sectionSizeHint(section));
            }
        }
        // The texts of the rows, once the folder is read.
        const QAbstractItemView* rows = list;
        for (int section = 0; section < header->count(); ++section) {
            // Read through the base class because QTreeView declares sizeHintForColumn protected,
            // while QAbstractItemView has it public. Without rows laid out the hint is -1 and no
            // column would be reported, which is why file_chooser waits for a row first.
            if (!header->isSectionHidden(section) && header->sectionSize(section) < rows->sizeHintForColumn(section)) {
                cut << QStringLiteral("column \"%1\" %2 px for texts %3 px wide")
                           .arg(list->model()->headerData(section, Qt::Horizontal).toString())
                           .arg(header->sectionSize(section))
                           .arg(rows->sizeHintForColumn(section));
            }
        }
        // The opposite case: columns that together are narrower than the list leave an empty strip
        // beside them. Columns of 500 px in a list of 620 px are reported.
        if (header->length() < list->viewport()->width()) {
            cut << QStringLiteral("columns %1 px of a %2 px list").arg(header->length()).arg(list->viewport()->width());
        }
    }
    return cut;
}

// Gathers what it finds as texts instead of failing on the spot, so the test can print the
// problems together and compare the sizes of two openings. The window must already be shown and
// laid out. It is left open for the caller to close.
Opened inspect(QWidget* window, const TextSize& text_size, const QString& name, double scale)
{
    Opened seen;
    seen.size = window->size();
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (!area.contains(frame)) {
        // The position is given relative to the available area, so a negative number means the
        // frame sticks out to the left or above.
        seen.problems << QStringLiteral("frame %1x%2 at %3,%4 leaves the %5x%6 area")
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(frame.x() - area.x())
                             .arg(frame.y() - area.y())
                             .arg(area.width())
                             .arg(area.height());
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(window) && !button->text().isEmpty()) {
            if (const QString why = unreachable(button, window); !why.isEmpty()) {
                seen.problems << why;
            }
        }
    }
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        if (const QString why = cut_hint(edit); !why.isEmpty()) {
            seen.problems << why;
        }
    }
    if (qobject_cast<QFileDialog*>(window) != nullptr) {
        seen.problems << cut_chooser_texts(window);
    }
    // Measured while the window is still open, with the function chosen for this window, since the
    // font that matters may belong to a document inside it.
    seen.text_px = text_size(window);
    const QString dir = qEnvironmentVariable("KESTRAVA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The "grow-" prefix keeps these pictures apart from those of check_fits, which may be
        // written to the same folder.
        window->grab().save(QStringLiteral("%1/grow-%2-%3x%4-%5.png")
                                .arg(dir, name)
                                .arg(area.width())
                                .arg(area.height())
                                .arg(scale, 0, 'f', 1));
    }
    return seen;
}

// One row of the test's table. `open` must call `look` exactly once, while the window is on
// screen, and have the window gone by the time it returns; the test stops if the number of looks
// is not one.
struct GrowingWindow {
    QString name;
    // Opens the window over `host` at the settings' UI size and hands it, shown, to `look`.
    std::function<void(QWidget* host, const kestrava::UiSettings&, const std::function<void(QWidget*)>& look)> open;
    TextSize text_size = own_font_px;
};

// A window its constructor makes whole: shown, looked at, closed.
template <typename Make>
GrowingWindow made(const char* name, Make make, TextSize text_size = own_font_px)
{
    // `make` is copied into the lambda because the stored function is called long after made() has
    // returned.
    return {QString::fromLatin1(name),
            [make](QWidget* host, const kestrava::UiSettings& ui, const std::function<void(QWidget*)>& look) {
                // The window has two owners on paper, its parent `host` and this pointer. The
                // pointer destroys it first, when the lambda ends, and a destroyed child leaves
                // its parent's list, so the host does not delete it again.
                std::unique_ptr<QWidget> window(make(host, ui));
                window->show();
                QCoreApplication::processEvents();
                look(window.get());
                window->close();
            },
            std::move(text_size)};
}

// A file chooser of the program's prompts, looked at while it runs and then cancelled.
GrowingWindow file_chooser(const char* name, shared::UiPrompts::FileChooser shared::UiPrompts::*chooser)
{
    // `chooser` is a pointer to a member of UiPrompts, which lets one function serve both the save
    // and the open chooser. `name` is captured as a bare pointer, so it has to outlive the table;
    // the callers pass string literals.
    return {QString::fromLatin1(name),
            [chooser, name](QWidget* host, const kestrava::UiSettings&, const std::function<void(QWidget*)>& look) {
                bool looked = false;
                // A backup of the name the program gives it, in the folder the chooser opens.
                const QTemporaryDir folder;
                QFile backup(folder.filePath(QStringLiteral("trade_journal_backup_20250103_150000.json")));
                // Two bytes written are the proof that the file really exists. Without it the list
                // would have no row to wait for or to measure.
                EXPECT_TRUE(backup.open(QIODevice::WriteOnly) && backup.write("{}") == 2);
                backup.close();
                // Looked at once the chooser has read the folder and laid its rows out.
                QTimer::singleShot(0, host, [&] {
                    // The chooser call further down holds this code until the dialog ends, so the
                    // look has to happen from a timer fired by the dialog's own event loop. The
                    // chooser hands out no pointer to its dialog, hence the search for the active
                    // modal widget.
                    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    auto* list =
                        dialog != nullptr ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
                    if (list == nullptr) {
                        return;
                    }
                    // Qt's file dialog reads a folder in the background, so its list is still
                    // empty just after it opens. The further pause gives the columns time to
                    // settle around the rows.
                    test_support::pump_until([list] { return list->model()->rowCount(list->rootIndex()) > 0; });
                    test_support::pump_for(100);
                    // The look must come before reject, which hides the dialog and lets the
                    // waiting chooser call return.
                    look(dialog);
                    looked = true;
                    dialog->reject();
                });
                (shared::UiPrompts::standard().*chooser)(host, QStringLiteral("Save Kestrava File"),
                                                         folder.filePath(QStringLiteral("kestrava_export.json")),
                                                         QStringLiteral("JSON Files (*.json)"));
                // Still false if no modal dialog with a "treeView" was there when the timer fired.
                // The failure then carries the chooser's name.
                EXPECT_TRUE(looked) << name;
            },
            own_font_px};
}

}  // namespace

// Each window opens larger at UI size 1.4 than at 1.0 on a 1366 x 768 screen, unless the screen
// already stops it at 1.0, and its text grows; at both sizes, and at 1.0 on a 1024 x 600 screen,
// it fits with every button reachable and every hint whole. The test runs itself again on each
// screen (support/screen_runs.h).
TEST(WindowFit, EveryWindowGrowsWithTheUiSizeInsideTheScreen)
{
    // Empty in the process that was started normally. That process just starts the runs, one for
    // each screen size, and passes on their results; the windows are opened in the reruns, where a
    // size is set.
    const std::optional<QSize> screen_size = test_support::test_screen_size();
    if (!screen_size) {
        for (const QSize size : test_support::FIT_SCREEN_SIZES) {
            const test_support::ScreenRun run = test_support::rerun_on_screen(size);
            EXPECT_TRUE(run.passed) << "on " << size.width() << "x" << size.height() << ":\n"
                                    << run.output.toStdString();
        }
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    // Stops here if the rerun did not get the screen it asked for, because the measurements below
    // would then say nothing about that size.
    ASSERT_EQ(screen->geometry().size(), *screen_size);
    const bool wide = screen_size->width() >= 1366;
    auto* guard = shared::install_window_screen_guard(qApp);
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    test_support::ScopedDefaultQuoteClient scope(fake);
    QTemporaryDir dir;
    kestrava::TradeStore store(dir.filePath("trade_journal.json"));
    TradeRecord trade = long_valued_trade();
    // The long values reach the windows in two ways: some dialogs are given the trade itself,
    // others the store that now holds it.
    store.upsert_trade(trade);
    // Message boxes would stop the run until someone answered them. These replacements show
    // nothing and answer questions with no.
    shared::UiPrompts quiet;
    quiet.warning = [](QWidget*, const QString&, const QString&) {};
    quiet.information = quiet.warning;
    quiet.critical = quiet.warning;
    quiet.question = [](QWidget*, const QString&, const QString&) { return false; };
    quiet.warning_question = quiet.question;
    const auto scale_of = [](const kestrava::UiSettings& ui) { return shared::ui_scale_of(ui); };

    // Built once and used for all UI sizes. The lambdas take the locals above by reference, and
    // the size comes in through `ui` at the time of opening.
    const std::vector<GrowingWindow> windows = {
        made("chain-lookup",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 return new kestrava::OptionChainLookupDialog(QStringLiteral("QQQ"), QStringLiteral("call"), host,
                                                              quiet, scale_of(ui));
             }),
        made("add-leg",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 return new kestrava::OptionLegDialog(trade, host, quiet, scale_of(ui));
             }),
        made("close-leg",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 return new kestrava::CloseOptionLegDialog(trade, host, quiet, scale_of(ui));
             }),
        made("journal-note",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 return new kestrava::JournalNoteDialog(trade, host, quiet, scale_of(ui));
             }),
        made(
            "trade-summary",
            [&](QWidget* host, const kestrava::UiSettings& ui) {
                return new kestrava::TradeRecordSummaryDialog(store, trade, ui, host, quiet);
            },
            summary_grid_px),
        file_chooser("save-file", &shared::UiPrompts::save_file),
        file_chooser("open-file", &shared::UiPrompts::open_file),
        made("journal",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 kestrava::JournalDialogHooks hooks;
                 // Replaces the refresh of a trade with one that changes nothing, so the long
                 // values stay as they are.
                 hooks.refresh_trade = [](TradeRecord&) {};
                 auto* journal = new kestrava::TradeJournalDialog(store, ui, QString(), host, quiet, hooks);
                 // The journal is given time to finish its live refresh before it is shown, so
                 // that a late update does not change the window while it is being measured.
                 test_support::pump_until([journal] { return !journal->live_refresh_running(); }, 8000);
                 return journal;
             }),
        made("record-editor",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 return new kestrava::TradeRecordEditDialog(trade, host, quiet, scale_of(ui));
             }),
        made("market-view",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 return new kestrava::TradeJournalMarketViewDialog(trade, ui, host);
             }),
        made("main", [&](QWidget* host, const kestrava::UiSettings& ui) { return new kestrava::MainWindow(ui, host); }),
        made("eula", [](QWidget* host, const kestrava::UiSettings&) { return new shared::EulaReaderDialog(host); }),
        made("trade-entry",
             [&](QWidget* host, const kestrava::UiSettings& ui) {
                 kestrava::TradeEntryHooks hooks;
                 hooks.prompts = quiet;
                 return new kestrava::TradeEntryDialog(store, ui, host, hooks);
             }),
    };

    // The 1366-pixel screen shows each window at both sizes; the small one at 1.0 alone.
    const std::vector<double> scales = wide ? std::vector<double>{1.0, 1.4} : std::vector<double>{1.0};
    const QRect area = screen->availableGeometry();
    // Asks for an absurdly large window, so the answer is the largest size the program's own
    // sizing rule allows on this screen. The growth checks use it as the ceiling for either side.
    const shared::WindowSize cap = shared::bounded_window_size({100000, 100000, 0, 0, area.width(), area.height()});
    for (const GrowingWindow& window : windows) {
        SCOPED_TRACE(window.name.toStdString());
        // Filled in the order of `scales`, so entry 0 belongs to 1.0 and entry 1, on the wide
        // screen, to 1.4.
        std::vector<Opened> seen;
        for (const double scale : scales) {
            kestrava::UiSettings ui;
            ui.scale = scale;
            kestrava::apply_app_style(qApp, ui);
            // The window the program opens it from, filling the screen.
            QWidget host;
            // Fills the available area and is declared inside the loop, after the style is
            // applied, so each opening gets a fresh parent already styled for its UI size.
            host.setGeometry(area);
            host.show();
            const std::size_t before = seen.size();
            window.open(&host, ui,
                        [&](QWidget* shown) { seen.push_back(inspect(shown, window.text_size, window.name, scale)); });
            // Exactly one look must have been recorded. This is an ASSERT because the next line
            // reads seen.back(), which is undefined on an empty list.
            ASSERT_EQ(seen.size(), before + 1);
            EXPECT_TRUE(seen.back().problems.isEmpty())
                << "at " << scale << ": " << seen.back().problems.join(QStringLiteral("; ")).toStdString();
        }
        // The small screen has a single opening, so there is no second entry to compare with.
        if (!wide) {
            continue;
        }
        // Grown by the UI size, each side as far as the screen lets it.
        const Opened& at_one = seen[0];
        const Opened& grown = seen[1];
        // The width must reach 1.4 times the first one or the ceiling, whichever is smaller. With
        // a ceiling of 1300, a window 800 px wide must grow to 1120, while one of 1000 px would
        // need 1400 and is let off at 1300.
        EXPECT_GE(grown.size.width(), std::min(cap.width, shared::scaled_px(at_one.size.width(), scales[1])))
            << "width " << at_one.size.width() << " at 1.0, " << grown.size.width() << " at 1.4";
        // Height is judged on its own, so a window that has hit the ceiling in one direction must
        // still grow in the other.
        EXPECT_GE(grown.size.height(), std::min(cap.height, shared::scaled_px(at_one.size.height(), scales[1])))
            << "height " << at_one.size.height() << " at 1.0, " << grown.size.height() << " at 1.4";
        // Strictly larger, with no allowance for the screen: even a window that already fills the
        // screen at 1.0 has to show bigger text at 1.4.
        EXPECT_GT(grown.text_px, at_one.text_px);
    }
    kestrava::apply_app_style(qApp, kestrava::UiSettings{});
    // The filter is taken off the application before it is deleted, so later tests run without it.
    qApp->removeEventFilter(guard);
    delete guard;
}
