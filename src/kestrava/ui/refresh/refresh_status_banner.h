#pragma once
// Slim status strip above a window's content that reports a background refresh: a coloured badge
// ("LIVE", "DONE", "ISSUE"), a bold title with a text spinner while work runs, a wrapped detail
// line and an optional action button. Driven by BackgroundRefreshController; knows nothing of
// runs, items or threads. GUI thread only.
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>

#include "shared/theme.h"
#include "kestrava/app/ui_settings.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kestrava {

class RefreshStatusBanner : public QFrame {
    Q_OBJECT
public:
    static constexpr int SPINNER_INTERVAL_MS = 220;
    static constexpr int SUCCESS_HIDE_MS = 1800;

    // Only the settings' theme is read, once, here.
    explicit RefreshStatusBanner(const UiSettings& ui_settings, QWidget* parent = nullptr);

    void set_running(const QString& title, const QString& detail = QString());
    void set_progress(int current, int total, const QString& item_label = QString());
    void set_success(const QString& title, const QString& detail = QString());
    void set_warning(const QString& title, const QString& detail = QString());
    void reset();
    void set_action(const QString& text, std::function<void()> callback);
    void clear_action();

    bool is_spinning() const;
    bool hide_pending() const;

    // The strip's parts, for tests and screenshots.
    QLabel* badge() const { return badge_; }
    QLabel* title_label() const { return title_label_; }
    QLabel* detail_label() const { return detail_label_; }
    QPushButton* action_button() const { return action_button_; }

private:
    void advance_spinner();
    void sync_running_text();

    shared::ThemePalette palette_;
    QStringList frames_{"Refreshing", "Refreshing.", "Refreshing..", "Refreshing..."};
    int frame_index_ = 0;
    QString base_title_;
    QString progress_detail_;
    std::function<void()> action_callback_;
    QMetaObject::Connection action_connection_;
    QTimer* hide_timer_ = nullptr;
    QTimer* spinner_timer_ = nullptr;
    QLabel* badge_ = nullptr;
    QLabel* title_label_ = nullptr;
    QLabel* detail_label_ = nullptr;
    QPushButton* action_button_ = nullptr;
};

}  // namespace kestrava
