// The trade card's wrapped lines keep each label with its value: at any width that has room for
// the pair, "P/L" and "-$1.50" (or "As of" and its date) are never split over two lines.
#include "kestrava/ui/journal/journal_detail_pane.h"
#include "support/fake_quote_client.h"
#include "support/option_leg_record.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kestrava;

using trade::TradeRecord;

namespace {

// The text as it reads on the screen: joiners are invisible and a no-break space is a blank.
QString as_read(QString text)
{
    text.remove(QChar(0x2060));
    text.replace(QChar(0x00a0), QLatin1Char(' '));
    return text;
}

// The lines `text` wraps into at `width` in `font`, as a word-wrapped label lays it out.
QStringList wrapped_lines(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << as_read(text.mid(line.textStart(), line.textLength())).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Every width from the widest pair's own to the whole text's: each pair is on one line.
void expect_pairs_kept(const QLabel* label, const QStringList& pairs)
{
    const QFontMetrics metrics(label->font());
    int from = 0;
    for (const QString& pair : pairs) {
        ASSERT_TRUE(as_read(label->text()).contains(pair)) << pair.toStdString();
        from = std::max(from, metrics.horizontalAdvance(pair) + 2);
    }
    const int to = metrics.horizontalAdvance(as_read(label->text())) + 2;
    for (int width = from; width <= to; ++width) {
        const QStringList lines = wrapped_lines(label->text(), label->font(), width);
        for (const QString& pair : pairs) {
            bool whole = false;
            for (const QString& line : lines) {
                whole = whole || line.contains(pair);
            }
            EXPECT_TRUE(whole) << "width " << width << ": \"" << pair.toStdString() << "\" split in \""
                               << lines.join(QStringLiteral("\" / \"")).toStdString() << "\"";
        }
    }
}

}  // namespace

TEST(JournalDetailPane, ALabelAndItsValueStayOnOneLine)
{
    UiSettings ui;
    JournalDetailPane pane(&ui, 1.4);
    pane.set_quote_client(std::make_shared<test_support::FakeQuoteClient>());

    TradeRecord options;
    options.asset_type = "option";
    options.symbol = "QQQ";
    options.opened_at = "2025-04-09T15:00:00Z";
    options.company_name = "Invesco QQQ Trust";
    options.option_legs = {test_support::option_leg("buy", 1, "call", 150, "2027-12-17", 5.20),
                           test_support::option_leg("sell", 1, "call", 160, "2027-12-17", 2.10)};
    options.fees = 1.50;
    options.live_snapshot = Json{{"option_marks", {5.20, 2.10}}, {"as_of", "2026-12-29"}};
    pane.show_trade(options);
    EXPECT_EQ(as_read(pane.progress()->text()),
              QStringLiteral("Stored current marks L1 5.20, L2 2.10  |  P/L -$1.50  |  As of 2026-12-29"));
    expect_pairs_kept(pane.progress(), {QStringLiteral("P/L -$1.50"), QStringLiteral("As of 2026-12-29"),
                                        QStringLiteral("L1 5.20"), QStringLiteral("L2 2.10")});
    expect_pairs_kept(pane.summary(), {QStringLiteral("Opened 2025-04-09 15:00"), QStringLiteral("Entry spot —"),
                                       QStringLiteral("Day move —")});

    TradeRecord stock;
    stock.symbol = "ACME";
    stock.stock_quantity = 100;
    stock.stock_entry_price = 10.0;
    stock.fees = 1.50;
    stock.live_snapshot = Json{{"spot_price", 10.0}};
    pane.show_trade(stock);
    EXPECT_EQ(as_read(pane.progress()->text()), QStringLiteral("Stored current spot 10.00  |  P/L -$1.50"));
    expect_pairs_kept(pane.progress(), {QStringLiteral("Stored current spot 10.00"), QStringLiteral("P/L -$1.50")});
}
