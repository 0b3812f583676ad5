/*
 * Drives a real TradeEntryDialog through its form and checks what it shows, asks and saves, with
 * market data, option chain, thesis, ticker search and message boxes all replaced by scripted
 * hooks. A test builds the dialog through the fixture's make(), reaches widgets by object name,
 * changes them as a user would, then reads labels, recorded prompts and the journal file in a
 * temporary directory. The hooks read their answers from fixture members at the moment they are
 * called, so an answer has to be set before the action that needs it. A lookup started from the
 * form finishes through the event loop, so tests pump events before reading its result, while a
 * save runs to its end inside the call.
 */
#include "kestrava/ui/entry/trade_entry_dialog.h"
#include "shared/widgets/external_links.h"
#include "support/scoped_site_address.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <atomic>
#include <memory>

#include "base/json_io.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "market/widgets/chart_widget.h"
#include "support/event_pump.h"
#include "support/fake_quote_client.h"
#include "support/held_return.h"
#include "support/temp_tree.h"
#include "support/wheel_turn.h"

#include <qcustomplot.h>

using kestrava::OptionLegEditor;
using kestrava::SymbolLookupResult;
using kestrava::TradeEntryDialog;
using trade::OptionLegRecord;

namespace {

// An em dash, which the form's labels show in place of a value they do not have.
const QString kDash = QString(QChar(0x2014));

// The form's widgets, found by their object names.
template <typename T>
T* named(const TradeEntryDialog& d, const char* name)
{
    // findChild searches the whole widget tree and needs both the type and the object name to
    // match, so renaming a widget in the dialog breaks the lookup here. EXPECT is used because
    // ASSERT cannot return from a function with a result; a miss is recorded with the name and
    // null goes back to the caller.
    T* widget = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
QPushButton* apply_template_btn(const TradeEntryDialog& d)
{
    return named<QPushButton>(d, "applyTemplateButton");
}
QLabel* as_of_lbl(const TradeEntryDialog& d)
{
    return named<QLabel>(d, "asOfLabel");
}
kestrava::ChoiceButtonGroup* asset_type_buttons(const TradeEntryDialog& d)
{
    return named<kestrava::ChoiceButtonGroup>(d, "assetTypeButtons");
}
QDateTimeEdit* closed_dt(const TradeEntryDialog& d)
{
    return named<QDateTimeEdit>(d, "closedDate");
}
QLabel* company_lbl(const TradeEntryDialog& d)
{
    return named<QLabel>(d, "companyLabel");
}
QLabel* context_line(const TradeEntryDialog& d)
{
    return named<QLabel>(d, "trendContextLine");
}
QDoubleSpinBox* fees_spin(const TradeEntryDialog& d)
{
    return named<QDoubleSpinBox>(d, "feesSpin");
}
QPushButton* load_btn(const TradeEntryDialog& d)
{
    return named<QPushButton>(d, "loadButton");
}
QPushButton* lookup_ticker_btn(const TradeEntryDialog& d)
{
    return named<QPushButton>(d, "tickerSearchButton");
}
QStackedWidget* mode_stack(const TradeEntryDialog& d)
{
    return named<QStackedWidget>(d, "modeStack");
}
QTextEdit* notes_edit(const TradeEntryDialog& d)
{
    return named<QTextEdit>(d, "notesEdit");
}
QDateTimeEdit* opened_dt(const TradeEntryDialog& d)
{
    return named<QDateTimeEdit>(d, "openedDate");
}
QLabel* prev_close_lbl(const TradeEntryDialog& d)
{
    return named<QLabel>(d, "previousCloseLabel");
}
QPushButton* save_btn(const TradeEntryDialog& d)
{
    return named<QPushButton>(d, "saveTradeButton");
}
QScrollArea* scroll(const TradeEntryDialog& d)
{
    return named<QScrollArea>(d, "entryScroll");
}
QLabel* spot_lbl(const TradeEntryDialog& d)
{
    return named<QLabel>(d, "spotLabel");
}
kestrava::ChoiceButtonGroup* status_buttons(const TradeEntryDialog& d)
{
    return named<kestrava::ChoiceButtonGroup>(d, "statusButtons");
}
QDoubleSpinBox* stock_entry_price(const TradeEntryDialog& d)
{
    return named<QDoubleSpinBox>(d, "stockEntryPrice");
}
QDoubleSpinBox* stock_exit_price(const TradeEntryDialog& d)
{
    return named<QDoubleSpinBox>(d, "stockExitPrice");
}
QDoubleSpinBox* stock_qty(const TradeEntryDialog& d)
{
    return named<QDoubleSpinBox>(d, "stockQuantity");
}
kestrava::ChoiceButtonGroup* stock_side_buttons(const TradeEntryDialog& d)
{
    return named<kestrava::ChoiceButtonGroup>(d, "stockSideButtons");
}
kestrava::ChoiceButtonGroup* strategy_buttons(const TradeEntryDialog& d)
{
    return named<kestrava::ChoiceButtonGroup>(d, "strategyButtons");
}
QLineEdit* symbol_edit(const TradeEntryDialog& d)
{
    return named<QLineEdit>(d, "symbolEdit");
}
QLabel* thesis_summary_lbl(const TradeEntryDialog& d)
{
    return named<QLabel>(d, "thesisSummary");
}

// Stands in for the dialog's message boxes, which would otherwise block a test. Title and text of
// warnings and criticals are kept in order of arrival, so back() is the latest one.
struct Prompts {
    std::vector<std::pair<QString, QString>> warnings;
    std::vector<std::pair<QString, QString>> criticals;
    std::vector<QString> questions;
    // The reply to a question, read when the question is asked. Changing it between two actions
    // makes the same dialog hear first No, then Yes.
    bool answer = true;

    // The callbacks hold a pointer to this object, so it must neither move nor die while a dialog
    // built with them is alive. In the fixture it is a member, and the dialogs are locals of the
    // test body, which go first.
    shared::UiPrompts make()
    {
        shared::UiPrompts p;
        p.warning = [this](QWidget*, const QString& t, const QString& m) { warnings.emplace_back(t, m); };
        p.critical = [this](QWidget*, const QString& t, const QString& m) { criticals.emplace_back(t, m); };
        // Records the message alone; the title of a question is dropped and cannot be checked.
        p.question = [this](QWidget*, const QString&, const QString& m) {
            questions.push_back(m);
            return answer;
        };
        return p;
    }
};

// A successful answer with deliberate gaps and traps. The company name holds markup, which shows
// whether labels treat it as plain text, and the spot has three decimals, which shows where the
// form rounds: 187.254 appears as 187.25 in the context line but stays 187.254 in the entry price.
SymbolLookupResult aapl_result()
{
    SymbolLookupResult r;
    r.symbol = QStringLiteral("AAPL");
    r.company_name = QStringLiteral("Apple <b>Inc.</b>");
    r.spot_price = 187.254;
    r.previous_close = 186.0;
    // There is no last_close, so the entry price can come from the spot alone, and no 50 or 200
    // day average or 90 day range, so the context line has to put dashes in those places.
    r.entry_snapshot = {{"symbol", "AAPL"},     {"as_of", "2026-03-02"}, {"ma_regime", "bullish"},
                        {"ma20", 180.5},        {"move_90d_pct", 1.2},   {"company_name", "Apple <b>Inc.</b>"},
                        {"spot_price", 187.254}};
    return r;
}

// A ticker whose trend chart closed below the quoted spot.
SymbolLookupResult amzn_result()
{
    SymbolLookupResult r;
    r.symbol = QStringLiteral("AMZN");
    r.company_name = QStringLiteral("Amazon.com, Inc.");
    r.spot_price = 228.68;
    // The close and the spot differ by 0.27, so a test can tell which of the two the form took:
    // 228.41 means the close, 228.68 the spot.
    r.entry_snapshot = {{"symbol", "AMZN"}, {"last_close", 228.41}, {"spot_price", 228.68}};
    return r;
}

// Types `text` over the spin box's contents, key by key, as the user would.
void type_into(QDoubleSpinBox* spin, const QString& text)
{
    // Sends real key events instead of calling setValue(), because the dialog treats a price typed
    // by the user differently from one it filled in itself.
    spin->setFocus();
    // With the old contents selected, the first key replaces them. Typing "150" over 187.254
    // therefore passes through 1 and 15 to 150 and does not append to the old number.
    spin->selectAll();
    for (const QChar c : text) {
        // The key code is 0 because the inner editor inserts the event's text, not its code.
        // sendEvent() delivers at once and does not take ownership, so an event on the stack is
        // fine here.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(spin, &press);
    }
}

// GoogleTest builds a new fixture object for each test, so counters, recorded prompts and the
// journal directory start fresh. Members are destroyed in reverse order, which puts the store's
// end before the removal of the directory it writes to.
class TradeEntryDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on with a
        // null store.
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<kestrava::TradeStore>(dir.filePath(QStringLiteral("trade_journal.json")));
    }

    // May be called several times in one test: the dialogs then share one store, one set of
    // prompts and one lookup counter. The hooks capture the fixture, and the dialog is given the
    // store itself, so both must outlive it.
    std::unique_ptr<TradeEntryDialog> make(double scale = 1.0)
    {
        shared::UiSettings ui;
        ui.scale = scale;
        kestrava::TradeEntryHooks hooks;
        hooks.prompts = prompts.make();
        hooks.lookup = [this](const QString& symbol) {
            // Counts requests whatever their outcome, which lets tests prove that an action
            // started no lookup. The counter is atomic because a lookup started from the form may
            // run outside the GUI thread while the test reads it.
            ++lookups;
            if (symbol == QLatin1String("AAPL")) {
                return aapl_result();
            }
            if (symbol == QLatin1String("AMZN")) {
                return amzn_result();
            }
            // Any ticker other than AAPL and AMZN takes the failure path. MSFT, for example, comes
            // back without a price and with "Could not load market data for MSFT.", which the
            // dialog passes on as a warning.
            SymbolLookupResult r;
            r.symbol = symbol;
            r.error_text = QStringLiteral("Could not load market data for ") + symbol + QStringLiteral(".");
            return r;
        };
        // A fixed market reading. The save test expects its regime in the stored snapshot, both
        // nested under market_flag and, after loading, as the flat market_flag_regime.
        hooks.market_flag = [] { return Json{{"available", true}, {"regime", "Balanced"}, {"composite_score", 50}}; };
        // Notes each request as ticker/right, such as AAPL/put, so a test sees what the dialog
        // passed on after tidying the ticker. An empty chain_answer stands for a lookup that was
        // closed without a choice.
        hooks.chain_lookup = [this](QWidget*, const QString& symbol, const QString& right) {
            chain_requests.push_back(symbol + QLatin1Char('/') + right);
            return chain_answer;
        };
        // Ignores the payload it is given and returns the scripted one; nullopt plays the part of
        // a cancelled thesis builder.
        hooks.thesis_builder = [this](QWidget*, const Json&) { return thesis_answer; };
        hooks.ticker_search = [this](QWidget*, const shared::UiSettings&) { return search_answer; };
        return std::make_unique<TradeEntryDialog>(*store, ui, nullptr, std::move(hooks));
    }

    // Sets what a template leaves blank. Side, right and contract count stay as the template made
    // them, and the expiration goes in as free text, so a test can also enter something that is
    // not a date.
    static void fill_leg(OptionLegEditor* card, double strike, const char* expiration, double entry)
    {
        card->strike_spin()->setValue(strike);
        card->expiration_edit()->setText(QString::fromLatin1(expiration));
        card->entry_price_spin()->setValue(entry);
    }

    QTemporaryDir dir;
    std::unique_ptr<kestrava::TradeStore> store;
    // Installs the fake as the default quote client for as long as the fixture lives, which covers
    // any dialog the test body creates.
    test_support::ScopedDefaultQuoteClient quotes{std::make_shared<test_support::FakeQuoteClient>()};
    Prompts prompts;
    std::atomic<int> lookups{0};
    std::vector<QString> chain_requests;
    std::optional<Json> chain_answer;
    std::optional<Json> thesis_answer;
    QStringList search_answer;
};

}  // namespace

TEST_F(TradeEntryDialogTest, OpensInStockModeWithItsLayout)
{
    auto d = make();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("New Trade Entry"));
    EXPECT_EQ(mode_stack(*d)->currentIndex(), 0);
    EXPECT_EQ(stock_side_buttons(*d)->current_value(), QStringLiteral("long"));
    EXPECT_EQ(stock_qty(*d)->value(), 100.0);
    EXPECT_EQ(stock_qty(*d)->decimals(), 4);
    EXPECT_EQ(stock_qty(*d)->maximum(), 1000000.0);
    EXPECT_EQ(fees_spin(*d)->maximum(), 100000.0);
    // The dialog has not been shown, so isVisible() would be false for every widget in it.
    // isHidden() tells whether the widget itself was hidden, which is what separates the stock
    // form from the option form here.
    EXPECT_TRUE(stock_exit_price(*d)->isHidden());
    EXPECT_TRUE(closed_dt(*d)->isHidden());
    EXPECT_TRUE(strategy_buttons(*d)->isHidden());
    EXPECT_EQ(d->mode_hint_label()->text(),
              QStringLiteral("Capture shares, entry price, and stock-specific risk notes."));
    EXPECT_EQ(save_btn(*d)->text(), QStringLiteral("Save Trade"));
    EXPECT_EQ(spot_lbl(*d)->text(), QStringLiteral("Spot: ") + kDash);
    EXPECT_EQ(d->structure_hint_label()->text(), TradeEntryDialog::DEFAULT_OPTION_HINT);
    EXPECT_EQ(d->leg_rows().size(), 1u);  // the option page holds its first card while hidden
    // ticker row: field, Load, Search
    QLayout* ticker_row = symbol_edit(*d)->parentWidget()->layout();
    // Checks positions in the row's layout, which set the order on screen. The keyboard order is
    // separate: there Search comes before Load, as the tab order test shows.
    EXPECT_EQ(ticker_row->indexOf(symbol_edit(*d)), 0);
    EXPECT_EQ(ticker_row->indexOf(load_btn(*d)), 1);
    EXPECT_EQ(ticker_row->indexOf(lookup_ticker_btn(*d)), 2);
    // the sibling card
    bool found = false;
    for (auto* b : d->findChildren<QPushButton*>()) {
        found = found || b->text() == QStringLiteral("Explore Vantrelisk");
    }
    EXPECT_TRUE(found);
}

TEST_F(TradeEntryDialogTest, SiblingCardOpensTheFeaturesPageOnlyWithASiteAddress)
{
    QStringList opened;
    // The opener is shared by the whole process. This one records the address and reports success,
    // so the click below does not start a browser.
    const shared::ExternalUrlOpener previous = shared::set_external_url_opener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    {
        ScopedSiteAddress none("");
        auto d = make();
        auto* explore = d->findChild<QPushButton*>(QStringLiteral("vantreliskExploreButton"));
        ASSERT_NE(explore, nullptr);
        EXPECT_TRUE(explore->isHidden());
    }
    {
        // The address has to be in force while make() runs, since each block checks the button of
        // a dialog built under its own address. The inner scopes also end one address before the
        // next begins.
        ScopedSiteAddress site(TEST_SITE);
        auto d = make();
        auto* explore = d->findChild<QPushButton*>(QStringLiteral("vantreliskExploreButton"));
        ASSERT_NE(explore, nullptr);
        EXPECT_FALSE(explore->isHidden());
        explore->click();
    }
    // Restored before the comparison, because the lambda refers to the local list and must not
    // stay installed after this test returns.
    shared::set_external_url_opener(previous);
    // Comparing whole lists proves both points at once: the click opened the right page, and
    // nothing else was opened along the way.
    EXPECT_EQ(opened, QStringList({TEST_SITE + "/features.html"}));
}

TEST_F(TradeEntryDialogTest, MinimumSizesPerScaleAndEveryButtonReachableOnTheScreen)
{
    struct Case {
        double scale;
        QSize size;
    };
    // The sizes are 900 x 680 times the scale, with the fraction dropped. For 1.4 the height is
    // 951, not 952, because 1.4 is stored slightly low and 680 * 1.4 lands just under 952; a
    // change to rounding would fail here. The last case hands the dialog a scale of 0.0 and
    // expects the sizes of 1.0.
    for (const Case& c :
         {Case{0.8, {720, 544}}, Case{1.0, {900, 680}}, Case{1.4, {1260, 951}}, Case{0.0, {900, 680}}}) {
        EXPECT_EQ(TradeEntryDialog::minimum_size_for_scale(c.scale == 0.0 ? 1.0 : c.scale), c.size) << c.scale;
        auto d = make(c.scale);
        const QRect area = d->screen()->availableGeometry();
        // the screen guard lowers a minimum the screen cannot hold, never more
        EXPECT_LE(d->minimumWidth(), std::min(c.size.width(), area.width())) << c.scale;
        EXPECT_LE(d->minimumHeight(), std::min(c.size.height(), area.height())) << c.scale;
        // The exact minimum is demanded just where it fits in nine tenths of the screen both ways.
        // At scale 1.0 that takes an available area of at least 1000 x 756; on a smaller screen
        // the upper bounds above are what is left to check.
        if (c.size.width() <= area.width() * 0.9 && c.size.height() <= area.height() * 0.9) {
            EXPECT_EQ(d->minimumSize(), c.size);
        }
        EXPECT_LE(d->height(), area.height());
        // Positions are meaningful once the dialog has been laid out, which showing it brings
        // about.
        d->show();
        // Save and Cancel sit below the scrolling body, inside the window.
        const QPoint bottom = save_btn(*d)->mapTo(d.get(), QPoint(0, save_btn(*d)->height()));
        EXPECT_LE(bottom.y(), d->height()) << c.scale;
        EXPECT_GT(scroll(*d)->viewport()->height(), 0) << c.scale;
        d->hide();
    }
}

TEST_F(TradeEntryDialogTest, ModesStatusAndTemplates)
{
    auto d = make();
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    EXPECT_EQ(mode_stack(*d)->currentIndex(), 1);
    EXPECT_FALSE(strategy_buttons(*d)->isHidden());
    ASSERT_EQ(d->leg_rows().size(), 1u);
    EXPECT_EQ(d->leg_rows()[0]->title_label()->text(), QStringLiteral("Leg 1"));
    // Compares the beginning alone, so the advice that follows the verdict may be reworded without
    // breaking this test.
    EXPECT_TRUE(
        d->structure_hint_label()->text().startsWith(QStringLiteral("Structure guard: Single Leg looks aligned.")));

    // Closing a trade reveals the exit fields on cards that already exist; the template chosen
    // next checks the same for cards created while the status is already closed.
    status_buttons(*d)->set_current_value(QStringLiteral("closed"));
    EXPECT_FALSE(d->leg_rows()[0]->exit_price_spin()->isHidden());
    EXPECT_FALSE(closed_dt(*d)->isHidden());

    strategy_buttons(*d)->set_current_value(QStringLiteral("Iron Condor"));
    ASSERT_EQ(d->leg_rows().size(), 4u);
    // Writes the legs down in card order, since that order is part of the template: puts before
    // calls, with the bought legs on the outside.
    QStringList shape;
    for (auto* card : d->leg_rows()) {
        const auto leg = card->to_record(false);
        shape << leg.side + QLatin1Char(' ') + leg.right;
        EXPECT_FALSE(card->exit_price_spin()->isHidden());  // added while Closed
    }
    EXPECT_EQ(shape.join(QStringLiteral(", ")), QStringLiteral("buy put, sell put, sell call, buy call"));
    EXPECT_EQ(d->leg_rows()[3]->title_label()->text(), QStringLiteral("Leg 4"));
    EXPECT_TRUE(prompts.questions.empty());  // nothing was typed: no question

    // Removing the second of four renumbers; removing the last card leaves a fresh one.
    auto* third = d->leg_rows()[2];
    d->remove_option_leg(d->leg_rows()[1]);
    EXPECT_EQ(third->title_label()->text(), QStringLiteral("Leg 2"));
    asset_type_buttons(*d)->set_current_value(QStringLiteral("stock"));
    // In stock mode the option totals and the structure hint return to their neutral texts even
    // though three cards still exist behind the hidden page.
    EXPECT_EQ(d->set_total_label()->text(), QStringLiteral("Per Contract Set: ") + kDash);
    EXPECT_EQ(d->structure_hint_label()->text(), TradeEntryDialog::DEFAULT_OPTION_HINT);
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    EXPECT_EQ(d->leg_rows().size(), 3u);  // switching back keeps the cards
}

TEST_F(TradeEntryDialogTest, TemplateAsksBeforeDiscardingHandEditedLegs)
{
    auto d = make();
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    strategy_buttons(*d)->set_current_value(QStringLiteral("Bull Call Spread"));
    // Filling in the first card marks the legs as edited by hand, which is what makes the next
    // template change ask first.
    fill_leg(d->leg_rows()[0], 100, "2027-01-15", 5.0);

    prompts.answer = false;
    // The strategy buttons move to Short Put before the question is answered. A refusal keeps the
    // two legs but leaves that strategy selected.
    strategy_buttons(*d)->set_current_value(QStringLiteral("Short Put"));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0], QStringLiteral("Replace the legs you entered with the default legs of Short Put?"));
    ASSERT_EQ(d->leg_rows().size(), 2u);
    EXPECT_EQ(d->leg_rows()[0]->to_record(false).strike, 100.0);

    prompts.answer = true;
    // Applies the strategy still selected after the refusal, so the same question comes again and
    // is accepted this time. The result is the single sold leg of Short Put with strike 0, proof
    // that the old card's 100 was not carried over.
    apply_template_btn(*d)->click();
    ASSERT_EQ(d->leg_rows().size(), 1u);
    EXPECT_EQ(d->leg_rows()[0]->to_record(false).side, QStringLiteral("sell"));
    EXPECT_EQ(d->leg_rows()[0]->to_record(false).strike, 0.0);
    // a fresh template's cards are not hand-edited: the next template asks nothing
    strategy_buttons(*d)->set_current_value(QStringLiteral("Long Straddle"));
    // Two questions in total: the refused one and the accepted one. The change to Long Straddle
    // adds none.
    EXPECT_EQ(prompts.questions.size(), 2u);
    EXPECT_EQ(d->leg_rows().size(), 2u);
}

TEST_F(TradeEntryDialogTest, GuardAndTotalsFollowTheCards)
{
    auto d = make();
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    strategy_buttons(*d)->set_current_value(QStringLiteral("Bull Call Spread"));
    // Without prices on both legs there is no net amount, so the label asks for them instead of
    // showing a misleading zero.
    EXPECT_EQ(d->set_total_label()->text(), QStringLiteral("Per Contract Set: complete leg prices"));
    fill_leg(d->leg_rows()[0], 100, "2027-01-15", 5.0);
    fill_leg(d->leg_rows()[1], 110, "2027-01-15", 2.0);
    // Two contracts on each leg make two sets of a one-to-one spread. Per set, 5.00 paid less 2.00
    // received is 3.00 a share, times 100 shares is $300.00; two sets come to $600.00. The per-set
    // figure must not grow with the contract count.
    d->leg_rows()[0]->contracts_spin()->setValue(2);
    d->leg_rows()[1]->contracts_spin()->setValue(2);
    EXPECT_EQ(d->set_total_label()->text(), QStringLiteral("Per Contract Set: $300.00 debit"));
    EXPECT_EQ(d->trade_total_label()->text(), QStringLiteral("Trade Total (2 sets): $600.00 debit"));
    EXPECT_FALSE(d->option_structure_warning());
    EXPECT_TRUE(d->structure_hint_label()->styleSheet().contains(QStringLiteral("#1f3328")));

    // Equal strikes of 100 and 100 leave no spread between the legs. The prices are untouched, so
    // this singles out the structure check from the totals.
    d->leg_rows()[1]->strike_spin()->setValue(100);
    EXPECT_EQ(
        d->structure_hint_label()->text(),
        QStringLiteral("Structure guard: Vertical spreads usually use different strikes. For a call spread, leg 1 "
                       "is usually the lower strike and leg 2 the higher strike."));
    EXPECT_TRUE(d->option_structure_warning());
    // status changes refresh neither
    const QString before = d->trade_total_label()->text();
    status_buttons(*d)->set_current_value(QStringLiteral("closed"));
    // An exit price of 9.00 must leave the total alone, because that label describes what was paid
    // or received on entry.
    d->leg_rows()[0]->exit_price_spin()->setValue(9.0);
    EXPECT_EQ(d->trade_total_label()->text(), before);
}

TEST_F(TradeEntryDialogTest, SavesAnOptionTradeAndTheJournalReadsBackFieldByField)
{
    auto d = make();
    // Blanks and lower case are entered on purpose: the record, the raw file and the lookup must
    // all see AAPL.
    symbol_edit(*d)->setText(QStringLiteral(" aapl "));
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    strategy_buttons(*d)->set_current_value(QStringLiteral("Bull Put Spread"));
    fill_leg(d->leg_rows()[0], 95, "2027-01-15", 2.5);
    fill_leg(d->leg_rows()[1], 90, "2027-01-15", 1.0);
    fees_spin(*d)->setValue(12.5);
    notes_edit(*d)->setPlainText(QStringLiteral("  note  "));
    // The 400 milliseconds are there to be dropped; the journal keeps whole seconds,
    // 2026-03-02T09:05:07.
    opened_dt(*d)->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7, 400)));
    // The blank tag should vanish from the saved list and the summary should lose its outer
    // spaces, while note ends up in the trade's thesis_notes.
    thesis_answer =
        Json{{"tags", Json::array({"breakout", "", "earnings"})}, {"note", "n"}, {"summary", " I expect up. "}};
    d->open_thesis_builder();
    EXPECT_EQ(thesis_summary_lbl(*d)->text(), QStringLiteral("I expect up."));

    // No lookup was started from the form, so the save has to fetch the snapshot itself and wait
    // for it. The trade is therefore complete when this call returns and no events need pumping.
    d->save_trade();
    EXPECT_TRUE(prompts.warnings.empty());
    ASSERT_TRUE(d->created_trade());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(lookups.load(), 1);  // the save ran the one lookup itself: no background result existed

    // The raw file is read besides going through load_trades(), because a writer and a reader that
    // share a mistake would still agree with each other.
    const auto journal = base::read_json_file(store->path());
    ASSERT_TRUE(journal.ok()) << journal.error().toStdString();
    // Accepts a journal that is a bare array as well as one that keeps its trades under a key, so
    // this test does not depend on the outer shape of the file.
    const Json stored = journal->is_array() ? (*journal)[0] : (*journal)["trades"][0];
    EXPECT_EQ(stored["symbol"], "AAPL");
    EXPECT_EQ(stored["entry_snapshot"]["market_flag"]["regime"], "Balanced");
    const auto trades = store->load_trades();
    ASSERT_EQ(trades.size(), 1u);
    const auto& t = trades[0];
    EXPECT_EQ(t.trade_id, d->created_trade()->trade_id);
    EXPECT_EQ(t.asset_type, QStringLiteral("option"));
    EXPECT_EQ(t.symbol, QStringLiteral("AAPL"));
    EXPECT_EQ(t.company_name, QStringLiteral("Apple <b>Inc.</b>"));
    EXPECT_EQ(t.status, QStringLiteral("active"));
    EXPECT_EQ(t.opened_at, QStringLiteral("2026-03-02T09:05:07"));
    EXPECT_EQ(t.closed_at, QString());
    EXPECT_EQ(t.strategy_template, QStringLiteral("Bull Put Spread"));
    EXPECT_EQ(t.thesis_tags, (QStringList{QStringLiteral("breakout"), QStringLiteral("earnings")}));
    EXPECT_EQ(t.thesis_summary, QStringLiteral("I expect up."));
    EXPECT_EQ(t.thesis_notes, QStringLiteral("n"));
    EXPECT_EQ(t.notes, QStringLiteral("note"));
    EXPECT_EQ(d->created_trade()->stock_position_side, QString());
    EXPECT_EQ(stored["stock_position_side"], "");
    // An option trade leaves the stock quantity unset, although the hidden stock page still holds
    // its default of 100.
    EXPECT_FALSE(t.stock_quantity);
    EXPECT_EQ(t.fees, 12.5);
    ASSERT_EQ(t.option_legs.size(), 2u);
    EXPECT_EQ(t.option_legs[0].side, QStringLiteral("sell"));
    EXPECT_EQ(t.option_legs[0].right, QStringLiteral("put"));
    EXPECT_EQ(t.option_legs[0].strike, 95.0);
    EXPECT_EQ(t.option_legs[0].expiration, QStringLiteral("2027-01-15"));
    EXPECT_EQ(t.option_legs[0].entry_price, 2.5);
    // The trade is active, so its legs carry no exit price at all, which differs from an exit at
    // 0.
    EXPECT_FALSE(t.option_legs[0].exit_price);
    EXPECT_EQ(t.entry_snapshot["company_name"], "Apple <b>Inc.</b>");
    EXPECT_EQ(t.entry_snapshot["market_flag_regime"], "Balanced");
    EXPECT_EQ(t.entry_snapshot["spot_price"], 187.254);
}

TEST_F(TradeEntryDialogTest, ValidationWarnsAndTypedExpirationIsRefused)
{
    auto d = make();
    d->save_trade();
    ASSERT_EQ(prompts.warnings.size(), 1u);
    EXPECT_EQ(prompts.warnings[0], std::make_pair(QStringLiteral("Save Trade"), QStringLiteral("Ticker is required.")));

    symbol_edit(*d)->setText(QStringLiteral("AAPL"));
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    // Strike and price are valid, so the expiration is the one thing left to refuse. Text that is
    // not a date gets the same message as an empty field.
    fill_leg(d->leg_rows()[0], 100, "Jan 17", 2.0);
    d->save_trade();
    EXPECT_EQ(prompts.warnings.back().second, QStringLiteral("Each option leg needs an expiration date."));
    EXPECT_FALSE(d->created_trade());
    EXPECT_TRUE(store->load_trades().empty());
    EXPECT_EQ(lookups.load(), 0);  // no snapshot is fetched for an invalid form
}

TEST_F(TradeEntryDialogTest, StoreFailureKeepsTheDialogOpenWithEverythingTyped)
{
    // A file the store cannot parse sits where the journal belongs. The save must report that and
    // leave the file as it is, since writing a new journal over it would destroy whatever the user
    // had there.
    write_text_file(store->path(), "{not a journal");
    auto d = make();
    symbol_edit(*d)->setText(QStringLiteral("AAPL"));
    stock_entry_price(*d)->setValue(150.0);
    notes_edit(*d)->setPlainText(QStringLiteral("keep me"));
    thesis_answer = Json{{"summary", "kept"}};
    d->open_thesis_builder();
    d->save_trade();
    ASSERT_EQ(prompts.criticals.size(), 1u);
    EXPECT_EQ(prompts.criticals[0].first, QStringLiteral("Save Trade"));
    // The text after the prefix is the store's own reason and is left out of the comparison.
    EXPECT_TRUE(prompts.criticals[0].second.startsWith(QStringLiteral("Could not save the trade: ")));
    EXPECT_FALSE(d->created_trade());
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(symbol_edit(*d)->text(), QStringLiteral("AAPL"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 150.0);
    EXPECT_EQ(notes_edit(*d)->toPlainText(), QStringLiteral("keep me"));
    EXPECT_EQ(d->thesis_payload()["summary"], "kept");
    // Byte for byte the old content, so the failed save did not write, truncate or tidy the file.
    EXPECT_EQ(read_text_file(store->path()), QByteArray("{not a journal"));
}

TEST_F(TradeEntryDialogTest, StaleAnswersAndFailuresAreDroppedBySymbol)
{
    auto d = make();
    symbol_edit(*d)->setText(QStringLiteral(" aapl "));
    d->lookup_symbol();
    EXPECT_EQ(symbol_edit(*d)->text(), QStringLiteral("AAPL"));
    // Read before any events are pumped. The answer arrives through the event loop, so at this
    // point the form must still say that it is loading.
    EXPECT_EQ(company_lbl(*d)->text(), QStringLiteral("Company: Loading AAPL") + QChar(0x2026));
    ASSERT_TRUE(test_support::pump_until([&] { return d->lookup_result().has_value(); }));
    EXPECT_EQ(company_lbl(*d)->text(), QStringLiteral("Company: Apple <b>Inc.</b>"));
    // Plain text makes the label show the tags in the company name literally instead of drawing
    // the name in bold.
    EXPECT_EQ(company_lbl(*d)->textFormat(), Qt::PlainText);
    EXPECT_EQ(prev_close_lbl(*d)->text(), QStringLiteral("Previous Close: 186.0000"));
    EXPECT_EQ(as_of_lbl(*d)->text(), QStringLiteral("Snapshot As Of: 2026-03-02"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 187.254);
    // Shows rounding and gaps together: 187.254 becomes 187.25, 180.5 becomes 180.50, 1.2 becomes
    // +1.20%, and the missing averages and range become dashes.
    EXPECT_EQ(context_line(*d)->text(), QStringLiteral("Spot: 187.25   Trend: Bullish   MA20/50/200: 180.50 / ") +
                                            kDash + QStringLiteral(" / ") + kDash +
                                            QStringLiteral("   90D Move: +1.20%   90D Range: ") + kDash);

    // Leaving the field for the loaded ticker starts nothing.
    const int before = lookups.load();
    d->lookup_symbol(false, false);
    // The ticker keeps its value after the answer has arrived. It names the latest request, and an
    // arriving answer or failure is compared with it.
    EXPECT_EQ(d->lookup_inflight_symbol(), QStringLiteral("AAPL"));

    // A newer lookup is current: the old ticker's failure and result are both dropped.
    symbol_edit(*d)->setText(QStringLiteral("MSFT"));
    d->lookup_symbol();
    // Calls the two handlers directly to imitate answers for AAPL that arrive after MSFT was
    // requested. This fixes an order that real background timing could not guarantee.
    d->on_lookup_failed(QStringLiteral("AAPL"), QStringLiteral("late failure"));
    d->on_lookup_ready(QStringLiteral("AAPL"), aapl_result());
    EXPECT_TRUE(prompts.warnings.empty());
    ASSERT_TRUE(test_support::pump_until([&] { return !prompts.warnings.empty(); }));
    EXPECT_EQ(prompts.warnings[0].second, QStringLiteral("Could not load market data for MSFT."));
    // The failure for the current ticker also clears the earlier AAPL result, so its price cannot
    // remain next to the name MSFT.
    EXPECT_FALSE(d->lookup_result());
    EXPECT_EQ(spot_lbl(*d)->text(), QStringLiteral("Spot: ") + kDash);
    EXPECT_GE(lookups.load(), before + 1);

    // an empty field warns only on Load
    symbol_edit(*d)->clear();
    d->lookup_symbol(false, false);
    // Still the single MSFT warning: leaving the field empty is silent, and it is the explicit
    // Load below that adds a message.
    EXPECT_EQ(prompts.warnings.size(), 1u);
    load_btn(*d)->click();
    EXPECT_EQ(prompts.warnings.back().second, QStringLiteral("Enter a ticker symbol first."));
}

TEST_F(TradeEntryDialogTest, AFilledInEntryPriceFollowsANewTickerAndATypedOneStays)
{
    auto d = make();
    // Captures the dialog variable by reference, so after the swap further down it works on the
    // new dialog. It waits for the result's symbol to match, because a result from the previous
    // ticker may still be there.
    const auto load = [&](const char* symbol) {
        symbol_edit(*d)->setText(QString::fromLatin1(symbol));
        load_btn(*d)->click();
        return test_support::pump_until(
            [&] { return d->lookup_result() && d->lookup_result()->symbol == QLatin1String(symbol); });
    };
    ASSERT_TRUE(load("AAPL"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 187.254);
    // The new ticker's price replaces the one filled in for the old; the chart's close wins
    // over the quoted spot, as for the first fill.
    ASSERT_TRUE(load("AMZN"));
    EXPECT_EQ(spot_lbl(*d)->text(), QStringLiteral("Spot: 228.4100"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 228.41);
    d->save_trade();
    ASSERT_TRUE(d->created_trade());
    const auto trades = store->load_trades();
    ASSERT_EQ(trades.size(), 1u);
    EXPECT_EQ(trades[0].symbol, QStringLiteral("AMZN"));
    EXPECT_EQ(trades[0].stock_entry_price, 228.41);

    // A typed price stays through any later lookup; cleared, it is filled in again.
    auto again = make();
    // Puts the second dialog under the name that the load lambda uses. The first one, already
    // saved, lives on in the other variable until the test ends.
    d.swap(again);
    ASSERT_TRUE(load("AAPL"));
    type_into(stock_entry_price(*d), QStringLiteral("150"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 150.0);
    ASSERT_TRUE(load("AMZN"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 150.0);
    // Going back to AAPL checks that a typed price is not mistaken for a filled-in one even when
    // the ticker returns to the one loaded before it was typed.
    ASSERT_TRUE(load("AAPL"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 150.0);
    // A typed 0 counts as cleared, not as a price, so the next lookup may fill the field again.
    type_into(stock_entry_price(*d), QStringLiteral("0"));
    ASSERT_TRUE(load("AMZN"));
    EXPECT_EQ(stock_entry_price(*d)->value(), 228.41);
}

TEST_F(TradeEntryDialogTest, RepeatsOfAHeldReturnNeverSave)
{
    auto d = make();
    d->show();
    symbol_edit(*d)->setText(QStringLiteral("AAPL"));
    stock_entry_price(*d)->setValue(150.0);
    EXPECT_EQ(test_support::clicks_from_held_return(save_btn(*d), stock_qty(*d)), 0);
    EXPECT_FALSE(d->created_trade());
    // The counterpart of the zero above: Return on the Save button does save, and exactly one
    // trade reaches the journal. Without this, the first check would also pass if the button were
    // dead.
    test_support::hold_return(save_btn(*d), 0, true);
    EXPECT_TRUE(d->created_trade());
    EXPECT_EQ(store->load_trades().size(), 1u);
}

TEST_F(TradeEntryDialogTest, ChainTickerAndThesisHooks)
{
    auto d = make();
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    // Without a ticker the dialog must warn and stop before it calls the hook, which the empty
    // request list confirms.
    d->open_chain_lookup(d->leg_rows()[0]);
    EXPECT_EQ(prompts.warnings.back().second, QStringLiteral("Enter the underlying ticker first."));
    EXPECT_TRUE(chain_requests.empty());

    symbol_edit(*d)->setText(QStringLiteral("aapl"));
    // The card's right is passed on with the request, so it is set before the click and then
    // expected in AAPL/put.
    d->leg_rows()[0]->right_buttons()->set_current_value(QStringLiteral("put"));
    chain_answer = Json{{"expiration", "2027-01-15"}, {"right", "put"}, {"strike", 180.0}, {"entry_price", 4.2}};
    d->leg_rows()[0]->chain_button()->click();
    ASSERT_EQ(chain_requests.size(), 1u);
    EXPECT_EQ(chain_requests[0], QStringLiteral("AAPL/put"));
    const auto leg = d->leg_rows()[0]->to_record(false);
    EXPECT_EQ(leg.strike, 180.0);
    EXPECT_EQ(leg.expiration, QStringLiteral("2027-01-15"));
    EXPECT_EQ(leg.entry_price, 4.2);
    // One contract at 4.20 is 4.20 * 100 = $420.00. With a single set the label leaves out the
    // count in brackets.
    EXPECT_EQ(d->trade_total_label()->text(), QStringLiteral("Trade Total: $420.00 debit"));

    search_answer = QStringList{QStringLiteral(" msft ")};
    d->open_ticker_lookup();
    EXPECT_EQ(symbol_edit(*d)->text(), QStringLiteral("MSFT"));
    // Picking a ticker from the search tidies it and starts its lookup at once, without a press of
    // Load.
    EXPECT_EQ(d->lookup_inflight_symbol(), QStringLiteral("MSFT"));

    // A summary of blanks shows the placeholder text, yet the payload is kept exactly as the
    // builder returned it.
    thesis_answer = Json{{"summary", "   "}};
    d->open_thesis_builder();
    EXPECT_EQ(thesis_summary_lbl(*d)->text(), QStringLiteral("No thesis captured yet."));
    EXPECT_EQ(d->thesis_payload()["summary"], "   ");
    thesis_answer.reset();
    d->open_thesis_builder();  // cancelled: unchanged
    EXPECT_EQ(d->thesis_payload()["summary"], "   ");
    d->clear_thesis();
    EXPECT_EQ(d->thesis_payload(), Json::object());
    EXPECT_EQ(thesis_summary_lbl(*d)->textFormat(), Qt::PlainText);
    // The search above left a lookup for MSFT running; this gives its answer a chance to be
    // handled while the dialog still exists.
    test_support::pump_for(50);
}

// The form is as tall as the mode on show: the short stock form leaves no blank the height of the
// option form below it, and the option form is measured whole when it is shown.
TEST_F(TradeEntryDialogTest, FormTakesTheHeightOfTheShownModeOnly)
{
    auto d = make();
    QWidget* stock_page = mode_stack(*d)->widget(0);
    QWidget* option_page = mode_stack(*d)->widget(1);
    // If the pages were equally tall, the comparisons below would hold whichever page was
    // measured. A plain QStackedWidget reports the height of its tallest page, which is the
    // behaviour ruled out here.
    ASSERT_LT(stock_page->sizeHint().height(), option_page->sizeHint().height());
    EXPECT_EQ(mode_stack(*d)->sizeHint().height(), stock_page->sizeHint().height());
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    EXPECT_EQ(mode_stack(*d)->sizeHint().height(), option_page->sizeHint().height());
    EXPECT_EQ(mode_stack(*d)->minimumSizeHint().height(), option_page->minimumSizeHint().height());
    asset_type_buttons(*d)->set_current_value(QStringLiteral("stock"));
    EXPECT_EQ(mode_stack(*d)->sizeHint().height(), stock_page->sizeHint().height());
}

// Tab goes through the form in the order it reads: the ticker row, the dates and fees, the option
// page with its first card, the thesis and notes, then Save.
TEST_F(TradeEntryDialogTest, TabOrderFollowsTheForm)
{
    auto d = make();
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    // The closing date is hidden for an active trade and would then be missing from the chain, so
    // the trade is set to closed first.
    status_buttons(*d)->set_current_value(QString::fromLatin1(trade::CLOSED_STATUS));
    ASSERT_FALSE(d->leg_rows().empty());
    QWidget* first_card_strike = d->leg_rows().front()->strike_spin();
    QStringList order;
    QWidget* w = d.get();
    // The focus chain is a ring that starts and ends at the dialog, so the loop body has to run
    // before the first comparison.
    do {
        // isVisibleTo() answers for the case that the dialog were shown, so it needs no window on
        // screen. The bit test accepts strong and wheel focus, which include Tab, and leaves out
        // widgets that take focus by click alone.
        const bool reachable = w->isVisibleTo(d.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
        // The strike field is recognised by pointer and written under a fixed label, which marks
        // where the first card falls in the order. Names beginning with qt_ belong to Qt's own
        // inner widgets, such as a spin box's editor, and are skipped below.
        if (reachable && w == first_card_strike) {
            order << QStringLiteral("(first card strike)");
        } else if (reachable && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            order << w->objectName();
        }
        w = w->nextInFocusChain();
    } while (w != d.get());
    EXPECT_EQ(order,
              QStringList({"companyInfoLinkLabel", "symbolEdit", "tickerSearchButton", "loadButton", "openedDate",
                           "closedDate", "feesSpin", "applyTemplateButton", "addLegButton", "(first card strike)",
                           "thesisButton", "clearThesisButton", "notesEdit", "entryScroll", "saveTradeButton"}));
}

// On a 1024 x 600 screen at 1.0 and a 1366 x 768 one at 1.4 the scrolling form keeps most of the
// window: only the market header and the buttons are pinned around it.
TEST_F(TradeEntryDialogTest, FormKeepsMostOfAShortWindow)
{
    // The style sheet belongs to the application, not to this dialog. Left in place it would
    // change fonts and sizes for the layout tests that run later.
    const QString sheet_before = qApp->styleSheet();
    struct Case {
        double scale;
        QSize area;  // the available area of the screen
    };
    for (const Case& c : {Case{1.0, {1024, 564}}, Case{1.4, {1366, 728}}}) {
        SCOPED_TRACE(c.scale);
        kestrava::apply_app_style(qApp, shared::UiSettings{QStringLiteral("dark_graphite"), c.scale});
        auto d = make(c.scale);
        d->setMinimumSize(0, 0);  // as the screen guard lowers it
        d->resize(c.area);
        d->show();
        QApplication::processEvents();
        // Half is the least accepted: in a window 564 high the scrolling part must get at least
        // 282, however much the pinned header and buttons want.
        EXPECT_GE(scroll(*d)->viewport()->height(), d->height() / 2) << scroll(*d)->viewport()->height();
        const QPoint bottom = save_btn(*d)->mapTo(d.get(), QPoint(0, save_btn(*d)->height()));
        EXPECT_LE(bottom.y(), d->height());
    }
    qApp->setStyleSheet(sheet_before);
}

TEST_F(TradeEntryDialogTest, WheelScrollsThePagePastUnfocusedAmountsAndChangesAFocusedOne)
{
    auto d = make();
    asset_type_buttons(*d)->set_current_value(QStringLiteral("option"));
    strategy_buttons(*d)->set_current_value(QStringLiteral("Iron Condor"));  // cards added after opening
    // The smallest allowed window makes the four cards overflow, so the page has somewhere to
    // scroll.
    d->resize(d->minimumSize());
    d->show();
    d->activateWindow();
    symbol_edit(*d)->setFocus();
    test_support::pump_for(50);
    QScrollBar* page = scroll(*d)->verticalScrollBar();
    ASSERT_GT(page->maximum(), 0) << "the page must scroll for this test";

    struct Case {
        const char* name;
        QAbstractSpinBox* box;
    };
    ASSERT_EQ(d->leg_rows().size(), 4u);
    // A price above zero can move both ways, so an unwanted wheel step would show in either
    // direction. It is also the starting value for the focused check at the end.
    d->leg_rows()[1]->entry_price_spin()->setValue(5.0);
    const Case cases[] = {
        {"contracts", d->leg_rows()[0]->contracts_spin()},
        {"entry price", d->leg_rows()[1]->entry_price_spin()},
        {"strike", d->leg_rows()[3]->strike_spin()},
        {"fees", fees_spin(*d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt gives spin boxes wheel focus by default, under which a turn of the wheel focuses the
        // box and changes its amount. Strong focus still allows Tab and click.
        EXPECT_EQ(c.box->focusPolicy(), Qt::StrongFocus);  // a wheel turn alone does not focus it
        // Focus returns to the ticker on each pass, so no amount box under test has it when the
        // wheel turns.
        symbol_edit(*d)->setFocus();
        scroll(*d)->ensureWidgetVisible(c.box);
        test_support::pump_for(10);
        const std::string value = c.box->text().toStdString();
        // Turn toward the end the page can still move to.
        const int before = page->value();
        // A negative turn scrolls down. At the bottom, where the fees box may bring the page, it
        // has to turn up instead, or a correct form would appear not to scroll.
        const int notches = before < page->maximum() ? -1 : 1;
        EXPECT_NE(test_support::turn_wheel_over(c.box, notches), nullptr);
        EXPECT_EQ(c.box->text().toStdString(), value);
        // Compares direction: a downward turn must raise the position and an upward one must not.
        // An upward turn that moved nothing would pass this line, so the next one requires a
        // change.
        EXPECT_EQ(page->value() > before, notches < 0) << before << " -> " << page->value();
        EXPECT_NE(page->value(), before);
    }

    // Once clicked or tabbed into, the box takes the wheel and the page stays put.
    QDoubleSpinBox* price = d->leg_rows()[1]->entry_price_spin();
    scroll(*d)->ensureWidgetVisible(price);
    price->setFocus();
    test_support::pump_for(20);
    // Some platforms give a test window no keyboard focus. The checks on unfocused boxes have run
    // by then, so what is skipped is the focused half alone.
    if (!price->hasFocus()) {
        GTEST_SKIP() << "this platform gives no keyboard focus to the window";
    }
    const int before = page->value();
    // The helper returns the widget that took the wheel. Here it must be the box itself, whereas
    // over an unfocused box it is enough that something did.
    EXPECT_EQ(test_support::turn_wheel_over(price, 1), price);
    EXPECT_GT(price->value(), 5.0);
    EXPECT_EQ(page->value(), before);
}

// The form's charts (the market view's two and the moving averages') neither zoom nor pan: a wheel
// turn over one scrolls the form, which a short window would otherwise leave stuck under them.
TEST_F(TradeEntryDialogTest, WheelOverAChartScrollsTheForm)
{
    auto d = make();
    d->resize(d->minimumSize());
    d->show();
    test_support::pump_for(50);
    QScrollBar* page = scroll(*d)->verticalScrollBar();
    ASSERT_GT(page->maximum(), 0) << "the page must scroll for this test";
    const QList<market::ChartWidget*> charts = d->findChildren<market::ChartWidget*>();
    // Pins the count so that the loop cannot pass by finding no charts. A chart added to the form
    // has to be counted here as well.
    ASSERT_EQ(charts.size(), 3);
    for (market::ChartWidget* chart : charts) {
        // Aims at the canvas because the plot is what lies under the pointer. The turn has to get
        // past it to reach the scroll area.
        scroll(*d)->ensureWidgetVisible(chart->canvas());
        test_support::pump_for(10);
        const int before = page->value();
        const int notches = before < page->maximum() ? -1 : 1;
        EXPECT_NE(test_support::turn_wheel_over(chart->canvas(), notches), nullptr);
        EXPECT_EQ(page->value() > before, notches < 0) << before << " -> " << page->value();
        EXPECT_NE(page->value(), before);
    }
}

// A ticker of any length, and the company name or failure that comes back for it, stay inside the
// window: its width does not change, its minimum fits 1024 wide, and Load, Search and Save stay in view.
TEST_F(TradeEntryDialogTest, AVeryLongTickerKeepsTheWindowWidth)
{
    auto d = make();
    d->setMinimumSize(0, 0);  // as the screen guard lowers it on a 1024x600 screen
    d->resize(1024, 564);
    d->show();
    QApplication::processEvents();
    const int width_before = d->width();
    // Three thousand of a wide letter, far beyond any window, so a label or field that sizes
    // itself to its text shows up as a wider window or minimum.
    const QString ticker = QString(3000, QLatin1Char('W'));

    const auto expect_in_view = [&](const char* stage) {
        SCOPED_TRACE(stage);
        QApplication::processEvents();
        // Applies pending layout changes now, so a minimum raised by the new text has its effect
        // before the widths are read.
        d->layout()->activate();
        EXPECT_EQ(d->width(), width_before);
        EXPECT_LE(d->minimumSizeHint().width(), 1024);
        // The form's minimum must also fit the viewport. Otherwise the window could keep its width
        // while the form scrolled sideways and took Load and Search out of view.
        EXPECT_LE(scroll(*d)->widget()->minimumSizeHint().width(), scroll(*d)->viewport()->width());
        const QWidget* viewport = scroll(*d)->viewport();
        for (const QWidget* button :
             {static_cast<QWidget*>(load_btn(*d)), static_cast<QWidget*>(lookup_ticker_btn(*d))}) {
            // Maps the button's right edge into the viewport's coordinates, so an edge beyond its
            // width means the button is cut off.
            EXPECT_LE(button->mapTo(viewport, QPoint(button->width(), 0)).x(), viewport->width());
        }
        EXPECT_LE(save_btn(*d)->mapTo(d.get(), QPoint(save_btn(*d)->width(), 0)).x(), d->width());
    };

    symbol_edit(*d)->setText(ticker);
    expect_in_view("typed");
    d->lookup_symbol();
    expect_in_view("loading");
    ASSERT_TRUE(test_support::pump_until([&] { return !prompts.warnings.empty(); }));
    expect_in_view("failed");

    d->lookup_symbol();
    // Waits for the second failure before handing in a result by hand. If it came later, it would
    // clear that result, and the loaded state could not be checked.
    ASSERT_TRUE(test_support::pump_until([&] { return prompts.warnings.size() == 2; }));  // the fake's own answer
    SymbolLookupResult found;
    found.symbol = ticker;
    found.company_name = ticker;
    found.spot_price = 10.0;
    // The date text is as long as the name, so the snapshot label is put under the same strain as
    // the company label.
    found.entry_snapshot = {{"symbol", ticker.toStdString()}, {"as_of", ticker.toStdString()}};
    // Accepted because this ticker is still the latest one requested; for another symbol the
    // answer would be dropped.
    d->on_lookup_ready(ticker, found);
    EXPECT_EQ(company_lbl(*d)->text(), QStringLiteral("Company: ") + ticker);  // the whole text is kept
    expect_in_view("loaded");
}
