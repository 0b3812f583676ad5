#include "kestrava/ui/update/update_download_dialog.h"

#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace kestrava {

namespace {

constexpr int PROGRESS_STEPS = 1000;
constexpr int TICK_MS = 100;

QString megabytes(std::int64_t bytes)
{
    return QString::asprintf("%.1f MB", static_cast<double>(std::max<std::int64_t>(0, bytes)) / (1024.0 * 1024.0));
}

}  // namespace

QString download_progress_text(std::int64_t received, std::int64_t total)
{
    if (total <= 0) {
        return megabytes(received);
    }
    return megabytes(received) + QStringLiteral(" of ") + megabytes(total);
}

UpdateDownloadDialog::UpdateDownloadDialog(QWidget* parent, const QString& app_display_name)
    : QProgressDialog(parent), app_display_name_(app_display_name), ticker_(new QTimer(this))
{
    ticker_->setInterval(TICK_MS);
    connect(ticker_, &QTimer::timeout, this, [this] {
        const auto [received, total] = progress_();
        show_progress(received, total);
    });
    setWindowTitle(QStringLiteral("Downloading Update"));
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    setLabel(label);
    setCancelButton(new QPushButton(QStringLiteral("Cancel"), this));
    setMinimumWidth(360);
    show_progress(0, 0);
}

void UpdateDownloadDialog::show_progress(std::int64_t received, std::int64_t total)
{
    setLabelText(QStringLiteral("Downloading the ") + app_display_name_ + QStringLiteral(" update...\n\n") +
                 download_progress_text(received, total));
    if (total <= 0) {
        setRange(0, 0);
        return;
    }
    setRange(0, PROGRESS_STEPS);
    const double share = std::clamp(static_cast<double>(received) / static_cast<double>(total), 0.0, 1.0);
    setValue(static_cast<int>(share * PROGRESS_STEPS));
}

void UpdateDownloadDialog::follow(std::function<std::pair<std::int64_t, std::int64_t>()> progress)
{
    progress_ = std::move(progress);
    ticker_->start();
}

void UpdateDownloadDialog::hideEvent(QHideEvent* event)
{
    // A window the window system hides (minimised) comes back, and goes on following.
    if (!event->spontaneous()) {
        ticker_->stop();
    }
    QProgressDialog::hideEvent(event);
}

}  // namespace kestrava
