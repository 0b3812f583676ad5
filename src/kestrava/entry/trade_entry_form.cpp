/*
 * Checks a filled-in trade form and turns it into a journal record. Both steps branch on the same
 * normalized status and asset type, so the fields the check demands are the ones the record
 * carries. Validation is meant to run first, because building copies values without checking them
 * again. The two JSON inputs, snapshot and thesis payload, are read leniently and may be something
 * other than an object.
 */
#include "kestrava/entry/trade_entry_form.h"

#include <QStringList>

#include "kestrava/entry/chain_contract.h"

namespace kestrava {
namespace {

// A value that is not a string comes back as its JSON text, so the number 42 gives "42". A missing
// key, a null and a non-object all give the empty text, which callers cannot tell apart.
QString json_text(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return QString();
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return QString();
    }
    if (it->is_string()) {
        return QString::fromStdString(it->get<std::string>()).trimmed();
    }
    return QString::fromStdString(it->dump()).trimmed();
}

// Null and blank entries are skipped and other non-strings become their JSON text. Order and
// repeats are kept as stored.
QStringList thesis_tags_of(const Json& payload)
{
    QStringList tags;
    if (!payload.is_object()) {
        return tags;
    }
    const auto it = payload.find("tags");
    if (it == payload.end() || !it->is_array()) {
        return tags;
    }
    for (const auto& tag : *it) {
        if (tag.is_null()) {
            continue;
        }
        const QString text =
            (tag.is_string() ? QString::fromStdString(tag.get<std::string>()) : QString::fromStdString(tag.dump()))
                .trimmed();
        if (!text.isEmpty()) {
            tags << text;
        }
    }
    return tags;
}

}  // namespace

QString TradeEntryForm::normalized_symbol() const
{
    return symbol.trimmed().toUpper();
}

// is_stock compares this result with "stock", so " Stock " counts as stock, while any other text,
// even an empty one, is handled as an option trade.
QString TradeEntryForm::normalized_asset_type() const
{
    return asset_type.trimmed().toLower();
}

QString TradeEntryForm::normalized_status() const
{
    return status.trimmed().toLower();
}

// A time in another zone is converted to local time first, and the text carries no offset. An
// invalid time gives an empty string.
QString entry_local_iso(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

std::optional<QString> validate_trade_entry(const TradeEntryForm& form)
{
    if (form.normalized_symbol().isEmpty()) {
        return QStringLiteral("Ticker is required.");
    }
    const QString status = form.normalized_status();
    // A watchlist trade needs nothing beyond its symbol, so this exit has to stay ahead of the
    // quantity, price and leg checks.
    if (status == QLatin1String(trade::WATCHLIST_STATUS)) {
        return std::nullopt;
    }
    const bool closed = status == QLatin1String(trade::CLOSED_STATUS);
    if (form.is_stock()) {
        if (form.stock_qty <= 0) {
            return QStringLiteral("Share quantity must be greater than zero.");
        }
        if (form.stock_entry_price <= 0) {
            return QStringLiteral("Entry price must be greater than zero.");
        }
        if (closed && form.stock_exit_price <= 0) {
            return QStringLiteral("Closed stock trades need an exit price.");
        }
        return std::nullopt;
    }
    if (form.legs.empty()) {
        return QStringLiteral("At least one option leg is required.");
    }
    // Legs are checked one at a time and in full, so a missing premium on the first leg is
    // reported before a missing strike on the second.
    for (const auto& leg : form.legs) {
        if (leg.strike <= 0) {
            return QStringLiteral("Each option leg needs a strike.");
        }
        if (!is_expiration_date_text(leg.expiration)) {
            return QStringLiteral("Each option leg needs an expiration date.");
        }
        if (!leg.entry_price || *leg.entry_price <= 0) {
            return QStringLiteral("Each option leg needs an entry premium.");
        }
        // An exit premium of 0 is accepted, as an option can expire worthless; only a missing or
        // negative one is refused. A closed stock trade, by contrast, needs an exit price above 0.
        if (closed && (!leg.exit_price || *leg.exit_price < 0)) {
            return QStringLiteral("Closed option trades need an exit premium on each leg.");
        }
    }
    return std::nullopt;
}

trade::OptionLegList watchlist_option_legs(const trade::OptionLegList& legs)
{
    trade::OptionLegList kept;
    for (const auto& leg : legs) {
        // Side and right alone do not keep a leg, so a card on which nothing else was filled in is
        // dropped. An entry premium of 0 still counts, because only its presence is tested.
        if (leg.strike > 0 || !leg.expiration.trimmed().isEmpty() || leg.entry_price.has_value()) {
            kept.push_back(leg);
        }
    }
    return kept;
}

trade::TradeRecord build_trade_record(const TradeEntryForm& form, const Json& snapshot)
{
    const QString status = form.normalized_status();
    const bool stock = form.is_stock();
    const bool watchlist = status == QLatin1String(trade::WATCHLIST_STATUS);
    const bool closed = status == QLatin1String(trade::CLOSED_STATUS);

    trade::TradeRecord trade;
    trade.asset_type = form.normalized_asset_type();
    trade.symbol = form.normalized_symbol();
    trade.company_name = json_text(snapshot, "company_name");
    trade.status = status;
    trade.opened_at = entry_local_iso(form.opened);
    // The close time in the form is ignored unless the trade is closed, so an active or watchlist
    // record has an empty one.
    trade.closed_at = closed ? entry_local_iso(form.closed) : QString();
    trade.strategy_template = stock ? QString() : form.strategy.trimmed();
    trade.thesis_tags = thesis_tags_of(form.thesis_payload);
    trade.thesis_summary = json_text(form.thesis_payload, "summary");
    // Anything but an object is replaced by an empty object, so the record's payload is always
    // one. The tags, summary and notes around this line are copied out of the same payload.
    trade.thesis_payload = form.thesis_payload.is_object() ? form.thesis_payload : Json::object();
    trade.thesis_notes = json_text(form.thesis_payload, "note");
    trade.notes = form.notes.trimmed();
    trade.entry_snapshot = snapshot.is_object() ? snapshot : Json::object();
    trade.stock_position_side = stock ? form.stock_side.trimmed().toLower() : QString();
    // A watchlist stock trade stores neither quantity nor price. Without this test the form's
    // default of 100 shares would be saved as if it were a position. The exit price is stricter
    // still and needs the closed status.
    trade.stock_quantity = stock && !watchlist ? std::optional<double>(form.stock_qty) : std::nullopt;
    trade.stock_entry_price = stock && !watchlist ? std::optional<double>(form.stock_entry_price) : std::nullopt;
    trade.stock_exit_price = stock && closed ? std::optional<double>(form.stock_exit_price) : std::nullopt;
    trade.fees = form.fees;
    if (!stock) {
        // Only a watchlist trade has its blank legs filtered out. For the other statuses the legs
        // are copied whole, since validate_trade_entry accepts no incomplete one. A stock trade
        // leaves the record's legs untouched, even if the form still holds some.
        trade.option_legs = watchlist ? watchlist_option_legs(form.legs) : form.legs;
    }
    return trade;
}

}  // namespace kestrava
