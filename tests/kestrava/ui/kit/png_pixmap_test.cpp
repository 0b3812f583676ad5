/*
 * Loads PNG files through load_png_pixmap and compares the pixels with what Qt's own QPixmap
 * constructor gives, then feeds the loader broken, foreign and missing files. The read-ahead tests
 * build a PngReadAhead for a path and then call the loader for that path, which takes the picture
 * from the live object and goes back to the file once the object is gone. Tests that write files
 * work in a temporary directory, and the logo in the source tree is only read.
 */
#include "kestrava/ui/kit/png_pixmap.h"

#include "image_plugins.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

const QString LOGO = QStringLiteral(KESTRAVA_SOURCE_DIR "/resources/brelmo_logo_smaller.png");

// QImage equality compares the pixel format as well as the pixels, so both sides are brought to
// one format first.
QImage argb(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// False when the file cannot be written.
bool write_file(const QString& path, const QByteArray& bytes)
{
    // The open must succeed before the write is tried. A failed write returns -1 and so never
    // equals the size, while an empty array writes 0 bytes and passes. The file closes when `out`
    // goes out of scope, before the caller reads it back.
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

}  // namespace

TEST(PngPixmap, TheLogoReadsAsQtReadsItByName)
{
    const QPixmap by_name(LOGO);
    const QPixmap read = kestrava::load_png_pixmap(LOGO);
    // Two null pixmaps would agree in size and content, so the comparisons below prove something
    // only after these checks.
    ASSERT_FALSE(by_name.isNull());
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), by_name.size());
    EXPECT_EQ(read.hasAlphaChannel(), by_name.hasAlphaChannel());
    EXPECT_EQ(argb(read), argb(by_name));
    // What the windows show: the picture scaled to a logo's height.
    EXPECT_EQ(argb(read.scaledToHeight(46, Qt::SmoothTransformation)),
              argb(by_name.scaledToHeight(46, Qt::SmoothTransformation)));
}

TEST(PngPixmap, AnythingButAReadablePngIsNull)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile logo(LOGO);
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    const QByteArray png = logo.readAll();
    // The bitmap is a valid picture that Qt can decode, so its refusal is about the format and not
    // about damaged bytes.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString bmp_path = dir.filePath(QStringLiteral("picture.bmp"));
    ASSERT_TRUE(picture.save(bmp_path, "BMP"));
    QFile bmp(bmp_path);
    ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));

    struct Case {
        const char* name;
        QByteArray bytes;
        bool readable;
    };
    // The cut file still begins like a PNG but lacks its last two thirds, so looking at the start
    // alone would not be enough to refuse it.
    const Case cases[] = {
        {"logo.png", png, true},
        {"logo.dat", png, true},  // read as PNG whatever its name says
        {"empty.png", QByteArray(), false},
        {"cut.png", png.left(png.size() / 3), false},
        {"text.png", QByteArray("not a picture at all"), false},
        {"bitmap.png", bmp.readAll(), false},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(write_file(path, c.bytes));
        EXPECT_EQ(!kestrava::load_png_pixmap(path).isNull(), c.readable) << c.name;
    }
    EXPECT_TRUE(kestrava::load_png_pixmap(dir.filePath(QStringLiteral("missing.png"))).isNull());
}

// In a fresh process of its own, so that no earlier test has loaded the plugins already.
TEST(PngPixmapDeathTest, ReadsWithoutLoadingImageFormatPlugins)
{
    // This style runs the test binary again for the child. The fast style only forks, and the
    // child would inherit plugins already mapped.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool before = image_format_plugin_loaded();
            const QPixmap logo = kestrava::load_png_pixmap(LOGO);
            std::_Exit(!before && !logo.isNull() && !image_format_plugin_loaded() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PngReadAhead, ServesThePictureReadAheadWhileItLives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(QFile::copy(LOGO, path));
    const QImage logo = argb(kestrava::load_png_pixmap(LOGO));
    // An 8 x 8 blue square cannot be mistaken for the logo, so the comparisons tell which source
    // served a load.
    QImage other(8, 8, QImage::Format_ARGB32);
    other.fill(Qt::blue);
    {
        const kestrava::PngReadAhead ahead(path);
        EXPECT_EQ(argb(kestrava::load_png_pixmap(path)), logo);
        // Every load while it lives is served by the read ahead, not by the file.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(other.save(path, "PNG"));
        EXPECT_EQ(argb(kestrava::load_png_pixmap(path)), logo);
        EXPECT_EQ(argb(kestrava::load_png_pixmap(LOGO)), logo);  // other paths read as before
    }
    // The read ahead ended with the block, so the same path now gives the blue square from disk.
    EXPECT_EQ(argb(kestrava::load_png_pixmap(path)), other);
}

TEST(PngReadAhead, AMissingOrDamagedFileReadAheadIsNullAsWithout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString damaged = dir.filePath(QStringLiteral("damaged.png"));
    ASSERT_TRUE(write_file(damaged, QByteArray("not a picture at all")));
    for (const QString& path : {dir.filePath(QStringLiteral("missing.png")), damaged}) {
        const kestrava::PngReadAhead ahead(path);
        EXPECT_TRUE(kestrava::load_png_pixmap(path).isNull()) << path.toStdString();
    }
}

TEST(PngReadAhead, EndsWhileItsReadRunsWithoutHarm)
{
    // The object is destroyed right after it is made, and fifty rounds vary how far its read has
    // come by then.
    for (int i = 0; i < 50; ++i) {
        const kestrava::PngReadAhead ahead(LOGO);
    }
    EXPECT_FALSE(kestrava::load_png_pixmap(LOGO).isNull());
}
