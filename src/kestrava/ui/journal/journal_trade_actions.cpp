/*
 * Runs the journal window's trade actions through dialogs supplied as hooks; an action whose hook
 * is not set does nothing. Entry, stock and option leg actions share run_entry_action: it loads
 * the stored trade, opens the dialog on that copy, and on acceptance loads the trade again,
 * applies the change and saves. Summary and new trade hooks are given the store itself and report
 * back whether something was saved. Either way trade_saved is emitted only after the dialog has
 * returned.
 */
#include "kestrava/ui/journal/journal_trade_actions.h"

#include "kestrava/journal/journal_actions.h"
#include "kestrava/journal/trade_store.h"
#include "shared/app_logging.h"

#include <QWidget>

namespace kestrava {

using trade::TradeRecord;

namespace {

const QString GONE_TEXT = QStringLiteral("This trade is no longer in the journal; reload to see the current list.");

const std::shared_ptr<spdlog::logger>& actions_log()
{
    static const auto log = shared::get_logger("kestrava.journal_dialog");
    return log;
}

}  // namespace

JournalTradeActions::JournalTradeActions(TradeStore& store, const UiSettings& ui_settings, UiPrompts prompts,
                                         JournalDialogHooks hooks, QWidget* window)
    : QObject(window), store_(store), ui_(ui_settings), prompts_(std::move(prompts)), hooks_(std::move(hooks)),
      window_(window)
{}

// Without a warning prompt the message is dropped. A null `over` places it over the journal
// window; a dialog that is still open passes itself.
void JournalTradeActions::warn(const QString& title, const QString& text, QWidget* over) const
{
    if (prompts_.warning) {
        prompts_.warning(over ? over : window_, title, text);
    }
}

// The current stored copy of the trade, or none once the user has been warned. An empty get_trade
// does not tell a deleted trade from an unreadable journal, so read_trades is called just to see
// whether it throws: if it does, journal_unreadable is emitted with the reason, otherwise the
// trade is reported as gone.
std::optional<TradeRecord> JournalTradeActions::stored_trade(const QString& trade_id, const QString& title,
                                                             QWidget* over)
{
    std::optional<TradeRecord> stored = store_.get_trade(trade_id);
    if (stored) {
        return stored;
    }
    // A journal that cannot be read holds no trade for its readers; that is not a deleted trade.
    try {
        store_.read_trades();
    } catch (const TradeStoreError& error) {
        actions_log()->error("Journal action refused: {}", error.what());
        emit journal_unreadable(QString::fromUtf8(error.what()));
        warn(title, QString::fromUtf8(error.what()), over);
        return std::nullopt;
    }
    warn(title, GONE_TEXT, over);
    return std::nullopt;
}

// Turns any standard exception from the store into a warning and false, so none of them passes
// through the dialog code that called it.
bool JournalTradeActions::save(TradeRecord& trade, const QString& title, QWidget* over)
{
    try {
        store_.upsert_trade(trade);
    } catch (const std::exception& error) {
        warn(title, QStringLiteral("The trade could not be saved: ") + QString::fromUtf8(error.what()), over);
        return false;
    }
    return true;
}

// `dialog` must finish with its Change before it returns, because the Change refers to locals of
// this call. The Change answers whether the dialog may close, not whether something was saved: it
// is true for a vanished trade or a refused change as well, and false only when the save failed.
void JournalTradeActions::run_entry_action(const TradeRecord* current, const QString& title,
                                           const std::function<void(const TradeRecord& opened_on, Change&)>& dialog)
{
    if (current == nullptr) {
        return;
    }
    const auto opened_on = stored_trade(current->trade_id, title);
    if (!opened_on) {
        return;
    }
    bool saved = false;
    // Applied to the latest copy once the dialog is accepted: a refresh may have stored new
    // values while it was open. A failed save keeps the dialog open with what the user typed.
    Change apply_and_save = [&](const std::function<bool(TradeRecord&)>& change, QWidget* over) {
        auto latest = stored_trade(opened_on->trade_id, title, over);
        if (!latest || !change(*latest)) {
            return true;  // gone, or nothing to save: the dialog closes
        }
        // A retry overwrites the result: a failed save followed by a good one leaves true, and
        // trade_saved is emitted once.
        saved = save(*latest, title, over);
        return saved;
    };
    dialog(*opened_on, apply_and_save);
    if (saved) {
        emit trade_saved(opened_on->trade_id);
    }
}

void JournalTradeActions::add_journal_entry(const TradeRecord* current)
{
    if (!hooks_.journal_note) {
        return;
    }
    run_entry_action(current, QStringLiteral("Journal Entry"), [this](const TradeRecord& trade, Change& change) {
        hooks_.journal_note(trade, window_, [&change](const trade::JournalEntryRecord& entry, QWidget* over) {
            return change(
                [&entry](TradeRecord& latest) {
                    // Appending to the latest copy keeps entries that were stored while the dialog
                    // was open.
                    latest.journal_entries.push_back(entry);
                    return true;
                },
                over);
        });
    });
}

void JournalTradeActions::apply_stock_transaction(const TradeRecord* current)
{
    // The null check has to come before is_stock(); the one in run_entry_action would be too late.
    if (current == nullptr || !current->is_stock() || !hooks_.stock_transaction) {
        return;
    }
    run_entry_action(current, QStringLiteral("Stock Transaction"), [this](const TradeRecord& trade, Change& change) {
        hooks_.stock_transaction(trade, window_, [&change](const Json& payload, QWidget* over) {
            return change(
                [&payload](TradeRecord& latest) {
                    journal::apply_stock_transaction(latest, payload);
                    return true;
                },
                over);
        });
    });
}

void JournalTradeActions::add_option_leg(const TradeRecord* current)
{
    if (current == nullptr || !current->is_option() || !hooks_.add_option_leg) {
        return;
    }
    run_entry_action(current, QStringLiteral("Add Option Leg"), [this](const TradeRecord& trade, Change& change) {
        hooks_.add_option_leg(trade, window_,
                              [&change](const std::pair<trade::OptionLegRecord, QString>& answer, QWidget* over) {
                                  return change(
                                      [&answer](TradeRecord& latest) {
                                          journal::add_option_leg(latest, answer.first, answer.second);
                                          return true;
                                      },
                                      over);
                              });
    });
}

void JournalTradeActions::close_option_leg(const TradeRecord* current)
{
    if (current == nullptr || !current->is_option() || !hooks_.close_option_leg) {
        return;
    }
    run_entry_action(current, QStringLiteral("Close Option Leg"), [this](const TradeRecord& trade, Change& change) {
        // Counted on the copy the dialog shows, to be compared with the latest copy on acceptance.
        // If 2 legs were shown and 3 are stored by then, index 1 still names the same leg; if only
        // 1 is stored, the change is refused, nothing is saved and the dialog closes.
        const qsizetype legs = trade.option_legs.size();
        hooks_.close_option_leg(
            trade, window_, [&change, legs](const JournalDialogHooks::CloseLeg& answer, QWidget* over) {
                return change(
                    [&answer, legs](TradeRecord& latest) {
                        // The dialog's index names a leg of the copy it showed; legs are only ever
                        // appended.
                        return latest.option_legs.size() >= legs &&
                               journal::close_option_leg(latest, answer.leg_index, answer.exit_price, answer.note);
                    },
                    over);
            });
    });
}

void JournalTradeActions::open_trade_summary(const QString& trade_id)
{
    if (trade_id.isEmpty() || !hooks_.trade_summary) {
        return;
    }
    // Loaded fresh by id, so the summary opens on the stored values and not on those of the table.
    const auto trade = stored_trade(trade_id, QStringLiteral("Trade Summary"));
    if (!trade) {
        return;
    }
    if (hooks_.trade_summary(store_, *trade, ui_, window_)) {
        emit trade_saved(trade_id);
    }
}

void JournalTradeActions::open_new_trade()
{
    if (!hooks_.new_trade) {
        return;
    }
    // No id means no trade was made, and no signal is sent.
    if (const auto id = hooks_.new_trade(store_, ui_, window_)) {
        emit trade_saved(*id);
    }
}

}  // namespace kestrava
