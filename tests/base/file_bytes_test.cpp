#include "base/file_bytes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string_view>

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

TEST(FileBytesRead, MissingFileTellsWhy)
{
    QTemporaryDir dir;
    const auto read = base::FileBytes::read(dir.filePath(QStringLiteral("none.json")));
    EXPECT_FALSE(read);
    const QString error = read.error();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read "))) << error.toStdString();
}

}  // namespace
