/*
 * Carries a refresh run from its start on the GUI thread, through the pool workers, to the closing
 * message on the banner. begin_run cancels the former run, publishes a new request id and queues
 * the workers; they claim indexes from an atomic counter and record each ended item under the
 * run's mutex. Progress is pulled by a timer, while the end is pushed once by the last worker
 * through a queued signal. The request id ties the two sides together: workers compare it before
 * claiming an item, and the end slots compare it before accepting a report.
 */
#include "kestrava/ui/refresh/background_refresh_controller.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

#include "kestrava/refresh/live_snapshot_memo.h"
#include "kestrava/ui/refresh/refresh_status_banner.h"
#include "net/request_scope.h"
#include "quote/answer_memo.h"

namespace kestrava {

namespace {

// A label argument trimmed; empty falls back.
QString label_or(const QString& value, const QString& fallback)
{
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString failure_text(const QString& label, const QString& message)
{
    // Blankness is judged on the trimmed text, but a message with content is kept untrimmed. With
    // label "ABC" and a blank message the result is "ABC: Current data is unavailable."
    const QString text = message.trimmed().isEmpty() ? REFRESH_FAILURE_FALLBACK : message;
    return label.isEmpty() ? text : label + QStringLiteral(": ") + text;
}

}  // namespace

namespace refresh_detail {

// The initialisers rely on the order in which the members are declared: total_ is read from job_
// because the argument has been moved from by then, and workers_left_ and done_ need workers_ and
// total_ already set. The carrier belongs to the thread that constructs the run, so a run has to
// be constructed on the GUI thread.
RefreshRun::RefreshRun(qint64 request_id, std::shared_ptr<RefreshJob> job, std::shared_ptr<const RefreshState> state,
                       int workers, std::shared_ptr<quote::AnswerMemo> answers)
    : request_id_(request_id), job_(std::move(job)), state_(std::move(state)), total_(job_->size()),
      workers_(std::max(1, workers)), memo_(std::make_shared<LiveSnapshotMemo>()),
      answers_(answers ? std::move(answers) : std::make_shared<quote::AnswerMemo>()), signals_(new RefreshSignals),
      workers_left_(workers_), done_(static_cast<size_t>(total_), false)
{}

// Each queued task holds a reference to the run, so the last one may be dropped on a pool thread;
// a direct delete of the carrier would then happen on the wrong thread.
RefreshRun::~RefreshRun()
{
    // The carrier belongs to the GUI thread; its queued reports are already posted to the
    // controller, so it may go once the GUI thread gets to it.
    signals_->deleteLater();
}

bool RefreshRun::should_continue() const
{
    return !run_failed_.load() && state_->should_continue(request_id_);
}

void RefreshRun::work()
{
    {
        // Every ticker's context once per run, every request of the quote service (a ticker's
        // quote, an expiration's chain) sent once, and no request outlives the run's wish for it.
        const LiveSnapshotMemoScope memo_scope(memo_);
        const quote::AnswerMemoScope answers_scope(answers_);
        const net::RequestScope cancel_scope(net::Clock::time_point::max(), &stopped_);
        // An exception must not leave this block: the countdown below would be skipped and the run
        // would never report its end.
        try {
            next_items();
        } catch (const std::exception& error) {
            fail_run(QString::fromUtf8(error.what()));
        } catch (...) {
            fail_run(QString());
        }
    }
    // fetch_sub returns the value before the subtraction, so with three workers they see 3, 2 and
    // 1, and just the one that sees 1 reports. The others have recorded their items by then.
    if (workers_left_.fetch_sub(1) == 1) {
        report_end();
    }
}

void RefreshRun::next_items()
{
    const ShouldContinueFn check = [this] { return should_continue(); };
    while (check()) {
        // The atomic increment gives each worker a different index. The counter may run past the
        // total: three items and two workers leave it at 5, since each worker needs one index out
        // of range to stop.
        const int index = next_index_.fetch_add(1);
        if (index >= total_) {
            return;
        }
        QString label;
        try {
            // A label that throws ends the whole run, unlike a refresh that throws, which costs
            // its own item alone.
            label = job_->has_item_label() ? job_->item_label(index).trimmed() : QString();
        } catch (const std::exception& error) {
            fail_run(QString::fromUtf8(error.what()));
            return;
        } catch (...) {
            fail_run(QString());
            return;
        }
        std::optional<QString> failure;
        try {
            job_->refresh_item(index, check);
        } catch (const std::exception& error) {
            failure = failure_text(label, QString::fromUtf8(error.what()));
        } catch (...) {
            failure = failure_text(label, QString());
        }
        // A failed item is also marked done, otherwise the progress count would stop in front of
        // it.
        item_done(index, label, std::move(failure));
    }
}

void RefreshRun::item_done(int index, const QString& label, std::optional<QString> failure)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    done_[static_cast<size_t>(index)] = true;
    if (failure) {
        failures_.emplace_back(index, std::move(*failure));
    }
    // Items ending ahead of an unfinished one wait here with their labels. If item 2 of three ends
    // first, the count stays 0; item 0 raises it to 1; item 1 raises it to 2 and the loop below
    // then takes item 2, giving 3.
    if (index != reported_) {
        labels_after_.emplace(index, label);
        return;
    }
    reported_label_ = label;
    ++reported_;
    while (reported_ < total_ && done_[static_cast<size_t>(reported_)]) {
        // The entry exists: an item marked done beyond reported_ stored its label under this same
        // lock.
        const auto next = labels_after_.find(reported_);
        reported_label_ = std::move(next->second);
        labels_after_.erase(next);
        ++reported_;
    }
}

RefreshRun::Progress RefreshRun::progress()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return {reported_, reported_label_};
}

void RefreshRun::fail_run(const QString& message)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // The first failure wins; later ones leave its message in place. Setting the flag also makes
    // should_continue false, so the other workers claim no more items.
    if (!run_failed_.exchange(true)) {
        run_error_ = message;
    }
}

void RefreshRun::report_end()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (run_failed_.load()) {
        emit signals_->failed(request_id_, run_error_);
        return;
    }
    // Failures were added in the order the items ended, which varies with thread timing; sorting
    // by index makes the list, and the first issue shown, follow the item order.
    std::sort(failures_.begin(), failures_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList failures;
    for (const auto& [index, failure] : failures_) {
        failures.append(failure);
    }
    // Cancelled means that some item was not done or that the run is no longer the active one. The
    // second test matters because an item that broke off early when asked to stop still counts as
    // done.
    emit signals_->finished(request_id_, failures, reported_ < total_ || !state_->should_continue(request_id_));
}

}  // namespace refresh_detail

BackgroundRefreshController::BackgroundRefreshController(RefreshStatusBanner* banner, QObject* parent,
                                                         QThreadPool* thread_pool)
    : QObject(parent), banner_(banner), thread_pool_(thread_pool ? thread_pool : QThreadPool::globalInstance()),
      progress_timer_(new QTimer(this)), state_(std::make_shared<refresh_detail::RefreshState>())
{
    progress_timer_->setInterval(REFRESH_PROGRESS_INTERVAL_MS);
    connect(progress_timer_, &QTimer::timeout, this, &BackgroundRefreshController::show_progress);
}

BackgroundRefreshController::~BackgroundRefreshController()
{
    // Workers still busy see the closed state and start no further item, and their requests in
    // flight end; the banner is left alone (it may already be gone with the window).
    if (active_ && active_->run) {
        active_->run->stop();
    }
    state_->closed.store(true);
    state_->active_request_id.store(0);
}

bool BackgroundRefreshController::is_running() const
{
    return active_.has_value() && !closed();
}

qint64 BackgroundRefreshController::active_request_id() const
{
    return active_ ? active_->request_id : 0;
}

bool BackgroundRefreshController::closed() const
{
    return state_->closed.load();
}

void BackgroundRefreshController::reset_banner()
{
    if (banner_) {
        banner_->reset();
    }
}

void BackgroundRefreshController::clear_active()
{
    // Two signals are needed: stop() ends requests in flight, and the zero id below keeps workers
    // from claiming further items.
    if (active_ && active_->run) {
        active_->run->stop();
    }
    active_.reset();
    progress_timer_->stop();
    state_->active_request_id.store(0);
}

void BackgroundRefreshController::begin_run(std::shared_ptr<refresh_detail::RefreshJob> job, int count,
                                            std::function<void(const QStringList&, bool)> apply,
                                            const QString& run_label, const QString& success_label,
                                            std::shared_ptr<quote::AnswerMemo> answers)
{
    cancel_active();
    // The increment comes first, so the first id is 1 and 0 stays free to mean no run.
    const qint64 request_id = ++next_request_id_;
    const QString run_text = label_or(run_label, QStringLiteral("items"));
    // Four items on a pool of eight threads get min(6, 4, 8) = 4 workers. The outer max keeps at
    // least one, without which nobody would report the end.
    const int workers = std::max(1, std::min({REFRESH_PARALLEL_ITEMS, count, thread_pool_->maxThreadCount()}));
    auto run = std::make_shared<refresh_detail::RefreshRun>(request_id, job, state_, workers, std::move(answers));
    active_ = ActiveRequest{request_id, label_or(success_label, run_text), std::move(job), run, std::move(apply)};
    // The id must be published before the workers start, or they would find the run unwanted and
    // end it with no item done.
    state_->active_request_id.store(request_id);
    if (banner_) {
        banner_->set_running(run_text, QStringLiteral("0 of ") + QString::number(count) + QStringLiteral(" complete"));
    }

    progress_shown_ = 0;
    progress_timer_->start();
    // Connected before the first task is queued, so that even a run that ends at once has its
    // report delivered.
    auto* carrier = run->signal_carrier();
    connect(carrier, &refresh_detail::RefreshSignals::finished, this, &BackgroundRefreshController::on_finished,
            Qt::QueuedConnection);
    connect(carrier, &refresh_detail::RefreshSignals::failed, this, &BackgroundRefreshController::on_failed,
            Qt::QueuedConnection);
    for (int i = 0; i < workers; ++i) {
        thread_pool_->start([run] { run->work(); });
    }
}

void BackgroundRefreshController::cancel_active()
{
    clear_active();
    if (!closed()) {
        reset_banner();
    }
}

void BackgroundRefreshController::share_answers_with_next_run(std::shared_ptr<quote::AnswerMemo> answers)
{
    // A second call before the next start replaces the memo, and null gives that run its own.
    next_run_answers_ = std::move(answers);
}

void BackgroundRefreshController::shutdown()
{
    next_run_answers_.reset();
    // The banner is reset here because cancel_active leaves it alone once the closed flag is set.
    reset_banner();
    state_->closed.store(true);
    cancel_active();
}

void BackgroundRefreshController::show_progress()
{
    if (!active_ || !active_->run || closed()) {
        return;
    }
    const refresh_detail::RefreshRun::Progress progress = active_->run->progress();
    // Ticks without a newly counted item leave the banner as it is.
    if (progress.done == progress_shown_) {
        return;
    }
    progress_shown_ = progress.done;
    if (banner_) {
        banner_->set_progress(progress.done, active_->job->size(), progress.label);
    }
}

void BackgroundRefreshController::on_finished(qint64 request_id, const QStringList& failures, bool cancelled)
{
    // A queued report can arrive after its run was cancelled or replaced; its id then matches
    // nothing active.
    if (!active_ || active_->request_id != request_id) {
        return;
    }
    // The request is moved out first because clear_active empties active_, while the job, labels
    // and callback are still needed below.
    ActiveRequest request = std::move(*active_);
    clear_active();
    if (closed()) {
        return;
    }
    // A blank failure still counts as an issue.
    QStringList issues;
    for (const QString& failure : failures) {
        issues.append(failure.trimmed().isEmpty() ? REFRESH_FAILURE_FALLBACK : failure);
    }
    // Read before the callback, since handing over the refreshed items clears the marks this count
    // is made from.
    const int refreshed = request.job->refreshed_count();
    // The callback is the window's code and may destroy this controller, so self is tested before
    // the banner member is touched.
    const QPointer<BackgroundRefreshController> self(this);
    if (request.apply_results) {
        request.apply_results(issues, cancelled);
    }
    if (!self || !banner_) {
        return;
    }
    // Total failure is told apart from partial: with three items and one failure, two are
    // refreshed and the text is "Refresh finished with 1 issue."
    if (!issues.isEmpty() && refreshed == 0) {
        banner_->set_warning(QStringLiteral("Refresh failed."), issues.first());
    } else if (!issues.isEmpty()) {
        const int count = static_cast<int>(issues.size());
        banner_->set_warning(QStringLiteral("Refresh finished with ") + QString::number(count) +
                                 (count == 1 ? QStringLiteral(" issue.") : QStringLiteral(" issues.")),
                             issues.first());
    } else {
        banner_->set_success(QStringLiteral("Refreshed ") + QString::number(refreshed) + QLatin1Char(' ') +
                                 request.success_label + QLatin1Char('.'),
                             QStringLiteral("Stored values are now current."));
    }
}

void BackgroundRefreshController::on_failed(qint64 request_id, const QString& message)
{
    if (!active_ || active_->request_id != request_id) {
        return;
    }
    // The apply callback is not called on this path, so copies already refreshed are dropped with
    // the job.
    clear_active();
    if (closed() || !banner_) {
        return;
    }
    banner_->set_warning(QStringLiteral("Refresh failed."),
                         message.trimmed().isEmpty() ? QStringLiteral("Current data is unavailable.") : message);
}

}  // namespace kestrava
