#include "kestrava/ui/journal/journal_live_refresh.h"

#include "base/pool_task.h"
#include "base/values.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "shared/app_logging.h"

#include <QPointer>

#include <map>

namespace kestrava {

namespace {

// A trade as saved, without the fields a refresh or a save stamp touches.
Json comparable(const TradeRecord& trade)
{
    Json d = trade.to_dict();
    d.erase("live_snapshot");
    d.erase("updated_at");
    return d;
}

QString item_label(const TradeRecord& trade)
{
    return trade.symbol.isEmpty() ? QStringLiteral("Unknown") : trade.symbol;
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
    return controller_->is_running();
}

void JournalLiveRefresh::shutdown()
{
    controller_->shutdown();
}

void JournalLiveRefresh::refresh_visible(const std::vector<Trade>& visible)
{
    std::vector<Trade> open;
    open.reserve(visible.size());
    for (const Trade& trade : visible) {
        if (normalize_status(trade->status) != QLatin1String(CLOSED_STATUS)) {
            open.push_back(trade);
        }
    }
    const size_t n = open.size();
    const QString plural = n == 1 ? QString() : QStringLiteral("s");
    start(std::move(open), QStringLiteral("%1 trade row").arg(n) + plural, QStringLiteral("trade row") + plural);
}

void JournalLiveRefresh::refresh_one(const TradeRecord& trade)
{
    start({std::make_shared<const TradeRecord>(trade)}, QStringLiteral("selected trade"), QStringLiteral("trade"));
}

void JournalLiveRefresh::start(std::vector<Trade> trades, const QString& run_label, const QString& success_label)
{
    auto refresh = refresh_trade_;
    QPointer<JournalLiveRefresh> self(this);
    controller_->start<Trade>(
        std::move(trades),
        [refresh](Trade& trade, const ShouldContinueFn&) -> std::optional<Trade> {
            // The copy shares its snapshots with the given record until the refresh changes them.
            auto copy = std::make_shared<TradeRecord>(*trade);
            if (refresh) {
                refresh(*copy);
            }
            return Trade(std::move(copy));
        },
        [self](std::vector<Trade> refreshed, QStringList failures, bool cancelled) {
            if (self) {
                run_slot_guarded([&] { self->store_results(refreshed, failures, cancelled); });
            }
        },
        run_label, success_label, [](const Trade& trade) { return item_label(*trade); });
}

void JournalLiveRefresh::store_results(const std::vector<Trade>& refreshed, const QStringList& failures, bool cancelled)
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
    QString save_error;
    std::vector<TradeRecord> stored;
    JournalRevision revision;
    try {
        stored = store_.read_trades(&revision);
    } catch (const TradeStoreError& error) {
        // Nothing is merged into a journal that cannot be read; the window's reload says why.
        shared::get_logger("kestrava.journal_dialog")->error("Refreshed values not stored: {}", error.what());
    }
    std::map<QString, TradeRecord*> by_id;
    for (TradeRecord& t : stored) {
        by_id.emplace(t.trade_id, &t);
    }
    bool changed = false;
    const QString now = utc_now_iso();
    for (const Trade& trade : refreshed) {
        const TradeRecord& copy = *trade;
        const auto found = by_id.find(copy.trade_id);
        if (found == by_id.end() || comparable(*found->second) != comparable(copy)) {
            continue;
        }
        found->second->live_snapshot = copy.live_snapshot;
        found->second->updated_at = now;
        changed = true;
    }
    // One write for the whole run.
    if (changed) {
        try {
            store_.save_trades(stored, &revision);
        } catch (const std::exception& error) {
            save_error = QString::fromUtf8(error.what());
        }
    }
    emit finished(true, save_error, failures);
}

}  // namespace kestrava
