#include "kestrava/ui/scenarios/dual_path_refresh_runner.h"

#include "base/pool_task.h"
#include "kestrava/scenarios/dual_path_refresh_store.h"
#include "kestrava/scenarios/dual_path_scenario_set.h"
#include "kestrava/scenarios/dual_path_tracking.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"

#include <QPointer>

#include <utility>

namespace kestrava {

using namespace dual_path;

namespace {

QString scope_word(const QString& scope_key)
{
    return scope_key == DUAL_PATH_MARKET_BASKET ? QStringLiteral("market basket") : QStringLiteral("tracked");
}

QString records_word(int count)
{
    return count == 1 ? QStringLiteral(" What IF? record") : QStringLiteral(" What IF? records");
}

}  // namespace

DualPathRefreshRunner::DualPathRefreshRunner(std::shared_ptr<DualPathStore> store, ScenarioMarket market,
                                             RefreshStatusBanner* banner,
                                             std::function<void(const DualPathRefreshOutcome&)> finished,
                                             QObject* parent)
    : QObject(parent), store_(std::move(store)), market_(std::move(market)),
      // Each item waits on the quote service: on the network pool, so that a long run leaves the
      // global pool to the windows' reads and Qt's own painting.
      controller_(new BackgroundRefreshController(banner, this, base::network_pool())), finished_(std::move(finished))
{}

void DualPathRefreshRunner::start(Mode mode, const std::shared_ptr<const DualPathScenarioSet>& owner,
                                  const std::vector<const DualPathScenarioRecord*>& scenarios, const QString& scope_key,
                                  const QString& focus_id)
{
    if (closed_) {
        return;
    }
    using Shared = std::shared_ptr<const DualPathScenarioRecord>;
    std::vector<Shared> items;
    items.reserve(scenarios.size());
    for (const DualPathScenarioRecord* scenario : scenarios) {
        items.emplace_back(owner, scenario);  // shares the set's ownership; copies nothing
    }
    const int n = static_cast<int>(items.size());
    const QString word = scope_word(scope_key);
    const QString run_label = mode == Mode::Current ? QStringLiteral("selected What IF? record")
                                                    : QString::number(n) + QLatin1Char(' ') + word + records_word(n);
    const QString success_label = word + records_word(n);
    QPointer<DualPathRefreshRunner> self(this);
    controller_->start<Shared>(
        std::move(items),
        // The worker's own copy. The record is one the store read, already in its normal form; its
        // texts and snapshots stay shared until the refresh changes them (copy on write), so a
        // run over a long list does not write and read back every scenario first.
        [market = market_](Shared& scenario, const ShouldContinueFn&) -> std::optional<Shared> {
            auto copy = std::make_shared<DualPathScenarioRecord>(*scenario);
            refresh_dual_path_scenario_live(*copy, market);
            return Shared(std::move(copy));
        },
        [self, mode, scope_key, focus_id](std::vector<Shared> refreshed, QStringList failures, bool cancelled) {
            if (self && !cancelled) {
                self->store_results(mode, scope_key, focus_id, refreshed, failures);
            }
        },
        run_label, success_label,
        [](const Shared& s) { return s->symbol.isEmpty() ? QStringLiteral("Unknown") : s->symbol; });
}

void DualPathRefreshRunner::store_results(Mode mode, const QString& scope_key, const QString& focus_id,
                                          const std::vector<std::shared_ptr<const DualPathScenarioRecord>>& refreshed,
                                          const QStringList& failures)
{
    if (closed_) {
        return;
    }
    // The store rewrites the whole file, which grows with the scenarios: on a pool thread, under
    // the file's write lock, while the window stays responsive.
    base::run_in_pool(
        this,
        [store = store_, refreshed] {
            std::vector<DualPathScenarioRecord> records;
            records.reserve(refreshed.size());
            for (const auto& scenario : refreshed) {
                records.push_back(*scenario);
            }
            // Only scenarios still stored are written back; one deleted during the run stays deleted.
            return save_tracked_refresh(*store, records);
        },
        [this, mode, scope_key, focus_id, failures](const TrackedRefreshSave& saved) {
            if (closed_) {
                return;
            }
            DualPathRefreshOutcome outcome;
            outcome.scope_key = scope_key;
            outcome.select_id = focus_id;
            outcome.first_saved_id = saved.saved_ids.empty() ? QString() : saved.saved_ids.front();
            outcome.error = saved.error;
            outcome.wrote = !saved.saved_ids.empty() || !saved.error.isEmpty();
            const int kept = static_cast<int>(saved.saved_ids.size());
            if (!saved.error.isEmpty()) {
                outcome.status = QStringLiteral("Could not save the refreshed What IF? records: ") + saved.error;
            } else if (kept > 0 && failures.isEmpty()) {
                const int count = mode == Mode::Scope ? kept : 1;
                outcome.status = QStringLiteral("Refreshed ") + QString::number(count) + QLatin1Char(' ') +
                                 scope_word(scope_key) + records_word(count) + QLatin1Char('.');
            } else if (!failures.isEmpty()) {
                outcome.status = failures.front();
            }
            finished_(outcome);
        },
        [this, scope_key, focus_id](const QString& error) {
            if (closed_) {
                return;
            }
            DualPathRefreshOutcome outcome;
            outcome.scope_key = scope_key;
            outcome.select_id = focus_id;
            outcome.error = error;
            outcome.wrote = true;
            outcome.status = QStringLiteral("Could not save the refreshed What IF? records: ") + error;
            finished_(outcome);
        });
}

void DualPathRefreshRunner::shutdown()
{
    closed_ = true;
    controller_->shutdown();
}

}  // namespace kestrava
