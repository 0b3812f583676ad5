#pragma once
// One table per stored record: its members in the order the file holds them, each with the key it
// is stored under, the member it fills and its kind. The table drives the record's tolerant reader
// (from_dict), its dictionary form (to_dict), its file writer (append_file_text) and its quick
// reader of text exactly as that writer prints it (read_strict, over StrictRecordCursor), so a new
// member of a record is one line of its table. A kind holds its four forms: how it reads a stored
// value loosely, how it puts the value into the dictionary form, how it writes it into the file
// layout, and which texts the quick reader takes as they are.
//
// A table must name every member of its record (table() fails to compile otherwise): a member
// left out would be neither written nor read back.
#include "base/json.h"
#include "base/json_io.h"
#include "base/shared_json.h"
#include "base/values.h"
#include "trade/record_file_writer.h"
#include "trade/record_forms.h"
#include "trade/strict_record_cursor.h"
#include "trade/trade_models.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace trade::record_table {

// How a text member reads a stored value; "nothing" is a value base::is_empty_value calls empty.
enum class TextRule {
    FreshId,  // as stored; nothing gives a new identifier
    Stamp,    // as stored; nothing gives the current time
    Trimmed,  // trimmed; nothing gives ""
    Choice,   // trimmed and lower-cased; nothing or a blank text gives the fallback
    Label,    // trimmed; nothing or a blank text gives the fallback
    Given,    // trimmed; nothing gives the fallback, a blank text stays blank
    Symbol,   // trimmed, without control marks, upper-cased
    Upper,    // trimmed and upper-cased
    Status,   // normalize_status: the canonical status names
};

QString read_text(const Json& value, TextRule rule, QStringView fallback);

// The form of the texts of `rule` that the rule keeps as they are (and so the quick reader takes).
constexpr TextForm quick_form(TextRule rule)
{
    switch (rule) {
    case TextRule::FreshId:
        return TextForm::Id;
    case TextRule::Stamp:
        return TextForm::Kept;
    case TextRule::Trimmed:
        return TextForm::Trimmed;
    case TextRule::Choice:
    case TextRule::Status:
        return TextForm::Choice;
    case TextRule::Label:
    case TextRule::Given:
        return TextForm::Tag;
    case TextRule::Symbol:
        return TextForm::Symbol;
    case TextRule::Upper:
        return TextForm::Upper;
    }
    return TextForm::Id;
}

// A loose reader of whole numbers.
using WholeReader = std::optional<std::int64_t> (*)(const Json&);
// The journal's: true/false as 1/0, reals truncated toward zero, texts through
// base::parse_int_text; nothing for other values and beyond 64 bits.
std::optional<std::int64_t> journal_as_int(const Json& value);
// The number `as_int` reads, nothing or 0 giving `fallback`, then at least `least` and at most
// the largest int.
int read_whole(const Json& value, WholeReader as_int, int fallback, int least);
// base::json_to_float, nothing giving 0.0 (so -0.0 too); with `at_least_zero`, negative numbers
// and NaN give 0.0 as well.
double read_real(const Json& value, bool at_least_zero);
// The items of a list value (record_list_view, `what` naming it in errors) as texts, trimmed,
// blank ones left out.
QStringList read_texts(const Json& value, const char* what);

// What a reader reports besides the record: with `skipped_entries`, a nested record that cannot
// be read is kept apart (RecordsKeepingUnreadable) and described there.
struct ReadNotes {
    QStringList* skipped_entries = nullptr;
};

// What a member's stored value is, for a reader that handles some kinds on its own.
enum class Shape {
    Value,                     // a plain value
    Dictionary,                // an object that may be kept as its text
    Records,                   // a list of nested records
    RecordsKeepingUnreadable,  // the same, those that cannot be read kept apart
    History,                   // a list of objects that may be kept as their texts
    Nested,                    // one nested record
    Retired,                   // a key read by another member, never written
};

template <typename R, typename... Fields>
struct Table;

template <typename R, typename... Fields>
R from_dict(const Table<R, Fields...>& table, const Json& payload, const ReadNotes& notes = {});
template <typename R, typename... Fields>
Json to_dict(const Table<R, Fields...>& table, const R& record);
template <typename R, typename... Fields>
void append_file_text(const Table<R, Fields...>& table, const R& record, std::string& out, int depth);
template <typename R, typename... Fields>
bool read_strict(StrictRecordCursor& cursor, int depth, const Table<R, Fields...>& table, R& record);

namespace detail {

// Keys of the tables are literals: their data ends in a NUL.
inline const Json& member_of(const Json& d, std::string_view key)
{
    return base::json_member(d, key.data());
}

inline void put_member(Json& d, std::string_view key, Json value)
{
    d[std::string(key)] = std::move(value);
}

inline Json text_list_json(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& text : list) {
        out.push_back(text.toStdString());
    }
    return out;
}

// Converts to any member type: counts the members of an aggregate in unevaluated braces.
struct AnyMember {
    template <typename T>
    operator T&() const noexcept;
};

template <typename R, size_t... I>
constexpr bool takes_initializers(std::index_sequence<I...>)
{
    return requires
    {
        R{(void(I), AnyMember{})...};
    };
}

template <typename R, size_t N = 0>
constexpr size_t aggregate_members()
{
    if constexpr (takes_initializers<R>(std::make_index_sequence<N + 1>())) {
        return aggregate_members<R, N + 1>();
    } else {
        return N;
    }
}

template <typename A, typename B>
constexpr bool same_member(const A& a, const B& b)
{
    if constexpr (requires { a.member == b.member; }) {
        return a.member == b.member;
    } else {
        return false;
    }
}

}  // namespace detail

// The kinds of member. Each names its key and member; `members` is how many of the record's
// members it fills.

template <typename R>
struct Text {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Value;
    std::string_view key;
    QString R::*member;
    TextRule rule;
    QStringView fallback = {};

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        r.*member = read_text(detail::member_of(d, key), rule, fallback);
    }
    void put(Json& d, const R& r) const { detail::put_member(d, key, (r.*member).toStdString()); }
    void write(FileObjectWriter& w, const R& r) const { w.text(key, r.*member); }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const
    {
        if (rule == TextRule::Status) {
            // Only the canonical names read as themselves; synonyms and other spellings are folded.
            return c.one_of(depth, key, {ACTIVE_STATUS, WATCHLIST_STATUS, CLOSED_STATUS}, r.*member);
        }
        return c.text(depth, key, quick_form(rule), r.*member);
    }
};

template <typename R>
struct OptionalReal {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Value;
    std::string_view key;
    std::optional<double> R::*member;

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        r.*member = base::json_to_float(detail::member_of(d, key));
    }
    void put(Json& d, const R& r) const { detail::put_member(d, key, base::json_or_null(r.*member)); }
    void write(FileObjectWriter& w, const R& r) const { w.value(key, base::json_or_null(r.*member)); }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const { return c.optional_real(depth, key, r.*member); }
};

template <typename R>
struct Real {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Value;
    std::string_view key;
    double R::*member;
    bool at_least_zero = false;

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        r.*member = read_real(detail::member_of(d, key), at_least_zero);
    }
    void put(Json& d, const R& r) const { detail::put_member(d, key, r.*member); }
    void write(FileObjectWriter& w, const R& r) const { w.value(key, Json(r.*member)); }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const
    {
        return c.real(depth, key, r.*member) && (!at_least_zero || r.*member >= 0.0);
    }
};

template <typename R>
struct Whole {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Value;
    std::string_view key;
    int R::*member;
    WholeReader as_int;
    int fallback;
    int least;

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        r.*member = read_whole(detail::member_of(d, key), as_int, fallback, least);
    }
    void put(Json& d, const R& r) const { detail::put_member(d, key, r.*member); }
    void write(FileObjectWriter& w, const R& r) const { w.value(key, Json(r.*member)); }
    // A stored 0 reads as the fallback: it is itself only where that is 0.
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const
    {
        return c.whole(depth, key, fallback == 0 ? least : std::max(least, 1), r.*member);
    }
};

template <typename R>
struct Texts {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Value;
    std::string_view key;
    QStringList R::*member;

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        r.*member = read_texts(detail::member_of(d, key), key.data());
    }
    void put(Json& d, const R& r) const { detail::put_member(d, key, detail::text_list_json(r.*member)); }
    void write(FileObjectWriter& w, const R& r) const
    {
        const QStringList& list = r.*member;
        w.list(key, static_cast<size_t>(list.size()),
               [&](size_t i, int) { FileObjectWriter::append_text(w.out(), list[static_cast<qsizetype>(i)]); });
    }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const
    {
        return c.texts(depth, key, TextForm::Tag, r.*member);
    }
};

// An open-ended object (snapshots, payloads), carried whole.
template <typename R>
struct Dictionary {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Dictionary;
    std::string_view key;
    base::SharedJson R::*member;
    const char* what = nullptr;       // names it in reader errors; the key when null
    const char* word = "dictionary";  // what reader errors call the expected kind
    bool written_as_object = false;   // a value that is no object is written as {}

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        r.*member = record_dict_form(detail::member_of(d, key), what ? what : key.data(), word);
    }
    const Json& written(const R& r) const
    {
        static const Json empty = Json::object();
        const base::SharedJson& value = r.*member;
        return written_as_object && !value.is_object() ? empty : value.get();
    }
    void put(Json& d, const R& r) const { detail::put_member(d, key, written(r)); }
    void write(FileObjectWriter& w, const R& r) const
    {
        if (written_as_object && !(r.*member).is_object()) {
            w.value(key, Json::object());
        } else {
            w.dictionary(key, r.*member);
        }
    }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const { return c.dictionary(depth, key, r.*member); }
};

// A list of nested records of `table`; elements that are no object are dropped.
template <typename R, typename List, typename SubTable>
struct Records {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Records;
    std::string_view key;
    List R::*member;
    const SubTable* table;

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        List& list = r.*member;
        Json storage;
        for (const Json& item : record_list_view(detail::member_of(d, key), storage, key.data())) {
            if (item.is_object()) {
                list.push_back(from_dict(*table, item));
            }
        }
    }
    void put(Json& d, const R& r) const
    {
        Json items = Json::array();
        for (const auto& item : r.*member) {
            items.push_back(to_dict(*table, item));
        }
        detail::put_member(d, key, std::move(items));
    }
    void write(FileObjectWriter& w, const R& r) const
    {
        const List& list = r.*member;
        w.list(key, static_cast<size_t>(list.size()),
               [&](size_t i, int at) { append_file_text(*table, list[static_cast<qsizetype>(i)], w.out(), at); });
    }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const
    {
        List& out = r.*member;
        const bool read = c.list(depth, key, [&] {
            typename List::value_type item;
            if (!record_table::read_strict(c, depth + 1, *table, item)) {
                return false;
            }
            out.push_back(std::move(item));
            return true;
        });
        // Kept for the record's life: no room for an item that never comes.
        out.shrink_to_fit();
        return read;
    }
};

// Records of which the ones that cannot be read may be kept apart in `unreadable`, each with its
// place among the stored objects, and written back there (ReadNotes).
template <typename R, typename List, typename SubTable>
struct RecordsKeepingUnreadable : Records<R, List, SubTable> {
    using Unreadable = std::vector<std::pair<size_t, Json>>;
    static constexpr size_t members = 2;
    static constexpr Shape shape = Shape::RecordsKeepingUnreadable;
    Unreadable R::*unreadable;

    void read(const Json& d, R& r, const ReadNotes& notes) const
    {
        List& list = r.*this->member;
        Json storage;
        const Json& items = record_list_view(detail::member_of(d, this->key), storage, this->key.data());
        size_t place = 0;  // among the objects; other elements are no records
        for (size_t i = 0; i < items.size(); ++i) {
            const Json& item = items[i];
            if (!item.is_object()) {
                continue;
            }
            ++place;
            if (!notes.skipped_entries) {
                list.push_back(from_dict(*this->table, item));
                continue;
            }
            try {
                list.push_back(from_dict(*this->table, item));
            } catch (const RecordFormatError& ex) {
                notes.skipped_entries->append(
                    QStringLiteral("%1 %2: %3")
                        .arg(QLatin1String(this->table->name), QString::number(i), QString::fromUtf8(ex.what())));
                (r.*unreadable).emplace_back(place - 1, item);
            }
        }
    }
    void put(Json& d, const R& r) const
    {
        Json items = Json::array();
        for (const auto& item : r.*this->member) {
            items.push_back(to_dict(*this->table, item));
        }
        for (const auto& [place, raw] : r.*unreadable) {
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(place, items.size())), raw);
        }
        detail::put_member(d, this->key, std::move(items));
    }
    void write(FileObjectWriter& w, const R& r) const
    {
        using Item = typename List::value_type;
        // The readable records with the unreadable ones put back at their places, as put() does.
        std::vector<std::pair<const Item*, const Json*>> items;
        items.reserve(static_cast<size_t>((r.*this->member).size()) + (r.*unreadable).size());
        for (const Item& item : r.*this->member) {
            items.emplace_back(&item, nullptr);
        }
        for (const auto& [place, raw] : r.*unreadable) {
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(place, items.size())),
                         std::make_pair(nullptr, &raw));
        }
        w.list(this->key, items.size(), [&](size_t i, int at) {
            const auto& [item, raw] = items[i];
            if (raw) {
                base::append_json_file_text(w.out(), *raw, at);
            } else {
                append_file_text(*this->table, *item, w.out(), at);
            }
        });
    }
};

// A list of objects (snapshots over time), each kept as its text when read quickly; elements that
// are no object are dropped.
template <typename R>
struct History {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::History;
    std::string_view key;
    std::vector<base::SharedJson> R::*member;

    void read(const Json& d, R& r, const ReadNotes&) const
    {
        Json storage;
        for (const Json& item : record_list_view(detail::member_of(d, key), storage, key.data())) {
            if (item.is_object()) {
                (r.*member).push_back(item);
            }
        }
    }
    void put(Json& d, const R& r) const
    {
        Json items = Json::array();
        for (const base::SharedJson& item : r.*member) {
            items.push_back(item.get());
        }
        detail::put_member(d, key, std::move(items));
    }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const
    {
        return c.list(depth, key, [&] {
            base::SharedJson item;
            if (!c.dictionary_value(depth + 1, item)) {
                return false;
            }
            (r.*member).push_back(std::move(item));
            return true;
        });
    }
};

// One nested record of `table`.
template <typename R, typename Sub, typename SubTable>
struct Nested {
    static constexpr size_t members = 1;
    static constexpr Shape shape = Shape::Nested;
    std::string_view key;
    Sub R::*member;
    const SubTable* table;

    void read(const Json& d, R& r, const ReadNotes&) const { r.*member = from_dict(*table, detail::member_of(d, key)); }
    void put(Json& d, const R& r) const { detail::put_member(d, key, to_dict(*table, r.*member)); }
    bool read_strict(StrictRecordCursor& c, int depth, R& r) const
    {
        return c.key(depth, key) && record_table::read_strict(c, depth, *table, r.*member);
    }
};

// A key of an older layout that another member's reader reads: known, so not kept as an unknown
// member, and never written.
template <typename R>
struct Retired {
    static constexpr size_t members = 0;
    static constexpr Shape shape = Shape::Retired;
    std::string_view key;

    void read(const Json&, R&, const ReadNotes&) const {}
    void put(Json&, const R&) const {}
    bool read_strict(StrictRecordCursor&, int, R&) const { return true; }
};

template <typename R>
constexpr Text<R> text(std::string_view key, QString R::*member, TextRule rule, QStringView fallback = {})
{
    return {key, member, rule, fallback};
}
template <typename R>
constexpr OptionalReal<R> optional_real(std::string_view key, std::optional<double> R::*member)
{
    return {key, member};
}
template <typename R>
constexpr Real<R> real(std::string_view key, double R::*member)
{
    return {key, member, false};
}
template <typename R>
constexpr Real<R> non_negative_real(std::string_view key, double R::*member)
{
    return {key, member, true};
}
template <typename R>
constexpr Whole<R> whole(std::string_view key, int R::*member, WholeReader as_int, int fallback, int least)
{
    return {key, member, as_int, fallback, least};
}
template <typename R>
constexpr Texts<R> texts(std::string_view key, QStringList R::*member)
{
    return {key, member};
}
// `what` names the member in reader errors, the key when null.
template <typename R>
constexpr Dictionary<R> dictionary(std::string_view key, base::SharedJson R::*member, const char* what = nullptr)
{
    return {key, member, what, "dictionary", false};
}
// A dictionary that reader errors call a mapping, written as {} unless it holds an object.
template <typename R>
constexpr Dictionary<R> mapping(std::string_view key, base::SharedJson R::*member)
{
    return {key, member, nullptr, "mapping", true};
}
template <typename R, typename List, typename SubTable>
constexpr Records<R, List, SubTable> records(std::string_view key, List R::*member, const SubTable& table)
{
    return {key, member, &table};
}
template <typename R, typename List, typename SubTable>
constexpr RecordsKeepingUnreadable<R, List, SubTable>
records_keeping_unreadable(std::string_view key, List R::*member,
                           typename RecordsKeepingUnreadable<R, List, SubTable>::Unreadable R::*unreadable,
                           const SubTable& table)
{
    return {{key, member, &table}, unreadable};
}
template <typename R>
constexpr History<R> history(std::string_view key, std::vector<base::SharedJson> R::*member)
{
    return {key, member};
}
template <typename R, typename Sub, typename SubTable>
constexpr Nested<R, Sub, SubTable> nested(std::string_view key, Sub R::*member, const SubTable& table)
{
    return {key, member, &table};
}
template <typename R>
constexpr Retired<R> retired(std::string_view key)
{
    return {key};
}

// A record's table: its members in stored order, and the member that keeps the stored keys the
// table does not know (written back after the others).
template <typename R, typename... Fields>
struct Table {
    static constexpr size_t size = sizeof...(Fields);

    const char* name;  // the record in reader errors ("<name>: expected a <word>, got ...")
    const char* word;  // what reader errors call the expected kind
    Json R::*unknown;
    std::tuple<Fields...> fields;
    std::array<std::string_view, size> keys;
    std::array<Shape, size> shapes;
};

// The table of `name`'s members `fields`, stored in that order.
template <typename R, typename... Fields>
consteval Table<R, Fields...> table(const char* name, const char* word, Json R::*unknown, Fields... fields)
{
    static_assert(std::is_aggregate_v<R>);
    static_assert(detail::aggregate_members<R>() == (Fields::members + ... + 1),
                  "every member of the record is in its table, and the member of its unknown keys");
    Table<R, Fields...> t{name, word, unknown, {fields...}, {fields.key...}, {Fields::shape...}};
    for (size_t i = 0; i < t.size; ++i) {
        for (size_t j = i + 1; j < t.size; ++j) {
            if (t.keys[i] == t.keys[j]) {
                throw "a key is in the table twice";
            }
        }
    }
    const bool repeated = std::apply(
        [](const auto&... a) {
            const auto repeats = [&](const auto& one) { return (0 + ... + int(detail::same_member(one, a))) > 1; };
            return (repeats(a) || ...);
        },
        t.fields);
    if (repeated) {
        throw "a member is in the table twice";
    }
    return t;
}

// Calls `fn(field, index)` for each field of `table` in order, the index as a constant.
template <typename R, typename... Fields, typename Fn>
constexpr void for_each_field(const Table<R, Fields...>& table, Fn&& fn)
{
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (fn(std::get<I>(table.fields), std::integral_constant<size_t, I>()), ...);
    }
    (std::index_sequence_for<Fields...>());
}

// The first field of `shape`, or the table's size.
template <typename R, typename... Fields>
constexpr size_t first_of_shape(const Table<R, Fields...>& table, Shape shape)
{
    const auto found = std::find(table.shapes.begin(), table.shapes.end(), shape);
    return static_cast<size_t>(found - table.shapes.begin());
}

// Calls `fn(member, index)` for each dictionary member of `table` (its member pointer and its
// place in the table), in order.
template <typename R, typename... Fields, typename Fn>
void for_each_dictionary(const Table<R, Fields...>& table, Fn&& fn)
{
    for_each_field(table, [&](const auto& field, auto index) {
        if constexpr (std::decay_t<decltype(field)>::shape == Shape::Dictionary) {
            fn(field.member, size_t(index));
        }
    });
}

// Dictionaries of a record held apart from it, each in the slot of its member.
template <typename Table>
using DictionarySlots = std::array<std::optional<base::SharedJson>, std::remove_cvref_t<Table>::size>;

// Moves the dictionaries held in `kept` into `record`.
template <typename R, typename... Fields>
void put_dictionaries(const Table<R, Fields...>& table, DictionarySlots<Table<R, Fields...>>& kept, R& record)
{
    for_each_dictionary(table, [&](base::SharedJson R::*member, size_t index) {
        if (kept[index]) {
            record.*member = std::move(*kept[index]);
        }
    });
}

template <typename R, typename... Fields>
R from_dict(const Table<R, Fields...>& table, const Json& payload, const ReadNotes& notes)
{
    Json storage;
    const Json& d = record_dict_view(payload, storage, table.name, table.word);
    // Every member is read from the stored object: no fresh identifier or clock reading for the
    // blank record.
    R record = [] {
        const BlankRecordStamps blank;
        return R();
    }();
    std::apply([&](const auto&... field) { (field.read(d, record, notes), ...); }, table.fields);
    record.*table.unknown = unknown_members(d, table.keys);
    return record;
}

// from_dict of a stored object its caller gives up: its dictionaries and histories already in
// their normal form (the bulk of a stored record) are moved into the record instead of copied.
// `payload` is left without them, or as it was when this throws.
template <typename R, typename... Fields>
R from_dict_taking(const Table<R, Fields...>& table, Json& payload, const ReadNotes& notes = {})
{
    if (!payload.is_object()) {
        return from_dict(table, payload, notes);
    }
    std::array<Json, sizeof...(Fields)> taken;  // null where nothing was taken
    for_each_field(table, [&](const auto& field, auto index) {
        constexpr Shape shape = std::decay_t<decltype(field)>::shape;
        if constexpr (shape == Shape::Dictionary || shape == Shape::History) {
            const auto it = payload.find(field.key.data());
            if (it != payload.end() && (shape == Shape::Dictionary ? it->is_object() : it->is_array())) {
                taken[index] = std::move(*it);
                *it = nullptr;
            }
        }
    });
    R record = [&] {
        try {
            return from_dict(table, std::as_const(payload), notes);
        } catch (...) {
            for_each_field(table, [&](const auto& field, auto index) {
                if (!taken[index].is_null()) {
                    payload[field.key.data()] = std::move(taken[index]);
                }
            });
            throw;
        }
    }();
    for_each_field(table, [&](const auto& field, auto index) {
        constexpr Shape shape = std::decay_t<decltype(field)>::shape;
        if constexpr (shape == Shape::Dictionary) {
            if (!taken[index].is_null()) {
                record.*field.member = std::move(taken[index]);
            }
        } else if constexpr (shape == Shape::History) {
            for (Json& item : taken[index]) {
                if (item.is_object()) {
                    (record.*field.member).push_back(std::move(item));
                }
            }
        }
    });
    return record;
}

template <typename R, typename... Fields>
Json to_dict(const Table<R, Fields...>& table, const R& record)
{
    Json d = Json::object();
    std::apply([&](const auto&... field) { (field.put(d, record), ...); }, table.fields);
    put_unknown_members(d, record.*table.unknown);
    return d;
}

// to_dict in the file layout `depth` levels deep (dump_json_file_text_at), its dictionaries that
// are still the text they were read from copied as that text.
template <typename R, typename... Fields>
void append_file_text(const Table<R, Fields...>& table, const R& record, std::string& out, int depth)
{
    FileObjectWriter w(out, depth);
    std::apply([&](const auto&... field) { (field.write(w, record), ...); }, table.fields);
    w.unknown(record.*table.unknown);
    w.finish();
}

// The object at the cursor, written `depth` deep, exactly as append_file_text writes `record`
// for what from_dict reads from it; false (the cursor anywhere) for any other text. `record`
// starts as the blank record its reader fills.
template <typename R, typename... Fields>
bool read_strict(StrictRecordCursor& cursor, int depth, const Table<R, Fields...>& table, R& record)
{
    return cursor.object(depth, [&] {
        return std::apply([&](const auto&... field) { return (field.read_strict(cursor, depth + 1, record) && ...); },
                          table.fields);
    });
}

}  // namespace trade::record_table
