#pragma once
// Re-marks copies of a window's records on a thread pool, a few items at a time, shows the run on
// a RefreshStatusBanner, and hands the refreshed copies back to the window on the GUI thread.
//
// The controller is generic over the record type: the window passes copies of its records, the
// function that refreshes one copy (run on pool threads, several copies at once; it must not
// touch widgets or stores), the function that applies the results (run on the GUI thread, once,
// with the refreshed copies in the order given) and the labels. One run is active at a time; a
// new run supersedes it, and every report of a superseded, cancelled or shut-down run is dropped
// by its request id.
//
// A run's workers share one LiveSnapshotMemo (each ticker's market context is fetched once per
// run), one AnswerMemo (each quote-service request sent once per run; a window may hand its own
// for a run, shared with its other parts) and one cancel flag that aborts their quote-service
// requests in flight once the run is no longer wanted. Progress is reported in item order: "k of
// n" means the first k items are done. The banner reads it a few times a second while the run
// works: a long run's items end by the thousand a second, and a report of each would keep the GUI
// thread drawing the banner while it has keys to take.
//
// Lifetime: the workers share nothing with the controller except a small reference-counted state
// (closed flag, active request id) and their run's signal carrier, so a window may close (and
// destroy the controller and banner) while workers are still busy: they start no further item
// and their reports go nowhere.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class QThreadPool;
class QTimer;

namespace quote {
class AnswerMemo;
}

namespace kestrava {

class LiveSnapshotMemo;
class RefreshStatusBanner;

// The most items of one run refreshed at the same time (fewer when the pool has fewer threads).
inline constexpr int REFRESH_PARALLEL_ITEMS = 6;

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

// The items of one run and the work on them. While the run works, its workers call refresh_item
// for distinct indexes at the same time; the GUI thread reads the results only after the run's
// finished report.
class RefreshJob {
public:
    virtual ~RefreshJob() = default;
    virtual int size() const = 0;
    virtual bool has_item_label() const = 0;
    virtual QString item_label(int index) = 0;                                // may throw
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
    {}

    int size() const override { return static_cast<int>(items_.size()); }
    bool has_item_label() const override { return static_cast<bool>(label_); }
    QString item_label(int index) override { return label_(items_.at(static_cast<size_t>(index))); }
    void refresh_item(int index, const ShouldContinueFn& check) override
    {
        // Each index has its own item and mark: workers never write the same element. The answer
        // takes the item's place.
        Item& item = items_.at(static_cast<size_t>(index));
        std::optional<Item> answer = refresh_(item, check);
        if (answer) {
            item = std::move(*answer);
        }
        refreshed_.at(static_cast<size_t>(index)) = 1;
    }
    int refreshed_count() const override
    {
        return static_cast<int>(std::count(refreshed_.begin(), refreshed_.end(), 1));
    }
    // The refreshed items in the order given; a failed item is left out, and goes with the rest
    // of what they were made from.
    std::vector<Item> take_refreshed()
    {
        std::vector<Item> refreshed;
        refreshed.reserve(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) {
            if (refreshed_[i] != 0) {
                refreshed.push_back(std::move(items_[i]));
            }
        }
        items_.clear();
        refreshed_.clear();
        return refreshed;
    }

private:
    std::vector<Item> items_;
    RefreshFn refresh_;
    LabelFn label_;
    std::vector<char> refreshed_ = std::vector<char>(items_.size(), 0);  // by item: 1 once it is refreshed
};

// Carries one task's end from its pool thread to the controller (queued).
class RefreshSignals : public QObject {
    Q_OBJECT
signals:
    void finished(qint64 request_id, const QStringList& failures, bool cancelled);
    void failed(qint64 request_id, const QString& message);
};

// One run: its items handed out one at a time to up to `workers` pool threads, each calling
// work(). The last worker out sends the run's end (finished or failed) through the carrier.
class RefreshRun {
public:
    // `answers` null: the run's own memo.
    RefreshRun(qint64 request_id, std::shared_ptr<RefreshJob> job, std::shared_ptr<const RefreshState> state,
               int workers, std::shared_ptr<quote::AnswerMemo> answers = nullptr);
    ~RefreshRun();
    RefreshRun(const RefreshRun&) = delete;
    RefreshRun& operator=(const RefreshRun&) = delete;

    void work();
    // How far the run has come: the first `done` items are done, the last of them labelled `label`.
    struct Progress {
        int done = 0;
        QString label;
    };
    Progress progress();
    // The run is no longer wanted (GUI thread): its requests in flight end at once.
    void stop() { stopped_.store(true); }
    int worker_count() const { return workers_; }
    RefreshSignals* signal_carrier() const { return signals_; }

private:
    bool should_continue() const;
    void next_items();
    void item_done(int index, const QString& label, std::optional<QString> failure);
    void fail_run(const QString& message);
    void report_end();

    const qint64 request_id_;
    const std::shared_ptr<RefreshJob> job_;
    const std::shared_ptr<const RefreshState> state_;
    const int total_;
    const int workers_;
    const std::shared_ptr<LiveSnapshotMemo> memo_;
    const std::shared_ptr<quote::AnswerMemo> answers_;
    RefreshSignals* signals_;  // lives on the GUI thread; released there through deleteLater
    std::atomic<int> next_index_{0};
    std::atomic<int> workers_left_;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> run_failed_{false};

    std::mutex mutex_;  // guards the members below
    std::vector<bool> done_;
    int reported_ = 0;                               // items 0..reported_-1 are done
    QString reported_label_;                         // the label of item reported_-1
    std::map<int, QString> labels_after_;            // of the items done after the first one not done yet
    std::vector<std::pair<int, QString>> failures_;  // by item, in the order they ended
    QString run_error_;
};

}  // namespace refresh_detail

// How often the banner reads a running run's progress.
inline constexpr int REFRESH_PROGRESS_INTERVAL_MS = 100;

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
        // The shared memo is the next start's, whether or not it starts a run.
        std::shared_ptr<quote::AnswerMemo> answers = std::exchange(next_run_answers_, nullptr);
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
        begin_run(job, count, std::move(apply), run_label, success_label, std::move(answers));
        return true;
    }

    void cancel_active();
    void shutdown();

    // The run the next start() starts sends its quote-service requests through `answers`, which
    // other work shares (a window's panels while it opens), instead of through a memo of its own:
    // what one of them asked for is not asked again. Later runs have their own memos again.
    void share_answers_with_next_run(std::shared_ptr<quote::AnswerMemo> answers);

    // The id of the active run, 0 when none. Request ids start at 1 and are never reused.
    qint64 active_request_id() const;

private slots:
    void on_finished(qint64 request_id, const QStringList& failures, bool cancelled);
    void on_failed(qint64 request_id, const QString& message);

private:
    struct ActiveRequest {
        qint64 request_id = 0;
        QString success_label;
        std::shared_ptr<refresh_detail::RefreshJob> job;
        std::shared_ptr<refresh_detail::RefreshRun> run;
        std::function<void(const QStringList&, bool)> apply_results;
    };

    bool closed() const;
    void reset_banner();
    // The active run's progress on the banner, when it has come further since it was last shown.
    void show_progress();
    void clear_active();
    void begin_run(std::shared_ptr<refresh_detail::RefreshJob> job, int count,
                   std::function<void(const QStringList&, bool)> apply, const QString& run_label,
                   const QString& success_label, std::shared_ptr<quote::AnswerMemo> answers);

    QPointer<RefreshStatusBanner> banner_;
    QThreadPool* thread_pool_;
    QTimer* progress_timer_;
    int progress_shown_ = 0;  // of the active run
    qint64 next_request_id_ = 0;
    std::optional<ActiveRequest> active_;
    std::shared_ptr<refresh_detail::RefreshState> state_;
    std::shared_ptr<quote::AnswerMemo> next_run_answers_;
};

}  // namespace kestrava
