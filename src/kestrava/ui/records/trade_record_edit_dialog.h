#pragma once
// A tabbed form over every stored field of one journal trade. It edits a private copy and never
// writes: a successful save leaves the edited trade in record() and accepts.
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QDialog>
#include <QStringList>

#include <optional>
#include <vector>

class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QVBoxLayout;

namespace kestrava {

class ChoiceButtonGroup;
class JournalEntryEditRow;
class OptionLegEditRow;

class TradeRecordEditDialog : public QDialog {
    Q_OBJECT
public:
    // `scale` is the window's UI scale (ui_scale_of): the window grows with it, inside the screen.
    explicit TradeRecordEditDialog(const trade::TradeRecord& trade, QWidget* parent = nullptr,
                                   shared::UiPrompts prompts = shared::UiPrompts::standard(), double scale = 1.0);

    // The edited trade after a successful save; none otherwise.
    const std::optional<trade::TradeRecord>& record() const { return record_; }

    // Tags at every ",", trimmed, empty parts dropped; order and repeats kept.
    static QStringList split_tags(const QString& text);

    void add_option_leg_row(const trade::OptionLegRecord& leg);
    void add_journal_row(const trade::JournalEntryRecord& entry);
    // Builds the record from the form; a refusal is shown under "Edit Trade" and keeps the form.
    void save();

    const std::vector<OptionLegEditRow*>& option_rows() const { return option_rows_; }
    const std::vector<JournalEntryEditRow*>& journal_rows() const { return journal_rows_; }

private:
    QWidget* setup_tab();
    QWidget* position_tab();
    QWidget* thesis_tab();
    QWidget* journal_tab();
    trade::TradeRecord build_record() const;

    trade::TradeRecord trade_;
    std::vector<OptionLegEditRow*> option_rows_;
    std::vector<JournalEntryEditRow*> journal_rows_;
    std::optional<trade::TradeRecord> record_;
    shared::UiPrompts prompts_;

    QTabWidget* tabs_ = nullptr;
    QLineEdit* symbol_edit_ = nullptr;
    QLineEdit* company_edit_ = nullptr;
    ChoiceButtonGroup* status_buttons_ = nullptr;
    QLineEdit* strategy_edit_ = nullptr;
    QLineEdit* created_edit_ = nullptr;
    QLineEdit* opened_edit_ = nullptr;
    QLineEdit* closed_edit_ = nullptr;
    QLineEdit* fees_edit_ = nullptr;
    QTextEdit* notes_edit_ = nullptr;
    ChoiceButtonGroup* stock_side_buttons_ = nullptr;
    QLineEdit* stock_qty_edit_ = nullptr;
    QLineEdit* stock_entry_edit_ = nullptr;
    QLineEdit* stock_exit_edit_ = nullptr;
    QVBoxLayout* option_rows_layout_ = nullptr;
    QTextEdit* thesis_summary_edit_ = nullptr;
    QTextEdit* thesis_notes_edit_ = nullptr;
    QLineEdit* thesis_tags_edit_ = nullptr;
    QLineEdit* direction_edit_ = nullptr;
    QLineEdit* move_low_edit_ = nullptr;
    QLineEdit* move_high_edit_ = nullptr;
    ChoiceButtonGroup* move_unit_buttons_ = nullptr;
    ChoiceButtonGroup* timeline_mode_buttons_ = nullptr;
    QSpinBox* timeline_low_spin_ = nullptr;
    QSpinBox* timeline_high_spin_ = nullptr;
    QVBoxLayout* journal_rows_layout_ = nullptr;
};

}  // namespace kestrava
