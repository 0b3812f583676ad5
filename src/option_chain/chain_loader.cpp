#include "option_chain/chain_loader.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/text_format.h"
#include "net/request_scope.h"
#include "option_chain/bsm_pricing.h"
#include "option_chain/chain_fetch.h"
#include "option_chain/chain_row_builder.h"
#include "option_chain/chain_values.h"
#include "option_chain/options_data_log.h"
#include "quote/answer_memo.h"
#include "quote/answer_memo_client.h"
#include "quote/quote_client.h"

namespace option_chain {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int REALIZED_VOL_LOOKBACK_DAYS = 60;

const char* py_bool(bool value)
{
    return value ? "True" : "False";
}

std::string py_float(const std::optional<double>& value)
{
    return value ? base::float_repr(*value) : std::string("None");
}

// Logging never stops a load; a line that cannot be written is reported on standard error.
template <typename Fn>
void guarded_log(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[analyzer.options_data] log line lost: %s\n", e.what());
    } catch (...) {
        std::fputs("[analyzer.options_data] log line lost\n", stderr);
    }
}

// A log that cannot be set up leaves the load without one, which is said on standard error.
std::shared_ptr<spdlog::logger> loader_log()
{
    try {
        return options_data_logger("analyzer.options_data");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[analyzer.options_data] the load goes unlogged: %s\n", e.what());
    } catch (...) {
        std::fputs("[analyzer.options_data] the load goes unlogged\n", stderr);
    }
    return nullptr;
}

std::string normalized_symbol(const std::string& symbol)
{
    return QString::fromStdString(symbol).trimmed().toUpper().toStdString();
}

// Whether the load must stop: cancelled, or past its deadline.
class StopWatch {
public:
    explicit StopWatch(const ChainLoadOptions& options) : cancel_(options.cancel), start_(Clock::now())
    {
        if (options.deadline) {
            deadline_ = start_ + *options.deadline;
        }
    }

    Clock::time_point start() const { return start_; }
    const std::atomic<bool>* cancel_flag() const { return cancel_; }
    // The deadline, or a year away when the load has none.
    Clock::time_point deadline_or_far() const { return deadline_.value_or(start_ + std::chrono::hours(24 * 365)); }

    bool stopped() const
    {
        if (cancel_ != nullptr && cancel_->load()) {
            return true;
        }
        return deadline_ && Clock::now() >= *deadline_;
    }

    std::string reason() const
    {
        return (cancel_ != nullptr && cancel_->load()) ? "the load was cancelled" : "the load ran out of time";
    }

private:
    const std::atomic<bool>* cancel_;
    Clock::time_point start_;
    std::optional<Clock::time_point> deadline_;
};

// A failed quick quote skips the full quote; a failed lookup leaves no price and the load goes on.
std::optional<double> underlying_price_of(quote::QuoteClient& client, const std::string& symbol)
{
    const auto quick = client.fast_quote(symbol);
    if (!quick) {
        return std::nullopt;
    }
    std::optional<double> price;
    for (const char* key : {"lastPrice", "last_price"}) {
        const Json value = quick->get(key);
        if (value.is_number()) {
            const double v = value.get<double>();
            if (v != 0.0) {
                price = finite_or_none(v);
                break;
            }
        }
    }
    if (price) {
        return price;
    }
    const auto full = client.company_info(symbol);
    if (full && full->is_object()) {
        const auto it = full->find("regularMarketPrice");
        if (it != full->end() && it->is_number()) {
            return finite_or_none(it->get<double>());
        }
    }
    return std::nullopt;
}

// The spot quote, asked on a thread of its own while the caller asks for the expiration list:
// the two answers do not depend on each other, and one after the other the load waited for both
// in turn. The thread's requests end by the load's deadline, at its cancel, and at a cancel of
// the caller's own scope (noticed while waiting); leaving the scope early stops and joins it.
class SpotLookup {
public:
    SpotLookup(quote::QuoteClient& client, const std::string& symbol, Clock::time_point deadline,
               const std::atomic<bool>* cancel)
    {
        if (const auto outer = net::scope_deadline()) {
            deadline = std::min(deadline, *outer);
        }
        auto lookup = [this, &client, symbol, deadline, cancel] {
            const net::RequestScope load_limits(deadline, cancel);
            const net::RequestScope stop_limit(deadline, &stop_);
            std::optional<double> price = underlying_price_of(client, symbol);
            answered_ = true;
            return price;
        };
        try {
            answer_ = std::async(std::launch::async, lookup);
        } catch (const std::system_error& e) {
            // No thread to spare: asked here, before the expiration list.
            std::fprintf(stderr, "[analyzer.options_data] spot quote asked in turn: %s\n", e.what());
            inline_answer_ = underlying_price_of(client, symbol);
            answered_ = true;
        }
    }

    ~SpotLookup()
    {
        if (answer_.valid()) {
            stop_ = true;
            answer_.wait();
        }
    }

    SpotLookup(const SpotLookup&) = delete;
    SpotLookup& operator=(const SpotLookup&) = delete;

    // Whether wait() would return at once. Any thread.
    bool answered() const { return answered_; }

    std::optional<double> wait()
    {
        if (!answer_.valid()) {
            return inline_answer_;
        }
        while (answer_.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (net::scope_cancelled()) {
                stop_ = true;
            }
        }
        return answer_.get();  // underlying_price_of does not throw
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> answered_{false};
    std::future<std::optional<double>> answer_;
    std::optional<double> inline_answer_;
};

}  // namespace

ChainResult load_options_chain_year_from_quote_service(const std::string& symbol, const ChainLoadOptions& options,
                                                       std::shared_ptr<quote::QuoteClient> client)
{
    const std::string sym = normalized_symbol(symbol);
    if (sym.empty()) {
        throw std::invalid_argument("Symbol is required");
    }
    const StopWatch watch(options);
    const auto log = loader_log();
    guarded_log([&] {
        if (log) {
            log->info("load_options_chain_year start: symbol={} days_ahead={} compute_greeks={} estimate_missing={}",
                      sym, options.days_ahead, py_bool(options.compute_greeks), py_bool(options.estimate_missing));
        }
    });

    if (!client) {
        client = quote::default_client();
    }
    // Every request of this load, a chain that never answers included, ends by the deadline or
    // at the cancel.
    std::optional<net::RequestScope> request_limits;
    if (options.deadline || options.cancel != nullptr) {
        request_limits.emplace(watch.deadline_or_far(), watch.cancel_flag());
    }
    // A load without an expiration list has no rows: it answers why.
    const auto failed = [&sym](std::string error) {
        ChainResult failure;
        failure.symbol = sym;
        failure.error = std::move(error);
        return failure;
    };
    if (!client) {
        return failed("A quote service client is required for load_options_chain_year(); none is set up.");
    }
    // The load's requests share one memo, whichever of its threads makes them: the expiration
    // list's answer holds the nearest expiration's chain, which is then not asked for again.
    if (quote::current_answer_memo() == nullptr) {
        client = std::make_shared<quote::AnswerMemoClient>(std::make_shared<quote::AnswerMemo>(), std::move(client));
    }

    std::optional<SpotLookup> spot;
    if (!watch.stopped()) {
        spot.emplace(*client, sym, watch.deadline_or_far(), watch.cancel_flag());
    }
    const QDate today = options.today.value_or(QDate::currentDate());
    const QDate horizon = today.addDays(options.days_ahead);

    // The expiration list is asked while the spot quote is on its way, and so are the chains:
    // only their rows wait for the quote.
    std::optional<quote::Result<quote::OptionExpirations>> asked;
    if (!watch.stopped()) {
        asked.emplace(client->option_expirations(sym));
    }
    if (!asked) {
        return failed("Could not load options expirations for " + sym + ": " + watch.reason());
    }
    const auto& listed = *asked;
    if (!listed) {
        return failed("Could not load options expirations for " + sym + ": " + listed.error());
    }
    const std::vector<std::string>& expirations = listed->dates;

    ChainLoadStats stats;
    // Every entry the service listed, also those the client could not read as a date.
    const std::size_t listed_total = std::max(listed->listed_count, expirations.size());
    stats.exp_total = static_cast<std::int64_t>(listed_total);
    guarded_log([&] {
        if (log) {
            log->info("Expirations loaded: {} (cutoff_days_ahead={})", listed_total, options.days_ahead);
        }
    });

    // The expirations to fetch, in the order listed, with their days to expiration.
    std::vector<std::string> wanted;
    std::vector<int> wanted_dte;
    for (const std::string& exp_text : expirations) {
        const auto date = parse_expiration(exp_text);
        if (!date) {
            continue;
        }
        ++stats.exp_parsed;
        if (*date > horizon) {
            ++stats.exp_skipped_cutoff;
            continue;
        }
        const qint64 dte = today.daysTo(*date);
        if (dte < 0) {
            ++stats.exp_skipped_past;
            continue;
        }
        wanted.push_back(exp_text);
        wanted_dte.push_back(static_cast<int>(dte));
    }

    // Made by whichever thread first builds rows, or after the last chain: the spot quote it
    // prices with is waited for then.
    std::optional<double> underlying_price;
    std::once_flag builder_made;
    std::atomic<bool> builder_ready{false};
    std::optional<ChainRowBuilder> built;
    const auto make_builder = [&] {
        underlying_price = spot ? spot->wait() : std::nullopt;
        guarded_log([&] {
            if (log) {
                log->debug("Underlying spot: {}", py_float(underlying_price));
            }
        });
        RowBuildSettings settings;
        settings.underlying_price = underlying_price;
        settings.r = options.r;
        settings.q = options.q;
        settings.compute_greeks = options.compute_greeks;
        settings.estimate_missing = options.estimate_missing;
        built.emplace(settings, [&]() -> std::optional<double> {
            std::optional<double> vol;
            if (!watch.stopped()) {
                vol = realized_vol_annualized(*client, sym, REALIZED_VOL_LOOKBACK_DAYS);
            }
            guarded_log([&] {
                if (log) {
                    log->debug("Realized vol computed (lookback=60d): {}", py_float(vol));
                }
            });
            return vol;
        });
        built->expect_expirations(wanted.size());
        builder_ready = true;
    };
    const auto builder = [&]() -> ChainRowBuilder& {
        std::call_once(builder_made, make_builder);
        return *built;
    };

    // Fetched side by side and put together into rows in the order listed: the rows come out as
    // a load of one request after another gives them. Once the spot quote is in, each chain is
    // built on the thread that fetched it, beside the others; one that came before it is built
    // here, as it is handed over, while the later ones are still on the way. An expiration the
    // load no longer reaches is a chain it failed to fetch.
    std::vector<std::optional<ExpirationRows>> built_rows(wanted.size());
    std::vector<std::exception_ptr> build_errors(wanted.size());
    const auto build_where_fetched = [&](std::size_t i, FetchedChain& fetched) {
        if (!fetched.chain || !(builder_ready || (spot && spot->answered()))) {
            return;
        }
        try {
            built_rows[i] = builder().rows_of(wanted[i], wanted_dte[i], *fetched.chain);
            fetched.chain.reset();
        } catch (...) {
            build_errors[i] = std::current_exception();
        }
    };
    fetch_chains(
        *client, sym, wanted, watch.deadline_or_far(), watch.cancel_flag(),
        [&](std::size_t i, FetchedChain&& fetched) {
            if (build_errors[i]) {
                std::rethrow_exception(build_errors[i]);
            }
            if (!built_rows[i] && !fetched.chain) {
                ++stats.exp_chain_fail;
                guarded_log([&] {
                    if (log) {
                        log->warn("option_chain failed: symbol={} exp={}", sym, wanted[i]);
                        log->debug("option_chain failure reason: {}", fetched.error);
                    }
                });
                return;
            }
            ++stats.exp_processed;
            if (built_rows[i]) {
                builder().add(std::move(*built_rows[i]));
                built_rows[i].reset();
            } else {
                builder().add_expiration(wanted[i], wanted_dte[i], *fetched.chain);
            }
        },
        PARALLEL_CHAIN_REQUESTS, build_where_fetched);
    ChainRowBuilder& rows = builder();

    ChainResult result;
    result.symbol = sym;
    result.underlying_price = underlying_price;
    result.rows = rows.take_sorted_rows();
    const ChainLoadStats& counts = rows.counts();
    stats.rows_total = counts.rows_total;
    stats.rows_calls = counts.rows_calls;
    stats.rows_puts = counts.rows_puts;
    stats.bid_estimated_rows = counts.bid_estimated_rows;
    stats.ask_estimated_rows = counts.ask_estimated_rows;
    stats.iv_estimated_rows = counts.iv_estimated_rows;
    stats.greeks_rows = counts.greeks_rows;
    result.load_stats = stats;
    result.source = "yfinance";

    guarded_log([&] {
        if (!log) {
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - watch.start()).count();
        log->info("load_options_chain_year done: symbol={} rows={} calls={} puts={} expirations={} parsed={} "
                  "processed={} chain_fail={} skipped_cutoff={} skipped_past={} iv_est={} bid_est={} ask_est={} "
                  "greeks_rows={} realized_vol_used={} ms={}",
                  sym, stats.rows_total, stats.rows_calls, stats.rows_puts, stats.exp_total, stats.exp_parsed,
                  stats.exp_processed, stats.exp_chain_fail, stats.exp_skipped_cutoff, stats.exp_skipped_past,
                  stats.iv_estimated_rows, stats.bid_estimated_rows, stats.ask_estimated_rows, stats.greeks_rows,
                  rows.realized_vol_known() ? "yes" : "no", base::format_fixed(ms, 1));
    });
    return result;
}

ChainResult load_options_chain_year(const std::string& symbol, const ChainLoadOptions& options)
{
    return load_options_chain_year_from_quote_service(symbol, options, nullptr);
}

QuoteServiceChainLoader::QuoteServiceChainLoader(std::shared_ptr<quote::QuoteClient> client)
    : client_(std::move(client))
{}

ChainResult QuoteServiceChainLoader::load(const std::string& symbol, const ChainLoadOptions& options)
{
    return load_options_chain_year_from_quote_service(symbol, options, client_);
}

}  // namespace option_chain
