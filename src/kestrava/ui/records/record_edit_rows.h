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

class OptionLegEditRow : public QFrame
{
    Q_OBJECT
public:
    OptionLegEditRow(const OptionLegRecord& leg, int index, QWidget* parent = nullptr);

    bool is_removed() const { return removed_; }
    // Throws records::RecordInputError with the text to show.
    OptionLegRecord leg() const;

    QLabel* title = nullptr;
    QPushButton* remove_btn = nullptr;
    ChoiceButtonGroup* side_buttons = nullptr;
    ChoiceButtonGroup* right_buttons = nullptr;
    QSpinBox* contracts_spin = nullptr;
    QLineEdit* strike_edit = nullptr;
    QLineEdit* expiration_edit = nullptr;
    QLineEdit* entry_edit = nullptr;
    QLineEdit* exit_edit = nullptr;

private:
    void remove();
    bool removed_ = false;
};

class JournalEntryEditRow : public QFrame
{
    Q_OBJECT
public:
    JournalEntryEditRow(const JournalEntryRecord& entry, int index, QWidget* parent = nullptr);

    bool is_removed() const { return removed_; }
    // Keeps the entry's id and payload as they were.
    JournalEntryRecord entry() const;

    QPushButton* remove_btn = nullptr;
    QLineEdit* created_edit = nullptr;
    QLineEdit* kind_edit = nullptr;
    QLineEdit* title_edit = nullptr;
    QTextEdit* note_edit = nullptr;

private:
    void remove();
    QString entry_id_;
    Json payload_;
    bool removed_ = false;
};

}  // namespace kestrava
