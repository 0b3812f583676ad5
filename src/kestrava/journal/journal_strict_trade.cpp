#include "kestrava/journal/journal_strict_trade.h"

#include "base/json_io.h"
#include "base/json_layout.h"
#include "base/parallel_slices.h"
#include "base/text_format.h"
#include "trade/strict_record_cursor.h"

#include "kestrava/app/app_logging.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <numeric>
#include <string>

namespace kestrava {
namespace {

// Depths of the file layout: a trade 2, its members 3, a leg or journal entry 4, their members 5.
constexpr int TRADE_DEPTH = 2;
constexpr int MEMBER_DEPTH = TRADE_DEPTH + 1;
constexpr int ITEM_DEPTH = TRADE_DEPTH + 2;
constexpr int ITEM_MEMBER_DEPTH = TRADE_DEPTH + 3;

class StrictTradeReader : public StrictRecordCursor {
public:
    StrictTradeReader(std::string_view text, size_t pos, const std::shared_ptr<const void>& owner,
                      JournalTextPool& pool)
        : StrictRecordCursor(text, pos), owner_(owner), pool_(pool)
    {}

    bool trade(TradeRecord& t)
    {
        const int d = MEMBER_DEPTH;
        if (!literal("{")) {
            return false;
        }
        first_ = true;
        if (!(text(d, "trade_id", TextForm::Id, t.trade_id) && text(d, "created_at", TextForm::Kept, t.created_at) &&
              text(d, "updated_at", TextForm::Kept, t.updated_at) &&
              text(d, "asset_type", TextForm::Choice, t.asset_type) && text(d, "symbol", TextForm::Symbol, t.symbol) &&
              text(d, "company_name", TextForm::Trimmed, t.company_name) && status(d, t.status) &&
              text(d, "opened_at", TextForm::Kept, t.opened_at) &&
              text(d, "closed_at", TextForm::Trimmed, t.closed_at) &&
              text(d, "strategy_template", TextForm::Trimmed, t.strategy_template) && tags(t.thesis_tags) &&
              text(d, "thesis_summary", TextForm::Trimmed, t.thesis_summary) &&
              dictionary(d, "thesis_payload", t.thesis_payload) &&
              text(d, "thesis_notes", TextForm::Trimmed, t.thesis_notes) &&
              text(d, "notes", TextForm::Trimmed, t.notes) && dictionary(d, "entry_snapshot", t.entry_snapshot) &&
              dictionary(d, "live_snapshot", t.live_snapshot) &&
              text(d, "stock_position_side", TextForm::Choice, t.stock_position_side) &&
              optional_real(d, "stock_quantity", t.stock_quantity) &&
              optional_real(d, "stock_entry_price", t.stock_entry_price) &&
              optional_real(d, "stock_exit_price", t.stock_exit_price) && real(d, "fees", t.fees) &&
              option_legs(MEMBER_DEPTH, "option_legs", t.option_legs) && entries(t.journal_entries))) {
            return false;
        }
        return line(TRADE_DEPTH) && literal("}");
    }

protected:
    // Identifiers are unique: sharing them would only cost a lookup each.
    QString ascii_text(std::string_view raw, TextForm form) override
    {
        return form == TextForm::Id ? StrictRecordCursor::ascii_text(raw, form) : pool_.latin1(raw);
    }

private:
    bool status(int depth, QString& out)
    {
        std::string_view raw;
        if (!key(depth, "status") || !base::scan_json_file_string(s_, p_, raw)) {
            return false;
        }
        // Only the canonical names read as themselves; synonyms and other spellings are folded.
        if (raw != ACTIVE_STATUS && raw != WATCHLIST_STATUS && raw != CLOSED_STATUS) {
            return false;
        }
        out = pool_.latin1(raw);
        return true;
    }

    // An empty dictionary, or a checked non-empty one kept as its text.
    bool dictionary(int depth, std::string_view name, base::SharedJson& out)
    {
        if (!key(depth, name) || p_ >= s_.size() || s_[p_] != '{') {
            return false;
        }
        if (literal("{}")) {
            out = base::SharedJson();
            return true;
        }
        const size_t begin = p_;
        if (!base::skip_json_file_value(s_, p_, depth)) {
            return false;
        }
        out = pool_.dictionary(owner_, s_.substr(begin, p_ - begin), depth);
        return true;
    }

    bool tags(QStringList& out)
    {
        const size_t begin = p_;
        if (!texts(MEMBER_DEPTH, "thesis_tags", TextForm::Tag, out)) {
            return false;
        }
        pool_.share(text_from(begin), out);
        return true;
    }

    bool entries(JournalEntryList& out)
    {
        const int d = ITEM_MEMBER_DEPTH;
        const bool read = list(MEMBER_DEPTH, "journal_entries", [&] {
            JournalEntryRecord entry;
            if (!object(ITEM_DEPTH, [&] {
                    return text(d, "entry_id", TextForm::Id, entry.entry_id) &&
                           text(d, "created_at", TextForm::Kept, entry.created_at) &&
                           text(d, "kind", TextForm::Choice, entry.kind) &&
                           text(d, "title", TextForm::Trimmed, entry.title) &&
                           text(d, "note", TextForm::Trimmed, entry.note) && dictionary(d, "payload", entry.payload);
                })) {
                return false;
            }
            out.push_back(std::move(entry));
            return true;
        });
        out.shrink_to_fit();  // kept for the record's life, as the legs
        return read;
    }

    const std::shared_ptr<const void>& owner_;
    JournalTextPool& pool_;
};

}  // namespace

std::optional<TradeRecord> read_strict_trade(std::string_view text, size_t& pos,
                                             const std::shared_ptr<const void>& owner, JournalTextPool& pool)
{
    StrictTradeReader reader(text, pos, owner, pool);
    TradeRecord t;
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
std::vector<QuickTrade> read_part(std::string_view text, size_t from, size_t to,
                                  const std::shared_ptr<const void>& owner, JournalTextPool& pool)
{
    std::vector<QuickTrade> out;
    const BlankRecordStamps blank;
    for (size_t at = text.find(TRADE_START, from); at != std::string_view::npos && at < to;
         at = text.find(TRADE_START, at)) {
        const size_t begin = at + TRADE_START.size() - 2;  // the '{'
        size_t end = begin;
        if (auto t = read_strict_trade(text, end, owner, pool)) {
            auto stored = std::make_shared<StoredTrade>();
            stored->record = std::move(*t);
            stored->text = text.substr(begin, end - begin);
            stored->text_owner = owner;
            out.push_back({begin, end, std::move(stored)});
            at = end;
        } else {
            at = begin;
        }
    }
    return out;
}

}  // namespace

std::vector<QuickTrade> read_strict_trades(std::string_view text, size_t from, const std::shared_ptr<const void>& owner)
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
    std::vector<QuickTrade> all = std::move(parts[0]);
    all.reserve(std::accumulate(parts.begin(), parts.end(), size_t{0},
                                [](size_t n, const std::vector<QuickTrade>& part) { return n + part.size(); }));
    for (size_t i = 1; i < pieces; ++i) {
        all.insert(all.end(), std::make_move_iterator(parts[i].begin()), std::make_move_iterator(parts[i].end()));
    }
    return all;
}

}  // namespace kestrava
