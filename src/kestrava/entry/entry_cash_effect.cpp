/*
 * Works out what each leg costs or brings in at entry, sums the legs, and words the amounts. The
 * sign set per leg carries through the sum and picks the word debit or credit at the end.
 */
#include "kestrava/entry/entry_cash_effect.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/text_format.h"

namespace kestrava {

std::optional<double> option_leg_entry_cash_effect(const trade::OptionLegRecord& leg)
{
    if (!leg.entry_price) {
        return std::nullopt;
    }
    // Any side other than "buy", an empty one included, counts as a sale. Two contracts bought at
    // 1.25 give 1.25 * 2 * 1 * 100 = 250; sold, -250.
    const double direction = leg.side.trimmed().toLower() == QLatin1String("buy") ? 1.0 : -1.0;
    return *leg.entry_price * static_cast<double>(leg.contracts) * direction * trade::CONTRACT_MULTIPLIER;
}

std::optional<double> option_legs_entry_total(const trade::OptionLegList& legs)
{
    double total = 0.0;
    for (const auto& leg : legs) {
        const auto cash = option_leg_entry_cash_effect(leg);
        if (!cash) {
            // A sum without the unpriced leg would pass for the full total.
            return std::nullopt;
        }
        total += *cash;
    }
    return total;
}

int contracts_per_set(const trade::OptionLegList& legs)
{
    if (legs.empty()) {
        return 1;
    }
    // gcd(0, n) is n, so starting at 0 lets the first leg set the value: counts 4 and 6 go 0, 4,
    // 2.
    int result = 0;
    for (const auto& leg : legs) {
        result = std::gcd(result, std::max(1, leg.contracts));
    }
    return std::max(1, result);
}

QString fmt_money(double value)
{
    return QStringLiteral("$") + QString::fromStdString(base::format_thousands(value, 2));
}

QString fmt_debit_credit(std::optional<double> value)
{
    if (!value) {
        return QStringLiteral("\u2014");
    }
    // Catches amounts that would round to "$0.00", such as a tiny floating-point remainder of legs
    // that cancel out, before they get a debit or credit label.
    if (std::fabs(*value) < 0.005) {
        return QStringLiteral("$0.00 even");
    }
    return fmt_money(std::fabs(*value)) + (*value > 0 ? QStringLiteral(" debit") : QStringLiteral(" credit"));
}

}  // namespace kestrava
