#include "kestrava/journal/journal_file_reader.h"

#include "base/json_io.h"
#include "base/json_layout.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/journal/journal_strict_trade.h"
#include "trade/expiry_settlement.h"
#include "trade/trade_record_tables.h"

#include <array>
#include <unordered_set>
#include <vector>

namespace kestrava {

using trade::TradeRecord;

namespace {

const std::shared_ptr<spdlog::logger>& reader_logger()
{
    static const std::shared_ptr<spdlog::logger> logger = get_logger("kestrava.trade_store");
    return logger;
}

// The members of a trade and of a journal entry in the order the store writes them; a trade in any
// other order is not in the store's layout.
constexpr const auto& TRADE_KEYS = trade::record_table::TRADE_TABLE.keys;
constexpr const auto& ENTRY_KEYS = trade::record_table::ENTRY_TABLE.keys;
// The journal entries, whose payloads are kept as their text as the trade's dictionaries are.
constexpr size_t ENTRIES = trade::record_table::first_of_shape(trade::record_table::TRADE_TABLE,
                                                               trade::record_table::Shape::RecordsKeepingUnreadable);

// Depths of the file layout: the document 0, the "trades" list 1, a trade 2, its members 3, a
// journal entry 4 and its members 5.
constexpr int TRADE_DEPTH = 2;

enum class TradeScan { Read, NotOurs };

// A record's dictionaries kept as their text.
using TradeDictionaries = trade::record_table::DictionarySlots<decltype(trade::record_table::TRADE_TABLE)>;
using EntryDictionaries = trade::record_table::DictionarySlots<decltype(trade::record_table::ENTRY_TABLE)>;

// A trade as scanned: its plain members as values, its dictionaries as text.
struct ScannedTrade {
    Json plain = Json::object();
    TradeDictionaries dictionaries;
    std::vector<EntryDictionaries> entry_dictionaries;  // per entry object, in order
};

class TradeScanner : public base::JsonFileCursor {
public:
    TradeScanner(std::string_view text, base::TextKeeper owner) : JsonFileCursor(text), owner_(std::move(owner)) {}

    // A non-empty dictionary at the cursor kept as its text.
    bool is_dictionary_text() const { return at('{') && p_ + 1 < s_.size() && s_[p_ + 1] != '}'; }

    bool dictionary_text(int depth, std::optional<base::SharedJson>& out)
    {
        std::string_view text;
        if (!value_text(depth, text)) {
            return false;
        }
        out = base::SharedJson::from_file_text(owner_.of(text), text, depth);
        return true;
    }

    // The name of the member at the cursor (its quoted text, escapes read).
    bool member_name(std::string& name)
    {
        const size_t begin = p_;
        std::string_view raw;
        if (!base::scan_json_file_string(s_, p_, raw)) {
            return false;
        }
        name = base::parse_checked_file_value(text_from(begin)).get<std::string>();
        return true;
    }

    // `"key": ` for the expected key on its own line.
    bool member_key(int depth, std::string_view key)
    {
        return line(depth) && literal("\"") && literal(key) && literal("\": ");
    }

    TradeScan trade(ScannedTrade& out)
    {
        if (!literal("{")) {
            return TradeScan::NotOurs;
        }
        auto& members = static_cast<Json::object_t::Container&>(out.plain.get_ref<Json::object_t&>());
        members.reserve(TRADE_KEYS.size());
        const int depth = TRADE_DEPTH + 1;
        for (size_t k = 0; k < TRADE_KEYS.size(); ++k) {
            const std::string_view key = TRADE_KEYS[k];
            if ((k > 0 && !literal(",")) || !member_key(depth, key)) {
                return TradeScan::NotOurs;
            }
            if (trade::record_table::TRADE_TABLE.shapes[k] == trade::record_table::Shape::Dictionary &&
                is_dictionary_text()) {
                if (!dictionary_text(depth, out.dictionaries[k])) {
                    return TradeScan::NotOurs;
                }
                continue;
            }
            if (k == ENTRIES && at('[')) {
                Json entries = Json::array();
                if (!journal_entries(entries, out.entry_dictionaries)) {
                    return TradeScan::NotOurs;
                }
                members.emplace_back(std::string(key), std::move(entries));
                continue;
            }
            std::string_view text;
            if (!value_text(depth, text)) {
                return TradeScan::NotOurs;
            }
            members.emplace_back(std::string(key), base::parse_checked_file_value(text));
        }
        return line(TRADE_DEPTH) && literal("}") ? TradeScan::Read : TradeScan::NotOurs;
    }

private:
    // The list of journal entries at the cursor: entry objects without their payloads (kept as
    // text in `payloads`, one element per entry object), other elements as they are.
    bool journal_entries(Json& entries, std::vector<EntryDictionaries>& payloads)
    {
        const int list_depth = TRADE_DEPTH + 1;
        ++p_;  // '['
        if (literal("]")) {
            return true;
        }
        while (true) {
            if (!line(list_depth + 1)) {
                return false;
            }
            if (at('{')) {
                Json entry = Json::object();
                payloads.emplace_back();
                if (!journal_entry(entry, payloads.back())) {
                    return false;
                }
                entries.push_back(std::move(entry));
            } else {
                std::string_view text;
                if (!value_text(list_depth + 1, text)) {
                    return false;
                }
                entries.push_back(base::parse_checked_file_value(text));
            }
            if (literal(",")) {
                continue;
            }
            return line(list_depth) && literal("]");
        }
    }

    bool journal_entry(Json& entry, EntryDictionaries& payload)
    {
        const int depth = TRADE_DEPTH + 3;
        ++p_;  // '{'
        auto& members = static_cast<Json::object_t::Container&>(entry.get_ref<Json::object_t&>());
        members.reserve(ENTRY_KEYS.size());
        for (size_t k = 0; k < ENTRY_KEYS.size(); ++k) {
            const std::string_view key = ENTRY_KEYS[k];
            if ((k > 0 && !literal(",")) || !member_key(depth, key)) {
                return false;
            }
            if (trade::record_table::ENTRY_TABLE.shapes[k] == trade::record_table::Shape::Dictionary &&
                is_dictionary_text()) {
                if (!dictionary_text(depth, payload[k])) {
                    return false;
                }
                continue;
            }
            std::string_view text;
            if (!value_text(depth, text)) {
                return false;
            }
            members.emplace_back(std::string(key), base::parse_checked_file_value(text));
        }
        return line(depth - 1) && literal("}");
    }

    base::TextKeeper owner_;
};

// The record of a scanned trade, its dictionaries still text. Throws as TradeRecord::from_dict.
TradeRecord build_scanned(ScannedTrade& scanned, QStringList* skipped)
{
    TradeRecord t = [&] {
        // Every stamp the reader needs it sets itself; blank defaults spare a fresh identifier
        // and clock reading for each record and entry.
        const trade::BlankRecordStamps blank;
        return TradeRecord::from_dict(scanned.plain, skipped);
    }();
    trade::record_table::put_dictionaries(trade::record_table::TRADE_TABLE, scanned.dictionaries, t);
    // Entry objects became entries in order, except the ones kept as unreadable.
    std::unordered_set<size_t> unreadable;
    for (const auto& [place, raw] : t.unreadable_entries) {
        unreadable.insert(place);
    }
    size_t next = 0;
    for (size_t place = 0; place < scanned.entry_dictionaries.size(); ++place) {
        if (unreadable.count(place)) {
            continue;
        }
        if (next < static_cast<size_t>(t.journal_entries.size())) {
            trade::record_table::put_dictionaries(trade::record_table::ENTRY_TABLE, scanned.entry_dictionaries[place],
                                                  t.journal_entries[next]);
        }
        ++next;
    }
    return t;
}

// A trade built from its `text` in the file, with the journal entries it skipped logged. The
// file's text is kept when it is what the store writes for this record; a trade the reader
// normalised keeps the text it will be written as, read back from that text so that its values
// held as text view into it rather than into the file.
void keep_built_trade(TradeRecord t, const QStringList& skipped, std::string_view text, const base::TextKeeper& file,
                      const QString& path, size_t index, JournalTextPool& pool, JournalSnapshot& snapshot)
{
    for (const QString& what : skipped) {
        reader_logger()->error("Skipped unreadable journal entry in Kestrava journal: path={} trade={} entry={}",
                               path.toStdString(), index, what.toStdString());
    }
    std::string written;
    t.append_file_text(written, TRADE_DEPTH);
    if (written == text) {
        snapshot.trades.push_back(make_stored_trade(std::move(t), text, file.of(text), &pool));
    } else {
        snapshot.trades.push_back(read_stored_trade_text(std::move(written), &pool));
    }
}

// Reads the trade at the cursor by its scan (a trade not in the exact form the store writes, or
// one that cannot be built: that one is kept unbuildable, as the file holds it). False when the
// text is not a trade of the store's layout.
bool read_scanned_trade(TradeScanner& scan, const base::TextKeeper& file, const QString& path, size_t index,
                        JournalTextPool& pool, JournalSnapshot& snapshot)
{
    const size_t begin = scan.pos();
    ScannedTrade scanned;
    if (scan.trade(scanned) != TradeScan::Read) {
        return false;
    }
    const std::string_view text = scan.text_from(begin);
    QStringList skipped;
    try {
        TradeRecord t = build_scanned(scanned, &skipped);
        keep_built_trade(std::move(t), skipped, text, file, path, index, pool, snapshot);
    } catch (const std::exception& e) {
        reader_logger()->error("Skipped unreadable trade in Kestrava journal: path={} index={} error={}",
                               path.toStdString(), index, e.what());
        snapshot.unbuildable.push_back(base::parse_json_text(text));
    }
    return true;
}

// The members after the trades list, as their text. False when one is not in the layout, or
// repeats a name or takes a name the store writes itself (the whole read then decides).
bool extra_members(TradeScanner& scan, std::string& out)
{
    const size_t begin = scan.pos();
    std::unordered_set<std::string> names;
    while (scan.literal(",")) {
        std::string name;
        std::string_view ignored;
        if (!scan.line(1) || !scan.member_name(name) || !scan.literal(": ") || !scan.value_text(1, ignored)) {
            return false;
        }
        if (is_journal_member(name) || !names.insert(name).second) {
            return false;
        }
    }
    out.assign(scan.text_from(begin));
    return true;
}

// Reads the trade at `begin` the whole way, as the whole read of the file reads it: a trade whose
// text is valid in the file layout but not the form the store writes (a member it does not know,
// members in another order). Only that trade takes the slow way; a trade it cannot build is kept
// unbuildable, and an element that is no object is no trade (it disappears at the next write).
// False when the text is not in the layout.
bool read_whole_trade(TradeScanner& scan, size_t begin, const base::TextKeeper& file, const QString& path, size_t index,
                      JournalTextPool& pool, JournalSnapshot& snapshot)
{
    scan.set_pos(begin);
    std::string_view text;
    if (!scan.value_text(TRADE_DEPTH, text)) {
        return false;
    }
    Json item = base::parse_json_text(text);
    if (!item.is_object()) {
        return true;
    }
    QStringList skipped;
    try {
        TradeRecord t = TradeRecord::from_dict(item, &skipped);
        keep_built_trade(std::move(t), skipped, text, file, path, index, pool, snapshot);
    } catch (const std::exception& e) {
        reader_logger()->error("Skipped unreadable trade in Kestrava journal: path={} index={} error={}",
                               path.toStdString(), index, e.what());
        snapshot.unbuildable.push_back(std::move(item));
    }
    return true;
}

}  // namespace

bool is_journal_member(std::string_view name)
{
    return name == "version" || name == "updated_at" || name == "trades";
}

std::optional<std::shared_ptr<JournalSnapshot>> read_journal_file_layout(std::shared_ptr<const QByteArray> file,
                                                                         const QString& path)
{
    const std::string_view text(file->constData(), static_cast<size_t>(file->size()));
    return read_journal_file_layout(std::shared_ptr<const void>(std::move(file)), text, path);
}

std::optional<std::shared_ptr<JournalSnapshot>> read_journal_file_layout(const base::TextKeeper& file,
                                                                         std::string_view s, const QString& path)
{
    TradeScanner scan(s, file);
    std::string_view ignored;
    if (!scan.literal("{\n  \"version\": ") || !scan.value_text(1, ignored) || !scan.literal(",\n  \"updated_at\": ") ||
        !scan.value_text(1, ignored) || !scan.literal(",\n  \"trades\": ")) {
        return std::nullopt;
    }
    auto snapshot = std::make_shared<JournalSnapshot>();
    if (scan.literal("[]")) {
        return extra_members(scan, snapshot->extra_members) && scan.literal("\n}") && scan.pos() == s.size()
                   ? std::optional(snapshot)
                   : std::nullopt;
    }
    if (!scan.literal("[")) {
        return std::nullopt;
    }
    // The trades in the exact form the store writes, read first (on a few threads); the walk
    // below checks the whole list and reads every other trade the whole way.
    QuickTrades quick = read_strict_trades(s, scan.pos(), file);
    snapshot->trades.reserve(quick.size());
    JournalTextPool pool;
    size_t index = 0;
    while (true) {
        if (!scan.line(TRADE_DEPTH)) {
            return std::nullopt;
        }
        const size_t begin = scan.pos();
        if (QuickTrade* t = quick.take(begin)) {
            // Its text is what the store writes for it: kept as the file's own bytes.
            t->stored->due = trade::settlement_due_at(t->stored->record).value_or(QDateTime());
            snapshot->trades.push_back(std::move(t->stored));
            scan.set_pos(t->end);
        } else if (!read_scanned_trade(scan, file, path, index, pool, *snapshot) &&
                   !read_whole_trade(scan, begin, file, path, index, pool, *snapshot)) {
            return std::nullopt;
        }
        ++index;
        if (scan.literal(",")) {
            continue;
        }
        if (!scan.line(1) || !scan.literal("]") || !extra_members(scan, snapshot->extra_members) ||
            !scan.literal("\n}") || scan.pos() != s.size()) {
            return std::nullopt;
        }
        break;
    }
    index_snapshot(*snapshot);
    return snapshot;
}

std::shared_ptr<const StoredTrade> read_stored_trade_text(std::string text, JournalTextPool* pool)
{
    auto owned = std::make_shared<const std::string>(std::move(text));
    const std::string_view view(*owned);
    const base::TextKeeper owner(owned);
    {
        JournalTextPool texts;  // its views into `owned` end with it
        const trade::BlankRecordStamps blank;
        size_t end = 0;
        if (auto strict = read_strict_trade(view, end, owner, texts); strict && end == view.size()) {
            return make_stored_trade(std::move(*strict), view, owned, pool);
        }
    }
    TradeScanner scan(view, owner);
    ScannedTrade scanned;
    QStringList skipped;
    if (scan.trade(scanned) == TradeScan::Read && scan.pos() == view.size()) {
        return make_stored_trade(build_scanned(scanned, &skipped), view, owned, pool);
    }
    // Not the layout the store writes (it always is): read the whole way.
    return make_stored_trade(TradeRecord::from_dict(base::parse_json_text(view), &skipped), view, owned, pool);
}

}  // namespace kestrava
