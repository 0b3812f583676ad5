/*
 * Converts trade statuses to and from text through one table, kStatuses, which is searched in both
 * directions and also gives the list of all texts. A status needs its row there: without one its
 * text and label are empty and its name reads back as SIMULATE.
 */
#include "trade/trade_status.h"

#include "base/text_format.h"

#include <array>

namespace trade {

namespace {

constexpr std::array<std::pair<TradeStatus, const char*>, 8> kStatuses{{
    {TradeStatus::ACTIVE, "ACTIVE"},
    {TradeStatus::PENDING, "PENDING"},
    {TradeStatus::WATCHING, "WATCHING"},
    {TradeStatus::SIMULATE, "SIMULATE"},
    {TradeStatus::PAPER, "PAPER"},
    {TradeStatus::PAPER_CLOSED, "PAPER_CLOSED"},
    {TradeStatus::COMPLETED, "COMPLETED"},
    {TradeStatus::HISTORICAL, "HISTORICAL"},
}};

}  // namespace

QString status_value(TradeStatus status)
{
    for (const auto& [member, text] : kStatuses) {
        if (member == status) {
            return QString::fromLatin1(text);
        }
    }
    return {};
}

QString status_label(TradeStatus status)
{
    return base::title_case(status_value(status).replace(QLatin1Char('_'), QLatin1Char(' ')));
}

TradeStatus status_from_value(const QString& value)
{
    // The exact text is tried against the whole table before the upper-case form, so
    // "paper_closed" matches PAPER_CLOSED in the second round.
    for (const QString& candidate : {value, value.toUpper()}) {
        for (const auto& [member, text] : kStatuses) {
            if (candidate == QLatin1String(text)) {
                return member;
            }
        }
    }
    return TradeStatus::SIMULATE;
}

TradeStatus status_from_value(const Json& value)
{
    // Tested before the string is taken out, so null, numbers and objects end here.
    if (!value.is_string()) {
        return TradeStatus::SIMULATE;
    }
    return status_from_value(QString::fromStdString(value.get<std::string>()));
}

QStringList all_status_values()
{
    QStringList out;
    for (const auto& entry : kStatuses) {
        out << QString::fromLatin1(entry.second);
    }
    return out;
}

}  // namespace trade
