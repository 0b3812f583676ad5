#pragma once
// The journal's persisted records: a trade with its option legs and journal entries, the status
// values, and the time stamps and identifiers they carry. Readers are tolerant (missing or
// unreadable plain fields take their defaults); writers emit keys in field order. Each record's
// members are listed in its table (trade_record_tables.h), which its readers and writers follow.
#include "base/json.h"
#include "base/shared_json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace trade {

inline constexpr char ACTIVE_STATUS[] = "active";
inline constexpr char WATCHLIST_STATUS[] = "watchlist";
inline constexpr char CLOSED_STATUS[] = "closed";

// Raised by a reader when a list or dictionary field holds a value of the wrong kind.
class RecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The current UTC time. Tests may replace the clock; an empty function restores the system clock.
using UtcClock = std::function<QDateTime()>;
void set_utc_clock(UtcClock clock);
QDateTime utc_now();

// A UTC time as "YYYY-MM-DDTHH:MM:SSZ" (fraction of the second dropped).
QString iso_timestamp(const QDateTime& time);
// iso_timestamp of utc_now().
QString utc_now_iso();

// A new random identifier: a version-4 UUID as 32 lower-case hex digits without dashes.
QString new_record_id();

// While one lives on a thread, records made there start with empty identifiers and time stamps
// instead of fresh ones (a fresh identifier or clock reading per record is a large part of
// reading a journal whose records carry their own). For readers that fill those fields.
class BlankRecordStamps {
public:
    BlankRecordStamps();
    ~BlankRecordStamps();
    BlankRecordStamps(const BlankRecordStamps&) = delete;
    BlankRecordStamps& operator=(const BlankRecordStamps&) = delete;

private:
    bool previous_;
};
// new_record_id() and utc_now_iso(), or empty texts under BlankRecordStamps.
QString default_record_id();
QString default_record_time();

// Canonical status text: trimmed, lower-cased, blanks as "_", with the usual synonyms folded
// into ACTIVE_STATUS, WATCHLIST_STATUS and CLOSED_STATUS; empty values give ACTIVE_STATUS.
QString normalize_status(const Json& value);
QString normalize_status(const QString& value);

struct OptionLegRecord {
    QString side = QStringLiteral("buy");
    int contracts = 1;
    QString right = QStringLiteral("call");
    double strike = 0.0;
    QString expiration;
    std::optional<double> entry_price;
    std::optional<double> exit_price;  // none while the leg is open
    // Keys of the stored leg that are no field here (a newer version's, another tool's): written
    // back after the fields, so no edit loses them. Null when there are none.
    Json unknown_fields;

    bool is_open() const { return !exit_price.has_value(); }

    static OptionLegRecord from_dict(const Json& payload);
    Json to_dict() const;
    bool operator==(const OptionLegRecord&) const = default;
};

struct JournalEntryRecord {
    QString entry_id = default_record_id();
    QString created_at = default_record_time();
    QString kind = QStringLiteral("note");
    QString title;
    QString note;
    base::SharedJson payload;  // an object
    Json unknown_fields;       // as OptionLegRecord::unknown_fields

    static JournalEntryRecord from_dict(const Json& payload);
    Json to_dict() const;
    bool operator==(const JournalEntryRecord&) const = default;
};

// A record's legs and entries are shared between copies of the record until one copy changes them
// (copy on write), as its dictionaries are: handing a caller copies of a whole journal's records
// copies no leg or entry. As with QString, a leg or entry reached through a non-const member is
// this copy's own, but a reference to it must not be kept past the next copy of the record.
using OptionLegList = QList<OptionLegRecord>;
using JournalEntryList = QList<JournalEntryRecord>;

struct TradeRecord {
    QString trade_id = default_record_id();
    QString created_at = default_record_time();
    QString updated_at = default_record_time();
    QString asset_type = QStringLiteral("stock");
    QString symbol;
    QString company_name;
    QString status = QString::fromLatin1(ACTIVE_STATUS);
    QString opened_at = default_record_time();
    QString closed_at;
    QString strategy_template;
    QStringList thesis_tags;
    QString thesis_summary;
    base::SharedJson thesis_payload;  // an object
    QString thesis_notes;
    QString notes;
    // The dictionaries are shared between copies of a record until one copy changes them.
    base::SharedJson entry_snapshot;
    base::SharedJson live_snapshot;
    QString stock_position_side = QStringLiteral("long");
    std::optional<double> stock_quantity;
    std::optional<double> stock_entry_price;
    std::optional<double> stock_exit_price;
    double fees = 0.0;
    OptionLegList option_legs;
    JournalEntryList journal_entries;
    // Stored journal entries this record could not read (from_dict with `skipped_entries`), each
    // with its place among the stored entry objects. to_dict() puts them back there, so no write,
    // backup or merge loses them.
    std::vector<std::pair<size_t, Json>> unreadable_entries;
    Json unknown_fields;  // as OptionLegRecord::unknown_fields

    // Reads a trade object of the journal. Throws RecordFormatError when the payload or one of
    // its list/dictionary fields has the wrong kind. A journal entry that cannot be read fails
    // the whole trade, unless `skipped_entries` is given: then that entry is left out of
    // journal_entries, kept in unreadable_entries, and a description of it is appended there.
    static TradeRecord from_dict(const Json& payload, QStringList* skipped_entries = nullptr);
    Json to_dict() const;
    // Appends to_dict() in the file layout `depth` levels deep (dump_json_file_text_at), its
    // dictionaries that are still the text they were read from copied as that text.
    void append_file_text(std::string& out, int depth) const;

    bool is_stock() const;
    bool is_option() const;
    bool is_closed() const;
    bool is_active() const;
    bool is_watchlist() const;
    QString strategy_label() const;

    bool operator==(const TradeRecord&) const = default;
};

// The text that orders trades newest first: opened_at, else created_at.
const QString& newest_first_key(const TradeRecord& trade);

// Stable newest-first order by newest_first_key.
void sort_newest_first(std::vector<TradeRecord>& trades);

// A record of a list of records, or of the store's read-only ones (TradeStore::load_shared_trades),
// for code that reads either kind of list.
inline const TradeRecord& record_of(const TradeRecord& trade)
{
    return trade;
}
inline const TradeRecord& record_of(const std::shared_ptr<const TradeRecord>& trade)
{
    return *trade;
}

}  // namespace trade
