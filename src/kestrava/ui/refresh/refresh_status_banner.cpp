/*
 * Builds a one-row strip from a badge, a title above a detail line and a button, then switches it
 * between running, success, warning and hidden. A repeating timer animates the title during a run,
 * and a single-shot timer hides the strip after a success. The spinner timer's active flag doubles
 * as the running state, so a method that changes state must also stop the timers that no longer
 * apply. The action button is separate from these states: set_action, clear_action and reset
 * change it, while the other setters leave it as it is.
 */
#include "kestrava/ui/refresh/refresh_status_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/widgets/elided_text.h"

namespace kestrava {

namespace {

// The colour is joined in as plain text, so it must be something a Qt style sheet accepts, such as
// "#166534".
QString badge_style(const QString& background)
{
    return QStringLiteral("QLabel { background-color: ") + background +
           QStringLiteral("; color: #ffffff; font-weight: 700; border-radius: 9px; padding: 3px 8px;}");
}

const QString SUCCESS_BADGE_COLOUR = QStringLiteral("#166534");
const QString WARNING_BADGE_COLOUR = QStringLiteral("#b45309");

}  // namespace

RefreshStatusBanner::RefreshStatusBanner(const UiSettings& ui_settings, QWidget* parent)
    : QFrame(parent), palette_(shared::theme_palette(ui_settings.theme))
{
    // The name has to match the selector in the style sheet below. Selecting by name also keeps
    // the border off the child labels, since QLabel is itself a QFrame.
    setObjectName(QStringLiteral("detailCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QFrame#detailCard { border-left: 4px solid ") + palette_.value("accent") +
                  QStringLiteral("; background-color: ") + palette_.value("card") +
                  QStringLiteral("; border-radius: 10px;}"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);

    badge_ = new QLabel(QStringLiteral("LIVE"), this);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setMinimumWidth(46);
    badge_->setStyleSheet(badge_style(palette_.value("accent")));

    auto* text_column = new QVBoxLayout();
    text_column->setContentsMargins(0, 0, 0, 0);
    text_column->setSpacing(1);
    // Titles and details carry failure texts and item labels from the network and the journal:
    // shown as they are, never read as markup.
    title_label_ = new QLabel(this);
    title_label_->setTextFormat(Qt::PlainText);
    title_label_->setStyleSheet(QStringLiteral("font-weight: 700;"));
    detail_label_ = new QLabel(this);
    detail_label_->setTextFormat(Qt::PlainText);
    detail_label_->setObjectName(QStringLiteral("subtitleLabel"));
    shared::let_wrapped_label_shrink(detail_label_);
    text_column->addWidget(title_label_);
    text_column->addWidget(detail_label_);

    // Parented to the strip like the labels and timers, so Qt deletes it with the strip. It stays
    // hidden until set_action gives it a label and a callback.
    action_button_ = new QPushButton(this);
    action_button_->setProperty("kind", QStringLiteral("secondary"));
    action_button_->hide();

    row->addWidget(badge_, 0, Qt::AlignTop);
    row->addLayout(text_column, 1);
    row->addWidget(action_button_, 0, Qt::AlignTop);

    hide_timer_ = new QTimer(this);
    hide_timer_->setSingleShot(true);
    connect(hide_timer_, &QTimer::timeout, this, &QWidget::hide);

    spinner_timer_ = new QTimer(this);
    spinner_timer_->setInterval(SPINNER_INTERVAL_MS);
    connect(spinner_timer_, &QTimer::timeout, this, [this] { advance_spinner(); });

    hide();
}

void RefreshStatusBanner::set_running(const QString& title, const QString& detail)
{
    // A success shown just before may still have its hide timer running, which would hide the
    // strip in the middle of the new run.
    hide_timer_->stop();
    base_title_ = title.trimmed();
    if (base_title_.isEmpty()) {
        base_title_ = QStringLiteral("Refreshing");
    }
    progress_detail_ = detail.trimmed();
    badge_->setText(QStringLiteral("LIVE"));
    badge_->setStyleSheet(badge_style(palette_.value("accent")));
    frame_index_ = 0;
    spinner_timer_->start();
    // Writes the first frame at once, because the spinner's first timeout comes only after a full
    // interval.
    sync_running_text();
    show();
}

// Negative counts are shown as 0, but current is not limited to total. For example (3, 12, " Trade
// 7 ") gives "3 of 12 complete: Trade 7", and (-1, 12) gives "0 of 12 complete".
void RefreshStatusBanner::set_progress(int current, int total, const QString& item_label)
{
    const QString count =
        QString::number(std::max(0, current)) + QStringLiteral(" of ") + QString::number(std::max(0, total));
    const QString label = item_label.trimmed();
    progress_detail_ =
        label.isEmpty() ? count + QStringLiteral(" complete") : count + QStringLiteral(" complete: ") + label;
    // Outside a run only the detail line changes, so the title of the last state is kept.
    if (spinner_timer_->isActive()) {
        sync_running_text();
    } else {
        detail_label_->setText(progress_detail_);
    }
    show();
}

void RefreshStatusBanner::set_success(const QString& title, const QString& detail)
{
    spinner_timer_->stop();
    badge_->setText(QStringLiteral("DONE"));
    badge_->setStyleSheet(badge_style(SUCCESS_BADGE_COLOUR));
    title_label_->setText(title.trimmed());
    detail_label_->setText(detail.trimmed());
    show();
    // Starting a timer that is already active restarts it, so a second success is again shown for
    // the full SUCCESS_HIDE_MS.
    hide_timer_->start(SUCCESS_HIDE_MS);
}

void RefreshStatusBanner::set_warning(const QString& title, const QString& detail)
{
    spinner_timer_->stop();
    // With both timers stopped, nothing here hides a warning by itself; it stays until a later
    // call changes the strip.
    hide_timer_->stop();
    badge_->setText(QStringLiteral("ISSUE"));
    badge_->setStyleSheet(badge_style(WARNING_BADGE_COLOUR));
    title_label_->setText(title.trimmed());
    detail_label_->setText(detail.trimmed());
    show();
}

// The badge and the frame index keep their last values, as set_running sets both before the
// spinner starts again.
void RefreshStatusBanner::reset()
{
    spinner_timer_->stop();
    hide_timer_->stop();
    base_title_.clear();
    progress_detail_.clear();
    title_label_->clear();
    detail_label_->clear();
    clear_action();
    hide();
}

void RefreshStatusBanner::set_action(const QString& text, std::function<void()> callback)
{
    const QString label = text.trimmed();
    // Dropping the old connection first keeps one handler on the button; otherwise a click would
    // run the callback once per earlier set_action. It also means that a blank label or an empty
    // callback simply removes the action.
    clear_action();
    if (label.isEmpty() || !callback) {
        return;
    }
    action_button_->setText(label);
    action_callback_ = std::move(callback);
    action_connection_ = connect(action_button_, &QPushButton::clicked, this, [this] {
        // Copy first: the callback may replace or clear the action.
        auto callback_copy = action_callback_;
        if (callback_copy) {
            callback_copy();
        }
    });
    action_button_->show();
}

// Can be called when no action is set: an unset connection tests false, and the remaining steps
// change nothing.
void RefreshStatusBanner::clear_action()
{
    if (action_connection_) {
        disconnect(action_connection_);
    }
    action_connection_ = {};
    action_callback_ = nullptr;
    action_button_->hide();
    action_button_->setText(QString());
}

bool RefreshStatusBanner::is_spinning() const
{
    return spinner_timer_->isActive();
}

bool RefreshStatusBanner::hide_pending() const
{
    return hide_timer_->isActive();
}

void RefreshStatusBanner::advance_spinner()
{
    // Wraps around at the end of the list: with four frames, index 3 is followed by 0.
    frame_index_ = (frame_index_ + 1) % static_cast<int>(frames_.size());
    sync_running_text();
}

void RefreshStatusBanner::sync_running_text()
{
    // Frame 1 with the title "Quotes" reads "Refreshing.  Quotes".
    title_label_->setText((frames_.at(frame_index_) + QStringLiteral("  ") + base_title_).trimmed());
    detail_label_->setText(progress_detail_);
}

}  // namespace kestrava
