#pragma once
// Reading trades from a journal-shaped JSON file (or a bare array of trade objects), merging them
// into the stored trades by id, and normalising stored trades. Nothing here writes a file: the
// caller saves the result through the store.
#include <vector>

#include <QByteArray>
#include <QString>

#include "trade/trade_models.h"

namespace kestrava {

struct MergeResult {
    std::vector<trade::TradeRecord> trades;  // newest first
    int added = 0;
    int updated = 0;
    int skipped = 0;
    int total = 0;
};

struct CleanupResult {
    std::vector<trade::TradeRecord> trades;  // newest first
    int changed = 0;
    int total = 0;
};

// The trades of the JSON file at `path`, in file order. Throws FileOperationError (unreadable
// file, invalid UTF-8, invalid JSON, a "trades" member that is not a list) or the record reader's
// error.
std::vector<trade::TradeRecord> load_trades_from_json(const QString& path);

// The same for file content already read; `origin` names the source in error messages. A file in
// the journal store's own layout (every journal, backup and export of ours) is read the store's
// fast way; any other is read whole.
std::vector<trade::TradeRecord> trades_from_json_bytes(const QByteArray& bytes, const QString& origin);
// trades_from_json_bytes the whole way, for content the store's fast read has not taken.
std::vector<trade::TradeRecord> trades_from_whole_json(const QByteArray& bytes, const QString& origin);
// The JSON document of such content, checked as the whole read checks it before reading any trade:
// throws FileOperationError for a byte-order mark, invalid UTF-8, invalid JSON, or a "trades"
// member that is not a list.
Json import_json_document(const QByteArray& bytes, const QString& origin);

// Merges `incoming` into `existing` by trade id: an id already present (stored or earlier in the
// incoming list) is replaced in place, a new id is appended, an empty id is skipped.
MergeResult merge_trades(const std::vector<trade::TradeRecord>& existing,
                         const std::vector<trade::TradeRecord>& incoming);

// Normalised copies of every trade (symbol, status, asset type, thesis tags, missing company
// name); a copy that differs from its trade is stamped and counted as changed.
CleanupResult cleanup_normalize_trades(const std::vector<trade::TradeRecord>& trades);

}  // namespace kestrava
