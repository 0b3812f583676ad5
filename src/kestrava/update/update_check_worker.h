#pragma once
// The update check off the GUI thread: a worker moved to its own thread that runs the discovery
// once and reports the result by signal. A shared flag stops it between requests.
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "upd/update_discovery.h"

namespace kestrava {

class UpdateCheckWorker : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheckWorker(const QString& current_version, std::shared_ptr<std::atomic<bool>> cancel = {});
    const QString& current_version() const { return current_version_; }

public slots:
    // Runs the check on the calling thread and emits finished() exactly once; never throws.
    void run();

signals:
    void finished(const upd::UpdateCheckResult& result);

private:
    QString current_version_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

// The result handed on when the check itself fails: "Update check failed: " and the reason.
upd::UpdateCheckResult failed_check_result(const QString& reason = {});

}  // namespace kestrava

Q_DECLARE_METATYPE(upd::UpdateCheckResult)
