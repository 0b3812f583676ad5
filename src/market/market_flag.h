#pragma once
// The market flag: the market-conditions gauge's payload that is stored with each new trade.
// Loads the gauge's 16 symbols (synchronously, or on the global thread pool), scores them and
// builds the flag with its index point changes, source symbols and snapshots.
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"

class QObject;

namespace quote {
class QuoteClient;
}

namespace market {

// (symbol, label) of the indexes whose one-day point change the tile shows.
inline const std::vector<std::pair<std::string, std::string>> OPTIONAL_INDEX_SYMBOLS = {
    {"^DJI", "Dow"}, {"^IXIC", "Nasdaq"}, {"^GSPC", "S&P 500"}};

inline constexpr const char* MARKET_FLAG_SNAPSHOTS_UNAVAILABLE = "Market flag snapshots unavailable.";
inline constexpr const char* MARKET_FLAG_COMPUTE_FAILED = "Could not compute market flag.";

// Core trend symbols, "^VIX", breadth proxies, index symbols; repeats dropped (16 symbols).
std::vector<std::string> market_flag_universe();

// The failure form of the flag: {"available": false, "error_text": text}.
Json market_flag_failure(const std::string& error_text);

// How long loading the whole universe may take, all symbols together: on a pool thread, and when
// the flag is asked for on the GUI thread (the trade entry does so when it saves).
inline constexpr std::chrono::milliseconds MARKET_FLAG_LOAD_BUDGET{15000};
inline constexpr std::chrono::milliseconds MARKET_FLAG_GUI_BUDGET{4000};
// Symbols loaded at the same time.
inline constexpr int MARKET_FLAG_PARALLEL_LOADS = 6;

// Symbols the reading cannot do without (the core trend symbols; a missing "^VIX" scores as
// neutral) that have no snapshot in `snapshots`, in that order. Empty when all are there.
std::vector<std::string> missing_required_gauge_symbols(const Json& snapshots);

// Why a snapshot mapping cannot give a reading: "Market flag snapshots unavailable." when it is
// empty or not a mapping, "Market data unavailable for SPY, IWM." when required symbols are
// missing; no value when it can be scored.
std::optional<std::string> gauge_unavailable_reason(const Json& snapshots);

// Loads the universe, several symbols at a time, and keeps the non-empty snapshots in universe
// order. Returns within `budget` (or the calling thread's request deadline, when earlier): what
// has not come by then is left out. `client` null: the process-wide quote client.
Json load_market_flag_snapshots(const std::shared_ptr<quote::QuoteClient>& client = nullptr,
                                std::chrono::milliseconds budget = MARKET_FLAG_LOAD_BUDGET);

// The flag of a blocking load of the whole universe.
Json load_market_flag_payload(const std::shared_ptr<quote::QuoteClient>& client = nullptr,
                              std::chrono::milliseconds budget = MARKET_FLAG_LOAD_BUDGET);

// The flag built from a snapshot mapping: the failure form when the mapping is empty or not a
// mapping, when a required symbol is missing, or when scoring fails.
Json market_flag_payload_from_snapshots(const Json& snapshots);

// One-day point changes of the Dow, Nasdaq and S&P 500, in that order, skipping those that
// cannot be computed.
std::vector<std::pair<std::string, double>> build_index_point_changes(const Json& snapshots);

// last_close minus the close implied by the one-day percentage move; no value when a figure is
// missing or the move is -100 %.
std::optional<double> point_change_from_snapshot(const Json& snapshot);

// Loads the universe on the global thread pool (base::run_in_pool) and reports once, on
// `receiver`'s thread and only while it lives: `done` with the non-empty snapshots, or `failed`
// with the reason ("" when the failure gave none). The load keeps its budget and stops at the
// program-wide cancel; nothing escapes the pool thread. `client` null: the process-wide client.
void start_market_flag_load(QObject* receiver, std::shared_ptr<quote::QuoteClient> client,
                            std::function<void(const Json& snapshots)> done,
                            std::function<void(const QString& error_text)> failed);

}  // namespace market
