#pragma once
// Temporary stand-ins for the launch agreement gate, the application style, the window screen
// guard and the main window, used by main.cpp until the real ones exist. Delete this pair when
// switching main.cpp over.
#include "kestrava/startup_standins.h"

#include <QMainWindow>

class QApplication;
class QCloseEvent;

namespace kestrava::startup_standin {

// Accepts at once: the real gate shows the launch agreement.
int run_launch_gate(const UiSettings& settings);

void install_window_screen_guard(QApplication& app);
void apply_app_style(QApplication& app, const UiSettings& settings);

// A plain window titled "Kestrava - Journal. Review. Improve.".
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const UiSettings& settings, QWidget* parent = nullptr);
    bool is_closing() const { return closing_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    UiSettings settings_;
    bool closing_ = false;
};

}  // namespace kestrava::startup_standin
