/*
 * Builds the home screen with and without a trade store and compares its texts, sizes, signals and
 * links with fixed expectations. Helpers find frames, labels and buttons by object name or text,
 * and many checks index those lists, so they depend on the order in which the screen creates its
 * children. With a store the figures arrive later through the event loop, so those tests call
 * wait_for_metrics before they read the cards. Link tests swap the process-wide URL opener or site
 * address and put it back.
 */
#include "kestrava/ui/shell/home_screen.h"

#include "shared/widgets/external_links.h"
#include "kestrava/app/app_identity.h"
#include "support/scoped_site_address.h"
#include "shared/widgets/elided_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kestrava::HomeAction;
using kestrava::HomeScreen;
using trade::TradeRecord;

namespace {

// Returns the frames in the order findChildren gives, which for siblings is the order of creation.
// Callers use the position, such as card 2 for the closed profit, so a reordered page shows up as
// a wrong text.
QList<QFrame*> frames_named(const QWidget* root, const char* name)
{
    QList<QFrame*> out;
    for (QFrame* frame : root->findChildren<QFrame*>()) {
        if (frame->objectName() == QLatin1String(name)) {
            out << frame;
        }
    }
    return out;
}

// value, label, detail of each metric card, left to right.
QList<QStringList> metric_cards(const HomeScreen& screen)
{
    QList<QStringList> cards;
    for (QFrame* card : frames_named(&screen, "metricCard")) {
        QStringList texts;
        // A label added to a card lengthens its list and breaks the comparisons with three texts,
        // which is intended: the cards are checked whole.
        for (QLabel* label : card->findChildren<QLabel*>()) {
            texts << label->text();
        }
        cards << texts;
    }
    return cards;
}

// Lets the event loop run until the metric cards show the journal's figures.
bool wait_for_metrics(const HomeScreen& screen)
{
    // Gives up after 10 seconds and returns the current state without failing by itself, so
    // callers wrap it in ASSERT_TRUE. The loop has to process events, since sleeping alone would
    // never let the figures reach the cards.
    QElapsedTimer clock;
    clock.start();
    while (!screen.metrics_ready() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return screen.metrics_ready();
}

// A missing button is recorded as a failure, but null still comes back and the callers use the
// result at once.
QPushButton* sibling_button(const HomeScreen& screen, const char* name)
{
    auto* button = screen.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
}

QPushButton* button_with_text(const QWidget* root, const QString& text)
{
    // Returns the first match, or null without recording a failure. "New Trade" is the text of the
    // hero's button; the tile of that name has a button reading "Open".
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TEST(HomeScreen, EmptyJournalCardsWithoutStore)
{
    // Without a store there is nothing to read, so the cards hold their final texts as soon as the
    // screen is built and no waiting is needed.
    HomeScreen screen(nullptr, kestrava::UiSettings{});
    const auto cards = metric_cards(screen);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0], QStringList({"0", "Journal Trades", "ready for first entry"}));
    EXPECT_EQ(cards[1], QStringList({"0", "Active Trades", "0 watchlist"}));
    EXPECT_EQ(cards[2], QStringList({"-", "Closed P/L", "- win rate"}));
    EXPECT_EQ(cards[3], QStringList({"0", "Symbols", "no tickers yet"}));
}

TEST(HomeScreen, CardsFromTheStoreAndSymbolsShownAsPlainText)
{
    QTemporaryDir tmp;
    auto store = std::make_shared<kestrava::TradeStore>(tmp.filePath("trade_journal.json"));
    TradeRecord win;
    win.symbol = QStringLiteral("AAPL");
    win.status = QStringLiteral("closed");
    win.stock_quantity = 100;
    win.stock_entry_price = 10.0;
    // The win earns (12.504 - 10) * 100 = 250.40 and the loss, below, (9 - 10) * 100 = -100.
    // Together that is 150.40, shown as "+$150", and one win in two closed trades gives 50%.
    win.stock_exit_price = 12.504;
    TradeRecord loss = win;
    // The loss starts as a copy of the win, so it needs an id of its own to count as a second
    // trade.
    loss.trade_id = trade::new_record_id();
    loss.symbol = QStringLiteral("<B>X</B>");  // journal text with markup in it
    loss.stock_exit_price = 9.0;
    store->save_trades({win, loss});

    HomeScreen screen(nullptr, kestrava::UiSettings{}, store);
    ASSERT_TRUE(wait_for_metrics(screen));
    const auto cards = metric_cards(screen);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[2], QStringList({"+$150", "Closed P/L", "50% win rate"}));
    EXPECT_EQ(cards[3][1], "Symbols");
    // The symbols come sorted and not in saved order: "<" sorts before "A", so the odd symbol
    // leads although AAPL was saved first.
    EXPECT_EQ(cards[3][2], "<B>X</B>, AAPL");
    for (QLabel* label : screen.findChildren<QLabel*>()) {
        // QLabel guesses the format by default and would draw the symbol's tags as bold text.
        // Requiring plain text on each label of the screen also covers labels that show no journal
        // text today.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
}

TEST(HomeScreen, ALongSymbolIsElidedInItsCardAndKeepsTheScreenNarrow)
{
    QTemporaryDir tmp;
    auto store = std::make_shared<kestrava::TradeStore>(tmp.filePath("trade_journal.json"));
    TradeRecord trade;
    // Far wider than any window, so a label that asks for the width of its full text would push
    // the page past the limit checked below.
    trade.symbol = QString(3000, QLatin1Char('W'));
    trade.stock_quantity = 100;
    trade.stock_entry_price = 10.0;
    store->save_trades({trade});

    HomeScreen screen(nullptr, kestrava::UiSettings{}, store);
    ASSERT_TRUE(wait_for_metrics(screen));
    EXPECT_LE(screen.minimumSizeHint().width(), 1024);
    screen.resize(1000, 900);
    screen.show();
    // Renders the page once, which settles the layout, so the widths and the elision checked below
    // are those of a painted screen.
    screen.grab();
    // Saves a picture only when the variable names a directory; the test's result does not depend
    // on it.
    if (const QString out = qEnvironmentVariable("LONG_TEXT_SCREENSHOT_DIR"); !out.isEmpty()) {
        screen.grab().save(out + "/home-long-symbol.png");
    }
    const shared::ElidedLabel* detail = nullptr;
    for (const auto* label : screen.findChildren<shared::ElidedLabel*>()) {
        // text() still returns the full symbol although the label draws a shortened one, so the
        // label can be found by the whole text.
        if (label->text() == trade.symbol) {
            detail = label;
        }
    }
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->is_elided());
    EXPECT_EQ(detail->toolTip(), trade.symbol);
    // The label's right edge, in the screen's coordinates, must lie inside the screen: eliding is
    // no help if the label itself runs past the border.
    EXPECT_LE(detail->mapTo(&screen, QPoint(detail->width(), 0)).x(), screen.width());
    EXPECT_EQ(metric_cards(screen)[3][2], trade.symbol);
}

TEST(HomeScreen, ScaledSizes)
{
    struct Case {
        double scale;
        int page;
        int hero_side;
        int hero_top;
        int button;
        int spacing;
        int code;
    };
    // Each size is its value at scale 1.0 times the scale, cut down and not rounded: 16 * 0.8 =
    // 12.8 gives 12, and 34 * 1.25 = 42.5 gives 42. A scale of 0.0 gives the same sizes as 1.0.
    const Case cases[] = {{1.0, 16, 18, 16, 34, 10, 28},
                          {1.25, 20, 22, 20, 42, 12, 35},
                          {0.8, 12, 14, 12, 27, 8, 22},
                          {0.0, 16, 18, 16, 34, 10, 28}};
    for (const Case& c : cases) {
        HomeScreen screen(nullptr, kestrava::UiSettings{QStringLiteral("dark_graphite"), c.scale});
        EXPECT_EQ(screen.layout()->contentsMargins(), QMargins(c.page, c.page, c.page, c.page)) << c.scale;
        QFrame* hero = frames_named(&screen, "heroPanel").value(0);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->layout()->contentsMargins(), QMargins(c.hero_side, c.hero_top, c.hero_side, c.hero_top));
        EXPECT_EQ(button_with_text(&screen, "New Trade")->minimumHeight(), c.button) << c.scale;
        // Takes the first grid that findChild meets, so the check relies on the tiles' grid being
        // the one found.
        auto* grid = screen.findChild<QGridLayout*>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->horizontalSpacing(), c.spacing) << c.scale;
        for (QFrame* tile : frames_named(&screen, "navTile")) {
            // The first label in a tile is its two-digit code. Equal minimum and maximum widths
            // fix its column, so the titles line up from tile to tile.
            QLabel* code = tile->findChildren<QLabel*>().value(0);
            EXPECT_EQ(code->minimumWidth(), c.code);
            EXPECT_EQ(code->maximumWidth(), c.code);
        }
    }
}

TEST(HomeScreen, TilesInFourRowsEmitTheirSignals)
{
    HomeScreen screen(nullptr, kestrava::UiSettings{});
    auto* grid = screen.findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->count(), 7);
    EXPECT_EQ(grid->rowCount(), 4);
    // Seven tiles in two columns leave the eighth cell empty: the last has index 6 and sits in row
    // 6 / 2 = 3, column 6 % 2 = 0.
    EXPECT_EQ(grid->itemAtPosition(3, 1), nullptr);
    const QStringList titles = {"New Trade",    "Trade Journal",   "Active Trades",  "Closed Trades",
                                "\"What IF?\"", "Reports & Stats", "Imports & Tools"};
    for (int i = 0; i < 7; ++i) {
        // itemAtPosition gives null for an empty cell and is used here unchecked; the count of 7
        // and the empty eighth cell were compared before.
        auto* tile = qobject_cast<QFrame*>(grid->itemAtPosition(i / 2, i % 2)->widget());
        ASSERT_NE(tile, nullptr);
        const auto labels = tile->findChildren<QLabel*>();
        EXPECT_EQ(labels[0]->text(), QStringLiteral("0%1").arg(i + 1));
        EXPECT_EQ(labels[1]->text(), titles[i]);
    }

    int new_trade = 0, journal = 0, reports = 0, imports = 0;
    QObject::connect(&screen, &HomeScreen::new_trade_requested, [&] { ++new_trade; });
    QObject::connect(&screen, &HomeScreen::journal_requested, [&] { ++journal; });
    QObject::connect(&screen, &HomeScreen::reports_requested, [&] { ++reports; });
    QObject::connect(&screen, &HomeScreen::imports_requested, [&] { ++imports; });
    // Clicks each button the screen lists for the action. The totals below therefore check two
    // things at once: how many buttons there are, and that one click emits one signal.
    for (QPushButton* b : screen.action_buttons(HomeAction::NewTrade)) {
        b->click();
    }
    for (QPushButton* b : screen.action_buttons(HomeAction::Journal)) {
        b->click();
    }
    screen.action_buttons(HomeAction::Reports).value(0)->click();
    screen.action_buttons(HomeAction::Imports).value(0)->click();
    EXPECT_EQ(new_trade, 2);  // the hero's "New Trade" and tile 01
    EXPECT_EQ(journal, 2);    // "Open Journal" and tile 02
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(imports, 1);
}

TEST(HomeScreen, SiblingButtonsOpenPagesOrWarn)
{
    ScopedSiteAddress site(TEST_SITE);
    std::vector<QUrl> opened;
    // The opener reads this by reference, so changing it between the clicks makes the first page
    // open and the second fail.
    bool succeed = true;
    auto previous = shared::set_external_url_opener([&](const QUrl& url) {
        opened.push_back(url);
        return succeed;
    });
    HomeScreen screen(nullptr, kestrava::UiSettings{});
    std::vector<std::pair<QString, QString>> warnings;
    // Collects the warning instead of showing a message box, which would hold the test until
    // someone closed it.
    screen.set_link_warner(
        [&](QWidget*, const QString& title, const QString& text) { warnings.emplace_back(title, text); });
    EXPECT_EQ(sibling_button(screen, "vantreliskAppButton")->text(), "Explore Vantrelisk");
    // isHidden() is true only for a widget hidden on purpose. isVisible() would be false for both
    // buttons here, because the screen itself is never shown.
    EXPECT_FALSE(sibling_button(screen, "vantreliskAppButton")->isHidden());
    EXPECT_FALSE(sibling_button(screen, "vantreliskSiteButton")->isHidden());
    sibling_button(screen, "vantreliskAppButton")->click();
    succeed = false;
    sibling_button(screen, "vantreliskSiteButton")->click();
    // Put back before the first ASSERT: a failing one leaves the function at once, and the process
    // would keep an opener that refers to dead local variables.
    shared::set_external_url_opener(previous);

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(TEST_SITE + "/features.html"));
    EXPECT_EQ(opened[1], QUrl(TEST_SITE));
    // Two clicks but one warning: a page that opens says nothing, and only the failed one is
    // reported, with the address in the text so the user can type it.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].first, "Open Link");
    EXPECT_EQ(warnings[0].second, "Could not open the Vantrelisk website:\n" + TEST_SITE);
}

TEST(HomeScreen, SiblingButtonsHiddenWithoutASiteAddress)
{
    ScopedSiteAddress none("");
    HomeScreen screen(nullptr, kestrava::UiSettings{});
    EXPECT_TRUE(sibling_button(screen, "vantreliskAppButton")->isHidden());
    EXPECT_TRUE(sibling_button(screen, "vantreliskSiteButton")->isHidden());
}

}  // namespace

namespace {

// "objectName:text" of every label inside `frame`, in creation order.
QStringList label_texts(const QWidget* frame)
{
    QStringList out;
    // The object name is compared along with the text because style sheets can select by it, so a
    // renamed label could lose its look while its text stays right.
    for (QLabel* label : frame->findChildren<QLabel*>()) {
        out << label->objectName() + ":" + label->text();
    }
    return out;
}

TEST(HomeScreen, HeroSiblingCardAndTileTexts)
{
    HomeScreen screen(nullptr, kestrava::UiSettings{});
    QFrame* hero = frames_named(&screen, "heroPanel").value(0);
    ASSERT_NE(hero, nullptr);
    const QStringList hero_labels = label_texts(hero);
    ASSERT_EQ(hero_labels.size(), 4);
    // The hero has four labels and mid(1) skips the first, whose text is not compared; only its
    // presence counts, through the size check above.
    EXPECT_EQ(hero_labels.mid(1),
              QStringList({"eyebrowLabel:TRADE JOURNAL WORKSPACE", "titleLabel:Kestrava",
                           "subtitleLabel:Journal. Review. Improve. Capture the setup, track the decision, review the "
                           "result."}));
    QStringList hero_buttons;
    for (QPushButton* b : hero->findChildren<QPushButton*>()) {
        // A button with no kind reads as an empty string after the bar, so "New Trade|" means a
        // main button without the property.
        hero_buttons << b->text() + "|" + b->property("kind").toString();
    }
    EXPECT_EQ(hero_buttons, QStringList({"New Trade|", "Open Journal|secondary"}));

    // The card is reached through its button's parent, because its object name may be used by
    // other frames too. The button must stay a direct child of the card.
    QWidget* card = sibling_button(screen, "vantreliskAppButton")->parentWidget();
    EXPECT_EQ(card->objectName(), "detailCard");
    EXPECT_EQ(label_texts(card), QStringList({"eyebrowLabel:BUILT INSIDE THE VANTRELISK ECOSYSTEM",
                                              "sectionLabel:" + QString::fromUtf8(kestrava::VANTRELISK_HOOK_TITLE),
                                              "subtitleLabel:" + QString::fromUtf8(kestrava::VANTRELISK_HOOK_BODY)}));
    // An invalid QVariant means the property was never set, which is stricter than comparing with
    // an empty string.
    EXPECT_EQ(sibling_button(screen, "vantreliskAppButton")->property("kind"), QVariant());
    EXPECT_EQ(sibling_button(screen, "vantreliskSiteButton")->text(), "Visit Website");
    EXPECT_EQ(sibling_button(screen, "vantreliskSiteButton")->property("kind").toString(), "secondary");

    bool workspace_heading = false;
    // Only direct children are searched, as the tiles and the sibling card also contain labels
    // named sectionLabel.
    for (QLabel* label : screen.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        workspace_heading |= label->objectName() == "sectionLabel" && label->text() == "Workspace";
    }
    EXPECT_TRUE(workspace_heading);

    const QStringList tiles[] = {
        {"eyebrowLabel:01", "sectionLabel:New Trade",
         "subtitleLabel:Capture a stock or option setup with thesis, notes, and market snapshot."},
        {"eyebrowLabel:02", "sectionLabel:Trade Journal",
         "subtitleLabel:Review every entry, refresh current marks, and compare plan versus outcome."},
        {"eyebrowLabel:03", "sectionLabel:Active Trades",
         "subtitleLabel:Focus on active trades that still need monitoring or management."},
        {"eyebrowLabel:04", "sectionLabel:Closed Trades",
         "subtitleLabel:Audit exits, realized P/L, mistakes, and repeatable patterns."},
        {"eyebrowLabel:05", "sectionLabel:\"What IF?\"",
         "subtitleLabel:See what happens with the same money in a stock trade and an options trade side-by-side."},
        {"eyebrowLabel:06", "sectionLabel:Reports & Stats",
         "subtitleLabel:Strategy tendencies, tags, review coverage, and performance summaries."},
        {"eyebrowLabel:07", "sectionLabel:Imports & Tools",
         "subtitleLabel:Broker import, reconciliation, cleanup, and journal maintenance workflows."},
    };
    const QList<QFrame*> nav = frames_named(&screen, "navTile");
    ASSERT_EQ(nav.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(label_texts(nav[i]), tiles[i]) << i;
        QPushButton* open = nav[i]->findChild<QPushButton*>();
        EXPECT_EQ(open->text(), "Open");
        EXPECT_EQ(open->property("kind").toString(), "ghost");
    }
}

TEST(HomeScreen, MetricCardAndRowSizesFollowTheScale)
{
    struct Case {
        double scale;
        QMargins card;
        int card_spacing;
        int row_spacing;
    };
    // Sizes are cut down as in ScaledSizes: at 1.15 a margin of 12 becomes 13.8, so 13, and a row
    // spacing of 10 becomes 11.5, so 11. At 0.8 the card spacing of 2 becomes 1.6, so 1.
    const Case cases[] = {{0.8, {9, 8, 9, 8}, 1, 8}, {1.15, {13, 11, 13, 11}, 2, 11}, {1.0, {12, 10, 12, 10}, 2, 10}};
    for (const Case& c : cases) {
        HomeScreen screen(nullptr, kestrava::UiSettings{QStringLiteral("dark_graphite"), c.scale});
        const QList<QFrame*> cards = frames_named(&screen, "metricCard");
        ASSERT_EQ(cards.size(), 4);
        for (QFrame* card : cards) {
            EXPECT_EQ(card->layout()->contentsMargins(), c.card) << c.scale;
            EXPECT_EQ(card->layout()->spacing(), c.card_spacing) << c.scale;
            const auto labels = card->findChildren<QLabel*>();
            EXPECT_EQ(labels[0]->objectName(), "metricValueLabel");
            EXPECT_EQ(labels[1]->objectName(), "metricLabel");
            EXPECT_EQ(labels[2]->objectName(), "subtitleLabel");
            EXPECT_FALSE(labels[0]->wordWrap());
            EXPECT_NE(qobject_cast<shared::ElidedLabel*>(labels[2]), nullptr);  // one line, elided
        }
        // The row is the second item of the page, right below the hero panel.
        QLayout* row = screen.layout()->itemAt(1)->layout();
        // layout() is null when the second item is a widget, so wrapping the row in a frame, or
        // putting something above it, stops the test here.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->spacing(), c.row_spacing) << c.scale;
        EXPECT_EQ(row->count(), 4);
    }
}

}  // namespace

namespace {

// The page comes first: its cards hold placeholders until the journal has been read, once, and
// the figures computed away from the GUI thread.
TEST(HomeScreen, CardsShowPlaceholdersUntilTheFiguresArrive)
{
    QTemporaryDir tmp;
    auto store = std::make_shared<kestrava::TradeStore>(tmp.filePath("trade_journal.json"));
    TradeRecord trade;
    trade.symbol = QStringLiteral("MSFT");
    trade.stock_quantity = 10;
    trade.stock_entry_price = 10.0;
    // Saved before the screen is made, so the placeholders checked below cannot come from an empty
    // journal.
    store->save_trades({trade});

    HomeScreen screen(nullptr, kestrava::UiSettings{}, store);
    // No events have been processed since the screen was built, so this sees it as a user first
    // does. The placeholder checks have to stay ahead of wait_for_metrics.
    EXPECT_FALSE(screen.metrics_ready());
    // The single character U+2026, an ellipsis, and not three full stops.
    const QString placeholder(QChar(0x2026));
    for (const QStringList& card : metric_cards(screen)) {
        EXPECT_EQ(card.value(0), placeholder);
    }
    int shown = 0;
    // Connected before the event loop runs, so the signal cannot be missed. The count must end at
    // exactly 1: the figures are announced once, not card by card.
    QObject::connect(&screen, &HomeScreen::metrics_shown, [&] { ++shown; });
    ASSERT_TRUE(wait_for_metrics(screen));
    EXPECT_EQ(shown, 1);
    const auto cards = metric_cards(screen);
    EXPECT_EQ(cards[0], QStringList({"1", "Journal Trades", "loaded entries"}));
    EXPECT_EQ(cards[3], QStringList({"1", "Symbols", "MSFT"}));

    // A page already on screen reads the journal only after it has been painted once.
    HomeScreen shown_screen(nullptr, kestrava::UiSettings{}, store);
    // Shown before the wait, unlike the first screen, so this covers the path where reading starts
    // after a paint; the first covers a page that is never shown and still gets its figures.
    shown_screen.show();
    ASSERT_TRUE(wait_for_metrics(shown_screen));
    EXPECT_EQ(metric_cards(shown_screen)[0].value(0), "1");
}

}  // namespace
