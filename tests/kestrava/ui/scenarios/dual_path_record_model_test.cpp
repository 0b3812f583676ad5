/*
 * Checks how dual-path scenario records turn into table rows and how a row is found again by its
 * scenario id. Records from one shared helper go in through set_scenarios(), and the model tests
 * read them back through the ordinary Qt item-model calls, so texts, alignment and ids are checked
 * as a view would receive them. The last test leaves the model out and compares
 * dual_path_record_rows() for a whole list with dual_path_record_row() for each single record.
 */
#include "kestrava/ui/scenarios/dual_path_record_model.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrava;

namespace {

// Fills only what the tests share. The direction and both current_pnl values keep their defaults,
// which the table shows as "Bullish" and "-".
DualPathScenarioRecord scenario(const char* id)
{
    DualPathScenarioRecord s;
    s.scenario_id = id;
    s.created_at = "2025-01-31T14:05:09Z";
    s.symbol = "AAPL";
    s.budget = 12345.6;
    s.target_date = "2025-02-28";
    s.option_lane.label = "Bull Call Spread";
    return s;
}

QString text(const DualPathRecordModel& model, int row, DualPathColumn column)
{
    return model.index(row, static_cast<int>(column)).data().toString();
}

}  // namespace

// Each row's nine texts, in column order, for the kinds of record a list holds.
TEST(DualPathRecordModel, RowsShowEachScenariosTexts)
{
    DualPathScenarioRecord plain = scenario("a");
    // With both results known the larger one leads: 150.00 against -42.50 gives "Stock".
    plain.stock_lane.current_pnl = 150.0;
    plain.option_lane.current_pnl = -42.5;
    DualPathScenarioRecord bare = scenario("b");
    // An empty opening time or target date gives an empty cell, but an empty option label falls
    // back to "Option Lane". With neither result known, the leader is "Pending".
    bare.created_at.clear();
    bare.direction = "down";
    bare.option_lane.label.clear();
    bare.target_date.clear();
    DualPathScenarioRecord tied = scenario("c");
    // An unfamiliar direction reads as "Bearish", just as "down" does.
    tied.direction = "sideways";
    tied.stock_lane.current_pnl = 10.0;
    tied.option_lane.current_pnl = 10.0;
    DualPathScenarioRecord option_only = scenario("d");
    // Zero counts as a known result, not a missing one: it shows as "+$0.00" and lets the option
    // lane lead a stock lane that has no value.
    option_only.option_lane.current_pnl = 0.0;

    DualPathRecordModel model;
    model.set_scenarios({plain, bare, tied, option_only});
    const QStringList expected[] = {
        {"2025-01-31 14:05", "AAPL", "Bullish", "$12,345.60", "Bull Call Spread", "+$150.00", "-$42.50", "Stock",
         "2025-02-28"},
        {"", "AAPL", "Bearish", "$12,345.60", "Option Lane", "-", "-", "Pending", ""},
        {"2025-01-31 14:05", "AAPL", "Bearish", "$12,345.60", "Bull Call Spread", "+$10.00", "+$10.00", "Tied",
         "2025-02-28"},
        {"2025-01-31 14:05", "AAPL", "Bullish", "$12,345.60", "Bull Call Spread", "-", "+$0.00", "Option",
         "2025-02-28"},
    };
    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), 9);
    for (int r = 0; r < 4; ++r) {
        QStringList shown;
        for (int c = 0; c < model.columnCount(); ++c) {
            shown << model.index(r, c).data().toString();
        }
        // Joining the cells makes a failure print the whole row instead of one cell.
        EXPECT_EQ(shown.join(" | ").toStdString(), expected[r].join(" | ").toStdString()) << r;
    }
}

// Headers, alignment and the id behind each row, as the list has always shown them.
TEST(DualPathRecordModel, HeadersAlignmentAndIds)
{
    DualPathRecordModel model;
    model.set_scenarios({scenario("first"), scenario("second")});
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c) {
        headers << model.headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers, QStringList({"Opened", "Symbol", "Direction", "Budget", "Options Lane", "Stock P/L",
                                    "Option P/L", "Leader", "Target"}));
    for (int c = 0; c < model.columnCount(); ++c) {
        const QVariant alignment = model.index(0, c).data(Qt::TextAlignmentRole);
        // The two text columns return an invalid QVariant rather than a left-alignment flag, which
        // leaves the choice to the view's default.
        const bool left =
            c == static_cast<int>(DualPathColumn::Symbol) || c == static_cast<int>(DualPathColumn::OptionsLane);
        EXPECT_EQ(alignment.isValid(), !left) << c;
        if (!left) {
            EXPECT_EQ(alignment.toInt(), int(Qt::AlignCenter)) << c;
        }
        // The id rides on the first column only.
        EXPECT_EQ(model.index(1, c).data(Qt::UserRole).toString(), c == 0 ? "second" : "") << c;
    }
    // Two rows are loaded, so row 2 is one past the end.
    EXPECT_FALSE(model.index(2, 0).data().isValid());
}

// Look-ups by id find the first row with exactly that id, and a new list replaces the old one.
TEST(DualPathRecordModel, RowOfIdFindsTheFirstExactMatchAfterEachReset)
{
    // Shares its id with the plain "dup" record but has another symbol, so the two can be told
    // apart after the reset.
    DualPathScenarioRecord later = scenario("dup");
    later.symbol = "MSFT";
    DualPathRecordModel model;
    model.set_scenarios({scenario("x"), scenario("dup"), later});
    // Matching is exact: "DUP" fails on case and " x" on its leading space. Of the two "dup" rows,
    // 1 and 2, the lower is returned.
    const std::pair<const char*, int> cases[] = {{"x", 0}, {"dup", 1}, {"DUP", -1}, {" x", -1}, {"", -1}};
    for (const auto& [id, row] : cases) {
        EXPECT_EQ(model.row_of_id(id), row) << id;
    }
    int resets = 0;
    // Connected after the first load, so the count covers the second set_scenarios() call alone.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    model.set_scenarios({later});
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.row_of_id("x"), -1);
    EXPECT_EQ(model.row_of_id("dup"), 0);
    EXPECT_EQ(text(model, 0, DualPathColumn::Symbol), "MSFT");
}

// A long list is formatted in slices: each row still belongs to its own scenario, in list order.
TEST(DualPathRecordModel, LongListKeepsEachRowWithItsScenario)
{
    std::vector<DualPathScenarioRecord> scenarios;
    // 1001 is not a multiple of 2, 4, 8 or 10, so cutting it into that many equal slices leaves a
    // remainder.
    for (int i = 0; i < 1001; ++i) {
        DualPathScenarioRecord s = scenario(QByteArray::number(i).constData());
        // Symbol and stock result both come from the index, so a row that lands in the wrong place
        // differs from its neighbours: record 7 carries "S7" and a gain of 7.
        s.symbol = QStringLiteral("S%1").arg(i);
        s.stock_lane.current_pnl = i;
        scenarios.push_back(s);
    }
    const std::vector<DualPathRecordRow> rows = dual_path_record_rows(scenarios);
    ASSERT_EQ(rows.size(), scenarios.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const DualPathRecordRow one = dual_path_record_row(scenarios[i]);
        ASSERT_EQ(rows[i].scenario_id, one.scenario_id) << i;
        ASSERT_EQ(rows[i].cells, one.cells) << i;
    }
}
