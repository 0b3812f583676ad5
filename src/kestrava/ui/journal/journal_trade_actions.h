#pragma once
// What the journal window's record buttons do: the four entry actions on the selected trade, the
// trade summary and a new trade. Each action opens its dialog on the store's latest copy of the
// trade, saves at once, and reports the saved trade so that the window reloads and selects it.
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

    void warn(const QString& title, const QString& text) const;

signals:
    // A trade was saved; the window reloads and selects `trade_id` (nothing when it is empty).
    void trade_saved(const QString& trade_id);
    // The journal file cannot be read; `reason` is the store's message.
    void journal_unreadable(const QString& reason);

private:
    // The store's copy of a trade, or nothing after a warning (gone, or the file unreadable).
    std::optional<trade::TradeRecord> stored_trade(const QString& trade_id, const QString& title);
    // Saves; a store error is shown and nothing else changes.
    void save(trade::TradeRecord& trade, const QString& title);

    TradeStore& store_;
    const UiSettings& ui_;
    UiPrompts prompts_;
    JournalDialogHooks hooks_;
    QWidget* window_;
};

}  // namespace kestrava
