/*
 * Exercises the settings file through real files in a temporary folder, comparing exact bytes
 * wherever the written form matters. Two flavours of the same class run over one path: the
 * application's, which creates a missing file and folder, and the shared one, which does neither.
 * Bad content is replaced by defaults when read, and stays on disk until a save. Saves rewrite one
 * section and keep the others, and a save that fails must leave the previous file untouched.
 */
#include "shared/ui_settings.h"

#include "base/json_io.h"
#include "support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/resource.h>

using shared::UiSettings;
using shared::UiSettingsFile;

namespace {

// As the tests below show, APP writes the default file on a first load and makes a missing folder
// when saving, while SHARED writes nothing on load and refuses to save into a folder that does not
// exist.
const shared::UiSettingsFileOptions APP{true, true};
const shared::UiSettingsFileOptions SHARED{false, false};

// Lowers the process's file size limit for the scope, turning larger writes into errors.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit drops, because SIGXFSZ ends the process by
        // default. Once ignored, a write past the limit returns an error the code under test can
        // handle.
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit lowered = previous_;
        // Lowering just the soft limit lets the destructor raise it again without privileges; a
        // lowered hard limit could not be undone by an ordinary user.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order, so the old handler is not back in place while the low limit
        // still applies. The limit covers the whole process, so keep the scope down to the one
        // write under test.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

class UiSettingsFileTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so each starts with an empty folder that is
    // deleted afterwards.
    QTemporaryDir dir;
    QString path() const { return dir.filePath("ui_settings.json"); }
    // Each call builds a new object, so a load that follows a save has to get its values from the
    // disk and not from memory kept by the saving object.
    UiSettingsFile app() const { return UiSettingsFile(path(), APP); }
    UiSettingsFile shared() const { return UiSettingsFile(path(), SHARED); }
};

const QByteArray DEFAULT_FILE = "{\n  \"ui\": {\n    \"theme\": \"dark_graphite\",\n    \"scale\": 1.0\n  }\n}";

}  // namespace

TEST_F(UiSettingsFileTest, FirstLoadWritesTheSixLineDefault)
{
    const UiSettings s = app().load_ui_settings();
    EXPECT_EQ(s.theme, "dark_graphite");
    EXPECT_EQ(s.scale, 1.0);
    EXPECT_EQ(read_text_file(path()), DEFAULT_FILE);
    EXPECT_EQ(read_text_file(path()).count('\n'), 5);  // six lines, no final line break
}

TEST_F(UiSettingsFileTest, SharedLoaderWritesNothing)
{
    // With no file present the caller still gets usable defaults, equal to a default-constructed
    // UiSettings.
    const UiSettings s = shared().load_ui_settings();
    EXPECT_EQ(s, UiSettings{});
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(UiSettingsFileTest, EnsureExistsOnlyWhenMissing)
{
    EXPECT_TRUE(app().ensure_exists());
    EXPECT_FALSE(app().ensure_exists());
    // Existence alone counts: neither broken JSON nor, further down, an empty file is taken as
    // missing, so the content is not overwritten with defaults.
    write_file_checked(path(), "not json");
    EXPECT_FALSE(app().ensure_exists());
    EXPECT_EQ(read_text_file(path()), "not json");
    write_file_checked(path(), "");
    EXPECT_FALSE(app().ensure_exists());
    EXPECT_EQ(read_text_file(path()), "");
}

TEST_F(UiSettingsFileTest, EnsureExistsFailsWhenFolderCannotBeMade)
{
    const QString blocker = dir.filePath("blocker");
    // A regular file stands where a parent folder is needed, so creating "blocker/sub" fails even
    // for a user whom folder permissions would not stop. Loading still has to return defaults.
    write_file_checked(blocker, "x");
    const UiSettingsFile file(blocker + "/sub/ui_settings.json", APP);
    EXPECT_FALSE(file.ensure_exists());
    EXPECT_EQ(file.load_ui_settings(), UiSettings{});
}

TEST_F(UiSettingsFileTest, BomOrBrokenJsonReadsAsDefaultsAndIsKeptUntilSave)
{
    // In order: a valid file behind a byte order mark, a truncated object, a top level that is an
    // array, and a "ui" that is an array. Three of them mention light_sand, so a reader that
    // salvaged the value would differ from the dark_graphite default.
    const QByteArray cases[] = {
        QByteArray("\xEF\xBB\xBF") + QByteArray(DEFAULT_FILE).replace("dark_graphite", "light_sand"),
        "{\"ui\": {\"theme\": \"light_sand\",",
        "[1, 2, 3]",
        "{\"ui\": [\"light_sand\", 1.2]}",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        write_file_checked(path(), bytes);
        EXPECT_EQ(app().load_ui_settings(), UiSettings{});
        EXPECT_EQ(shared().load_ui_settings(), UiSettings{});
        EXPECT_EQ(read_text_file(path()), bytes);  // never rewritten by a load
    }
    // The user's save replaces the unreadable content with a valid file holding only "ui".
    write_file_checked(path(), "{broken");
    ASSERT_TRUE(app().save_ui_settings(UiSettings{"light_day", 1.1}));
    EXPECT_EQ(read_text_file(path()), "{\n  \"ui\": {\n    \"theme\": \"light_day\",\n    \"scale\": 1.1\n  }\n}");
}

TEST_F(UiSettingsFileTest, ScaleGuardTable)
{
    // The expected values follow three rules. Numbers, and strings that hold one once blanks are
    // trimmed, are clamped to 0.8 to 1.4: 2 gives 1.4 and 0.5 gives 0.8. Zero, null, booleans,
    // lists, objects and unreadable strings give the default 1.0, so 0 is not clamped up to 0.8.
    // Not-a-number ends at the upper bound, 1.4, whether stored as a string or as the bare word
    // NaN.
    struct Case {
        const char* stored;  // JSON text of the "scale" member
        double expected;
    };
    const Case cases[] = {
        {"\"1.2\"", 1.2},  {"\" 1.3 \"", 1.3}, {"2", 1.4},          {"0.5", 0.8},     {"0", 1.0},
        {"0.0", 1.0},      {"null", 1.0},      {"\"\"", 1.0},       {"\"abc\"", 1.0}, {"\"nan\"", 1.4},
        {"\"-inf\"", 0.8}, {"\"inf\"", 1.4},   {"1.234", 1.234},    {"true", 1.0},    {"false", 1.0},
        {"[]", 1.0},       {"[1.2]", 1.0},     {"{\"a\": 1}", 1.0}, {"NaN", 1.4},     {"-Infinity", 0.8},
        {"1.1", 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        write_file_checked(path(), QByteArray("{\"ui\": {\"theme\": \"light_sand\", \"scale\": ") + c.stored + "}}");
        const UiSettings a = app().load_ui_settings();
        // Exact equality is intended: a value inside the range, such as 1.234, must come through
        // without rounding to a step.
        EXPECT_EQ(a.scale, c.expected);
        // A bad scale must not cost the user the theme stored beside it; the two members are
        // guarded separately.
        EXPECT_EQ(a.theme, "light_sand");
        // The shared twin never passes a non-number through unchecked.
        const UiSettings s = shared().load_ui_settings();
        EXPECT_EQ(s.scale, c.expected);
        EXPECT_FALSE(std::isnan(s.scale));
    }
}

TEST_F(UiSettingsFileTest, ThemeGuardTable)
{
    struct Case {
        const char* stored;
        const char* expected;
    };
    // The stored key must match a known one exactly. "Light_sand" and " dark_night" fall back to
    // dark_graphite here, although theme_palette would fold the capitals of the first.
    const Case cases[] = {
        {"\"light_sand\"", "light_sand"},    {"\"dark_night\"", "dark_night"},
        {"\"Light_sand\"", "dark_graphite"}, {"\" dark_night\"", "dark_graphite"},
        {"null", "dark_graphite"},           {"7", "dark_graphite"},
        {"\"\"", "dark_graphite"},           {"[\"light_day\"]", "dark_graphite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        write_file_checked(path(), QByteArray("{\"ui\": {\"theme\": ") + c.stored + ", \"scale\": 1.0}}");
        EXPECT_EQ(app().load_ui_settings().theme, QString::fromLatin1(c.expected));
        EXPECT_EQ(shared().load_ui_settings().theme, QString::fromLatin1(c.expected));
    }
}

TEST_F(UiSettingsFileTest, SaveKeepsOtherSectionsInPlace)
{
    write_file_checked(path(), "{\"onboarding\": {\"tutorial_seen_once\": true, \"experience_level\": \"brand_new\"},"
                               " \"window\": {\"w\": 3}}");
    // There is no "ui" yet, so it is appended after the existing sections, whose order and members
    // stay as they were.
    ASSERT_TRUE(app().save_ui_settings(UiSettings{"dark_forest", 1.25}));
    EXPECT_EQ(read_text_file(path()), "{\n  \"onboarding\": {\n    \"tutorial_seen_once\": true,\n"
                                      "    \"experience_level\": \"brand_new\"\n  },\n"
                                      "  \"window\": {\n    \"w\": 3\n  },\n"
                                      "  \"ui\": {\n    \"theme\": \"dark_forest\",\n    \"scale\": 1.25\n  }\n}");

    // An existing "ui" keeps its place and loses members other than theme and scale.
    write_file_checked(path(),
                       "{\"ui\": {\"theme\": \"light_day\", \"extra\": 1, \"scale\": 1.0}, \"z\": \"\\u00e9\"}");
    ASSERT_TRUE(app().save_ui_settings(UiSettings{"light_warm", 3.0}));
    EXPECT_EQ(read_text_file(path()), "{\n  \"ui\": {\n    \"theme\": \"light_warm\",\n    \"scale\": 3.0\n  },\n"
                                      "  \"z\": \"\\u00e9\"\n}");
    // Saved unvalidated; guarded only when read.
    EXPECT_EQ(app().load_ui_settings().scale, 1.4);
}

TEST_F(UiSettingsFileTest, FailedSaveLeavesTheOldFile)
{
    ASSERT_TRUE(app().save_ui_settings(UiSettings{"light_day", 1.0}));
    const QByteArray before = read_text_file(path());
    {
        // Writes beyond 16 bytes fail as on a full disk, whatever the user's permissions.
        FileSizeLimit limit(16);
        // Even the smallest settings file here is longer than 16 bytes, so the write breaks off
        // partway and the save has to report it.
        EXPECT_FALSE(app().save_ui_settings(UiSettings{"dark_slate", 1.2}));
    }
    EXPECT_EQ(read_text_file(path()), before);
    // The folder must hold the settings file and nothing else: a partly written helper file left
    // behind by the failed save would show up in this list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ui_settings.json"});
    EXPECT_EQ(app().load_ui_settings().theme, "light_day");
}

TEST_F(UiSettingsFileTest, PathThatIsAFolderFailsQuietly)
{
    // A folder sits at the file's own path, so it can be neither read nor replaced as a file. Each
    // call reports failure or defaults, and the folder survives.
    ASSERT_TRUE(QDir().mkpath(path()));
    EXPECT_FALSE(app().ensure_exists());
    EXPECT_FALSE(app().save_ui_settings(UiSettings{}));
    EXPECT_EQ(app().load_ui_settings(), UiSettings{});
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(UiSettingsFileTest, SharedSaveNeedsAnExistingFolder)
{
    const UiSettingsFile missing(dir.filePath("nope/ui_settings.json"), SHARED);
    EXPECT_FALSE(missing.save_ui_settings(UiSettings{}));
    // The refused save must not leave a half-made folder behind either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nope")));
    const UiSettingsFile app_missing(dir.filePath("made/ui_settings.json"), APP);
    EXPECT_TRUE(app_missing.save_ui_settings(UiSettings{}));
}

TEST_F(UiSettingsFileTest, OnboardingState)
{
    EXPECT_EQ(shared().load_onboarding_state(), shared::OnboardingState{});
    write_file_checked(path(),
                       "{\"onboarding\": {\"tutorial_seen_once\": \"no\", \"experience_level\": \"  Brand_New \"}}");
    auto s = shared().load_onboarding_state();
    // The flag is read by truthiness, not by meaning: the non-empty string "no" counts as true,
    // while the number 0 below counts as false.
    EXPECT_TRUE(s.tutorial_seen_once);
    // The level is trimmed and lower-cased before it is matched, so "  Brand_New " is accepted; an
    // unknown level such as "guru" becomes "somewhat_familiar".
    EXPECT_EQ(s.experience_level, "brand_new");
    write_file_checked(path(), "{\"onboarding\": {\"tutorial_seen_once\": 0, \"experience_level\": \"guru\"}}");
    s = shared().load_onboarding_state();
    EXPECT_FALSE(s.tutorial_seen_once);
    EXPECT_EQ(s.experience_level, "somewhat_familiar");

    write_file_checked(path(), "{\"ui\": {\"theme\": \"light_day\", \"scale\": 1.0}}");
    // Saving lower-cases the level too, and the new section goes after "ui", which is left
    // unchanged.
    ASSERT_TRUE(shared().save_onboarding_state({true, "HIGHLY_EXPERIENCED"}));
    EXPECT_EQ(read_text_file(path()), "{\n  \"ui\": {\n    \"theme\": \"light_day\",\n    \"scale\": 1.0\n  },\n"
                                      "  \"onboarding\": {\n    \"tutorial_seen_once\": true,\n"
                                      "    \"experience_level\": \"highly_experienced\"\n  }\n}");
}
