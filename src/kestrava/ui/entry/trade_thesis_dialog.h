#pragma once
// The "Trade Thesis Builder": direction, expected move, timeline, quick tags and a note, turned
// into a generated thesis sentence the user may rewrite. The text follows the fields until it is
// edited by hand (an edit back to the generated sentence counts as none); "Regenerate Text"
// rebuilds it. The result is the ten-key thesis payload. GUI thread only.
#include <QDialog>
#include <QString>

#include <map>

#include "base/json.h"
#include "kestrava/entry/thesis_summary.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTextEdit;

namespace kestrava {

class ChoiceButtonGroup;

class TradeThesisDialog : public QDialog {
    Q_OBJECT
public:
    // `scale` is the UI size the form's buttons, spacings and window size follow.
    explicit TradeThesisDialog(const Json& payload = Json::object(), QWidget* parent = nullptr, double scale = 1.0);

    // The size the window opens at before the screen clamp: the UI size's base size, widened to
    // the form's least width.
    QSize preferred_size() const;

    Json thesis_payload() const;
    QString build_summary() const;
    // The fields as the form shows them now.
    ThesisFields fields() const;
    bool summary_manually_edited() const { return summary_manually_edited_; }

    ChoiceButtonGroup* direction_buttons() const { return direction_buttons_; }
    QDoubleSpinBox* move_low_spin() const { return move_low_spin_; }
    QDoubleSpinBox* move_high_spin() const { return move_high_spin_; }
    ChoiceButtonGroup* move_unit_buttons() const { return move_unit_buttons_; }
    QSpinBox* timeline_low_spin() const { return timeline_low_spin_; }
    QSpinBox* timeline_high_spin() const { return timeline_high_spin_; }
    QLabel* timeline_low_label() const { return timeline_low_label_; }
    QLabel* timeline_high_label() const { return timeline_high_label_; }
    ChoiceButtonGroup* timeline_mode_buttons() const { return timeline_mode_buttons_; }
    QPushButton* tag_button(const QString& key) const;
    QTextEdit* note_edit() const { return note_edit_; }
    QLabel* summary_status_label() const { return summary_status_lbl_; }
    QPushButton* regenerate_button() const { return regenerate_btn_; }
    QTextEdit* summary_edit() const { return summary_edit_; }
    QPushButton* use_button() const { return use_btn_; }

private:
    void load_payload();
    QString selected_timeline_mode() const;
    void refresh_timeline_controls();
    void on_timeline_mode_changed();
    void set_summary_text(const QString& text);
    void refresh_summary_status();
    void update_generated_summary(bool force = false);
    void regenerate_summary();
    void on_summary_edited();

    Json payload_;
    double scale_ = 1.0;
    QScrollArea* scroll_ = nullptr;
    std::map<QString, QPushButton*> thesis_buttons_;
    bool syncing_summary_ = false;
    bool summary_manually_edited_ = false;

    ChoiceButtonGroup* direction_buttons_ = nullptr;
    QDoubleSpinBox* move_low_spin_ = nullptr;
    QDoubleSpinBox* move_high_spin_ = nullptr;
    ChoiceButtonGroup* move_unit_buttons_ = nullptr;
    QSpinBox* timeline_low_spin_ = nullptr;
    QSpinBox* timeline_high_spin_ = nullptr;
    QLabel* timeline_low_label_ = nullptr;
    QLabel* timeline_high_label_ = nullptr;
    ChoiceButtonGroup* timeline_mode_buttons_ = nullptr;
    QTextEdit* note_edit_ = nullptr;
    QLabel* summary_status_lbl_ = nullptr;
    QPushButton* regenerate_btn_ = nullptr;
    QTextEdit* summary_edit_ = nullptr;
    QPushButton* use_btn_ = nullptr;
};

}  // namespace kestrava
