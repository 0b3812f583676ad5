/*
 * Pins how package names are built and read back. A product prefix is normalised, joined with
 * platform and version token into a file name, and resolved against a base address; the other way,
 * a pattern and a few readers take prefix and version out of a name, path or address. In the
 * tables, SCOPED_TRACE names the row that failed.
 */
#include "upd/package_names.h"

#include <gtest/gtest.h>

#include "support/scoped_env.h"

TEST(PackageNames, NormalizePrefix)
{
    // Letters are lower-cased, a run of other characters becomes one underscore, and underscores
    // at the ends go, so "  My App! " gives my_app. The accented first letter is dropped, leaving
    // cole_2, and when nothing is left the prefix is vt.
    const std::pair<QString, QString> cases[] = {
        {"Kestrava", "kestrava"},
        {"  My App! ", "my_app"},
        {"a--b", "a_b"},
        {"___", "vt"},
        {QString::fromUtf8("\xC3\x89"
                           "COLE 2"),
         "cole_2"},
        {"", "vt"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(upd::normalize_package_prefix(in), out);
    }
}

TEST(PackageNames, FilenamesAndAddresses)
{
    EXPECT_EQ(upd::build_filename("win", "0101058", "", "kestrava"), "kestrava_win_0101058.exe");
    EXPECT_EQ(upd::build_filename("win", "0101058"), "vt_win_0101058.exe");
    EXPECT_EQ(upd::build_filename("mac", "0101058", "", "kestrava"), "kestrava_mac_0101058.tar.gz");
    EXPECT_EQ(upd::build_filename("linux", "0101058", "", "kestrava"), "kestrava_linux_0101058.tar.gz");
    EXPECT_EQ(upd::build_filename("Win", "0101058", "", "kestrava"), "kestrava_Win_0101058.exe");
    // The dots are dropped and 1158 is padded to seven digits; a dotted version is not turned into
    // the 0101058 form.
    EXPECT_EQ(upd::build_filename("win", "1.1.58", "", "kestrava"), "kestrava_win_0001158.exe");
    // A suffix is trimmed and lower-cased, but no dot is added to it.
    EXPECT_EQ(upd::build_filename("win", "0101058", "EXE", "kestrava"), "kestrava_win_0101058exe");
    EXPECT_EQ(upd::build_filename("win", "0101058", " .ZIP ", "kestrava"), "kestrava_win_0101058.zip");

    // The name is resolved like a relative link: without a closing slash, the last part of the
    // base counts as a file and is replaced.
    EXPECT_EQ(upd::build_package_url("linux", "0101058", "https://h.test/updates/", "", "kestrava"),
              "https://h.test/updates/kestrava_linux_0101058.tar.gz");
    EXPECT_EQ(upd::build_package_url("linux", "0101058", "https://h.test/updates", "", "kestrava"),
              "https://h.test/kestrava_linux_0101058.tar.gz");

    EXPECT_EQ(upd::platform_suffixes("WIN"), QStringList{".exe"});
    EXPECT_EQ(upd::platform_suffixes("darwin"), QStringList{".exe"});
    EXPECT_EQ(upd::platform_suffixes(" Mac "), (QStringList{".tar.gz", ".zip"}));
    EXPECT_EQ(upd::current_platform_key(), "linux");
}

TEST(PackageNames, UpdateBaseUrlOverride)
{
    ScopedEnv env;
    env.unset("VT_UPDATES_BASE_URL");
    EXPECT_EQ(upd::update_base_url("VT_UPDATES_BASE_URL", "https://a.test/updates"), "https://a.test/updates");
    // The override is trimmed and given a closing slash, without which build_package_url would
    // replace its last folder.
    env.set("VT_UPDATES_BASE_URL", "  https://b.test/x  ");
    EXPECT_EQ(upd::update_base_url("VT_UPDATES_BASE_URL", "https://a.test/updates/"), "https://b.test/x/");
}

TEST(PackageNames, FilePatternTable)
{
    // Group 1 holds the version token of a win .exe, group 2 that of the other platforms; the
    // group that took no part reads as an empty string. Nothing may follow the suffix, so a name
    // ending in .exe.part does not match.
    const QRegularExpression re = upd::package_file_regex("kestrava");
    struct Case {
        const char* name;
        bool matches;
        const char* win_token;
        const char* unix_token;
    };
    const Case cases[] = {
        {"kestrava_win_0101058.exe", true, "0101058", ""},
        {"KESTRAVA_WIN_1158.EXE", true, "1158", ""},
        {"kestrava_mac_0101058.tar.gz", true, "", "0101058"},
        {"kestrava_linux_0101058.tgz", true, "", "0101058"},
        {"kestrava_win_0101058.zip", false, "", ""},
        {"kestrava_mac_0101058.exe", false, "", ""},
        {"kestrava_win_.exe", false, "", ""},
        {"kestrava_win_0101058.exe.part", false, "", ""},
        {"vt_win_0101058.exe", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = re.match(QString::fromLatin1(c.name));
        ASSERT_EQ(m.hasMatch(), c.matches);
        if (c.matches) {
            EXPECT_EQ(m.captured(1), QString::fromLatin1(c.win_token));
            EXPECT_EQ(m.captured(2), QString::fromLatin1(c.unix_token));
        }
    }
    // An empty prefix admits other words, but not one with an underscore inside.
    const QRegularExpression any = upd::package_file_regex("");
    EXPECT_TRUE(any.match("other7_linux_1.zip").hasMatch());
    EXPECT_FALSE(any.match("my_app_linux_1.zip").hasMatch());
}

TEST(PackageNames, PrefixAndVersionFromReferences)
{
    // Query and fragment are cut off before the name is read, and the prefix comes back in lower
    // case. One with an underscore or hyphen inside is not recognised and gives vt.
    const std::pair<const char*, const char*> prefixes[] = {
        {"https://h.test/updates/kestrava_win_0101058.exe?x=1#f", "kestrava"},
        {"C:\\Apps\\kestrava_win_0101058.exe", "kestrava"},
        {"KESTRAVA_WIN_1.exe", "kestrava"},
        {"my_app_win_0101058.exe", "vt"},
        {"My-App_win_1.exe", "vt"},
        {"https://h.test/updates/", "vt"},
        {"", "vt"},
    };
    for (const auto& [ref, prefix] : prefixes) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(upd::package_prefix_from_ref(QString::fromLatin1(ref)), QString::fromLatin1(prefix));
    }
    // The seven digits split as 2 + 2 + 3 and lose their leading zeros: 01 01 058 is 1.1.58.
    EXPECT_EQ(upd::version_from_package_name("kestrava_win_0101058.exe"), "1.1.58");
    EXPECT_EQ(upd::version_from_package_name("kestrava_mac_0101058.zip"), "1.1.58");
    EXPECT_EQ(upd::version_from_package_name("setup.exe"), "");
    EXPECT_EQ(upd::version_from_package_ref("https://h.test/updates/kestrava_win_0101058.exe"), "1.1.58");
    EXPECT_EQ(upd::version_from_package_ref("/tmp/kestrava_linux_0101030.tar.gz"), "1.1.30");
    EXPECT_EQ(upd::version_from_package_ref(""), "");
}
