#pragma once
// The working values one strategy-fit grading shares between its steps, and the structure
// stage that records the sanity checks and the template checks of the strategy key's row.
#include "strategies/fit_records.h"
#include "strategies/strategy_catalogue.h"
#include "strategies/strategy_keys.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace strategies::detail {

using LegList = std::vector<const FitLeg*>;

struct FitStage {
    QString key;
    const StrategyRow* row = nullptr;  // the key's row; none for a key the catalogue lacks
    const std::vector<FitLeg>& legs;
    double contracts_eff = 1.0;
    std::optional<double> spot_val;
    LegList option_legs;
    LegList stock_legs;
    LegList buy_calls;
    LegList sell_calls;
    LegList buy_puts;
    LegList sell_puts;
    FitCheckRecorder recorder;
    std::optional<double> target_strike_for_thesis;

    FitStage(QString strategy_key, const std::vector<FitLeg>& all_legs);

    void add(const QString& label, bool ok, int weight) { recorder.add(label, ok, weight); }
    // The latest-expiring long and the earliest-expiring short option of one right ("CALL" or
    // "PUT"); undated legs rank last, the first in leg order wins among equals.
    std::pair<const FitLeg*, const FitLeg*> pick_long_short(const QString& right) const;
    // A spot that the spot rows can compare with: present and above 0.
    bool has_spot() const { return spot_val && *spot_val > 0; }
};

using strategies::StructureTemplate;

// The template of the key's row; Generic for a key without a row.
StructureTemplate structure_template(const QString& key);

// Sanity checks for every key, then the rows of the key's template; sets the thesis strike.
void record_structure_checks(FitStage& stage);

// Leg-list readings shared by the templates.
std::int64_t qty_sum(const LegList& legs);
std::optional<double> highest_strike(const LegList& legs);
std::optional<double> lowest_strike(const LegList& legs);

// Templates of the share-based and income strategies, and of the other structures.
void record_pmcc(FitStage& s);
void record_covered_call(FitStage& s);
void record_cash_secured_put(FitStage& s);
void record_wheel(FitStage& s);
void record_protective_put(FitStage& s);
void record_spread_template(FitStage& s, StructureTemplate kind);

// The checks of one strategy on its shared template (the row's `own_checks`).
void record_one_option_side(FitStage& s);
void record_call_side_only(FitStage& s);
void record_put_side_only(FitStage& s);
void record_extra_short_call(FitStage& s);
void record_protective_put_component(FitStage& s);

}  // namespace strategies::detail
