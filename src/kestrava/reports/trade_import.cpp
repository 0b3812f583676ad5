#include "kestrava/reports/trade_import.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include "base/json_io.h"
#include "base/values.h"
#include "kestrava/reports/export_file.h"

namespace kestrava {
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
std::optional<QString> snapshot_company(const Json& snapshot)
{
    if (!snapshot.is_object()) {
        return std::nullopt;
    }
    const auto found = snapshot.find("company_name");
    if (found == snapshot.end() || base::is_empty_value(*found)) {
        return std::nullopt;
    }
    return base::json_to_text(*found);
}

}  // namespace

std::vector<TradeRecord> trades_from_json_bytes(const QByteArray& bytes, const QString& origin)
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

    Json chosen = Json::array();
    if (document.is_object()) {
        const auto found = document.find("trades");
        if (found != document.end() && !base::is_empty_value(*found)) {
            chosen = *found;
        }
    } else if (document.is_array()) {
        chosen = document;
    }
    if (chosen.is_number() || chosen.is_boolean()) {
        throw FileOperationError(QStringLiteral("The \"trades\" member is not a list: %1").arg(where));
    }

    std::vector<TradeRecord> trades;
    if (chosen.is_array()) {
        for (const Json& element : chosen) {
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
    sort_newest_first(merged);
    result.total = static_cast<int>(merged.size());
    result.trades = std::move(merged);
    return result;
}

CleanupResult cleanup_normalize_trades(const std::vector<TradeRecord>& trades)
{
    CleanupResult result;
    for (const TradeRecord& trade : trades) {
        const Json before = trade.to_dict();
        TradeRecord record = TradeRecord::from_dict(before);
        record.symbol = record.symbol.trimmed().toUpper();
        record.status = normalize_status(record.status);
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
        if (!same_value(record.to_dict(), before)) {
            record.updated_at = utc_now_iso();
            ++result.changed;
        }
        result.trades.push_back(std::move(record));
    }
    sort_newest_first(result.trades);
    result.total = static_cast<int>(result.trades.size());
    return result;
}

}  // namespace kestrava
