#pragma once
// Read-only summary of one journal trade in five themed HTML pages, with "Edit Trade" to change
// the stored fields through the record editor and save them.
#include "kestrava/app/ui_settings.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/records/summary_kit.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace kestrava {

class TradeRecordSummaryDialog : public QDialog {
    Q_OBJECT
public:
    // Saves the editor's record: true when the editor may close, false to keep it open with the
    // edits (the failure shown over `editor`, the editor or null).
    using SaveEdit = std::function<bool(const trade::TradeRecord& record, QWidget* editor)>;
    // Runs the record editor on the stored trade until `save` lets it close or it is cancelled.
    using EditorRunner = std::function<void(const trade::TradeRecord& current, QWidget* parent,
                                            const shared::UiPrompts& prompts, const SaveEdit& save)>;

    TradeRecordSummaryDialog(TradeStore& store, const trade::TradeRecord& trade, const UiSettings& ui_settings,
                             QWidget* parent = nullptr, shared::UiPrompts prompts = shared::UiPrompts::standard(),
                             EditorRunner editor = {});

    QString trade_id() const { return trade_.trade_id; }
    const trade::TradeRecord& trade() const { return trade_; }
    // True once an edit was saved from here.
    bool changed = false;

    // The Edit Trade cycle: editor, save, re-read, redraw. A failed save is shown under
    // "Edit Trade" over the editor, which stays open with the edits; the trade and `changed` stay
    // as they were.
    void edit_stored_fields();

    QString overview_html() const;
    QString position_html() const;
    QString journal_html() const;
    QString thesis_html() const;
    QString market_html() const;

private:
    void refresh();

    QLabel* title_lbl_ = nullptr;
    QLabel* subtitle_lbl_ = nullptr;
    QPushButton* edit_btn_ = nullptr;
    QTabWidget* tabs_ = nullptr;

    TradeStore& store_;
    UiSettings ui_;
    trade::TradeRecord trade_;
    records::SummaryColours colours_;
    shared::UiPrompts prompts_;
    EditorRunner editor_;
};

}  // namespace kestrava
