// A second copy of the program, as far as its data files go: it writes the journal or the "What
// IF?" file through the stores' own code, as the program's windows and pool threads do, so that a
// test can run two copies on one file at once.
//
//   store_copy journal <file> <prefix> <count> [--settle] [--refresh]
//   store_copy scenarios <file> <prefix> <count> [--refresh]
//   store_copy hold-journal <file>
//   store_copy hold-scenarios <file>
//   store_copy edit-note <file> <trade id> <note>
//
// journal / scenarios: waits for a line on standard input, then saves <count> new trades (or
// scenarios) with the ids <prefix>-0, <prefix>-1, ... one at a time, as the record dialogs and
// the "What IF?" window save them. Meanwhile, with --settle, the program's first read settles the
// trades that are due and writes them back (on a pool thread, its prices from the quote service
// at KESTRAVA_QUOTE_BASE_URL); with --refresh, the open-time refresh stores a live snapshot on
// every stored trade whose id starts with "base-" (a scenario refresh re-marks every stored
// scenario whose id starts with "base-"), marked {"refreshed_by": <prefix>}. Prints the saves that
// failed on standard error and ends with 0 when none did.
//
// edit-note: saves the stored trade with that id with its notes replaced, as the record editor.
//
// hold-journal / hold-scenarios: a write that takes the file's write lock and keeps it: prints
// "held" once it holds it and then waits until it is killed.
#include "kestrava/journal/journal_loader.h"
#include "kestrava/journal/journal_write_lock.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/scenarios/dual_path_refresh_store.h"
#include "kestrava/scenarios/dual_path_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace kestrava;

namespace {

constexpr char REFRESHED_PREFIX[] = "base-";

trade::TradeRecord new_trade(const QString& id, int i)
{
    trade::TradeRecord t;
    t.trade_id = id;
    t.symbol = QStringLiteral("MSFT");
    t.opened_at = QStringLiteral("2025-03-01T10:%1:00Z").arg(i % 60, 2, 10, QLatin1Char('0'));
    t.stock_quantity = 10.0 + i;
    t.stock_entry_price = 400.0;
    t.notes = QStringLiteral("saved by %1").arg(id);
    return t;
}

DualPathScenarioRecord new_scenario(const QString& id)
{
    DualPathScenarioRecord s;
    s.scenario_id = id;
    s.symbol = QStringLiteral("MSFT");
    s.thesis_text = QStringLiteral("saved by %1").arg(id);
    s.budget = 1000.0;
    return s;
}

void wait_for_go()
{
    std::string line;
    std::getline(std::cin, line);
}

void report_failure(const QString& what, const std::exception& e)
{
    std::fprintf(stderr, "%s failed: %s\n", what.toUtf8().constData(), e.what());
}

// The refresh's store: a live snapshot for every stored trade of the refreshed ids, taken from
// the trades as read when it began.
bool store_journal_refresh(const QString& path, const QString& prefix)
{
    try {
        TradeStore store(path, TradeStore::Clock(), PriceSearches::InBackground);
        std::vector<LiveSnapshotUpdate> updates;
        for (const auto& trade : store.load_shared_trades()) {
            if (trade->trade_id.startsWith(QLatin1String(REFRESHED_PREFIX)) && trade->is_stock()) {
                const Json live = {
                    {"as_of", "2025-03-03T15:00:00Z"}, {"spot_price", 101.5}, {"refreshed_by", prefix.toStdString()}};
                updates.push_back({trade, base::SharedJson(live)});
            }
        }
        store.store_live_snapshots(std::move(updates));
        return true;
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("the refresh's store"), e);
        return false;
    }
}

int save_journal(const QStringList& args)
{
    const QString path = args.value(0);
    const QString prefix = args.value(1);
    const int count = args.value(2).toInt();
    const bool settle = args.contains(QStringLiteral("--settle"));
    const bool refresh = args.contains(QStringLiteral("--refresh"));
    wait_for_go();
    if (settle) {
        JournalLoader::instance().start(TradeStore(path));  // as the program's start does
    }
    std::atomic<bool> refreshed{true};
    std::thread refresher;
    if (refresh) {
        refresher = std::thread([&] { refreshed = store_journal_refresh(path, prefix); });
    }
    int failures = 0;
    TradeStore windows(path, TradeStore::Clock(), PriceSearches::InBackground);  // the windows' store
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("%1-%2").arg(prefix).arg(i);
        trade::TradeRecord trade = new_trade(id, i);
        try {
            windows.upsert_trade(trade);
        } catch (const std::exception& e) {
            report_failure(id, e);
            ++failures;
        }
        QCoreApplication::processEvents();
    }
    if (refresher.joinable()) {
        refresher.join();
    }
    // Until the settlement (and any read it asked for) has written back.
    const QDeadlineTimer deadline(60000);
    while (JournalLoader::instance().busy(path) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return failures == 0 && refreshed && !JournalLoader::instance().busy(path) ? 0 : 1;
}

int save_scenarios(const QStringList& args)
{
    const QString path = args.value(0);
    const QString prefix = args.value(1);
    const int count = args.value(2).toInt();
    const bool refresh = args.contains(QStringLiteral("--refresh"));
    wait_for_go();
    DualPathStore store(path);
    std::atomic<bool> refreshed{true};
    std::thread refresher;
    if (refresh) {
        refresher = std::thread([&] {
            // As the window's refresh: copies taken at the start, re-marked, merged back.
            std::vector<DualPathScenarioRecord> marked;
            for (DualPathScenarioRecord& s : DualPathStore(path).load_scenarios()) {
                if (s.scenario_id.startsWith(QLatin1String(REFRESHED_PREFIX))) {
                    s.spot_price = 101.5;
                    s.live_snapshot = base::SharedJson(Json{{"refreshed_by", prefix.toStdString()}});
                    marked.push_back(std::move(s));
                }
            }
            DualPathStore refresh_store(path);
            const dual_path::TrackedRefreshSave saved = dual_path::save_tracked_refresh(refresh_store, marked);
            if (!saved.error.isEmpty()) {
                std::fprintf(stderr, "the refresh's store failed: %s\n", saved.error.toUtf8().constData());
                refreshed = false;
            }
        });
    }
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("%1-%2").arg(prefix).arg(i);
        DualPathScenarioRecord scenario = new_scenario(id);
        try {
            store.upsert_scenario(scenario);
        } catch (const std::exception& e) {
            report_failure(id, e);
            ++failures;
        }
    }
    if (refresher.joinable()) {
        refresher.join();
    }
    return failures == 0 && refreshed ? 0 : 1;
}

// Takes the write lock of `path` through a store's write and keeps it until killed.
int hold(const QString& path, bool journal)
{
    JournalWriteLock::set_taken_hook([](const QString&) {
        std::printf("held\n");
        std::fflush(stdout);
        for (;;) {
            ::pause();
        }
    });
    try {
        if (journal) {
            trade::TradeRecord trade = new_trade(QStringLiteral("held-by-the-killed-copy"), 0);
            TradeStore(path, TradeStore::Clock(), PriceSearches::InBackground).upsert_trade(trade);
        } else {
            DualPathScenarioRecord scenario = new_scenario(QStringLiteral("held-by-the-killed-copy"));
            DualPathStore(path).upsert_scenario(scenario);
        }
    } catch (const std::exception& e) {
        report_failure(QStringLiteral("the held write"), e);
    }
    return 1;  // a held write never ends
}

int edit_note(const QStringList& args)
{
    TradeStore store(args.value(0), TradeStore::Clock(), PriceSearches::InBackground);
    std::optional<trade::TradeRecord> trade = store.get_trade(args.value(1));
    if (!trade) {
        std::fprintf(stderr, "no trade %s\n", args.value(1).toUtf8().constData());
        return 1;
    }
    trade->notes = args.value(2);
    store.upsert_trade(*trade);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    const QStringList args = app.arguments().mid(2);
    try {
        if (mode == QLatin1String("journal")) {
            return save_journal(args);
        }
        if (mode == QLatin1String("scenarios")) {
            return save_scenarios(args);
        }
        if (mode == QLatin1String("edit-note")) {
            return edit_note(args);
        }
        if (mode == QLatin1String("hold-journal") || mode == QLatin1String("hold-scenarios")) {
            return hold(args.value(0), mode == QLatin1String("hold-journal"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "store_copy: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: store_copy journal|scenarios|hold-journal|hold-scenarios|edit-note <file> ...\n");
    return 2;
}
