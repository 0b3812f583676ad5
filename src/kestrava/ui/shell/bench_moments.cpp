/*
 * Writes timestamped lines to an inherited file descriptor, telling when windows and their
 * contents were painted, when keys and clicks arrived and when the event loop stalled. An event
 * filter on the application sees the events and sorts paints by the class of their window; a
 * handler for that window decides whether the paint counts. Lines about paints are mostly deferred
 * by a zero timer until the paint has been delivered, while keys and clicks are written on
 * arrival. A repeating timer measures the stalls.
 */
#include "kestrava/ui/shell/bench_moments.h"

#include "kestrava/ui/entry/option_chain_lookup_dialog.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/scenarios/dual_path_dialog.h"
#include "kestrava/ui/shell/home_screen.h"
#include "kestrava/ui/shell/launch_agreement_dialog.h"
#include "kestrava/ui/shell/main_window.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace kestrava {

namespace {

// The steady clock never runs backwards, so the difference between two lines holds even when the
// system time is adjusted.
qint64 now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The point is in global screen coordinates, written as "x y", so a reader needs no knowledge of
// the window's position.
QByteArray centre_of(const QWidget* widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    return QByteArray::number(centre.x()) + ' ' + QByteArray::number(centre.y());
}

class BenchMoments : public QObject {
public:
    // The application is the parent and so owns this object. The descriptor belongs to whoever
    // passed it in: DontCloseHandle leaves it open when the file object closes, and Unbuffered
    // sends a line on when it is written.
    BenchMoments(QApplication* app, int fd) : QObject(app)
    {
        out_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        app->installEventFilter(this);
        // A coarse timer may fire late by itself, and tick() would count that slack as part of the
        // gap.
        probe_.setTimerType(Qt::PreciseTimer);
        probe_.setInterval(2);
        connect(&probe_, &QTimer::timeout, this, [this] { tick(); });
        probe_.start();
        // Without this starting point the first tick would measure from zero and report a huge
        // stall.
        last_tick_ = now_ns();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
            // The filter also receives events of objects that are not widgets, such as QWindow;
            // the cast drops them.
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                painted(widget);
            }
            break;
        case QEvent::KeyPress:
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                key_pressed(widget);
            }
            break;
        case QEvent::MouseButtonRelease:
            // The filter runs before the button handles the release, so the click line comes ahead
            // of whatever the click sets off.
            if (qobject_cast<QAbstractButton*>(watched) != nullptr &&
                static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                write("click");
            }
            break;
        default:
            break;
        }
        // False lets the event go on to its receiver; true would swallow it and change the program
        // being measured.
        return false;
    }

private:
    void write(const char* event, const QByteArray& fields = QByteArray())
    {
        // A line is the event's name, the time in nanoseconds and the optional fields, such as
        // "chain_rows_painted 81234567 40" for 40 rows.
        QByteArray line = QByteArray(event) + ' ' + QByteArray::number(now_ns());
        if (!fields.isEmpty()) {
            line += ' ' + fields;
        }
        out_.write(line + '\n');
    }

    // Written once the paint event being delivered has returned.
    void after_paint(QWidget* widget, std::function<void()> note) { QTimer::singleShot(0, widget, std::move(note)); }

    // Works in two steps: the gate's and the main window's own first paints are noted, then the
    // paint is passed on by the class of its window. A child's paint reaches the second step too,
    // since the handlers look for particular children such as a table's viewport.
    void painted(QWidget* widget)
    {
        QWidget* window = widget->window();
        if (auto* gate = qobject_cast<LaunchAgreementDialog*>(window); gate == widget && !gate_painted_) {
            gate_painted_ = true;
            // The gate is also the timer's context object, so if it is destroyed before the timer
            // fires, the note is dropped and the captured pointer is never used.
            after_paint(gate, [this, gate] { write("gate_shown", centre_of(gate)); });
        } else if (qobject_cast<MainWindow*>(window) == widget && !main_painted_) {
            main_painted_ = true;
            after_paint(widget, [this] { write("main_painted"); });
        }
        if (auto* main = qobject_cast<MainWindow*>(window)) {
            home_painted(main, widget);
        } else if (auto* journal = qobject_cast<TradeJournalDialog*>(window)) {
            journal_painted(journal, widget);
        } else if (qobject_cast<ReportsDialog*>(window) == widget && first_time(widget)) {
            // first_time() stands last in the condition because asking marks the window as seen; a
            // child's paint must not use that up.
            after_paint(widget, [this] { write("reports_painted"); });
        } else if (auto* what_if = qobject_cast<DualPathDialog*>(window)) {
            what_if_painted(what_if, widget);
        } else if (auto* entry = qobject_cast<TradeEntryDialog*>(window)) {
            entry_painted(entry);
        } else if (auto* chain = qobject_cast<OptionChainLookupDialog*>(window)) {
            chain_painted(chain, widget);
        }
    }

    void what_if_painted(DualPathDialog* what_if, QWidget* widget)
    {
        // The window's own first paint and the list's first paint with rows are remembered in
        // separate sets, so either may come first.
        if (widget == what_if && first_time(what_if)) {
            after_paint(widget, [this] { write("whatif_painted"); });
        }
        // The list's rows on the screen, however the window shows itself before they are in.
        auto* list = qobject_cast<QTableView*>(widget->parentWidget());
        // The insertion comes last, so a paint of another widget or of a still empty list returns
        // without marking the window, and a later paint can still count.
        if (list == nullptr || widget != list->viewport() || list->objectName() != QLatin1String("recordTable") ||
            list->model() == nullptr || list->model()->rowCount() == 0 || !listed_.insert(what_if).second) {
            return;
        }
        // The address is forgotten with the window, since a later window may be given the same
        // one.
        connect(what_if, &QObject::destroyed, this, [this, what_if] { listed_.erase(what_if); });
        // The count is taken at the paint itself; by the time the deferred note runs, the model
        // may have changed.
        const int rows = list->model()->rowCount();
        after_paint(widget, [this, rows] { write("whatif_list_painted", QByteArray::number(rows)); });
    }

    // The places a user clicks in "New Trade Entry" on the way to a leg's chain, each written when
    // it first shows or moves.
    void entry_painted(TradeEntryDialog* entry)
    {
        // This runs at every paint inside the entry window, so the widgets are looked up afresh
        // and a line is written only where a position differs from the last one written.
        QWidget* option = nullptr;
        if (auto* types = entry->findChild<QWidget*>(QStringLiteral("assetTypeButtons"))) {
            for (QAbstractButton* b : types->findChildren<QAbstractButton*>()) {
                option = b->text() == QLatin1String("Option") ? b : option;
            }
        }
        QWidget* find = nullptr;
        for (OptionLegEditor* leg : entry->findChildren<OptionLegEditor*>()) {
            if (leg->isVisible() && find == nullptr) {
                find = leg->chain_button();
            }
        }
        const std::pair<const char*, QWidget*> places[] = {
            {"entry_symbol", entry->findChild<QWidget*>(QStringLiteral("symbolEdit"))},
            {"entry_option", option},
            {"entry_add_leg", entry->findChild<QWidget*>(QStringLiteral("addLegButton"))},
            {"entry_find", find}};
        // A point of the window's left margin, beside the form's labels: a wheel there scrolls the form.
        const QPoint margin = entry->mapToGlobal(QPoint(12, entry->height() / 2));
        const QByteArray margin_at = QByteArray::number(margin.x()) + ' ' + QByteArray::number(margin.y());
        // exchange() stores the new position and returns the old one. A name not seen before
        // yields an empty text, which differs from every position, so the first one is always
        // written.
        if (std::exchange(entry_targets_["entry_margin"], margin_at) != margin_at) {
            write("target", "entry_margin " + margin_at);
        }
        for (const auto& [name, place] : places) {
            // Only a place a click reaches: shown, and not scrolled out of the window's view.
            const bool reached =
                place != nullptr && place->isVisible() && place->visibleRegion().contains(place->rect().center());
            // "-1 -1" stands for a place that is missing, hidden or scrolled away; it is written
            // once when that state begins, so a reader drops the older position.
            const QByteArray at = reached ? centre_of(place) : QByteArrayLiteral("-1 -1");
            if (std::exchange(entry_targets_[name], at) != at) {
                write("target", QByteArray(name) + ' ' + at);
            }
        }
    }

    void chain_painted(OptionChainLookupDialog* chain, QWidget* widget)
    {
        QTableWidget* table = chain->table();
        // The viewport is what paints the rows, and a paint of an empty table does not use up the
        // window's first time.
        if (widget == table->viewport() && table->rowCount() > 0 && first_time(chain)) {
            const int rows = table->rowCount();
            after_paint(widget, [this, rows] { write("chain_rows_painted", QByteArray::number(rows)); });
        }
    }

    // True the first time `window` is asked about while it lives: a window made later at the same
    // address is a new one.
    bool first_time(QObject* window)
    {
        if (!seen_.insert(window).second) {
            return false;
        }
        // The pointer serves as a key alone and is never followed, so erasing it while the window
        // is being destroyed is fine.
        connect(window, &QObject::destroyed, this, [this, window] { seen_.erase(window); });
        return true;
    }

    // Waits for two things in order: the metrics being shown, then a paint of the home screen or
    // of something inside it.
    void home_painted(MainWindow* main, QWidget* widget)
    {
        HomeScreen* home = main->home_screen();
        if (home == nullptr) {
            return;
        }
        if (home != home_) {
            home_ = home;
            // The metrics may have been shown before this connection existed; asking
            // metrics_ready() covers the signal that was missed.
            cards_waiting_ = home->metrics_ready();
            connect(home, &HomeScreen::metrics_shown, this, [this] { cards_waiting_ = true; });
        }
        if (!cards_waiting_ || (widget != home && !home->isAncestorOf(widget))) {
            return;
        }
        // Cleared before the deferred note, so further paints write nothing until metrics_shown
        // sets it again.
        cards_waiting_ = false;
        after_paint(home, [this, home] {
            write("cards_painted");
            const std::pair<const char*, HomeAction> targets[] = {{"journal", HomeAction::Journal},
                                                                  {"reports", HomeAction::Reports},
                                                                  {"whatif", HomeAction::DualPath},
                                                                  {"newtrade", HomeAction::NewTrade}};
            // The positions are read in the deferred call, and an action without buttons gets no
            // line.
            for (const auto& [name, action] : targets) {
                const QList<QPushButton*> buttons = home->action_buttons(action);
                if (!buttons.isEmpty()) {
                    write("target", QByteArray(name) + ' ' + centre_of(buttons.first()));
                }
            }
        });
    }

    void journal_painted(TradeJournalDialog* journal, QWidget* widget)
    {
        if (widget == journal->table()->viewport() && journal->table()->model()->rowCount() > 0 &&
            first_time(journal)) {
            // Connected inside the first-time branch, so a window is connected once; connecting at
            // every paint would repeat the line.
            connect(journal, &TradeJournalDialog::live_refresh_shown, this, [this] { write("journal_refresh_done"); });
            const int rows = journal->table()->model()->rowCount();
            // The note is tied to the viewport's life, not the search field's, so the field is
            // held by a QPointer that turns null if it goes first.
            QPointer<QLineEdit> search = journal->search_edit();
            after_paint(widget, [this, rows, search] {
                write("journal_rows_painted", QByteArray::number(rows));
                if (search) {
                    write("target", "search " + centre_of(search));
                }
            });
        }
        if (key_waiting_ && widget == journal->search_edit()) {
            // Several keys typed before one paint give several "key" lines but a single
            // "key_painted".
            key_waiting_ = false;
            after_paint(widget, [this] { write("key_painted"); });
        }
    }

    void key_pressed(QWidget* widget)
    {
        QWidget* window = widget->window();
        // A key a widget leaves goes on to its parent, through this filter again.
        if (qobject_cast<LaunchAgreementDialog*>(window) != nullptr && !gate_key_) {
            // The flag also stops a key that travels from child to parent from being written more
            // than once.
            gate_key_ = true;
            write("gate_key");
        } else if (auto* journal = qobject_cast<TradeJournalDialog*>(window);
                   journal != nullptr && widget == journal->search_edit()) {
            write("key");
            // Set before the field handles the key, so the paint that follows from it finds the
            // flag up.
            key_waiting_ = true;
        }
    }

    void tick()
    {
        const qint64 now = now_ns();
        const qint64 gap = now - last_tick_;
        last_tick_ = now;
        // The timer cannot fire while a handler keeps the event loop busy, so a long gap shows a
        // blocked loop. With the 2 ms interval a gap of 3 ms stays silent; one of 30 ms writes
        // "stall" with 30000000 as its last field.
        if (gap >= 5'000'000) {
            write("stall", QByteArray::number(gap));
        }
    }

    QFile out_;
    QTimer probe_;
    qint64 last_tick_ = 0;
    bool gate_painted_ = false;
    bool main_painted_ = false;
    bool gate_key_ = false;
    // Turns null when the home screen is destroyed, so a new one at the same address is still
    // taken as new.
    QPointer<HomeScreen> home_;
    bool cards_waiting_ = false;
    bool key_waiting_ = false;
    std::set<const QObject*> seen_;
    std::set<const QObject*> listed_;                  // "What IF?" windows whose list has painted
    std::map<std::string, QByteArray> entry_targets_;  // as last written
};

}  // namespace

// Does nothing unless the variable holds a whole number of zero or more: "3" installs the recorder
// on descriptor 3, while an unset variable, "abc" or "-1" returns early.
void install_bench_moments(QApplication* app)
{
    const QByteArray named = qgetenv("KESTRAVA_BENCH_MOMENTS");
    bool ok = false;
    const int fd = named.toInt(&ok);
    if (named.isEmpty() || !ok || fd < 0) {
        return;
    }
    new BenchMoments(app, fd);
}

}  // namespace kestrava
