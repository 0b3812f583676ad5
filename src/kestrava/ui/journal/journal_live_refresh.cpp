#include "kestrava/ui/journal/journal_live_refresh.h"

#include "base/pool_task.h"
#include "base/values.h"
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "shared/app_logging.h"

#include <QPointer>

namespace kestrava {

using trade::TradeRecord;

namespace {

QString item_label(const TradeRecord& trade)
{
    return trade.symbol.isEmpty() ? QStringLiteral("Unknown") : trade.symbol;
}

// Whether a store error came from a journal that cannot be read rather than from the write.
bool journal_unreadable(TradeStore& store)
{
    try {
        store.read_shared_trades();
        return false;
    } catch (const TradeStoreError&) {
        return true;
    }
}

}  // namespace

JournalLiveRefresh::JournalLiveRefresh(TradeStore& store, std::function<void(TradeRecord&)> refresh_trade,
                                       RefreshStatusBanner* banner, QObject* parent)
    : QObject(parent), store_(store), refresh_trade_(std::move(refresh_trade)),
      // Its workers wait on the network for whole runs: on the network pool, so that the global
      // pool keeps threads for Qt's painting while the table is typed into.
      controller_(new BackgroundRefreshController(banner, this, base::network_pool()))
{}

bool JournalLiveRefresh::is_running() const
{
    return controller_->is_running() || listing_ || (writes_in_flight_ > 0 && !shut_down_);
}

void JournalLiveRefresh::shutdown()
{
    // A write under way ends on its own (it is atomic); the window hears nothing of it. A list
    // being made is dropped when it comes.
    shut_down_ = true;
    ++listings_;
    listing_ = false;
    controller_->shutdown();
}

void JournalLiveRefresh::refresh_visible(VisibleTrades visible)
{
    // Listing a long journal's trades and reading the status of each takes longer than a
    // keystroke may wait: the items are made beside the GUI thread.
    const quint64 listing = ++listings_;
    listing_ = true;
    base::run_in_pool(
        this,
        [visible = std::move(visible)] {
            std::vector<LiveSnapshotUpdate> open;
            for (Trade& trade : visible()) {
                if (trade::normalize_status(trade->status) != QLatin1String(trade::CLOSED_STATUS)) {
                    open.push_back({std::move(trade), base::SharedJson()});
                }
            }
            return open;
        },
        [this, listing](std::vector<LiveSnapshotUpdate> open) {
            if (listing != listings_) {
                return;  // superseded, or the window closed
            }
            listing_ = false;
            run_slot_guarded([&] {
                const size_t n = open.size();
                const QString plural = n == 1 ? QString() : QStringLiteral("s");
                start(std::move(open), QStringLiteral("%1 trade row").arg(n) + plural,
                      QStringLiteral("trade row") + plural);
            });
        },
        [this, listing](const QString& error) {
            if (listing == listings_) {
                listing_ = false;
                shared::get_logger("kestrava.journal_dialog")->error("Refresh not started: {}", error.toStdString());
            }
        });
}

void JournalLiveRefresh::refresh_one(const TradeRecord& trade)
{
    ++listings_;
    listing_ = false;
    start({{std::make_shared<const TradeRecord>(trade), base::SharedJson()}}, QStringLiteral("selected trade"),
          QStringLiteral("trade"));
}

void JournalLiveRefresh::start(std::vector<LiveSnapshotUpdate> items, const QString& run_label,
                               const QString& success_label)
{
    shut_down_ = false;
    auto refresh = refresh_trade_;
    auto texts = std::make_shared<LiveSnapshotTextPool>();
    QPointer<JournalLiveRefresh> self(this);
    controller_->start<LiveSnapshotUpdate>(
        std::move(items),
        [refresh, texts](LiveSnapshotUpdate& item, const ShouldContinueFn&) -> std::optional<LiveSnapshotUpdate> {
            // The copy shares everything with the given record but what the refresh changes, and
            // goes once its live snapshot is taken. Its dictionaries parse for the copy alone: the
            // store's records keep them as their text.
            TradeRecord copy = *item.taken_from;
            copy.entry_snapshot = copy.entry_snapshot.with_own_parse();
            copy.live_snapshot = copy.live_snapshot.with_own_parse();
            copy.thesis_payload = copy.thesis_payload.with_own_parse();
            if (refresh) {
                refresh(copy);
            }
            return LiveSnapshotUpdate{item.taken_from, texts->held(copy.live_snapshot)};
        },
        [self](std::vector<LiveSnapshotUpdate> refreshed, QStringList failures, bool cancelled) {
            if (self) {
                run_slot_guarded([&] { self->store_results(std::move(refreshed), failures, cancelled); });
            }
        },
        run_label, success_label, [](const LiveSnapshotUpdate& item) { return item_label(*item.taken_from); });
}

void JournalLiveRefresh::store_results(std::vector<LiveSnapshotUpdate> refreshed, const QStringList& failures,
                                       bool cancelled)
{
    if (cancelled) {
        return;
    }
    if (refreshed.empty()) {
        emit finished(false, QString(), failures);
        return;
    }
    // Each copy was taken when the run started. Only its live snapshot is carried over, and only
    // onto a trade that is still stored unchanged: a trade deleted meanwhile stays deleted, and
    // a note, transaction or edit saved meanwhile is kept (its trade is re-marked next time).
    // The write merges over the journal as it is when its turn at the file's write lock comes, so
    // a save the window makes meanwhile is kept whichever of the two is written first.
    // The window lets go of its own references to the trades the write replaces, which then go
    // as their new records are made.
    emit storing(refreshed);
    auto updates = std::make_shared<std::vector<LiveSnapshotUpdate>>(std::move(refreshed));
    QPointer<JournalLiveRefresh> self(this);
    ++writes_in_flight_;
    const auto stored = [self, failures](const QString& save_error) {
        if (!self) {
            return;
        }
        --self->writes_in_flight_;
        if (!self->shut_down_) {
            emit self->finished(true, save_error, failures);
        }
    };
    base::run_in_pool(
        this,
        [store = store_, updates]() mutable -> QString {
            try {
                // What the workers' copies freed is handed back first, so that the new records do
                // not come on top of it.
                return_free_memory();
                store.store_live_snapshots(std::move(*updates));
                // What the replaced records freed would otherwise stay in the heap, beside the
                // rows the window's reload builds next.
                return_free_memory();
            } catch (const TradeStoreError& error) {
                if (journal_unreadable(store)) {
                    // Nothing is merged into a journal that cannot be read; the window's reload
                    // says why.
                    shared::get_logger("kestrava.journal_dialog")
                        ->error("Refreshed values not stored: {}", error.what());
                    return QString();
                }
                return QString::fromUtf8(error.what());
            }
            return QString();
        },
        stored, stored);
}

}  // namespace kestrava
