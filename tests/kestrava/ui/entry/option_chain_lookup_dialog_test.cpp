/*
 * Drives the option chain dialog through its own widgets, first with an in-memory client whose
 * answers are set by hand and then with an HTTP client talking to a loopback server. The client is
 * installed as the default by a scoped object before a dialog is built, because the constructor
 * already starts the load. A test then pumps the event loop until is_loading() turns false and
 * reads the labels, the table cells and the contract picked. The calls recorded by the fake, or
 * the requests seen by the server, show how often data was asked for, which the widgets alone
 * can't tell.
 */
#include "kestrava/ui/entry/option_chain_lookup_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>
#include <QTimeZone>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/pool_task.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "quote/http_quote_client.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/fake_quote_server.h"
#include "support/quote_answers.h"

using kestrava::OptionChainLookupDialog;

namespace {

using Op = test_support::FakeQuoteClient::Op;
// The February call carries this as its last price, to follow a non-number into the table and into
// the picked contract.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// Collects the dialog's warnings as "title: text" strings instead of opening message boxes, which
// would block the test. The callback captures this, so the object has to stay in place and outlive
// the dialog that holds its prompts; declare it before the dialog.
struct Warnings {
    std::vector<QString> texts;
    shared::UiPrompts prompts()
    {
        shared::UiPrompts p;
        p.warning = [this](QWidget*, const QString& title, const QString& text) {
            texts.push_back(title + ": " + text);
        };
        return p;
    }
};

// Serves two SPY expirations. January has two calls and one put, so the row count alone tells
// which right is listed.
std::shared_ptr<test_support::FakeQuoteClient> chain_client()
{
    auto fake = std::make_shared<test_support::FakeQuoteClient>();
    fake->set_expirations("SPY", {"2025-01-17", "2025-02-21"});
    quote::OptionChain jan;
    jan.expiration = "2025-01-17";
    // The first call has 1.25 as its only price above zero, which makes it clear where the entry
    // price of the picked contract comes from.
    jan.calls = {test_support::make_option_row("SPY250117C00150000", 150.0, 0.0, 1.25, 0.0),
                 test_support::make_option_row("SPY250117C00155000", 155.0, 0.9, 0.0, 0.0)};
    // An absent volume must give an empty cell, while the volatility beside it must show all four
    // decimals.
    jan.calls[1].volume = std::nullopt;
    jan.calls[1].implied_volatility = 0.2734;
    jan.puts = {test_support::make_option_row("SPY250117P00140000", 140.0, 1.0, 1.2, 1.1)};
    fake->set_option_chain("SPY", "2025-01-17", jan);
    quote::OptionChain feb;
    feb.expiration = "2025-02-21";
    feb.calls = {test_support::make_option_row("SPY250221C00160000", 160.0, 2.0, 2.2, kNan)};
    fake->set_option_chain("SPY", "2025-02-21", feb);
    return fake;
}

// Results are handed back through the event loop, so the wait has to pump events; just sleeping
// would leave the dialog loading. Tests assert the result, so a load that doesn't end stops them
// before they read half-filled widgets.
bool settle(const OptionChainLookupDialog& d)
{
    return test_support::pump_until([&] { return !d.is_loading(); });
}

// Gives the recorded calls as a plain vector, so that one comparison checks their text, number and
// order.
std::vector<std::string> calls_of(const test_support::FakeQuoteClient& fake)
{
    std::vector<std::string> out;
    for (const auto& t : test_support::call_texts(fake)) {
        out.push_back(t);
    }
    return out;
}

}  // namespace

TEST(OptionChainLookupDialog, LoadsTheFirstChainOnceAndListsItsRows)
{
    auto fake = chain_client();
    test_support::ScopedDefaultQuoteClient scope(fake);
    Warnings warnings;
    // The padded lower-case symbol must be trimmed and upper-cased, and the empty right must fall
    // back to call.
    OptionChainLookupDialog d(QStringLiteral(" spy "), QString(), nullptr, warnings.prompts());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Option Chain Lookup - SPY"));
    // No event has been processed since the constructor returned, so the loading state still
    // stands here even if the client has already answered.
    EXPECT_TRUE(d.is_loading());
    EXPECT_TRUE(d.status_label()->text().startsWith(QStringLiteral("Loading")));
    EXPECT_FALSE(d.reload_button()->isEnabled());
    EXPECT_FALSE(d.use_button()->isEnabled());
    ASSERT_TRUE(settle(d));

    // One call for the dates and one for the first chain: filling the expiration box must not
    // trigger a second chain load.
    EXPECT_EQ(calls_of(*fake), (std::vector<std::string>{"option_expirations SPY", "option_chain SPY 2025-01-17"}));
    EXPECT_EQ(d.expiration_combo()->count(), 2);
    EXPECT_EQ(d.right_buttons()->current_value(), QStringLiteral("call"));
    EXPECT_EQ(d.status_label()->text(), QStringLiteral("2 contracts loaded for SPY 2025-01-17 calls."));
    EXPECT_TRUE(d.use_button()->isEnabled());
    ASSERT_EQ(d.table()->rowCount(), 2);
    EXPECT_EQ(d.table()->item(0, 0)->text(), QStringLiteral("150.0"));
    EXPECT_EQ(d.table()->item(0, 1)->text(), QString());  // last 0: empty
    EXPECT_EQ(d.table()->item(1, 4)->text(), QStringLiteral("0.2734"));
    EXPECT_EQ(d.table()->item(1, 5)->text(), QString());  // no volume
    // The first row is made current by the load itself, so the use button works without a click in
    // the table.
    EXPECT_EQ(d.table()->currentRow(), 0);

    d.use_button()->click();
    ASSERT_TRUE(d.selected_contract());
    // The last price of this row is 0, so the entry price falls back to 1.25. The right is given
    // as "call", in the form the leg card's apply_contract() reads.
    EXPECT_EQ(*d.selected_contract(),
              (Json{{"expiration", "2025-01-17"}, {"right", "call"}, {"strike", 150.0}, {"entry_price", 1.25}}));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(warnings.texts.empty());
}

TEST(OptionChainLookupDialog, SwitchingRightAndExpirationLoadsAgain)
{
    auto fake = chain_client();
    test_support::ScopedDefaultQuoteClient scope(fake);
    // The right is accepted in upper case and normalised to "put".
    OptionChainLookupDialog d("SPY", "PUT");
    ASSERT_TRUE(settle(d));
    EXPECT_EQ(d.right_buttons()->current_value(), QStringLiteral("put"));
    EXPECT_EQ(d.status_label()->text(), QStringLiteral("1 contracts loaded for SPY 2025-01-17 puts."));

    // Forgets the calls of the first load, so the list below holds only what the two switches
    // cause.
    fake->clear_calls();
    d.right_buttons()->set_current_value(QStringLiteral("call"));
    ASSERT_TRUE(settle(d));
    EXPECT_EQ(d.table()->rowCount(), 2);
    d.expiration_combo()->setCurrentIndex(1);
    ASSERT_TRUE(settle(d));
    // Changing the right asks for the January chain again although it was just loaded, and
    // changing the date asks for February. Neither asks for the expirations again.
    EXPECT_EQ(calls_of(*fake),
              (std::vector<std::string>{"option_chain SPY 2025-01-17", "option_chain SPY 2025-02-21"}));
    // A last price of 0 leaves the cell empty, but NaN is shown as "nan" and also goes into the
    // contract, with no fallback to the row's 2.0 or 2.2.
    EXPECT_EQ(d.table()->item(0, 1)->text(), QStringLiteral("nan"));
    d.use_button()->click();
    // NaN is unequal to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan((*d.selected_contract())["entry_price"].get<double>()));
}

TEST(OptionChainLookupDialog, FailuresShowPlainTextAndTheAcceptWarns)
{
    auto fake = chain_client();
    // Set before the dialog is built, since the load begins in its constructor. The expirations
    // still succeed; just the chain request fails.
    fake->set_failure(Op::OptionChain, "SPY", "<b>Expiration</b> cannot be found");
    test_support::ScopedDefaultQuoteClient scope(fake);
    Warnings warnings;
    OptionChainLookupDialog d("SPY", "call", nullptr, warnings.prompts());
    ASSERT_TRUE(settle(d));
    // With automatic format detection a QLabel would render the <b> in the message as bold text.
    // Plain text shows the service's words exactly as they came.
    EXPECT_EQ(d.status_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(d.status_label()->text(),
              QStringLiteral("Could not load option chain: <b>Expiration</b> cannot be found"));
    EXPECT_EQ(d.table()->rowCount(), 0);
    // click() has no effect on a disabled button, so the warning also proves that the button is
    // enabled again after a failed load.
    d.use_button()->click();
    EXPECT_EQ(warnings.texts, (std::vector<QString>{"Chain Lookup: Select a contract first."}));
    EXPECT_FALSE(d.selected_contract());

    // A failure one step earlier has its own wording and leaves the expiration box empty.
    fake->set_failure(Op::Expirations, "QQQ", "HTTP 500");
    OptionChainLookupDialog q("QQQ", "call", nullptr, warnings.prompts());
    ASSERT_TRUE(settle(q));
    EXPECT_EQ(q.status_label()->text(), QStringLiteral("Could not load expirations for QQQ: HTTP 500"));
    EXPECT_EQ(q.expiration_combo()->count(), 0);

    // No expirations and no error: an empty, quiet dialog.
    fake->set_expirations("IWM", {});
    OptionChainLookupDialog e("IWM");
    ASSERT_TRUE(settle(e));
    EXPECT_EQ(e.status_label()->text(), QString());
    // Drops the expirations call made by the constructor, so that what remains would come from
    // load_chain() alone. With no expiration to ask for, it must not reach the client.
    fake->clear_calls();
    e.load_chain();
    EXPECT_TRUE(fake->calls().empty());
}

// Checks that the contract the dialog produces has the keys and value types the leg card reads.
// The January put has a last price of 1.10, and one contract covers 100 shares: 1.10 x 100 =
// $110.00.
TEST(OptionChainLookupDialog, PickedContractFillsALegCard)
{
    auto fake = chain_client();
    test_support::ScopedDefaultQuoteClient scope(fake);
    OptionChainLookupDialog d("SPY", "put");
    ASSERT_TRUE(settle(d));
    d.use_button()->click();
    ASSERT_TRUE(d.selected_contract());

    shared::UiSettings ui;
    kestrava::OptionLegEditor card(std::nullopt, ui);
    card.apply_contract(*d.selected_contract());
    EXPECT_EQ(card.summary_label()->text(), QStringLiteral("Buy 1 Put 140 exp 2025-01-17 @ 1.10 | $110.00 debit"));
}

// ---- over HTTP against the loopback fake quote service ----

namespace {

// Callers choose total_ms to suit the test: 5000 where the server answers at once, 800 where a
// silent server has to run into the limit, and 15000 where an answer is held back on purpose.
std::shared_ptr<quote::HttpQuoteClient> http_client(const test_support::FakeQuoteServer& server, long total_ms)
{
    return std::make_shared<quote::HttpQuoteClient>(quote::QuoteClientOptions{server.base_url(), 1000, total_ms});
}

// An AAPL chain of two calls and a put on `expirations`' first date, answered with the list of them.
Json aapl_chain_answer(const std::vector<QDate>& expirations)
{
    // Needs at least one date, as front() of an empty vector is undefined. The later dates appear
    // in the list but have no contracts here.
    const QDate first = expirations.front();
    return test_support::options_answer("AAPL", 244.6, expirations,
                                        {test_support::option_contract("AAPL", first, 'C', 110, 111.67, 135.9, 136.65),
                                         test_support::option_contract("AAPL", first, 'C', 250, 3.1, 3.0, 3.2)},
                                        {test_support::option_contract("AAPL", first, 'P', 240, 2.5, 2.4, 2.6)});
}

}  // namespace

TEST(OptionChainLookupDialogOverHttp, ServedChainIsListed)
{
    const QDate first(2025, 2, 28);
    const Json answer = aapl_chain_answer({first, first.addDays(7), first.addDays(14)});
    test_support::FakeQuoteServer server;
    ASSERT_TRUE(server.add_recorded(test_support::recorded_answer(test_support::options_url("AAPL"), answer),
                                    "options-AAPL.json"));
    test_support::ScopedDefaultQuoteClient scope(http_client(server, 5000));

    OptionChainLookupDialog d("aapl");
    // The wait is longer than the client's limit of 5000, so a request that times out can end as
    // an error in the status label, which the check below prints.
    ASSERT_TRUE(test_support::pump_until([&] { return !d.is_loading(); }, 15000));
    EXPECT_EQ(d.expiration_combo()->count(), 3);
    EXPECT_EQ(d.expiration_combo()->currentText(), QStringLiteral("2025-02-28"));
    EXPECT_EQ(d.status_label()->text(), QStringLiteral("2 contracts loaded for AAPL 2025-02-28 calls."))
        << d.status_label()->text().toStdString();
    EXPECT_EQ(d.table()->item(0, 0)->text(), QStringLiteral("110.0"));
    d.resize(860, 520);
    // A picture is saved just when the environment variable names a directory; no check depends on
    // it.
    const QByteArray shots = qgetenv("KESTRAVA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        d.grab().save(QString::fromUtf8(shots) + QStringLiteral("/chain-lookup-loaded.png"));
    }
    d.use_button()->click();
    ASSERT_TRUE(d.selected_contract());
    EXPECT_EQ((*d.selected_contract())["strike"], 110.0);
    // The contract's other two prices are 135.9 and 136.65, yet 111.67 is taken: a last price
    // above zero wins, and no midpoint is worked out.
    EXPECT_EQ((*d.selected_contract())["entry_price"], 111.67);

    shared::UiSettings ui;
    kestrava::OptionLegEditor card(std::nullopt, ui);
    card.apply_contract(*d.selected_contract());
    // 111.67 x 100 shares x 1 contract = $11,167.00, shown with a thousands separator.
    EXPECT_EQ(card.summary_label()->text(),
              QStringLiteral("Buy 1 Call 110 exp 2025-02-28 @ 111.67 | $11,167.00 debit"));
}

namespace {

// The option chain requests of `symbol` the service saw: the `date` each asked for ("" for none).
std::vector<std::string> chain_dates_asked(const test_support::FakeQuoteServer& server, const std::string& symbol)
{
    std::vector<std::string> dates;
    for (const auto& r : server.requests()) {
        // The whole path is compared, so requests for other symbols or other services of the
        // server stay out of the list.
        if (r.path == "/v7/finance/options/" + symbol) {
            dates.push_back(r.param("date"));
        }
    }
    return dates;
}

// Flattens the table row by row, so the cell at (r, c) lands at index r * columnCount() + c. Each
// cell needs an item, even if its text is empty, because item() returns null for a cell that was
// not set.
std::vector<QString> cells_of(const QTableWidget& table)
{
    std::vector<QString> cells;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            cells.push_back(table.item(r, c)->text());
        }
    }
    return cells;
}

}  // namespace

// The list's answer holds the nearest expiration's whole chain: the first rows come from it, and
// a reload of the same expiration asks the service anew and lists the same rows.
TEST(OptionChainLookupDialogOverHttp, FirstChainIsReadFromTheListsAnswer)
{
    const QDate first(2025, 2, 28);
    const Json answer = aapl_chain_answer({first, first.addDays(7)});
    test_support::FakeQuoteServer server;
    ASSERT_TRUE(server.add_recorded(test_support::recorded_answer(test_support::options_url("AAPL"), answer),
                                    "options-AAPL.json"));
    test_support::ScopedDefaultQuoteClient scope(http_client(server, 5000));

    OptionChainLookupDialog d("AAPL", "put");
    ASSERT_TRUE(test_support::pump_until([&] { return !d.is_loading(); }, 15000));
    // A single request without a date shows that the rows came from the list's answer; a separate
    // chain request would have added a second entry.
    EXPECT_EQ(chain_dates_asked(server, "AAPL"), std::vector<std::string>{""});
    EXPECT_EQ(d.status_label()->text(), QStringLiteral("1 contracts loaded for AAPL 2025-02-28 puts."));
    const std::vector<QString> shown = cells_of(*d.table());
    // One put times seven columns. Index 0 is the strike.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0], QStringLiteral("240.0"));

    d.reload_button()->click();
    ASSERT_TRUE(test_support::pump_until([&] { return !d.is_loading(); }, 15000));
    // The service takes an expiration as the seconds of its midnight in UTC, here 1740700800 for
    // 2025-02-28. Building it in local time would shift the number by the machine's offset from
    // UTC.
    const std::string epoch = std::to_string(QDateTime(first, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch());
    EXPECT_EQ(chain_dates_asked(server, "AAPL"), (std::vector<std::string>{"", epoch}));
    // Both routes, the list's answer and the dated request, must give the same seven cells.
    EXPECT_EQ(cells_of(*d.table()), shown);
    EXPECT_EQ(d.status_label()->text(), QStringLiteral("1 contracts loaded for AAPL 2025-02-28 puts."));
}

// What the service really sends: counts as whole numbers the client holds as reals, the
// placeholder volatility 1.0000000000000003e-05 for "none", and now and then a cell as text.
TEST(OptionChainLookupDialogOverHttp, CountsPlaceholderVolatilityAndTextCells)
{
    const QDate first(2025, 2, 28);
    Json placeholder =
        test_support::option_contract("AAPL", first, 'C', 95, 150.2, 149.5, 150.9, 1.0000000000000003e-05);
    // These go out as JSON integers and must show as "3" and "3142", without a decimal part.
    placeholder["volume"] = 3;
    placeholder["openInterest"] = 3142;
    // Built with prices of 0, so the 2.35 expected at the end can come just from the text put in
    // below.
    const Json texts = test_support::option_contract("AAPL", first, 'C', 97.5, 0, 0, 0, 0.5);
    Json answer = test_support::options_answer("AAPL", 244.6, {first}, {placeholder, texts}, {});
    // A reference into the answer: index 1 is the 97.5 call, and its cells turn into strings
    // before the answer is recorded.
    Json& sent = answer["optionChain"]["result"][0]["options"][0]["calls"][1];
    sent["strike"] = "97.5";
    sent["impliedVolatility"] = "0.5";
    sent["lastPrice"] = "2.35";
    test_support::FakeQuoteServer server;
    ASSERT_TRUE(server.add_recorded(test_support::recorded_answer(test_support::options_url("AAPL"), answer),
                                    "options-AAPL.json"));
    test_support::ScopedDefaultQuoteClient scope(http_client(server, 5000));

    OptionChainLookupDialog d("AAPL");
    ASSERT_TRUE(test_support::pump_until([&] { return !d.is_loading(); }, 15000));
    ASSERT_EQ(d.table()->rowCount(), 2) << d.status_label()->text().toStdString();
    EXPECT_EQ(d.table()->item(0, 0)->text(), QStringLiteral("95.0"));
    EXPECT_EQ(d.table()->item(0, 4)->text(), QString());  // the placeholder is no volatility
    EXPECT_EQ(d.table()->item(0, 5)->text(), QStringLiteral("3"));
    EXPECT_EQ(d.table()->item(0, 6)->text(), QStringLiteral("3142"));
    EXPECT_EQ(d.table()->item(1, 0)->text(), QStringLiteral("97.5"));
    EXPECT_EQ(d.table()->item(1, 4)->text(), QStringLiteral("0.5"));
    d.resize(860, 520);
    const QByteArray shots = qgetenv("KESTRAVA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        d.grab().save(QString::fromUtf8(shots) + QStringLiteral("/chain-lookup-counts.png"));
    }
    // The load selects row 0, so the row with the text cells has to be selected by hand. Its
    // strike and price must arrive in the contract as numbers, not as strings.
    d.table()->selectRow(1);
    d.use_button()->click();
    ASSERT_TRUE(d.selected_contract());
    EXPECT_EQ((*d.selected_contract())["strike"], 97.5);
    EXPECT_EQ((*d.selected_contract())["entry_price"], 2.35);
}

// Runs once with a service that fails at once with status 500 and once with one that accepts the
// request and stays silent until the client gives up. Both must end in the same kind of message.
TEST(OptionChainLookupDialogOverHttp, FailingOrSilentServiceKeepsTheWindowResponsive)
{
    for (const bool silent : {false, true}) {
        test_support::FakeQuoteServer server;
        server.set_handler([silent](const test_support::FakeQuoteServer::Request& r)
                               -> std::optional<test_support::FakeQuoteServer::Response> {
            // rfind() with position 0 can match only at the start, which makes this a prefix test.
            if (r.path.rfind("/v7/finance/options/", 0) != 0) {
                return std::nullopt;
            }
            return silent ? test_support::FakeQuoteServer::Response::hang()
                          : test_support::FakeQuoteServer::Response::text("internal error", 500);
        });
        test_support::ScopedDefaultQuoteClient scope(http_client(server, 800));

        QElapsedTimer clock;
        clock.start();
        OptionChainLookupDialog d("SPY");
        // The bound lies below the client's limit of 800, so a constructor that waited for the
        // silent service would exceed it.
        EXPECT_LT(clock.elapsed(), 500) << "the dialog opens without waiting for the service";
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        // A tick every 20 ms gives about 40 in the 800 ms of the silent round. Asking for more
        // than 10 leaves room for a slow machine, yet a blocked event loop would fall short. The
        // failing round may end too soon to count.
        timer.start(20);
        ASSERT_TRUE(test_support::pump_until([&] { return !d.is_loading(); }, 20000));
        EXPECT_TRUE(d.status_label()->text().startsWith(QStringLiteral("Could not load expirations for SPY: ")))
            << d.status_label()->text().toStdString();
        // After a failure the user must be able to try again.
        EXPECT_TRUE(d.reload_button()->isEnabled());
        if (silent) {
            EXPECT_GT(ticks, 10) << "events were processed while the request was pending";
        }
    }
}

// The service answers only once the dialog is closed, hidden as exec() leaves it or destroyed as
// its caller then does: the answer reaches nothing, and the dialog neither shows it nor asks on.
TEST(OptionChainLookupDialogOverHttp, ClosingWhileLoadingDropsTheAnswer)
{
    const QDate first(2025, 2, 28);
    const Json answer = test_support::options_answer(
        "SPY", 590.0, {first, first.addDays(7)}, {test_support::option_contract("SPY", first, 'C', 590, 4.1, 4.0, 4.2)},
        {test_support::option_contract("SPY", first, 'P', 580, 2.5, 2.4, 2.6)});
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "hidden");
        // The handler stops in pass() until release() is called, which keeps the request open
        // while the dialog is closed. It shares ownership of the gate, so the gate lives as long
        // as the handler does.
        auto gate = std::make_shared<test_support::CallGate>();
        test_support::FakeQuoteServer server;
        server.set_handler([gate, answer](const test_support::FakeQuoteServer::Request& r)
                               -> std::optional<test_support::FakeQuoteServer::Response> {
            if (r.path.rfind("/v7/finance/options/", 0) != 0) {
                return std::nullopt;
            }
            gate->pass();
            return test_support::FakeQuoteServer::Response::json(answer);
        });
        // The limit is long because the request must still be pending when the gate opens. If it
        // timed out first, the late answer would go untested.
        test_support::ScopedDefaultQuoteClient scope(http_client(server, 15000));
        Warnings warnings;
        auto d = std::make_unique<OptionChainLookupDialog>("SPY", "call", nullptr, warnings.prompts());
        d->show();
        // Closing has to wait until the request has reached the server; otherwise the dialog could
        // be gone before there is an answer to drop.
        ASSERT_TRUE(test_support::pump_until([&] { return gate->waiting() == 1; }, 10000))
            << "the expirations request reached the service";
        // Taken before the close, to prove later that the late answer did not change the label.
        const QString loading = d->status_label()->text();

        d->reject();
        if (destroyed) {
            d.reset();
        }
        // Must come before the wait on the pool, whose task cannot finish while the server holds
        // its request.
        gate->release();
        // The work ends on the network pool, its hand-back comes through the event loop, and
        // whatever that hand-back started ends too.
        ASSERT_TRUE(base::network_pool()->waitForDone(15000));
        test_support::pump_for(100);
        ASSERT_TRUE(base::network_pool()->waitForDone(15000));
        test_support::pump_for(50);

        EXPECT_EQ(server.request_count("/v7/finance/options/SPY"), 1) << "no chain was asked for";
        EXPECT_TRUE(warnings.texts.empty());
        // Neither the dialog nor a message box may appear on screen because of the late answer.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className() << " " << w->windowTitle().toStdString();
        }
        // In the destroyed round d is null, so the widgets can be read just in the hidden one.
        if (!destroyed) {
            EXPECT_EQ(d->result(), QDialog::Rejected);
            EXPECT_EQ(d->expiration_combo()->count(), 0);
            EXPECT_EQ(d->table()->rowCount(), 0);
            EXPECT_EQ(d->status_label()->text().toStdString(), loading.toStdString());
            EXPECT_FALSE(d->selected_contract());
        }
    }
}

// The style sheet asks for icons on dialog buttons. Without it a platform style that shows none
// would let the test pass without proving anything.
TEST(OptionChainLookupDialog, ButtonsCarryNoStyleIcon)
{
    auto fake = chain_client();
    test_support::ScopedDefaultQuoteClient scope(fake);
    Warnings warnings;
    const QString sheet_before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 1; }"));
    OptionChainLookupDialog d(QStringLiteral("SPY"), QString(), nullptr, warnings.prompts());
    // The sheet applies to the whole application and matters just while the constructor creates
    // the buttons. Restoring it before the first ASSERT keeps an early return from leaking it into
    // later tests.
    qApp->setStyleSheet(sheet_before);
    auto* box = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->buttons().size(), 2);
    for (QAbstractButton* button : box->buttons()) {
        // The style's icon is drawn dark and vanishes on the dark themes.
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
    // Lets the load end while the dialog and the fake client still exist.
    ASSERT_TRUE(settle(d));
}
