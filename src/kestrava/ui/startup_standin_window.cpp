/*
 * Shows the program's tagline centred in a plain window and notes when closing begins. The flag is
 * set before the base class handles the close event, so is_closing() is already true during that
 * handling.
 */
#include "kestrava/ui/startup_standin_window.h"

#include "kestrava/app_identity.h"

#include <QCloseEvent>
#include <QLabel>

namespace kestrava::startup_standin {

MainWindow::MainWindow(const UiSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings)
{
    setWindowTitle(QString::fromUtf8(APP_DISPLAY_NAME) + QStringLiteral(" - ") + QString::fromUtf8(APP_TAGLINE));
    auto* label = new QLabel(QString::fromUtf8(APP_TAGLINE), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
    resize(1100, 720);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    QMainWindow::closeEvent(event);
}

}  // namespace kestrava::startup_standin
