/*
 * Asks labels for their heightForWidth and compares the answers with those of an ordinary QLabel
 * given the same text and settings. The tests change one property after another on a living label
 * and ask again, so a height kept from before a change shows up as a mismatch. Expected heights
 * come from a reference label and not from fixed numbers, which lets the tests run with whatever
 * font the platform picks.
 */
#include "kestrava/ui/kit/steady_label.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString kRich = QStringLiteral("Take the same thesis and test it two ways: <b>stock vs options</b>. Allocate the "
                                     "same capital.<br><br><b>How much risk did each trade take?</b><br>Then dig deeper.");
const QString kLonger = kRich + QStringLiteral("<br><br>Use <b>Market Basket</b> to run the same analysis across "
                                               "twenty tickers at once, and compare the paths side by side.");

// The label against one laid out the usual way.
void expect_as_plain_label(const kestrava::SteadyLabel& label, const char* when)
{
    // The reference is built anew on each call, so it carries no height from an earlier state.
    // Style sheets and contents margins are not copied, and a caller that changes those must
    // compare in another way.
    QLabel plain(label.text());
    plain.setFont(label.font());
    plain.setTextFormat(label.textFormat());
    plain.setWordWrap(label.wordWrap());
    for (int round = 0; round < 2; ++round) {  // the second from memory
        for (const int width : {90, 160, 320, 640}) {
            EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << when << ", width " << width;
        }
    }
}

}  // namespace

TEST(SteadyLabel, AnswersAsALabelThroughChangesOfTextFormatWrapAndFont)
{
    kestrava::SteadyLabel label(kRich);
    label.setTextFormat(Qt::RichText);
    label.setWordWrap(true);
    expect_as_plain_label(label, "as made");
    // Agreement with the reference does not show that the height moved at all, so this value is
    // kept to prove that the longer text is taller.
    const int before = label.heightForWidth(160);

    label.setText(kLonger);
    expect_as_plain_label(label, "longer text");
    EXPECT_GT(label.heightForWidth(160), before);

    label.setWordWrap(false);
    expect_as_plain_label(label, "unwrapped");
    label.setWordWrap(true);

    QFont big = label.font();
    // A font sized in pixels reports a point size of -1, so the doubling relies on a font sized in
    // points.
    big.setPointSizeF(big.pointSizeF() * 2.0);
    label.setFont(big);
    expect_as_plain_label(label, "larger font");

    const int large = label.heightForWidth(320);
    label.setStyleSheet(QStringLiteral("font-size: 6pt;"));
    // The label is never shown, and a style sheet's font is applied when a widget is polished, so
    // the polish is forced before measuring.
    label.ensurePolished();
    // This case needs a reference of its own that carries the same style sheet.
    QLabel styled(label.text());
    styled.setTextFormat(Qt::RichText);
    styled.setWordWrap(true);
    styled.setStyleSheet(label.styleSheet());
    styled.ensurePolished();
    EXPECT_EQ(label.heightForWidth(320), styled.heightForWidth(320));
    EXPECT_LT(label.heightForWidth(320), large);

    // Only the top and bottom margins are set, so the text keeps its full width and its line
    // breaks. Taking away 20 above and 20 below must then lower the height by exactly 40.
    label.setContentsMargins(0, 20, 0, 20);
    label.setStyleSheet(QString());
    label.setFont(QFont());
    const int with_margins = label.heightForWidth(320);
    label.setContentsMargins(0, 0, 0, 0);
    EXPECT_EQ(label.heightForWidth(320), with_margins - 40);
}

namespace {

// The heights a label of Qt's own gives for the same text, font and margins.
void expect_heights_of_a_plain_text_label(const QLabel& label, const char* step)
{
    QLabel reference(label.text());
    reference.setTextFormat(Qt::PlainText);
    reference.setWordWrap(label.wordWrap());
    reference.setFont(label.font());
    // Margins and indent take width from the text and so can move its line breaks, which is why
    // they are copied along with the font.
    reference.setContentsMargins(label.contentsMargins());
    reference.setMargin(label.margin());
    reference.setIndent(label.indent());
    reference.setAlignment(label.alignment());
    // 160 and 90 are asked twice with other widths between, so an answer must still be right after
    // the label has worked out different ones.
    for (const int width : {90, 160, 400, 30, 160, 90}) {
        EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << step << " at " << width;
    }
}

}  // namespace

TEST(SteadyLabel, WrappedPlainTextHeightsFollowEveryChangeTheyDependOn)
{
    QWidget page;
    // The label is given the page as its parent and is used by reference, so the page has to
    // outlive that use.
    QLabel& label = *kestrava::wrapped_label(QStringLiteral("Review every entry, refresh current marks, and compare "
                                                            "plan versus outcome."),
                                             "subtitleLabel", &page);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps add up: each acts on the label as the ones before left it. The bold step works on
    // the doubled font, and wrapping is switched off last so that the earlier steps are measured
    // with wrapped text.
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
             // "Short." has too little text to wrap, so a longer text comes back before the font
             // grows.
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
        expect_heights_of_a_plain_text_label(label, step.name);
    }
}

TEST(SteadyLabel, AStyleSheetFontChangesTheHeights)
{
    QWidget page;
    QLabel* label = kestrava::wrapped_label(
        QStringLiteral("See what happens with the same money in a stock trade and an options trade side-by-side."),
        "subtitleLabel", &page);
    const int before = label->heightForWidth(120);
    // The font changes through the parent's sheet, with no setter called on the label, so the
    // label must notice it by itself. The selector matches the object name passed to
    // wrapped_label.
    page.setStyleSheet(QStringLiteral("QLabel#subtitleLabel { font-size: 30pt; }"));
    label->ensurePolished();
    EXPECT_GT(label->heightForWidth(120), before);
    // The reference has no style sheet. It can still match because the polished label's font()
    // already holds the 30pt size, and the helper copies that font.
    expect_heights_of_a_plain_text_label(*label, "style sheet font");
}
