/*
 * Builds one "What IF?" scenario for each basket ticker in turn, on the calling thread, from a
 * thesis worked out from that ticker's market snapshot. Direction, move size and spread type are
 * derived separately from the snapshot, written into a thesis sentence and handed to
 * build_dual_path_scenario, with one window id and label shared by the whole run. A ticker that
 * throws becomes an error text and the loop goes on; only a cancel ends it early. The asynchronous
 * entry point runs the same loop on the network pool and shares an atomic cancel flag between the
 * worker, the callbacks and the returned handle.
 */
#include "kestrava/scenarios/dual_path_basket.h"

#include "base/exception_text.h"
#include "base/pool_task.h"
#include "base/text_format.h"
#include "base/values.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/scenarios/dual_path_builder.h"
#include "kestrava/scenarios/dual_path_rows.h"
#include "kestrava/scenarios/dual_path_thesis.h"
#include "trade/trade_models.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kestrava::dual_path {

const QStringList& market_basket_tickers()
{
    // Built once on first use and kept for the life of the program, so the returned reference
    // stays valid for callers on any thread.
    static const QStringList tickers{"AAPL", "MSFT", "GOOGL", "META", "AMZN", "TSLA", "PG",  "KO",  "JPM", "BAC",
                                     "CAT",  "GE",   "XOM",   "CVX",  "UNH",  "JNJ",  "DOW", "FCX", "NEE", "DUK"};
    return tickers;
}

namespace {

std::optional<double> snapshot_number(const Json& snapshot, const char* key)
{
    return safe_float(member(snapshot, key));
}

// Trimmed and lower-cased so that the exact comparisons in market_basket_direction accept a value
// such as " Bearish"; an empty value gives an empty string, which matches neither regime.
QString regime_of(const Json& snapshot)
{
    const Json& value = member(snapshot, "ma_regime");
    return base::is_empty_value(value) ? QString() : base::json_to_text(value).trimmed().toLower();
}

}  // namespace

// Scales the size of the past move down to four weeks, caps it by the trading range, then holds it
// between 2 and 12 percent. A 90-day move of -26 gives 26 * 4/13 = 8.0; with a 90-day range of 20
// the cap is 20 * 0.35 = 7.0, so the result is 7.0. A move of 3 scales to about 0.92 and is raised
// to 2.0. The sign is dropped here because market_basket_direction carries it.
double market_basket_move_pct(const Json& snapshot)
{
    std::optional<double> trend = snapshot_number(snapshot, "move_90d_pct");
    if (!trend) {
        trend = snapshot_number(snapshot, "move_30d_pct");
    }
    // With neither move readable the answer is a flat 4.0, and the range cap is not applied.
    if (!trend) {
        return 4.0;
    }
    double projected = std::fabs(*trend) * (4.0 / 13.0);
    const std::optional<double> range = snapshot_number(snapshot, "range_90d_pct");
    // A missing, zero or negative range sets no cap; without this test a zero range would pull
    // every projection down to the lower bound.
    if (range && *range > 0.0) {
        projected = std::min(projected, *range * 0.35);
    }
    return std::max(2.0, std::min(projected, 12.0));
}

QString market_basket_direction(const Json& snapshot)
{
    const std::optional<double> trend = snapshot_number(snapshot, "move_90d_pct");
    if (trend && std::fabs(*trend) >= 0.75) {
        return *trend < 0.0 ? QStringLiteral("down") : QStringLiteral("up");
    }
    const QString regime = regime_of(snapshot);
    if (regime == QLatin1String("bearish")) {
        return QStringLiteral("down");
    }
    if (regime == QLatin1String("bullish")) {
        return QStringLiteral("up");
    }
    // The last resort leans upward: a zero or missing 30-day move gives "up", so the result is
    // never empty.
    const std::optional<double> month = snapshot_number(snapshot, "move_30d_pct");
    return month && *month < 0.0 ? QStringLiteral("down") : QStringLiteral("up");
}

// A 90-day move of 5 or more in either direction picks the debit spread. A missing move counts as
// 0 and picks the credit spread; unlike the move size, this choice has no 30-day fallback.
QString market_basket_strategy_mode(const Json& snapshot)
{
    const double trend = std::fabs(snapshot_number(snapshot, "move_90d_pct").value_or(0.0));
    return trend >= 5.0 ? QStringLiteral("debit_spread") : QStringLiteral("credit_spread");
}

QString market_basket_thesis_text(const QString& symbol, const Json& snapshot, const QString& direction,
                                  double move_pct, const QString& strategy_mode)
{
    const std::optional<double> trend = snapshot_number(snapshot, "move_90d_pct");
    // The format keeps the sign, so a rise of 7.3 reads "+7.3%".
    const QString move_text = trend ? QString::fromStdString(fmt::format("{:+.1f}%", *trend)) : QStringLiteral("n/a");
    const Json& regime_value = member(snapshot, "ma_regime");
    QString regime = base::is_empty_value(regime_value) ? QString() : base::json_to_text(regime_value);
    if (regime.isEmpty()) {
        regime = QStringLiteral("mixed");
    }
    // Underscores become spaces and each word is capitalised, so the fallback "mixed" reads
    // "Mixed". Doubled separators leave empty words, which are skipped here and kept by the join.
    QStringList words = regime.replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty()) {
            word = word.left(1).toUpper() + word.mid(1).toLower();
        }
    }
    // All six values go into one arg call, which fills the markers in a single pass; chained calls
    // could take a percent sign and digit inside an inserted value for another marker. In "%5%"
    // the second sign is literal text.
    return QStringLiteral("Market Basket auto thesis: %1 has a 90D move of %2 with a %3 regime. Project a %4 move of "
                          "about %5% over the next 4 weeks and express it with a defined-risk %6.")
        .arg(symbol, move_text, words.join(QLatin1Char(' ')),
             direction == QLatin1String("up") ? QStringLiteral("bullish") : QStringLiteral("bearish"),
             QString::fromStdString(base::format_fixed(move_pct, 1)),
             strategy_mode == QLatin1String("debit_spread") ? QStringLiteral("debit spread")
                                                            : QStringLiteral("credit spread"));
}

BasketResult build_market_basket_scenarios(double budget_per_ticker, const BasketOptions& options,
                                           const ScenarioBuildServices& services, const BuildControl& control)
{
    // Resolved once before the loop, so every scenario of this run carries the same window id and
    // label.
    const DualPathTimeWindow window = resolve_dual_path_window(QStringLiteral("weeks"), 4, options.today);
    const QString window_id = trade::new_record_id();
    const QString window_label = QStringLiteral("4-week basket ending %1").arg(window.target_date);
    const QStringList& tickers = market_basket_tickers();
    const int total = static_cast<int>(tickers.size());
    const auto report = [&options, total](int index, const QString& symbol, const char* phase) {
        if (!options.progress) {
            return;
        }
        try {
            options.progress(index, total, symbol, QString::fromLatin1(phase));
        } catch (...) {
            // A progress display that fails never changes the build; the failure is logged.
            static const auto log = get_logger("kestrava.dual_path_basket");
            log->warn("Market basket progress report failed: {}", base::exception_trace_text(std::current_exception()));
        }
    };

    BasketResult result;
    for (int i = 0; i < total; ++i) {
        const QString& symbol = tickers[i];
        const int index = i + 1;
        // This test stands outside the try block on purpose: thrown inside, the stop would be
        // caught below as a ticker error.
        if (control.cancelled()) {
            throw ScenarioBuildStopped("The market basket build was cancelled.");
        }
        report(index, symbol, "start");
        try {
            // Past the deadline this throws for each remaining ticker, and the handler below
            // records each one, so the build still returns what was finished earlier.
            control.check();
            std::optional<SymbolLookupResult> context =
                options.lookup ? options.lookup(symbol)
                               : std::optional<SymbolLookupResult>(services.market.lookup_symbol_context(symbol));
            if (!context) {
                throw ScenarioBuildError("No market context returned.");
            }
            // A snapshot that is not an object is replaced by an empty one, which leaves the
            // helpers to their fallbacks.
            const Json snapshot = context->entry_snapshot.is_object() ? context->entry_snapshot : Json::object();
            const QString direction = market_basket_direction(snapshot);
            const double move = market_basket_move_pct(snapshot);
            const QString mode = market_basket_strategy_mode(snapshot);
            const QString thesis = market_basket_thesis_text(symbol, snapshot, direction, move, mode);

            ScenarioBuildRequest request;
            request.symbol = symbol;
            request.budget = budget_per_ticker;
            request.direction = direction;
            request.move_value = move;
            request.move_unit = QStringLiteral("pct");
            request.timeframe_mode = QStringLiteral("weeks");
            request.timeframe_weeks = 4;
            request.conviction_profile = QStringLiteral("balanced");
            request.thesis_text = thesis;
            // Moved in only after the snapshot has been copied out. Passing the context along also
            // spares the builder a second lookup for the same symbol.
            request.symbol_context = std::move(context);
            if (options.option_rows_provider) {
                request.option_rows = options.option_rows_provider(symbol);
            }
            request.today = options.today;
            request.collection_key = QStringLiteral("market_basket");
            request.basket_window_id = window_id;
            request.basket_window_label = window_label;
            request.strategy_mode_override = mode;
            result.built.push_back(build_dual_path_scenario(request, services, control));
        } catch (const std::exception& e) {
            // The flag is tested rather than the exception type, since a cancel may surface as any
            // error from the work under way. ScenarioBuildStopped from the deadline fails this
            // test and ends up as an error text.
            if (control.cancelled()) {
                throw ScenarioBuildStopped("The market basket build was cancelled.");
            }
            result.errors << QStringLiteral("%1: %2").arg(symbol, QString::fromUtf8(e.what()));
            report(index, symbol, "error");
            continue;
        }
        report(index, symbol, "done");
    }
    return result;
}

// The caller has to keep the returned handle for as long as the build is wanted, because its
// destructor sets the cancel flag. Once the flag is set neither done nor failed is called, even if
// the build had already finished.
std::unique_ptr<BasketBuildHandle> start_market_basket_build(QObject* receiver, double budget_per_ticker,
                                                             std::optional<std::chrono::milliseconds> total_time,
                                                             ScenarioBuildServices services,
                                                             BasketBuildCallbacks callbacks)
{
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // Progress goes back through the task's relay, as the result does: in order, before the result,
    // and to nobody once the receiver is gone.
    struct Progress {
        int index;
        int total;
        QString symbol;
        QString phase;
    };
    // Read here so that the worker captures only this flag, while the progress callback itself
    // goes to the receiver's side. Without a callback no reports are sent.
    const bool reports_progress = static_cast<bool>(callbacks.progress);
    // It waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool_reporting<Progress>(
        base::network_pool(), receiver,
        [cancel, budget_per_ticker, total_time, services = std::move(services),
         reports_progress](const base::PoolReports<Progress>& reports) {
            BasketOptions options;
            if (reports_progress) {
                options.progress = [reports](int index, int total, const QString& symbol, const QString& phase) {
                    reports.send({index, total, symbol, phase});
                };
            }
            // Created inside the task, so the time limit starts when the work begins and not while
            // it waits in the pool. The control holds a raw pointer to the flag, kept alive by the
            // shared pointer this lambda captured.
            const BuildControl control(cancel.get(), total_time);
            return build_market_basket_scenarios(budget_per_ticker, options, services, control);
        },
        [progress = callbacks.progress](const Progress& p) {
            if (progress) {
                progress(p.index, p.total, p.symbol, p.phase);
            }
        },
        [done = callbacks.done, cancel](const BasketResult& result) {
            if (!cancel->load() && done) {
                done(result);
            }
        },
        [failed = callbacks.failed, cancel](const QString& error) {
            if (!cancel->load() && failed) {
                failed(error);
            }
        });
    return std::make_unique<BasketBuildHandle>(cancel);
}

}  // namespace kestrava::dual_path
