/*
 * Totals the rows a filter lets through and shows the result on four small cards. The totalling is
 * a free function that touches no widget; the strip keeps just the value labels and writes
 * whatever metrics it is handed, so its numbers change only when a caller passes new ones.
 */
#include "kestrava/ui/journal/journal_metrics_strip.h"

#include "kestrava/journal/journal_display.h"
#include "kestrava/ui/journal/journal_filter_proxy.h"
#include "kestrava/ui/journal/journal_table_model.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "trade/trade_models.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrava {

// The proxy must be filtering this same model, because its source_row() numbers are used directly
// as rows of the model.
JournalMetrics journal_metrics(const JournalTableModel& model, const JournalFilterProxy& proxy)
{
    JournalMetrics m;
    double sum = 0.0;
    // Tells a sum of zero from no sum: profits of 50 and -50 give a known 0, while rows without
    // any P/L leave known_pl unset.
    bool any = false;
    m.rows = proxy.rowCount();
    for (int r = 0; r < m.rows; ++r) {
        const JournalRow& row = model.row_at(proxy.source_row(r));
        // A row with another status, such as watchlist, counts in neither total, so active and
        // closed may add up to less than rows: 5 and 2 out of 10 with 3 watched.
        m.active += row.status == QLatin1String(trade::ACTIVE_STATUS) ? 1 : 0;
        m.closed += row.status == QLatin1String(trade::CLOSED_STATUS) ? 1 : 0;
        if (row.pnl) {
            sum += *row.pnl;
            any = true;
        }
    }
    if (any) {
        m.known_pl = sum;
    }
    return m;
}

JournalMetricsStrip::JournalMetricsStrip(double scale, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled_px(8, scale));
    layout->addWidget(card(&total_value_, QStringLiteral("0"), QStringLiteral("Rows"), scale));
    layout->addWidget(card(&open_value_, QStringLiteral("0"), QStringLiteral("Active"), scale));
    layout->addWidget(card(&closed_value_, QStringLiteral("0"), QStringLiteral("Closed"), scale));
    layout->addWidget(card(&pl_value_, journal::MISSING_TEXT, QStringLiteral("Known P/L"), scale));
}

void JournalMetricsStrip::show_loading()
{
    // The ellipsis stays until show_metrics() overwrites all four labels.
    for (QLabel* value : {total_value_, open_value_, closed_value_, pl_value_}) {
        value->setText(QStringLiteral("\u2026"));
    }
}

// Hands the new label back through value_label, which is how the constructor fills the members the
// other methods use. The frame is the label's parent and deletes it.
QWidget* JournalMetricsStrip::card(QLabel** value_label, const QString& value, const QString& title, double scale)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("metricCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(scaled_px(12, scale), scaled_px(8, scale), scaled_px(12, scale), scaled_px(8, scale));
    layout->setSpacing(scaled_px(1, scale));
    // Made in the card it stays in. Sums of stored values have no length limit (fees of 1e308
    // make a 300-digit P/L).
    *value_label = elided_label(value, "metricValueLabel", frame);
    layout->addWidget(*value_label);
    layout->addWidget(plain_label(title, "metricLabel", frame));
    return frame;
}

void JournalMetricsStrip::show_metrics(const JournalMetrics& metrics)
{
    total_value_->setText(QString::number(metrics.rows));
    open_value_->setText(QString::number(metrics.active));
    closed_value_->setText(QString::number(metrics.closed));
    // An unset sum shows the missing text rather than a zero, which would read as a real result.
    pl_value_->setText(metrics.known_pl ? journal::signed_money(metrics.known_pl) : journal::MISSING_TEXT);
}

QLabel* JournalMetricsStrip::value_label(Card card) const
{
    switch (card) {
    case Card::Rows:
        return total_value_;
    case Card::Active:
        return open_value_;
    case Card::Closed:
        return closed_value_;
    case Card::KnownPl:
        return pl_value_;
    }
    // Reached only by a value outside the cases above.
    return nullptr;
}

}  // namespace kestrava
