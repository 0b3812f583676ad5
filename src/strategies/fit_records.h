#pragma once
// The records of the strategy-fit grading: one graded check, the result, the three weights,
// the recorder every check goes through and the weighted pass rate.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace strategies {

inline constexpr int W_CORE = 3;
inline constexpr int W_SUPPORT = 2;
inline constexpr int W_SOFT = 1;

struct StrategyFitCheck {
    QString label;
    bool ok = false;
    int weight = W_SUPPORT;
    QString category;
    std::optional<QString> passed_label;
    std::optional<QString> failed_label;

    // The passed or failed text by `ok`, the label when that text is missing or empty.
    QString display_label() const;
    // Categories beginning with "market_" are market checks; the rest judge the structure.
    bool is_market() const { return category.startsWith(QLatin1String("market_")); }

    bool operator==(const StrategyFitCheck&) const = default;
};

struct StrategyFitResult {
    QString grade;
    int score = 0;
    QString summary;
    QStringList matched;
    QStringList missing;
    std::vector<StrategyFitCheck> checks;
    int weighted_pass = 0;
    int weighted_total = 0;
    int structure_score = 0;
    std::optional<int> market_score;
    double overall_score_10 = 0.0;
    double structure_score_10 = 0.0;
    std::optional<double> market_score_10;
    QString note;
};

// Appends checks in recording order; a weight below 1 is stored as 1.
class FitCheckRecorder {
public:
    void add(const QString& label, bool ok, int weight = W_SUPPORT,
             const QString& category = QStringLiteral("structure"),
             const std::optional<QString>& passed_label = std::nullopt,
             const std::optional<QString>& failed_label = std::nullopt);

    const std::vector<StrategyFitCheck>& checks() const { return checks_; }

private:
    std::vector<StrategyFitCheck> checks_;
};

namespace detail {

// Weighted pass rate 0..100: passed weight x 100 / total weight, halves to even; 0 for no
// checks or no weight.
int pct(const std::vector<StrategyFitCheck>& check_list);

}  // namespace detail

}  // namespace strategies
