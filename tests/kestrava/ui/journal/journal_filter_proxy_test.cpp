#include "kestrava/ui/journal/journal_filter_proxy.h"
#include "kestrava/ui/journal/journal_table_model.h"

#include <QColor>
#include <QString>
#include <gtest/gtest.h>

#include <vector>

using namespace kestrava;

namespace {

JournalRow row(const char* id, const char* status, const char* type, const char* haystack)
{
    JournalRow r;
    r.trade_id = QString::fromLatin1(id);
    r.status = QString::fromLatin1(status);
    r.asset_type = QString::fromLatin1(type);
    r.haystack = QString::fromLatin1(haystack);
    return r;
}

std::vector<JournalRow> sample_rows()
{
    return {
        row("a", "open", "stock", "nvda long stock nvidia corp"),
        row("b", "closed", "option", "nvda iron condor nvidia corp"),
        row("c", "open", "option", "aapl iron condor apple inc"),
        row("d", "open", "option", "amd bull call spread advanced micro devices"),
        row("e", "closed", "stock", "nvdx long stock example holdings"),
        row("f", "open", "option", "qqq iron butterfly invesco qqq trust"),
    };
}

struct Filters {
    QString fixed, status, type, search;
};

// The rows a plain pass over every row accepts.
std::vector<QString> expected_ids(const std::vector<JournalRow>& rows, const Filters& f)
{
    std::vector<QString> ids;
    for (const JournalRow& r : rows) {
        const bool status_ok = !f.fixed.isEmpty() ? r.status == f.fixed : (f.status == "all" || r.status == f.status);
        if (status_ok && (f.type == "all" || r.asset_type == f.type) && r.haystack.contains(f.search)) {
            ids.push_back(r.trade_id);
        }
    }
    return ids;
}

std::vector<QString> shown_ids(const JournalFilterProxy& proxy, const JournalTableModel& model)
{
    std::vector<QString> ids;
    for (int v = 0; v < proxy.rowCount(); ++v) {
        const int source = proxy.source_row(v);
        ids.push_back(model.row_at(source).trade_id);
        EXPECT_EQ(proxy.proxy_row(source), v);
    }
    return ids;
}

// Typing, deleting back, typing elsewhere in the text, pasting and changing the other filters
// between keys: each step shows exactly the rows a pass over every row would.
TEST(JournalFilterProxy, EveryStepOfTypingShowsTheRowsOfAFullPass)
{
    JournalTableModel model(QColor(Qt::gray), false);
    model.set_rows(sample_rows());
    JournalFilterProxy proxy;
    proxy.setSourceModel(&model);

    const std::vector<Filters> steps = {
        {"", "all", "all", ""},
        {"", "all", "all", "n"},
        {"", "all", "all", "nv"},
        {"", "all", "all", "nvd"},
        {"", "all", "all", "nvda"},
        {"", "all", "all", "nvd"},   // deleted back
        {"", "all", "all", "nvdx"},  // another letter after a deletion
        {"", "all", "all", "nv"},
        {"", "all", "all", "v"},  // the start deleted: not inside any earlier search
        {"", "all", "all", "iron c"},
        {"", "all", "all", "iron co"},
        {"", "open", "all", "iron co"},  // another status between keys
        {"", "open", "all", "iron con"},
        {"", "open", "all", "iron co"},
        {"", "all", "all", "iron co"},  // the status back: rows it had hidden come back
        {"", "all", "option", "iron"},
        {"open", "closed", "all", "iron"},   // a fixed status overrides the chosen one
        {"", "all", "all", "condor apple"},  // pasted
        {"", "all", "all", "zzz"},
        {"", "all", "all", ""},
    };
    int resets = 0;
    QObject::connect(&proxy, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    for (const Filters& f : steps) {
        const std::vector<QString> before = shown_ids(proxy, model);
        const int resets_before = resets;
        const quint64 version_before = proxy.rows_version();
        proxy.set_filters(f.fixed, f.status, f.type, f.search);
        const std::vector<QString> expected = expected_ids(sample_rows(), f);
        const auto step = "status " + f.status.toStdString() + ", type " + f.type.toStdString() + ", search '" +
                          f.search.toStdString() + "'";
        EXPECT_EQ(shown_ids(proxy, model), expected) << step;
        // Only a step that changes the rows makes the view lay them out again.
        const bool changed = expected != before;
        EXPECT_EQ(resets - resets_before, changed ? 1 : 0) << step;
        EXPECT_EQ(proxy.rows_version() != version_before, changed) << step;
    }
}

// New rows (a reload) are searched whole, not among the rows of the old ones.
TEST(JournalFilterProxy, ReloadedRowsAreSearchedAfresh)
{
    JournalTableModel model(QColor(Qt::gray), false);
    model.set_rows(sample_rows());
    JournalFilterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.set_filters(QString(), "all", "all", "nv");
    proxy.set_filters(QString(), "all", "all", "nvd");

    std::vector<JournalRow> reloaded = sample_rows();
    reloaded.push_back(row("g", "open", "stock", "nvdq long stock new listing"));
    const quint64 version = proxy.rows_version();
    model.set_rows(reloaded);
    EXPECT_NE(proxy.rows_version(), version);
    EXPECT_EQ(shown_ids(proxy, model), expected_ids(reloaded, {"", "all", "all", "nvd"}));
    proxy.set_filters(QString(), "all", "all", "nvdq");
    EXPECT_EQ(shown_ids(proxy, model), (std::vector<QString>{"g"}));
}

// A reload that changes rows in place: a row whose search text changed is found by its new text
// alone, and the rows that shared its old text keep it.
TEST(JournalFilterProxy, RowsChangedInPlaceAreSearchedByTheirNewTexts)
{
    std::vector<JournalRow> rows = sample_rows();
    rows.push_back(row("g", "open", "stock", "nvda long stock nvidia corp"));  // row a's text again
    JournalTableModel model(QColor(Qt::gray), false);
    model.set_rows(rows);
    JournalFilterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.set_filters(QString(), "all", "all", "nvda long");
    ASSERT_EQ(shown_ids(proxy, model), (std::vector<QString>{"a", "g"}));

    JournalRowChanges changes;
    changes.rows.emplace_back(0, row("a", "open", "stock", "msft long stock microsoft corp"));
    ASSERT_TRUE(model.apply_changes(model.rows_generation(), std::move(changes)));
    rows[0].haystack = QStringLiteral("msft long stock microsoft corp");
    for (const QString search : {"nvda long", "msft", "long stock", "corp"}) {
        proxy.set_filters(QString(), "all", "all", search);
        EXPECT_EQ(shown_ids(proxy, model), expected_ids(rows, {"", "all", "all", search})) << search.toStdString();
    }
}

}  // namespace
