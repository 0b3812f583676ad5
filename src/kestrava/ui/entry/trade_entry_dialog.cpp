/*
 * Assembles the entry form for a new trade from separate parts and carries signals between them.
 * Symbol events lead to lookup_symbol() and the market part, while asset type, status and strategy
 * decide what the stock form and the leg cards show. Saving runs one way: validate, gather the
 * fields, take the market snapshot, build the record, store it, and only then close. The parts
 * hold the entered values, apart from the notes, so form() collects them anew each time. The hooks
 * given at construction can replace the prompts and the two lookup dialogs.
 */
#include "kestrava/ui/entry/trade_entry_dialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSize>
#include <QSizePolicy>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "kestrava/app/app_identity.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/ui/entry/option_chain_lookup_dialog.h"
#include "kestrava/ui/entry/option_leg_editor.h"
#include "kestrava/ui/entry/trade_entry_market_part.h"
#include "kestrava/ui/entry/trade_entry_option_legs.h"
#include "kestrava/ui/entry/trade_entry_setup_box.h"
#include "kestrava/ui/entry/trade_entry_stock_form.h"
#include "kestrava/ui/entry/trade_entry_thesis_box.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/slot_guard.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "market/widgets/ticker_lookup_dialog.h"
#include "shared/app_style.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/window_screen_guard.h"
#include "shared/widgets/held_key_guard.h"

namespace kestrava {

// Filled during static initialization, whose order across source files is not fixed, so static
// initializers elsewhere must not read it.
const QString TradeEntryDialog::DEFAULT_OPTION_HINT = default_option_structure_hint();

namespace {

// A function-local static fetches the logger at the first message rather than at program load, and
// the language makes that first call thread-safe.
std::shared_ptr<spdlog::logger> entry_log()
{
    static const auto log = get_logger("kestrava.trade_entry_dialog");
    return log;
}

}  // namespace

// Prompts left empty by the caller are replaced by the standard ones, so the rest of the dialog
// calls them without a check. This has to precede build_ui(), which hands them on to the parts.
TradeEntryDialog::TradeEntryDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent,
                                   TradeEntryHooks hooks)
    : QDialog(parent), store_(store), ui_(ui_settings), scale_(shared::ui_scale_of(ui_settings)),
      hooks_(std::move(hooks))
{
    const shared::UiPrompts standard = shared::UiPrompts::standard();
    shared::UiPrompts& prompts = hooks_.prompts;
    if (!prompts.question) {
        prompts.question = standard.question;
    }
    if (!prompts.warning) {
        prompts.warning = standard.warning;
    }
    if (!prompts.critical) {
        prompts.critical = standard.critical;
    }
    setWindowTitle(QStringLiteral("New Trade Entry"));
    setMinimumSize(minimum_size_for_scale(scale_));
    shared::size_window_for_scale(this, QSize(1180, 820), scale_);
    build_ui();
    // Where the minimum exceeds the screen the guard lowers it; the body scrolls and the button
    // box stays below it, so Save and Cancel remain reachable.
    shared::clamp_top_level_widget_to_screen(this);
    // The two handlers are called by hand to bring the form in line with the initial choices. The
    // asset type goes first because it may create the leg cards whose exit fields the status then
    // shows or hides.
    on_asset_type_changed();
    on_status_changed();
}

// Smaller in both directions than the 1180 by 820 the constructor starts from, so the user can
// still shrink the window.
QSize TradeEntryDialog::minimum_size_for_scale(double scale)
{
    return {shared::scaled_px(900, scale), shared::scaled_px(680, scale)};
}

int TradeEntryDialog::px(int base) const
{
    return shared::scaled_px(base, scale_);
}

// The order of construction matters beyond the tab order: the option legs take the setup box as an
// argument, and connect_parts() at the end needs every part to exist. Parts are created with the
// dialog as parent, and the layouts move them under the scrolled widget when they are added.
void TradeEntryDialog::build_ui()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(px(10), px(10), px(10), px(10));
    outer->setSpacing(px(6));
    market_ = new TradeEntryMarketPart(&ui_, scale_, this, hooks_.lookup, hooks_.market_flag, hooks_.prompts.warning);
    outer->addWidget(market_->build_header());

    // Widgets are made in the order of the form, which is also their tab order.
    QLayout* title_row = build_title_row();
    QWidget* hook = build_vantrelisk_hook();

    auto* wrap = new QWidget(this);
    auto* left = new QVBoxLayout(wrap);
    left->setContentsMargins(px(8), px(8), px(8), px(8));
    left->setSpacing(px(7));

    mode_hint_lbl_ = plain_label(QString(), "subtitleLabel", this, true);
    setup_ = new TradeEntrySetupBox(scale_, this);

    mode_stack_ = new QStackedWidget(this);
    mode_stack_->setObjectName(QStringLiteral("modeStack"));
    stock_ = new TradeEntryStockForm(scale_, this);
    // The stock form is page 0 and the option legs page 1; on_asset_type_changed() selects them by
    // these numbers.
    mode_stack_->addWidget(stock_);
    legs_ = new TradeEntryOptionLegs(setup_, &ui_, scale_, hooks_.prompts.question, this);
    mode_stack_->addWidget(legs_);

    auto* quick_details_row = new QHBoxLayout();
    quick_details_row->setSpacing(px(8));
    thesis_ = new TradeEntryThesisBox(scale_, hooks_.thesis_builder, this);
    quick_details_row->addWidget(thesis_, 1);
    quick_details_row->addWidget(build_notes_box(), 1);
    QGroupBox* quote_box = market_->build_quote_box();
    QGroupBox* context_box = market_->build_trend_box();
    QWidget* market_view = market_->build_market_view();

    // Only the market header stays pinned: on a short screen the title and the sibling card scroll
    // away with the form rather than leaving it a sliver.
    left->addLayout(title_row);
    left->addWidget(hook);
    left->addWidget(mode_hint_lbl_);
    left->addWidget(setup_);
    left->addWidget(mode_stack_);
    left->addLayout(quick_details_row);
    left->addWidget(quote_box);
    left->addWidget(market_view);
    left->addWidget(context_box);
    left->addStretch(1);
    // The stretch gives all spare height to the scrolled form, while the header above and the
    // button box below keep their own.
    outer->addWidget(shared::make_fit_scroll_area(wrap, this, "entryScroll"), 1);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    if (QPushButton* save_btn = buttons_->button(QDialogButtonBox::Save)) {
        save_btn->setText(QStringLiteral("Save Trade"));
        save_btn->setObjectName(QStringLiteral("saveTradeButton"));
        // A Return key held down repeats the click, and each repeat would start another save.
        shared::ignore_held_return(save_btn);
    }
    outer->addWidget(buttons_);
    connect_parts();
}

// The row is returned without a parent layout. The caller must add it to one, which then takes
// ownership; the labels already belong to the dialog.
QLayout* TradeEntryDialog::build_title_row()
{
    auto* title_row = new QHBoxLayout();
    auto* title_col = new QVBoxLayout();
    auto* eyebrow = new QLabel(QStringLiteral("TRADE CAPTURE"), this);
    eyebrow->setObjectName(QStringLiteral("eyebrowLabel"));
    auto* title = new QLabel(QStringLiteral("New Trade"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title_col->addWidget(eyebrow);
    title_col->addWidget(title);
    title_row->addLayout(title_col, 1);
    return title_row;
}

QWidget* TradeEntryDialog::build_vantrelisk_hook()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(px(12), px(10), px(12), px(10));
    row->setSpacing(px(10));
    auto* text_col = new QVBoxLayout();
    text_col->setSpacing(px(2));
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    auto* eyebrow = new QLabel(QStringLiteral("ALSO IN ") + name.toUpper(), frame);
    eyebrow->setObjectName(QStringLiteral("eyebrowLabel"));
    auto* body = new QLabel(QString::fromUtf8(VANTRELISK_HOOK_BODY), frame);
    body->setObjectName(QStringLiteral("subtitleLabel"));
    body->setWordWrap(true);
    text_col->addWidget(eyebrow);
    text_col->addWidget(body);
    row->addLayout(text_col, 1);
    auto* explore_btn = new QPushButton(QStringLiteral("Explore ") + name, frame);
    explore_btn->setObjectName(QStringLiteral("vantreliskExploreButton"));
    explore_btn->setProperty("kind", QStringLiteral("secondary"));
    row->addWidget(explore_btn, 0, Qt::AlignVCenter);
    // The warning prompt is read from the hooks at click time, after the constructor has filled it
    // in.
    connect(explore_btn, &QPushButton::clicked, this,
            [this] { open_sibling_page(this, SiblingPage::Features, hooks_.prompts.warning); });
    shared::ignore_held_return(explore_btn);  // each repeat would open the browser again
    hide_without_site_address(explore_btn);
    return frame;
}

QGroupBox* TradeEntryDialog::build_notes_box()
{
    auto* notes_box = new QGroupBox(QStringLiteral("Notes"), this);
    auto* notes_layout = new QVBoxLayout(notes_box);
    notes_layout->setContentsMargins(px(10), px(10), px(10), px(8));
    notes_edit_ = new QTextEdit(this);
    notes_edit_->setObjectName(QStringLiteral("notesEdit"));
    // Pasted formatting is dropped on entry, so what the user sees is what form() takes with
    // toPlainText().
    notes_edit_->setAcceptRichText(false);
    notes_edit_->setPlaceholderText(QStringLiteral("Execution note, risk reminder, emotion, management plan..."));
    notes_edit_->setMinimumHeight(px(76));
    notes_layout->addWidget(notes_edit_);
    return notes_box;
}

// The ways into a lookup differ in their two flags. Finishing the symbol field asks quietly and
// only if a lookup is needed, whereas the load request forces one and warns about an empty symbol.
void TradeEntryDialog::connect_parts()
{
    connect(setup_, &TradeEntrySetupBox::symbol_edit_finished, this, [this] { lookup_symbol(false, false); });
    connect(setup_, &TradeEntrySetupBox::search_requested, this, [this] { open_ticker_lookup(); });
    connect(setup_, &TradeEntrySetupBox::load_requested, this, [this] { lookup_symbol(true, true); });
    connect(setup_, &TradeEntrySetupBox::asset_type_changed, this, [this] { on_asset_type_changed(); });
    connect(setup_, &TradeEntrySetupBox::status_changed, this, [this] { on_status_changed(); });
    connect(setup_, &TradeEntrySetupBox::strategy_changed, this, [this] { on_inline_strategy_changed(); });
    connect(legs_, &TradeEntryOptionLegs::chain_requested, this,
            [this](OptionLegEditor* row) { open_chain_lookup(row); });
    // A price found while an option trade is being entered must not reach the stock form, which is
    // hidden then. The current asset type is checked when the price arrives, not when the lookup
    // began.
    connect(market_, &TradeEntryMarketPart::spot_found, this, [this](double price) {
        if (setup_->asset_type() == QLatin1String("stock")) {
            stock_->offer_entry_price(price);
        }
    });
    // Save goes to save_trade() instead of accept(), so a refused or failed save leaves the dialog
    // open. The guard is there because Qt does not support exceptions leaving a slot.
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] { run_slot_guarded([this] { save_trade(); }); });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Switches the visible page and everything that depends on it. It also runs once from the
// constructor, so it must work before the user has chosen anything.
void TradeEntryDialog::on_asset_type_changed()
{
    const bool option = setup_->is_option_mode();
    mode_stack_->setCurrentIndex(option ? 1 : 0);
    // A stack is as tall as its tallest page; the hidden page is left out of the measure, or the
    // short stock form would sit above a blank the height of the option form.
    for (int i = 0; i < mode_stack_->count(); ++i) {
        const bool shown = i == mode_stack_->currentIndex();
        mode_stack_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                              shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    // Tells the surrounding layout to ask for the stack's size again now that another page counts.
    mode_stack_->updateGeometry();
    setup_->show_strategy(option);
    mode_hint_lbl_->setText(
        option ? QStringLiteral("Capture the option structure leg by leg, with contract lookup available on each leg.")
               : QStringLiteral("Capture shares, entry price, and stock-specific risk notes."));
    // The template is applied only when there are no cards, so a switch to stock and back keeps
    // the legs already entered.
    if (option && legs_->cards().empty()) {
        legs_->apply_template();
    }
    legs_->refresh_advice();
}

// Both forms are told, the hidden one too, so a later change of asset type finds its exit fields
// already right.
void TradeEntryDialog::on_status_changed()
{
    const bool closed = setup_->is_closed_status();
    setup_->show_closed_date(closed);
    stock_->show_exit(closed);
    legs_->show_exits(closed);
}

// Unlike the switch to option mode, a change of strategy applies the template even when cards
// exist. In stock mode it is ignored.
void TradeEntryDialog::on_inline_strategy_changed()
{
    if (setup_->asset_type() == QLatin1String("option")) {
        legs_->apply_template();
    }
}

// Stock fields and option legs are both collected, whichever page is shown; asset_type goes along
// to tell them apart. Nothing is checked here, which is left to validate().
TradeEntryForm TradeEntryDialog::form() const
{
    TradeEntryForm form;
    form.symbol = setup_->symbol_text();
    form.asset_type = setup_->asset_type();
    form.status = setup_->status();
    form.strategy = setup_->strategy();
    form.opened = setup_->opened();
    form.closed = setup_->closed();
    form.fees = setup_->fees();
    form.notes = notes_edit_->toPlainText();
    form.stock_side = stock_->side();
    form.stock_qty = stock_->quantity();
    form.stock_entry_price = stock_->entry_price();
    form.stock_exit_price = stock_->exit_price();
    form.legs = collect_option_legs();
    form.thesis_payload = thesis_->payload();
    return form;
}

trade::OptionLegList TradeEntryDialog::collect_option_legs() const
{
    return legs_->legs();
}

// None means the entry may be saved; otherwise the text is what save_trade() shows to the user.
// The fields are read at each call, so the answer holds only until the next edit.
std::optional<QString> TradeEntryDialog::validate() const
{
    return validate_trade_entry(form());
}

const std::optional<SymbolLookupResult>& TradeEntryDialog::lookup_result() const
{
    return market_->lookup_result();
}

const QString& TradeEntryDialog::lookup_inflight_symbol() const
{
    return market_->lookup_inflight_symbol();
}

bool TradeEntryDialog::option_structure_warning() const
{
    return legs_->structure_warning();
}

const Json& TradeEntryDialog::thesis_payload() const
{
    return thesis_->payload();
}

// Refers to the list kept by the option legs part, not to a copy. Adding or removing a leg can
// invalidate iterators into it.
const std::vector<OptionLegEditor*>& TradeEntryDialog::leg_rows() const
{
    return legs_->cards();
}

const QLabel* TradeEntryDialog::structure_hint_label() const
{
    return legs_->structure_hint_label();
}

const QLabel* TradeEntryDialog::set_total_label() const
{
    return legs_->set_total_label();
}

const QLabel* TradeEntryDialog::trade_total_label() const
{
    return legs_->trade_total_label();
}

QString TradeEntryDialog::fmt_num(const Json& value)
{
    return TradeEntryMarketPart::fmt_num(value);
}

QString TradeEntryDialog::fmt_pct(const Json& value)
{
    return TradeEntryMarketPart::fmt_pct(value);
}

// The cards are kept by the option legs part alone; the dialog passes leg changes on and has no
// list of its own to update.
void TradeEntryDialog::add_option_leg(const std::optional<trade::OptionLegRecord>& leg)
{
    legs_->add_leg(leg);
}

void TradeEntryDialog::remove_option_leg(OptionLegEditor* row)
{
    legs_->remove_leg(row);
}

void TradeEntryDialog::apply_option_template()
{
    legs_->apply_template();
}

void TradeEntryDialog::open_thesis_builder()
{
    thesis_->open_builder();
}

void TradeEntryDialog::clear_thesis()
{
    thesis_->clear();
}

void TradeEntryDialog::on_lookup_ready(const QString& symbol, const SymbolLookupResult& result)
{
    market_->on_lookup_ready(symbol, result);
}

void TradeEntryDialog::on_lookup_failed(const QString& symbol, const QString& error_text)
{
    market_->on_lookup_failed(symbol, error_text);
}

// With force off, the market part may find that the symbol needs no new lookup, and the call then
// ends without touching the field. An empty symbol ends it in either case, with a warning only if
// asked for.
void TradeEntryDialog::lookup_symbol(bool force, bool show_empty_warning)
{
    const QString symbol = setup_->symbol();
    if (symbol.isEmpty()) {
        if (show_empty_warning) {
            hooks_.prompts.warning(this, QStringLiteral("Lookup"), QStringLiteral("Enter a ticker symbol first."));
        }
        return;
    }
    if (!market_->needs_lookup(symbol, force)) {
        return;
    }
    // The symbol is written back before the request starts, so the field shows exactly what is
    // being looked up.
    setup_->set_symbol(symbol);
    market_->start_lookup(symbol);
}

// Lets the user pick a listed contract for one leg and fills that leg's card with it. Both an
// underlying symbol and at least one card are required; a warning names whichever is missing, the
// symbol first.
void TradeEntryDialog::open_chain_lookup(OptionLegEditor* row)
{
    const QString symbol = setup_->symbol();
    if (symbol.isEmpty()) {
        hooks_.prompts.warning(this, QStringLiteral("Option Chain"),
                               QStringLiteral("Enter the underlying ticker first."));
        return;
    }
    const std::vector<OptionLegEditor*>& cards = legs_->cards();
    OptionLegEditor* card = row;
    // A row that is null or no longer among the cards is replaced by the first card. The pointer
    // is only compared here and is not followed until it has been found in the list.
    if (card == nullptr || std::find(cards.begin(), cards.end(), card) == cards.end()) {
        card = cards.empty() ? nullptr : cards.front();
    }
    if (card == nullptr) {
        hooks_.prompts.warning(this, QStringLiteral("Option Chain"), QStringLiteral("Add an option leg first."));
        return;
    }
    // The browser opens on the side the card already shows, and on calls if it has none.
    QString right = card->right_buttons()->current_value().trimmed().toLower();
    if (right.isEmpty()) {
        right = QStringLiteral("call");
    }
    std::optional<Json> contract;
    if (hooks_.chain_lookup) {
        contract = hooks_.chain_lookup(this, symbol, right);
    } else {
        OptionChainLookupDialog dialog(symbol, right, this, hooks_.prompts, scale_);
        if (dialog.exec() == QDialog::Accepted) {
            // Copies the contract out, since the dialog and its own copy are gone at the end of
            // this block.
            contract = dialog.selected_contract();
        }
    }
    // Covers a cancelled dialog as well as a hook that returns null or an empty object. Passing an
    // empty contract on would clear the card's expiration and set its right back to call.
    if (!contract || contract->is_null() || contract->empty()) {
        return;
    }
    card->apply_contract(*contract);
}

void TradeEntryDialog::open_ticker_lookup()
{
    QStringList symbols;
    if (hooks_.ticker_search) {
        symbols = hooks_.ticker_search(this, ui_);
    } else {
        market::TickerLookupDialog dialog(this, ui_);
        if (dialog.exec() == QDialog::Accepted) {
            symbols = dialog.selected_symbols();
        }
    }
    if (symbols.isEmpty()) {
        return;
    }
    // Only the first of several chosen symbols is used, trimmed and in capitals: " abc " becomes
    // "ABC".
    const QString symbol = symbols.front().trimmed().toUpper();
    if (symbol.isEmpty()) {
        return;
    }
    setup_->set_symbol(symbol);
    // Forced, so choosing a symbol again fetches fresh data. The empty warning is off because the
    // symbol was checked just above.
    lookup_symbol(true, false);
}

// Uses the symbol in the field at the time of the call, which may have been edited since the last
// lookup.
Json TradeEntryDialog::resolved_snapshot()
{
    return market_->resolved_snapshot(setup_->symbol());
}

// Every way out before the last two lines leaves the dialog open with its entries, so the user can
// correct them or try again.
void TradeEntryDialog::save_trade()
{
    const std::optional<QString> problem = validate();
    if (problem) {
        hooks_.prompts.warning(this, QStringLiteral("Save Trade"), *problem);
        return;
    }
    const TradeEntryForm current = form();
    const Json snapshot = resolved_snapshot();
    trade::TradeRecord record = build_trade_record(current, snapshot);
    try {
        store_.upsert_trade(record);
    } catch (const std::exception& error) {
        entry_log()->error("Failed saving Kestrava trade: {}", error.what());
        hooks_.prompts.critical(this, QStringLiteral("Save Trade"),
                                QStringLiteral("Could not save the trade: ") + QString::fromUtf8(error.what()));
        // Returning here keeps the record out of created_trade_. The second handler does the same
        // for exceptions not derived from std::exception, which carry no text to show.
        return;
    } catch (...) {
        entry_log()->error("Failed saving Kestrava trade: unknown error");
        hooks_.prompts.critical(this, QStringLiteral("Save Trade"),
                                QStringLiteral("Could not save the trade: unknown error"));
        return;
    }
    // Set after the store has taken the record and before accept(), so code that runs on
    // acceptance already finds the trade.
    created_trade_ = record;
    accept();
}

}  // namespace kestrava
