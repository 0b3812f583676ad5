#pragma once
// Stand-ins the main window holds until the "What IF?" scenario store and the update coordinator
// exist. They keep the owners' names and calls so that switching to the real modules is a change
// of include and type; until then the "What IF?" and update entries stay disabled.
#include <QObject>
#include <QString>

namespace kestrava::main_window_standin {

// The scenario store over "dual_path_trax.json" in the data folder. The stand-in only names the
// file; it neither creates nor reads it (its layout belongs to the scenario store).
class DualPathStore {
public:
    explicit DualPathStore(const QString& path = QString());
    const QString& path() const { return path_; }

private:
    QString path_;
};

// The update workflow: no checks are scheduled and nothing runs, so shutting down is immediate.
class UpdateCoordinator : public QObject {
    Q_OBJECT
public:
    explicit UpdateCoordinator(QObject* window);
    void schedule_startup_checks() {}
    void check_now() {}
    // True: no update-check thread is running.
    bool shutdown(int timeout_ms = 400);
};

}  // namespace kestrava::main_window_standin
