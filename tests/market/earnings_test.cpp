/*
 * Checks how earnings times of many shapes become UTC instants and how the next earnings date is
 * chosen from them. market::to_utc_datetime converts a single value, and
 * market::extract_earnings_datetimes gathers the values of the table, the calendar and the company
 * record. market::next_earnings_date_from_candidates then takes the earliest day that is not
 * before today. market::fetch_next_earnings_date starts from a symbol and is tested through a fake
 * client that logs its calls.
 */
#include "market/earnings.h"

#include <gtest/gtest.h>

#include "support/fake_quote_client.h"

using market::to_utc_datetime;

namespace {

// The text carries milliseconds and the zone suffix, so a result with the right clock reading but
// not in UTC would lack the "Z" and fail.
std::string iso(const std::optional<QDateTime>& dt)
{
    return dt ? dt->toString(Qt::ISODateWithMs).toStdString() : std::string("none");
}

QDateTime utc(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss, ms), Qt::UTC);
}

}  // namespace

// Numbers are seconds since 1970 unless they exceed 10^12, when they are milliseconds:
// 1738270800000 / 1000 is the same instant as 1738270800. Text made of digits is read as a number
// before any date format is tried, so "20250130" is 20,250,130 seconds, a day in August 1970. A
// slashed date with the year last is read month first, and a text without an offset is taken as
// UTC.
TEST(Earnings, ToUtcDateTimeValues)
{
    struct Case {
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "none"},
        {"", "none"},
        {"   ", "none"},
        {1738270800, "2025-01-30T21:00:00.000Z"},
        {1738270800.0, "2025-01-30T21:00:00.000Z"},
        {1738270800000LL, "2025-01-30T21:00:00.000Z"},
        {1000000000000LL, "none"},  // not above the threshold: seconds, past the year 9999
        {"20250130", "1970-08-23T09:02:10.000Z"},
        {"2025-01-30", "2025-01-30T00:00:00.000Z"},
        {"2025-1-30", "2025-01-30T00:00:00.000Z"},
        {"01/30/2025", "2025-01-30T00:00:00.000Z"},
        {"1/30/2025", "2025-01-30T00:00:00.000Z"},
        {"2025/01/30", "2025-01-30T00:00:00.000Z"},
        {"30.01.2025", "none"},
        {"2025-01-30T16:00:00-05:00", "2025-01-30T21:00:00.000Z"},
        {"2025-01-30T16:00:00Z", "2025-01-30T16:00:00.000Z"},
        {"2025-01-30 16:00", "2025-01-30T16:00:00.000Z"},
        {"2025-01-30T20:00:00-05:00", "2025-01-31T01:00:00.000Z"},
        {" 2025-01-30T16:00:00.5+00:00 ", "2025-01-30T16:00:00.500Z"},
        {1.52, "1970-01-01T00:00:01.520Z"},
        {Json::array({1, 2}), "none"},
        {Json::object(), "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iso(to_utc_datetime(c.value)), c.expected) << c.value.dump();
    }
}

TEST(Earnings, ToUtcDateTimeFromDateTimes)
{
    // A date-time without a zone keeps its clock reading as UTC, whatever the local zone.
    const QDateTime local(QDate(2025, 1, 30), QTime(16, 0), Qt::LocalTime);
    EXPECT_EQ(iso(to_utc_datetime(local)), "2025-01-30T16:00:00.000Z");
    // New York is five hours behind UTC in January, so 20:00 on the 30th becomes 01:00 on the 31st
    // and the date itself changes.
    const QDateTime ny(QDate(2025, 1, 30), QTime(20, 0), QTimeZone("America/New_York"));
    EXPECT_EQ(iso(to_utc_datetime(ny)), "2025-01-31T01:00:00.000Z");
    EXPECT_EQ(iso(to_utc_datetime(QDate(2025, 1, 30))), "2025-01-30T00:00:00.000Z");
    EXPECT_EQ(iso(to_utc_datetime(QDateTime())), "none");
}

// The earnings entries are picked and the dividend and revenue ones left out. An array comes back
// whole as one value, and the average of 1.52 is picked too. Converted later, 1.52 is an instant
// in 1970, which the comparison with today drops.
TEST(Earnings, CalendarEarningsValues)
{
    EXPECT_TRUE(market::calendar_earnings_values(nullptr).empty());
    EXPECT_TRUE(market::calendar_earnings_values(Json{{"Dividend Date", "2025-02-13"}}).empty());
    const Json cal = {{"Dividend Date", "2025-02-13"},
                      {"Earnings Date", Json::array({"2025-01-30", "2025-02-03"})},
                      {"Earnings Average", 1.52},
                      {"Revenue High", 1e11}};
    const auto values = market::calendar_earnings_values(cal);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], Json::array({"2025-01-30", "2025-02-03"}));
    EXPECT_EQ(values[1], 1.52);
}

// Six candidates shrink to four. The two timestamps of the company record equal the two table rows
// once converted: 16:00 in New York is 21:00 UTC in January and 20:00 UTC in May. Repeats are
// judged by instant, not by day, so midnight on January 30 from the calendar stays beside 21:00.
TEST(Earnings, ExtractMergesSourcesDropsRepeatsAndSorts)
{
    test_support::FakeQuoteClient client;
    quote::EarningsDates table;
    const QTimeZone ny("America/New_York");
    table.rows.push_back({QDateTime(QDate(2025, 5, 1), QTime(16, 0), ny), std::nullopt, std::nullopt, std::nullopt});
    table.rows.push_back({QDateTime(QDate(2025, 1, 30), QTime(16, 0), ny), 2.35, 2.40, 2.1});
    client.set_earnings_dates("AAPL", table);
    client.set_earnings_calendar("AAPL", {{"Earnings Date", Json::array({"2025-01-30"})}, {"Earnings Average", 1.52}});
    // The same instant as the table's January row, as seconds: listed once.
    client.set_company_info("AAPL",
                            {{"earningsTimestamp", 1738270800}, {"earningsTimestampStart", "2025-05-01T20:00:00Z"}});

    const auto out = market::extract_earnings_datetimes(client, "AAPL");
    std::vector<std::string> got;
    for (const auto& dt : out) {
        got.push_back(iso(dt));
    }
    const std::vector<std::string> expected = {"1970-01-01T00:00:01.520Z", "2025-01-30T00:00:00.000Z",
                                               "2025-01-30T21:00:00.000Z", "2025-05-01T20:00:00.000Z"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(test_support::call_texts(client).front(), "earnings_dates AAPL 12");
}

// An error in one source must not cost the others. The timestamp sits inside an array here and is
// still found: 1741035600 is 21:00 UTC on the same day as the calendar entry, and both are kept.
TEST(Earnings, FailingTableStillYieldsCalendarAndInformation)
{
    test_support::FakeQuoteClient client;
    client.set_failure(test_support::FakeQuoteClient::Op::EarningsDates, "*", "not scripted");
    client.set_earnings_calendar("X", {{"Earnings Date", Json::array({"2025-03-03"})}});
    client.set_company_info("X", {{"earningsTimestampEnd", Json::array({1741035600})}});
    const auto out = market::extract_earnings_datetimes(client, "X");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], utc(2025, 3, 3));
    EXPECT_EQ(out[1], utc(2025, 3, 3, 21));
}

// Today itself still counts, whatever the hour: 01:00 on January 30 is accepted and 23:59 on the
// 29th is not. The candidates may come unsorted.
TEST(Earnings, NextDateFromCandidates)
{
    const QDate today(2025, 1, 30);
    EXPECT_EQ(market::next_earnings_date_from_candidates({utc(2025, 1, 29, 23), utc(2025, 1, 30, 1)}, today),
              QDate(2025, 1, 30));
    EXPECT_EQ(market::next_earnings_date_from_candidates({utc(2025, 4, 30), utc(2025, 2, 2)}, today),
              QDate(2025, 2, 2));
    EXPECT_FALSE(market::next_earnings_date_from_candidates({}, today).has_value());
    EXPECT_FALSE(market::next_earnings_date_from_candidates({utc(2025, 1, 29, 23, 59)}, today).has_value());
}

TEST(Earnings, FetchNextEarningsDate)
{
    test_support::FakeQuoteClient client;
    EXPECT_FALSE(market::fetch_next_earnings_date(QString(), &client).has_value());
    EXPECT_FALSE(market::fetch_next_earnings_date("   ", &client).has_value());
    // This has to be read before the requests below, since the same client keeps logging.
    EXPECT_TRUE(test_support::call_texts(client).empty());

    // One date far ahead and one long past make the answer independent of the day the test runs.
    client.set_earnings_calendar("AAPL", {{"Earnings Date", Json::array({"2999-07-30", "1999-07-30"})}});
    EXPECT_EQ(market::fetch_next_earnings_date(" aapl ", &client), QDate(2999, 7, 30));
    for (const auto& call : test_support::call_texts(client)) {
        EXPECT_NE(call.find(" AAPL"), std::string::npos) << call;
    }
    // A null client gives no date instead of a crash.
    EXPECT_FALSE(market::fetch_next_earnings_date("AAPL", nullptr).has_value());
}
