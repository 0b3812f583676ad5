#pragma once
// The dialogs and the market work that the journal window starts, behind one set of functions:
// the window's tests answer them without a user or a network, and each record dialog plugs in
// here once it exists.
#include "base/json.h"
#include "kestrava/app/ui_settings.h"
#include "shared/widgets/ui_prompts.h"
#include "trade/trade_models.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace kestrava {

class TradeStore;
using shared::UiPrompts;

struct JournalDialogHooks {
    struct CloseLeg {
        int leg_index = -1;
        double exit_price = 0.0;
        QString note;
    };
    // Saves a dialog's answer: true when the dialog may close (saved, or never to be saved: the
    // trade is gone), false to keep it open with what the user typed, the failure shown over
    // `dialog` (the dialog, or null).
    template <class Answer>
    using SaveAnswer = std::function<bool(const Answer& answer, QWidget* dialog)>;
    // Each runs its dialog on the trade until `save` lets it close or the user cancels it.
    std::function<void(const trade::TradeRecord&, QWidget*, const SaveAnswer<trade::JournalEntryRecord>& save)>
        journal_note;
    std::function<void(const trade::TradeRecord&, QWidget*, const SaveAnswer<Json>& save)> stock_transaction;
    std::function<void(const trade::TradeRecord&, QWidget*,
                       const SaveAnswer<std::pair<trade::OptionLegRecord, QString>>& save)>
        add_option_leg;
    std::function<void(const trade::TradeRecord&, QWidget*, const SaveAnswer<CloseLeg>& save)> close_option_leg;
    // True when an edit was saved from inside the summary.
    std::function<bool(TradeStore&, const trade::TradeRecord&, const UiSettings&, QWidget*)> trade_summary;
    // The new trade's id ("" when the dialog saved none); nothing when it was not accepted.
    std::function<std::optional<QString>(TradeStore&, const UiSettings&, QWidget*)> new_trade;
    // Re-marks one copy of a trade on a pool thread; throws when no current data is at hand.
    std::function<void(trade::TradeRecord&)> refresh_trade;

    // The program's dialogs and market lookups; `scale` is the journal's UI scale (ui_scale_of).
    static JournalDialogHooks standard(const UiPrompts& prompts, double scale = 1.0);
};

// The live snapshot of one trade copy, with one mark per option leg (closed legs cost no lookup).
// Throws when the lookup has no current price, so that the stored values stay.
void refresh_trade_live_snapshot(trade::TradeRecord& trade);

}  // namespace kestrava
