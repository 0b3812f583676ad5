#pragma once
// What the journal window's record buttons do: the four entry actions on the selected trade, the
// trade summary and a new trade. Each action opens its dialog on the store's latest copy of the
// trade, saves when the dialog is accepted (the dialog stays open with what the user typed when
// the save fails, as when another copy of the program keeps the journal), and reports the saved
// trade so that the window reloads and selects it.
//
// A trade that is gone is refused with a warning; a journal file that cannot be read is said to
// be unreadable (with the store's reason), never "gone", and is left untouched. Every store error
// is shown and leaves the journal as it was.
#include "kestrava/app/ui_settings.h"
#include "kestrava/ui/journal/journal_dialog_hooks.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kestrava {

class TradeStore;

class JournalTradeActions : public QObject {
    Q_OBJECT
public:
    // `window` parents the dialogs and the warnings; the store and settings must outlive this.
    JournalTradeActions(TradeStore& store, const UiSettings& ui_settings, UiPrompts prompts, JournalDialogHooks hooks,
                        QWidget* window);

    // On the given trade (the window's selection; null does nothing).
    void add_journal_entry(const trade::TradeRecord* current);
    void apply_stock_transaction(const trade::TradeRecord* current);
    void add_option_leg(const trade::TradeRecord* current);
    void close_option_leg(const trade::TradeRecord* current);
    void open_trade_summary(const QString& trade_id);
    void open_new_trade();

    // Over `over` when given, else over the window.
    void warn(const QString& title, const QString& text, QWidget* over = nullptr) const;

signals:
    // A trade was saved; the window reloads and selects `trade_id` (nothing when it is empty).
    void trade_saved(const QString& trade_id);
    // The journal file cannot be read; `reason` is the store's message.
    void journal_unreadable(const QString& reason);

private:
    // Applies a dialog's answer to the latest copy of the trade (false: nothing to save) and saves
    // it, warnings shown over `over`; true when the dialog may close.
    using Change = std::function<bool(const std::function<bool(trade::TradeRecord&)>& change, QWidget* over)>;

    // The store's copy of a trade, or nothing after a warning (gone, or the file unreadable).
    std::optional<trade::TradeRecord> stored_trade(const QString& trade_id, const QString& title,
                                                   QWidget* over = nullptr);
    // Saves; a store error is shown and nothing else changes. True when saved.
    bool save(trade::TradeRecord& trade, const QString& title, QWidget* over);
    // One entry action: `dialog` runs its dialog on the stored copy of `current`, handing each
    // accepted answer to the Change; a saved trade is reported once the dialog has closed.
    void run_entry_action(const trade::TradeRecord* current, const QString& title,
                          const std::function<void(const trade::TradeRecord& opened_on, Change&)>& dialog);

    TradeStore& store_;
    const UiSettings& ui_;
    UiPrompts prompts_;
    JournalDialogHooks hooks_;
    QWidget* window_;
};

}  // namespace kestrava
