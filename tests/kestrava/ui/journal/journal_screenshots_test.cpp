// Pictures of the journal window for review: set JOURNAL_SCREENSHOT_DIR to write them.
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/journal/trade_journal_market_view_dialog.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"

#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrava;

namespace {

std::vector<double> closes(double last, int n)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        // Multiplying 0.15 by i first keeps the division in floating point; i / n on its own would
        // be 0 at every step.
        out.push_back(last * (0.85 + 0.15 * i / n) + (i % 5) * 0.4);
    }
    return out;
}

}  // namespace

TEST(JournalScreenshots, JournalWithSelectedTradeAndAfterRefresh)
{
    // The directory must already exist, since QPixmap::save creates none. An unset variable and an
    // empty one both skip the test.
    const QString out = qEnvironmentVariable("JOURNAL_SCREENSHOT_DIR");
    if (out.isEmpty()) {
        GTEST_SKIP() << "JOURNAL_SCREENSHOT_DIR not set";
    }
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    const QDate day = QDate::currentDate();
    for (const auto& [sym, px, name] :
         {std::tuple{"AAPL", 212.4, "Apple Inc."}, std::tuple{"SPY", 545.1, "SPDR S&P 500"},
          std::tuple{"MSFT", 431.0, "Microsoft Corporation"}}) {
        fake->set_history(sym, test_support::make_daily_history(sym, day, closes(px, 260)));
        fake->set_fast_quote(sym, test_support::make_fast_quote(sym, px, px * 0.99, name));
    }
    // Declared before the dialog, so it is destroyed after it and covers the dialog's whole life.
    test_support::ScopedDefaultQuoteClient scope(fake);

    QTemporaryDir dir;
    TradeStore store(dir.filePath("trade_journal.json"));
    trade::TradeRecord spread;
    spread.trade_id = "spy1";
    spread.symbol = "SPY";
    spread.company_name = "SPDR S&P 500";
    spread.asset_type = "option";
    spread.strategy_template = "Bull Call Spread";
    spread.opened_at = "2025-05-02T14:30:00Z";
    spread.thesis_summary = "Breakout over 540 with breadth improving.";
    spread.notes = "Take half at 50% of max profit.";
    // The figures agree with each other: 538.2 against a previous close of 535.0 is a move of
    // about 0.6%.
    spread.entry_snapshot = {{"as_of", "2025-05-02"},           {"spot_price", 538.2},
                             {"previous_close", 535.0},         {"ma_regime", "bullish"},
                             {"market_flag_regime", "Risk-On"}, {"market_flag_composite_score", 68},
                             {"move_today_pct", 0.6},           {"earnings_text", "Earnings: n/a"}};
    trade::OptionLegRecord buy;
    buy.side = "buy";
    buy.strike = 540;
    buy.expiration = "2030-06-21";
    buy.entry_price = 9.2;
    // The copy keeps the expiration, so both legs expire together. Paying 9.2 and receiving 3.1
    // leaves a net debit of 6.1 on a spread 20 wide.
    trade::OptionLegRecord sell = buy;
    sell.side = "sell";
    sell.strike = 560;
    sell.entry_price = 3.1;
    spread.option_legs = {buy, sell};
    trade::JournalEntryRecord entry;
    entry.title = "Plan";
    entry.note = "Hold through the retest.";
    spread.journal_entries = {entry};
    store.upsert_trade(spread);
    trade::TradeRecord apple;
    apple.trade_id = "aapl1";
    apple.symbol = "AAPL";
    apple.company_name = "Apple Inc.";
    apple.opened_at = "2025-04-11T15:00:00Z";
    apple.stock_quantity = 100;
    apple.stock_entry_price = 198.5;
    store.upsert_trade(apple);
    // Copied from the stock trade above, so the 100 shares carry over; the id has to change for
    // this to be a separate trade. Closed at 440 from 405, it shows a gain of 3,500.
    trade::TradeRecord msft = apple;
    msft.trade_id = "msft1";
    msft.symbol = "MSFT";
    msft.company_name = "Microsoft Corporation";
    msft.opened_at = "2025-03-01T15:00:00Z";
    msft.status = "closed";
    msft.stock_exit_price = 440.0;
    msft.stock_entry_price = 405.0;
    store.upsert_trade(msft);

    UiSettings ui;
    UiPrompts prompts;
    // Prompts do nothing here, as a modal box would wait for a click that never comes. Set both
    // before the hooks are made from them.
    prompts.warning = [](QWidget*, const QString&, const QString&) {};
    prompts.information = prompts.warning;
    JournalDialogHooks hooks = JournalDialogHooks::standard(prompts);
    TradeJournalDialog dialog(store, ui, QString(), nullptr, prompts, hooks);
    dialog.resize(1480, 940);
    dialog.show();
    dialog.select_trade_id("spy1");
    test_support::pump_for(1500);
    dialog.grab().save(out + "/journal-selected.png");

    // Lets any refresh already running finish first, so that the second wait is for the one
    // requested here.
    ASSERT_TRUE(test_support::pump_until([&] { return !dialog.live_refresh_running(); }, 20000));
    dialog.refresh_current_trade_live();
    ASSERT_TRUE(test_support::pump_until([&] { return !dialog.live_refresh_running(); }, 20000));
    test_support::pump_for(800);
    dialog.grab().save(out + "/journal-refreshed.png");

    // The optional is dereferenced just below, so an empty selection must end the test here.
    ASSERT_TRUE(dialog.current_trade().has_value());
    TradeJournalMarketViewDialog view(*dialog.current_trade(), ui);
    view.show();
    test_support::pump_for(1500);
    view.grab().save(out + "/journal-market-view.png");
}

TEST(JournalScreenshots, UnreadableJournal)
{
    const QString out = qEnvironmentVariable("JOURNAL_SCREENSHOT_DIR");
    if (out.isEmpty()) {
        GTEST_SKIP() << "JOURNAL_SCREENSHOT_DIR not set";
    }
    test_support::ScopedDefaultQuoteClient scope(std::make_shared<test_support::FakeQuoteClient>());
    QTemporaryDir dir;
    {
        QFile file(dir.filePath("trade_journal.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text stops inside the first trade, with its object and array left open, so it is not
        // valid JSON.
        file.write("{\"trades\": [{\"trade_id\": \"a1\"");
    }
    TradeStore store(dir.filePath("trade_journal.json"));
    UiPrompts prompts;
    prompts.warning = [](QWidget*, const QString&, const QString&) {};
    prompts.information = prompts.warning;
    TradeJournalDialog dialog(store, UiSettings{}, QString(), nullptr, prompts, JournalDialogHooks::standard(prompts));
    dialog.resize(1024, 600);
    dialog.show();
    test_support::pump_for(800);
    dialog.grab().save(out + "/journal-unreadable.png");
}
