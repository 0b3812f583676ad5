#include "kestrava/journal/journal_strict_trade.h"

#include "base/json_io.h"
#include "base/json_layout.h"
#include "base/parallel_slices.h"
#include "base/text_format.h"
#include "trade/strict_record_cursor.h"
#include "trade/trade_record_tables.h"

#include "kestrava/app/app_logging.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>

namespace kestrava {
namespace {

// Depth of the file layout of a trade.
constexpr int TRADE_DEPTH = 2;
// The trade's members whose dictionaries no other trade repeats.
constexpr std::string_view OWN_DICTIONARIES[] = {"entry_snapshot", "live_snapshot"};

class StrictTradeReader : public trade::StrictRecordCursor {
public:
    StrictTradeReader(std::string_view text, size_t pos, const base::TextKeeper& owner, JournalTextPool& pool)
        : trade::StrictRecordCursor(text, pos, owner), pool_(pool)
    {}

    bool trade(trade::TradeRecord& t)
    {
        return trade::record_table::read_strict(*this, TRADE_DEPTH, trade::record_table::TRADE_TABLE, t);
    }

protected:
    // Identifiers are unique: sharing them would only cost a lookup each.
    QString ascii_text(std::string_view raw, trade::TextForm form) override
    {
        return form == trade::TextForm::Id ? trade::StrictRecordCursor::ascii_text(raw, form) : pool_.latin1(raw);
    }

    // An empty dictionary is no text to keep. A trade's market snapshots are its own (prices to the
    // last digit, times): only other dictionaries (payloads many entries repeat) are looked up in
    // the pool, which would otherwise hold one entry for each trade's snapshot until the read ends.
    base::SharedJson kept_dictionary(std::string_view text, int depth, std::string_view name) override
    {
        if (text == "{}") {
            return base::SharedJson();
        }
        if (std::find(std::begin(OWN_DICTIONARIES), std::end(OWN_DICTIONARIES), name) != std::end(OWN_DICTIONARIES)) {
            return base::SharedJson::from_file_text(owner_.of(text), text, depth);
        }
        return pool_.dictionary(owner_, text, depth);
    }

    void kept_texts(std::string_view text, QStringList& list) override { pool_.share(text, list); }

private:
    JournalTextPool& pool_;
};

}  // namespace

std::optional<trade::TradeRecord> read_strict_trade(std::string_view text, size_t& pos, const base::TextKeeper& owner,
                                                    JournalTextPool& pool)
{
    StrictTradeReader reader(text, pos, owner, pool);
    trade::TradeRecord t;
    if (!reader.trade(t)) {
        return std::nullopt;
    }
    pos = reader.pos();
    return t;
}

namespace {

// A trade's opening line: the layout writes no line break inside a text and indents deeper
// values further, so this starts a trade of the list and nothing else.
constexpr std::string_view TRADE_START = "\n    {\n";
// Below this a text is read on the calling thread alone.
constexpr size_t PARALLEL_TEXT = size_t{2} * 1024 * 1024;
// One reader per core, at most seven: on an eight-core machine one core stays with the window's
// own thread.
constexpr unsigned MAX_READERS = 7;
// The readers take the text in pieces of about this size, each the next one left, so that a reader
// the system holds back for a while leaves its share to the others instead of delaying them all.
constexpr size_t PIECE_TEXT = size_t{256} * 1024;

// The quick trades starting in text[from, to). Their settlement moments are left to the calling
// thread, which alone uses the time zone.
std::vector<QuickTrade> read_part(std::string_view text, size_t from, size_t to, const base::TextKeeper& owner,
                                  JournalTextPool& pool)
{
    std::vector<QuickTrade> out;
    const trade::BlankRecordStamps blank;
    for (size_t at = text.find(TRADE_START, from); at != std::string_view::npos && at < to;
         at = text.find(TRADE_START, at)) {
        const size_t begin = at + TRADE_START.size() - 2;  // the '{'
        size_t end = begin;
        if (auto t = read_strict_trade(text, end, owner, pool)) {
            auto stored = std::make_shared<StoredTrade>();
            stored->record = std::move(*t);
            stored->text = text.substr(begin, end - begin);
            stored->text_owner = owner.of(stored->text);
            out.push_back({begin, end, std::move(stored)});
            at = end;
        } else {
            at = begin;
        }
    }
    out.shrink_to_fit();  // kept until the caller has taken them all
    return out;
}

}  // namespace

QuickTrades::QuickTrades(std::vector<std::vector<QuickTrade>> pieces) : pieces_(std::move(pieces))
{
    for (const auto& piece : pieces_) {
        count_ += piece.size();
    }
}

QuickTrade* QuickTrades::take(size_t begin)
{
    while (piece_ < pieces_.size()) {
        std::vector<QuickTrade>& piece = pieces_[piece_];
        while (next_ < piece.size() && piece[next_].begin < begin) {
            piece[next_++].stored.reset();
        }
        if (next_ < piece.size()) {
            return piece[next_].begin == begin ? &piece[next_] : nullptr;
        }
        std::vector<QuickTrade>().swap(piece);
        ++piece_;
        next_ = 0;
    }
    return nullptr;
}

QuickTrades read_strict_trades(std::string_view text, size_t from, const base::TextKeeper& owner)
{
    const size_t size = text.size() > from ? text.size() - from : 0;
    const unsigned readers = base::text_slices(size, PARALLEL_TEXT, MAX_READERS);
    const size_t pieces = readers == 1 ? 1 : std::max<size_t>(readers, size / PIECE_TEXT);
    std::vector<std::vector<QuickTrade>> parts(pieces);
    std::vector<size_t> bounds(pieces + 1);
    for (size_t i = 0; i <= pieces; ++i) {
        bounds[i] = from + size * i / pieces;
    }
    std::atomic<size_t> next_piece{0};
    // A piece that fails (out of memory) only leaves its trades to the caller's whole read.
    const auto read = [&](unsigned) {
        JournalTextPool pool;  // one per reader: its texts stay in `text`, which outlives it
        for (size_t i = next_piece++; i < pieces; i = next_piece++) {
            try {
                parts[i] = read_part(text, bounds[i], bounds[i + 1], owner, pool);
            } catch (const std::exception& e) {
                get_logger("kestrava.trade_store")->warn("Quick journal read of a part failed: {}", e.what());
                parts[i].clear();
            }
        }
    };
    base::run_slices(readers, read);
    return QuickTrades(std::move(parts));
}

}  // namespace kestrava
