/*
 * Loads the snapshots of the gauge's symbols in parallel under one common deadline, has them
 * scored and wraps the result as a JSON flag. The blocking path runs from loading to payload in
 * one call, while the asynchronous one only loads and hands the snapshots to its receiver. A
 * symbol that fails to load is left out; a missing core symbol or a scoring error turns the whole
 * flag into its failure form. The loading threads work on local variables of the load call, which
 * therefore joins them before it returns.
 */
#include "market/market_flag.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <spdlog/logger.h>

#include "market/market_conditions_scoring.h"
#include "market/market_snapshot.h"
#include "base/pool_task.h"
#include "base/values.h"
#include "net/request_scope.h"
#include "quote/quote_client.h"
#include "shared/app_logging.h"

namespace market {

namespace {

std::shared_ptr<quote::QuoteClient> resolve_client(const std::shared_ptr<quote::QuoteClient>& client)
{
    return client ? client : quote::default_client();
}

const std::shared_ptr<spdlog::logger>& flag_log()
{
    static const auto log = shared::get_logger("market.flag");
    return log;
}

// Stricter than a key test: an entry that is an empty object counts as missing. The caller must
// make sure that `snapshots` is an object.
bool has_snapshot(const Json& snapshots, const std::string& symbol)
{
    auto it = snapshots.find(symbol);
    return it != snapshots.end() && it->is_object() && !it->empty();
}

// Gives a copy, and an empty object for a missing or unusable entry, from which the point change
// then comes out as no value.
Json mapping_entry_or_empty(const Json& snapshots, const std::string& symbol)
{
    auto it = snapshots.find(symbol);
    if (it == snapshots.end() || !it->is_object()) {
        return Json::object();
    }
    return *it;
}

}  // namespace

// The lists hold 3 + 1 + 12 + 3 = 19 symbols, and the three core ones appear again among the
// breadth proxies, leaving 16. First occurrences keep their place, so the core symbols are handed
// out first when the load's time is short.
std::vector<std::string> market_flag_universe()
{
    std::vector<std::string> all = CORE_TREND_SYMBOLS;
    all.emplace_back(VOLATILITY_INDEX_SYMBOL);
    all.insert(all.end(), BREADTH_PROXY_SYMBOLS.begin(), BREADTH_PROXY_SYMBOLS.end());
    for (const auto& [symbol, label] : OPTIONAL_INDEX_SYMBOLS) {
        all.push_back(symbol);
    }
    std::vector<std::string> out;
    for (const auto& symbol : all) {
        if (std::find(out.begin(), out.end(), symbol) == out.end()) {
            out.push_back(symbol);
        }
    }
    return out;
}

Json market_flag_failure(const std::string& error_text)
{
    Json out = Json::object();
    out["available"] = false;
    out["error_text"] = error_text;
    return out;
}

std::vector<std::string> missing_required_gauge_symbols(const Json& snapshots)
{
    std::vector<std::string> missing;
    for (const auto& symbol : CORE_TREND_SYMBOLS) {
        // The type test guards the lookup. When the input is not a mapping, every core symbol is
        // reported missing.
        if (!snapshots.is_object() || !has_snapshot(snapshots, symbol)) {
            missing.push_back(symbol);
        }
    }
    return missing;
}

std::optional<std::string> gauge_unavailable_reason(const Json& snapshots)
{
    if (!snapshots.is_object() || snapshots.empty()) {
        return std::string(MARKET_FLAG_SNAPSHOTS_UNAVAILABLE);
    }
    const auto missing = missing_required_gauge_symbols(snapshots);
    if (missing.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (const auto& symbol : missing) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += symbol;
    }
    return "Market data unavailable for " + joined + ".";
}

Json load_market_flag_snapshots(const std::shared_ptr<quote::QuoteClient>& client, std::chrono::milliseconds budget)
{
    // Held for the whole call, so the raw pointer given to the loads stays valid until the workers
    // are joined.
    const auto resolved = resolve_client(client);
    const std::vector<std::string> universe = market_flag_universe();
    auto deadline = net::Clock::now() + budget;
    // An outer deadline can only shorten the load: a 15 s budget inside a request with 4 s left
    // ends after 4 s.
    if (const auto outer = net::scope_deadline()) {
        deadline = std::min(deadline, *outer);
    }

    // The loads run on helper threads of this call, not on the global pool: the call itself
    // often runs on a pool thread, and waiting there for further pool tasks could starve.
    std::mutex mutex;
    std::condition_variable progress;
    // One slot per symbol, sized before any thread starts, so the vector is never reallocated
    // under the workers. A slot left null means that nothing was loaded.
    std::vector<Json> loaded(universe.size());
    std::size_t done = 0;
    // Each worker claims the next index atomically, so no symbol is loaded twice.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        // Each worker opens its own request scope with the shared deadline and stop flag, through
        // which the caller can end requests in progress.
        net::RequestScope scope(deadline, &stop);
        for (std::size_t i = next++; i < universe.size() && !stop.load(); i = next++) {
            Json snap;
            try {
                snap = load_market_context_snapshot(QString::fromStdString(universe[i]), false, resolved.get());
            } catch (...) {
                // The symbol is left out of the flag, as one without data is.
                shared::log_exception(flag_log(), "Market flag snapshot skipped for " + universe[i]);
            }
            // The lock is taken only after the load, so that the loads themselves overlap. A
            // failed symbol is counted too; otherwise the caller would wait for the full deadline
            // after any failure.
            std::lock_guard<std::mutex> lock(mutex);
            loaded[i] = std::move(snap);
            ++done;
            progress.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // An exception from thread creation must not leave this function while started threads sit
    // unjoined in the vector, as destroying a joinable thread ends the program.
    try {
        for (int k = 0; k < MARKET_FLAG_PARALLEL_LOADS && static_cast<std::size_t>(k) < universe.size(); ++k) {
            workers.emplace_back(work);
        }
    } catch (...) {
        // No thread to be had: what was started carries on; none at all, this thread loads.
        if (workers.empty()) {
            work();
        }
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits in steps of at most 25 ms because a cancel does not notify the condition variable;
        // it is noticed at the next wake-up. The count is read under the mutex the workers use to
        // raise it.
        while (done < universe.size() && !net::scope_cancelled() && net::Clock::now() < deadline) {
            progress.wait_until(lock, std::min(deadline, net::Clock::now() + std::chrono::milliseconds(25)));
        }
    }
    stop = true;  // requests still waiting end now
    // The mutex is already released here, which workers still storing a result need in order to
    // finish. After the joins the slots can be read without a lock, and no thread refers to the
    // locals any more.
    for (auto& t : workers) {
        t.join();
    }

    Json snapshots = Json::object();
    for (std::size_t i = 0; i < universe.size(); ++i) {
        // An empty snapshot means nothing could be fetched; keeping it would let the gauge score
        // made-up figures.
        if (loaded[i].is_object() && !loaded[i].empty()) {
            snapshots[universe[i]] = std::move(loaded[i]);
        }
    }
    return snapshots;
}

Json load_market_flag_payload(const std::shared_ptr<quote::QuoteClient>& client, std::chrono::milliseconds budget)
{
    return market_flag_payload_from_snapshots(load_market_flag_snapshots(client, budget));
}

Json market_flag_payload_from_snapshots(const Json& snapshots_in)
{
    // Anything that is not a mapping becomes an empty object, so it takes the same failure path as
    // an empty mapping.
    const Json snapshots = snapshots_in.is_object() ? snapshots_in : Json::object();
    // A reading built from no data, or without the trend symbols, would be made up.
    if (auto reason = gauge_unavailable_reason(snapshots)) {
        return market_flag_failure(*reason);
    }
    MarketConditionsGaugeResult result;
    try {
        // The check above only guarantees the core symbols. An entry for the VIX or a breadth
        // proxy that is neither empty nor an object still makes the scoring throw.
        result = compute_market_conditions_gauge(snapshots);
    } catch (const std::exception& e) {
        // Snapshots it cannot score (one that is not a mapping) give the failure form; the log says why.
        const std::string text = e.what();
        flag_log()->warn("Market flag not computed: {}", text);
        return market_flag_failure(text.empty() ? MARKET_FLAG_COMPUTE_FAILED : text);
    } catch (...) {
        shared::log_exception(flag_log(), "Market flag not computed");
        return market_flag_failure(MARKET_FLAG_COMPUTE_FAILED);
    }

    Json flag = Json::object();
    flag["regime"] = result.regime;
    flag["trend_score"] = result.trend_score;
    flag["volatility_score"] = result.volatility_score;
    flag["shock_score"] = result.shock_score;
    flag["breadth_score"] = result.breadth_score;
    flag["composite_score"] = result.composite_score;
    flag["advisory"] = result.advisory;
    flag["as_of"] = result.as_of;
    flag["why_lines"] = result.why_lines;
    flag["available"] = true;
    Json changes = Json::array();
    // Indexes without usable figures give no row, so the array may be shorter than three or empty.
    for (const auto& [label, points] : build_index_point_changes(snapshots)) {
        Json row = Json::object();
        row["label"] = label;
        row["points"] = points;
        changes.push_back(std::move(row));
    }
    flag["index_point_changes"] = std::move(changes);
    std::vector<std::string> symbols;
    for (auto it = snapshots.begin(); it != snapshots.end(); ++it) {
        symbols.push_back(it.key());
    }
    // Makes the list alphabetical whatever order the mapping iterates in.
    std::sort(symbols.begin(), symbols.end());
    flag["source_symbols"] = symbols;
    flag["snapshots"] = snapshots;
    return flag;
}

std::vector<std::pair<std::string, double>> build_index_point_changes(const Json& snapshots)
{
    std::vector<std::pair<std::string, double>> out;
    if (!snapshots.is_object()) {
        return out;
    }
    for (const auto& [symbol, label] : OPTIONAL_INDEX_SYMBOLS) {
        if (auto points = point_change_from_snapshot(mapping_entry_or_empty(snapshots, symbol))) {
            out.emplace_back(label, *points);
        }
    }
    return out;
}

std::optional<double> point_change_from_snapshot(const Json& snapshot)
{
    if (!snapshot.is_object()) {
        return std::nullopt;
    }
    auto figure = [&snapshot](const char* key) -> std::optional<double> {
        auto it = snapshot.find(key);
        return it == snapshot.end() ? std::nullopt : base::safe_float(*it);
    };
    const auto last = figure("last_close");
    auto move = figure("move_1d_pct");
    // The same fallback as in the gauge: today's move stands in when the one-day move has no
    // value.
    if (!move) {
        move = figure("move_today_pct");
    }
    if (!last || !move) {
        return std::nullopt;
    }
    const double denominator = 1.0 + *move / 100.0;
    // A move of -100 percent makes the divisor zero, and no previous close can be derived from it.
    // The tolerance also catches values that miss zero by rounding.
    if (std::fabs(denominator) < 1e-9) {
        return std::nullopt;
    }
    // Undoes the percentage move: a close of 40400 after +1 percent gives 40400 / 1.01 = 40000
    // before, so a change of 400 points.
    const double previous = *last / denominator;
    return *last - previous;
}

// The client is resolved on the calling thread, and the task's shared pointer keeps it alive while
// the load runs. Only the loading happens in the pool; scoring is left to whoever receives the
// snapshots.
void start_market_flag_load(QObject* receiver, std::shared_ptr<quote::QuoteClient> client,
                            std::function<void(const Json& snapshots)> done,
                            std::function<void(const QString& error_text)> failed)
{
    // The load's own failure is an answer with a reason, so that an exception without a text
    // still reaches the receiver as "no reason given" rather than as a made-up one.
    struct Answer {
        Json snapshots;
        std::optional<QString> error_text;
    };
    auto report = [](const QString& error_text) {
        shared::log_exception(flag_log(), "Market flag load failed");
        return Answer{Json(), error_text};
    };
    // The load waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), receiver,
        [client = resolve_client(client), report]() -> Answer {
            // Both handlers turn an exception into an Answer, so a failed load comes back through
            // the normal result callback.
            try {
                return Answer{load_market_flag_snapshots(client), std::nullopt};
            } catch (const std::exception& e) {
                return report(QString::fromUtf8(e.what()));
            } catch (...) {
                return report(QString());
            }
        },
        [done = std::move(done), failed](const Answer& answer) {
            // Tests whether a text was set, not whether it has content, so an empty reason still
            // goes to `failed`. That callback is copied into both lambdas because either may have
            // to call it.
            if (answer.error_text) {
                if (failed) {
                    failed(*answer.error_text);
                }
            } else if (done) {
                done(answer.snapshots);
            }
        },
        [failed](const QString& error_text) {
            // Covers failures that run_in_pool reports itself, apart from those the load has
            // already packed into its Answer.
            if (failed) {
                failed(error_text);
            }
        });
}

}  // namespace market
