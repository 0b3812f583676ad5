#include "kestrava/ui/journal/journal_filter_proxy.h"

#include "kestrava/ui/journal/journal_table_model.h"

#include <QStringMatcher>

namespace kestrava {

void JournalFilterProxy::setSourceModel(QAbstractItemModel* source)
{
    Q_ASSERT(source == nullptr || qobject_cast<JournalTableModel*>(source) != nullptr);
    beginResetModel();
    if (QAbstractItemModel* old = sourceModel(); old != nullptr) {
        disconnect(old, nullptr, this, nullptr);
    }
    QAbstractProxyModel::setSourceModel(source);
    narrowing_.clear();
    if (source != nullptr) {
        // The table model changes only by a reset (a reload); the visible rows follow in one.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            narrowing_.clear();
            rebuild();
            endResetModel();
        });
        connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    }
    rebuild();
    endResetModel();
}

void JournalFilterProxy::set_filters(const QString& fixed_status, const QString& status, const QString& type,
                                     const QString& search)
{
    if (fixed_status != fixed_status_ || status != status_ || type != type_) {
        narrowing_.clear();
    }
    fixed_status_ = fixed_status;
    status_ = status;
    type_ = type;
    search_ = search;
    std::vector<int> rows = rows_model() == nullptr ? std::vector<int>() : find_visible();
    if (rows == visible_) {
        // The view keeps its rows, its selection and its layout: nothing to redraw.
        return;
    }
    beginResetModel();
    show_rows(std::move(rows));
    endResetModel();
}

const JournalTableModel* JournalFilterProxy::rows_model() const
{
    return static_cast<const JournalTableModel*>(sourceModel());
}

bool JournalFilterProxy::passes_fixed_filters(const JournalRow& row) const
{
    if (!fixed_status_.isEmpty()) {
        if (row.status != fixed_status_) {
            return false;
        }
    } else if (status_ != QLatin1String("all") && row.status != status_) {
        return false;
    }
    return type_ == QLatin1String("all") || row.asset_type == type_;
}

std::vector<int> JournalFilterProxy::find_visible()
{
    const JournalTableModel* model = rows_model();
    // A row that holds a longer text holds every part of it: the rows of the longest kept search
    // inside this one are the only candidates. A search deleted back to an earlier one finds
    // that one's rows; the chain is cut behind the last search this one contains.
    while (!narrowing_.empty() && !search_.contains(narrowing_.back().search)) {
        narrowing_.pop_back();
    }
    if (!narrowing_.empty() && narrowing_.back().search == search_) {
        return narrowing_.back().rows;
    }
    // Which texts hold the search: among those that held the search it narrows, or all of them.
    const JournalSearchTexts& search_texts = model->search_texts();
    std::vector<char> holds(search_texts.texts.size(), 0);
    std::vector<quint32> texts;
    const QStringMatcher matcher(search_);
    const auto look_at = [&](quint32 text) {
        if (search_.isEmpty() || matcher.indexIn(search_texts.texts[text]) >= 0) {
            holds[text] = 1;
            texts.push_back(text);
        }
    };
    if (narrowing_.empty()) {
        for (quint32 text = 0, count = static_cast<quint32>(search_texts.texts.size()); text < count; ++text) {
            look_at(text);
        }
    } else {
        for (const quint32 text : narrowing_.back().texts) {
            look_at(text);
        }
    }
    const auto holds_search = [&](int r) { return holds[search_texts.of_row[static_cast<size_t>(r)]] != 0; };
    std::vector<int> rows;
    if (narrowing_.empty()) {
        for (int r = 0, count = model->row_count(); r < count; ++r) {
            if (holds_search(r) && passes_fixed_filters(model->row_at(r))) {
                rows.push_back(r);
            }
        }
    } else {
        for (const int r : narrowing_.back().rows) {
            if (holds_search(r)) {
                rows.push_back(r);
            }
        }
    }
    // Each entry holds at most the rows of the one before it; a very long chain keeps its widest.
    constexpr std::size_t MAX_KEPT = 64;
    if (narrowing_.size() >= MAX_KEPT) {
        narrowing_.erase(narrowing_.begin() + 1);
    }
    narrowing_.push_back({search_, rows, std::move(texts)});
    return rows;
}

void JournalFilterProxy::rebuild()
{
    show_rows(rows_model() == nullptr ? std::vector<int>() : find_visible());
}

void JournalFilterProxy::show_rows(std::vector<int> rows)
{
    ++rows_version_;
    visible_ = std::move(rows);
    const JournalTableModel* model = rows_model();
    proxy_of_.assign(model == nullptr ? 0 : static_cast<size_t>(model->row_count()), -1);
    for (size_t v = 0; v < visible_.size(); ++v) {
        proxy_of_[static_cast<size_t>(visible_[v])] = static_cast<int>(v);
    }
}

int JournalFilterProxy::proxy_row(int source_row) const
{
    if (source_row < 0 || source_row >= static_cast<int>(proxy_of_.size())) {
        return -1;
    }
    return proxy_of_[static_cast<size_t>(source_row)];
}

QModelIndex JournalFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column);
}

QModelIndex JournalFilterProxy::parent(const QModelIndex&) const
{
    return {};
}

int JournalFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int JournalFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || sourceModel() == nullptr ? 0 : sourceModel()->columnCount();
}

bool JournalFilterProxy::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !visible_.empty();
}

QModelIndex JournalFilterProxy::mapToSource(const QModelIndex& proxy_index) const
{
    if (!proxy_index.isValid() || proxy_index.model() != this || sourceModel() == nullptr) {
        return {};
    }
    return sourceModel()->index(source_row(proxy_index.row()), proxy_index.column());
}

QModelIndex JournalFilterProxy::mapFromSource(const QModelIndex& source_index) const
{
    if (!source_index.isValid() || source_index.model() != sourceModel()) {
        return {};
    }
    const int row = proxy_row(source_index.row());
    return row < 0 ? QModelIndex() : createIndex(row, source_index.column());
}

QVariant JournalFilterProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns are the model's own; the headers stay when no row is visible.
    if (orientation == Qt::Horizontal && sourceModel() != nullptr) {
        return sourceModel()->headerData(section, orientation, role);
    }
    return QAbstractProxyModel::headerData(section, orientation, role);
}

}  // namespace kestrava
