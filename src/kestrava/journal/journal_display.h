#pragma once
// The journal windows' short texts and tolerant readers of one stored trade: money, price and
// percent texts, status, size, expirations and strikes, the spot lookups, the trade-plan rows and
// the signed stock position. Pure functions; the journal module's texts follow these rules only.
#include "base/json.h"
#include "base/values.h"
#include "trade/trade_models.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace kestrava::journal {

// The mark of a missing value in every journal text.
inline const QString MISSING_TEXT = QStringLiteral("\u2014");

// "$1,234.50" / "-$1,234.50"; "—" for none.
QString fmt_money(const std::optional<double>& value);
// "+$1,500.00" / "-$0.00"; "—" for none.
QString signed_money(const std::optional<double>& value);
// "1234.50"; "—" for none.
QString fmt_price(const std::optional<double>& value);
// Percent points with a sign always written ("+12.50%"); "—" when unreadable.
QString fmt_percent(const Json& value);
// The same without a plus sign ("12.50%").
QString fmt_percent_plain(const Json& value);

// At most six significant digits, trailing zeros dropped, exponent form outside 1e-4..1e6.
QString general_number(double value);
// Title case as the journal writes it: a letter after a non-letter is upper-cased, others lowered.
QString journal_title_case(const QString& text);

QString status_label(const QString& status);
bool is_closed(const trade::TradeRecord& trade);

// Open legs in stored order, or every leg when none is open.
std::vector<const trade::OptionLegRecord*> legs_in_view(const trade::TradeRecord& trade);

QString trade_size_text(const trade::TradeRecord& trade);
QString trade_expiration_text(const trade::TradeRecord& trade);
QString trade_strikes_text(const trade::TradeRecord& trade);

std::optional<double> stock_live_spot(const trade::TradeRecord& trade);
std::optional<double> current_spot(const trade::TradeRecord& trade);
std::optional<double> entry_spot(const trade::TradeRecord& trade);
std::optional<double> close_spot(const trade::TradeRecord& trade);

// (label, value) rows of the stored trade plan, in display order; rows without a value are left out.
std::vector<std::pair<QString, QString>> trade_plan_builder_summary(const trade::TradeRecord& trade);

// Shares held, negative when short; a closed trade counts as flat when asked.
double stock_signed_quantity(const trade::TradeRecord& trade, bool treat_closed_as_flat = false);
// "Flat", "Long 100 sh", "Short 12.5 sh".
QString stock_position_text(double signed_qty);

}  // namespace kestrava::journal
