#pragma once
// The window shown while an update downloads in the background: how much has arrived of the signed
// size, and Cancel. Closing it (Escape, the close button) cancels too.
#include <QProgressDialog>

#include <cstdint>
#include <functional>
#include <utility>

class QHideEvent;
class QTimer;

namespace kestrava {

class UpdateDownloadDialog : public QProgressDialog {
    Q_OBJECT
public:
    UpdateDownloadDialog(QWidget* parent, const QString& app_display_name);

    // `total` 0: the size is not known yet (a busy bar).
    void show_progress(std::int64_t received, std::int64_t total);

    // Shows what `progress` answers (received, total) every tenth of a second until the program
    // hides the dialog.
    void follow(std::function<std::pair<std::int64_t, std::int64_t>()> progress);

protected:
    // A dialog the program hides is on its way out and takes no more progress: a modal progress
    // dialog's setValue runs the event loop, which may delete the dialog while it is still in
    // setValue.
    void hideEvent(QHideEvent* event) override;

private:
    QString app_display_name_;
    std::function<std::pair<std::int64_t, std::int64_t>()> progress_;
    QTimer* ticker_;
};

// "3.2 MB of 12.6 MB"; "3.2 MB" without a total.
QString download_progress_text(std::int64_t received, std::int64_t total);

}  // namespace kestrava
