#pragma once
// The journal window's background re-marking: copies of the trades run through the refresh hook on
// the thread pool (shown on the window's banner), and each refreshed live snapshot is stored onto
// a trade that nobody changed meanwhile, in one write per run. A trade is copied on the pool
// thread that re-marks it, and only its new live snapshot is kept, as the text the store writes,
// so a run over a large journal holds no second copy of it. The trades of a run over the visible
// rows are listed on a pool thread, and the write runs on one too: a long journal's list and write
// take longer than a keystroke may wait. A trade deleted meanwhile stays
// deleted, an edit saved meanwhile is kept, and a journal that cannot be read is not written.
#include "kestrava/journal/trade_store.h"
#include "trade/trade_models.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kestrava {

class BackgroundRefreshController;
class RefreshStatusBanner;

class JournalLiveRefresh : public QObject {
    Q_OBJECT
public:
    // `refresh_trade` re-marks one copy on a pool thread and throws when no current data is at hand.
    JournalLiveRefresh(TradeStore& store, std::function<void(trade::TradeRecord&)> refresh_trade,
                       RefreshStatusBanner* banner, QObject* parent = nullptr);

    using Trade = std::shared_ptr<const trade::TradeRecord>;
    // The visible trades in table order, listed on a pool thread from what the lister holds.
    using VisibleTrades = std::function<std::vector<Trade>()>;

    // Every trade `visible` lists that is not closed (records nobody changes, such as those a
    // store lends), or a copy of one trade. Either supersedes a run over the visible trades still
    // being listed.
    void refresh_visible(VisibleTrades visible);
    void refresh_one(const trade::TradeRecord& trade);

    // True from a run's start (a run over the visible trades: from the time it is asked for) until
    // what it refreshed is stored.
    bool is_running() const;
    void shutdown();
    BackgroundRefreshController* controller() const { return controller_; }

signals:
    // A run ended without being cancelled, and what it refreshed is stored. `refreshed_any`: copies
    // came back and were stored as far as they could be (`save_error` says why not); `failures`
    // name the lookups that failed.
    void finished(bool refreshed_any, const QString& save_error, const QStringList& failures);
    // The refreshed copies of `updates` go to the store now; finished() follows once they are
    // stored. A holder of their trades that lets go of them meanwhile saves the memory of one
    // of the two records of each.
    void storing(const std::vector<LiveSnapshotUpdate>& updates);

private:
    void start(std::vector<LiveSnapshotUpdate> items, const QString& run_label, const QString& success_label);
    void store_results(std::vector<LiveSnapshotUpdate> refreshed, const QStringList& failures, bool cancelled);

    TradeStore& store_;
    std::function<void(trade::TradeRecord&)> refresh_trade_;
    BackgroundRefreshController* controller_;
    int writes_in_flight_ = 0;
    bool shut_down_ = false;
    quint64 listings_ = 0;  // counts the lists asked for; only the last one's trades run
    bool listing_ = false;  // that list is being made
};

}  // namespace kestrava
