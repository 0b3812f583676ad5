// Writes the snapshot pictures of a few typical trades to the folder named by
// KESTRAVA_SNAPSHOT_SHOTS, for looking at them; skipped when it is not set.
#include "trade/widgets/trade_snapshot_render.h"
#include "trade/widgets/trade_snapshot_widget.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace trade;

namespace {

// The ASSERT checks return from this helper alone: the test counts as failed, but its body goes on
// to the next picture. An empty result is caught before the file is opened, so no zero-byte
// picture is left behind. The folder has to exist already, as QFile does not create one.
void save(const QString& dir, const QString& name, const QByteArray& png)
{
    ASSERT_FALSE(png.isEmpty()) << name.toStdString();
    QFile file(QDir(dir).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
}

}  // namespace

TEST(SnapshotScreenshots, TypicalTrades)
{
    const QString dir = qEnvironmentVariable("KESTRAVA_SNAPSHOT_SHOTS");
    if (dir.isEmpty()) {
        GTEST_SKIP() << "KESTRAVA_SNAPSHOT_SHOTS not set";
    }
    // The sold premium, 1.40 + 1.35, less the bought 0.60 + 0.55 leaves a credit of 1.60 a share.
    // With wings 5 wide the loss stops at 3.40, and the break-evens are 93.40 and 106.60; the
    // picture can be checked against these.
    const std::vector<SnapshotLeg> condor = {SnapshotLeg::option("BUY", "PUT", 90, "2025-06-20", 1, 0.60),
                                             SnapshotLeg::option("SELL", "PUT", 95, "2025-06-20", 1, 1.40),
                                             SnapshotLeg::option("SELL", "CALL", 105, "2025-06-20", 1, 1.35),
                                             SnapshotLeg::option("BUY", "CALL", 110, "2025-06-20", 1, 0.55)};
    const Json condor_payload{{"strategy_key", "iron_condor"},
                              {"underlying_symbol", "SPY"},
                              {"underlying_price_at_open", 100.0},
                              {"spot", 100.0}};
    save(dir, "snapshot-iron-condor-payoff.png", build_payload_snapshot_png(condor_payload, condor, 1, false));
    save(dir, "snapshot-iron-condor-compact.png", build_payload_snapshot_png(condor_payload, condor));

    // Shares at 50 less the 1.00 premium break even at 49; above the 55 strike the gain stays at 6
    // a share, 600 for the lot.
    const std::vector<SnapshotLeg> covered = {SnapshotLeg::stock(100, 50.0),
                                              SnapshotLeg::option("SELL", "CALL", 55, "2025-06-20", 1, 1.00)};
    const Json covered_payload{{"strategy_key", "covered_call"}, {"underlying_symbol", "KO"}, {"spot", 50.0}};
    save(dir, "snapshot-covered-call-payoff.png", build_payload_snapshot_png(covered_payload, covered, 1, false));
    // Json copies by value, so covered_payload keeps its own key. With the same legs, the strategy
    // key alone sets the cycle picture apart from the payoff picture.
    Json wheel_payload = covered_payload;
    wheel_payload["strategy_key"] = "wheel";
    save(dir, "snapshot-covered-call-cycle.png", build_payload_snapshot_png(wheel_payload, covered, 1, false));
    Json pmcc_payload = condor_payload;
    pmcc_payload["strategy_key"] = "pmcc";
    const std::vector<SnapshotLeg> pmcc = {SnapshotLeg::option("BUY", "CALL", 80, "2026-01-16", 1, 22.0),
                                           SnapshotLeg::option("SELL", "CALL", 105, "2025-06-20", 1, 1.35)};
    save(dir, "snapshot-pmcc-cycle.png", build_payload_snapshot_png(pmcc_payload, pmcc, 1, true));
    save(dir, "snapshot-pmcc-cycle-full.png", build_payload_snapshot_png(pmcc_payload, pmcc, 1, false));
    const std::vector<SnapshotLeg> short_put = {SnapshotLeg::option("SELL", "PUT", 95, "2025-06-20", 1, 1.40)};
    save(dir, "snapshot-wheel-put-entry-cycle.png", build_payload_snapshot_png(wheel_payload, short_put, 1, true));
    save(dir, "snapshot-wheel-put-entry-cycle-full.png",
         build_payload_snapshot_png(wheel_payload, short_put, 1, false));

    TradeSnapshotDialog dialog;
    // The size is set before the picture goes in, and grab() paints the dialog and its children at
    // that size.
    dialog.resize(900, 560);
    dialog.set_payload_snapshot(condor_payload, condor);
    dialog.show();
    ASSERT_TRUE(dialog.grab().save(QDir(dir).filePath("snapshot-dialog.png")));
}
