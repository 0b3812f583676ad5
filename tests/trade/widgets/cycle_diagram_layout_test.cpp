/*
 * Checks the geometry of the cycle diagram without relying on the layout's own idea of text
 * extents. Fixture strategies become specs, specs become layouts at two sizes, and each line is
 * measured again from its font and baseline. Those rectangles must stay inside their boxes and the
 * image and off each other, while a comparison without blanks shows whether text was lost. The
 * last test renders a picture and looks for ink where a separately computed layout puts the body
 * text.
 */
#include "trade/widgets/cycle_diagram_layout.h"

#include "trade/cycle_content.h"
#include "trade/snapshot_strategy.h"
#include "trade/widgets/cycle_diagram_renderer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

using namespace trade;

namespace {

SnapshotOptionLeg leg(const char* side, const char* right, double strike, const char* expiration = "2025-06-20",
                      std::int64_t qty = 1)
{
    return {side, right, strike, expiration, qty, 1.25};
}

// One fixture row. The name only labels failures and tells the two wheel rows apart, since they
// share a key; the key selects the strategy when the spec is built.
struct Strategy {
    const char* name;
    const char* key;
    std::vector<SnapshotOptionLeg> legs;
    std::int64_t shares = 0;
};

// Every cycle strategy, the wheel in both of its phases, with legs as a journal trade gives them.
std::vector<Strategy> strategies()
{
    // Later tests pick rows by position: 1 is the wheel's put entry and 2 its covered call. Add
    // new rows at the end, or those tests will check another strategy.
    return {
        {"pmcc", "pmcc", {leg("BUY", "CALL", 80, "2026-01-16"), leg("SELL", "CALL", 105)}},
        {"wheel put entry", "wheel", {leg("SELL", "PUT", 95)}},
        {"wheel covered call", "wheel", {leg("SELL", "CALL", 105)}, 100},
        {"calendar call", "calendar_call", {leg("SELL", "CALL", 100), leg("BUY", "CALL", 100, "2025-09-19")}},
        {"calendar put", "calendar_put", {leg("SELL", "PUT", 100), leg("BUY", "PUT", 100, "2025-09-19")}},
        {"diagonal", "diagonal_spread", {leg("BUY", "CALL", 95, "2025-09-19"), leg("SELL", "CALL", 105)}},
        {"synthetic covered call",
         "synthetic_covered_call",
         {leg("BUY", "CALL", 100, "2025-09-19", 12), leg("SELL", "PUT", 100, "2025-09-19", 12),
          leg("SELL", "CALL", 110, "2025-06-20", 12)}},
        {"synthetic put",
         "synthetic_put",
         {leg("BUY", "PUT", 100, "2025-09-19"), leg("SELL", "CALL", 100, "2025-09-19"), leg("SELL", "PUT", 90)}},
    };
}

// The default spot needs a thousands separator and cents, and shows up as $1,234.56 in the setup
// box. Passing nullopt leaves the spot out.
SnapshotCycleSpec spec_for(const Strategy& s, const QString& symbol = QStringLiteral("GOOGL"),
                           std::optional<double> spot = 1234.56)
{
    const QString key = QString::fromLatin1(s.key);
    const std::optional<SnapshotCycleSpec> spec =
        build_cycle_spec({key, strategy_display_name(key), symbol, spot, s.legs, s.shares});
    // An ASSERT cannot be used in a function that returns a value. The failure is recorded here
    // and the empty spec lets the caller go on without reading an empty optional.
    EXPECT_TRUE(spec.has_value()) << s.name;
    return spec.value_or(SnapshotCycleSpec{});
}

const FigureSize kSizes[] = {CYCLE_FIGSIZE, CYCLE_COMPACT_FIGSIZE};

// A text with a label for failure messages. It only points into a layout, so that layout must
// outlive the block.
struct Block {
    std::string name;
    const CycleText* text;
};

std::vector<Block> blocks_of(const CycleLayout& layout)
{
    // Boxes keep the layout's order: 0 is the setup box, 1 the focus box, and outcomes start at 2.
    std::vector<Block> out = {{"title", &layout.title}, {"subtitle", &layout.subtitle}, {"footer", &layout.footer}};
    for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
        out.push_back({"box " + std::to_string(i) + " title", &layout.boxes[i].title});
        out.push_back({"box " + std::to_string(i) + " body", &layout.boxes[i].body});
    }
    return out;
}

// Each line's extent measured again with the font's own metrics: its advance wide, ascent above
// and descent below its baseline.
std::vector<QRectF> measured(const CycleText& text)
{
    const QFontMetricsF metrics(text.font);
    std::vector<QRectF> out;
    // Baselines and lines run in parallel, so entry i of one belongs to entry i of the other.
    for (std::size_t i = 0; i < text.baselines.size(); ++i) {
        const QPointF base = text.baselines[i];
        out.emplace_back(base.x(), base.y() - metrics.ascent(),
                         metrics.horizontalAdvance(text.lines[static_cast<qsizetype>(i)]),
                         metrics.ascent() + metrics.descent());
    }
    return out;
}

bool within(const QRectF& inner, const QRectF& outer)
{
    // Allows for rounding in the font metrics: an extent may stick out by 0.02 pixels on any side,
    // but 0.03 fails.
    constexpr double slack = 0.02;
    return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack &&
           inner.top() >= outer.top() - slack && inner.bottom() <= outer.bottom() + slack;
}

// Edges that merely touch do not count: a line ending at y = 20 and another starting there are
// apart. The width test is needed for blank lines, because a zero-width extent in the middle of
// another text would pass the remaining comparisons.
bool overlap(const QRectF& a, const QRectF& b)
{
    return a.width() > 0 && b.width() > 0 && a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom();
}

// The characters of a text other than blanks: what wrapping keeps whatever lines it makes.
QString ink(const QStringList& parts)
{
    // Joining without a separator makes line breaks vanish: "Hard drop" and the two lines "Hard"
    // and "drop" both give "Harddrop". A cut word or an added ellipsis still changes the result.
    QString out = parts.join(QString());
    out.remove(QRegularExpression(QStringLiteral("\\s")));
    return out;
}

// Every text of the picture inside its box (or the image), and no two texts on each other.
void expect_clean_layout(const CycleLayout& layout)
{
    const QRectF image(QPointF(0, 0), QSizeF(layout.image_size));
    for (const CycleBox& box : layout.boxes) {
        for (const CycleText* text : {&box.title, &box.body}) {
            for (const QRectF& extent : measured(*text)) {
                EXPECT_TRUE(within(extent, box.outline)) << text->lines.join('|').toStdString();
            }
        }
    }
    const std::vector<Block> blocks = blocks_of(layout);
    // Title, subtitle and footer have no box, so the image is their only limit; box texts are held
    // to it as well.
    for (const Block& block : blocks) {
        for (const QRectF& extent : measured(*block.text)) {
            EXPECT_TRUE(within(extent, image)) << block.name;
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Starting at i + 1 visits each pair once and keeps a block from being compared with
        // itself. Lines within one block are therefore not checked against each other.
        for (std::size_t j = i + 1; j < blocks.size(); ++j) {
            for (const QRectF& a : measured(*blocks[i].text)) {
                for (const QRectF& b : measured(*blocks[j].text)) {
                    EXPECT_FALSE(overlap(a, b)) << blocks[i].name << " / " << blocks[j].name;
                }
            }
        }
    }
    // Outline against outline: the boxes themselves keep apart.
    for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < layout.boxes.size(); ++j) {
            EXPECT_FALSE(layout.boxes[i].outline.intersects(layout.boxes[j].outline)) << i << " / " << j;
        }
    }
}

}  // namespace

TEST(CycleDiagramLayout, EveryStrategyAtEverySizeKeepsItsTextsWholeInsideTheirBoxes)
{
    for (const Strategy& strategy : strategies()) {
        const SnapshotCycleSpec spec = spec_for(strategy);
        for (const FigureSize& size : kSizes) {
            SCOPED_TRACE(std::string(strategy.name) + " at " + std::to_string(size.pixel_width()));
            const CycleLayout layout = layout_cycle_diagram(spec, size);
            // These must be fatal: the code below indexes the boxes by number. The count is setup,
            // focus and at most three outcomes, so a spec with four outcomes would still give five
            // boxes.
            ASSERT_EQ(layout.image_size, QSize(size.pixel_width(), size.pixel_height()));
            ASSERT_EQ(layout.boxes.size(), 2 + std::min<std::size_t>(3, spec.outcomes.size()));
            expect_clean_layout(layout);

            // Every sentence whole: all of its characters are drawn, none cut or elided.
            std::vector<std::pair<QStringList, const CycleText*>> texts = {{{spec.setup_title}, &layout.boxes[0].title},
                                                                           {spec.setup_lines, &layout.boxes[0].body},
                                                                           {{spec.focus_title}, &layout.boxes[1].title},
                                                                           {spec.focus_lines, &layout.boxes[1].body},
                                                                           {{spec.title}, &layout.title},
                                                                           {{spec.subtitle}, &layout.subtitle},
                                                                           {{spec.footer}, &layout.footer}};
            // Outcome i is shown in box 2 + i. The limit of 3 matches the box count asserted above
            // and keeps the index in range for longer specs.
            for (std::size_t i = 0; i < spec.outcomes.size() && i < 3; ++i) {
                texts.push_back({{spec.outcomes[i].title}, &layout.boxes[2 + i].title});
                texts.push_back({spec.outcomes[i].lines, &layout.boxes[2 + i].body});
            }
            // Blanks are ignored on both sides, so the layout may wrap anywhere, even inside a
            // word, as long as no character is dropped.
            for (const auto& [source, shown] : texts) {
                EXPECT_EQ(ink(shown->lines), ink(source)) << source.join('|').toStdString();
            }
        }
    }
}

TEST(CycleDiagramLayout, TextsThatFitKeepThePicturesOwnWrapAndSize)
{
    // The covered-call wheel's outcome boxes fit as the picture wraps them: 12 and 14 characters.
    const SnapshotCycleSpec spec = spec_for(strategies()[2]);
    const CycleLayout layout = layout_cycle_diagram(spec, CYCLE_FIGSIZE);
    ASSERT_EQ(layout.boxes.size(), 5u);
    // The 28 characters of the last line stay on one line, since the setup box does not share the
    // narrow wrap of the outcome boxes.
    EXPECT_EQ(layout.boxes[0].body.lines,
              QStringList({"Spot ~ $1,234.56", "Shares open: 100", "SELL CALL 105 exp 2025-06-20"}));
    // 8.5 * 100 / 72 is about 11.8, which rounds to 12. A smaller value would mean the text had
    // been shrunk to fit.
    EXPECT_EQ(layout.boxes[0].body.font.pixelSize(), 12);  // 8.5 points at 100 dots per inch
    EXPECT_EQ(layout.boxes[4].title.lines, QStringList({"Hard drop"}));
}

TEST(CycleDiagramLayout, LongJournalTextsAreCutInsideTheirBoxesNeverOverEachOther)
{
    // 306 characters without a blank, so there is no natural place to break. Only positions are
    // checked for these texts, not their characters, because cutting them is allowed.
    const QString symbol = QStringLiteral("SYMBOL") + QString(300, QLatin1Char('W'));
    for (const Strategy& strategy : strategies()) {
        for (const FigureSize& size : kSizes) {
            SCOPED_TRACE(strategy.name);
            // Without a spot the setup box names the symbol too.
            expect_clean_layout(layout_cycle_diagram(spec_for(strategy, symbol, std::nullopt), size));
        }
    }
}

TEST(CycleDiagramLayout, TheRendererDrawsTheLayout)
{
    const SnapshotCycleSpec spec = spec_for(strategies()[1]);
    QImage image;
    ASSERT_TRUE(image.loadFromData(render_cycle_snapshot_png(spec, CYCLE_COMPACT_FIGSIZE), "PNG"));
    EXPECT_EQ(image.size(), QSize(700, 490));
    // Text colour inside the focus box, below its title: the body is drawn there.
    const CycleLayout layout = layout_cycle_diagram(spec, CYCLE_COMPACT_FIGSIZE);
    const QRectF body = layout.boxes[1].body.bounds();
    int dark = 0;
    for (int y = static_cast<int>(body.top()); y < static_cast<int>(body.bottom()); ++y) {
        for (int x = static_cast<int>(body.left()); x < static_cast<int>(body.right()); ++x) {
            // Gray runs from 0 for black to 255 for white. The pale box fill lies near 240, so
            // only the darker strokes of the letters count.
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 200);
}
