#pragma once
// The persisted "What IF?" scenario: one directional thesis on a ticker run as two paper
// positions with the same budget, a stock lane and an option lane. Readers are tolerant (missing
// or malformed plain values take their defaults, every field is brought into its normal form) and
// read the older layout whose option side was a list of candidate strategies; writers emit the
// keys in field order. Each record's members are listed in its table (dual_path_record_tables.h).
#include "base/json.h"
#include "base/shared_json.h"
#include "trade/trade_models.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace kestrava {

// Loose whole numbers of the scenario file: base::json_to_float truncated toward zero; NaN,
// infinities and values beyond 64 bits give nothing.
std::optional<std::int64_t> scenario_as_int(const Json& value);

struct DualPathStockLaneRecord {
    QString position_side = QStringLiteral("long");
    QString label = QStringLiteral("Long Stock");
    double budget = 0.0;
    std::optional<double> entry_price;
    std::optional<double> current_price;
    std::optional<double> share_quantity;
    std::optional<double> target_price;
    std::optional<double> target_move_value;
    std::optional<double> target_move_pct;
    std::optional<double> current_pnl;
    std::optional<double> thesis_pnl;
    QString max_loss_text;
    QString summary;
    QStringList pros;
    QStringList cons;

    // Members this version does not know, written back as they were read.
    Json unknown_fields;

    // Throws RecordFormatError when the payload or a list field has a kind that cannot be read.
    static DualPathStockLaneRecord from_dict(const Json& payload);
    Json to_dict() const;
    bool operator==(const DualPathStockLaneRecord&) const = default;
};

struct DualPathOptionLaneRecord {
    QString strategy_key;
    QString strategy_code;
    QString label;
    QString conviction_profile;
    QString conviction_label;
    QString entry_type;
    QString risk_type = QStringLiteral("defined");
    int contracts = 1;
    QString expiration;
    std::optional<double> entry_net_price;
    std::optional<double> current_net_price;
    std::optional<double> max_risk;
    std::optional<double> target_pnl;
    std::optional<double> current_pnl;
    QString profit_window;
    QString max_risk_text;
    QString max_profit_text;
    QString summary;
    QStringList reasons;
    QStringList pros;
    QStringList cons;
    trade::OptionLegList legs;

    // Members this version does not know, written back as they were read.
    Json unknown_fields;

    static DualPathOptionLaneRecord from_dict(const Json& payload);
    Json to_dict() const;
    bool operator==(const DualPathOptionLaneRecord&) const = default;
};

struct DualPathScenarioRecord {
    QString scenario_id = trade::default_record_id();
    QString created_at = trade::default_record_time();
    QString updated_at = trade::default_record_time();
    QString tracking_status = QStringLiteral("open");
    QString closed_at;
    QString collection_key = QStringLiteral("my_trades");
    QString symbol;
    QString company_name;
    double budget = 0.0;
    QString direction = QStringLiteral("up");
    QString thesis_text;
    double move_value = 0.0;
    QString move_unit = QStringLiteral("pct");
    QString timeframe_mode = QStringLiteral("end_of_week");
    int timeframe_weeks = 2;
    QString timeframe_label;
    QString target_date;
    int horizon_days = 0;
    QString conviction_profile = QStringLiteral("balanced");
    QString conviction_label;
    std::optional<double> entry_spot_price;
    std::optional<double> close_spot_price;
    std::optional<double> spot_price;
    std::optional<double> previous_close;
    QString basket_window_id;
    QString basket_window_label;
    // The snapshots are the bulk of a stored scenario: a record read from the file holds them as
    // their text until first use, shared by its copies (copy on write).
    base::SharedJson entry_snapshot;  // an empty object unless set
    base::SharedJson live_snapshot;
    std::vector<base::SharedJson> snapshot_history;  // mappings, oldest first
    DualPathStockLaneRecord stock_lane;
    DualPathOptionLaneRecord option_lane;

    // Members this version does not know, written back as they were read.
    Json unknown_fields;

    // Throws RecordFormatError when the payload, a lane, a snapshot or a list field has a kind
    // that cannot be read; the store then skips this one scenario.
    static DualPathScenarioRecord from_dict(const Json& payload);
    // The same record, with the payload's snapshots moved into it rather than copied; `payload`
    // is left without them, or unchanged when this throws.
    static DualPathScenarioRecord from_dict(Json&& payload);
    Json to_dict() const;
    // An independent copy, made the way a background worker gets one: written and read back.
    DualPathScenarioRecord clone() const { return from_dict(to_dict()); }
    bool operator==(const DualPathScenarioRecord&) const = default;
};
// Lists of records are long and a record is large: a list that grows, sorts or hands its records
// on must move them, which it does only when a move cannot throw.
static_assert(std::is_nothrow_move_constructible_v<DualPathScenarioRecord> &&
              std::is_nothrow_move_assignable_v<DualPathScenarioRecord>);

}  // namespace kestrava
