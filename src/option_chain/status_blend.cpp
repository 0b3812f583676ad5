/*
 * Combines a session status with the score of a chain sample into one graded status. A starting
 * score, taken from the session's level or from its quality wording where that matches, is
 * weighted with the sample score, then limited by caps and finally mapped to quality and level.
 * Caps can only lower the score, so their order does not matter and the strictest one wins.
 */
#include "option_chain/status_blend.h"

#include <algorithm>

#include "base/values.h"

namespace option_chain {

MarketDataStatus blend_market_data_status(const MarketDataStatus& base, const std::optional<ChainQualitySample>& sample)
{
    if (!sample) {
        return base;
    }
    const QString level = base.level.trimmed().toLower();
    if (level == QLatin1String("bad")) {
        return base;
    }
    int base_score = 58;
    if (level == QLatin1String("good")) {
        base_score = 86;
    } else if (level == QLatin1String("ok")) {
        base_score = 72;
    }
    // The quality wording is checked after the level and overrides it: an "ok" session showing
    // last close starts at 70, not 72.
    const QString base_quality = base.quality.trimmed().toLower();
    if (base_quality.contains(QLatin1String("populating"))) {
        base_score = 50;
    } else if (base_quality.contains(QLatin1String("last close"))) {
        base_score = 70;
    }
    // A "good" session with a sample score of 60 gives 38.7 + 33 = 71.7, so 72.
    int combined = static_cast<int>(base::round_half_even(base_score * 0.45 + sample->score * 0.55));

    // The caps relate to the grade limits below: 71 stops just short of Good, 57 just short of OK,
    // and 41 leaves Poor.
    const QString& session = base.session;
    if (session.startsWith(QLatin1String("Pre-Market")) || session.startsWith(QLatin1String("After Hours"))) {
        combined = std::min(combined, 71);
    }
    if (base.quality.contains(QLatin1String("Populating"))) {
        combined = std::min(combined, 60);
    }
    if (session.contains(QLatin1String("Closed")) || session.startsWith(QLatin1String("Weekend")) ||
        session.startsWith(QLatin1String("Holiday"))) {
        combined = std::min(combined, 75);
    }
    const QString sample_level = sample->level.trimmed().toLower();
    if (sample_level == QLatin1String("bad")) {
        combined = std::min(combined, 41);
    } else if (sample_level == QLatin1String("warn")) {
        combined = std::min(combined, 57);
    }

    MarketDataStatus out;
    out.session = base.session;
    if (combined >= 85) {
        out.quality = QStringLiteral("Very Good");
        out.level = QStringLiteral("good");
    } else if (combined >= 72) {
        out.quality = QStringLiteral("Good");
        out.level = QStringLiteral("good");
    } else if (combined >= 58) {
        out.quality = QStringLiteral("OK");
        out.level = QStringLiteral("ok");
    } else if (combined >= 42) {
        out.quality = QStringLiteral("Mixed");
        out.level = QStringLiteral("warn");
    } else {
        out.quality = QStringLiteral("Poor");
        out.level = QStringLiteral("bad");
    }
    out.detail = base.detail + QStringLiteral(" Sample check: ") + sample->detail;
    return out;
}

}  // namespace option_chain
