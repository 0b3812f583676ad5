// The "What IF?" file's bytes are fixed: a file written by hand, with every kind of member in its
// loose forms (other spellings, texts for numbers, a scenario of the older layout with option
// candidates, members the store does not know at every level, elements that are no readable
// scenario), read and saved by the store gives exactly the bytes of
// layout_golden/scenarios_as_written.json, which an earlier version of the store wrote from the
// same file. Those bytes read again, by the scan of the store's own layout, are saved unchanged.
#include "kestrava/scenarios/dual_path_file_reader.h"
#include "kestrava/scenarios/dual_path_store.h"

#include "base/json_io.h"
#include "support/fixed_utc_clock.h"
#include "support/temp_tree.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTime>

#include <memory>
#include <string>

#include <gtest/gtest.h>

using namespace kestrava;

namespace {

QByteArray golden(const char* name)
{
    return read_text_file(QStringLiteral(KESTRAVA_SOURCE_DIR "/tests/kestrava/scenarios/layout_golden/") +
                          QLatin1String(name));
}

class DualPathLayoutGolden : public ::testing::Test {
protected:
    QTemporaryDir dir;
    test_support::FixedUtcClock clock{QDateTime(QDate(2025, 1, 20), QTime(12, 0), Qt::UTC)};

    // The file `bytes` read and saved again by a store of its own.
    QByteArray saved_again(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        write_file_checked(path, bytes);
        DualPathStore store(path);
        store.save_scenarios(store.load_scenarios());
        return read_text_file(path);
    }
};

TEST_F(DualPathLayoutGolden, AHandWrittenFileIsSavedAsTheEarlierStoreSavedIt)
{
    const QByteArray expected = golden("scenarios_as_written.json");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(saved_again(QStringLiteral("given.json"), golden("scenarios_as_given.json")), expected);
}

TEST_F(DualPathLayoutGolden, TheSavedFileIsScannedAsTheWholeReadReadsItAndSavedUnchanged)
{
    const QByteArray written = golden("scenarios_as_written.json");
    const auto scanned =
        read_dual_path_file_layout(std::make_shared<const QByteArray>(written), QStringLiteral("written.json"));
    ASSERT_TRUE(scanned.has_value());
    const Json doc = base::parse_json_text(written.toStdString());
    const Json& list = doc["scenarios"];
    // The last two elements are no readable scenario; the scan keeps them as the file holds them.
    ASSERT_EQ(scanned->scenarios.size() + 2, list.size());
    ASSERT_EQ(scanned->kept.size(), 2u);
    EXPECT_EQ(scanned->kept[0], list[list.size() - 2]);
    EXPECT_EQ(scanned->kept[1], list.back());
    // Compared as written: the snapshots hold NaN, which equals nothing.
    for (size_t i = 0; i < scanned->scenarios.size(); ++i) {
        const std::string as_stored = base::dump_json_file_text(list[i]);
        EXPECT_EQ(base::dump_json_file_text(scanned->scenarios[i].to_dict()), as_stored) << i;
        EXPECT_EQ(base::dump_json_file_text(DualPathScenarioRecord::from_dict(list[i]).to_dict()), as_stored) << i;
    }
    EXPECT_EQ(saved_again(QStringLiteral("written.json"), written), written);
}

}  // namespace
