/*
 * Checks the theme lookups against literal tables: the palette a key selects, whether the key
 * counts as dark, the roles and colour format of each offered palette, and the labels of the
 * choices. Palette and darkness come from two separate functions that treat blanks and empty keys
 * differently, so the tests state both answers for each key. The lookups are plain calls with no
 * state set up between tests.
 */
#include "shared/theme.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using shared::is_dark_theme;
using shared::theme_palette;

namespace {

struct PaletteCase {
    const char* key;
    // The eight offered themes have eight different backgrounds, so this one colour is enough to
    // tell which palette came back.
    const char* background;  // identifies the palette
    bool dark;
};

}  // namespace

TEST(ThemePalette, EveryKeyGivesItsPaletteAndDarkness)
{
    const PaletteCase cases[] = {
        {"dark_night", "#ece7dc", false},
        {"dark_slate", "#020617", true},
        {"dark_graphite", "#0f1216", true},
        {"dark_forest", "#0e1714", true},
        {"light_day", "#f3f4f6", false},
        {"light_warm", "#fdfcfb", false},
        {"light_ocean", "#edf4fb", false},
        {"light_sand", "#f8f4eb", false},
        // Unknown keys take the "News Paper" palette and are light; a leading blank is not
        // trimmed for the palette but is for the darkness test.
        {"sepia", "#ece7dc", false},
        {" dark_slate", "#ece7dc", true},
        // An empty key means the default theme for the palette, but is not dark.
        {"", "#0f1216", false},
        // Capitals are folded for both; only is_dark_theme trims blanks.
        {"DARK_SLATE", "#020617", true},
        {"Light_Sand", "#f8f4eb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(theme_palette(QString::fromLatin1(c.key)).value("background"), QString::fromLatin1(c.background));
        EXPECT_EQ(is_dark_theme(QString::fromLatin1(c.key)), c.dark);
    }
    EXPECT_TRUE(is_dark_theme("  Dark_Slate "));
    // Despite its key, dark_night is a light theme: its background is #ece7dc, the same one an
    // unknown key gets. Darkness therefore cannot be read off the "dark_" prefix.
    EXPECT_FALSE(is_dark_theme("dark_night"));
}

TEST(ThemePalette, EveryPaletteHasTheSeventeenRolesInOrder)
{
    // The list is compared as a whole, so a role that is added, dropped or moved in one palette
    // fails here until this list and the other palettes agree.
    const QStringList expected = {"background",
                                  "surface",
                                  "card",
                                  "border",
                                  "accent",
                                  "accent_hover",
                                  "text",
                                  "muted",
                                  "button_bg",
                                  "button_bg_hover",
                                  "button_text",
                                  "danger",
                                  "table_selection_bg",
                                  "table_selection_text",
                                  "row_up_bg",
                                  "row_down_bg",
                                  "row_highlight_text"};
    for (const auto& choice : shared::theme_choices()) {
        SCOPED_TRACE(choice.key.toStdString());
        const auto p = theme_palette(choice.key);
        EXPECT_EQ(p.roles(), expected);
        EXPECT_EQ(p.value("row_highlight_text"), p.value("text"));
        // The anchored pattern takes six lower-case hex digits: "#fff", "#FFFFFF" and a form with
        // alpha such as "#80ffffff" would all fail.
        for (const auto& [role, colour] : p.entries()) {
            EXPECT_TRUE(QRegularExpression("^#[0-9a-f]{6}$").match(colour).hasMatch()) << colour.toStdString();
        }
    }
}

TEST(ThemePalette, SpotColoursOfSeveralThemes)
{
    EXPECT_EQ(theme_palette("dark_graphite").value("accent"), "#5fa0ff");
    EXPECT_EQ(theme_palette("light_warm").value("table_selection_text"), "#3a2414");
    EXPECT_EQ(theme_palette("dark_forest").value("row_down_bg"), "#41242a");
    EXPECT_EQ(theme_palette("light_ocean").value("button_bg_hover"), "#08679d");
    EXPECT_EQ(theme_palette("dark_night").value("danger"), "#b84f4f");
}

TEST(ThemePalette, ReturnedMapIsACopy)
{
    auto p = theme_palette("dark_slate");
    // Overwriting one role and removing another covers both ways a caller could damage a shared
    // palette; the fresh lookups below must show neither change.
    p.set("background", "#000000");
    p.remove("accent");
    EXPECT_EQ(theme_palette("dark_slate").value("background"), "#020617");
    EXPECT_TRUE(theme_palette("dark_slate").contains("accent"));
}

TEST(ThemePalette, ChoicesInDialogOrder)
{
    QStringList labels;
    for (const auto& c : shared::theme_choices()) {
        labels << c.label;
    }
    // The order matters as well as the names, since QStringList compares position by position.
    EXPECT_EQ(labels, QStringList({"News Paper", "Dark Slate", "Dark Graphite", "Dark Forest", "Light Day",
                                   "Light Warm", "Light Ocean", "Light Sand"}));
}
