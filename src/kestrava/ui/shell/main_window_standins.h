#pragma once
// Stand-in the main window holds until the update coordinator exists. It keeps the owner's names
// and calls so that switching to the real module is a change of include and type; until then the
// update entries stay disabled.
#include <QObject>
#include <QString>

namespace kestrava::main_window_standin {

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
