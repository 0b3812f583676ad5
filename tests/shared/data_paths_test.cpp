/*
 * Runs the data folder lookup, the legacy copy and the settings path lookup against a throwaway
 * home and project tree. The fixture points the environment at that tree. Each test then adds
 * overrides, flags or files and checks the returned path and what appeared on disk. Most calls go
 * through two path sets, the app's own and the shared one, which differ in folder names and
 * variables. Several calls act as well as answer: asking for a path can create folders or copy a
 * legacy file, so the order of steps inside a test matters.
 */
#include "shared/app_paths.h"
#include "shared/data_paths.h"
#include "shared/release_features.h"
#include "shared/settings_paths.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/settings_paths.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fresh home, temporary folder and XDG root; no override or portable variables; development
// build so that the project root is searched from a module file inside the temporary tree.
class DataPathsTest : public ::testing::Test {
protected:
    // Environment variables and the build override are process-wide, so every test starts by
    // putting each one it depends on into a known state. A variable left over from the developer's
    // shell would otherwise redirect the lookups out of the temporary tree.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.filePath("home");
        QDir().mkpath(home);
        QDir().mkpath(tmp.filePath("tmp"));
        env.set("HOME", home);
        env.set("TMPDIR", tmp.filePath("tmp"));
        env.unset("XDG_DATA_HOME");
        for (const char* name : {"KESTRAVA_DATA_DIR", "KESTRAVA_PORTABLE_DATA", "VANTRELAPP_DATA_DIR",
                                 "VANTRELAPP_PORTABLE_DATA", "LOCALAPPDATA", "APPDATA"}) {
            env.unset(name);
        }
        shared::set_frozen_build_override(false);
        // Project tree: <root>/kestrava/module.cpp
        root = tmp.filePath("project");
        // The module sits one level below the root, in a folder with the app set's name. Tests
        // pass this path as the starting point of the project root search and expect to get root
        // back.
        module = root + "/kestrava/module.cpp";
        write_text_file(module, "// module");
    }
    // The override outlives the fixture object, so it is cleared here; a test that switches to the
    // packaged build would otherwise affect the tests that run after it.
    void TearDown() override { shared::set_frozen_build_override(std::nullopt); }

    QString app_data() const { return QDir(home).filePath(".local/share/Kestrava"); }

    // Declared before env, so it is destroyed after it: the folder still exists while the
    // environment object is being torn down.
    QTemporaryDir tmp;
    ScopedEnv env;
    QString home;
    QString root;
    QString module;
};

// The value is trimmed of blanks, tabs and line feeds and compared without regard to case, but as
// a whole word: "yes\n" is on, while "y" and "enabled" are off. "2" is off too, so this is not a
// test for a nonzero number.
TEST(TruthyEnv, OnlyTheFourWordsSwitchOn)
{
    ScopedEnv env;
    const std::pair<const char*, bool> cases[] = {
        {"1", true},    {" On ", true}, {"TRUE", true},     {"yes\n", true}, {"\tYes ", true}, {"0", false},
        {"off", false}, {"y", false},   {"enabled", false}, {"2", false},    {"", false},
    };
    for (const auto& [value, expected] : cases) {
        env.set("KESTRAVA_TEST_FLAG", value);
        EXPECT_EQ(shared::truthy_env("KESTRAVA_TEST_FLAG"), expected) << '"' << value << '"';
    }
    // An unset variable must give the same answer as an empty one.
    env.unset("KESTRAVA_TEST_FLAG");
    EXPECT_FALSE(shared::truthy_env("KESTRAVA_TEST_FLAG"));
}

TEST_F(DataPathsTest, XdgDefaultAndHomeFallbackForBothSets)
{
    EXPECT_EQ(kestrava::app_paths().data_dir(), app_data());
    // Nothing in the fixture makes this folder, so its existence shows that data_dir() creates
    // what it returns.
    EXPECT_TRUE(QFileInfo(app_data()).isDir());
    EXPECT_EQ(shared::shared_paths().data_dir(), QDir(home).filePath(".local/share/Vantrelisk"));

    env.set("XDG_DATA_HOME", tmp.filePath("xdg"));
    // The set's folder name is appended to the XDG root, unlike an explicit override, which is
    // used as it stands.
    EXPECT_EQ(kestrava::app_paths().data_dir(), tmp.filePath("xdg") + "/Kestrava");
    EXPECT_TRUE(QFileInfo(tmp.filePath("xdg/Kestrava")).isDir());

    env.set("XDG_DATA_HOME", "");  // empty counts as unset
    EXPECT_EQ(kestrava::app_paths().data_dir(), app_data());
}

TEST_F(DataPathsTest, OverrideWithTildeIsExpandedTrimmedAndTakenAsIs)
{
    // Trimming has to come before the tilde is expanded, because the leading blanks would
    // otherwise keep "~" from being the first character.
    env.set("KESTRAVA_DATA_DIR", "  ~/journal  ");
    EXPECT_EQ(kestrava::app_paths().data_dir(), home + "/journal");
    EXPECT_TRUE(QFileInfo(home + "/journal").isDir());

    env.set("KESTRAVA_DATA_DIR", "   ");  // blank: the per-user default
    EXPECT_EQ(kestrava::app_paths().data_dir(), app_data());

    // A relative override stays relative; the folder name is never appended.
    const QString previous = QDir::currentPath();
    // The relative path is resolved against the process-wide current folder, so the test moves
    // into the temporary tree to keep "rel/data" from being created wherever the test was started.
    // The move is undone before tmp is deleted.
    QDir::setCurrent(tmp.path());
    env.set("KESTRAVA_DATA_DIR", "rel/data");
    EXPECT_EQ(kestrava::app_paths().data_dir(), QString("rel/data"));
    EXPECT_TRUE(QFileInfo(tmp.filePath("rel/data")).isDir());
    QDir::setCurrent(previous);
}

TEST_F(DataPathsTest, PortableModeIgnoresOverrideAndUsesLegacyFolder)
{
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("override"));
    // The override from the line above stays set, which shows that the portable flag outranks it.
    // The expected path is built from the canonical root because the search returns it with
    // symbolic links resolved, and a temporary folder may lie behind one.
    for (const char* flag : {" Yes ", "ON"}) {
        env.set("KESTRAVA_PORTABLE_DATA", flag);
        EXPECT_EQ(kestrava::app_paths().data_dir(module), QFileInfo(root).canonicalFilePath() + "/kestrava/data");
    }
    EXPECT_TRUE(QFileInfo(root + "/kestrava/data").isDir());
    // Any value that is not one of the accepted words leaves portable mode off, so the override
    // applies again, even though the legacy folder now exists from the loop above.
    for (const char* flag : {"0", "false", "no", "y", ""}) {
        env.set("KESTRAVA_PORTABLE_DATA", flag);
        EXPECT_EQ(kestrava::app_paths().data_dir(module), tmp.filePath("override")) << flag;
    }
}

TEST_F(DataPathsTest, PortableModeBesideTheShippedExecutableStoresItsFiles)
{
    // The shipped program is a file named "kestrava" in its folder, where the legacy portable
    // path would need a folder of that name.
    const QString program = tmp.filePath("program");
    // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
    // and the E of "ELF" is one.
    write_text_file(program + "/kestrava", "\x7f"
                                           "ELF the executable");
    const auto& set = kestrava::app_paths().set();
    // "kestrava" is a file here, so "kestrava/data" could never be created below it; the lookup
    // answers with the sibling name "kestrava_data" instead.
    const QString folder = shared::portable_data_dir(set, program);
    EXPECT_EQ(folder, program + "/kestrava_data");
    EXPECT_TRUE(QDir().mkpath(folder));
    write_file_checked(folder + "/trade_journal.json", "{}");
    EXPECT_EQ(read_text_file(folder + "/trade_journal.json"), QByteArray("{}"));
    EXPECT_TRUE(QFileInfo(program + "/kestrava").isFile());

    // Where the program folder already holds the legacy data folder, it is still the one used.
    const QString older = tmp.filePath("older");
    QDir().mkpath(older + "/kestrava/data");
    EXPECT_EQ(shared::portable_data_dir(set, older), older + "/kestrava/data");
    // The shared set's own portable folder is "data" and never collides.
    EXPECT_EQ(shared::portable_data_dir(shared::shared_paths().set(), program), program + "/data");

    // Portable mode with the program file at the project root resolves to the new folder.
    env.set("KESTRAVA_PORTABLE_DATA", "1");
    const QString shipped = tmp.filePath("shipped");
    write_text_file(shipped + "/kestrava", "executable");
    const QString previous_cwd = QDir::currentPath();
    // data_dir() is called without a module path below, so the current folder is what leads the
    // search to the shipped tree.
    QDir::setCurrent(shipped);
    EXPECT_EQ(kestrava::app_paths().data_dir(), QFileInfo(shipped).canonicalFilePath() + "/kestrava_data");
    EXPECT_TRUE(QFileInfo(shipped + "/kestrava_data").isDir());
    QDir::setCurrent(previous_cwd);
}

// The system is passed in as an argument, so the Windows and macOS rules can be checked on any
// platform.
TEST_F(DataPathsTest, WindowsAndMacRoots)
{
    const auto& set = kestrava::app_paths().set();
    // Empty counts as unset, so the lookup moves on to APPDATA. Once that is unset as well, the
    // path is built from the home folder as AppData/Local.
    env.set("LOCALAPPDATA", "");
    env.set("APPDATA", "C:/Users/u/AppData/Roaming");
    EXPECT_EQ(shared::default_user_data_root(set, shared::OsKind::Windows),
              QString("C:/Users/u/AppData/Roaming/Kestrava"));
    env.unset("APPDATA");
    EXPECT_EQ(shared::default_user_data_root(set, shared::OsKind::Windows), home + "/AppData/Local/Kestrava");
    env.set("LOCALAPPDATA", "L:/local");
    EXPECT_EQ(shared::default_user_data_root(set, shared::OsKind::Windows), QString("L:/local/Kestrava"));
    EXPECT_EQ(shared::default_user_data_root(shared::shared_paths().set(), shared::OsKind::MacOs),
              home + "/Library/Application Support/Vantrelisk");
}

// A folder cannot be created where a file already stands. data_dir() still returns the configured
// path and leaves the file untouched, so a caller learns of the problem only when it uses the
// path.
TEST_F(DataPathsTest, FileInTheWayIsNotAnError)
{
    write_text_file(tmp.filePath("blocked"), "x");
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("blocked"));
    EXPECT_EQ(kestrava::app_paths().data_dir(), tmp.filePath("blocked"));
    EXPECT_TRUE(QFileInfo(tmp.filePath("blocked")).isFile());
}

TEST_F(DataPathsTest, CopyForwardTakesProjectRootFirstAndNeverOverwrites)
{
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("data"));
    write_text_file(root + "/trade_journal.json", "from-root");
    write_text_file(root + "/kestrava/data/trade_journal.json", "from-legacy");
    write_text_file(root + "/kestrava/data/dual_path_trax.json", "legacy-only");

    // data_path() returns the target inside the data folder and, when nothing is there yet, first
    // copies a legacy file to it. The file directly in the project root is tried before the one in
    // the legacy data folder, so "from-root" wins.
    const QString journal = kestrava::app_paths().data_path("trade_journal.json", module);
    EXPECT_EQ(journal, tmp.filePath("data") + "/trade_journal.json");
    EXPECT_EQ(read_text_file(journal), QByteArray("from-root"));
    EXPECT_EQ(read_text_file(kestrava::app_paths().data_path("dual_path_trax.json", module)),
              QByteArray("legacy-only"));

    // The data folder's own file wins over every candidate.
    write_text_file(journal, "mine");
    EXPECT_EQ(read_text_file(kestrava::app_paths().data_path("trade_journal.json", module)), QByteArray("mine"));
}

// The name passed to data_path() may also be a folder. The nested sub/b.csv shows that the copy
// goes down through all levels.
TEST_F(DataPathsTest, LegacyFolderIsCopiedAsWholeTree)
{
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("data"));
    write_text_file(root + "/kestrava/data/exports/a.csv", "a");
    write_text_file(root + "/kestrava/data/exports/sub/b.csv", "b");
    const QString exports = kestrava::app_paths().data_path("exports", module);
    EXPECT_EQ(read_text_file(exports + "/a.csv"), QByteArray("a"));
    EXPECT_EQ(read_text_file(exports + "/sub/b.csv"), QByteArray("b"));
}

TEST_F(DataPathsTest, MarkerStopsCopyForwardExceptInPortableMode)
{
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("data"));
    write_text_file(root + "/trade_journal.json", "legacy");
    const QString marker = kestrava::app_paths().disable_legacy_migration(module);
    EXPECT_EQ(marker, tmp.filePath("data") + "/.legacy_migration_disabled");
    EXPECT_EQ(read_text_file(marker), QByteArray("Legacy user-data migration disabled by app reset.\n"));
    EXPECT_EQ(kestrava::app_paths().disable_legacy_migration(module), marker);  // twice: same single marker
    // The marker's name starts with a dot, so QDir lists it on Unix only with the Hidden filter;
    // without it the count would be 0.
    EXPECT_EQ(QDir(tmp.filePath("data")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    EXPECT_TRUE(kestrava::app_paths().legacy_migration_disabled(module));
    // The path is still returned, but no file is copied to it; callers must expect a path to a
    // file that does not exist.
    EXPECT_FALSE(QFileInfo::exists(kestrava::app_paths().data_path("trade_journal.json", module)));

    // Portable: the data folder is the legacy folder; the marker there is ignored.
    env.set("KESTRAVA_PORTABLE_DATA", "1");
    write_text_file(root + "/kestrava/data/.legacy_migration_disabled", "x");
    // The marker just written lies in the folder now in use, yet copying stays enabled. The
    // journal in the project root is therefore copied into the legacy folder by the next call.
    EXPECT_FALSE(kestrava::app_paths().legacy_migration_disabled(module));
    EXPECT_EQ(read_text_file(kestrava::app_paths().data_path("trade_journal.json", module)), QByteArray("legacy"));
}

TEST_F(DataPathsTest, ProjectRootSearchAndSharedFallback)
{
    EXPECT_EQ(kestrava::app_paths().project_root(module), QFileInfo(root).canonicalFilePath());
    // Shared set: a start folder named "common" in a tree without "analyzer" falls back to its parent.
    const QString shared_module = tmp.filePath("lib/common/mod.cpp");
    write_text_file(shared_module, "x");
    EXPECT_EQ(shared::shared_paths().project_root(shared_module), QFileInfo(tmp.filePath("lib")).canonicalFilePath());
    // With "analyzer" present the root is the same folder as the fallback gave, so adding it must
    // not change the result.
    QDir().mkpath(tmp.filePath("lib/analyzer"));
    EXPECT_EQ(shared::shared_paths().project_root(shared_module), QFileInfo(tmp.filePath("lib")).canonicalFilePath());
    EXPECT_EQ(shared::shared_paths().legacy_data_dir(shared_module),
              QFileInfo(tmp.filePath("lib")).canonicalFilePath() + "/data");
}

TEST_F(DataPathsTest, ProjectRootSearchClimbsPastFoldersThatDoNotExist)
{
    // Every ancestor is visited, also above a module folder that is missing on this machine.
    const QString found = kestrava::app_paths().project_root(root + "/kestrava/gone/deeper/module.cpp");
    // Both sides are made canonical so that two spellings of one folder compare equal.
    // canonicalFilePath() is empty for a path that does not exist, so a wrong, missing root cannot
    // match.
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(root).canonicalFilePath());
}

TEST_F(DataPathsTest, TempDataPathCreatesItsParent)
{
    // Only the parent folders are made; the file itself is left for the caller to create.
    const QString path = kestrava::app_paths().temp_data_path("logs/x.log");
    EXPECT_EQ(path, tmp.filePath("tmp") + "/Kestrava/logs/x.log");
    EXPECT_TRUE(QFileInfo(tmp.filePath("tmp/Kestrava/logs")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DataPathsTest, PackagedBuildUsesExecutableFolder)
{
    // In packaged mode the module path no longer matters: the root is the folder of the running
    // executable, here the test program's own.
    shared::set_frozen_build_override(true);
    const QString exe_dir = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
    EXPECT_EQ(kestrava::app_paths().project_root(module), exe_dir);
    EXPECT_EQ(kestrava::app_paths().legacy_data_dir(module), exe_dir + "/kestrava/data");
    EXPECT_EQ(shared::shared_paths().legacy_data_dir(), exe_dir + "/data");
}

TEST_F(DataPathsTest, SettingsPathCopiesFirstExistingLegacyFileOnce)
{
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("data"));
    QDir().mkpath(tmp.filePath("legacy_folder"));
    write_text_file(tmp.filePath("second.json"), "{\"ui\": 2}");
    write_text_file(tmp.filePath("third.json"), "{\"ui\": 3}");
    // The candidates are tried in order. The missing file is skipped, and so is the folder, since
    // only a regular file counts; second.json is then copied and third.json is never reached.
    const QStringList legacy = {tmp.filePath("missing.json"), tmp.filePath("legacy_folder"),
                                tmp.filePath("second.json"), tmp.filePath("third.json")};

    const QString target = kestrava::resolve_settings_path("ui_settings.json", module, legacy);
    EXPECT_EQ(target, tmp.filePath("data") + "/ui_settings.json");
    EXPECT_EQ(read_text_file(target), QByteArray("{\"ui\": 2}"));

    write_text_file(tmp.filePath("second.json"), "changed");
    kestrava::resolve_settings_path("ui_settings.json", module, legacy);
    EXPECT_EQ(read_text_file(target), QByteArray("{\"ui\": 2}"));  // the data folder's file wins
}

TEST_F(DataPathsTest, SettingsPathRespectsMarkerAndShareSetFolder)
{
    env.set("KESTRAVA_DATA_DIR", tmp.filePath("data"));
    env.set("VANTRELAPP_DATA_DIR", tmp.filePath("shared"));
    write_text_file(tmp.filePath("old.json"), "old");
    // The marker is written to the app set's data folder only. The shared set has a folder of its
    // own without a marker, so the same legacy file is still copied there.
    kestrava::app_paths().disable_legacy_migration(module);
    const QString target = kestrava::resolve_settings_path("ui_settings.json", module, {tmp.filePath("old.json")});
    EXPECT_FALSE(QFileInfo::exists(target));

    // The variable hides the namespace of the same name from here on, but a name before :: is
    // looked up only among namespaces, types and templates, so shared::resolve_settings_path still
    // compiles.
    const QString shared = shared::resolve_settings_path("ui_settings.json", {}, {tmp.filePath("old.json")});
    EXPECT_EQ(shared, tmp.filePath("shared") + "/ui_settings.json");
    EXPECT_EQ(read_text_file(shared), QByteArray("old"));
}

}  // namespace
