#include "kestrava/journal/journal_readability.h"

#include "base/file_bytes.h"
#include "base/json_io.h"
#include "base/values.h"
#include "kestrava/journal/journal_cache.h"
#include "kestrava/journal/journal_file_reader.h"
#include "trade/trade_models.h"

#include <memory>

namespace kestrava {

std::optional<QString> journal_read_problem(const QString& path)
{
    // The journal as the store last read or wrote it, while the file is unchanged: the window
    // asking has read the store already, so the file is not read again. Otherwise a journal in
    // the store's own layout is read the store's fast way. Either can be read unless a trade in
    // it cannot be built, which the whole read below then names.
    if (const auto identity = journal_file_identity(path)) {
        const auto kept = JournalCache::instance().find(path, *identity);
        if (kept && kept->unbuildable.empty()) {
            return std::nullopt;
        }
    }
    if (const auto bytes_read = base::FileBytes::read(path)) {
        const std::shared_ptr<const base::FileBytes>& bytes = *bytes_read;
        const auto snapshot = read_journal_file_layout(bytes, bytes->text(), path);
        if (snapshot && (*snapshot)->unbuildable.empty()) {
            return std::nullopt;
        }
    }
    const base::FileResult<Json> read = base::read_json_file(path);
    if (read.missing()) {
        return std::nullopt;
    }
    if (!read) {
        return read.error().isEmpty() ? QStringLiteral("the file could not be read") : read.error();
    }
    const Json& document = *read;
    if (!document.is_object()) {
        return QStringLiteral("the file does not hold a journal object");
    }
    const auto it = document.find("trades");
    if (it == document.end() || !it->is_array()) {
        if (it != document.end() && !base::is_empty_value(*it)) {
            return QStringLiteral("its \"trades\" member is not a list");
        }
        return std::nullopt;
    }
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& item = (*it)[i];
        if (!item.is_object()) {
            continue;  // not a trade; readers pass over it
        }
        try {
            QStringList skipped_entries;
            trade::TradeRecord::from_dict(item, &skipped_entries);
        } catch (const std::exception& e) {
            return QStringLiteral("trade number %1 in it is damaged: %2").arg(i + 1).arg(QString::fromUtf8(e.what()));
        }
    }
    return std::nullopt;
}

}  // namespace kestrava
