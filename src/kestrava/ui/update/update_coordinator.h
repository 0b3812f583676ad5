#pragma once
// The main window's update workflow: the start-up status notice and background check, the user's
// check from the Help menu, the offer to download a found update for the next launch (in the
// background, with a progress dialog and Cancel), and the check thread, which is stopped (never
// destroyed while it runs) when the window closes. Closing the window cancels a download.
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "upd/update_discovery.h"
#include "upd/update_download.h"

class QThread;
class QWidget;

namespace kestrava {

class UpdateCheckWorker;
class UpdateDownloadDialog;
struct UpdateDownloadState;

class UpdateCoordinator : public QObject {
    Q_OBJECT
public:
    // `is_closing` reports the window's closing flag; none: never closing.
    explicit UpdateCoordinator(QWidget* window, std::function<bool()> is_closing = {});
    ~UpdateCoordinator() override;

    // After 300 ms the status notice, after 850 ms the background check.
    void schedule_startup_checks();
    // Cancels a download, asks the check to stop and waits max(100, timeout_ms) ms for it; true
    // when no check runs any more.
    bool shutdown(int timeout_ms = 400);
    // The user's check: offers the staged update instead when one is waiting.
    void check_now();

    bool startup_actions_allowed() const;
    bool check_in_progress() const { return update_thread_ != nullptr; }
    bool update_check_done() const { return update_check_done_; }
    QThread* update_thread() const { return update_thread_; }
    bool download_in_progress() const { return download_ != nullptr; }
    UpdateDownloadDialog* download_dialog() const;

    void show_update_status_notice_if_needed();
    void start_update_check_async(bool force = false);
    void on_update_check_finished(const upd::UpdateCheckResult& result);
    // Starts the download in the background and returns at once; the outcome is reported when
    // it ends.
    void download_update_for_next_launch(const QString& package_url);

private:
    void prompt_pending_update_if_needed();
    void cleanup_update_check_worker();
    void report_unconfigured_check(bool manual);
    void finish_download(const std::shared_ptr<UpdateDownloadState>& state, const QString& package_url,
                         const upd::DownloadResult& download);
    void cancel_download();
    void close_download_dialog();

    QPointer<QWidget> window_;
    std::function<bool()> is_closing_;
    bool update_check_done_ = false;
    QThread* update_thread_ = nullptr;
    UpdateCheckWorker* update_worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool manual_check_requested_ = false;
    std::shared_ptr<UpdateDownloadState> download_;
    QPointer<UpdateDownloadDialog> download_dialog_;
};

// The manual-download hint of the "Update Failed" notice; empty without a site or a cached package.
QString manual_update_fallback_text();

}  // namespace kestrava
