#include "kestrava/ui/refresh/background_refresh_controller.h"

#include <QThreadPool>

#include <exception>

#include "kestrava/ui/refresh/refresh_status_banner.h"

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
    const QString text = message.trimmed().isEmpty() ? REFRESH_FAILURE_FALLBACK : message;
    return label.isEmpty() ? text : label + QStringLiteral(": ") + text;
}

}  // namespace

namespace refresh_detail {

RefreshTask::RefreshTask(qint64 request_id, std::shared_ptr<RefreshJob> job, std::shared_ptr<const RefreshState> state)
    : request_id_(request_id), job_(std::move(job)), state_(std::move(state)), signals_(new RefreshSignals)
{
    setAutoDelete(true);
}

RefreshTask::~RefreshTask()
{
    // The carrier belongs to the GUI thread; its queued reports are already posted to the
    // controller, so it may go once the GUI thread gets to it.
    signals_->deleteLater();
}

void RefreshTask::run()
{
    const qint64 id = request_id_;
    const auto state = state_;
    const ShouldContinueFn check = [state, id] { return state->should_continue(id); };
    QStringList failures;
    try {
        const int total = job_->size();
        for (int index = 0; index < total; ++index) {
            if (!check()) {
                emit signals_->finished(id, failures, true);
                return;
            }
            const QString label = job_->has_item_label() ? job_->item_label(index).trimmed() : QString();
            try {
                job_->refresh_item(index, check);
            } catch (const std::exception& error) {
                failures.append(failure_text(label, QString::fromUtf8(error.what())));
            } catch (...) {
                failures.append(failure_text(label, QString()));
            }
            emit signals_->progress(id, index + 1, total, label);
        }
        emit signals_->finished(id, failures, !check());
    } catch (const std::exception& error) {
        emit signals_->failed(id, QString::fromUtf8(error.what()));
    } catch (...) {
        emit signals_->failed(id, QString());
    }
}

}  // namespace refresh_detail

BackgroundRefreshController::BackgroundRefreshController(RefreshStatusBanner* banner, QObject* parent,
                                                         QThreadPool* thread_pool)
    : QObject(parent),
      banner_(banner),
      thread_pool_(thread_pool ? thread_pool : QThreadPool::globalInstance()),
      state_(std::make_shared<refresh_detail::RefreshState>())
{
}

BackgroundRefreshController::~BackgroundRefreshController()
{
    // Tasks still running see the closed state and stop before their next item; the banner is
    // left alone (it may already be gone with the window).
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
    active_.reset();
    state_->active_request_id.store(0);
}

void BackgroundRefreshController::begin_run(std::shared_ptr<refresh_detail::RefreshJob> job, int count,
                                            std::function<void(const QStringList&, bool)> apply,
                                            const QString& run_label, const QString& success_label)
{
    cancel_active();
    const qint64 request_id = ++next_request_id_;
    const QString run_text = label_or(run_label, QStringLiteral("items"));
    active_ = ActiveRequest{request_id, label_or(success_label, run_text), job, std::move(apply)};
    state_->active_request_id.store(request_id);
    if (banner_) {
        banner_->set_running(run_text, QStringLiteral("0 of ") + QString::number(count) + QStringLiteral(" complete"));
    }

    auto* task = new refresh_detail::RefreshTask(request_id, std::move(job), state_);
    auto* carrier = task->signal_carrier();
    connect(carrier, &refresh_detail::RefreshSignals::progress, this, &BackgroundRefreshController::on_progress,
            Qt::QueuedConnection);
    connect(carrier, &refresh_detail::RefreshSignals::finished, this, &BackgroundRefreshController::on_finished,
            Qt::QueuedConnection);
    connect(carrier, &refresh_detail::RefreshSignals::failed, this, &BackgroundRefreshController::on_failed,
            Qt::QueuedConnection);
    thread_pool_->start(task);
}

void BackgroundRefreshController::cancel_active()
{
    clear_active();
    if (!closed()) {
        reset_banner();
    }
}

void BackgroundRefreshController::shutdown()
{
    reset_banner();
    state_->closed.store(true);
    cancel_active();
}

void BackgroundRefreshController::on_progress(qint64 request_id, int current, int total, const QString& item_label)
{
    if (!active_ || active_->request_id != request_id || closed()) {
        return;
    }
    if (banner_) {
        banner_->set_progress(current, total, item_label);
    }
}

void BackgroundRefreshController::on_finished(qint64 request_id, const QStringList& failures, bool cancelled)
{
    if (!active_ || active_->request_id != request_id) {
        return;
    }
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
    const int refreshed = request.job->refreshed_count();
    const QPointer<BackgroundRefreshController> self(this);
    if (request.apply_results) {
        request.apply_results(issues, cancelled);
    }
    if (!self || !banner_) {
        return;
    }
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
    clear_active();
    if (closed() || !banner_) {
        return;
    }
    banner_->set_warning(QStringLiteral("Refresh failed."),
                         message.trimmed().isEmpty() ? QStringLiteral("Current data is unavailable.") : message);
}

}  // namespace kestrava
