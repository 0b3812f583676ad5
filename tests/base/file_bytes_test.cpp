#include "base/file_bytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

QString write_file(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

TEST(FileBytesRead, HoldsTheWholeFileExactly)
{
    QTemporaryDir dir;
    QByteArray large;
    for (int i = 0; large.size() < 9 * 1024 * 1024 + 3; ++i) {
        large += QByteArray::number(i) + '\n';
    }
    for (const QByteArray& bytes : {QByteArray(), QByteArray("{}"), large}) {
        const QString path = write_file(dir, "store.json", bytes);
        const auto read = base::FileBytes::read(path);
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ((*read)->text(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
}

// Sizes around the points where a large file is split in parts read side by side (every 2 MB and
// 4 MB): each byte must land where the file holds it, with none missing or doubled.
TEST(FileBytesRead, LargeFilesOfOddSizesLandByteForByte)
{
    QTemporaryDir dir;
    const qsizetype mb = 1024 * 1024;
    for (const qsizetype size : {4 * mb - 1, 4 * mb, 4 * mb + 1, 6 * mb + 7, 8 * mb - 3, 17 * mb + 5}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) {
            // Differs between pages and within each page, so a shifted part cannot pass.
            bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xff);
        }
        const QString path = write_file(dir, "store.json", bytes);
        const auto read = base::FileBytes::read(path);
        ASSERT_TRUE(read) << read.error().toStdString();
        ASSERT_EQ((*read)->text().size(), static_cast<size_t>(size));
        EXPECT_TRUE((*read)->text() == std::string_view(bytes.constData(), static_cast<size_t>(size))) << size;
    }
}

// A part of a large file's bytes is kept alive by its own stretch: once the bytes and the keepers
// of a stretch are gone, that stretch goes, while a part kept elsewhere still reads as the file
// holds it, a part across two stretches keeping both.
TEST(FileBytesRead, EachPartIsKeptAliveByItsOwnStretch)
{
    QTemporaryDir dir;
    const size_t mb = 1024 * 1024;
    QByteArray bytes(static_cast<qsizetype>(9 * mb), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    }
    const QString path = write_file(dir, "store.json", bytes);
    const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
    struct Part {
        size_t begin;
        size_t size;
    };
    // In the first stretch, across the second and third, and in the last.
    const Part parts[] = {{100, 3000}, {4 * mb - 1500, 3000}, {9 * mb - 3000, 3000}};
    std::vector<std::shared_ptr<const void>> keepers;
    std::vector<std::string_view> views;
    std::weak_ptr<const void> first;
    {
        const auto read = base::FileBytes::read(path);
        ASSERT_TRUE(read) << read.error().toStdString();
        const std::string_view text = (*read)->text();
        for (const Part& part : parts) {
            views.push_back(text.substr(part.begin, part.size));
            keepers.push_back((*read)->keeper(views.back()));
        }
        first = keepers[0];
        EXPECT_NE(keepers[0], keepers[2]);
        EXPECT_EQ((*read)->keeper(text.substr(200, 10)), keepers[0]);  // one stretch, one keeper
    }
    for (size_t i = 0; i < views.size(); ++i) {
        EXPECT_TRUE(views[i] == all.substr(parts[i].begin, parts[i].size)) << i;
    }
    keepers[0].reset();
    EXPECT_TRUE(first.expired());  // the first stretch is gone, the others read on
    EXPECT_TRUE(views[1] == all.substr(parts[1].begin, parts[1].size));
    EXPECT_TRUE(views[2] == all.substr(parts[2].begin, parts[2].size));
}

// Texts written to stretches land byte for byte and stay while their keepers do; a large whole
// takes stretches of their own, so that a keeper keeps only the texts beside its own.
TEST(TextStretches, EachTextLandsWholeAndStaysWithItsStretch)
{
    for (const size_t count : {size_t{5}, size_t{4000}}) {
        SCOPED_TRACE(count);
        std::vector<std::string> texts;
        size_t size = 0;
        for (size_t i = 0; i < count; ++i) {
            texts.push_back(std::string(1000 + i % 2000, static_cast<char>('a' + i % 26)) + std::to_string(i));
            size += texts.back().size();
        }
        std::vector<base::TextStretches::Written> written;
        {
            base::TextStretches stretches(size);
            for (const std::string& text : texts) {
                const std::string_view whole(text);
                written.push_back(stretches.write({whole.substr(0, 10), {}, whole.substr(10)}));
            }
        }
        std::weak_ptr<const void> first = written.front().keeper;
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(written[i].text, texts[i]) << i;
        }
        EXPECT_EQ(written.front().keeper == written.back().keeper, count == 5);
        for (size_t i = 0; i + 1 < count; ++i) {
            written[i].keeper.reset();
        }
        EXPECT_EQ(first.expired(), count != 5);
        EXPECT_EQ(written.back().text, texts.back());
    }
}

TEST(FileBytesRead, MissingFileTellsWhy)
{
    QTemporaryDir dir;
    const auto read = base::FileBytes::read(dir.filePath(QStringLiteral("none.json")));
    EXPECT_FALSE(read);
    const QString error = read.error();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read "))) << error.toStdString();
}

}  // namespace
