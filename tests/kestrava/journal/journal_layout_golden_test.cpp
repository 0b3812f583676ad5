// The journal file's bytes are fixed: a journal written by hand, with every kind of member in
// its loose forms (other spellings, texts for numbers, members the store does not know, entries
// that cannot be read, a trade that cannot be built), read and saved by the store gives exactly
// the bytes of layout_golden/journal_as_written.json, which an earlier version of the store
// wrote from the same file. Those bytes read again, by the quick read of the store's own layout,
// are saved unchanged.
#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/journal/trade_store.h"

#include "base/json_io.h"
#include "support/temp_tree.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace kestrava;

namespace {

QByteArray golden(const char* name)
{
    return read_text_file(QStringLiteral(KESTRAVA_SOURCE_DIR "/tests/kestrava/journal/layout_golden/") +
                          QLatin1String(name));
}

class JournalLayoutGolden : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2025, 1, 20), QTime(12, 0), Qt::UTC);

    // The file `bytes` read and saved again by a store of its own.
    QByteArray saved_again(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        write_file_checked(path, bytes);
        TradeStore store(path, [this] { return now; });
        store.save_trades(store.load_trades());
        return read_text_file(path);
    }
};

TEST_F(JournalLayoutGolden, AHandWrittenJournalIsSavedAsTheEarlierStoreSavedIt)
{
    const QByteArray expected = golden("journal_as_written.json");
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(saved_again(QStringLiteral("given.json"), golden("journal_as_given.json")), expected);
}

TEST_F(JournalLayoutGolden, TheSavedJournalIsReadQuicklyAsTheWholeReadReadsItAndSavedUnchanged)
{
    const QByteArray written = golden("journal_as_written.json");
    const auto quick =
        read_journal_file_layout(std::make_shared<const QByteArray>(written), QStringLiteral("written.json"));
    ASSERT_TRUE(quick.has_value());
    const Json doc = base::parse_json_text(written.toStdString());
    const Json& trades = doc["trades"];
    // The last trade cannot be built; the quick read keeps it as the file holds it.
    ASSERT_EQ((*quick)->trades.size() + 1, trades.size());
    ASSERT_EQ((*quick)->unbuildable.size(), 1u);
    EXPECT_EQ((*quick)->unbuildable[0], trades.back());
    // Compared as written: the snapshots hold NaN, which equals nothing.
    for (size_t i = 0; i < (*quick)->trades.size(); ++i) {
        const std::string as_stored = base::dump_json_file_text_at(trades[i], 2);
        std::string quick_text;
        (*quick)->trades[i]->record.append_file_text(quick_text, 2);
        EXPECT_EQ(quick_text, as_stored) << i;
        QStringList skipped;  // the entries that cannot be read, kept in the record
        std::string whole_text;
        trade::TradeRecord::from_dict(trades[i], &skipped).append_file_text(whole_text, 2);
        EXPECT_EQ(whole_text, as_stored) << i;
    }
    EXPECT_EQ(saved_again(QStringLiteral("written.json"), written), written);
}

}  // namespace
