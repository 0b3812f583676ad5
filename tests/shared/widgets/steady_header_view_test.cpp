/*
 * Compares the preferred size of a SteadyHeaderView with that of a plain QHeaderView while both
 * show the same model. A table of changes is applied one after another without a reset, so a size
 * remembered from before a change would show up as a difference after it. A second test puts the
 * header into a QTableView and checks that it behaves as the table's own does.
 */
#include "shared/widgets/steady_header_view.h"

#include <QFont>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A change of the model, which both headers see, or of a header, made on each.
struct Change {
    const char* name;
    // Says whether the change is made once or twice. The model is shared, so making a model change
    // for both headers would, for instance, remove two columns instead of one.
    bool of_model;
    std::function<void(QStandardItemModel&, QHeaderView&)> apply;
};

}  // namespace

// Through every change that can move a header's preferred size, and some that cannot, the header
// answers as a header of Qt's own over the same model answers.
TEST(SteadyHeaderView, AnswersAsAQtHeaderThroughEveryChange)
{
    QStandardItemModel model(3, 4);
    for (int c = 0; c < 4; ++c) {
        model.setHorizontalHeaderItem(c, new QStandardItem(QStringLiteral("Column %1").arg(c)));
    }
    // Declared after the model, so the page and its two headers are destroyed before the model
    // they show. Its style sheet reaches both headers alike.
    QWidget page;
    page.setStyleSheet(QStringLiteral("QHeaderView::section { padding: 2px 4px; }"));
    auto* steady = new shared::SteadyHeaderView(Qt::Horizontal, &page);
    auto* reference = new QHeaderView(Qt::Horizontal, &page);
    for (QHeaderView* header : {static_cast<QHeaderView*>(steady), reference}) {
        header->setModel(&model);
        header->ensurePolished();
    }
    // The order matters, as later steps build on earlier ones: section 0 is hidden while it
    // carries the 30 pixel font, and column 3 is removed while its 70 pixel high hint sets the
    // header's height. Both must let the preferred height fall again.
    const std::vector<Change> changes = {
        {"as made", false, [](QStandardItemModel&, QHeaderView&) {}},
        {"a section resized", false, [](QStandardItemModel&, QHeaderView& h) { h.resizeSection(1, 300); }},
        {"a resize mode", false,
         [](QStandardItemModel&, QHeaderView& h) { h.setSectionResizeMode(2, QHeaderView::Fixed); }},
        {"a text of two lines", true,
         [](QStandardItemModel& m, QHeaderView&) { m.setHeaderData(2, Qt::Horizontal, QStringLiteral("Two\nlines")); }},
        {"a larger font for one section", true,
         [](QStandardItemModel& m, QHeaderView&) {
             QFont big;
             big.setPixelSize(30);
             m.setHeaderData(0, Qt::Horizontal, big, Qt::FontRole);
         }},
        {"that section hidden", false, [](QStandardItemModel&, QHeaderView& h) { h.hideSection(0); }},
        {"and shown again", false, [](QStandardItemModel&, QHeaderView& h) { h.showSection(0); }},
        {"a size hint of its own", true,
         [](QStandardItemModel& m, QHeaderView&) {
             m.setHeaderData(3, Qt::Horizontal, QSize(40, 70), Qt::SizeHintRole);
         }},
        {"a column removed", true, [](QStandardItemModel& m, QHeaderView&) { m.removeColumn(3); }},
        {"a column added", true, [](QStandardItemModel& m, QHeaderView&) { m.insertColumn(1); }},
        {"the sort indicator", false,
         [](QStandardItemModel&, QHeaderView& h) {
             h.setSortIndicatorShown(true);
             h.setSortIndicator(1, Qt::DescendingOrder);
         }},
        {"the header's font", false,
         [](QStandardItemModel&, QHeaderView& h) {
             QFont font = h.font();
             font.setPixelSize(22);
             h.setFont(font);
         }},
        {"a style sheet of its own", false,
         [](QStandardItemModel&, QHeaderView& h) {
             h.setStyleSheet(QStringLiteral("QHeaderView::section { padding: 12px 4px; }"));
         }},
        {"the model reset to other columns", true,
         [](QStandardItemModel& m, QHeaderView&) {
             // Takes the header from four columns to none and then to two, with a label of two
             // lines among the new ones.
             m.clear();
             m.setHorizontalHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Realized\nP/L")});
         }},
    };
    for (const Change& change : changes) {
        change.apply(model, *steady);
        if (!change.of_model) {
            change.apply(model, *reference);
        }
        EXPECT_EQ(steady->sizeHint(), reference->sizeHint()) << change.name;
        // Nothing changed since the line above, so an answer that was kept must equal the one just
        // worked out.
        EXPECT_EQ(steady->sizeHint(), reference->sizeHint()) << change.name << ", asked again";
    }
}

TEST(SteadyHeaderView, StandsInForATablesOwnHeader)
{
    QStandardItemModel model(2, 2);
    QTableView table;
    // Installed before the model is set, so the table itself must hand the model on to the new
    // header; the count of 2 at the end shows that it did. A bare QHeaderView is neither clickable
    // nor highlighting, unlike the one a QTableView makes for itself, so the installation has to
    // turn both on.
    shared::SteadyHeaderView* header = shared::SteadyHeaderView::install_horizontal(&table);
    table.setModel(&model);
    EXPECT_EQ(table.horizontalHeader(), header);
    EXPECT_TRUE(header->sectionsClickable());
    EXPECT_TRUE(header->highlightSections());
    EXPECT_EQ(header->count(), 2);
}
