/*
 * Grades quotes as short badges with a longer note for each. A single row is judged from its
 * facts; a candidate is judged leg by leg, by building a small row for each leg, running it
 * through the same row rules and merging the results. Merging drops repeated badges but keeps each
 * leg's notes under its id.
 */
#include "option_chain/quality_badges.h"

#include <QStringList>

#include "base/text_format.h"
#include "base/values.h"
#include "option_chain/row_quality.h"

namespace option_chain {

QualityBadges row_quality_badges(const Json& row)
{
    const RowFacts f = row_facts(row);
    const auto spread = spread_pct(f);
    QStringList badges;
    QStringList notes;
    // A missing dte earns no badge, and exactly 7 days is not near.
    if (f.dte && *f.dte < 7.0) {
        badges << QStringLiteral("Near Exp");
        notes << QStringLiteral("Near expiration: less forgiving time decay and faster risk changes.");
    }
    if (f.bid_estimated || f.ask_estimated) {
        badges << QStringLiteral("Est Qts");
        notes << QStringLiteral("Estimated quotes: live bid/ask quality is weaker than normal.");
    }
    // Thin needs both figures at zero, while Light needs only one of them low. Volume 0 with open
    // interest 500 is Light; volume 10 with open interest 50 gets neither.
    if (f.volume <= 0 && f.open_interest <= 0) {
        badges << QStringLiteral("Thin");
        notes << QStringLiteral("Thin liquidity: zero volume and zero open interest.");
    } else if (f.volume < 10 || f.open_interest < 50) {
        badges << QStringLiteral("Light");
        notes << QStringLiteral("Light liquidity: lower volume or open interest than preferred.");
    }
    // 80 itself counts as wide; a row without a computable spread gets no badge.
    if (spread && *spread >= 80.0) {
        badges << QStringLiteral("Wide Spr");
        notes << QStringLiteral("Wide spread: bid/ask spread is %1% of mid.")
                     .arg(QString::fromStdString(base::format_fixed(*spread, 0)));
    }
    return {badges.join(QStringLiteral(", ")), notes.join(QLatin1Char('\n'))};
}

QualityBadges candidate_quality_badges(const std::vector<CandidateLegQuality>& legs)
{
    QStringList badges;
    QStringList notes;
    for (const auto& leg : legs) {
        // The const reference keeps the chosen object alive for the whole pass, and a raw value
        // that is not an object acts as an empty one.
        const Json& raw = leg.raw.is_object() ? leg.raw : Json::object();
        auto raw_or = [&raw](const char* key, Json fallback) {
            const auto it = raw.find(key);
            return it == raw.end() ? std::move(fallback) : *it;
        };
        Json row = Json::object();
        // Expiry and prices come from the leg itself; only volume, open interest and the estimate
        // flags come from the raw data.
        row["dte"] = leg.dte;
        row["bid"] = leg.bid;
        row["ask"] = leg.ask;
        row["volume"] = raw_or("volume", nullptr);
        row["openInterest"] = raw_or("openInterest", nullptr);
        row["bid_estimated"] = raw_or("bid_estimated", false);
        row["ask_estimated"] = raw_or("ask_estimated", false);
        const auto [badge_text, tip] = row_quality_badges(row);
        if (!badge_text.isEmpty()) {
            // Undoes the ", " join, so a badge text must not contain a comma itself. Legs with
            // "Near Exp, Thin" and "Thin, Wide Spr" merge to "Near Exp, Thin, Wide Spr", in order
            // of first appearance.
            for (const QString& piece : badge_text.split(QLatin1Char(','))) {
                const QString badge = piece.trimmed();
                if (!badge.isEmpty() && !badges.contains(badge)) {
                    badges << badge;
                }
            }
        }
        if (!tip.isEmpty()) {
            // A tip can span several lines; the leg id stands before the first one only.
            notes << leg.leg_id + QStringLiteral(": ") + tip;
        }
    }
    return {badges.join(QStringLiteral(", ")), notes.join(QLatin1Char('\n'))};
}

}  // namespace option_chain
