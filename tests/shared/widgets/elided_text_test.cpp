/*
 * Checks the helpers that keep long texts from widening windows: a label that cuts its text, a
 * column cap for tables, and a way to let a wrapped label shrink. Each test puts oversized text
 * into real widgets, shows them so that layout and painting run, and then measures widths and
 * reads back what was drawn. Cut texts must stay readable through a tool tip, so the last test
 * sends tool tip events and compares what a reader would see with the original, including texts
 * that resemble markup.
 */
#include "shared/widgets/elided_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

#include <gtest/gtest.h>

using shared::ElidedLabel;

namespace {

// One unbroken word: with no blank to wrap at, it can only be cut or force its widget wider.
const QString kLong = QString(3000, QLatin1Char('W'));

// The label Qt shows a tool tip in, once a tool tip event has reached `target` at `pos`.
QLabel* shown_tool_tip(QWidget* target, QPoint pos)
{
    // Sending the event directly skips the hover delay, so the tip can be looked up as soon as
    // sendEvent returns. The event needs both the widget's own position and the global one.
    QHelpEvent help(QEvent::ToolTip, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &help);
    if (!QToolTip::isVisible()) {
        return nullptr;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt keeps its tip label private, so it is found by its object name among the top-level
        // widgets. A null result means no tip is showing, and callers assert on it.
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible()) {
            return qobject_cast<QLabel*>(widget);
        }
    }
    return nullptr;
}

// The text a reader sees in the tool tip: the label's text as Qt lays it out.
QString read_as_shown(const QLabel* tip)
{
    // Follows QLabel's own choice: AutoText is drawn as rich text when it looks like markup.
    // Parsing the HTML gives back the visible characters, so an escaped "&lt;b&gt;" reads as "<b>"
    // here just as it does on screen.
    if (tip->textFormat() == Qt::RichText || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(tip->text()))) {
        QTextDocument document;
        document.setHtml(tip->text());
        return document.toPlainText();
    }
    QString text = tip->text();
    return text.remove(QChar(0x2060));  // the word joiner draws nothing
}

// Journal texts that look like markup; each is followed by enough text to be cut.
const char* const kMarkupTexts[] = {
    "<img src=\"file:///etc/passwd\">",  "<h1>Big</h1> note", "&lt;b&gt; escaped bold", "<b>AAPL</b>",
    "plain first\n<h1>second line</h1>",
};

}  // namespace

TEST(ElidedLabel, LongTextElidesAndKeepsTheFullTextAsToolTip)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* label = new ElidedLabel(kLong, &window);
    auto* other = new QLabel(QStringLiteral("P/L"), &window);
    layout->addWidget(label);
    layout->addWidget(other);
    // Tested before any resize: the label's 3000 characters must not count towards the least width
    // the window asks for.
    EXPECT_LT(window.minimumSizeHint().width(), 200);
    window.resize(300, 60);
    window.show();
    window.grab();  // paints offscreen
    EXPECT_LE(label->width(), 300);
    // The cut affects the drawing alone; text() still returns the whole string, which code reading
    // the label relies on.
    EXPECT_EQ(label->text(), kLong);
    EXPECT_TRUE(label->is_elided());
    EXPECT_TRUE(label->shown_text().endsWith(QChar(0x2026)));
    EXPECT_LT(label->shown_text().size(), 100);
    EXPECT_EQ(label->toolTip(), kLong);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // A text that fits is drawn whole and needs no tool tip.
    label->setText(QStringLiteral("AAPL"));
    // The grab repaints the label with the short text, after which the tip left from the long text
    // must be gone.
    window.grab();
    EXPECT_FALSE(label->is_elided());
    EXPECT_EQ(label->shown_text(), "AAPL");
    EXPECT_EQ(label->toolTip(), "");
}

TEST(ElidedLabel, TheCallersToolTipIsKeptAndLinesBecomeOne)
{
    ElidedLabel label(QStringLiteral("first line\nsecond line ") + kLong);
    label.setToolTip(QStringLiteral("Strategy name"));
    label.resize(150, 30);
    label.show();
    label.grab();
    EXPECT_TRUE(label.is_elided());
    EXPECT_EQ(label.toolTip(), "Strategy name");
    // The line break is drawn as a blank, so "first line\nsecond line" starts as "first line
    // second" on the single line.
    EXPECT_TRUE(label.shown_text().startsWith("first line second"));
}

TEST(KeepColumnsInView, ColumnsSizedToContentsStopAtTheCapAndTheStretchedOneFills)
{
    QTableWidget table(2, 4);
    table.setItem(0, 0, new QTableWidgetItem(kLong));
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("AAPL")));
    table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Long Call")));
    table.setItem(0, 2, new QTableWidgetItem(kLong));
    table.setItem(0, 3, new QTableWidgetItem(QStringLiteral("+$12.50")));
    QHeaderView* header = table.horizontalHeader();
    for (int c : {0, 1, 3}) {
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    shared::keep_columns_in_view(&table);
    table.resize(900, 300);
    table.show();
    QApplication::processEvents();

    // Asked for after the table has its final size and pending events have run, so the cap and the
    // section widths belong to the same layout.
    const int cap = shared::content_column_cap(&table);
    EXPECT_GT(cap, 100);
    EXPECT_LE(header->sectionSize(0), cap);
    // The cap is an upper bound and not a fixed width: a short text such as "Long Call" keeps its
    // column narrower.
    EXPECT_LT(header->sectionSize(1), cap);
    EXPECT_EQ(header->length(), table.viewport()->width());  // the stretched column takes the rest, no more
    EXPECT_EQ(table.textElideMode(), Qt::ElideRight);
}

TEST(KeepColumnsInView, AnExplicitCapAndTheLastSectionStretching)
{
    QTableWidget table(1, 3);
    table.setItem(0, 0, new QTableWidgetItem(kLong));
    table.setItem(0, 1, new QTableWidgetItem(kLong));
    table.setItem(0, 2, new QTableWidgetItem(kLong));
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table.horizontalHeader()->setStretchLastSection(true);
    shared::keep_columns_in_view(&table, 120);
    table.resize(700, 200);
    table.show();
    QApplication::processEvents();
    // Without the cap each of these columns would take the full width of 3000 letters and push the
    // last one out of view.
    EXPECT_LE(table.horizontalHeader()->sectionSize(0), 120);
    EXPECT_LE(table.horizontalHeader()->sectionSize(1), 120);
    EXPECT_LE(table.horizontalHeader()->length(), table.viewport()->width());
}

TEST(LetWrappedLabelShrink, ALongWordNoLongerWidensTheWindowAndOtherWordsStillWrap)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Current data unavailable: ") + kLong + QStringLiteral(" end"), &window);
    label->setWordWrap(true);
    layout->addWidget(label);
    EXPECT_GT(window.minimumSizeHint().width(), 10000);  // the long word sets the least width
    shared::let_wrapped_label_shrink(label);
    EXPECT_LT(window.minimumSizeHint().width(), 100);
    EXPECT_TRUE(label->wordWrap());
    window.resize(300, 200);
    window.show();
    QApplication::processEvents();
    EXPECT_LE(label->width(), 300);
    // The three lines are the words before the long one, the long word alone, and "end". A label
    // that had stopped wrapping would report the height of a single line.
    EXPECT_GE(label->heightForWidth(label->width()), 3 * label->fontMetrics().height());  // three lines
}

TEST(ElidedLabel, NamesGivenJustTheWidthTheyAskForAreDrawnWhole)
{
    for (const char* text : {"Apple Inc.", "Microsoft Corporation", "QQQ", "Invesco QQQ Trust, Series 1"}) {
        SCOPED_TRACE(text);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new ElidedLabel(QString::fromUtf8(text), &window);
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(10);
        // The font changes after construction, so the label must measure its size hint with the
        // new bold font; a width kept from the old one could cut the name.
        label->setFont(font);
        // Left alignment makes the layout give the label its size hint and not the full 600
        // pixels. With no spare room, a hint even slightly too small would show up as a cut name.
        layout->addWidget(label, 0, Qt::AlignLeft);
        window.resize(600, 60);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(label->width(), label->sizeHint().width());
        EXPECT_FALSE(label->is_elided()) << label->shown_text().toStdString();
        EXPECT_TRUE(label->toolTip().isEmpty());
    }
}

TEST(PlainToolTip, JournalTextsThatLookLikeMarkupAreShownAsTheyAre)
{
    // Qt::mightBeRichText looks for tags before the first line break only, so the sample with its
    // tag on the second line takes a different route from those that begin with one.
    for (const char* raw : kMarkupTexts) {
        const QString text = QString::fromUtf8(raw) + QStringLiteral(" ") + kLong.left(200);
        SCOPED_TRACE(raw);

        // An elided label (the home screen's Symbols card is one).
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* label = new ElidedLabel(text, &window);
        layout->addWidget(label);
        window.resize(200, 60);
        window.show();
        window.grab();
        ASSERT_TRUE(label->is_elided());
        // Both the stored tip and the text Qt finally shows must fail Qt's markup test, since the
        // tip label decides by that test how to draw.
        EXPECT_FALSE(Qt::mightBeRichText(label->toolTip()));
        QLabel* tip = shown_tool_tip(label, label->rect().center());
        ASSERT_NE(tip, nullptr);
        EXPECT_FALSE(Qt::mightBeRichText(tip->text()));
        EXPECT_EQ(read_as_shown(tip), text);
        QToolTip::hideText();

        // A table cell cut at the column cap.
        QTableWidget table(1, 2);
        table.setItem(0, 0, new QTableWidgetItem(text));
        table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("AAPL")));
        table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        shared::keep_columns_in_view(&table);
        table.resize(600, 200);
        table.show();
        QApplication::processEvents();
        const QRect cell = table.visualRect(table.model()->index(0, 0));
        // The event goes to the viewport because visualRect gives viewport coordinates; positions
        // relative to the table itself would be shifted by its headers.
        QLabel* cell_tip = shown_tool_tip(table.viewport(), cell.center());
        ASSERT_NE(cell_tip, nullptr);
        EXPECT_FALSE(Qt::mightBeRichText(cell_tip->text()));
        EXPECT_EQ(read_as_shown(cell_tip), text);
        QToolTip::hideText();
    }
}
