#include "kestrava/journal/journal_strict_trade.h"

#include "base/json_io.h"
#include "base/json_layout.h"
#include "base/parallel_slices.h"
#include "base/text_format.h"

#include "kestrava/app/app_logging.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

namespace kestrava {
namespace {

// Depths of the file layout: a trade 2, its members 3, a leg or journal entry 4, their members 5.
constexpr int TRADE_DEPTH = 2;
constexpr int MEMBER_DEPTH = TRADE_DEPTH + 1;
constexpr int ITEM_DEPTH = TRADE_DEPTH + 2;
constexpr int ITEM_MEMBER_DEPTH = TRADE_DEPTH + 3;

bool has_edge_space(std::string_view s)
{
    return !s.empty() && (s.front() == ' ' || s.back() == ' ');
}

bool has_in_range(std::string_view s, char low, char high)
{
    for (const char c : s) {
        if (c >= low && c <= high) {
            return true;
        }
    }
    return false;
}

// How the record reads a text field, and so which texts it keeps exactly as they are.
enum class TextForm {
    Id,       // identifiers: any text but an empty one (that gets a fresh value); each unique
    Kept,     // stamps: as identifiers, and often repeated
    Trimmed,  // notes, names, dates: without blanks around it
    Choice,   // kinds, sides, rights: trimmed, lower case, not empty (that gets the default)
    Symbol,   // trimmed, upper case
    Tag,      // trimmed, not empty (blank tags are dropped)
};

bool is_kept_form(std::string_view raw, TextForm form)
{
    switch (form) {
    case TextForm::Id:
    case TextForm::Kept:
        return !raw.empty();
    case TextForm::Trimmed:
        return !has_edge_space(raw);
    case TextForm::Choice:
        return !raw.empty() && !has_edge_space(raw) && !has_in_range(raw, 'A', 'Z');
    case TextForm::Symbol:
        return !has_edge_space(raw) && !has_in_range(raw, 'a', 'z');
    case TextForm::Tag:
        return !raw.empty() && !has_edge_space(raw);
    }
    return false;
}

// The same for any text, as the record's reader tidies it.
bool is_kept_form(const QString& text, TextForm form)
{
    switch (form) {
    case TextForm::Id:
    case TextForm::Kept:
        return !text.isEmpty();
    case TextForm::Trimmed:
        return text.trimmed() == text;
    case TextForm::Choice:
        return !text.isEmpty() && text.trimmed().toLower() == text;
    case TextForm::Symbol:
        return base::without_control_marks(text.trimmed()).trimmed().toUpper() == text;
    case TextForm::Tag:
        return !text.isEmpty() && text.trimmed() == text;
    }
    return false;
}

// A string written with escapes (`raw` between its quotes), read as the whole reader reads it;
// none unless the record keeps it as it is and the writer escapes it exactly so.
std::optional<QString> escaped_text(std::string_view raw, TextForm form)
{
    std::string quoted;
    quoted.reserve(raw.size() + 2);
    quoted += '"';
    quoted += raw;
    quoted += '"';
    Json value;
    try {
        value = base::parse_json_text(quoted);
    } catch (const base::JsonParseError&) {
        // The layout check passed it, so this should not happen; the whole reader decides.
        return std::nullopt;
    }
    const QString text = QString::fromStdString(value.get_ref<const std::string&>());
    if (!is_kept_form(text, form)) {
        return std::nullopt;
    }
    std::string again;
    base::append_json_file_string(again, text.toStdString());
    if (again != quoted) {
        return std::nullopt;
    }
    return text;
}

// A number as the writer prints a real (float_repr), read back; none for any other spelling.
std::optional<double> printed_real(std::string_view raw)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
    if (error != std::errc() || end != raw.data() + raw.size() || base::float_repr(value) != raw) {
        return std::nullopt;
    }
    return value;
}

class StrictTradeReader : public base::JsonFileCursor {
public:
    StrictTradeReader(std::string_view text, size_t pos, const std::shared_ptr<const void>& owner,
                      JournalTextPool& pool)
        : JsonFileCursor(text, pos), owner_(owner), pool_(pool)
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
              legs(t.option_legs) && entries(t.journal_entries))) {
            return false;
        }
        return line(TRADE_DEPTH) && literal("}");
    }

private:
    // `,` (but before the first member), then `"key": ` on its own line.
    bool key(int depth, std::string_view name)
    {
        if (!first_ && !literal(",")) {
            return false;
        }
        first_ = false;
        return line(depth) && literal("\"") && literal(name) && literal("\": ");
    }

    QString qtext(std::string_view raw) { return pool_.latin1(raw); }

    // The string at the cursor as the record keeps it, when it is in that form.
    bool string_value(TextForm form, QString& out)
    {
        std::string_view raw;
        if (!base::scan_json_file_string(s_, p_, raw)) {
            return false;
        }
        if (raw.find('\\') != std::string_view::npos) {
            std::optional<QString> text = escaped_text(raw, form);
            if (text) {
                out = std::move(*text);
            }
            return text.has_value();
        }
        // Printable ASCII, as the layout check proves.
        if (!is_kept_form(raw, form)) {
            return false;
        }
        // Identifiers are unique: sharing them would only cost a lookup each.
        out = form == TextForm::Id ? QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())) : qtext(raw);
        return true;
    }

    bool text(int depth, std::string_view name, TextForm form, QString& out)
    {
        return key(depth, name) && string_value(form, out);
    }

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
        out = qtext(raw);
        return true;
    }

    // The characters of a number token (its grammar is checked by printed_real).
    std::string_view number_token()
    {
        const size_t begin = p_;
        while (p_ < s_.size()) {
            const char c = s_[p_];
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) {
                break;
            }
            ++p_;
        }
        return s_.substr(begin, p_ - begin);
    }

    bool optional_real(int depth, std::string_view name, std::optional<double>& out)
    {
        if (!key(depth, name)) {
            return false;
        }
        if (literal("null")) {
            out.reset();
            return true;
        }
        out = printed_real(number_token());
        return out.has_value();
    }

    // A real the record keeps with zero for nothing (-0.0 is stored as 0.0, so it is no match).
    bool real(int depth, std::string_view name, double& out)
    {
        if (!key(depth, name)) {
            return false;
        }
        const std::optional<double> value = printed_real(number_token());
        if (!value || (*value == 0.0 && std::signbit(*value))) {
            return false;
        }
        out = *value;
        return true;
    }

    bool contracts(int depth, int& out)
    {
        if (!key(depth, "contracts")) {
            return false;
        }
        const std::string_view raw = number_token();
        long long value = 0;
        const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
        // A whole count of at least one, printed without a sign or leading zeros.
        if (error != std::errc() || end != raw.data() + raw.size() || raw.front() == '0' || value < 1 ||
            value > std::numeric_limits<int>::max()) {
            return false;
        }
        out = static_cast<int>(value);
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

    // A list member whose items `item()` reads at the item depth.
    template <typename Item>
    bool list(std::string_view name, Item item)
    {
        if (!key(MEMBER_DEPTH, name)) {
            return false;
        }
        if (literal("[]")) {
            return true;
        }
        if (!literal("[")) {
            return false;
        }
        do {
            if (!line(ITEM_DEPTH) || !item()) {
                return false;
            }
        } while (literal(","));
        return line(MEMBER_DEPTH) && literal("]");
    }

    bool tags(QStringList& out)
    {
        const size_t begin = p_;
        if (!list("thesis_tags", [&] {
                QString tag;
                if (!string_value(TextForm::Tag, tag)) {
                    return false;
                }
                out.append(std::move(tag));
                return true;
            })) {
            return false;
        }
        pool_.share(text_from(begin), out);
        return true;
    }

    // An object of the item depth whose members `members()` reads.
    template <typename Members>
    bool item_object(Members members)
    {
        if (!literal("{")) {
            return false;
        }
        first_ = true;
        if (!members()) {
            return false;
        }
        first_ = false;
        return line(ITEM_DEPTH) && literal("}");
    }

    bool legs(OptionLegList& out)
    {
        const int d = ITEM_MEMBER_DEPTH;
        const bool read = list("option_legs", [&] {
            OptionLegRecord leg;
            if (!item_object([&] {
                    return text(d, "side", TextForm::Choice, leg.side) && contracts(d, leg.contracts) &&
                           text(d, "right", TextForm::Choice, leg.right) && real(d, "strike", leg.strike) &&
                           text(d, "expiration", TextForm::Trimmed, leg.expiration) &&
                           optional_real(d, "entry_price", leg.entry_price) &&
                           optional_real(d, "exit_price", leg.exit_price);
                })) {
                return false;
            }
            out.push_back(std::move(leg));
            return true;
        });
        // Kept for the journal's life: no room for a leg that never comes.
        out.shrink_to_fit();
        first_ = false;
        return read;
    }

    bool entries(JournalEntryList& out)
    {
        const int d = ITEM_MEMBER_DEPTH;
        const bool read = list("journal_entries", [&] {
            JournalEntryRecord entry;
            if (!item_object([&] {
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
        out.shrink_to_fit();  // as the legs
        first_ = false;
        return read;
    }

    const std::shared_ptr<const void>& owner_;
    JournalTextPool& pool_;
    bool first_ = true;  // the next member is its object's first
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

// The quick trades starting in text[from, to). Their settlement moments are left to the calling
// thread, which alone uses the time zone.
std::vector<QuickTrade> read_part(std::string_view text, size_t from, size_t to,
                                  const std::shared_ptr<const void>& owner)
{
    std::vector<QuickTrade> out;
    JournalTextPool pool;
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
    std::vector<std::vector<QuickTrade>> parts(readers);
    std::vector<size_t> bounds(readers + 1);
    for (unsigned i = 0; i <= readers; ++i) {
        bounds[i] = from + size * i / readers;
    }
    // A part that fails (out of memory) only leaves its trades to the caller's whole read.
    const auto read = [&](unsigned i) {
        try {
            parts[i] = read_part(text, bounds[i], bounds[i + 1], owner);
        } catch (const std::exception& e) {
            get_logger("kestrava.trade_store")->warn("Quick journal read of a part failed: {}", e.what());
            parts[i].clear();
        }
    };
    base::run_slices(readers, read);
    std::vector<QuickTrade> all = std::move(parts[0]);
    for (unsigned i = 1; i < readers; ++i) {
        all.insert(all.end(), std::make_move_iterator(parts[i].begin()), std::make_move_iterator(parts[i].end()));
    }
    return all;
}

}  // namespace kestrava
