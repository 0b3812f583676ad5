#include "trade/trade_models.h"

#include "base/json_io.h"
#include "base/text_format.h"
#include "base/values.h"
#include "trade/record_forms.h"

#include <QTimeZone>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrava {

using base::json_member;
using base::json_or_null;
using base::json_to_float;

namespace {

UtcClock& clock_override()
{
    static UtcClock clock;
    return clock;
}

thread_local bool blank_record_stamps = false;

QString text_of(const Json& value)
{
    return base::json_to_text(value);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

constexpr const char* LEG_FIELDS[] = {"side",       "contracts",   "right",     "strike",
                                      "expiration", "entry_price", "exit_price"};
constexpr const char* ENTRY_FIELDS[] = {"entry_id", "created_at", "kind", "title", "note", "payload"};
constexpr const char* TRADE_FIELDS[] = {
    "trade_id",         "created_at",     "updated_at",          "asset_type",     "symbol",
    "company_name",     "status",         "opened_at",           "closed_at",      "strategy_template",
    "thesis_tags",      "thesis_summary", "thesis_payload",      "thesis_notes",   "notes",
    "entry_snapshot",   "live_snapshot",  "stock_position_side", "stock_quantity", "stock_entry_price",
    "stock_exit_price", "fees",           "option_legs",         "journal_entries"};

QString trimmed_text(const Json& value)
{
    return base::is_empty_value(value) ? QString() : text_of(value).trimmed();
}

QString choice(const Json& value, const QString& fallback)
{
    const QString text = (base::is_empty_value(value) ? fallback : text_of(value)).trimmed().toLower();
    return text.isEmpty() ? fallback : text;
}

template <typename Fallback>
QString kept_text(const Json& value, Fallback fallback)
{
    return base::is_empty_value(value) ? fallback() : text_of(value);
}

std::optional<std::int64_t> as_int(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_integer:
        return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(d);
    }
    case Json::value_t::string:
        return base::parse_int_text(value.get_ref<const std::string&>());
    default:
        return std::nullopt;
    }
}

double number_with_zero(const Json& value)
{
    const auto v = json_to_float(value);
    return (!v || *v == 0.0) ? 0.0 : *v;
}

int contract_count(const Json& value)
{
    const auto v = as_int(value);
    if (!v || *v == 0 || *v < 1) {
        return 1;
    }
    return *v > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(*v);
}

}  // namespace

void set_utc_clock(UtcClock clock)
{
    clock_override() = std::move(clock);
}

QDateTime utc_now()
{
    const UtcClock& clock = clock_override();
    return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

QString iso_timestamp(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QString utc_now_iso()
{
    // Records stamp several fields at once (and readers fill defaults for many records), so the
    // text of the current second is kept and reused.
    struct Cache {
        qint64 second = std::numeric_limits<qint64>::min();
        QString text;
    };
    thread_local Cache cache;
    const QDateTime now = utc_now();
    const qint64 second = now.toSecsSinceEpoch();
    if (second != cache.second || cache.text.isEmpty()) {
        cache.text = iso_timestamp(now);
        cache.second = second;
    }
    return cache.text;
}

QString new_record_id()
{
    // A version-4 UUID from the process-wide generator (securely seeded; identifiers need to be
    // unique, not secret).
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
    return QString::fromLatin1(bytes.toHex());
}

BlankRecordStamps::BlankRecordStamps() : previous_(blank_record_stamps)
{
    blank_record_stamps = true;
}

BlankRecordStamps::~BlankRecordStamps()
{
    blank_record_stamps = previous_;
}

QString default_record_id()
{
    return blank_record_stamps ? QString() : new_record_id();
}

QString default_record_time()
{
    return blank_record_stamps ? QString() : utc_now_iso();
}

QString normalize_status(const Json& value)
{
    QString text = base::is_empty_value(value) ? QString::fromLatin1(ACTIVE_STATUS) : text_of(value);
    text = text.trimmed().toLower();
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
    static const QStringList active{"active", "open", "opened"};
    static const QStringList watchlist{"watch", "watch_list", "watchlist"};
    static const QStringList closed{"done", "completed", "closed", "complete"};
    if (active.contains(text)) {
        return QString::fromLatin1(ACTIVE_STATUS);
    }
    if (watchlist.contains(text)) {
        return QString::fromLatin1(WATCHLIST_STATUS);
    }
    if (closed.contains(text)) {
        return QString::fromLatin1(CLOSED_STATUS);
    }
    return text.isEmpty() ? QString::fromLatin1(ACTIVE_STATUS) : text;
}

QString normalize_status(const QString& value)
{
    // Nearly every stored status is already one of the normal forms, which map to themselves.
    if (value == QLatin1String(ACTIVE_STATUS) || value == QLatin1String(CLOSED_STATUS) ||
        value == QLatin1String(WATCHLIST_STATUS)) {
        return value;
    }
    return normalize_status(Json(value.toStdString()));
}

OptionLegRecord OptionLegRecord::from_dict(const Json& payload)
{
    Json storage;
    const Json& d = record_dict_view(payload, storage, "option leg");
    OptionLegRecord leg;
    leg.side = choice(json_member(d, "side"), QStringLiteral("buy"));
    leg.contracts = contract_count(json_member(d, "contracts"));
    leg.right = choice(json_member(d, "right"), QStringLiteral("call"));
    leg.strike = number_with_zero(json_member(d, "strike"));
    leg.expiration = trimmed_text(json_member(d, "expiration"));
    leg.entry_price = json_to_float(json_member(d, "entry_price"));
    leg.exit_price = json_to_float(json_member(d, "exit_price"));
    leg.unknown_fields = unknown_members(d, LEG_FIELDS);
    return leg;
}

Json OptionLegRecord::to_dict() const
{
    Json d = Json::object();
    d["side"] = utf8(side);
    d["contracts"] = contracts;
    d["right"] = utf8(right);
    d["strike"] = strike;
    d["expiration"] = utf8(expiration);
    d["entry_price"] = json_or_null(entry_price);
    d["exit_price"] = json_or_null(exit_price);
    put_unknown_members(d, unknown_fields);
    return d;
}

JournalEntryRecord JournalEntryRecord::from_dict(const Json& payload)
{
    Json storage;
    const Json& d = record_dict_view(payload, storage, "journal entry");
    JournalEntryRecord entry;
    entry.entry_id = kept_text(json_member(d, "entry_id"), new_record_id);
    entry.created_at = kept_text(json_member(d, "created_at"), utc_now_iso);
    entry.kind = choice(json_member(d, "kind"), QStringLiteral("note"));
    entry.title = trimmed_text(json_member(d, "title"));
    entry.note = trimmed_text(json_member(d, "note"));
    entry.payload = record_dict_form(json_member(d, "payload"), "journal entry payload");
    entry.unknown_fields = unknown_members(d, ENTRY_FIELDS);
    return entry;
}

Json JournalEntryRecord::to_dict() const
{
    Json d = Json::object();
    d["entry_id"] = utf8(entry_id);
    d["created_at"] = utf8(created_at);
    d["kind"] = utf8(kind);
    d["title"] = utf8(title);
    d["note"] = utf8(note);
    d["payload"] = payload;
    put_unknown_members(d, unknown_fields);
    return d;
}

TradeRecord TradeRecord::from_dict(const Json& payload, QStringList* skipped_entries)
{
    Json storage;
    const Json& d = record_dict_view(payload, storage, "trade");
    TradeRecord t;
    t.option_legs.clear();
    Json legs_storage;
    for (const Json& item : record_list_view(json_member(d, "option_legs"), legs_storage, "option_legs")) {
        if (item.is_object()) {
            t.option_legs.push_back(OptionLegRecord::from_dict(item));
        }
    }
    Json entries_storage;
    const Json& entries = record_list_view(json_member(d, "journal_entries"), entries_storage, "journal_entries");
    size_t place = 0;  // among the entry objects; other elements are no entries
    for (size_t i = 0; i < entries.size(); ++i) {
        const Json& item = entries[i];
        if (!item.is_object()) {
            continue;
        }
        ++place;
        if (!skipped_entries) {
            t.journal_entries.push_back(JournalEntryRecord::from_dict(item));
            continue;
        }
        try {
            t.journal_entries.push_back(JournalEntryRecord::from_dict(item));
        } catch (const RecordFormatError& ex) {
            skipped_entries->append(QStringLiteral("journal entry %1: %2").arg(i).arg(QString::fromUtf8(ex.what())));
            t.unreadable_entries.emplace_back(place - 1, item);
        }
    }
    t.trade_id = kept_text(json_member(d, "trade_id"), new_record_id);
    t.created_at = kept_text(json_member(d, "created_at"), utc_now_iso);
    t.updated_at = kept_text(json_member(d, "updated_at"), utc_now_iso);
    t.asset_type = choice(json_member(d, "asset_type"), QStringLiteral("stock"));
    t.symbol = base::without_control_marks(trimmed_text(json_member(d, "symbol"))).trimmed().toUpper();
    t.company_name = trimmed_text(json_member(d, "company_name"));
    t.status = normalize_status(json_member(d, "status"));
    t.opened_at = kept_text(json_member(d, "opened_at"), utc_now_iso);
    t.closed_at = trimmed_text(json_member(d, "closed_at"));
    t.strategy_template = trimmed_text(json_member(d, "strategy_template"));
    t.thesis_tags.clear();
    Json tags_storage;
    for (const Json& item : record_list_view(json_member(d, "thesis_tags"), tags_storage, "thesis_tags")) {
        const QString tag = text_of(item).trimmed();
        if (!tag.isEmpty()) {
            t.thesis_tags.append(tag);
        }
    }
    t.thesis_summary = trimmed_text(json_member(d, "thesis_summary"));
    t.thesis_payload = record_dict_form(json_member(d, "thesis_payload"), "thesis_payload");
    t.thesis_notes = trimmed_text(json_member(d, "thesis_notes"));
    t.notes = trimmed_text(json_member(d, "notes"));
    t.entry_snapshot = record_dict_form(json_member(d, "entry_snapshot"), "entry_snapshot");
    t.live_snapshot = record_dict_form(json_member(d, "live_snapshot"), "live_snapshot");
    t.stock_position_side = choice(json_member(d, "stock_position_side"), QStringLiteral("long"));
    t.stock_quantity = json_to_float(json_member(d, "stock_quantity"));
    t.stock_entry_price = json_to_float(json_member(d, "stock_entry_price"));
    t.stock_exit_price = json_to_float(json_member(d, "stock_exit_price"));
    t.fees = number_with_zero(json_member(d, "fees"));
    t.unknown_fields = unknown_members(d, TRADE_FIELDS);
    return t;
}

Json TradeRecord::to_dict() const
{
    Json d = Json::object();
    d["trade_id"] = utf8(trade_id);
    d["created_at"] = utf8(created_at);
    d["updated_at"] = utf8(updated_at);
    d["asset_type"] = utf8(asset_type);
    d["symbol"] = utf8(symbol);
    d["company_name"] = utf8(company_name);
    d["status"] = utf8(status);
    d["opened_at"] = utf8(opened_at);
    d["closed_at"] = utf8(closed_at);
    d["strategy_template"] = utf8(strategy_template);
    Json tags = Json::array();
    for (const QString& tag : thesis_tags) {
        tags.push_back(utf8(tag));
    }
    d["thesis_tags"] = std::move(tags);
    d["thesis_summary"] = utf8(thesis_summary);
    d["thesis_payload"] = thesis_payload;
    d["thesis_notes"] = utf8(thesis_notes);
    d["notes"] = utf8(notes);
    d["entry_snapshot"] = entry_snapshot;
    d["live_snapshot"] = live_snapshot;
    d["stock_position_side"] = utf8(stock_position_side);
    d["stock_quantity"] = json_or_null(stock_quantity);
    d["stock_entry_price"] = json_or_null(stock_entry_price);
    d["stock_exit_price"] = json_or_null(stock_exit_price);
    d["fees"] = fees;
    Json legs = Json::array();
    for (const OptionLegRecord& leg : option_legs) {
        legs.push_back(leg.to_dict());
    }
    d["option_legs"] = std::move(legs);
    Json entries = Json::array();
    for (const JournalEntryRecord& entry : journal_entries) {
        entries.push_back(entry.to_dict());
    }
    for (const auto& [place, raw] : unreadable_entries) {
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(place, entries.size())), raw);
    }
    d["journal_entries"] = std::move(entries);
    put_unknown_members(d, unknown_fields);
    return d;
}

namespace {

// Writes one object of the file layout member by member, as dump_json_file_text_at writes it.
class FileObjectWriter {
public:
    FileObjectWriter(std::string& out, int depth) : out_(out), depth_(depth) {}

    void text(const char* key, const QString& value)
    {
        member(key);
        append_text(out_, value);
    }
    void value(const char* key, const Json& value)
    {
        member(key);
        base::append_json_file_text(out_, value, depth_ + 1);
    }
    // A dictionary still as read is copied as its text.
    void dictionary(const char* key, const base::SharedJson& value)
    {
        member(key);
        if (const auto text = value.file_text(depth_ + 1)) {
            out_ += *text;
        } else {
            base::append_json_file_text(out_, value.get(), depth_ + 1);
        }
    }
    // Members the record does not know, kept in their order after its own fields (as to_dict
    // puts them back); their keys can be any text, so they are written escaped.
    void unknown(const Json& members)
    {
        if (!members.is_object()) {
            return;
        }
        for (auto it = members.begin(); it != members.end(); ++it) {
            out_ += first_ ? '{' : ',';
            first_ = false;
            newline(depth_ + 1);
            base::append_json_file_string(out_, it.key());
            out_ += ": ";
            base::append_json_file_text(out_, *it, depth_ + 1);
        }
    }
    // A list whose elements `write(i)` appends at the list's inner depth.
    template <typename Write>
    void list(const char* key, size_t size, Write write)
    {
        member(key);
        if (size == 0) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        for (size_t i = 0; i < size; ++i) {
            if (i > 0) {
                out_ += ',';
            }
            newline(depth_ + 2);
            write(i, depth_ + 2);
        }
        newline(depth_ + 1);
        out_ += ']';
    }
    void finish()
    {
        if (first_) {
            out_ += "{}";
            return;
        }
        newline(depth_);
        out_ += '}';
    }

    // A text as a JSON string; plain ASCII goes straight in.
    static void append_text(std::string& out, const QString& value)
    {
        const QChar* chars = value.constData();
        const qsizetype size = value.size();
        bool plain = true;
        for (qsizetype i = 0; i < size && plain; ++i) {
            const char16_t c = chars[i].unicode();
            plain = c >= 0x20 && c < 0x7f && c != u'"' && c != u'\\';
        }
        if (!plain) {
            base::append_json_file_string(out, value.toStdString());
            return;
        }
        out += '"';
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(size));
        for (qsizetype i = 0; i < size; ++i) {
            out[at + static_cast<size_t>(i)] = static_cast<char>(chars[i].unicode());
        }
        out += '"';
    }

private:
    void member(const char* key)
    {
        out_ += first_ ? '{' : ',';
        first_ = false;
        newline(depth_ + 1);
        out_ += '"';
        out_ += key;
        out_ += "\": ";
    }
    void newline(int depth)
    {
        out_ += '\n';
        out_.append(static_cast<size_t>(2 * depth), ' ');
    }

    std::string& out_;
    int depth_;
    bool first_ = true;
};

Json optional_number(const std::optional<double>& value)
{
    return json_or_null(value);
}

}  // namespace

void TradeRecord::append_file_text(std::string& out, int depth) const
{
    FileObjectWriter w(out, depth);
    w.text("trade_id", trade_id);
    w.text("created_at", created_at);
    w.text("updated_at", updated_at);
    w.text("asset_type", asset_type);
    w.text("symbol", symbol);
    w.text("company_name", company_name);
    w.text("status", status);
    w.text("opened_at", opened_at);
    w.text("closed_at", closed_at);
    w.text("strategy_template", strategy_template);
    w.list("thesis_tags", static_cast<size_t>(thesis_tags.size()),
           [&](size_t i, int) { FileObjectWriter::append_text(out, thesis_tags[static_cast<qsizetype>(i)]); });
    w.text("thesis_summary", thesis_summary);
    w.dictionary("thesis_payload", thesis_payload);
    w.text("thesis_notes", thesis_notes);
    w.text("notes", notes);
    w.dictionary("entry_snapshot", entry_snapshot);
    w.dictionary("live_snapshot", live_snapshot);
    w.text("stock_position_side", stock_position_side);
    w.value("stock_quantity", optional_number(stock_quantity));
    w.value("stock_entry_price", optional_number(stock_entry_price));
    w.value("stock_exit_price", optional_number(stock_exit_price));
    w.value("fees", Json(fees));
    // Each leg member by member as OptionLegRecord::to_dict puts it, without building the object.
    w.list("option_legs", option_legs.size(), [&](size_t i, int at) {
        const OptionLegRecord& leg = option_legs[i];
        FileObjectWriter l(out, at);
        l.text("side", leg.side);
        l.value("contracts", Json(leg.contracts));
        l.text("right", leg.right);
        l.value("strike", Json(leg.strike));
        l.text("expiration", leg.expiration);
        l.value("entry_price", optional_number(leg.entry_price));
        l.value("exit_price", optional_number(leg.exit_price));
        l.unknown(leg.unknown_fields);
        l.finish();
    });
    // The readable entries with the unreadable ones put back at their places, as to_dict does.
    std::vector<std::pair<const JournalEntryRecord*, const Json*>> entries;
    entries.reserve(journal_entries.size() + unreadable_entries.size());
    for (const JournalEntryRecord& entry : journal_entries) {
        entries.emplace_back(&entry, nullptr);
    }
    for (const auto& [place, raw] : unreadable_entries) {
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(std::min(place, entries.size())),
                       std::make_pair(nullptr, &raw));
    }
    w.list("journal_entries", entries.size(), [&](size_t i, int at) {
        const auto& [entry, raw] = entries[i];
        if (raw) {
            base::append_json_file_text(out, *raw, at);
            return;
        }
        FileObjectWriter e(out, at);
        e.text("entry_id", entry->entry_id);
        e.text("created_at", entry->created_at);
        e.text("kind", entry->kind);
        e.text("title", entry->title);
        e.text("note", entry->note);
        e.dictionary("payload", entry->payload);
        e.unknown(entry->unknown_fields);
        e.finish();
    });
    w.unknown(unknown_fields);
    w.finish();
}

bool TradeRecord::is_stock() const
{
    return asset_type == QLatin1String("stock");
}

bool TradeRecord::is_option() const
{
    return asset_type == QLatin1String("option");
}

bool TradeRecord::is_closed() const
{
    return normalize_status(status) == QLatin1String(CLOSED_STATUS);
}

bool TradeRecord::is_active() const
{
    return normalize_status(status) == QLatin1String(ACTIVE_STATUS);
}

bool TradeRecord::is_watchlist() const
{
    return normalize_status(status) == QLatin1String(WATCHLIST_STATUS);
}

QString TradeRecord::strategy_label() const
{
    if (!strategy_template.isEmpty()) {
        return strategy_template;
    }
    if (is_stock()) {
        return stock_position_side == QLatin1String("long") ? QStringLiteral("Long Stock")
                                                            : QStringLiteral("Short Stock");
    }
    if (option_legs.size() == 1) {
        const OptionLegRecord& leg = option_legs.front();
        return base::title_case(leg.side) + QLatin1Char(' ') + base::title_case(leg.right);
    }
    if (option_legs.size() >= 2) {
        return QStringLiteral("%1-Leg Options").arg(option_legs.size());
    }
    return QStringLiteral("Trade");
}

const QString& newest_first_key(const TradeRecord& trade)
{
    return trade.opened_at.isEmpty() ? trade.created_at : trade.opened_at;
}

void sort_newest_first(std::vector<TradeRecord>& trades)
{
    std::stable_sort(trades.begin(), trades.end(), [](const TradeRecord& a, const TradeRecord& b) {
        return newest_first_key(a) > newest_first_key(b);
    });
}

}  // namespace kestrava
