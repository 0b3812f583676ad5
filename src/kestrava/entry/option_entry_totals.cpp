/*
 * Tries the cases in order and returns at the first that applies: option mode off, no legs, a
 * total that cannot be worked out, and a computed total. Each return fills the same three texts,
 * so the caller never has to blank one itself. The trade total comes first and the per-set amount
 * is derived from it by division.
 */
#include "kestrava/entry/option_entry_totals.h"

#include <algorithm>

#include "kestrava/entry/entry_cash_effect.h"

namespace kestrava {

OptionEntryTotalsTexts option_entry_totals(bool option_mode, const trade::OptionLegList& legs)
{
    const QString dash = QString(QChar(0x2014));
    if (!option_mode) {
        return {QStringLiteral("Per Contract Set: ") + dash, QStringLiteral("Trade Total: ") + dash,
                QStringLiteral("Entry totals update from the current leg prices and contract counts.")};
    }
    if (legs.empty()) {
        return {QStringLiteral("Per Contract Set: ") + dash, QStringLiteral("Trade Total: ") + dash,
                QStringLiteral("Add option legs to calculate entry totals.")};
    }
    const auto total = option_legs_entry_total(legs);
    if (!total) {
        return {
            QStringLiteral("Per Contract Set: complete leg prices"), QStringLiteral("Trade Total: complete leg prices"),
            QStringLiteral("Every option leg needs an entry premium before debit/credit totals can be calculated.")};
    }
    // The floor of 1 keeps the division below defined whatever count comes back. A total of 600
    // over 3 sets gives 200 per set and the label "Trade Total (3 sets)"; with one set both
    // amounts are equal and the label carries no count.
    const int sets = std::max(1, contracts_per_set(legs));
    const double per_set = *total / static_cast<double>(sets);
    const QString trade_label =
        sets == 1 ? QStringLiteral("Trade Total")
                  : QStringLiteral("Trade Total (") + QString::number(sets) + QStringLiteral(" sets)");
    return {
        QStringLiteral("Per Contract Set: ") + fmt_debit_credit(per_set),
        trade_label + QStringLiteral(": ") + fmt_debit_credit(*total),
        QStringLiteral("Buy legs count as debit, sell legs count as credit. Per-contract-set total is normalized by "
                       "the common leg ratio.")};
}

}  // namespace kestrava
