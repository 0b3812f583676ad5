#pragma once
// The "What IF?" builder page: "Back To Tracking", then the quick-add form of "My Trades" or the
// market-basket form, one at a time. It holds the forms' values and reports the user's actions;
// it builds and stores nothing itself.
#include "kestrava/scenarios/dual_path_builder.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace kestrava {

class ChoiceButtonGroup;

class DualPathBuilderPage : public QWidget {
    Q_OBJECT
public:
    explicit DualPathBuilderPage(QWidget* parent = nullptr);

    // Shows the form of the scope.
    void set_scope(const QString& scope_key);
    void set_back_visible(bool visible);
    // Every field back to its starting value, in both forms.
    void clear();
    // The ticker as typed, trimmed and upper-cased.
    QString ticker() const;
    // The quick-add form's values for "My Trades" (ticker, collection and day left to the caller).
    dual_path::ScenarioBuildRequest quick_add_request() const;
    // The build button, busy bar and Cancel while a quick add runs.
    void set_quick_add_running(bool running);
    double basket_budget() const;
    // A basket build in flight locks "Back To Tracking" and the basket form.
    void set_basket_building(bool building);

signals:
    void back_requested();
    void build_requested();
    void cancel_build_requested();
    void basket_build_requested();

private:
    QGroupBox* build_quick_add_box(QWidget* parent);
    QGroupBox* build_basket_box(QWidget* parent);
    void sync_timeframe_controls();

    QPushButton* back_to_tracker_btn_ = nullptr;
    QStackedWidget* builder_stack_ = nullptr;
    QGroupBox* my_builder_box_ = nullptr;
    QGroupBox* market_basket_box_ = nullptr;
    QLineEdit* symbol_edit_ = nullptr;
    QDoubleSpinBox* budget_spin_ = nullptr;
    QComboBox* timeframe_combo_ = nullptr;
    QSpinBox* weeks_spin_ = nullptr;
    ChoiceButtonGroup* direction_buttons_ = nullptr;
    QDoubleSpinBox* move_spin_ = nullptr;
    QComboBox* move_unit_combo_ = nullptr;
    ChoiceButtonGroup* conviction_buttons_ = nullptr;
    QPlainTextEdit* notes_edit_ = nullptr;
    QPushButton* build_track_btn_ = nullptr;
    QPushButton* cancel_build_btn_ = nullptr;
    QProgressBar* build_progress_ = nullptr;
    QDoubleSpinBox* basket_budget_spin_ = nullptr;
    QPushButton* build_basket_btn_ = nullptr;
};

}  // namespace kestrava
