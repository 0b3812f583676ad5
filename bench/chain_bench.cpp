// Option chain row throughput: the recorded QQQ chain (one expiration of 180 contracts) listed
// under each of its 30 expiration dates, about 5,400 rows, taken through quote estimates,
// volatility estimates, greeks, sorting, the quality verdict and the adaptive pruning, on one
// thread. The figure is rows_per_second.
//
// Run: make bench   (or build/bin/chain_bench after a build). The recorded responses are read from
// $KESTRAVA_QUOTE_FIXTURES, else from tests/fixtures/quote in the source tree.
#include <QDate>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "base/json.h"
#include "option_chain/chain_row_builder.h"
#include "option_chain/row_pruning.h"
#include "option_chain/row_quality.h"
#include "quote/quote_parsers.h"

namespace {

// One expiration's contracts plus the dates to list them under. The chain is held once, not once
// per date, and `spot` stays empty when the recording carries no numeric price.
struct RecordedChain {
    std::vector<std::pair<std::string, int>> expirations;  // date text, days from the load's today
    quote::OptionChain chain;
    std::optional<double> spot;
};

QString fixtures_dir()
{
    // A variable set to empty text counts as unset, so the compiled-in folder is used then too.
    const QString env = qEnvironmentVariable("KESTRAVA_QUOTE_FIXTURES");
    return env.isEmpty() ? QStringLiteral(KESTRAVA_DEFAULT_QUOTE_FIXTURES) : env;
}

// An unreadable file, malformed JSON, a missing body, an empty date list and a chain that does not
// parse all end as nullopt, which the benchmarks turn into a skip.
std::optional<RecordedChain> load_recorded_chain()
{
    QFile file(fixtures_dir() + QStringLiteral("/options-QQQ.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed text gives a discarded value, which the is_object()
    // check below rejects.
    const Json recorded = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!recorded.is_object() || !recorded.contains("body")) {
        return std::nullopt;
    }
    const Json& body = recorded["body"];
    const auto listed = quote::parse::expirations(body);
    if (!listed || listed->empty()) {
        return std::nullopt;
    }
    auto chain = quote::parse::option_chain(body, listed->dates.front());
    if (!chain) {
        return std::nullopt;
    }
    RecordedChain out;
    // Today is taken from the recording, not the clock, so the day counts are the same whenever
    // the bench runs. With a first date of 2025-01-17 today is 2025-01-15: that date gets 2 days,
    // and one a week later gets 9.
    const QDate today = QDate::fromString(QString::fromStdString(listed->dates.front()), "yyyy-MM-dd").addDays(-2);
    for (const std::string& date : listed->dates) {
        out.expirations.emplace_back(
            date, static_cast<int>(today.daysTo(QDate::fromString(QString::fromStdString(date), "yyyy-MM-dd"))));
    }
    // The underlying quote is read from `out.chain` below because `*chain` has been moved from by
    // then.
    out.chain = std::move(*chain);
    const Json& quote = out.chain.underlying;
    if (quote.is_object() && quote.contains("regularMarketPrice") && quote["regularMarketPrice"].is_number()) {
        out.spot = quote["regularMarketPrice"].get<double>();
    }
    return out;
}

const std::optional<RecordedChain>& recorded_chain()
{
    // Loaded on the first call and kept for the whole process, a failed load included. The
    // benchmarks call this ahead of their timing loops, so reading and parsing stay out of the
    // figures.
    static const std::optional<RecordedChain> recorded = load_recorded_chain();
    return recorded;
}

// Every row of the recorded chain under each of its expiration dates, sorted.
std::vector<option_chain::OptionChainRow> build_rows(const RecordedChain& recorded)
{
    option_chain::RowBuildSettings settings;
    settings.underlying_price = recorded.spot;
    // The callback gives a constant, so every build works from the same inputs.
    option_chain::ChainRowBuilder builder(settings, [] { return std::optional<double>(0.22); });
    for (const auto& [date, dte] : recorded.expirations) {
        builder.add_expiration(date, dte, recorded.chain);
    }
    return builder.take_sorted_rows();
}

void BM_ChainRowsThroughQualityAndPruning(benchmark::State& state)
{
    const std::optional<RecordedChain>& recorded = recorded_chain();
    if (!recorded) {
        state.SkipWithError("options-QQQ.json not found; set KESTRAVA_QUOTE_FIXTURES");
        return;
    }
    std::int64_t rows_done = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        // Built inside the loop, so building, sorting and freeing the rows all count towards the
        // time.
        const std::vector<option_chain::OptionChainRow> rows = build_rows(*recorded);
        int weak = 0;
        for (const auto& row : rows) {
            weak += option_chain::classify_option_row_quality(row).weak ? 1 : 0;
        }
        // Pruning gets every row, weak ones included; the verdicts above do not filter its input.
        const auto survivors = option_chain::adaptive_prune_indices(rows);
        kept = survivors.size();
        // Uses the count, so the compiler cannot drop the classification loop as dead work.
        benchmark::DoNotOptimize(weak);
        rows_done += static_cast<std::int64_t>(rows.size());
    }
    // kIsRate divides the total by the measured time: 10 iterations of 5,400 rows in 2 seconds
    // give 54,000 / 2 = 27,000. The next counter divides by iterations instead, giving back 5,400.
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows_done), benchmark::Counter::kIsRate);
    state.counters["rows_per_load"] = static_cast<double>(rows_done) / static_cast<double>(state.iterations());
    state.counters["kept_per_load"] = static_cast<double>(kept);
}
BENCHMARK(BM_ChainRowsThroughQualityAndPruning)->Unit(benchmark::kMillisecond);

// The stages on their own, to see where the time goes.
void BM_StageBuildAndSort(benchmark::State& state)
{
    const std::optional<RecordedChain>& recorded = recorded_chain();
    if (!recorded) {
        state.SkipWithError("options-QQQ.json not found; set KESTRAVA_QUOTE_FIXTURES");
        return;
    }
    std::int64_t rows_done = 0;
    for (auto _ : state) {
        const auto rows = build_rows(*recorded);
        rows_done += static_cast<std::int64_t>(rows.size());
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows_done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StageBuildAndSort)->Unit(benchmark::kMillisecond);

void BM_StagePruning(benchmark::State& state)
{
    const std::optional<RecordedChain>& recorded = recorded_chain();
    if (!recorded) {
        state.SkipWithError("options-QQQ.json not found; set KESTRAVA_QUOTE_FIXTURES");
        return;
    }
    // Built once ahead of the loop, so only pruning is timed; the rows are const and each
    // iteration sees the same input.
    const auto rows = build_rows(*recorded);
    std::int64_t rows_done = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(option_chain::adaptive_prune_indices(rows));
        // Counts the rows given to pruning, not those it keeps, so the rate compares with the
        // other benchmarks.
        rows_done += static_cast<std::int64_t>(rows.size());
    }
    state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows_done), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StagePruning)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main(), which runs the benchmarks registered above; --benchmark_filter=Stage picks just
// the two single stages.
BENCHMARK_MAIN();
