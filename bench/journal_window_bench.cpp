// The trade journal window over a journal of 5,000 trades (stock and multi-leg option trades with
// filled snapshots and journal entries, as in journal_bench): opening the window (read, table
// rows, filters, first selection) and one keystroke in its search field.
//
// Run: make bench   (or QT_QPA_PLATFORM=offscreen build/bin/journal_window_bench)
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "trade/trade_pl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace kestrava;

namespace {

const char* const kSymbols[] = {"AAPL", "MSFT", "NVDA", "AMZN", "META", "TSLA", "SPY", "QQQ", "AMD", "JPM"};

TradeRecord make_trade(std::mt19937& rng, int index)
{
    const char* symbol = kSymbols[rng() % std::size(kSymbols)];
    std::uniform_real_distribution<double> price(20.0, 600.0);
    const double spot = price(rng);
    TradeRecord t;
    t.created_at = QStringLiteral("2025-0%1-%2T14:%3:00Z").arg(1 + index % 5).arg(10 + index % 18).arg(10 + index % 50);
    t.updated_at = t.created_at;
    t.opened_at = t.created_at;
    t.symbol = QString::fromLatin1(symbol);
    t.company_name = QStringLiteral("Example Holdings Inc.");
    t.strategy_template = index % 3 == 0 ? QStringLiteral("Long Stock") : QStringLiteral("Iron Condor");
    t.thesis_tags = {QStringLiteral("breakout"), QStringLiteral("earnings")};
    t.thesis_summary = QStringLiteral("Breakout over resistance with volume and a catalyst ahead.");
    t.notes = QStringLiteral("Trend intact; trail the stop under the last swing low.");
    t.entry_snapshot = {{"symbol", symbol},          {"as_of", "2025-05-30"},          {"spot_price", spot},
                        {"previous_close", spot},    {"move_today_pct", 1.2},          {"ma_regime", "bullish"},
                        {"dist_ma20_pct", 2.0},      {"earnings_text", "Earnings in 53 days (2025-07-24)"}};
    t.live_snapshot = {{"symbol", symbol}, {"as_of", "2025-05-30"}, {"spot_price", spot * 1.03}};
    t.fees = 1.3;
    if (index % 3 == 0) {
        t.asset_type = "stock";
        t.stock_quantity = 100.0;
        t.stock_entry_price = spot;
    } else {
        t.asset_type = "option";
        const int legs = index % 2 == 0 ? 2 : 3;
        Json marks = Json::array();
        Json leg_marks = Json::array();
        for (int i = 0; i < legs; ++i) {
            OptionLegRecord leg;
            leg.side = i % 2 ? "sell" : "buy";
            leg.contracts = 1 + static_cast<int>(rng() % 4);
            leg.right = i < 2 ? "call" : "put";
            leg.strike = std::round(spot) + 5.0 * (i - 1);
            leg.expiration = "2026-01-16";
            leg.entry_price = 1.0 + (rng() % 500) / 100.0;
            t.option_legs.push_back(leg);
            marks.push_back(*leg.entry_price * 1.1);
            leg_marks.push_back({{"index", i}, {"key", option_leg_key(leg).toStdString()}, {"mark", *leg.entry_price * 1.1}});
        }
        t.live_snapshot["option_marks"] = marks;
        if (index % 2 == 0) {
            t.live_snapshot["option_leg_marks"] = leg_marks;
        }
    }
    if (index % 7 == 0) {
        t.status = CLOSED_STATUS;
    }
    for (int e = 0; e < 2; ++e) {
        JournalEntryRecord entry;
        entry.created_at = t.created_at;
        entry.kind = "journal_review";
        entry.title = QStringLiteral("Review %1").arg(e + 1);
        entry.note = QStringLiteral("Followed the plan.");
        t.journal_entries.push_back(entry);
    }
    return t;
}

struct Journal {
    QTemporaryDir dir;
    QString path;
};

Journal& journal_of(int count)
{
    static std::map<int, std::unique_ptr<Journal>> cache;
    auto& slot = cache[count];
    if (!slot) {
        slot = std::make_unique<Journal>();
        slot->path = slot->dir.filePath(QStringLiteral("trade_journal.json"));
        std::mt19937 rng(static_cast<unsigned>(count));
        std::vector<TradeRecord> trades;
        for (int i = 0; i < count; ++i) {
            trades.push_back(make_trade(rng, i));
        }
        TradeStore(slot->path).save_trades(trades);
    }
    return *slot;
}

// No dialogs and no market lookups: the window's own work only.
JournalDialogHooks quiet_hooks()
{
    JournalDialogHooks hooks;
    hooks.refresh_trade = [](TradeRecord&) { throw std::runtime_error("offline"); };
    return hooks;
}

UiPrompts quiet_prompts()
{
    UiPrompts p;
    p.warning = [](QWidget*, const QString&, const QString&) {};
    p.information = p.warning;
    return p;
}

void BM_OpenJournalWindow(benchmark::State& state)
{
    Journal& j = journal_of(static_cast<int>(state.range(0)));
    TradeStore store(j.path);
    UiSettings ui;
    for (auto _ : state) {
        TradeJournalDialog dialog(store, ui, QString(), nullptr, quiet_prompts(), quiet_hooks());
        benchmark::DoNotOptimize(dialog.table()->model()->rowCount());
        dialog.refresh_controller()->shutdown();
    }
}

void BM_FilterKeystroke(benchmark::State& state)
{
    Journal& j = journal_of(static_cast<int>(state.range(0)));
    TradeStore store(j.path);
    UiSettings ui;
    TradeJournalDialog dialog(store, ui, QString(), nullptr, quiet_prompts(), quiet_hooks());
    dialog.refresh_controller()->shutdown();
    const QStringList texts = {QStringLiteral("a"), QStringLiteral("aa"), QStringLiteral("aap"), QStringLiteral("n"),
                               QString()};
    int i = 0;
    for (auto _ : state) {
        dialog.search_edit()->setText(texts[i++ % texts.size()]);
        benchmark::DoNotOptimize(dialog.table()->model()->rowCount());
    }
}

}  // namespace

BENCHMARK(BM_OpenJournalWindow)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterKeystroke)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
