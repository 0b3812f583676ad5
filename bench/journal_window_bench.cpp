// The trade journal window over a journal of 5,000 trades (support/bench_trades.h, as in
// journal_bench): opening the window (read, table rows, filters, first selection) and one
// keystroke in its search field.
//
// Run: make bench   (or QT_QPA_PLATFORM=offscreen build/bin/journal_window_bench)
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/journal/trade_journal_dialog.h"
#include "kestrava/ui/refresh/background_refresh_controller.h"
#include "support/bench_trades.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kestrava;

namespace {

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
        TradeStore(slot->path).save_trades(bench::make_bench_trades(count));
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
