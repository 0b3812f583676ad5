#pragma once
// The journal window's metric strip: rows, active, closed and known P/L over the visible rows.
// The values are elided in their cards (a sum of stored numbers has no length limit), with the
// whole text as tool tip.
#include <QWidget>

#include <optional>

class QLabel;

namespace kestrava {

class JournalFilterProxy;
class JournalTableModel;

struct JournalMetrics {
    int rows = 0;
    int active = 0;
    int closed = 0;
    std::optional<double> known_pl;  // none when no visible row has a known P/L
};

// The metrics of the rows `proxy` shows of `model`.
JournalMetrics journal_metrics(const JournalTableModel& model, const JournalFilterProxy& proxy);

class JournalMetricsStrip : public QWidget {
    Q_OBJECT
public:
    enum class Card { Rows, Active, Closed, KnownPl };

    JournalMetricsStrip(double scale, QWidget* parent = nullptr);

    void show_metrics(const JournalMetrics& metrics);
    // "…" on every card: the rows to sum are not in yet.
    void show_loading();
    QLabel* value_label(Card card) const;

private:
    // A card showing `value` above `title`; its value label goes to `value_label`.
    QWidget* card(QLabel** value_label, const QString& value, const QString& title, double scale);

    QLabel* total_value_ = nullptr;
    QLabel* open_value_ = nullptr;
    QLabel* closed_value_ = nullptr;
    QLabel* pl_value_ = nullptr;
};

}  // namespace kestrava
