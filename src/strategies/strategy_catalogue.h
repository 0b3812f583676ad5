#pragma once
// The one table of the option strategies the program knows. A row holds everything any part of
// the program asks of one strategy: its key and the other names that fold onto it, its catalogue
// texts, how the fit grading reads it, its picker profile, its option entry templates and its
// strategy-cycle picture. Names are matched to rows only by `find_strategy` (strategy_keys).
// Read-only; safe to call from any thread.
#include "base/json.h"
#include "strategies/picker_profiles.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace strategies {

// Describes an option strategy in a way the UI can use. The texts are informational only.
struct StrategyInfo {
    QString id;
    QString name;
    QString short_label;
    QString description;
    QStringList benefits;
    QStringList risks;
    QStringList typical_goals;

    bool operator==(const StrategyInfo&) const = default;
};

// ---- The fit grading ----

namespace detail {
struct FitStage;
}

// The structure templates of the grading; a row names the one its legs are checked against.
enum class StructureTemplate {
    Pmcc,
    CoveredCall,
    CashSecuredPut,
    Wheel,
    ProtectivePut,
    LongCall,
    LongPut,
    VerticalCall,
    VerticalPut,
    IronCondor,
    IronButterfly,
    LongStraddle,
    LongStrangle,
    CalendarCall,
    CalendarPut,
    Diagonal,
    RatioSpread,
    Synthetic,
    StockOnly,
    ManualOption,
    ManualTrade,
    OwnChecks,  // the row's own_checks alone: a structure that shares no template
    Generic,
};

// Checks a strategy adds to its shared template (the ratio spreads' side, the synthetics' extra
// leg; the template decides where among its own rows they go), or all of its structure checks
// under StructureTemplate::OwnChecks.
using FitChecks = void (*)(detail::FitStage&);

// A lean decided from which of the four option-leg lists are filled, for strategies that may
// lean either way.
enum class LegLean {
    None,           // the fixed `direction` holds
    ShortSide,      // by the sold legs alone (diagonals)
    OptionSide,     // by whether calls or puts are used (the legacy ratio spread)
    SyntheticPair,  // by the long-call/short-put or short-call/long-put pair (synthetics)
};

// How the market half of the grading reads a strategy; a name without a row reads as these
// defaults.
struct FitTraits {
    QString direction = QStringLiteral("mixed");     // "bullish", "bearish", "neutral" or "mixed"
    QString volatility = QStringLiteral("neutral");  // "long_vol", "short_vol" or "neutral"
    QString profile = QStringLiteral("balanced");    // weighting: income, directional, long_vol, managed, synthetic
    int dte_min = 7;
    int dte_max = 120;
    LegLean lean = LegLean::None;
};

// ---- The option entry ----

struct EntryLeg;
// Issues of a template's own rules, appended to `issues` in order.
using EntryChecks = void (*)(const std::vector<EntryLeg>& legs, QStringList& issues);

// The advice on a card that matches its position: the text, after the expected leg's label
// ("Buy Call") when `after_label`; the template's expiration note follows.
struct PositionAdvice {
    bool after_label = false;
    QString text{};
};

// A template of the option entry: its default legs and what the structure guard says of them.
struct EntryTemplate {
    QString name{};
    int button = 0;                                   // place in the entry's button grid from 1; 0: chosen only by name
    std::vector<std::pair<QString, QString>> legs{};  // (side, right) in order: ("buy", "call")
    QString fixed_advice{};                           // shown on every card instead of per-position advice
    std::vector<PositionAdvice> position_advice{};    // by 0-based position
    QString legs_phrase{};                            // the expiration note's legs: "both legs"
    EntryChecks checks = nullptr;
    QString summary{};                // after "looks aligned. "; empty: "These are advisories only."
    QString snapshot_key{};           // the snapshot payload key of a trade entered with it
    bool named_by_first_leg = false;  // the payload key is the first leg's ("long_call") when it has one
};

// ---- The strategy-cycle picture ----

enum class CycleLegs { LongCalls, ShortCalls, LongPuts, ShortPuts };

// The leg playing a role: of the open legs of one side and right, lowest strike first, the first
// or the last; from `or_else` when that list is empty.
struct CycleRole {
    CycleLegs legs = CycleLegs::LongCalls;
    bool last = false;
    std::optional<CycleLegs> or_else{};
};

struct CycleSpotLine {};    // "Spot ~ $187.25", or "<symbol> current structure"
struct CycleSharesLine {};  // "Shares open: 100"
// A setup line: the spot, a role's leg summary, the shares open, or a fixed text.
using CycleSetupLine = std::variant<CycleSpotLine, CycleRole, CycleSharesLine, QString>;

// An outcome title of `prefix` and the strike of `role`, when the role's leg has one other than 0.
struct CycleHeading {
    QString prefix{};
    CycleRole role{};
};

struct CycleOutcome {
    QString title{};  // the title, or the heading's fallback
    QStringList lines{};
    QString tone{};
    std::optional<CycleHeading> heading{};
};

struct CyclePhase {
    QString subtitle{};  // after the symbol
    QString setup_title{};
    std::vector<CycleSetupLine> setup_lines{};
    QString focus_title{};
    QStringList focus_lines{};
    std::vector<CycleOutcome> outcomes{};
    QString footer{};
};

struct CycleContent {
    CyclePhase phase{};
    // Drawn instead of `phase` while shares are held or a leg of `holding_legs` is open.
    std::optional<CyclePhase> holding_phase{};
    CycleLegs holding_legs = CycleLegs::ShortCalls;
};

// ---- The row ----

struct StrategyRow {
    QString key{};          // the strategy key `normalize_strategy_key` gives
    QStringList aliases{};  // short forms that fold onto the key; so does a catalogue id other than the key
    std::optional<StrategyInfo> info{};
    bool legacy = false;  // its catalogue id resolves for older trades but is never listed
    FitTraits fit{};
    StructureTemplate structure = StructureTemplate::Generic;
    FitChecks own_checks = nullptr;
    std::optional<StrategyPickerProfile> picker{};  // its key is the row's
    int picker_place = 0;                           // place in the picker's list from 1
    std::vector<EntryTemplate> entry_templates{};
    std::optional<CycleContent> cycle{};
};

// Every row; the catalogue's menu order is the order of the rows with current texts.
const std::vector<StrategyRow>& strategy_rows();

// The 24 current strategies in menu order, as a fresh list (the legacy id is never listed).
std::vector<StrategyInfo> get_all_strategies();

// The strategy whose id equals the trimmed text (case kept), else the legacy strategy of that
// id ("ratio_spread"), else nothing.
std::optional<StrategyInfo> get_strategy_by_id(const QString& strategy_id);
std::optional<StrategyInfo> get_strategy_by_id(const Json& strategy_id);

// The names of the entry templates offered as buttons, in their grid order.
QStringList entry_template_buttons();

}  // namespace strategies
