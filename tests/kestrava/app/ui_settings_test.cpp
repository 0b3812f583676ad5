/*
 * Checks where the UI settings file lives, what a first run writes and which older files are taken
 * over. The fixture gives each test its own data folder and working folder, then clears the
 * remembered settings path so that the next call works it out again. The tests then go through the
 * public load, save and path functions and compare either the settings or the bytes on disk.
 */
#include "kestrava/app/ui_settings.h"

#include "shared/release_features.h"
#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppUiSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        data = tmp.filePath("data");
        env.set("KESTRAVA_DATA_DIR", data);
        env.unset("KESTRAVA_PORTABLE_DATA");
        previous_cwd = QDir::currentPath();
        QDir::setCurrent(tmp.path());  // no legacy ui_settings.json in the working folder
        // The path is fixed on first use, so the reset has to leave no path from an earlier test.
        // With the environment and the working folder already set, the next lookup sees this
        // test's folders.
        kestrava::detail::reset_ui_settings_path_for_tests();
    }
    void TearDown() override
    {
        // Leaves the temporary folder before it is deleted, and the reset below keeps its path
        // from reaching later tests in the same process.
        QDir::setCurrent(previous_cwd);
        kestrava::detail::reset_ui_settings_path_for_tests();
    }
    // A file that cannot be opened gives empty bytes, so a missing file fails the comparison with
    // the expected text.
    QByteArray file_bytes() const
    {
        QFile f(data + "/ui_settings.json");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    ScopedEnv env;
    QString data;
    QString previous_cwd;
};

}  // namespace

TEST_F(AppUiSettingsTest, FirstRunWritesTheDefaultFileInTheDataFolder)
{
    EXPECT_EQ(kestrava::ui_settings_path(), data + "/ui_settings.json");
    const kestrava::UiSettings s = kestrava::load_ui_settings();
    EXPECT_EQ(s.theme, "dark_graphite");
    EXPECT_EQ(s.scale, 1.0);
    // Compared byte for byte: two-space indent, a scale written as 1.0 and not 1, and no newline
    // at the end.
    EXPECT_EQ(file_bytes(), "{\n  \"ui\": {\n    \"theme\": \"dark_graphite\",\n    \"scale\": 1.0\n  }\n}");
    // False because the load above already wrote the file, so there was nothing left to create.
    EXPECT_FALSE(kestrava::ensure_ui_settings_exists());
}

TEST_F(AppUiSettingsTest, PathIsFixedOnFirstUse)
{
    const QString first = kestrava::ui_settings_path();
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("other"));
    EXPECT_EQ(kestrava::ui_settings_path(), first);
}

TEST_F(AppUiSettingsTest, LegacyFileInTheWorkingFolderIsCopiedForward)
{
    QFile legacy(tmp.filePath("ui_settings.json"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write("{\"ui\": {\"theme\": \"light_sand\", \"scale\": 1.2}}");
    legacy.close();
    const kestrava::UiSettings s = kestrava::load_ui_settings();
    EXPECT_EQ(s.theme, "light_sand");
    EXPECT_EQ(s.scale, 1.2);
    EXPECT_TRUE(QFileInfo::exists(data + "/ui_settings.json"));
}

TEST_F(AppUiSettingsTest, DevelopmentRunSearchesTheProjectRootFromTheSettingsModule)
{
    // Started below an unrelated tree that looks like a program folder: its settings file is not
    // ours and is not copied forward.
    const QString other = tmp.filePath("other_tree");
    QDir().mkpath(other + "/kestrava");
    QDir().mkpath(other + "/work");
    QFile foreign(other + "/ui_settings.json");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("{\"ui\": {\"theme\": \"light_sand\", \"scale\": 1.2}}");
    foreign.close();
    // The working folder's parent now holds both a "kestrava" folder and a settings file, so a
    // search that climbed from the working folder would find the foreign file.
    QDir::setCurrent(other + "/work");
    shared::set_frozen_build_override(false);
    const kestrava::UiSettings s = kestrava::load_ui_settings();
    // The override is shared by the whole process, so it is cleared before the check. The foreign
    // file says light_sand and 1.2, so equality with the defaults shows that it was not read.
    shared::set_frozen_build_override(std::nullopt);
    EXPECT_EQ(s, kestrava::UiSettings{});
}

TEST_F(AppUiSettingsTest, SaveRoundTrip)
{
    ASSERT_TRUE(kestrava::save_ui_settings({"dark_forest", 0.85}));
    EXPECT_EQ(kestrava::load_ui_settings(), (kestrava::UiSettings{"dark_forest", 0.85}));
}
