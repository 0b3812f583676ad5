#include "kestrava/scenarios/dual_path_strict_scenario.h"

#include "kestrava/scenarios/dual_path_record_tables.h"
#include "trade/strict_record_cursor.h"

namespace kestrava {
namespace {

// Depth of the file layout of a scenario.
constexpr int SCENARIO_DEPTH = 2;

class StrictScenarioReader : public trade::StrictRecordCursor {
public:
    using trade::StrictRecordCursor::StrictRecordCursor;

    bool scenario(DualPathScenarioRecord& s)
    {
        return trade::record_table::read_strict(*this, SCENARIO_DEPTH, record_table::SCENARIO_TABLE, s);
    }

protected:
    // An empty text is read as none, as the tolerant reader reads it.
    QString ascii_text(std::string_view raw, trade::TextForm form) override
    {
        return raw.empty() ? QString() : trade::StrictRecordCursor::ascii_text(raw, form);
    }
};

}  // namespace

std::optional<DualPathScenarioRecord> read_strict_scenario(std::string_view text, size_t& pos,
                                                           const std::shared_ptr<const void>& owner)
{
    // Every stamp and identifier comes from the text: none is made for the blank record.
    const trade::BlankRecordStamps blank;
    DualPathScenarioRecord s;
    StrictScenarioReader reader(text, pos, owner);
    if (!reader.scenario(s)) {
        return std::nullopt;
    }
    pos = reader.pos();
    return s;
}

}  // namespace kestrava
