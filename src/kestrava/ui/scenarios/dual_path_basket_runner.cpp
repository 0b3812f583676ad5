/*
 * Runs one market basket build at a time and turns its reports into a progress dialog, stored
 * scenarios and one closing outcome for the window. A non-null handle_ means a build is in flight:
 * start() sets it, and on_finished() or on_failed() clears it before telling the window that the
 * build ended. Progress and end reports pass the same test of closed_ and handle_, so nothing is
 * shown or stored after shutdown(). Scenarios reach the store in on_finished(), once the whole
 * build has ended.
 */
#include "kestrava/ui/scenarios/dual_path_basket_runner.h"

#include "kestrava/scenarios/dual_path_basket.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace kestrava {

using namespace dual_path;

DualPathBasketRunner::DualPathBasketRunner(std::shared_ptr<DualPathStore> store, ScenarioBuildServices services,
                                           std::chrono::milliseconds time_limit, QWidget* window,
                                           DualPathBasketCallbacks callbacks)
    : QObject(window), store_(std::move(store)), services_(std::move(services)), time_limit_(time_limit),
      window_(window), callbacks_(std::move(callbacks))
{}

// Defined here, where BasketBuildHandle is a complete type: the header only forward-declares it,
// and the unique_ptr needs the full type to delete it.
DualPathBasketRunner::~DualPathBasketRunner() = default;

int DualPathBasketRunner::start(double budget_per_ticker)
{
    if (handle_ || closed_) {
        return 0;
    }
    // Called while handle_ is still null, so a listener that asks running() here gets false.
    callbacks_.building(true);
    const int total = static_cast<int>(market_basket_tickers().size());
    ensure_progress(total);
    BasketBuildCallbacks callbacks;
    callbacks.progress = [this](int index, int n, const QString& symbol, const QString& phase) {
        on_progress(index, n, symbol, phase);
    };
    callbacks.done = [this](const BasketResult& result) { on_finished(result); };
    callbacks.failed = [this](const QString& message) { on_failed(message); };
    handle_ = start_market_basket_build(this, budget_per_ticker, time_limit_, services_, std::move(callbacks));
    return total;
}

QProgressDialog* DualPathBasketRunner::ensure_progress(int total)
{
    if (!progress_) {
        auto* progress =
            new QProgressDialog(QStringLiteral("Building market basket trades..."), QString(), 0, total, window_);
        progress->setWindowTitle(QStringLiteral("Building Market Basket"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        // Reaching the maximum must not reset or hide the dialog: the last ticker can fill the bar
        // before on_finished() has run and closed it.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        // Cancelling stops the build; what it built so far is not stored.
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), progress);
        progress->setCancelButton(cancel);
        // QProgressDialog emits canceled when it is closed as well, so close_progress() also comes
        // through here. The handle is cancelled but kept: running() stays true until the build
        // reports its end.
        connect(progress, &QProgressDialog::canceled, this, [this] {
            if (handle_) {
                handle_->cancel();
            }
        });
        progress_ = progress;
    }
    progress_->setRange(0, total);
    progress_->setValue(0);
    progress_->setLabelText(QStringLiteral("Preparing market basket build..."));
    progress_->show();
    progress_->raise();
    return progress_;
}

void DualPathBasketRunner::close_progress()
{
    if (!progress_) {
        return;
    }
    progress_->setValue(progress_->maximum());
    progress_->close();
    progress_->deleteLater();
    progress_ = nullptr;
}

void DualPathBasketRunner::on_progress(int index, int total, const QString& symbol, const QString& phase)
{
    if (closed_ || !handle_) {
        return;
    }
    QProgressDialog* progress = ensure_progress(total);
    const QString position = QStringLiteral(" (%1/%2)").arg(index).arg(total);
    if (phase == QLatin1String("start")) {
        progress->setLabelText(QStringLiteral("Building ") + symbol + position + QStringLiteral("..."));
    } else if (phase == QLatin1String("error")) {
        progress->setValue(index);
        progress->setLabelText(QStringLiteral("Skipped ") + symbol + position + QStringLiteral(". Continuing..."));
    } else {
        progress->setValue(index);
        progress->setLabelText(QStringLiteral("Built ") + symbol + position + QStringLiteral("."));
    }
}

void DualPathBasketRunner::on_finished(const BasketResult& result)
{
    // A window closed meanwhile writes nothing: the file stays as the build found it.
    if (closed_ || !handle_) {
        return;
    }
    close_progress();
    // Cleared before the callbacks, because the window asks running() while it reloads its list
    // and would otherwise be told that the build still runs.
    handle_.reset();
    callbacks_.building(false);
    QStringList problems;
    for (const QString& p : result.errors) {
        if (!p.trimmed().isEmpty()) {
            problems << p;
        }
    }
    DualPathBasketOutcome outcome;
    QString store_error;
    for (DualPathScenarioRecord scenario : result.built) {
        try {
            store_->upsert_scenario(scenario);
            ++outcome.stored;
        } catch (const DualPathStoreError& e) {
            store_error = QString::fromUtf8(e.what());
            // The first store error ends the storing, and nothing here takes the earlier records
            // back. If the third of 20 fails, stored is 2 and the status begins "Stored 2 of 20".
            break;
        }
    }
    outcome.first_built_id = result.built.empty() ? QString() : result.built.front().scenario_id;
    if (!store_error.isEmpty()) {
        outcome.status =
            QStringLiteral("Stored %1 of %2 market basket trades: ").arg(outcome.stored).arg(result.built.size()) +
            store_error;
        outcome.warning = store_error;
    } else {
        outcome.status = QStringLiteral("Built %1 market basket trade(s).").arg(result.built.size());
        if (!problems.isEmpty()) {
            // The status quotes four problems at most: six give "Skipped 6 ticker(s)", the first
            // four texts and " ...", while exactly four give no dots.
            outcome.status += QStringLiteral(" Skipped %1 ticker(s): ").arg(problems.size()) +
                              problems.mid(0, 4).join(QStringLiteral("; "));
            if (problems.size() > 4) {
                outcome.status += QStringLiteral(" ...");
            }
        }
        if (result.built.empty()) {
            outcome.warning = QStringLiteral("The app could not build any market basket trades.\n\n") +
                              problems.mid(0, 8).join(QLatin1Char('\n'));
        }
    }
    callbacks_.finished(outcome);
}

void DualPathBasketRunner::on_failed(const QString& message)
{
    if (closed_ || !handle_) {
        return;
    }
    close_progress();
    handle_.reset();
    callbacks_.building(false);
    callbacks_.failed(message.isEmpty() ? QStringLiteral("Could not build market basket trades.") : message);
}

void DualPathBasketRunner::shutdown()
{
    // Set before anything else and never unset, so that late reports are dropped and start()
    // returns 0 from now on.
    closed_ = true;
    if (handle_) {
        handle_->cancel();
    }
    close_progress();
}

}  // namespace kestrava
