#pragma once
// A typed journal note about one trade, built with quick sentences. The dialog only prepares the
// entry; its caller appends entry() to the trade and saves it.
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTextEdit;

namespace kestrava {

class ChoiceButtonGroup;

class JournalNoteDialog : public QDialog {
    Q_OBJECT
public:
    // Quick-build buttons: label and the sentence they insert.
    static const std::vector<std::pair<QString, QString>>& quick_templates();

    // `scale` is the window's UI scale (ui_scale_of): the window grows with it, inside the screen.
    explicit JournalNoteDialog(const trade::TradeRecord& trade, QWidget* parent = nullptr,
                               shared::UiPrompts prompts = shared::UiPrompts::standard(), double scale = 1.0);

    // A new entry from the form (new id and time stamp each call).
    trade::JournalEntryRecord entry() const;

    static QString previous_entries_html(const trade::TradeRecord& trade);

    std::vector<std::pair<QPushButton*, QString>> quick_buttons() const { return quick_buttons_; }

private:
    void mark_title_edited() { title_manually_edited_ = true; }
    void sync_title_from_type();
    void on_quick_toggled(QPushButton* button, bool checked);
    void accept_entry();

    trade::TradeRecord trade_;
    std::vector<std::pair<QPushButton*, QString>> quick_buttons_;
    bool title_manually_edited_ = false;
    shared::UiPrompts prompts_;

    QTextBrowser* previous_browser_ = nullptr;
    ChoiceButtonGroup* entry_type_buttons_ = nullptr;
    QLineEdit* title_edit_ = nullptr;
    QTextEdit* note_edit_ = nullptr;
};

}  // namespace kestrava
