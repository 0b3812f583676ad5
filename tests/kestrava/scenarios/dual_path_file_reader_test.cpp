#include "kestrava/scenarios/dual_path_file_reader.h"

#include "base/json_io.h"
#include "kestrava/scenarios/dual_path_store.h"
#include "support/byte_change.h"
#include "support/fixed_utc_clock.h"
#include "support/new_record_ids.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace kestrava;

namespace {

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

DualPathScenarioRecord rich_scenario(const char* id, const char* updated)
{
    DualPathScenarioRecord s;
    s.scenario_id = id;
    s.created_at = "2025-01-02T10:00:00Z";
    s.updated_at = updated;
    s.symbol = "NVDA";
    s.company_name = "Caf\u00e9 \"Quotes\" \U0001F680";
    s.budget = 2500.0;
    s.stock_lane.current_pnl = 12.5;
    s.option_lane.label = "Bull Call Spread";
    s.option_lane.current_pnl = -3.25;
    trade::OptionLegRecord leg;
    leg.side = "buy";
    leg.strike = 150.0;
    s.option_lane.legs.push_back(leg);
    s.entry_snapshot = Json{{"spot_price", 101.5}, {"nested", {{"list", {1, 2.5, nullptr}}}}, {"extra_key", "kept"}};
    s.live_snapshot = Json{{"spot_price", 1e-05},
                           {"marks", Json::array()},
                           {"gap", Json::object()},
                           {"nan", std::numeric_limits<double>::quiet_NaN()}};
    s.snapshot_history = {Json{{"as_of", "2025-01-03"}, {"live_snapshot", {{"spot_price", 100.0}}}},
                          Json{{"as_of", "2025-01-04"}}};
    return s;
}

std::string file_text(const DualPathScenarioRecord& s)
{
    return base::dump_json_file_text(s.to_dict());
}

// The content of the store's file read whole, the way a file in no layout of ours is read.
DualPathFileContent parsed_whole(const QByteArray& bytes)
{
    Json doc = base::parse_json_text(bytes.toStdString());
    DualPathFileContent content;
    Json& items = doc["scenarios"];
    for (size_t i = 0; i < items.size(); ++i) {
        add_dual_path_file_element(std::move(items[i]), i, QString(), content);
    }
    return content;
}

class DualPathFileReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("dual_path_trax.json"));

    // The store's own file with two scenarios, then a text, an unreadable scenario and a list.
    QByteArray stored_file()
    {
        DualPathStore store(path);
        store.save_scenarios({rich_scenario("b", "2025-01-05T00:00:00Z"), rich_scenario("a", "2025-01-04T00:00:00Z")});
        Json doc = base::parse_json_text(read_bytes(path).toStdString());
        doc["scenarios"].push_back("a text");
        doc["scenarios"].push_back(Json{{"scenario_id", "bad"}, {"stock_lane", true}, {"entry_snapshot", {{"x", 1}}}});
        doc["scenarios"].push_back(Json::array({1, 2}));
        return QByteArray::fromStdString(base::dump_json_file_text(doc));
    }
};

}  // namespace

TEST_F(DualPathFileReaderTest, StoredFileIsScannedWithSnapshotsLeftAsTextAndReadsAsTheWholeParse)
{
    const QByteArray bytes = stored_file();
    const auto scanned = read_dual_path_file_layout(std::make_shared<const QByteArray>(bytes), path);
    ASSERT_TRUE(scanned.has_value());
    ASSERT_EQ(scanned->scenarios.size(), 2u);
    for (const DualPathScenarioRecord& s : scanned->scenarios) {
        EXPECT_FALSE(s.entry_snapshot.is_parsed());
        EXPECT_FALSE(s.live_snapshot.is_parsed());
        ASSERT_EQ(s.snapshot_history.size(), 2u);
        EXPECT_FALSE(s.snapshot_history[0].is_parsed());
    }
    const DualPathFileContent whole = parsed_whole(bytes);
    ASSERT_EQ(whole.scenarios.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Compared as file texts: NaN equals nothing, itself included.
        EXPECT_EQ(file_text(scanned->scenarios[i]), file_text(whole.scenarios[i]));
    }
    EXPECT_EQ(scanned->scenarios[0].entry_snapshot->at("extra_key"), "kept");
    EXPECT_TRUE(std::isnan(scanned->scenarios[0].live_snapshot->at("nan").get<double>()));
    ASSERT_EQ(scanned->kept.size(), 3u);
    EXPECT_EQ(scanned->kept, whole.kept);
    EXPECT_EQ(scanned->kept[1].at("stock_lane"), true);  // the unreadable scenario, whole
}

TEST_F(DualPathFileReaderTest, TextsInAnyOtherLayoutAreLeftToTheWholeParse)
{
    const std::string good = stored_file().toStdString();
    const std::string compact = base::parse_json_text(good).dump();
    std::string repeated_key = good;
    repeated_key.replace(repeated_key.find("\"company_name\""), 14, "\"symbol\"");
    std::string escaped_key = good;
    escaped_key.replace(escaped_key.find("\"symbol\""), 8, "\"symbo\\u006c\"");
    std::string escaped_list_key = good;
    escaped_list_key.replace(escaped_list_key.find("\"scenarios\""), 11, "\"scenario\\u0073\"");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"compact", compact},
        {"repeated member", repeated_key},
        {"escaped member key", escaped_key},
        {"escaped list key", escaped_list_key},
        {"list is a text", "{\n  \"scenarios\": \"x\"\n}"},
        {"byte-order mark", "\xEF\xBB\xBF" + good},
        {"trailing data", good + "\n"},
        {"broken value", std::string(good).replace(good.find("101.5"), 5, "10x.5")},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(
            read_dual_path_file_layout(std::make_shared<const QByteArray>(QByteArray::fromStdString(c.text)), path)
                .has_value())
            << c.name;
    }
}

TEST_F(DualPathFileReaderTest, StoreReadsEveryLayoutAlikeAndRewritesUnchangedScenariosByteForByte)
{
    const QByteArray bytes = stored_file();
    write_bytes(path, bytes);
    DualPathStore store(path);
    const std::vector<DualPathScenarioRecord> scanned = store.load_scenarios();
    ASSERT_EQ(scanned.size(), 2u);

    // The same document in another layout reads to the same records.
    write_bytes(path, QByteArray(bytes).replace("\n", "\n "));
    const std::vector<DualPathScenarioRecord> whole = store.load_scenarios();
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(file_text(scanned[0]), file_text(whole[0]));
    EXPECT_EQ(file_text(scanned[1]), file_text(whole[1]));

    // Writing what was read gives the file back, but for the time of the save.
    write_bytes(path, bytes);
    store.save_scenarios(store.load_scenarios());
    Json before = base::parse_json_text(bytes.toStdString());
    Json after = base::parse_json_text(read_bytes(path).toStdString());
    after["updated_at"] = before["updated_at"];
    EXPECT_EQ(base::dump_json_file_text(after), bytes.toStdString());
}

// A long file is read in parts side by side: the parts together give what one pass over the
// file gives, unreadable elements anywhere in it included, and a fault in any part leaves the
// file to the whole parse.
TEST_F(DualPathFileReaderTest, LongFileReadInPartsReadsAsTheWholeParse)
{
    Json doc = Json::object();
    doc["version"] = 1;
    Json list = Json::array();
    for (int i = 0; i < 900; ++i) {
        DualPathScenarioRecord s = rich_scenario(std::to_string(i).c_str(), "2025-01-05T00:00:00Z");
        s.thesis_text = QString(1200, QLatin1Char('a' + i % 26));
        list.push_back(s.to_dict());
        if (i % 97 == 5) {
            list.push_back(Json{{"scenario_id", "bad" + std::to_string(i)}, {"stock_lane", true}});
            list.push_back("a text");
        }
    }
    doc["scenarios"] = list;
    const std::string good = base::dump_json_file_text(doc);
    ASSERT_GT(good.size(), size_t(2) << 20);

    const auto scanned =
        read_dual_path_file_layout(std::make_shared<const QByteArray>(QByteArray::fromStdString(good)), path);
    ASSERT_TRUE(scanned.has_value());
    const DualPathFileContent whole = parsed_whole(QByteArray::fromStdString(good));
    ASSERT_EQ(scanned->scenarios.size(), 900u);
    ASSERT_EQ(scanned->scenarios.size(), whole.scenarios.size());
    for (size_t i = 0; i < whole.scenarios.size(); ++i) {
        ASSERT_EQ(file_text(scanned->scenarios[i]), file_text(whole.scenarios[i])) << i;
    }
    ASSERT_EQ(scanned->kept.size(), 20u);
    EXPECT_EQ(scanned->kept, whole.kept);

    // Faults late in the file, where a later part meets them, leave the file to the whole parse
    // (which reads an indentation fault and refuses a broken value); so does a member after the
    // list whose objects close as scenarios do, where a part may start.
    std::string late_value = good;
    late_value.replace(late_value.rfind("101.5"), 5, "10x.5");
    std::string late_indent = good;
    late_indent.replace(late_indent.rfind("\n      \"symbol\""), 15, "\n     \"symbol\"");
    Json with_tail = doc;
    with_tail["tail"] = Json::array();
    for (int i = 0; i < 4000; ++i) {
        with_tail["tail"].push_back(Json{{"n", i}, {"pad", std::string(300, 'x')}});
    }
    const struct {
        const char* name;
        std::string text;
        size_t loaded;
    } cases[] = {
        {"late broken value", late_value, 0},
        {"late wrong indentation", late_indent, 900},
        {"member after the list", base::dump_json_file_text(with_tail), 900},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = QByteArray::fromStdString(c.text);
        const auto read = read_dual_path_file_layout(std::make_shared<const QByteArray>(bytes), path);
        if (c.loaded == 0) {
            EXPECT_FALSE(read.has_value()) << c.name;
        }
        write_bytes(path, bytes);
        DualPathStore store(path);
        const std::vector<DualPathScenarioRecord> loaded = store.load_scenarios();
        EXPECT_EQ(loaded.size(), c.loaded) << c.name;
        if (read) {
            EXPECT_EQ(read->scenarios.size(), 900u) << c.name;
            EXPECT_EQ(read->kept.size(), 20u) << c.name;
        }
    }
    EXPECT_FALSE(
        read_dual_path_file_layout(std::make_shared<const QByteArray>(QByteArray::fromStdString(late_indent)), path)
            .has_value());
}

// A file large enough to be read in parts into memory of its own, its scenarios out of order:
// the store gives the whole parse's records newest first, their snapshots still the file's text,
// and that text outlives the store and a later read of another file at the same path.
TEST_F(DualPathFileReaderTest, LargeFileReadByTheStoreGivesTheWholeParseNewestFirst)
{
    Json doc = Json::object();
    doc["version"] = 1;
    Json list = Json::array();
    for (int i = 0; i < 1000; ++i) {
        const std::string updated = "2025-01-" + std::to_string(10 + (i * 7) % 19) + "T00:00:00Z";
        DualPathScenarioRecord s = rich_scenario(std::to_string(i).c_str(), updated.c_str());
        s.thesis_text = QString(3000, QLatin1Char('a' + i % 26));
        list.push_back(s.to_dict());
        if (i % 211 == 7) {
            list.push_back(Json{{"scenario_id", "bad" + std::to_string(i)}, {"stock_lane", true}});
        }
    }
    doc["scenarios"] = list;
    const QByteArray bytes = QByteArray::fromStdString(base::dump_json_file_text(doc));
    ASSERT_GT(bytes.size(), 5 << 20);
    write_bytes(path, bytes);

    DualPathFileContent whole = parsed_whole(bytes);
    sort_scenarios_newest_first(whole.scenarios);
    std::vector<DualPathScenarioRecord> loaded;
    {
        DualPathStore store(path);
        loaded = store.load_scenarios();
    }
    ASSERT_EQ(loaded.size(), whole.scenarios.size());
    ASSERT_EQ(loaded.size(), 1000u);
    EXPECT_NE(loaded.front().scenario_id, "0");
    EXPECT_FALSE(loaded.back().entry_snapshot.is_parsed());

    write_bytes(path, stored_file());
    EXPECT_EQ(DualPathStore(path).load_scenarios().size(), 2u);
    for (size_t i = 0; i < loaded.size(); ++i) {
        ASSERT_EQ(file_text(loaded[i]), file_text(whole.scenarios[i])) << i;
    }
}

// The scan takes a file in the store's own layout and leaves any other to the whole parse; a file
// changed by hand or damaged on disk anywhere must either be left to the whole parse or read as
// the whole parse reads it, and never taken when the whole parse refuses it. Every byte of a
// stored file is changed in turn (to a character that matters to JSON, or deleted).
TEST_F(DualPathFileReaderTest, AnyOneByteChangeIsLeftToTheWholeParseOrReadsAsItReadsIt)
{
    const QByteArray good = stored_file();
    const test_support::FixedUtcClock clock(QDateTime(QDate(2025, 2, 1), QTime(9, 0), Qt::UTC));  // for lost times
    int scanned = 0;
    int left = 0;
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (const bool remove : {false, true}) {
            const QByteArray changed = test_support::with_byte_changed(good, at, static_cast<size_t>(at), remove);
            const auto scan = read_dual_path_file_layout(std::make_shared<const QByteArray>(changed), path);
            if (!scan) {
                ++left;
                continue;
            }
            ++scanned;
            const std::string where = test_support::where_changed(changed, at, remove);
            DualPathFileContent whole;
            ASSERT_NO_THROW(whole = parsed_whole(changed)) << where;
            ASSERT_EQ(scan->scenarios.size(), whole.scenarios.size()) << where;
            for (size_t i = 0; i < whole.scenarios.size(); ++i) {
                ASSERT_EQ(test_support::without_new_ids(file_text(scan->scenarios[i])),
                          test_support::without_new_ids(file_text(whole.scenarios[i])))
                    << where;
            }
            ASSERT_EQ(base::dump_json_canonical(Json(scan->kept)), base::dump_json_canonical(Json(whole.kept)))
                << where;
        }
    }
    // Both kinds of change were met.
    EXPECT_GT(scanned, 100);
    EXPECT_GT(left, 100);
}
