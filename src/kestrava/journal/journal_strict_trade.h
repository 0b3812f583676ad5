#pragma once
// The quick read of one trade whose text is exactly what the store writes for the record it
// holds: every member in the store's order, every text plain printable ASCII already in the form
// the record keeps it (trimmed, lower- or upper-cased as its field is), every number as the
// writer prints it, no member the record does not know. Such a trade is built straight from its
// text, without a JSON object per trade and without writing it again to compare, and its text is
// what the store would write. Any other trade is left to the whole reader.
#include "base/file_bytes.h"
#include "kestrava/journal/journal_cache.h"
#include "trade/trade_models.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrava {

// The record of the trade that text[pos] opens (its '{', written two levels deep), with its
// dictionaries kept as their text (in memory `owner` keeps alive; equal small ones share a copy of
// their own), or none when the trade is not
// in that exact form. On success `pos` is moved past the trade's closing brace; otherwise it is
// left as it was. Equal short texts share one copy through `pool`, which must not outlive `text`.
// Call under BlankRecordStamps: the record's stamps all come from the text.
std::optional<trade::TradeRecord> read_strict_trade(std::string_view text, size_t& pos, const base::TextKeeper& owner,
                                                    JournalTextPool& pool);

// A trade of the "trades" list read the quick way.
struct QuickTrade {
    size_t begin = 0;                     // its '{'
    size_t end = 0;                       // past its closing brace
    std::shared_ptr<StoredTrade> stored;  // its `due` not set yet
};

// The quick trades of a text in text order, as the readers left them: one list per piece of the
// text. The caller takes them in order (take()), and each piece's list is let go once passed, so
// that the lists never stand beside a second, merged copy at the end of a long journal's read.
class QuickTrades {
public:
    explicit QuickTrades(std::vector<std::vector<QuickTrade>> pieces);

    size_t size() const { return count_; }
    // The quick trade that begins at `begin`, or null; `begin` grows from call to call. A trade
    // passed over is dropped.
    QuickTrade* take(size_t begin);

private:
    std::vector<std::vector<QuickTrade>> pieces_;
    size_t count_ = 0;
    size_t piece_ = 0;
    size_t next_ = 0;  // in pieces_[piece_]
};

// The trades in text[from...] that start a line two levels deep and are in that exact form, read
// on a few threads at once for a large text, in text order. Nothing else about the text is
// checked: the caller walks the whole list and takes a quick trade only where one begins.
QuickTrades read_strict_trades(std::string_view text, size_t from, const base::TextKeeper& owner);

}  // namespace kestrava
