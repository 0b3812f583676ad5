/*
 * Holds SteadyLabel to the answers of a plain QLabel, in heights for a width, size hints and drawn
 * pixels. The first tests change one label step by step, so a height remembered from before a
 * change would be caught. The later ones build a fresh pair of labels for every mix of text,
 * format, form and wrapping, and hand it to a check of sizes or of drawing. The reference is
 * always a real QLabel, so the expected numbers follow the fonts and style of the machine instead
 * of being written down here.
 */
#include "shared/widgets/steady_label.h"

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>

#include <gtest/gtest.h>

namespace {

const QString kRich =
    QStringLiteral("Take the same thesis and test it two ways: <b>stock vs options</b>. Allocate the "
                   "same capital.<br><br><b>How much risk did each trade take?</b><br>Then dig deeper.");
// Built from kRich, so it has to stay below it: constants of one file are initialized in the order
// they are written.
const QString kLonger = kRich + QStringLiteral("<br><br>Use <b>Market Basket</b> to run the same analysis across "
                                               "twenty tickers at once, and compare the paths side by side.");

// The label against one laid out the usual way.
void expect_as_plain_label(const shared::SteadyLabel& label, const char* when)
{
    // Made anew on every call, so it remembers nothing from earlier steps. Only the text, font,
    // format and wrapping are copied; a label with margins or a style sheet needs another
    // comparison, as the tests below make.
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
    shared::SteadyLabel label(kRich);
    label.setTextFormat(Qt::RichText);
    label.setWordWrap(true);
    expect_as_plain_label(label, "as made");
    // Kept for the check after the longer text: agreeing with a QLabel is not enough there, the
    // height must really have grown.
    const int before = label.heightForWidth(160);

    label.setText(kLonger);
    expect_as_plain_label(label, "longer text");
    EXPECT_GT(label.heightForWidth(160), before);

    label.setWordWrap(false);
    expect_as_plain_label(label, "unwrapped");
    label.setWordWrap(true);

    QFont big = label.font();
    // pointSizeF() is -1 for a font sized in pixels, so the doubling relies on a default font
    // sized in points.
    big.setPointSizeF(big.pointSizeF() * 2.0);
    label.setFont(big);
    expect_as_plain_label(label, "larger font");

    const int large = label.heightForWidth(320);
    // The sheet's font size wins over the doubled font set above, and ensurePolished() applies it
    // at once, since the label is never shown. The reference gets the same sheet in place of a
    // copied font.
    label.setStyleSheet(QStringLiteral("font-size: 6pt;"));
    label.ensurePolished();
    QLabel styled(label.text());
    styled.setTextFormat(Qt::RichText);
    styled.setWordWrap(true);
    styled.setStyleSheet(label.styleSheet());
    styled.ensurePolished();
    EXPECT_EQ(label.heightForWidth(320), styled.heightForWidth(320));
    EXPECT_LT(label.heightForWidth(320), large);

    label.setContentsMargins(0, 20, 0, 20);
    label.setStyleSheet(QString());
    label.setFont(QFont());
    // Measured with 20 pixels above and 20 below the text. The side margins are zero, so the lines
    // break alike with and without them, and dropping the margins must take off exactly 20 + 20 =
    // 40.
    const int with_margins = label.heightForWidth(320);
    label.setContentsMargins(0, 0, 0, 0);
    EXPECT_EQ(label.heightForWidth(320), with_margins - 40);
}

namespace {

// The heights a label of Qt's own gives for the same text, font and margins.
void expect_heights_of_a_plain_text_label(const QLabel& label, const char* step)
{
    // Takes over all that the steps of the next test alter: font, wrapping, both kinds of margin
    // and the indent. The format is fixed to plain text, so the helper suits only labels that show
    // plain text.
    QLabel reference(label.text());
    reference.setTextFormat(Qt::PlainText);
    reference.setWordWrap(label.wordWrap());
    reference.setFont(label.font());
    reference.setContentsMargins(label.contentsMargins());
    reference.setMargin(label.margin());
    reference.setIndent(label.indent());
    reference.setAlignment(label.alignment());
    // 160 and 90 come round again after other widths, so a height remembered for one width and
    // given for another would show.
    for (const int width : {90, 160, 400, 30, 160, 90}) {
        EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << step << " at " << width;
    }
}

}  // namespace

TEST(SteadyLabel, WrappedPlainTextHeightsFollowEveryChangeTheyDependOn)
{
    QWidget page;
    // The page is handed in as the parent and so owns the label; the reference stays good as long
    // as `page` lives.
    QLabel& label = *shared::wrapped_label(QStringLiteral("Review every entry, refresh current marks, and compare "
                                                          "plan versus outcome."),
                                           "subtitleLabel", &page);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);

    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // Steps pile up on the one label: the margins and the indent are tried with the doubled, bold
    // font still in place. Wrapping is switched off last, because the earlier steps are about
    // where lines break.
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
             // Replaces "Short.", which has no space to break at, so that a larger font can change
             // the number of lines as well as their height.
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
    QLabel* label = shared::wrapped_label(
        QStringLiteral("See what happens with the same money in a stock trade and an options trade side-by-side."),
        "subtitleLabel", &page);
    const int before = label->heightForWidth(120);
    // Set on the page and matched by object name, so the label itself receives no call that tells
    // it of a new font; it has to notice the change by way of the polishing.
    page.setStyleSheet(QStringLiteral("QLabel#subtitleLabel { font-size: 30pt; }"));
    label->ensurePolished();
    EXPECT_GT(label->heightForWidth(120), before);
    // The reference has no style sheet and learns the size only through label.font(), so the
    // sheet's 30 points must have arrived in the label's own font.
    expect_heights_of_a_plain_text_label(*label, "style sheet font");
}

namespace {

struct LabelForm {
    const char* name;
    std::function<void(QLabel&)> apply;
};

// A label of ours and a label of Qt's own with the same text, format and form, on one page.
struct LabelPair {
    // Must stay the first member: the labels are created with it as their parent, and members are
    // initialized in the order of declaration. It also deletes both labels when the pair goes.
    QWidget page;
    shared::SteadyLabel* steady;
    QLabel* reference;
    std::string where;

    LabelPair(const QString& text, Qt::TextFormat format, const LabelForm& form, bool wrap)
        : steady(new shared::SteadyLabel(text, &page)), reference(new QLabel(text, &page)),
          where(std::string(form.name) + (wrap ? ", wrapped: " : ", one line: ") + text.toStdString())
    {
        // The rule matches only labels named "styled", a name that just the last entry of kForms
        // gives. Other forms keep their plain box and font under the same page.
        page.setStyleSheet(QStringLiteral("QLabel#styled { padding: 3px 7px; border: 2px solid #808080; "
                                          "font-size: 15px; font-weight: bold; color: #2050c0; }"));
        for (QLabel* label : {static_cast<QLabel*>(steady), reference}) {
            label->setTextFormat(format);
            label->setWordWrap(wrap);
            // Applied last, on top of the format and the wrapping, and to both labels, so any
            // difference left comes from the label class.
            form.apply(*label);
        }
    }
};

// Every size a label of Qt's own answers with, for the same text, format and form.
void expect_sizes_of_a_qt_label(const QString& text, Qt::TextFormat format, const LabelForm& form, bool wrap)
{
    LabelPair pair(text, format, form, wrap);
    shared::SteadyLabel* steady = pair.steady;
    QLabel* reference = pair.reference;
    const std::string& where = pair.where;
    EXPECT_EQ(steady->sizeHint(), reference->sizeHint()) << where;
    EXPECT_EQ(steady->minimumSizeHint(), reference->minimumSizeHint()) << where;
    // Goes from no width at all to the largest a widget may have, then back to 90, which must give
    // the same answer as before the extremes.
    for (const int width : {0, 1, 30, 90, 160, 400, QWIDGETSIZE_MAX, 90}) {
        EXPECT_EQ(steady->heightForWidth(width), reference->heightForWidth(width)) << where << " at " << width;
    }
}

// Every check starts from a new LabelPair, so forms never add up. An entry must therefore set all
// that it needs itself, as the framed ones do with their line width or margin.
const LabelForm kForms[] = {
    {"as made", [](QLabel&) {}},
    {"right and top", [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignTop); }},
    {"centred", [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
    {"bottom", [](QLabel& l) { l.setAlignment(Qt::AlignLeft | Qt::AlignBottom); }},
    {"margin and indent",
     [](QLabel& l) {
         l.setMargin(5);
         l.setIndent(12);
     }},
    {"framed",
     [](QLabel& l) {
         l.setFrameStyle(QFrame::Box | QFrame::Plain);
         l.setLineWidth(2);
     }},
    {"framed with margin",
     [](QLabel& l) {
         l.setFrameStyle(QFrame::Panel | QFrame::Sunken);
         l.setMargin(3);
     }},
    {"contents margins", [](QLabel& l) { l.setContentsMargins(12, 4, 30, 9); }},
    {"least width of one, as a wrapped label that may shrink", [](QLabel& l) { l.setMinimumWidth(1); }},
    {"minimum width", [](QLabel& l) { l.setMinimumWidth(150); }},
    {"minimum size", [](QLabel& l) { l.setMinimumSize(40, 60); }},
    {"maximum width", [](QLabel& l) { l.setMaximumWidth(200); }},
    {"large bold font",
     [](QLabel& l) {
         QFont font = l.font();
         font.setPixelSize(22);
         font.setBold(true);
         l.setFont(font);
     }},
    {"style sheet box and font", [](QLabel& l) { l.setObjectName(QStringLiteral("styled")); }},
};

// The label drawn as a label of Qt's own draws the same text, format and form, at its preferred
// size and at sizes narrower, wider and taller than that.
void expect_drawn_as_a_qt_label(const QString& text, Qt::TextFormat format, const LabelForm& form, bool wrap)
{
    LabelPair pair(text, format, form, wrap);
    shared::SteadyLabel* steady = pair.steady;
    QLabel* reference = pair.reference;
    const std::string& where = pair.where;
    steady->ensurePolished();
    reference->ensurePolished();
    // Taken from the reference, and both labels are then resized to it, so a wrong hint from the
    // steady label cannot excuse a wrong drawing.
    const QSize preferred = reference->sizeHint();
    // With a preferred size of 100 x 20 the labels are drawn at 100 x 20, 51 x 40 and 160 x 45.
    // The narrow one makes text wrap or run out of room; the wide one leaves space that the
    // alignment has to share out.
    for (const QSize size : {preferred, QSize(preferred.width() / 2 + 1, preferred.height() * 2),
                             QSize(preferred.width() + 60, preferred.height() + 25)}) {
        for (QLabel* label : {static_cast<QLabel*>(steady), reference}) {
            label->resize(size);
        }
        // grab() renders a widget that was never shown, so no window appears. The images are
        // compared pixel by pixel, and a difference in size counts as a difference too.
        const QImage drawn = steady->grab().toImage();
        EXPECT_TRUE(drawn == reference->grab().toImage()) << where << " at " << size.width() << "x" << size.height();
    }
}

using LabelCheck = void (*)(const QString&, Qt::TextFormat, const LabelForm&, bool);

// `check` for each text, in each format, in every form, wrapped and not.
void in_every_form(const QStringList& texts, std::initializer_list<Qt::TextFormat> formats, LabelCheck check)
{
    for (const QString& text : texts) {
        for (const Qt::TextFormat format : formats) {
            // Fourteen forms, wrapped and not, make 28 checks for one text in one format. A new
            // form or text therefore multiplies the run time, above all for the drawing check,
            // which grabs two labels at three sizes.
            for (const LabelForm& form : kForms) {
                for (const bool wrap : {false, true}) {
                    check(text, format, form, wrap);
                }
            }
        }
    }
}

// Plain texts of every kind a label shows: short and long, line breaks, a carriage return, spaces
// at the ends, ampersands, a word too long to break, and typographic characters.
const QStringList kPlainTexts = {
    QStringLiteral("Open"),
    QStringLiteral("Capture a stock or option setup with thesis, notes, and market snapshot."),
    QStringLiteral("First line\nsecond, a longer line of its own\n\nafter a blank line"),
    QStringLiteral("Carriage\rreturn"),
    QStringLiteral("  leading and trailing spaces  "),
    QStringLiteral("P&L && more"),
    QStringLiteral("Supercalifragilisticexpialidocious-without-any-break-at-all and then words"),
    QStringLiteral("Closed P/L \u2026 +$2,278,389 \u2014 64% win rate"),
};

}  // namespace

TEST(SteadyLabel, RichTextIsDrawnAsAQtLabelDrawsItInEveryForm)
{
    const QStringList texts = {
        QStringLiteral("Spot: <b>$187.42</b>"),
        QStringLiteral("<span style=\"color:#0a7d32\">+1.25%</span> today, <i>7D</i> <b>-3.10%</b> over a week of "
                       "sessions, and a long tail of words to wrap"),
        QStringLiteral("First paragraph<br><br><b>Second, bold and longer than the first</b><br>third"),
        QStringLiteral("<a href=\"https://example.com/profile\">Company profile</a> and AT&amp;T"),
        QStringLiteral("<b>\u05E9\u05DC\u05D5\u05DD</b> \u05E2\u05D5\u05DC\u05DD, a name written right to left"),
    };
    // Five texts in one format give 5 x 28 = 140 checks, each at three sizes.
    in_every_form(texts, {Qt::RichText}, expect_drawn_as_a_qt_label);
    // Greyed out as a disabled label is.
    QWidget page;
    auto* steady = new shared::SteadyLabel(texts[0], &page);
    auto* reference = new QLabel(texts[0], &page);
    for (QLabel* label : {static_cast<QLabel*>(steady), reference}) {
        label->setTextFormat(Qt::RichText);
        label->setEnabled(false);
        // Each label follows its own hint here, so unequal hints would fail the comparison below
        // as well, through images of unequal size.
        label->resize(label->sizeHint());
    }
    EXPECT_TRUE(steady->grab().toImage() == reference->grab().toImage());
}

TEST(SteadyLabel, PlainTextIsDrawnAsAQtLabelDrawsItInEveryForm)
{
    in_every_form(kPlainTexts, {Qt::PlainText}, expect_drawn_as_a_qt_label);
}

TEST(SteadyLabel, PlainTextSizesAreThoseOfAQtLabelInEveryForm)
{
    const QStringList more = {
        QStringLiteral("01"),
        QStringLiteral("Use Kestrava to journal and review trades. If you want strategy analysis, paper trading, "
                       "guided learning, and in depth option trading training, try the sibling workspace."),
    };
    // Ten texts in all, so 280 checks, each covering two hints and eight widths. The two extra
    // texts are measured here but not drawn.
    in_every_form(kPlainTexts + more, {Qt::PlainText}, expect_sizes_of_a_qt_label);
}

// A rich text is laid out as a document of the label's own; a text given as automatic that reads
// as markup is one too, and one that does not is measured as plain text.
TEST(SteadyLabel, RichAndAutomaticTextSizesAreThoseOfAQtLabelInEveryForm)
{
    const QStringList texts = {
        QStringLiteral("Spot: <b>$187.42</b>"),
        QStringLiteral("Market Flag: <b>Regime Neutral | Composite 52</b>  |  Advisory \u2013"),
        QStringLiteral("<span style=\"color:#0a7d32\">+1.25%</span> today, <i>7D</i> <b>-3.10%</b> over a week of "
                       "sessions, and a long tail of words to wrap"),
        QStringLiteral("First paragraph<br><br><b>Second, bold and longer than the first</b><br>third"),
        QStringLiteral("<p>A paragraph</p><p style=\"margin-top:12px\">another with room above</p>"),
        QStringLiteral("<a href=\"https://example.com/profile\">Company profile</a>"),
        QStringLiteral("AT&amp;T &lt;not a tag&gt; in <b>bold</b>"),
        QStringLiteral("Automatic text that reads as plain, with no tags at all"),
    };
    // Both formats are tried on all eight texts. The last one, without tags, is thus laid out as a
    // document under RichText and as plain text under AutoText, each time against a QLabel given
    // the same format.
    in_every_form(texts, {Qt::RichText, Qt::AutoText}, expect_sizes_of_a_qt_label);
}
