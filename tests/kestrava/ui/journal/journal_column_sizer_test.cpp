// The sizer measures through the delegate only the texts that may be the widest of their column.
// Its widths must be exactly those of measuring every sampled text through the delegate, under
// the program's style sheet, whatever the texts: equal advances, narrow and wide letters, spaces
// at the ends, line breaks, accents and scripts of other fonts.
#include "kestrava/ui/journal/journal_column_sizer.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "shared/widgets/elided_text.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QSet>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

// Every text of the column through the delegate, as the sizer measured before it sorted by advance.
int width_by_delegate(QTableView& table, const QAbstractItemModel& model, int column)
{
    QStyleOptionViewItem option;
    option.initFrom(table.viewport());
    option.font = table.font();
    option.fontMetrics = table.fontMetrics();
    option.widget = &table;
    option.features = QStyleOptionViewItem::HasDisplay;
    int width = table.horizontalHeader()->sectionSizeHint(column);
    for (int r = 0; r < model.rowCount(); ++r) {
        width = std::max(width, table.itemDelegate()->sizeHint(option, model.index(r, column)).width());
    }
    return std::min(width, shared::content_column_cap(&table));
}

// The options a table's delegate paints one of its cells with.
struct OpenDelegate : QStyledItemDelegate {
    static void options_of(QTableView& table, const QModelIndex& index, QStyleOptionViewItem* option)
    {
        option->initFrom(table.viewport());
        option->widget = &table;
        option->rect = table.visualRect(index);
        option->font = table.font();
        option->fontMetrics = table.fontMetrics();
        OpenDelegate delegate;
        delegate.initStyleOption(option, index);
    }
};

}  // namespace

TEST(JournalColumnSizer, WidthsAreThoseOfMeasuringEveryTextThroughTheDelegate)
{
    apply_app_style(qApp, UiSettings{});
    const std::vector<std::vector<QString>> columns = {
        // Digits of one advance: many texts tie for the widest.
        {"$1,234.56", "$2,345.67", "$9,999.99", "-$1,000.00", "$10.00", ""},
        // Fewer wide letters against more narrow ones.
        {"WWWW", "iiiiiiiiiiii", "MMMMM", "lllllllllllllll", "Iron Condor"},
        // Spaces at the ends and line breaks: the text of the largest advance is not the widest
        // laid out.
        {"AAPL            ", "AAPL!", "   MSFT"},
        {"Iron Condor\nIron Condor", "Iron Condors", "tab\there"},
        // Accents, kerning pairs and texts another font draws.
        {"Société Générale", "AVAVAVAV", "To Ty Te", "日本語のテキスト", "Ωμέγα"},
        // One text only, and none at all.
        {"Only"},
        {},
    };
    QStandardItemModel model(7, static_cast<int>(columns.size()) + 1);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        model.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("H%1").arg(c)));
        for (int r = 0; r < static_cast<int>(columns[c].size()); ++r) {
            model.setItem(r, c, new QStandardItem(columns[c][r]));
        }
    }
    const int stretch = static_cast<int>(columns.size());
    QTableView table;
    table.setModel(&model);
    auto* sizer = new JournalColumnSizer(&table, &model, stretch);
    table.ensurePolished();
    sizer->fit();
    for (int c = 0; c < stretch; ++c) {
        EXPECT_EQ(table.horizontalHeader()->sectionSize(c), width_by_delegate(table, model, c)) << "column " << c;
    }
}

TEST(JournalColumnSizer, AFitBeforeTheTableIsPolishedGivesTheWidthsOfItsStyleSheetFont)
{
    // The windows fit their tables while they make them, before the style sheet has reached
    // them; a large font makes every width differ from the default font's.
    apply_app_style(qApp, UiSettings{});
    QWidget page;
    page.setStyleSheet(QStringLiteral("QTableView { font-size: 21pt; }"));
    QStandardItemModel model(3, 3);
    const QString texts[] = {"$1,234.56", "Iron Condor", "AAPL", "-$10.00", "Bull Call Spread", "MSFT"};
    for (int i = 0; i < 6; ++i) {
        model.setItem(i % 3, i / 3, new QStandardItem(texts[i]));
    }
    auto* table = new QTableView(&page);
    table->setModel(&model);
    auto* sizer = new JournalColumnSizer(table, &model, 2);
    ASSERT_FALSE(table->testAttribute(Qt::WA_WState_Polished));
    sizer->fit();
    page.show();
    EXPECT_EQ(table->font().pointSize(), 21);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(table->horizontalHeader()->sectionSize(c), width_by_delegate(*table, model, c)) << "column " << c;
    }
}

// A window measures its rows' texts on another thread, in the font the table will have; the fit
// takes those measures only when they are of the table's font and row count.
TEST(JournalColumnSizer, TextsMeasuredOnAnotherThreadGiveTheSameWidthsAndStaleOnesAreNotUsed)
{
    apply_app_style(qApp, UiSettings{});
    const QStringList texts = {"$1,234.56", "Iron Condor", "AAPL  ", "-$10.00", "Bull Call Spread",
                               "MSFT",      "line\nbreak", "WWWW",   "iiii"};
    QStandardItemModel model(3, 4);
    for (int i = 0; i < texts.size(); ++i) {
        model.setItem(i % 3, i / 3, new QStandardItem(texts[i]));
    }
    const auto text_at = [&](int r, int c) { return model.item(r, c) ? model.item(r, c)->text() : QString(); };
    const auto fitted_widths = [&](const JournalColumnAdvances* measured) {
        QTableView table;
        table.setModel(&model);
        auto* sizer = new JournalColumnSizer(&table, &model, 3);
        table.ensurePolished();
        sizer->fit(measured);
        std::vector<int> widths;
        for (int c = 0; c < 3; ++c) {
            widths.push_back(table.horizontalHeader()->sectionSize(c));
            EXPECT_EQ(widths.back(), width_by_delegate(table, model, c)) << "column " << c;
        }
        return widths;
    };
    QTableView probe;
    probe.ensurePolished();
    const QFont font = JournalColumnSizer::detached_font(probe.font());
    const JournalColumnAdvances measured =
        std::async(std::launch::async, [&text_at, own = JournalColumnSizer::detached_font(font)]() mutable {
            JournalColumnAdvances done = JournalColumnSizer::measure(own, 3, 4, text_at);
            own = QFont();  // ends on the thread that measured with it
            return done;
        }).get();
    EXPECT_FALSE(measured.columns.at(1).advances.empty());
    EXPECT_EQ(measured.columns.at(0).laid_out_apart.size(), 1u);  // "AAPL  "
    EXPECT_EQ(measured.columns.at(2).laid_out_apart.size(), 1u);  // the line break
    const std::vector<int> own = fitted_widths(nullptr);
    EXPECT_EQ(fitted_widths(&measured), own);

    // Taken in a larger font, or over fewer rows than the table has: measured again.
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 3);
    EXPECT_EQ(fitted_widths(
                  std::make_unique<JournalColumnAdvances>(JournalColumnSizer::measure(larger, 3, 4, text_at)).get()),
              own);
    EXPECT_EQ(
        fitted_widths(std::make_unique<JournalColumnAdvances>(JournalColumnSizer::measure(font, 2, 4, text_at)).get()),
        own);
}

// The column that fills the rest never gets narrower than its title or its texts (up to the column
// cap), a selected row's included, whose cell the style sheet pads: in a narrow window the table
// scrolls sideways rather than cut "Iron Condor" to "Iron …". The other columns keep their own
// widths.
TEST(JournalColumnSizer, TheFillingColumnIsNeverNarrowerThanItsTitleOrItsTexts)
{
    struct Case {
        QString title;
        QStringList texts;
    };
    const Case cases[] = {
        {QStringLiteral("A Long Strategy Title"), {QStringLiteral("Iron Condor"), QStringLiteral("Long Stock")}},
        {QStringLiteral("Strategy"),
         {QStringLiteral("Iron Condor"), QStringLiteral("Bull Call Spread"), QStringLiteral("Long Stock")}},
    };
    for (const double scale : {1.0, 1.4}) {
        UiSettings ui;
        ui.scale = scale;
        apply_app_style(qApp, ui);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title.toStdString() + " at " + std::to_string(scale));
            const int rows = static_cast<int>(c.texts.size());
            QStandardItemModel model(rows, 3);
            model.setHorizontalHeaderLabels({QStringLiteral("Type"), c.title, QStringLiteral("Size")});
            for (int r = 0; r < rows; ++r) {
                model.setItem(r, 0, new QStandardItem(QStringLiteral("Option")));
                model.setItem(r, 1, new QStandardItem(c.texts[r]));
                model.setItem(r, 2, new QStandardItem(QStringLiteral("5")));
            }
            QTableView table;
            table.setModel(&model);
            table.setSelectionBehavior(QAbstractItemView::SelectRows);
            auto* sizer = new JournalColumnSizer(&table, &model, 1);
            table.ensurePolished();
            sizer->fit();
            QHeaderView* header = table.horizontalHeader();
            for (const int width : {80, 160, 1200, 120}) {
                SCOPED_TRACE(width);
                table.resize(width, 200);
                table.show();
                QApplication::processEvents();
                EXPECT_GE(header->sectionSize(1), width_by_delegate(table, model, 1));
                EXPECT_EQ(header->sectionSize(0), width_by_delegate(table, model, 0));
                EXPECT_EQ(header->sectionSize(2), width_by_delegate(table, model, 2));
                if (width >= 1200) {
                    // Room to spare: the column fills it.
                    EXPECT_EQ(header->length(), table.viewport()->width());
                }
                for (int r = 0; r < rows; ++r) {
                    const QModelIndex index = model.index(r, 1);
                    const int advance = table.fontMetrics().horizontalAdvance(c.texts[r]);
                    for (const bool selected : {false, true}) {
                        QStyleOptionViewItem option;
                        OpenDelegate::options_of(table, index, &option);
                        if (selected) {
                            option.state |= QStyle::State_Selected;
                        }
                        const QRect text = table.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &table);
                        EXPECT_GE(text.width(), advance) << c.texts[r].toStdString() << (selected ? " selected" : "");
                    }
                }
            }
        }
    }
    apply_app_style(qApp, UiSettings{});
}
