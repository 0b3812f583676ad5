#include "market/company_earnings_line.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

QDateTime utc(int y, int m, int d, int hh = 12, int mm = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm), Qt::UTC);
}

}  // namespace

TEST(CompanyEarningsLine, ChoosesNextThenRecentThenNothing)
{
    const QDateTime now = utc(2025, 3, 1, 15, 0);
    struct Case {
        std::vector<QDateTime> candidates;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "Earnings: n/a"},
        {{utc(2025, 4, 24), utc(2025, 2, 20)}, "Earnings: 2025-04-24"},
        {{utc(2025, 1, 30)}, "Last earnings: 2025-01-30"},  // exactly 30 days back
        {{utc(2025, 1, 29)}, "Earnings: n/a"},
        {{utc(2025, 3, 1, 0, 30)}, "Earnings: 2025-03-01"},  // earlier today still counts
        {{utc(2025, 2, 1), utc(2025, 2, 20), utc(2025, 2, 10)}, "Last earnings: 2025-02-20"},
        {{utc(2025, 6, 1), utc(2025, 4, 24), utc(2025, 5, 1)}, "Earnings: 2025-04-24"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(common::select_display_earnings_text(c.candidates, now).toStdString(), c.expected);
    }
}

TEST(CompanyEarningsLine, DayBoundaryIsMidnightUtc)
{
    // 21:30 in New York on 2025-01-30 is 02:30 UTC on the 31st.
    const QDateTime evening(QDate(2025, 1, 30), QTime(21, 30), QTimeZone("America/New_York"));
    EXPECT_EQ(common::select_display_earnings_text({evening}, utc(2025, 1, 20)), QStringLiteral("Earnings: 2025-01-31"));
}
