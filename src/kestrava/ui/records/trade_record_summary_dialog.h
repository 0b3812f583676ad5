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
    // Runs the record editor on the stored trade; the edited record, or none when cancelled.
    using EditorRunner = std::function<std::optional<trade::TradeRecord>(
        const trade::TradeRecord& current, QWidget* parent, const shared::UiPrompts& prompts)>;

    TradeRecordSummaryDialog(TradeStore& store, const trade::TradeRecord& trade, const UiSettings& ui_settings,
                             QWidget* parent = nullptr, shared::UiPrompts prompts = shared::UiPrompts::standard(),
                             EditorRunner editor = {});

    QString trade_id() const { return trade_.trade_id; }
    const trade::TradeRecord& trade() const { return trade_; }
    // True once an edit was saved from here.
    bool changed = false;

    // The Edit Trade cycle: editor, save, re-read, redraw. A failed save is shown under
    // "Edit Trade" and leaves the trade and `changed` as they were.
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
