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

void JournalTradeActions::warn(const QString& title, const QString& text) const
{
    if (prompts_.warning) {
        prompts_.warning(window_, title, text);
    }
}

std::optional<TradeRecord> JournalTradeActions::stored_trade(const QString& trade_id, const QString& title)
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
        warn(title, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    warn(title, GONE_TEXT);
    return std::nullopt;
}

void JournalTradeActions::save(TradeRecord& trade, const QString& title)
{
    try {
        store_.upsert_trade(trade);
    } catch (const std::exception& error) {
        warn(title, QStringLiteral("The trade could not be saved: ") + QString::fromUtf8(error.what()));
        return;
    }
    emit trade_saved(trade.trade_id);
}

void JournalTradeActions::add_journal_entry(const TradeRecord* current)
{
    const QString title = QStringLiteral("Journal Entry");
    if (current == nullptr) {
        return;
    }
    const auto opened_on = stored_trade(current->trade_id, title);
    if (!opened_on || !hooks_.journal_note) {
        return;
    }
    const auto entry = hooks_.journal_note(*opened_on, window_);
    if (!entry) {
        return;
    }
    // The latest copy: a refresh may have stored new values while the dialog was open.
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    latest->journal_entries.push_back(*entry);
    save(*latest, title);
}

void JournalTradeActions::apply_stock_transaction(const TradeRecord* current)
{
    const QString title = QStringLiteral("Stock Transaction");
    if (current == nullptr || !current->is_stock()) {
        return;
    }
    const auto opened_on = stored_trade(current->trade_id, title);
    if (!opened_on || !hooks_.stock_transaction) {
        return;
    }
    const auto payload = hooks_.stock_transaction(*opened_on, window_);
    if (!payload) {
        return;
    }
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    journal::apply_stock_transaction(*latest, *payload);
    save(*latest, title);
}

void JournalTradeActions::add_option_leg(const TradeRecord* current)
{
    const QString title = QStringLiteral("Add Option Leg");
    if (current == nullptr || !current->is_option()) {
        return;
    }
    const auto opened_on = stored_trade(current->trade_id, title);
    if (!opened_on || !hooks_.add_option_leg) {
        return;
    }
    const auto answer = hooks_.add_option_leg(*opened_on, window_);
    if (!answer) {
        return;
    }
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    journal::add_option_leg(*latest, answer->first, answer->second);
    save(*latest, title);
}

void JournalTradeActions::close_option_leg(const TradeRecord* current)
{
    const QString title = QStringLiteral("Close Option Leg");
    if (current == nullptr || !current->is_option()) {
        return;
    }
    const auto opened_on = stored_trade(current->trade_id, title);
    if (!opened_on || !hooks_.close_option_leg) {
        return;
    }
    const auto answer = hooks_.close_option_leg(*opened_on, window_);
    if (!answer) {
        return;
    }
    auto latest = stored_trade(opened_on->trade_id, title);
    if (!latest) {
        return;
    }
    // The dialog's index names a leg of the copy it showed; legs are only ever appended.
    if (latest->option_legs.size() < opened_on->option_legs.size() ||
        !journal::close_option_leg(*latest, answer->leg_index, answer->exit_price, answer->note)) {
        return;
    }
    save(*latest, title);
}

void JournalTradeActions::open_trade_summary(const QString& trade_id)
{
    if (trade_id.isEmpty() || !hooks_.trade_summary) {
        return;
    }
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
    if (const auto id = hooks_.new_trade(store_, ui_, window_)) {
        emit trade_saved(*id);
    }
}

}  // namespace kestrava
