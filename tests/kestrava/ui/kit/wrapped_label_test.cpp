/*
 * Puts a WrappedLabel through changes of text, font, margins, indent and wrapping, and after each
 * one compares its heights with a newly built QLabel that has the same settings. The label itself
 * lives through all the steps, so a height left over from an earlier state would differ from the
 * reference. A separate test changes the font from outside, through the parent's style sheet.
 */
#include "kestrava/ui/kit/wrapped_label.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The heights a label of Qt's own gives for the same text, font and margins.
void expect_heights_of_a_plain_label(const kestrava::WrappedLabel& label, const char* step)
{
    // The reference must copy whatever affects the height. A new property changed in the steps
    // below has to be copied here too, or the comparison would fail for the wrong reason.
    QLabel reference(label.text());
    reference.setTextFormat(Qt::PlainText);
    reference.setWordWrap(label.wordWrap());
    reference.setFont(label.font());
    reference.setContentsMargins(label.contentsMargins());
    reference.setMargin(label.margin());
    reference.setIndent(label.indent());
    reference.setAlignment(label.alignment());
    // The widths go down to 30 and come back to 160 and 90, which checks repeated questions as
    // well as first ones.
    for (const int width : {90, 160, 400, 30, 160, 90}) {
        EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << step << " at " << width;
    }
}

}  // namespace

TEST(WrappedLabel, HeightsFollowEveryChangeTheyDependOn)
{
    kestrava::WrappedLabel label(QStringLiteral("Review every entry, refresh current marks, and compare plan versus "
                                                "outcome."));
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Order matters, since no step undoes an earlier one: the margins add to the bold, doubled
    // font, and the step without wrapping comes after those that need wrapped lines.
    const Step steps[] = {
        {"as made", [] {}},
        {"longer text",
         [&] {
             label.setText(label.text() + QStringLiteral(" Audit exits, realized P/L, mistakes, and repeatable "
                                                         "patterns, once more and again."));
         }},
        {"shorter text", [&] { label.setText(QStringLiteral("Short.")); }},
        {"larger font",
         [&] {
             label.setText(QStringLiteral("Capture a stock or option setup with thesis, notes, and snapshot."));
             QFont font = label.font();
             font.setPointSize(font.pointSize() * 2);
             label.setFont(font);
         }},
        {"bold font",
         [&] {
             QFont font = label.font();
             font.setBold(true);
             label.setFont(font);
         }},
        {"contents margins", [&] { label.setContentsMargins(12, 4, 30, 4); }},
        {"margin", [&] { label.setMargin(9); }},
        {"indent", [&] { label.setIndent(25); }},
        {"no wrap", [&] { label.setWordWrap(false); }},
    };
    for (const Step& step : steps) {
        step.change();
        expect_heights_of_a_plain_label(label, step.name);
    }
}

TEST(WrappedLabel, AStyleSheetFontChangesTheHeights)
{
    QWidget page;
    kestrava::WrappedLabel* label = new kestrava::WrappedLabel(
        QStringLiteral("See what happens with the same money in a stock trade and an options trade side-by-side."),
        &page);
    // The name is set before the sheet, because the sheet's selector finds the label by it.
    label->setObjectName(QStringLiteral("subtitleLabel"));
    const int before = label->heightForWidth(120);
    page.setStyleSheet(QStringLiteral("QLabel#subtitleLabel { font-size: 30pt; }"));
    // Without a show, nothing else would be sure to apply the sheet's font before the next
    // measurement.
    label->ensurePolished();
    EXPECT_GT(label->heightForWidth(120), before);
    expect_heights_of_a_plain_label(*label, "style sheet font");
}
