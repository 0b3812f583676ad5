#pragma once
// The window shown while an update downloads in the background: how much has arrived of the signed
// size, and Cancel. Closing it (Escape, the close button) cancels too.
#include <QProgressDialog>

#include <cstdint>

namespace kestrava {

class UpdateDownloadDialog : public QProgressDialog {
    Q_OBJECT
public:
    UpdateDownloadDialog(QWidget* parent, const QString& app_display_name);

    // `total` 0: the size is not known yet (a busy bar).
    void show_progress(std::int64_t received, std::int64_t total);

private:
    QString app_display_name_;
};

// "3.2 MB of 12.6 MB"; "3.2 MB" without a total.
QString download_progress_text(std::int64_t received, std::int64_t total);

}  // namespace kestrava
