#pragma once
// Re-marks copies of a window's records one item at a time on a thread pool, shows the run on a
// RefreshStatusBanner, and hands the refreshed copies back to the window on the GUI thread.
//
// The controller is generic over the record type: the window passes copies of its records, the
// function that refreshes one copy (run on a pool thread; it must not touch widgets or stores),
// the function that applies the results (run on the GUI thread) and the labels. One run is active
// at a time; a new run supersedes it, and every report of a superseded, cancelled or shut-down
// run is dropped by its request id.
//
// Lifetime: a task shares nothing with the controller except a small reference-counted state
// (closed flag, active request id) and its own signal carrier, so a window may close (and destroy
// the controller and banner) while a task is still working: the task stops before its next item
// and its reports go nowhere.
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QThreadPool;

namespace kestrava {

class RefreshStatusBanner;

// Asked by a refresh function inside a long item: true while its run is still wanted.
using ShouldContinueFn = std::function<bool()>;

namespace refresh_detail {

// State that the cancellation check reads on pool threads. Only the GUI thread writes it.
struct RefreshState {
    std::atomic<bool> closed{false};
    std::atomic<qint64> active_request_id{0};  // 0: no active run

    bool should_continue(qint64 request_id) const
    {
        return !closed.load() && request_id != 0 && active_request_id.load() == request_id;
    }
};

// The items of one run and the work on them; used by exactly one pool thread while the task runs,
// and read by the GUI thread only after the task's finished report.
class RefreshJob {
public:
    virtual ~RefreshJob() = default;
    virtual int size() const = 0;
    virtual bool has_item_label() const = 0;
    virtual QString item_label(int index) = 0;                           // may throw
    virtual void refresh_item(int index, const ShouldContinueFn& check) = 0;  // may throw
    virtual int refreshed_count() const = 0;
};

template <typename Item>
class TypedRefreshJob final : public RefreshJob {
public:
    using RefreshFn = std::function<std::optional<Item>(Item&, const ShouldContinueFn&)>;
    using LabelFn = std::function<QString(const Item&)>;

    TypedRefreshJob(std::vector<Item> items, RefreshFn refresh, LabelFn label)
        : items_(std::move(items)), refresh_(std::move(refresh)), label_(std::move(label))
    {
    }

    int size() const override { return static_cast<int>(items_.size()); }
    bool has_item_label() const override { return static_cast<bool>(label_); }
    QString item_label(int index) override { return label_(items_.at(static_cast<size_t>(index))); }
    void refresh_item(int index, const ShouldContinueFn& check) override
    {
        Item& item = items_.at(static_cast<size_t>(index));
        std::optional<Item> answer = refresh_(item, check);
        refreshed_.push_back(answer ? std::move(*answer) : std::move(item));
    }
    int refreshed_count() const override { return static_cast<int>(refreshed_.size()); }
    std::vector<Item> take_refreshed() { return std::move(refreshed_); }

private:
    std::vector<Item> items_;
    RefreshFn refresh_;
    LabelFn label_;
    std::vector<Item> refreshed_;
};

// Carries one task's reports from its pool thread to the controller (queued).
class RefreshSignals : public QObject {
    Q_OBJECT
signals:
    void progress(qint64 request_id, int current, int total, const QString& item_label);
    void finished(qint64 request_id, const QStringList& failures, bool cancelled);
    void failed(qint64 request_id, const QString& message);
};

class RefreshTask : public QRunnable {
public:
    RefreshTask(qint64 request_id, std::shared_ptr<RefreshJob> job, std::shared_ptr<const RefreshState> state);
    ~RefreshTask() override;
    void run() override;
    RefreshSignals* signal_carrier() const { return signals_; }

private:
    qint64 request_id_;
    std::shared_ptr<RefreshJob> job_;
    std::shared_ptr<const RefreshState> state_;
    RefreshSignals* signals_;  // lives on the GUI thread; released there through deleteLater
};

}  // namespace refresh_detail

// The failure text of an item whose failure carried no message.
inline const QString REFRESH_FAILURE_FALLBACK = QStringLiteral("Current data is unavailable.");

class BackgroundRefreshController : public QObject {
    Q_OBJECT
public:
    // (item, should_continue) -> the refreshed item, or nullopt for "the item itself, changed in place".
    template <typename Item>
    using RefreshItemFn = std::function<std::optional<Item>(Item&, const ShouldContinueFn&)>;
    // (refreshed items, failure texts, cancelled) on the GUI thread.
    template <typename Item>
    using ApplyResultsFn = std::function<void(std::vector<Item>, QStringList, bool)>;
    template <typename Item>
    using ItemLabelFn = std::function<QString(const Item&)>;

    // `banner` is not owned; `thread_pool` defaults to the global pool.
    explicit BackgroundRefreshController(RefreshStatusBanner* banner, QObject* parent = nullptr,
                                         QThreadPool* thread_pool = nullptr);
    ~BackgroundRefreshController() override;

    bool is_running() const;

    // Starts a run over copies of the items; false when nothing was started (closed controller,
    // or no items). A run already active is superseded.
    template <typename Item>
    bool start(std::vector<Item> items, std::type_identity_t<RefreshItemFn<Item>> refresh_item,
               std::type_identity_t<ApplyResultsFn<Item>> apply_results, const QString& run_label,
               const QString& success_label = QString(), std::type_identity_t<ItemLabelFn<Item>> item_label = nullptr)
    {
        if (closed()) {
            return false;
        }
        if (items.empty()) {
            reset_banner();
            return false;
        }
        const int count = static_cast<int>(items.size());
        auto job = std::make_shared<refresh_detail::TypedRefreshJob<Item>>(std::move(items), std::move(refresh_item),
                                                                           std::move(item_label));
        auto apply = [job, apply_results = std::move(apply_results)](const QStringList& failures, bool cancelled) {
            if (apply_results) {
                apply_results(job->take_refreshed(), failures, cancelled);
            }
        };
        begin_run(job, count, std::move(apply), run_label, success_label);
        return true;
    }

    void cancel_active();
    void shutdown();

    // The id of the active run, 0 when none. Request ids start at 1 and are never reused.
    qint64 active_request_id() const;

private slots:
    void on_progress(qint64 request_id, int current, int total, const QString& item_label);
    void on_finished(qint64 request_id, const QStringList& failures, bool cancelled);
    void on_failed(qint64 request_id, const QString& message);

private:
    struct ActiveRequest {
        qint64 request_id = 0;
        QString success_label;
        std::shared_ptr<refresh_detail::RefreshJob> job;
        std::function<void(const QStringList&, bool)> apply_results;
    };

    bool closed() const;
    void reset_banner();
    void clear_active();
    void begin_run(std::shared_ptr<refresh_detail::RefreshJob> job, int count,
                   std::function<void(const QStringList&, bool)> apply, const QString& run_label,
                   const QString& success_label);

    QPointer<RefreshStatusBanner> banner_;
    QThreadPool* thread_pool_;
    qint64 next_request_id_ = 0;
    std::optional<ActiveRequest> active_;
    std::shared_ptr<refresh_detail::RefreshState> state_;
};

}  // namespace kestrava
