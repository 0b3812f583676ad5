#pragma once
// Temporary stand-in for the main window, used by main.cpp until kestrava/ui/main_window.h
// exists. Delete this pair when switching main.cpp over.
#include "kestrava/ui_settings.h"

#include <QMainWindow>

class QCloseEvent;

namespace kestrava::startup_standin {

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
