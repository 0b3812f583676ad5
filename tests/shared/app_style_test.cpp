/*
 * Builds the application style sheet as text for various themes, scales, rule sets and platforms,
 * and checks the rules in it. Two helpers take the text apart: one finds the body of a rule by its
 * exact selector, the other lists the selectors in order. Both depend on the generator's layout,
 * with the selector and opening brace on one line and declarations indented by four spaces, so a
 * change of formatting breaks these tests even where Qt would read the sheet the same way. Nothing
 * is applied to a widget.
 */
#include "shared/app_style.h"

#include "shared/theme.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using shared::AppStyleRules;
using shared::build_app_style_sheet;
using shared::UiSettings;

namespace {

// The application sheet's rule for every enabled editor.
const QString EDITOR_RULE = QStringLiteral(
    "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateTimeEdit, QDateEdit, QTimeEdit, QTextEdit, QPlainTextEdit");

// The declarations of the first rule whose selector is exactly `selector`.
QString rule_body(const QString& sheet, const QString& selector)
{
    // The brace and newline belong to the search text, so "QPushButton" can't match
    // "QPushButton:checked" or a longer selector that starts the same way.
    const QString head = selector + QStringLiteral(" {\n");
    qsizetype at = 0;
    while ((at = sheet.indexOf(head, at)) >= 0) {
        // The match must begin a line. Searching for "QTableWidget" thus passes over "QTableView,
        // QTableWidget {", where a space comes before it.
        if (at == 0 || sheet.at(at - 1) == QLatin1Char('\n')) {
            const qsizetype start = at + head.size();
            // Takes the text up to the next closing brace, including the last newline, which is
            // why whole-body comparisons in the tests end in "\n".
            return sheet.mid(start, sheet.indexOf(QLatin1Char('}'), start) - start);
        }
        // Steps past the rejected match; otherwise indexOf would find the same place again and the
        // loop would not end.
        at += head.size();
    }
    // A missing selector gives an empty string, so a check that looks for a declaration fails
    // instead of crashing.
    return QString();
}

QStringList selectors(const QString& sheet)
{
    QStringList out;
    // MultilineOption lets ^ and $ match at each line. A comma-separated selector list is captured
    // whole and counts as one rule.
    const QRegularExpression re(QStringLiteral("^(.+) \\{$"), QRegularExpression::MultilineOption);
    auto it = re.globalMatch(sheet);
    while (it.hasNext()) {
        out << it.next().captured(1);
    }
    return out;
}

// Expected sizes at one scale. The numbers in brackets are the pixel sizes at scale 1.0.
struct ScaleCase {
    double scale;
    int base, small, title;
    const char* push_padding;      // [6]px [12]px
    const char* radius8;           // [8]px
    const char* drop_down_width;   // [24]px
    const char* indicator_radius;  // [3]px
};

}  // namespace

TEST(AppStyle, SizesFollowTheScaleTruncated)
{
    // Sizes are cut off, not rounded: at 0.85 the radius is 8 * 0.85 = 6.8, giving 6px, and the
    // title is 16 * 0.85 = 13.6, giving 13. The small font stops at 8: 9 * 0.8 = 7.2 would give 7,
    // yet 8 is expected.
    const ScaleCase cases[] = {
        {1.0, 10, 9, 16, "6px 12px", "8px", "24px", "3px"},   {0.8, 8, 8, 12, "4px 9px", "6px", "19px", "2px"},
        {0.85, 8, 8, 13, "5px 10px", "6px", "20px", "2px"},   {1.25, 12, 11, 20, "7px 15px", "10px", "30px", "3px"},
        {1.4, 14, 12, 22, "8px 16px", "11px", "33px", "4px"},
    };
    for (const auto& c : cases) {
        // Adds the scale to failure messages, since all the cases share the same checks.
        SCOPED_TRACE(c.scale);
        const auto f = shared::app_style_font_sizes(c.scale);
        EXPECT_EQ(f.base, c.base);
        EXPECT_EQ(f.small, c.small);
        EXPECT_EQ(f.title, c.title);
        const QString sheet =
            build_app_style_sheet(UiSettings{"dark_graphite", c.scale}, AppStyleRules::Application, false);
        EXPECT_TRUE(rule_body(sheet, "QWidget").contains(QStringLiteral("font-size: %1pt;").arg(c.base)));
        EXPECT_TRUE(rule_body(sheet, "QLabel#eyebrowLabel").contains(QStringLiteral("font-size: %1pt;").arg(c.small)));
        EXPECT_TRUE(rule_body(sheet, "QLabel#titleLabel").contains(QStringLiteral("font-size: %1pt;").arg(c.title)));
        const QString push = rule_body(sheet, "QPushButton");
        EXPECT_TRUE(push.contains(QStringLiteral("padding: %1;").arg(c.push_padding))) << push.toStdString();
        EXPECT_TRUE(push.contains(QStringLiteral("border-radius: %1;").arg(c.radius8)));
        EXPECT_TRUE(rule_body(sheet, "QDateTimeEdit::drop-down, QDateEdit::drop-down, QTimeEdit::drop-down")
                        .contains(QStringLiteral("width: %1;").arg(c.drop_down_width)));
        EXPECT_TRUE(rule_body(sheet, "QCheckBox::indicator")
                        .contains(QStringLiteral("border-radius: %1;").arg(c.indicator_radius)));
        // Fixed widths stay unscaled.
        EXPECT_TRUE(rule_body(sheet, "QMainWindow::separator").contains("width: 1px;"));
    }
}

TEST(AppStyle, RuleOrderOfTheApplicationSheet)
{
    const QString sheet = build_app_style_sheet(UiSettings{}, AppStyleRules::Application, false);
    const QStringList got = selectors(sheet);
    // 34 rules of the application's own, 17 in the platform block, 8 for arrows and 1 for disabled
    // editors make 60. The check is fatal because the lines below use fixed indexes. Adding a rule
    // means updating this sum and perhaps those positions.
    ASSERT_EQ(got.size(), 34 + 17 + 8 + 1);  // eight draw the editors' arrows, one greys out disabled ones
    EXPECT_EQ(got.at(0), "QWidget");
    EXPECT_EQ(got.at(1), "QMainWindow::separator");
    EXPECT_EQ(got.at(2), "QMenuBar");  // platform block follows the second rule
    // Two rules and the 17-rule platform block come before it, so index 19 is the first rule after
    // the block.
    EXPECT_EQ(got.at(19), "QFrame#strategyRow");
    EXPECT_EQ(got.at(2 + 17 + 13), "QPushButton:checked, QPushButton[kind=\"secondary\"]:checked");
    // The ghost rules come after the checked rules so a checked ghost button keeps its look.
    EXPECT_LT(got.indexOf("QPushButton:checked, QPushButton[kind=\"secondary\"]:checked"),
              got.indexOf("QPushButton[kind=\"ghost\"]"));
    EXPECT_EQ(got.last(), "QDialog");
}

TEST(AppStyle, ColoursComeFromThePalette)
{
    const QString sheet = build_app_style_sheet(UiSettings{"light_warm", 1.0}, AppStyleRules::Application, false);
    // Compares the whole body, so an added, dropped or reordered declaration fails too, not just a
    // wrong colour.
    EXPECT_EQ(rule_body(sheet, "QWidget"), "    background-color: #fdfcfb;\n    color: #1f2933;\n"
                                           "    font-family: \"Segoe UI\", system-ui, -apple-system, sans-serif;\n"
                                           "    font-size: 10pt;\n");
    EXPECT_TRUE(rule_body(sheet, "QTableView::item:selected, QTableWidget::item:selected")
                    .contains("background-color: #ffd9bf;\n    color: #3a2414;"));
    EXPECT_EQ(rule_body(sheet, "QPushButton[kind=\"danger\"]"),
              "    background-color: #ef4444;\n    color: #ffffff;\n    border: none;\n");
    // Unknown themes fall back to the "News Paper" palette rather than failing.
    const QString unknown = build_app_style_sheet(UiSettings{"nope", 1.0}, AppStyleRules::Application, false);
    EXPECT_TRUE(rule_body(unknown, "QDialog").contains("#ece7dc"));
}

TEST(AppStyle, SameInputSameText)
{
    // A scale that yields fractions and a named theme; the two builds would differ if the text
    // depended on anything that varies between calls, such as hash order.
    const UiSettings s{"dark_forest", 1.15};
    EXPECT_EQ(build_app_style_sheet(s, AppStyleRules::Application, false),
              build_app_style_sheet(s, AppStyleRules::Application, false));
}

TEST(AppStyle, MacBlockAndFontFamily)
{
    const QString sheet = build_app_style_sheet(UiSettings{"dark_slate", 1.0}, AppStyleRules::Application, true);
    EXPECT_TRUE(rule_body(sheet, "QWidget").contains("\"SF Pro Text\", \"Helvetica Neue\", Arial, sans-serif"));
    EXPECT_EQ(rule_body(sheet, "QMenuBar"), "    background-color: transparent;\n    color: #e5e7eb;\n");
    EXPECT_TRUE(rule_body(sheet, "QMenu::item:selected").contains("background-color: #1f4f78;"));
    // At the same scale the other platforms get 6px 12px, so the padding shows which platform
    // block was used.
    EXPECT_TRUE(rule_body(sheet, "QPushButton").contains("padding: 5px 11px;"));
    EXPECT_FALSE(sheet.contains("QScrollBar"));
    EXPECT_FALSE(sheet.contains("QCheckBox::indicator"));
    // The mac block has 13 rules instead of 17; the remaining counts are the same as for the other
    // platforms.
    EXPECT_EQ(selectors(sheet).size(), 34 + 13 + 8 + 1);
}

TEST(AppStyle, SharedTwinHasTheSmallerRuleSet)
{
    const QString sheet = build_app_style_sheet(UiSettings{"dark_graphite", 1.0}, AppStyleRules::Shared, false);
    const QStringList got = selectors(sheet);
    // 17 own rules plus the 16-rule platform block (no drop-down rule).
    EXPECT_EQ(got.size(), 17 + 16);
    EXPECT_FALSE(sheet.contains("heroPanel"));
    EXPECT_FALSE(sheet.contains(":checked, QPushButton"));
    EXPECT_TRUE(rule_body(sheet, "QFrame#strategyRow").contains("background-color: #141a22;"));
    EXPECT_FALSE(rule_body(sheet, "QTableView, QTableWidget").contains("border"));
    // This list is shorter than EDITOR_RULE, with no date, time or plain text editors. It must be
    // spelled out in full because rule_body matches the entire selector.
    EXPECT_EQ(rule_body(sheet, "QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QTextEdit"),
              "    background-color: #141a22;\n    border: 1px solid #2a3442;\n"
              "    border-radius: 6px;\n    padding: 4px;\n");
}

TEST(AppStyle, ArrowRulesTakeTheThemesToneAndTheScale)
{
    // The tone picks the arrow image for a dark or light palette; the widths are the bracketed
    // sizes after scaling and truncation, for example 18 * 1.4 = 25.2, giving 25px.
    struct Case {
        const char* theme;
        double scale;
        const char* tone;
        const char* button_width;  // [18]px
        const char* arrow_width;   // [10]px
    };
    // The tone follows the palette, not the key's name: "dark_night" expects light-palette arrows.
    // An empty key and an unknown one also differ, the first giving the dark default and the
    // second the light "News Paper" fallback.
    const Case cases[] = {
        {"dark_graphite", 1.0, "on_dark", "18px", "10px"},
        {"dark_slate", 1.4, "on_dark", "25px", "14px"},
        {"dark_forest", 0.8, "on_dark", "14px", "8px"},
        {"", 1.0, "on_dark", "18px", "10px"},  // no theme key means Dark Graphite
        {"light_day", 1.0, "on_light", "18px", "10px"},
        {"light_sand", 1.4, "on_light", "25px", "14px"},
        {"dark_night", 1.0, "on_light", "18px", "10px"},  // "News Paper" is a light palette
        {"nope", 1.0, "on_light", "18px", "10px"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + " " + std::to_string(c.scale));
        const QString sheet = build_app_style_sheet(UiSettings{c.theme, c.scale}, AppStyleRules::Application, false);
        const QString up = rule_body(sheet, "QAbstractSpinBox::up-button");
        EXPECT_TRUE(up.contains("subcontrol-position: top right;"));
        EXPECT_TRUE(up.contains(QStringLiteral("width: %1;").arg(c.button_width))) << up.toStdString();
        EXPECT_TRUE(rule_body(sheet, "QAbstractSpinBox::down-button").contains("subcontrol-position: bottom right;"));
        // The exact selector keeps this apart from the ":disabled" rule below, which names a
        // different image.
        const QString up_arrow = rule_body(sheet, "QAbstractSpinBox::up-arrow");
        EXPECT_TRUE(up_arrow.contains(QStringLiteral("image: url(:/kestrava/style/arrow_up_%1.png);").arg(c.tone)))
            << up_arrow.toStdString();
        EXPECT_TRUE(up_arrow.contains(QStringLiteral("width: %1;").arg(c.arrow_width)));
        // The date pop-up's drop-down arrow is a spin box down-arrow too; combo boxes share it.
        EXPECT_TRUE(rule_body(sheet, "QAbstractSpinBox::down-arrow, QComboBox::down-arrow")
                        .contains(QStringLiteral("arrow_down_%1.png").arg(c.tone)));
        // Qt sets the :off state on an up-arrow when the spin box can't step up any further, so a
        // box at its maximum shows the same grey arrow as a disabled one. That image has no tone
        // in its name.
        EXPECT_TRUE(rule_body(sheet, "QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off")
                        .contains("arrow_up_disabled.png"));
    }
    // The shared twin keeps its smaller rule set.
    EXPECT_FALSE(build_app_style_sheet(UiSettings{}, AppStyleRules::Shared, false).contains("::up-arrow"));
}

TEST(AppStyle, DisabledEditorsTakeTheMutedToneInEveryTheme)
{
    const QStringList editors = {"QSpinBox", "QDoubleSpinBox", "QDateEdit", "QLineEdit", "QComboBox"};
    // Anchored at the line start with the four-space indent, so it picks up the text colour and
    // not "background-color". Only six-digit lower-case hex matches.
    const QRegularExpression colour(QStringLiteral("^    color: (#[0-9a-f]{6});$"),
                                    QRegularExpression::MultilineOption);
    // The remaining keys come from theme_choices(), so a newly added theme is checked without
    // editing this test.
    std::vector<QString> keys = {QString()};  // no theme key at all
    for (const auto& choice : shared::theme_choices()) {
        keys.push_back(choice.key);
    }
    for (const bool mac : {false, true}) {
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString() + (mac ? " mac" : ""));
            const QString sheet = build_app_style_sheet(UiSettings{key, 1.0}, AppStyleRules::Application, mac);
            const QStringList all = selectors(sheet);
            // Found by a fragment because the full selector list isn't fixed here.
            // "QDoubleSpinBox:disabled" does not contain the fragment, as no Q stands directly
            // before its "SpinBox".
            const auto rule =
                std::find_if(all.begin(), all.end(), [](const QString& s) { return s.contains("QSpinBox:disabled"); });
            // Fatal, because the iterator is dereferenced from here on.
            ASSERT_NE(rule, all.end());
            // Split into whole selectors so each editor is compared exactly; a plain substring
            // search could accept part of a longer name.
            const QStringList parts = rule->split(QStringLiteral(", "));
            for (const QString& editor : editors) {
                EXPECT_TRUE(parts.contains(editor + ":disabled")) << editor.toStdString();
            }
            const auto disabled = colour.match(rule_body(sheet, *rule));
            const auto enabled = colour.match(rule_body(sheet, "QWidget"));
            ASSERT_TRUE(disabled.hasMatch());
            ASSERT_TRUE(enabled.hasMatch());
            // The palette is looked up with the same key as the sheet, so the empty key also
            // checks that both resolve to the same default theme.
            EXPECT_EQ(disabled.captured(1), shared::theme_palette(key).value("muted"));
            // A palette whose muted colour equals its normal text colour would pass the check
            // above but leave disabled editors looking enabled.
            EXPECT_NE(disabled.captured(1), enabled.captured(1));
            // A greyed fill too, so a disabled value does not pass for a placeholder.
            const QRegularExpression fill(QStringLiteral("background-color: (#[0-9a-f]{6});"));
            const QString disabled_fill = fill.match(rule_body(sheet, *rule)).captured(1);
            // A failed match captures an empty string, which would differ from any enabled fill,
            // so the next check means something only once this one holds.
            EXPECT_FALSE(disabled_fill.isEmpty());
            EXPECT_NE(disabled_fill, fill.match(rule_body(sheet, EDITOR_RULE)).captured(1));
            // The enabled editor rule comes first, so the disabled one wins where both apply.
            EXPECT_LT(all.indexOf(EDITOR_RULE), all.indexOf(*rule));
        }
    }
}
