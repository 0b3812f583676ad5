#pragma once
// The removable cards of the trade record editor: one per option leg and one per journal entry.
// A card shows a copy of its record and builds a new record on demand; a removed card is hidden
// and never read.
#include "base/json.h"
#include "trade/trade_models.h"

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace kestrava {

class ChoiceButtonGroup;

class OptionLegEditRow : public QFrame {
    Q_OBJECT
public:
    OptionLegEditRow(const trade::OptionLegRecord& leg, int index, QWidget* parent = nullptr);

    bool is_removed() const { return removed_; }
    // Throws records::RecordInputError with the text to show.
    trade::OptionLegRecord leg() const;

private:
    void remove();

    QPushButton* remove_btn_ = nullptr;
    ChoiceButtonGroup* side_buttons_ = nullptr;
    ChoiceButtonGroup* right_buttons_ = nullptr;
    QSpinBox* contracts_spin_ = nullptr;
    QLineEdit* strike_edit_ = nullptr;
    QLineEdit* expiration_edit_ = nullptr;
    QLineEdit* entry_edit_ = nullptr;
    QLineEdit* exit_edit_ = nullptr;
    Json unknown_fields_;  // the stored leg's keys the form does not show, kept as they are
    bool removed_ = false;
};

class JournalEntryEditRow : public QFrame {
    Q_OBJECT
public:
    JournalEntryEditRow(const trade::JournalEntryRecord& entry, int index, QWidget* parent = nullptr);

    bool is_removed() const { return removed_; }
    // Keeps the entry's id, payload and the stored keys the form does not show as they were.
    trade::JournalEntryRecord entry() const;

private:
    void remove();

    QPushButton* remove_btn_ = nullptr;
    QLineEdit* created_edit_ = nullptr;
    QLineEdit* kind_edit_ = nullptr;
    QLineEdit* title_edit_ = nullptr;
    QTextEdit* note_edit_ = nullptr;
    QString entry_id_;
    Json payload_;
    Json unknown_fields_;
    bool removed_ = false;
};

}  // namespace kestrava
