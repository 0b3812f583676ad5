/*
 * Covers the two steps between a filled-in trade form and a stored record. validate_trade_entry
 * returns the first problem as a message, or no value when the form can be saved;
 * build_trade_record then trims the texts and copies over the values that suit the asset type and
 * status. Both take the same TradeEntryForm, which can still hold input for the other asset type,
 * so the tests check what is left out as well as what is kept. The helpers build valid forms that
 * the cases then spoil one field at a time.
 */
#include "kestrava/entry/trade_entry_form.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using kestrava::TradeEntryForm;
using trade::OptionLegList;
using trade::OptionLegRecord;

namespace {

// A leg that passes the checks for an active trade. The exit price is unset by default, so the
// same leg fails for a closed trade until one is passed in.
OptionLegRecord full_leg(std::optional<double> exit = std::nullopt)
{
    OptionLegRecord leg;
    leg.strike = 100.0;
    leg.expiration = QStringLiteral("2027-01-15");
    leg.entry_price = 2.5;
    leg.exit_price = exit;
    return leg;
}

TradeEntryForm stock_form(const char* status, double qty, double entry, double exit = 0.0)
{
    TradeEntryForm form;
    // Spaces and lower case are deliberate: the record built from this form must hold "AAPL".
    form.symbol = QStringLiteral(" aapl ");
    form.status = QString::fromLatin1(status);
    form.stock_qty = qty;
    form.stock_entry_price = entry;
    form.stock_exit_price = exit;
    return form;
}

// The stock fields keep their defaults, so an option case that passes shows that they are not
// checked for this asset type.
TradeEntryForm option_form(const char* status, OptionLegList legs)
{
    TradeEntryForm form;
    form.symbol = QStringLiteral("AAPL");
    form.asset_type = QStringLiteral("option");
    form.status = QString::fromLatin1(status);
    form.legs = std::move(legs);
    return form;
}

}  // namespace

TEST(TradeEntryValidation, EachMessageFromTheFormStateThatTriggersIt)
{
    OptionLegRecord no_strike = full_leg();
    // A strike of 0 stands for one that was not entered, unlike the premium, which can be unset.
    no_strike.strike = 0;
    OptionLegRecord no_expiry = full_leg();
    no_expiry.expiration.clear();
    OptionLegRecord typed_expiry = full_leg();
    typed_expiry.expiration = QStringLiteral("Jan 17");
    OptionLegRecord bad_day = full_leg();
    // This has the right shape but is not a calendar date, so a check of the text pattern alone
    // would let it through.
    bad_day.expiration = QStringLiteral("2027-02-30");
    OptionLegRecord no_premium = full_leg();
    no_premium.entry_price.reset();
    // A premium of 0 is rejected on entry just like an unset one, although an exit premium of 0 is
    // accepted.
    OptionLegRecord zero_premium = full_leg();
    zero_premium.entry_price = 0.0;

    TradeEntryForm blank = stock_form("active", 100, 10);
    blank.symbol = QStringLiteral("   ");
    // A watchlist trade skips the quantity, price and leg checks, but the ticker is still
    // required.
    TradeEntryForm blank_watch = option_form("watchlist", {});
    blank_watch.symbol.clear();

    struct Case {
        TradeEntryForm form;
        std::optional<QString> expected;
    };
    // Several rows break more than one rule to fix the order of the checks. A quantity and price
    // both at 0 report the quantity, and a closed trade with an impossible date and no exit
    // premium reports the date. An exit premium of -1.0 gets the same message as a missing one.
    const std::vector<Case> cases = {
        {blank, QStringLiteral("Ticker is required.")},
        {blank_watch, QStringLiteral("Ticker is required.")},
        {stock_form("active", 0, 0), QStringLiteral("Share quantity must be greater than zero.")},
        {stock_form("active", 100, 0), QStringLiteral("Entry price must be greater than zero.")},
        {stock_form("closed", 100, 10, 0), QStringLiteral("Closed stock trades need an exit price.")},
        {stock_form("closed", 100, 10, 12), std::nullopt},
        {stock_form("watchlist", 0, 0), std::nullopt},
        {option_form("active", {}), QStringLiteral("At least one option leg is required.")},
        {option_form("active", {no_strike}), QStringLiteral("Each option leg needs a strike.")},
        {option_form("active", {no_expiry}), QStringLiteral("Each option leg needs an expiration date.")},
        {option_form("active", {typed_expiry}), QStringLiteral("Each option leg needs an expiration date.")},
        {option_form("closed", {bad_day}), QStringLiteral("Each option leg needs an expiration date.")},
        {option_form("active", {zero_premium}), QStringLiteral("Each option leg needs an entry premium.")},
        // every check of the first leg comes before any of the second
        {option_form("active", {no_premium, no_strike}), QStringLiteral("Each option leg needs an entry premium.")},
        {option_form("closed", {full_leg()}), QStringLiteral("Closed option trades need an exit premium on each leg.")},
        {option_form("closed", {full_leg(-1.0)}),
         QStringLiteral("Closed option trades need an exit premium on each leg.")},
        {option_form("closed", {full_leg(0.0)}), std::nullopt},  // an exit of 0 is a price for an option leg
        {option_form("watchlist", {typed_expiry, no_strike}), std::nullopt},
        {option_form("active", {full_leg()}), std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(kestrava::validate_trade_entry(cases[i].form), cases[i].expected) << "case " << i;
    }
}

TEST(TradeEntryRecord, StockFillTableByStatus)
{
    // The 400 milliseconds must disappear from the stored text, which holds whole seconds and no
    // zone offset.
    const QDateTime opened(QDate(2026, 3, 2), QTime(9, 5, 7, 400), Qt::LocalTime);
    const QDateTime closed(QDate(2026, 3, 9), QTime(15, 30, 0), Qt::LocalTime);
    struct Case {
        const char* status;
        std::optional<double> qty, entry, exit;
        QString closed_at;
    };
    // The form below always carries 100 shares, an entry of 10 and an exit of 12, so the empty
    // cells show what the status removes. An active trade drops the exit and the closing time, and
    // a watchlist trade drops the quantity and entry as well.
    const Case cases[] = {
        {"active", 100.0, 10.0, std::nullopt, QString()},
        {"watchlist", std::nullopt, std::nullopt, std::nullopt, QString()},
        {"closed", 100.0, 10.0, 12.0, QStringLiteral("2026-03-09T15:30:00")},
    };
    for (const auto& c : cases) {
        TradeEntryForm form = stock_form(c.status, 100, 10, 12);
        form.opened = opened;
        form.closed = closed;
        form.stock_side = QStringLiteral(" Short ");
        form.fees = 12.5;
        form.notes = QStringLiteral("  plan  ");
        form.legs = {full_leg()};  // an option card left on the hidden page is not saved
        // The company name is taken from the snapshot, since the form is given none. The snapshot
        // itself must also reach the record unchanged.
        Json snapshot = {{"symbol", "AAPL"}, {"company_name", "Apple Inc."}};
        const auto trade = kestrava::build_trade_record(form, snapshot);
        EXPECT_EQ(trade.asset_type, QStringLiteral("stock"));
        EXPECT_EQ(trade.symbol, QStringLiteral("AAPL"));
        EXPECT_EQ(trade.company_name, QStringLiteral("Apple Inc."));
        EXPECT_EQ(trade.status, QString::fromLatin1(c.status));
        EXPECT_EQ(trade.opened_at, QStringLiteral("2026-03-02T09:05:07"));
        EXPECT_EQ(trade.closed_at, c.closed_at);
        EXPECT_EQ(trade.strategy_template, QString());
        EXPECT_EQ(trade.stock_position_side, QStringLiteral("short"));
        EXPECT_EQ(trade.stock_quantity, c.qty) << c.status;
        EXPECT_EQ(trade.stock_entry_price, c.entry) << c.status;
        EXPECT_EQ(trade.stock_exit_price, c.exit) << c.status;
        EXPECT_EQ(trade.fees, 12.5);
        EXPECT_EQ(trade.notes, QStringLiteral("plan"));
        EXPECT_TRUE(trade.option_legs.empty());
        EXPECT_EQ(trade.entry_snapshot, snapshot);
        // The id is generated, so its length is checked rather than its value.
        EXPECT_EQ(trade.trade_id.size(), 32);
    }
}

TEST(TradeEntryRecord, OptionFillTableByStatus)
{
    OptionLegRecord blank;
    OptionLegRecord only_expiry;
    only_expiry.expiration = QStringLiteral("2027-01-15");
    struct Case {
        const char* status;
        OptionLegList legs;
        std::size_t kept;
    };
    // A watchlist trade may be saved with unfinished legs, but a wholly blank one is discarded.
    // With a blank leg and one that has only an expiration, a single leg remains, so the kept leg
    // moves to index 0.
    const Case cases[] = {
        {"active", {full_leg()}, 1},
        {"watchlist", {blank}, 0},
        {"watchlist", {blank, only_expiry}, 1},
        {"closed", {full_leg(0.0)}, 1},
    };
    for (const auto& c : cases) {
        TradeEntryForm form = option_form(c.status, c.legs);
        form.strategy = QStringLiteral(" Iron Condor ");
        // Share values left on the form must not leak into an option record; the check below fails
        // if any of the three is present, even as 0.
        form.stock_qty = 50;
        form.stock_entry_price = 9;
        const auto trade = kestrava::build_trade_record(form, Json::object());
        EXPECT_EQ(trade.asset_type, QStringLiteral("option"));
        EXPECT_EQ(trade.strategy_template, QStringLiteral("Iron Condor"));
        EXPECT_EQ(trade.stock_position_side, QString());  // not the record's "long"
        EXPECT_FALSE(trade.stock_quantity || trade.stock_entry_price || trade.stock_exit_price);
        EXPECT_EQ(trade.company_name, QString());
        // Stops the test on a wrong count, because the checks below index the first leg and would
        // read past an empty list.
        ASSERT_EQ(trade.option_legs.size(), c.kept) << c.status;
        if (std::string(c.status) == "closed") {
            // An unset price never equals 0.0, so this also proves that a zero exit was stored
            // rather than treated as missing.
            EXPECT_EQ(trade.option_legs[0].exit_price, 0.0);
        }
        if (std::string(c.status) == "watchlist" && c.kept == 1) {
            // The kept leg has only its expiration filled in: the strike stays 0 and the entry
            // price stays unset instead of becoming 0.
            EXPECT_EQ(trade.option_legs[0].strike, 0.0);
            EXPECT_FALSE(trade.option_legs[0].entry_price);
        }
    }
}

TEST(TradeEntryRecord, ThesisFieldsFromThePayload)
{
    TradeEntryForm form = stock_form("active", 1, 1);
    // Blank tags are dropped and the texts are trimmed for the separate record fields, while the
    // payload is stored as it came, with its blanks and spaces.
    form.thesis_payload = {{"tags", Json::array({"breakout", " ", "earnings", ""})},
                           {"summary", "  I expect a move.  "},
                           {"note", " watch volume "}};
    const auto trade = kestrava::build_trade_record(form, Json::object());
    EXPECT_EQ(trade.thesis_tags, (QStringList{QStringLiteral("breakout"), QStringLiteral("earnings")}));
    EXPECT_EQ(trade.thesis_summary, QStringLiteral("I expect a move."));
    EXPECT_EQ(trade.thesis_notes, QStringLiteral("watch volume"));
    EXPECT_EQ(trade.thesis_payload, form.thesis_payload);

    // Missing keys must give empty fields rather than an error, since a trade can be saved without
    // a thesis.
    form.thesis_payload = Json::object();
    const auto bare = kestrava::build_trade_record(form, Json::object());
    EXPECT_TRUE(bare.thesis_tags.isEmpty());
    EXPECT_TRUE(bare.thesis_summary.isEmpty());
    EXPECT_TRUE(bare.thesis_notes.isEmpty());
    EXPECT_EQ(bare.thesis_payload, Json::object());
}
