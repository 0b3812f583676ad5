#include "kestrava/reports/trade_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include "base/json_io.h"
#include "base/values.h"
#include "kestrava/journal/journal_file_reader.h"
#include "kestrava/reports/export_file.h"
#include "kestrava/reports/trade_slices.h"
#include "trade/trade_record_tables.h"

namespace kestrava {

using trade::TradeRecord;

namespace {

// Dictionary equality as the journal's own reader sees it: members in any order, 1 equal to 1.0,
// and a NaN equal to itself, so that an untouched record never counts as changed.
bool same_value(const Json& a, const Json& b)
{
    const bool a_number = a.is_number() || a.is_boolean();
    const bool b_number = b.is_number() || b.is_boolean();
    if (a_number && b_number) {
        if (a.is_number_float() || b.is_number_float()) {
            const double x = a.is_boolean() ? (a.get<bool>() ? 1.0 : 0.0) : a.get<double>();
            const double y = b.is_boolean() ? (b.get<bool>() ? 1.0 : 0.0) : b.get<double>();
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        const auto as_int = [](const Json& v) -> long double {
            if (v.is_boolean()) {
                return v.get<bool>() ? 1 : 0;
            }
            return v.is_number_unsigned() ? static_cast<long double>(v.get<std::uint64_t>())
                                          : static_cast<long double>(v.get<std::int64_t>());
        };
        return as_int(a) == as_int(b);
    }
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !same_value(it.value(), *other)) {
                return false;
            }
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same_value(a[i], b[i])) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

// The snapshot's "company_name" when it is present and not empty (a text of blanks is present).
// A snapshot still held as its text is not built for it.
std::optional<QString> snapshot_company(const base::SharedJson& snapshot)
{
    const Json name = snapshot.member("company_name");
    if (base::is_empty_value(name)) {
        return std::nullopt;
    }
    return base::json_to_text(name);
}

// Depths of a trade's dictionaries and of its journal entries' payloads in the file layout.
constexpr int TRADE_MEMBER_DEPTH = 3;
constexpr int ENTRY_MEMBER_DEPTH = 5;

// Whether `value` is an object, without building a value still held as its text.
bool holds_object(const base::SharedJson& value, int depth)
{
    if (const auto text = value.file_text_parts(depth)) {
        return !text->head.empty() && text->head.front() == '{';
    }
    return value.is_object();
}

// A trade's payloads and snapshots, which are most of its bytes. A trip through to_dict and
// from_dict gives an object back as it was, so a cleanup sets the objects among them apart, sends
// the rest of the trade round, and puts them back: they are not written out, read back and
// compared (for a long journal, most of the work). Other values go round with the trade.
struct LargeDictionaries {
    trade::record_table::DictionarySlots<decltype(trade::record_table::TRADE_TABLE)> of_trade;
    std::vector<trade::record_table::DictionarySlots<decltype(trade::record_table::ENTRY_TABLE)>>
        of_entries;  // by journal entry

    static LargeDictionaries set_apart(TradeRecord& trade)
    {
        LargeDictionaries apart;
        move_apart(trade::record_table::TRADE_TABLE, trade, TRADE_MEMBER_DEPTH, apart.of_trade);
        apart.of_entries.resize(static_cast<size_t>(trade.journal_entries.size()));
        for (qsizetype i = 0; i < trade.journal_entries.size(); ++i) {
            move_apart(trade::record_table::ENTRY_TABLE, trade.journal_entries[i], ENTRY_MEMBER_DEPTH,
                       apart.of_entries[static_cast<size_t>(i)]);
        }
        return apart;
    }

    // Whether `trade` has the journal entries these were set apart from, in the same places.
    bool fits(const TradeRecord& trade) const
    {
        return static_cast<size_t>(trade.journal_entries.size()) == of_entries.size();
    }

    // `put` true puts the dictionaries back into `trade`; false sets the same ones apart again.
    void place(TradeRecord& trade, bool put)
    {
        put_back(trade::record_table::TRADE_TABLE, trade, of_trade, put);
        for (size_t i = 0; i < of_entries.size(); ++i) {
            put_back(trade::record_table::ENTRY_TABLE, trade.journal_entries[static_cast<qsizetype>(i)], of_entries[i],
                     put);
        }
    }

private:
    template <typename Table, typename Record, typename Slots>
    static void move_apart(const Table& table, Record& record, int depth, Slots& kept)
    {
        trade::record_table::for_each_dictionary(table, [&](base::SharedJson Record::*member, size_t k) {
            if (holds_object(record.*member, depth)) {
                kept[k] = std::exchange(record.*member, base::SharedJson());
            }
        });
    }

    template <typename Table, typename Record, typename Slots>
    static void put_back(const Table& table, Record& record, const Slots& kept, bool put)
    {
        trade::record_table::for_each_dictionary(table, [&](base::SharedJson Record::*member, size_t k) {
            if (kept[k]) {
                record.*member = put ? *kept[k] : base::SharedJson();
            }
        });
    }
};

// Normalises `record`'s symbol, status, asset type and thesis tags, and fills a missing company
// name from its snapshots.
void normalise(TradeRecord& record)
{
    record.symbol = record.symbol.trimmed().toUpper();
    record.status = trade::normalize_status(record.status);
    record.asset_type = record.asset_type.trimmed().toLower();
    if (record.asset_type.isEmpty()) {
        record.asset_type = QStringLiteral("stock");
    }
    std::set<QString> tags;
    for (const QString& tag : record.thesis_tags) {
        const QString text = tag.trimmed();
        if (!text.isEmpty()) {
            tags.insert(text);
        }
    }
    record.thesis_tags.clear();
    for (const QString& tag : tags) {
        record.thesis_tags.push_back(tag);
    }
    if (record.company_name.isEmpty()) {
        std::optional<QString> name = snapshot_company(record.live_snapshot);
        if (!name) {
            name = snapshot_company(record.entry_snapshot);
        }
        record.company_name = name.value_or(QString()).trimmed();
    }
}

// The cleaned copy of `trade` (read back as the journal's reader reads it, then normalised), and
// whether it differs from the trade.
std::pair<TradeRecord, bool> cleaned(const TradeRecord& trade)
{
    TradeRecord light = trade;
    LargeDictionaries apart = LargeDictionaries::set_apart(light);
    const Json before = light.to_dict();
    TradeRecord record = TradeRecord::from_dict(before);
    if (!apart.fits(record)) {
        // Its entries did not come back as they went: the whole trade goes round instead.
        const Json whole = trade.to_dict();
        TradeRecord again = TradeRecord::from_dict(whole);
        normalise(again);
        const bool changed = !same_value(again.to_dict(), whole);
        return {std::move(again), changed};
    }
    apart.place(record, true);
    normalise(record);
    TradeRecord compared = record;
    apart.place(compared, false);
    const bool changed = !same_value(compared.to_dict(), before);
    return {std::move(record), changed};
}

// What an import reads its trades from: the document's "trades" member when it is there and not
// empty, or the document itself when it is a list; none otherwise.
const Json* listed_trades(const Json& document)
{
    if (document.is_object()) {
        const auto found = document.find("trades");
        return found != document.end() && !base::is_empty_value(*found) ? &*found : nullptr;
    }
    return document.is_array() ? &document : nullptr;
}

}  // namespace

std::vector<TradeRecord> trades_from_json_bytes(const QByteArray& bytes, const QString& origin)
{
    if (const auto snapshot = read_journal_file_layout(std::make_shared<const QByteArray>(bytes), origin)) {
        // The whole read refuses a trade or journal entry that cannot be built, where the store
        // keeps it aside: such a file is read the whole way, and fails there as it always has.
        const JournalSnapshot& read = **snapshot;
        const bool all_built =
            read.unbuildable.empty() && std::none_of(read.trades.begin(), read.trades.end(), [](const auto& stored) {
                return !stored->record.unreadable_entries.empty();
            });
        if (all_built) {
            std::vector<TradeRecord> trades;
            trades.reserve(read.trades.size());
            for (const auto& stored : read.trades) {
                trades.push_back(stored->record);
            }
            return trades;
        }
    }
    return trades_from_whole_json(bytes, origin);
}

Json import_json_document(const QByteArray& bytes, const QString& origin)
{
    const QString where = QDir::toNativeSeparators(origin);
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        throw FileOperationError(QStringLiteral("Not a valid JSON file (byte-order mark): %1").arg(where));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    (void)decoder.decode(bytes);
    if (decoder.hasError()) {
        throw FileOperationError(QStringLiteral("Not a UTF-8 text file: %1").arg(where));
    }
    Json document;
    try {
        document = base::parse_json_text(bytes.toStdString());
    } catch (const std::exception& error) {
        throw FileOperationError(
            QStringLiteral("Not a valid JSON file: %1\n%2").arg(where, QString::fromUtf8(error.what())));
    }
    const Json* listed = listed_trades(document);
    if (listed != nullptr && (listed->is_number() || listed->is_boolean())) {
        throw FileOperationError(QStringLiteral("The \"trades\" member is not a list: %1").arg(where));
    }
    return document;
}

std::vector<TradeRecord> trades_from_whole_json(const QByteArray& bytes, const QString& origin)
{
    const Json document = import_json_document(bytes, origin);
    std::vector<TradeRecord> trades;
    const Json* listed = listed_trades(document);
    if (listed != nullptr && listed->is_array()) {
        for (const Json& element : *listed) {
            if (element.is_object()) {
                trades.push_back(TradeRecord::from_dict(element));
            }
        }
    }
    // A non-empty text or object holds no trade objects.
    return trades;
}

std::vector<TradeRecord> load_trades_from_json(const QString& path)
{
    QFile file(path);
    if (!file.exists()) {
        throw FileNotFoundError(QStringLiteral("File not found: %1").arg(QDir::toNativeSeparators(path)));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileOperationError(
            QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return trades_from_json_bytes(file.readAll(), path);
}

MergeResult merge_trades(const std::vector<TradeRecord>& existing, const std::vector<TradeRecord>& incoming)
{
    MergeResult result;
    std::vector<TradeRecord> merged;
    QHash<QString, std::size_t> index;
    for (const TradeRecord& trade : existing) {
        // Stored trades sharing an id (an edited or restored file) are all kept; the first of
        // them is the one an import replaces.
        if (!index.contains(trade.trade_id)) {
            index.insert(trade.trade_id, merged.size());
        }
        merged.push_back(trade);
    }
    for (const TradeRecord& trade : incoming) {
        if (trade.trade_id.isEmpty()) {
            ++result.skipped;
            continue;
        }
        const auto found = index.constFind(trade.trade_id);
        if (found != index.constEnd()) {
            merged[*found] = trade;
            ++result.updated;
        } else {
            index.insert(trade.trade_id, merged.size());
            merged.push_back(trade);
            ++result.added;
        }
    }
    trade::sort_newest_first(merged);
    result.total = static_cast<int>(merged.size());
    result.trades = std::move(merged);
    return result;
}

CleanupResult cleanup_normalize_trades(const std::vector<TradeRecord>& trades)
{
    CleanupResult result;
    {
        const trade::BlankRecordStamps blank;  // every place is filled below: no identifier or time needed
        result.trades.resize(trades.size());
    }
    std::vector<char> changed(trades.size(), 0);
    // Each trade is cleaned on its own; a trade the reader refuses ends the cleanup with the
    // first such trade's error, as one after another would.
    base::run_each_in_slices(trades.size(), trade_slices(trades.size()), [&](size_t i) {
        auto [record, differs] = cleaned(trades[i]);
        result.trades[i] = std::move(record);
        changed[i] = differs ? 1 : 0;
    });
    for (size_t i = 0; i < trades.size(); ++i) {
        if (changed[i]) {
            result.trades[i].updated_at = trade::utc_now_iso();
            ++result.changed;
        }
    }
    trade::sort_newest_first(result.trades);
    result.total = static_cast<int>(result.trades.size());
    return result;
}

}  // namespace kestrava
