/*
 * Checks a group of buttons that works as a one-of-many choice. Two helpers build numbered choices
 * and column options, and a recorder collects what selection_changed sends. The tests drive a
 * group by clicks and by set_current_value, then compare the selection, the signals and the
 * layout. The last test puts a group in a scrolled form and measures the height the style leaves
 * for the texts; it changes the style of the whole application, so it puts the default back at its
 * end.
 */
#include "kestrava/ui/settings/choice_buttons.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "shared/widgets/fit_scroll_area.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using kestrava::Choice;
using kestrava::ChoiceButtonGroup;
using kestrava::ChoiceButtonOptions;

namespace {

// Records every selection_changed value.
struct SelectionRecorder {
    explicit SelectionRecorder(ChoiceButtonGroup* group)
    {
        // The lambda holds this recorder's address and the connection has no context object, so it
        // lasts as long as the group. Keep the recorder where it was built, and let nothing change
        // the selection after it is gone.
        QObject::connect(group, &ChoiceButtonGroup::selection_changed, [this](const QString& v) { values << v; });
    }
    qsizetype count() const { return values.size(); }
    QStringList values;
};

// Label and value differ ("Label 0" and "v0"), so a test notices when one is returned in place of
// the other.
std::vector<Choice> pairs(int n)
{
    std::vector<Choice> out;
    for (int i = 0; i < n; ++i) {
        out.emplace_back(QStringLiteral("Label %1").arg(i), QStringLiteral("v%1").arg(i));
    }
    return out;
}

ChoiceButtonOptions columns(std::optional<int> c)
{
    ChoiceButtonOptions o;
    o.columns = c;
    return o;
}

}  // namespace

TEST(ChoiceButtonGroup, PlainTextsAreLabelAndValue)
{
    // No value is set here: a new group starts with its first button checked. The kind and the
    // height checked below are what a group gets without options.
    ChoiceButtonGroup group({"buy", "sell"});
    EXPECT_EQ(group.current_value(), "buy");
    EXPECT_EQ(group.current_text(), "buy");
    ASSERT_NE(group.button("sell"), nullptr);
    EXPECT_EQ(group.button("sell")->text(), "sell");
    EXPECT_EQ(group.button("sell")->property("kind").toString(), "secondary");
    EXPECT_TRUE(group.button("sell")->isCheckable());
    EXPECT_EQ(group.button("sell")->minimumHeight(), 30);
}

TEST(ChoiceButtonGroup, GridPlacement)
{
    struct Case {
        int count;
        std::optional<int> columns;
        int rows;
        int cols;
    };
    // Rows are the count divided by the columns, rounded up: 7 buttons in 3 columns need 3 rows,
    // the last holding one button.
    const Case cases[] = {{8, 2, 4, 2}, {7, 3, 3, 3}, {3, 1, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ChoiceButtonGroup group(pairs(c.count), nullptr, columns(c.columns));
        auto* grid = qobject_cast<QGridLayout*>(group.layout());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->rowCount(), c.rows);
        EXPECT_EQ(grid->columnCount(), c.cols);
        int row = -1, col = -1, rs = 0, cs = 0;
        // The last button shows that the grid fills row by row: of 7 buttons in 3 columns it has
        // index 6, so row 6 / 3 = 2 and column 6 % 3 = 0.
        grid->getItemPosition(grid->indexOf(group.button(QStringLiteral("v%1").arg(c.count - 1))), &row, &col, &rs,
                              &cs);
        EXPECT_EQ(row, (c.count - 1) / *c.columns);
        EXPECT_EQ(col, (c.count - 1) % *c.columns);
    }
    // No column count, zero and a negative one all give a single row; none of them may reach the
    // division above.
    for (std::optional<int> none : {std::optional<int>(), std::optional<int>(0), std::optional<int>(-2)}) {
        ChoiceButtonGroup row(pairs(3), nullptr, columns(none));
        EXPECT_NE(qobject_cast<QHBoxLayout*>(row.layout()), nullptr);
    }
}

TEST(ChoiceButtonGroup, ExclusiveSelectionAndSignal)
{
    ChoiceButtonGroup group(pairs(3));
    SelectionRecorder spy(&group);
    QStringList seen_current;
    // This receiver asks the group itself during the signal, which proves that the selection
    // changes before the signal goes out.
    QObject::connect(&group, &ChoiceButtonGroup::selection_changed, [&] { seen_current << group.current_value(); });

    group.button("v2")->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.values.at(0), "v2");
    EXPECT_EQ(seen_current, QStringList{"v2"});  // receivers already see the new value
    EXPECT_FALSE(group.button("v0")->isChecked());
    EXPECT_EQ(group.current_text(), "Label 2");

    // Clicking the checked button keeps it checked and emits nothing.
    group.button("v2")->click();
    EXPECT_TRUE(group.button("v2")->isChecked());
    EXPECT_EQ(spy.count(), 1);

    group.set_current_value(QString("v1"));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(group.current_value(), "v1");
    group.set_current_value(QString("v1"));
    EXPECT_EQ(spy.count(), 2);

    // Unknown, empty and absent values select the first button.
    group.set_current_value(QString("nope"));
    EXPECT_EQ(group.current_value(), "v0");
    EXPECT_EQ(spy.count(), 3);
    // Both calls resolve to the first button, which the unknown value has already checked, so the
    // count stays at 3.
    group.set_current_value(std::nullopt);
    group.set_current_value(QString());
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(group.button("nope"), nullptr);

    int checked = 0;
    for (int i = 0; i < 3; ++i) {
        checked += group.button(QStringLiteral("v%1").arg(i))->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(checked, 1);
}

TEST(ChoiceButtonGroup, EmptyGroupIsHarmless)
{
    ChoiceButtonGroup group({});
    EXPECT_EQ(group.current_value(), "");
    EXPECT_EQ(group.current_text(), "");
    group.set_current_value(QString("x"));
    EXPECT_EQ(group.button("x"), nullptr);
}

TEST(ChoiceButtonGroup, EmptyKindSetsNoProperty)
{
    ChoiceButtonOptions o;
    o.button_kind = "";
    o.min_height = 44;
    ChoiceButtonGroup group({"a", "b"}, nullptr, o);
    // An unset property and an empty one both read as an empty string; only isValid() tells them
    // apart.
    EXPECT_FALSE(group.button("a")->property("kind").isValid());
    EXPECT_EQ(group.button("b")->minimumHeight(), 44);
    o.button_kind = "ghost";
    ChoiceButtonGroup ghost({"a"}, nullptr, o);
    EXPECT_EQ(ghost.button("a")->property("kind").toString(), "ghost");
}

TEST(ChoiceButtonGroup, RepeatedValueKeepsFirstPosition)
{
    ChoiceButtonGroup group({Choice("First", "x"), Choice("Other", "y"), Choice("Second", "x")});
    EXPECT_EQ(group.button("x")->text(), "Second");
    // The first button (not in the map any more) is checked, so the first key is reported.
    EXPECT_EQ(group.current_value(), "x");
    // Start on "x", go to "y" and come back: the second click reaches the button labelled
    // "Second", since the later choice took over the value.
    SelectionRecorder spy(&group);
    group.button("y")->click();
    group.button("x")->click();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.values.at(1), "x");
    EXPECT_EQ(group.current_text(), "Second");
}

// A form in a page shorter than its content is laid out at its least height; the group's buttons
// still leave their texts the whole line height, one row or a grid, at UI size 1.0 and 1.4.
TEST(ChoiceButtonGroup, ASqueezedFormKeepsTheWholeTextHeight)
{
    for (const double scale : {1.0, 1.4}) {
        for (const std::optional<int> cols : {std::optional<int>(), std::optional<int>(2)}) {
            SCOPED_TRACE(scale);
            kestrava::UiSettings ui;
            ui.scale = scale;
            kestrava::apply_app_style(qApp, ui);
            QWidget window;
            auto* outer = new QVBoxLayout(&window);
            auto* page = new QWidget(&window);
            auto* form = new QFormLayout(page);
            auto* group =
                new ChoiceButtonGroup({{"Buy", "buy"}, {"Sell", "sell"}, {"Long", "long"}}, page, columns(cols));
            form->addRow(QStringLiteral("Action"), group);
            auto* note = new QTextEdit(page);
            // The note alone asks for 400 pixels in a window 200 high, so the page cannot fit and
            // the form gets no spare height to hide a button that is too low.
            note->setMinimumHeight(400);
            form->addRow(QStringLiteral("Note"), note);
            outer->addWidget(shared::make_fit_scroll_area(page, &window, "page"));
            window.resize(500, 200);
            window.show();
            QApplication::processEvents();
            for (QPushButton* button : group->findChildren<QPushButton*>()) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                // The contents rectangle is what remains for the text after the style has taken
                // its borders and padding, so a tall enough button can still fail here.
                const QRect text = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                EXPECT_GE(text.height(), button->fontMetrics().height()) << button->text().toStdString();
                EXPECT_GE(button->height(), 30);
            }
        }
    }
    // The style belongs to qApp and outlives this test; without this call later tests in the same
    // process would run at scale 1.4.
    kestrava::apply_app_style(qApp, kestrava::UiSettings{});
}
