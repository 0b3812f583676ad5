#include "kestrava/scenarios/dual_path_strict_scenario.h"

#include "base/json_layout.h"
#include "base/shared_json.h"
#include "trade/strict_record_cursor.h"

#include <utility>

namespace kestrava {
namespace {

// Depths of the file layout: a scenario 2, its members 3, a lane's members or a history entry 4.
constexpr int SCENARIO_DEPTH = 2;
constexpr int MEMBER_DEPTH = SCENARIO_DEPTH + 1;
constexpr int LANE_MEMBER_DEPTH = SCENARIO_DEPTH + 2;

class StrictScenarioReader : public StrictRecordCursor {
public:
    StrictScenarioReader(std::string_view text, size_t pos, const std::shared_ptr<const void>& owner)
        : StrictRecordCursor(text, pos), owner_(owner)
    {}

    bool scenario(DualPathScenarioRecord& s)
    {
        const int d = MEMBER_DEPTH;
        return object(SCENARIO_DEPTH, [&] {
            return text(d, "scenario_id", TextForm::Id, s.scenario_id) &&
                   text(d, "created_at", TextForm::Kept, s.created_at) &&
                   text(d, "updated_at", TextForm::Kept, s.updated_at) &&
                   text(d, "tracking_status", TextForm::Choice, s.tracking_status) &&
                   text(d, "closed_at", TextForm::Trimmed, s.closed_at) &&
                   text(d, "collection_key", TextForm::Choice, s.collection_key) &&
                   text(d, "symbol", TextForm::Upper, s.symbol) &&
                   text(d, "company_name", TextForm::Trimmed, s.company_name) && real(d, "budget", s.budget) &&
                   text(d, "direction", TextForm::Choice, s.direction) &&
                   text(d, "thesis_text", TextForm::Trimmed, s.thesis_text) &&
                   // A move below zero reads as no move, which is written as 0.0.
                   real(d, "move_value", s.move_value) && s.move_value >= 0.0 &&
                   text(d, "move_unit", TextForm::Choice, s.move_unit) &&
                   text(d, "timeframe_mode", TextForm::Choice, s.timeframe_mode) &&
                   whole(d, "timeframe_weeks", 1, s.timeframe_weeks) &&
                   text(d, "timeframe_label", TextForm::Trimmed, s.timeframe_label) &&
                   text(d, "target_date", TextForm::Trimmed, s.target_date) &&
                   whole(d, "horizon_days", 0, s.horizon_days) &&
                   text(d, "conviction_profile", TextForm::Choice, s.conviction_profile) &&
                   text(d, "conviction_label", TextForm::Trimmed, s.conviction_label) &&
                   optional_real(d, "entry_spot_price", s.entry_spot_price) &&
                   optional_real(d, "close_spot_price", s.close_spot_price) &&
                   optional_real(d, "spot_price", s.spot_price) &&
                   optional_real(d, "previous_close", s.previous_close) &&
                   text(d, "basket_window_id", TextForm::Trimmed, s.basket_window_id) &&
                   text(d, "basket_window_label", TextForm::Trimmed, s.basket_window_label) &&
                   snapshot(d, "entry_snapshot", s.entry_snapshot) && snapshot(d, "live_snapshot", s.live_snapshot) &&
                   history(s.snapshot_history) && stock_lane(s.stock_lane) && option_lane(s.option_lane);
        });
    }

protected:
    // An empty text is read as none, as the tolerant reader reads it.
    QString ascii_text(std::string_view raw, TextForm form) override
    {
        return raw.empty() ? QString() : StrictRecordCursor::ascii_text(raw, form);
    }

private:
    // A checked object kept as its text.
    bool snapshot_object(int depth, base::SharedJson& out)
    {
        const size_t begin = p_;
        if (!at('{') || !base::skip_json_file_value(s_, p_, depth)) {
            return false;
        }
        out = base::SharedJson::from_file_text(owner_, text_from(begin), depth);
        return true;
    }

    bool snapshot(int depth, std::string_view name, base::SharedJson& out)
    {
        return key(depth, name) && snapshot_object(depth, out);
    }

    // Every entry an object: the tolerant reader drops any other, and so the writer.
    bool history(std::vector<base::SharedJson>& out)
    {
        return list(MEMBER_DEPTH, "snapshot_history", [&] {
            base::SharedJson entry;
            if (!snapshot_object(MEMBER_DEPTH + 1, entry)) {
                return false;
            }
            out.push_back(std::move(entry));
            return true;
        });
    }

    bool stock_lane(DualPathStockLaneRecord& lane)
    {
        const int d = LANE_MEMBER_DEPTH;
        return key(MEMBER_DEPTH, "stock_lane") && object(MEMBER_DEPTH, [&] {
                   return text(d, "position_side", TextForm::Choice, lane.position_side) &&
                          text(d, "label", TextForm::Tag, lane.label) && real(d, "budget", lane.budget) &&
                          optional_real(d, "entry_price", lane.entry_price) &&
                          optional_real(d, "current_price", lane.current_price) &&
                          optional_real(d, "share_quantity", lane.share_quantity) &&
                          optional_real(d, "target_price", lane.target_price) &&
                          optional_real(d, "target_move_value", lane.target_move_value) &&
                          optional_real(d, "target_move_pct", lane.target_move_pct) &&
                          optional_real(d, "current_pnl", lane.current_pnl) &&
                          optional_real(d, "thesis_pnl", lane.thesis_pnl) &&
                          text(d, "max_loss_text", TextForm::Trimmed, lane.max_loss_text) &&
                          text(d, "summary", TextForm::Trimmed, lane.summary) &&
                          texts(d, "pros", TextForm::Tag, lane.pros) && texts(d, "cons", TextForm::Tag, lane.cons);
               });
    }

    bool option_lane(DualPathOptionLaneRecord& lane)
    {
        const int d = LANE_MEMBER_DEPTH;
        return key(MEMBER_DEPTH, "option_lane") && object(MEMBER_DEPTH, [&] {
                   return text(d, "strategy_key", TextForm::Trimmed, lane.strategy_key) &&
                          text(d, "strategy_code", TextForm::Trimmed, lane.strategy_code) &&
                          text(d, "label", TextForm::Trimmed, lane.label) &&
                          text(d, "conviction_profile", TextForm::Trimmed, lane.conviction_profile) &&
                          text(d, "conviction_label", TextForm::Trimmed, lane.conviction_label) &&
                          text(d, "entry_type", TextForm::Trimmed, lane.entry_type) &&
                          text(d, "risk_type", TextForm::Tag, lane.risk_type) &&
                          whole(d, "contracts", 1, lane.contracts) &&
                          text(d, "expiration", TextForm::Trimmed, lane.expiration) &&
                          optional_real(d, "entry_net_price", lane.entry_net_price) &&
                          optional_real(d, "current_net_price", lane.current_net_price) &&
                          optional_real(d, "max_risk", lane.max_risk) &&
                          optional_real(d, "target_pnl", lane.target_pnl) &&
                          optional_real(d, "current_pnl", lane.current_pnl) &&
                          text(d, "profit_window", TextForm::Trimmed, lane.profit_window) &&
                          text(d, "max_risk_text", TextForm::Trimmed, lane.max_risk_text) &&
                          text(d, "max_profit_text", TextForm::Trimmed, lane.max_profit_text) &&
                          text(d, "summary", TextForm::Trimmed, lane.summary) &&
                          texts(d, "reasons", TextForm::Tag, lane.reasons) &&
                          texts(d, "pros", TextForm::Tag, lane.pros) && texts(d, "cons", TextForm::Tag, lane.cons) &&
                          option_legs(d, "legs", lane.legs);
               });
    }

    const std::shared_ptr<const void>& owner_;
};

}  // namespace

std::optional<DualPathScenarioRecord> read_strict_scenario(std::string_view text, size_t& pos,
                                                           const std::shared_ptr<const void>& owner)
{
    // Every stamp and identifier comes from the text: none is made for the blank record.
    const BlankRecordStamps blank;
    DualPathScenarioRecord s;
    StrictScenarioReader reader(text, pos, owner);
    if (!reader.scenario(s)) {
        return std::nullopt;
    }
    pos = reader.pos();
    return s;
}

}  // namespace kestrava
