#include "kestrava/ui/journal/journal_table_model.h"

#include "base/parallel_slices.h"
#include "base/pool_task.h"
#include "base/values.h"
#include "kestrava/app/allocator_tuning.h"
#include "kestrava/journal/journal_cache.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"

#include <QBrush>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <utility>

namespace kestrava {

using trade::TradeRecord;

namespace {

// What a row's cells are worked out from: the trade, and what more than one cell or the row
// itself uses, worked out once.
struct JournalRowFacts {
    const TradeRecord& trade;
    QString strategy;
    journal::CurrentAndPnl current;
};

// One column of the table: its title, how its cells look, whether its texts repeat down a journal
// (days, sizes, strategies: the rows built together share one copy of each) and the text of its
// cell for a row: kept in the row, or worked out from the row's numbers each time it is shown.
// Short texts and numbers are centred; names of free length keep the default alignment.
struct JournalColumnSpec {
    JournalColumn column;
    const char* header;
    bool centred;
    bool muted;
    bool repeats;
    QString (*cell)(const JournalRowFacts&);  // null: shown from the numbers
    QString (*shown)(bool stock, const std::optional<double>& entry, const std::optional<double>& pnl);
};

QString opened_text(const JournalRowFacts& f)
{
    QString opened = f.trade.opened_at.left(16);
    opened.replace(QLatin1Char('T'), QLatin1Char(' '));
    return opened;
}

std::optional<double> entry_value(const TradeRecord& trade)
{
    if (trade.is_stock()) {
        return trade.stock_entry_price;
    }
    return trade.option_legs.empty() ? std::nullopt : journal::option_entry_value(trade);
}

QString entry_text(bool stock, const std::optional<double>& entry, const std::optional<double>&)
{
    return stock ? journal::fmt_price(entry) : journal::fmt_money(entry);
}

QString pnl_text(bool, const std::optional<double>&, const std::optional<double>& pnl)
{
    return journal::signed_money(pnl);
}

using Facts = JournalRowFacts;
using Col = JournalColumn;

// The columns in display order; a column is its enumerator and one line here.
// clang-format off
constexpr std::array<JournalColumnSpec, JOURNAL_COLUMN_COUNT> COLUMNS = {{
    {Col::Opened,     "Opened",     true,  false, true,  opened_text, nullptr},
    {Col::Symbol,     "Symbol",     false, false, false, [](const Facts& f) { return f.trade.symbol; }, nullptr},
    {Col::Type,       "Type",       true,  false, true,  [](const Facts& f) { return journal::journal_title_case(f.trade.asset_type); }, nullptr},
    {Col::Size,       "Size",       true,  true,  true,  [](const Facts& f) { return journal::trade_size_text(f.trade); }, nullptr},
    {Col::Strategy,   "Strategy",   false, false, true,  [](const Facts& f) { return f.strategy; }, nullptr},
    {Col::Expiration, "Expiration", true,  false, true,  [](const Facts& f) { return journal::trade_expiration_text(f.trade); }, nullptr},
    {Col::Status,     "Status",     true,  true,  true,  [](const Facts& f) { return journal::status_label(f.trade.status); }, nullptr},
    {Col::Entry,      "Entry",      true,  false, false, nullptr, entry_text},
    {Col::Current,    "Current",    true,  false, false, [](const Facts& f) { return f.current.text; }, nullptr},
    {Col::Pnl,        "P/L",        true,  false, false, nullptr, pnl_text},
}};
// clang-format on

constexpr bool columns_in_order()
{
    for (size_t i = 0; i < COLUMNS.size(); ++i) {
        if (column_index(COLUMNS[i].column) != static_cast<int>(i) ||
            (COLUMNS[i].cell == nullptr) == (COLUMNS[i].shown == nullptr)) {
            return false;
        }
    }
    return true;
}
static_assert(columns_in_order(),
              "the column table lists every column once, in the order of JournalColumn, with one kind of text");

constexpr int kept_text_count()
{
    int kept = 0;
    for (const JournalColumnSpec& column : COLUMNS) {
        kept += column.cell != nullptr ? 1 : 0;
    }
    return kept;
}
static_assert(kept_text_count() == JOURNAL_KEPT_TEXT_COUNT, "a row keeps the text of every column with a kept cell");

// Where a row keeps the text of a column with a kept cell: the kept columns before it.
constexpr size_t kept_slot(int column)
{
    size_t slot = 0;
    for (int c = 0; c < column; ++c) {
        slot += COLUMNS.at(static_cast<size_t>(c)).cell != nullptr ? 1 : 0;
    }
    return slot;
}

const JournalColumnSpec& spec(JournalColumn column)
{
    return COLUMNS.at(static_cast<size_t>(column_index(column)));
}

// From this many rows on, the memory of rows let go is handed back to the system.
constexpr size_t MANY_ROWS = 4096;

}  // namespace

std::optional<QColor> pnl_color(const std::optional<double>& value, bool is_dark)
{
    if (!value || *value == 0.0) {
        return std::nullopt;
    }
    if (*value > 0) {
        return QColor(is_dark ? "#46d08f" : "#0a7d12");
    }
    return QColor(is_dark ? "#ff6b7a" : "#b00020");
}

JournalRow journal_row_for_trade(const TradeRecord& trade)
{
    using namespace journal;
    JournalRow row;
    row.trade_id = trade.trade_id;
    row.status = trade::normalize_status(trade.status);
    row.asset_type = trade.asset_type;
    const QString strategy = trade.strategy_label();
    row.haystack = (trade.symbol + QLatin1Char(' ') + strategy + QLatin1Char(' ') + trade.company_name).toLower();

    const JournalRowFacts facts{trade, strategy, current_and_pnl(trade)};
    row.pnl = facts.current.pnl;
    row.entry = entry_value(trade);
    row.stock = trade.is_stock();
    for (const JournalColumnSpec& column : COLUMNS) {
        if (column.cell) {
            row.cells.at(kept_slot(column_index(column.column))) = column.cell(facts);
        }
    }
    return row;
}

namespace {

// The text of `row` in `column`, with `pnl` as its known P/L.
QString row_text(const JournalRow& row, JournalColumn column, const std::optional<double>& pnl)
{
    const JournalColumnSpec& s = spec(column);
    return s.shown ? s.shown(row.stock, row.entry, pnl) : row.cells.at(kept_slot(column_index(column)));
}

}  // namespace

QString JournalRow::cell(JournalColumn column) const
{
    return row_text(*this, column, pnl);
}

namespace {

// How many slices side by side make the rows of `count` records.
size_t row_slices(size_t count)
{
    // Below this many rows a helper thread costs more than it saves.
    constexpr size_t kRowsPerSlice = 250;
    constexpr size_t kMostSlices = 12;
    // One core is left to the GUI thread, which makes the window's widgets meanwhile.
    return base::list_slices(count, kRowsPerSlice, kMostSlices, 1);
}

// journal_row_for_trade with its repeated texts shared through `texts`: a long journal's rows
// would otherwise hold each day, size and strategy again.
JournalRow shared_row_for_trade(const TradeRecord& trade, JournalTextPool& texts)
{
    JournalRow row = journal_row_for_trade(trade);
    texts.share(row.status);
    texts.share_repeated(row.haystack);
    for (const JournalColumnSpec& column : COLUMNS) {
        if (column.repeats) {
            texts.share(row.cells.at(kept_slot(column_index(column.column))));
        }
    }
    return row;
}

// journal_row_for_trade of `count` records, record i being trade(i).
template <typename TradeAt>
std::vector<JournalRow> rows_in_slices(size_t count, TradeAt trade)
{
    std::vector<JournalRow> rows(count);
    // Each slice writes its own rows, its texts shared among them; a record's snapshots parse
    // once, under their own lock, whichever slice reads them first.
    base::run_list_slices(count, row_slices(count), [&](size_t, size_t begin, size_t end) {
        JournalTextPool texts;
        for (size_t i = begin; i < end; ++i) {
            rows[i] = shared_row_for_trade(trade(i), texts);
        }
    });
    return rows;
}

}  // namespace

std::vector<JournalRow> journal_rows_for_trades(const std::vector<TradeRecord>& trades)
{
    return rows_in_slices(trades.size(), [&trades](size_t i) -> const TradeRecord& { return trades[i]; });
}

std::vector<JournalRow> journal_rows_for_trades(const std::vector<std::shared_ptr<const TradeRecord>>& trades)
{
    return rows_in_slices(trades.size(), [&trades](size_t i) -> const TradeRecord& { return *trades[i]; });
}

QString JournalRowChanges::text(const JournalTableRows& shown, int row, int column) const
{
    const auto whole =
        std::lower_bound(rows.begin(), rows.end(), row,
                         [](const std::pair<int, JournalRow>& r, int wanted) { return r.first < wanted; });
    if (whole != rows.end() && whole->first == row) {
        return whole->second.cell(static_cast<JournalColumn>(column));
    }
    const auto cell = std::lower_bound(
        cells.begin(), cells.end(), std::make_pair(row, column),
        [](const Cell& c, const std::pair<int, int>& wanted) { return std::make_pair(c.row, c.column) < wanted; });
    if (cell != cells.end() && cell->row == row && cell->column == column) {
        return cell->text;
    }
    const JournalRow& old = shown.rows.at(static_cast<size_t>(row));
    const auto pnl =
        std::lower_bound(pnls.begin(), pnls.end(), row, [](const auto& p, int wanted) { return p.first < wanted; });
    return row_text(old, static_cast<JournalColumn>(column),
                    pnl != pnls.end() && pnl->first == row ? pnl->second : old.pnl);
}

std::optional<JournalRowChanges> journal_row_changes(const JournalTableRows& shown,
                                                     const std::vector<std::shared_ptr<const TradeRecord>>& before,
                                                     const std::vector<std::shared_ptr<const TradeRecord>>& after)
{
    const size_t count = after.size();
    if (before.size() != count || shown.rows.size() != count) {
        return std::nullopt;
    }
    for (size_t i = 0; i < count; ++i) {
        if (after[i] != before[i] && after[i]->trade_id != shown.rows[i].trade_id) {
            return std::nullopt;
        }
    }
    // A row depends on its record alone: a record the store still lends as it did has its row.
    const size_t slices = row_slices(count);
    std::vector<JournalRowChanges> parts(slices);
    base::run_list_slices(count, slices, [&](size_t slice, size_t begin, size_t end) {
        JournalRowChanges& out = parts[slice];
        JournalTextPool texts;
        for (size_t i = begin; i < end; ++i) {
            if (after[i] == before[i]) {
                continue;
            }
            const int r = static_cast<int>(i);
            JournalRow row = shared_row_for_trade(*after[i], texts);
            const JournalRow& old = shown.rows[i];
            if (row.status != old.status || row.asset_type != old.asset_type || row.haystack != old.haystack ||
                row.entry != old.entry || row.stock != old.stock) {
                out.rows.emplace_back(r, std::move(row));
                continue;
            }
            for (const JournalColumnSpec& column : COLUMNS) {
                if (!column.cell) {
                    continue;
                }
                const int c = column_index(column.column);
                QString& text = row.cells.at(kept_slot(c));
                if (text != old.cells.at(kept_slot(c))) {
                    out.cells.push_back({r, c, std::move(text)});
                }
            }
            if (row.pnl != old.pnl) {
                out.pnls.emplace_back(r, row.pnl);
            }
        }
    });
    JournalRowChanges changes = std::move(parts.front());
    for (size_t s = 1; s < parts.size(); ++s) {
        const auto append = [](auto& to, auto& from) { std::move(from.begin(), from.end(), std::back_inserter(to)); };
        append(changes.cells, parts[s].cells);
        append(changes.pnls, parts[s].pnls);
        append(changes.rows, parts[s].rows);
    }
    return changes;
}

JournalTableModel::JournalTableModel(QColor muted, bool is_dark, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::make_shared<JournalTableRows>()), muted_(std::move(muted)),
      is_dark_(is_dark)
{}

void JournalTableModel::set_trades(const std::vector<TradeRecord>& trades)
{
    set_rows(journal_rows_for_trades(trades));
}

JournalTableRows journal_table_rows(std::vector<JournalRow> rows)
{
    JournalTableRows table;
    table.rows = std::move(rows);
    const size_t count = table.rows.size();
    table.row_of_id.reserve(static_cast<qsizetype>(count));
    table.search.of_row.reserve(count);
    QHash<QString, quint32> text_ids;
    for (size_t i = 0; i < count; ++i) {
        const JournalRow& row = table.rows[i];
        if (!table.row_of_id.contains(row.trade_id)) {
            table.row_of_id.insert(row.trade_id, static_cast<int>(i));
        }
        auto text = text_ids.constFind(row.haystack);
        if (text == text_ids.constEnd()) {
            text = text_ids.insert(row.haystack, static_cast<quint32>(table.search.texts.size()));
            table.search.texts.push_back(row.haystack);
        }
        table.search.of_row.push_back(*text);
    }
    return table;
}

void JournalTableModel::set_rows(std::vector<JournalRow> rows)
{
    set_rows(journal_table_rows(std::move(rows)));
}

void JournalTableModel::set_rows(JournalTableRows rows)
{
    beginResetModel();
    // A long journal's rows are tens of thousands of small texts: freeing them here would hold the
    // GUI thread up for as long as building them did.
    auto old = std::exchange(rows_, std::make_shared<JournalTableRows>(std::move(rows)));
    ++generation_;
    const bool many = old->rows.size() >= MANY_ROWS;
    base::release_in_pool(std::move(old), many ? std::function<void()>(&return_free_memory) : nullptr);
    endResetModel();
}

bool JournalTableModel::apply_changes(quint64 generation, JournalRowChanges changes)
{
    if (generation != generation_) {
        return false;
    }
    beginResetModel();
    if (rows_.use_count() != 1) {
        // A reload still reads these rows on a pool thread: it keeps them as they are.
        rows_ = std::make_shared<JournalTableRows>(*rows_);
    } else {
        // The last other holder let go on its own thread; what it read comes before this write.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    std::vector<JournalRow>& rows = rows_->rows;
    // The replaced texts change places with the new ones and go with `changes`.
    for (JournalRowChanges::Cell& cell : changes.cells) {
        std::swap(rows.at(static_cast<size_t>(cell.row)).cells.at(kept_slot(cell.column)), cell.text);
    }
    for (const auto& [row, pnl] : changes.pnls) {
        rows.at(static_cast<size_t>(row)).pnl = pnl;
    }
    JournalSearchTexts& search = rows_->search;
    for (auto& [row, replaced] : changes.rows) {
        const auto at = static_cast<size_t>(row);
        std::swap(rows.at(at), replaced);
        // A row whose search text changed is searched by its new text, which the others share not.
        if (rows[at].haystack != search.texts.at(search.of_row.at(at))) {
            search.of_row[at] = static_cast<quint32>(search.texts.size());
            search.texts.push_back(rows[at].haystack);
        }
    }
    ++generation_;
    const bool many = changes.cells.size() + changes.rows.size() >= MANY_ROWS;
    base::release_in_pool(std::move(changes), many ? std::function<void()>(&return_free_memory) : nullptr);
    endResetModel();
    return true;
}

int JournalTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_->rows.size());
}

int JournalTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : JOURNAL_COLUMN_COUNT;
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_->rows.size())) {
        return {};
    }
    if (index.column() < 0 || index.column() >= JOURNAL_COLUMN_COUNT) {
        return {};
    }
    const JournalRow& row = rows_->rows[static_cast<size_t>(index.row())];
    const auto column = static_cast<JournalColumn>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return row.cell(column);
    case Qt::UserRole:
        // The first column carries the trade's id for the selection.
        return column == JournalColumn::Opened ? QVariant(row.trade_id) : QVariant();
    case Qt::TextAlignmentRole:
        return spec(column).centred ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::ForegroundRole:
        if (spec(column).muted) {
            return QBrush(muted_);
        }
        if (column == JournalColumn::Pnl) {
            if (const auto colour = pnl_color(row.pnl, is_dark_)) {
                return QBrush(*colour);
            }
        }
        return {};
    default:
        return {};
    }
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < JOURNAL_COLUMN_COUNT) {
        return QString::fromLatin1(COLUMNS.at(static_cast<size_t>(section)).header);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kestrava
