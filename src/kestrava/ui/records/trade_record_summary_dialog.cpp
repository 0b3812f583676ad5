/*
 * Shows one stored trade as a window of five HTML tabs and lets the user change its stored fields
 * through a separate editor. The constructor takes the store's copy of the trade, resolves the
 * theme colours, builds the widgets and ends in refresh(), which redraws the titles and every tab
 * from trade_. The const page builders read only shared state such as trade_, colours_ and ui_, so
 * these must be set before refresh() runs. edit_stored_fields() hands the editor a save callback;
 * a successful save writes to the store, replaces trade_ with what the store then holds, and
 * refreshes.
 */
#include "kestrava/ui/records/trade_record_summary_dialog.h"

#include "base/values.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/records/position_math.h"
#include "kestrava/records/record_texts.h"
#include "kestrava/ui/records/record_header_label.h"
#include "kestrava/ui/kit/saving_dialog.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/records/trade_record_edit_dialog.h"
#include "shared/theme.h"
#include "shared/widgets/held_key_guard.h"
#include "shared/widgets/window_screen_guard.h"
#include "trade/thesis_tags.h"
#include "trade/trade_pl.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrava {

using trade::TradeRecord;

using namespace records;

using base::json_member;
using base::safe_float;

namespace {

// Tries the keys in the order given and returns the first value that safe_float accepts, so
// callers list the preferred key first. A key whose value is not usable as a number does not stop
// the search. The test is on the optional and not on the number, so a zero returned by safe_float
// counts as found.
std::optional<double> first_number(const Json& snapshot, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        if (const auto value = safe_float(json_member(snapshot, key))) {
            return value;
        }
    }
    return std::nullopt;
}

// Wraps display text for the key/value grids, whose rows carry Json. toStdString() encodes as
// UTF-8, and an empty QString becomes an empty JSON string, not a null.
Json text_json(const QString& text)
{
    return Json(text.toStdString());
}

// Normalises before titling, so the label follows the normalised status and not the spelling that
// happens to be stored.
QString status_label(const QString& status)
{
    return word_title(trade::normalize_status(status));
}

// Size as shown in the subtitle and on the position cards. Stock drops the sign of the quantity
// and takes the word "short" from the stored side alone: -100 with side "Short" reads "100 sh
// short". Options count contracts over the open legs, or over all legs once none is open: legs of
// 3 open and 2 closed give "3 contracts", and "5 contracts" after both are closed.
QString size_text(const TradeRecord& trade)
{
    if (trade.is_stock()) {
        if (!trade.stock_quantity) {
            return em_dash();
        }
        QString text = general_number(std::fabs(*trade.stock_quantity)) + QStringLiteral(" sh");
        if (trade.stock_position_side.toLower() == QLatin1String("short")) {
            text += QStringLiteral(" short");
        }
        return text;
    }
    if (trade.is_option()) {
        int open = 0;
        int all = 0;
        for (const auto& leg : trade.option_legs) {
            // A negative count adds 0, so one odd leg cannot reduce the total of the others.
            all += std::max(0, leg.contracts);
            if (leg.is_open()) {
                open += std::max(0, leg.contracts);
            }
        }
        // Asks whether a leg is open, not whether the open sum is above zero. With an open leg of
        // 0 contracts and a closed leg of 5, the open sum of 0 is used and the result is a dash;
        // choosing by the sum would show the 5 closed contracts as the current size.
        const bool any_open = std::any_of(trade.option_legs.begin(), trade.option_legs.end(),
                                          [](const trade::OptionLegRecord& leg) { return leg.is_open(); });
        const int n = any_open ? open : all;
        if (n == 0) {
            return em_dash();
        }
        return QString::number(n) + (n == 1 ? QStringLiteral(" contract") : QStringLiteral(" contracts"));
    }
    return em_dash();
}

// Lists the different strikes of the legs in rising order; a stock trade or one without legs gets
// a dash.
QString strikes_text(const TradeRecord& trade)
{
    if (trade.is_stock() || trade.option_legs.empty()) {
        return em_dash();
    }
    // The set both sorts and removes repeats: legs at 110, 100 and 110 give "100 / 110". Only
    // exactly equal doubles merge.
    std::set<double> strikes;
    for (const auto& leg : trade.option_legs) {
        strikes.insert(leg.strike);
    }
    QStringList parts;
    for (double strike : strikes) {
        parts << general_number(strike);
    }
    return parts.join(QStringLiteral(" / "));
}

// Lists each expiration once and leaves out legs that have none. With no expiration at all the
// result is a dash.
QString expiration_text(const TradeRecord& trade)
{
    QStringList days;
    for (const auto& leg : trade.option_legs) {
        if (!leg.expiration.isEmpty() && !days.contains(leg.expiration)) {
            days << leg.expiration;
        }
    }
    // This is a text sort. It matches calendar order for year-first days of fixed width, such as
    // 2030-01-18 before 2030-03-15.
    days.sort();
    return days.isEmpty() ? em_dash() : days.join(QStringLiteral(", "));
}

// The default editor runner, used when the constructor is given none. exec() blocks until the
// dialog closes, which is why the callback may hold `save` by reference: the caller's function
// outlives the dialog.
void run_record_editor(const TradeRecord& current, QWidget* parent, const shared::UiPrompts& prompts, double scale,
                       const TradeRecordSummaryDialog::SaveEdit& save)
{
    // Without a record() there is nothing to store, so the callback answers true and never calls
    // save. Otherwise the answer is that of save, which also receives the dialog so that a warning
    // can appear over the editor and not behind it.
    SavingDialog<TradeRecordEditDialog> editor(
        [&save](TradeRecordEditDialog& d) { return !d.record() || save(*d.record(), &d); }, current, parent, prompts,
        scale);
    editor.exec();
}

}  // namespace

// An empty `editor` is replaced by run_record_editor; passing one lets a caller swap the whole
// editing step. The default captures the scale by value from the ui_settings parameter, so it
// depends neither on the order in which members are initialised nor on how long the caller's
// settings live.
TradeRecordSummaryDialog::TradeRecordSummaryDialog(TradeStore& store, const TradeRecord& trade,
                                                   const UiSettings& ui_settings, QWidget* parent,
                                                   shared::UiPrompts prompts, EditorRunner editor)
    : QDialog(parent), store_(store), ui_(ui_settings), trade_(trade), prompts_(std::move(prompts)),
      editor_(editor ? std::move(editor)
                     : EditorRunner([scale = ui_scale_of(ui_settings)](
                                        const TradeRecord& current, QWidget* over, const shared::UiPrompts& asks,
                                        const SaveEdit& save) { run_record_editor(current, over, asks, scale, save); }))
{
    // The caller's copy may be older than the store's, so the stored trade wins. The passed one
    // stays only when the store does not return a trade for that id.
    if (auto stored = store_.get_trade(trade.trade_id)) {
        trade_ = *stored;
    }
    const QString theme = ui_.theme.isEmpty() ? QStringLiteral("dark_night") : ui_.theme;
    const shared::ThemePalette palette = shared::theme_palette(theme);
    const bool dark = shared::is_dark_theme(theme);
    // Each lookup passes the present member as its fallback, so a theme that lacks a key keeps the
    // default colour already in colours_ and does not end up with an empty one.
    colours_.background = palette.value(QStringLiteral("background"), colours_.background);
    colours_.surface = palette.value(QStringLiteral("surface"), colours_.surface);
    colours_.card = palette.value(QStringLiteral("card"), colours_.card);
    colours_.border = palette.value(QStringLiteral("border"), colours_.border);
    colours_.accent = palette.value(QStringLiteral("accent"), colours_.accent);
    colours_.text = palette.value(QStringLiteral("text"), colours_.text);
    colours_.muted = palette.value(QStringLiteral("muted"), colours_.muted);
    // Good and bad do not come from the palette: each is a fixed pair, a lighter shade for dark
    // themes and a deeper one for light themes, so that it stands out from the background. The
    // warning colour follows the same split, but a light theme uses its accent when it has one.
    colours_.good = dark ? QStringLiteral("#46d08f") : QStringLiteral("#0a7d12");
    colours_.bad = dark ? QStringLiteral("#ff6b7a") : QStringLiteral("#b00020");
    colours_.warn =
        dark ? QStringLiteral("#ffd166") : palette.value(QStringLiteral("accent"), QStringLiteral("#a0672a"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(10);
    auto* header = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    // Symbol and company come from stored data: plain text only.
    title_lbl_ = record_header_label("titleLabel", this);
    subtitle_lbl_ = record_header_label("subtitleLabel", this);
    titles->addWidget(title_lbl_);
    titles->addWidget(subtitle_lbl_);
    header->addLayout(titles, 1);
    edit_btn_ = new QPushButton(QStringLiteral("Edit Trade"), this);
    edit_btn_->setObjectName(QStringLiteral("editTradeButton"));
    edit_btn_->setProperty("kind", QStringLiteral("secondary"));
    // The editor's Save takes the first press of a held Return and hands the focus back here: the
    // repeats that follow would open the editor again, one after another.
    shared::ignore_held_return(edit_btn_);
    connect(edit_btn_, &QPushButton::clicked, this, &TradeRecordSummaryDialog::edit_stored_fields);
    header->addWidget(edit_btn_, 0, Qt::AlignTop);
    root->addLayout(header);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("summaryTabs"));
    root->addWidget(tabs_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // A Close button has the reject role, so the box emits rejected and not accepted. Without this
    // connection a click on it would not close the window.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    shared::size_window_for_scale(this, QSize(1080, 820), ui_scale_of(ui_));
    // Must come last: it writes to the two title labels, fills tabs_ and builds pages from
    // colours_, all of which are set up above.
    refresh();
}

// Redraws everything from trade_. It runs once at construction and again after a successful edit,
// so it has to clear the old tabs first, and it puts the user back on the first tab.
void TradeRecordSummaryDialog::refresh()
{
    setWindowTitle(QStringLiteral("Trade Summary - ") + trade_.symbol);
    const QString bullet = QStringLiteral(" \u2022 ");
    set_record_header_text(title_lbl_,
                           trade_.symbol + bullet + trade_.strategy_label() + bullet + status_label(trade_.status));
    set_record_header_text(
        subtitle_lbl_, (trade_.company_name.isEmpty() ? QStringLiteral("Company unavailable") : trade_.company_name) +
                           QStringLiteral("  |  ") + word_title(trade_.asset_type) + QStringLiteral("  |  ") +
                           size_text(trade_));
    // Removing index 0 shifts the remaining tabs down, so the loop takes the first one until none
    // is left. removeTab() only detaches a page and does not delete it; without deleteLater() each
    // refresh would leave five more browsers alive until the window is destroyed. The pointer is
    // fetched before the removal because widget(0) is another page afterwards.
    while (tabs_->count() > 0) {
        QWidget* page = tabs_->widget(0);
        tabs_->removeTab(0);
        page->deleteLater();
    }
    // The array order is the tab order. All the HTML is built here, before the first new browser
    // is created.
    const std::pair<QString, QString> pages[] = {
        {QStringLiteral("Dashboard"), overview_html()}, {QStringLiteral("Position"), position_html()},
        {QStringLiteral("Journal"), journal_html()},    {QStringLiteral("Thesis"), thesis_html()},
        {QStringLiteral("Market"), market_html()},
    };
    for (const auto& [name, html] : pages) {
        auto* browser = new QTextBrowser(this);
        browser->setOpenExternalLinks(true);
        browser->setHtml(html);
        tabs_->addTab(browser, name);
    }
    tabs_->setCurrentIndex(0);
}

// Builds the first tab: metric cards, a grid of setup fields and the current thesis. It mixes
// stored fields with figures worked out by helpers, and each missing piece falls back to a dash, a
// fixed sentence or a second source.
QString TradeRecordSummaryDialog::overview_html() const
{
    const auto pnl = trade::known_pl(trade_);
    // Grid cells escape their texts themselves, so dates go in unescaped here.
    const auto raw_dt_text = [](const QString& text) {
        // Shortens a stored timestamp by text only, with no time zone conversion:
        // "2030-01-02T15:04:05.123Z" loses its T and Z, and the first 19 characters leave
        // "2030-01-02 15:04:05". Blank text gives a dash.
        QString value = text.trimmed();
        value.replace(QLatin1Char('T'), QLatin1Char(' '));
        value.remove(QLatin1Char('Z'));
        return value.isEmpty() ? em_dash() : value.left(19);
    };
    QString latest = QStringLiteral("No journal entries yet.");
    // An entry without a title is named by its kind, so the line never starts with an empty name.
    if (const auto entry = latest_journal_entry(trade_)) {
        latest = (entry->title.isEmpty() ? word_title(entry->kind) : entry->title) + QStringLiteral(" \u2022 ") +
                 raw_dt_text(entry->created_at);
    }
    const Json flag = saved_market_flag(trade_);
    const DashboardCurrent current = dashboard_current(trade_);
    // Each card holds a label, a value, a caption and a tone. An empty tone means no colouring;
    // here only the P/L and a saved market flag can set one.
    const std::vector<MetricCard> cards = {
        {QStringLiteral("Status"), status_label(trade_.status),
         QStringLiteral("Opened ") + raw_dt_text(trade_.opened_at), QString()},
        {QStringLiteral("Known P/L"), signed_money_text(pnl), QStringLiteral("Stored live marks or realized exits"),
         pnl_tone(pnl)},
        {QStringLiteral("Position"), size_text(trade_), word_title(trade_.asset_type), QString()},
        {QStringLiteral("Current"), current.current_text, QStringLiteral("Latest saved live value"), QString()},
        {QStringLiteral("Entry Basis"),
         trade_.is_stock() ? price_text(trade_.stock_entry_price)
                           : debit_credit_text(option_legs_entry_value(trade_.option_legs)),
         QStringLiteral("Average cost or net option basis"), QString()},
        {QStringLiteral("Market Flag"), market_flag_label(flag), QStringLiteral("Captured at trade entry"),
         flag.empty() ? QString() : QStringLiteral("warn")},
    };
    // The snapshot taken at entry comes first. Only a stock trade may fall back to its entry
    // price, because that is a price of the share itself; the entry price of an option leg is a
    // premium and would be wrong as a spot.
    std::optional<double> entry_spot =
        first_number(trade_.entry_snapshot, {"spot_price", "last_close", "previous_close"});
    if (!entry_spot && trade_.is_stock()) {
        entry_spot = trade_.stock_entry_price;
    }
    // Prefers the spot recorded for the close over the more general live prices, and uses the exit
    // price only for a closed stock trade. For an open trade a live price may still be found here,
    // but the "Spot At Close" row checks is_closed() and prints a dash.
    std::optional<double> close_spot =
        first_number(trade_.live_snapshot, {"close_spot_price", "spot_price", "last_price", "regular_market_price"});
    if (!close_spot && trade_.is_stock() && trade_.is_closed()) {
        close_spot = trade_.stock_exit_price;
    }
    const auto raw_dt = [&](const QString& text) { return text_json(raw_dt_text(text)); };
    // Values go in as Json because the grid takes them so. Prices and dates are formatted to text
    // first, which fixes their look here and not in the grid.
    std::vector<KvRow> rows = {
        {QStringLiteral("Trade ID"), text_json(trade_.trade_id)},
        {QStringLiteral("Company"), text_json(trade_.company_name)},
        {QStringLiteral("Asset Type"), text_json(word_title(trade_.asset_type))},
        {QStringLiteral("Strategy"), text_json(trade_.strategy_label())},
        {QStringLiteral("Spot At Open"), text_json(price_text(entry_spot))},
        {QStringLiteral("Spot At Close"), text_json(trade_.is_closed() ? price_text(close_spot) : em_dash())},
        {QStringLiteral("Current Spot"), text_json(price_text(current.current_spot))},
        {QStringLiteral("Strikes"), text_json(strikes_text(trade_))},
        {QStringLiteral("Expiration"), text_json(trade_.is_stock() ? em_dash() : expiration_text(trade_))},
        {QStringLiteral("Opened"), raw_dt(trade_.opened_at)},
        {QStringLiteral("Closed"), raw_dt(trade_.closed_at)},
        {QStringLiteral("Created"), raw_dt(trade_.created_at)},
        {QStringLiteral("Updated"), raw_dt(trade_.updated_at)},
        {QStringLiteral("Fees"), text_json(money_text(trade_.fees))},
        {QStringLiteral("Journal"), text_json(latest)},
    };
    // The plan rows are appended after the fixed ones, so their number can vary from trade to
    // trade without changing the layout above them.
    for (const auto& [label, value] : journal::trade_plan_builder_summary(trade_)) {
        rows.push_back({label, text_json(value)});
    }
    // Falls back from the summary to the notes and then to a fixed sentence, so the quote box is
    // never empty.
    QString thesis = trade_.thesis_summary;
    if (thesis.isEmpty()) {
        thesis = trade_.thesis_notes.isEmpty() ? QStringLiteral("No thesis summary saved.") : trade_.thesis_notes;
    }
    return summary_page(colours_, ui_scale_of(ui_),
                        summary_section(QStringLiteral("Trade Dashboard"), metric_grid(colours_, cards),
                                        QStringLiteral("The most useful state for this saved trade.")) +
                            summary_section(QStringLiteral("Trade Setup"), kv_grid(colours_, rows)) +
                            summary_section(QStringLiteral("Current Thesis"), QStringLiteral("<div class='quote'>") +
                                                                                  multiline_value(thesis) +
                                                                                  QStringLiteral("</div>")));
}

// Builds the position tab in one of two layouts. A stock trade returns early from the first
// branch; every other trade gets the option layout, which still works without legs: the cards are
// shown and the table has only its heading row.
QString TradeRecordSummaryDialog::position_html() const
{
    if (trade_.is_stock()) {
        const auto live = journal::stock_live_spot(trade_);
        const auto pnl = stock_panel_pl(trade_);
        const std::vector<MetricCard> cards = {
            {QStringLiteral("Position"), journal::stock_position_text(journal::stock_signed_quantity(trade_, false)),
             QStringLiteral("Current stored share exposure"), QString()},
            {QStringLiteral("Average Cost"), price_text(trade_.stock_entry_price), QStringLiteral("Entry basis"),
             QString()},
            {QStringLiteral("Live Spot"), price_text(live), QStringLiteral("Latest saved market refresh"), QString()},
            {QStringLiteral("Known P/L"), signed_money_text(pnl), QStringLiteral("Includes saved fees"), pnl_tone(pnl)},
            {QStringLiteral("Exit Price"), price_text(trade_.stock_exit_price), QStringLiteral("Only set when closed"),
             QString()},
            {QStringLiteral("Fees"), money_text(trade_.fees), QStringLiteral("Accumulated trade fees"), QString()},
        };
        // A missing side is shown as long. The share count is passed as a number with its stored
        // sign, unlike the size in the header, and becomes a null when no quantity is set.
        const std::vector<KvRow> rows = {
            {QStringLiteral("Side"),
             text_json(word_title(trade_.stock_position_side.isEmpty() ? QStringLiteral("long")
                                                                       : trade_.stock_position_side))},
            {QStringLiteral("Shares"), base::json_or_null(trade_.stock_quantity)},
            {QStringLiteral("Opened"), text_json(trade_.opened_at)},
            {QStringLiteral("Closed"), text_json(trade_.closed_at)},
        };
        return summary_page(colours_, ui_scale_of(ui_),
                            summary_section(QStringLiteral("Stock Position"), metric_grid(colours_, cards)) +
                                summary_section(QStringLiteral("Position Details"), kv_grid(colours_, rows)));
    }
    const auto marks = option_marks(trade_);
    const auto pnl = trade::known_pl(trade_);
    // Closed legs are not counted separately but taken as the rest: with 4 legs of which 1 is
    // open, the card reads "1 open / 3 closed". This card counts legs, while the one before it
    // counts contracts.
    const auto open = std::count_if(trade_.option_legs.begin(), trade_.option_legs.end(),
                                    [](const trade::OptionLegRecord& leg) { return leg.is_open(); });
    const auto all = static_cast<long>(trade_.option_legs.size());
    const std::vector<MetricCard> cards = {
        {QStringLiteral("Open Contracts"), size_text(trade_), QStringLiteral("Contracts from open legs"), QString()},
        {QStringLiteral("Legs"), QString::number(all), QStringLiteral("%1 open / %2 closed").arg(open).arg(all - open),
         QString()},
        {QStringLiteral("Net Entry Basis"), debit_credit_text(option_legs_entry_value(trade_.option_legs)),
         QStringLiteral("Debit paid or credit received"), QString()},
        {QStringLiteral("Known P/L"), signed_money_text(pnl), QStringLiteral("Live marks if open, exits if closed"),
         pnl_tone(pnl)},
    };
    // The opening tag is made once with the theme's border colour and reused for each cell of the
    // table.
    const QString cell = QStringLiteral("<td style='padding:9px; border-bottom:1px solid %1;'>").arg(colours_.border);
    QString table = QStringLiteral("<table width='100%' cellspacing='0' cellpadding='0'><tr>");
    // These headings and the `contents` list below are matched by position alone. Adding, removing
    // or moving a column means changing both in the same way, or values land under the wrong
    // heading.
    for (const char* name :
         {"#", "Side", "Contracts", "Type", "Strike", "Expiration", "Entry", "Mark", "Exit", "Leg P/L", "Status"}) {
        table += QStringLiteral("<th align='left' style='padding:7px 9px;'>") + QString::fromLatin1(name) +
                 QStringLiteral("</th>");
    }
    table += QStringLiteral("</tr>");
    for (std::size_t i = 0; i < static_cast<std::size_t>(trade_.option_legs.size()); ++i) {
        const auto& leg = trade_.option_legs[i];
        // Marks are paired with legs by index. A list shorter than the legs leaves the later legs
        // without a mark, and the bounds check keeps the read inside the vector.
        const std::optional<double> mark = i < marks.size() ? marks[i] : std::nullopt;
        // A recorded exit price wins over the mark, so a leg with an exit shows its realised
        // result even if an old mark is still stored. With neither, the helper is handed an empty
        // optional.
        const auto leg_pnl = option_leg_close_pnl(leg, leg.exit_price ? leg.exit_price : mark);
        const QString tone = pnl_tone(leg_pnl);
        // This table is assembled as raw HTML, unlike the grids, which escape their own cells.
        // Stored texts such as side, right and expiration must therefore be escaped here, or a "<"
        // in one would be read as markup. The tone serves as the CSS class of the P/L span.
        const QStringList contents = {
            QString::number(i + 1),
            escaped(word_title(leg.side)),
            general_number(leg.contracts),
            escaped(word_title(leg.right)),
            general_number(leg.strike),
            leg.expiration.isEmpty() ? em_dash() : escaped(leg.expiration),
            price_text(leg.entry_price),
            price_text(mark),
            price_text(leg.exit_price),
            tone.isEmpty() ? signed_money_text(leg_pnl)
                           : QStringLiteral("<span class='%1'>%2</span>").arg(tone, signed_money_text(leg_pnl)),
            leg.is_open() ? QStringLiteral("Open") : QStringLiteral("Closed"),
        };
        table += QStringLiteral("<tr>");
        for (const QString& content : contents) {
            table += cell + content + QStringLiteral("</td>");
        }
        table += QStringLiteral("</tr>");
    }
    table += QStringLiteral("</table>");
    return summary_page(colours_, ui_scale_of(ui_),
                        summary_section(QStringLiteral("Option Position"), metric_grid(colours_, cards)) +
                            summary_section(QStringLiteral("Option Legs"), table));
}

// Builds the journal tab, one framed block per event. The opening markup goes through arg(), which
// leaves the percent sign in width='100%' alone because no digit follows it.
QString TradeRecordSummaryDialog::journal_html() const
{
    // Qt's rich text gives a div neither a border nor a margin of its own below nested blocks, so
    // events written as divs ran into each other: each is a one-cell table, which it frames, pads
    // and keeps apart.
    const QString event_start =
        QStringLiteral("<table class='event' width='100%' cellspacing='0' cellpadding='12' "
                       "style='margin:0 0 10px 0;'><tr><td style='background-color:%1; border:1px solid %2;'>")
            .arg(colours_.surface, colours_.border);
    QString body = QStringLiteral("<div class='timeline'>");
    // The loop keeps the order that journal_timeline() returns and does not sort. The caption's
    // "Newest activity first" therefore rests on that function.
    for (const auto& event : journal_timeline(trade_)) {
        // Title and kind label are plain text and are escaped, each with a fixed word when empty.
        // event.detail is joined as markup, so whatever fills it has to produce finished HTML.
        body += event_start + QStringLiteral("<div class='event-title'>") +
                (event.title.isEmpty() ? QStringLiteral("Journal Entry") : escaped(event.title)) +
                QStringLiteral("</div><div class='event-meta'>") + dt_value(event.time) + QStringLiteral(" \u2022 ") +
                (event.kind_label.isEmpty() ? QStringLiteral("Journal") : escaped(event.kind_label)) +
                QStringLiteral("</div><div>") + multiline_value(event.note) + QStringLiteral("</div>") + event.detail +
                QStringLiteral("</td></tr></table>");
    }
    body += QStringLiteral("</div>");
    return summary_page(colours_, ui_scale_of(ui_),
                        summary_section(QStringLiteral("Journal History"), body,
                                        QStringLiteral("Newest activity first. Transaction entries are "
                                                       "translated into readable trade actions.")));
}

// Builds the thesis tab from two sources: the trade's own thesis fields and the saved
// thesis_payload. Where both can supply a tag list, summary or note, the trade's field wins and
// the payload only fills a gap.
QString TradeRecordSummaryDialog::thesis_html() const
{
    const Json& payload = trade_.thesis_payload;
    QStringList tags;
    // The two tag lists are never merged: one tag in the trade's own list is enough for the
    // payload's list to be ignored. Both hold keys, which thesis_label() turns into the words
    // shown.
    if (!trade_.thesis_tags.isEmpty()) {
        for (const QString& key : trade_.thesis_tags) {
            tags << trade::thesis_label(key);
        }
    } else if (json_member(payload, "tags").is_array()) {
        for (const auto& key : json_member(payload, "tags")) {
            tags << trade::thesis_label(key);
        }
    }
    // Null is tested before the conversion, here and in the similar lines below, so that a missing
    // value becomes empty text whatever json_to_text() would print for a null.
    const QString direction = json_member(payload, "direction_label").is_null()
                                  ? QString()
                                  : base::json_to_text(json_member(payload, "direction_label"));
    const std::vector<KvRow> rows = {
        {QStringLiteral("Direction"), text_json(direction)},
        {QStringLiteral("Expected Move"), text_json(move_text(payload))},
        {QStringLiteral("Timeline"), text_json(timeline_text(payload))},
        {QStringLiteral("Tag Count"), Json(tags.size())},
    };
    QString summary = trade_.thesis_summary;
    if (summary.isEmpty()) {
        summary =
            json_member(payload, "summary").is_null() ? QString() : base::json_to_text(json_member(payload, "summary"));
    }
    // A second test is needed because the payload may lack a summary or hold an empty one; both
    // cases end in the fixed sentence.
    if (summary.isEmpty()) {
        summary = QStringLiteral("No thesis summary saved.");
    }
    QString notes = trade_.thesis_notes;
    // The trade's thesis notes take precedence over the payload's "note". These are separate from
    // trade_.notes, which has its own section at the end of the page.
    if (notes.isEmpty() && !json_member(payload, "note").is_null()) {
        notes = base::json_to_text(json_member(payload, "note"));
    }
    // The fixed hints contain a span and are inserted as markup, while saved notes pass through
    // multiline_value(). Keep the two apart when changing a section: a hint sent through that
    // helper would be treated as user text.
    return summary_page(
        colours_, ui_scale_of(ui_),
        summary_section(QStringLiteral("Built Thesis Text"),
                        QStringLiteral("<div class='quote'>") + multiline_value(summary) + QStringLiteral("</div>")) +
            summary_section(QStringLiteral("Thesis Inputs"), kv_grid(colours_, rows) +
                                                                 QStringLiteral("<div style='margin-top:12px;'>") +
                                                                 pills(tags) + QStringLiteral("</div>")) +
            summary_section(QStringLiteral("Thesis Notes"),
                            notes.isEmpty()
                                ? QStringLiteral("<span class='muted'>No additional thesis notes saved.</span>")
                                : multiline_value(notes)) +
            summary_section(QStringLiteral("Trade Notes"),
                            trade_.notes.isEmpty()
                                ? QStringLiteral("<span class='muted'>No separate trade notes saved.</span>")
                                : multiline_value(trade_.notes)));
}

// Builds the market tab from three saved sources: the market flag, the snapshot taken at entry and
// the latest live snapshot. It reads only what is stored on the trade and fetches nothing.
QString TradeRecordSummaryDialog::market_html() const
{
    const Json& entry = trade_.entry_snapshot;
    const Json& live = trade_.live_snapshot;
    const Json flag = saved_market_flag(trade_);
    // Covers both a null and a value that converts to empty text, so the card shows a dash in
    // either case.
    const auto text_or_dash = [](const Json& value) {
        const QString text = value.is_null() ? QString() : base::json_to_text(value);
        return text.isEmpty() ? em_dash() : text;
    };
    const QString regime =
        json_member(flag, "regime").is_null() ? QString() : base::json_to_text(json_member(flag, "regime"));
    // The warning tone depends on whether a flag was saved at all, not on its regime. A flag
    // without a regime therefore shows a dash but keeps the tone.
    const std::vector<MetricCard> cards = {
        {QStringLiteral("Market Flag"), regime.isEmpty() ? em_dash() : word_title(regime),
         QStringLiteral("Entry market context"), flag.empty() ? QString() : QStringLiteral("warn")},
        {QStringLiteral("Composite"), score_text(json_member(flag, "composite_score")),
         QStringLiteral("Higher means stronger support"), QString()},
        {QStringLiteral("Flag As Of"), text_or_dash(json_member(flag, "as_of")), QStringLiteral("Saved at trade entry"),
         QString()},
    };
    const Json& available = json_member(flag, "available");
    const Json& symbols = json_member(flag, "source_symbols");
    // "Source Symbols" shows how many there are and not their names: ["A", "B", "C"] gives 3, and
    // an empty or missing list gives a null. Availability has three outcomes, since a flag saved
    // without a true or false value reads "Saved" and is not taken as unavailable.
    const std::vector<KvRow> flag_rows = {
        {QStringLiteral("Trend Score"), text_json(score_text(json_member(flag, "trend_score")))},
        {QStringLiteral("Volatility Score"), text_json(score_text(json_member(flag, "volatility_score")))},
        {QStringLiteral("Shock Score"), text_json(score_text(json_member(flag, "shock_score")))},
        {QStringLiteral("Breadth Score"), text_json(score_text(json_member(flag, "breadth_score")))},
        {QStringLiteral("Source Symbols"), symbols.is_array() && !symbols.empty() ? Json(symbols.size()) : Json()},
        {QStringLiteral("Availability"),
         text_json(available.is_boolean()
                       ? (available.get<bool>() ? QStringLiteral("Available") : QStringLiteral("Unavailable"))
                       : QStringLiteral("Saved"))},
    };
    // The text of the flag comes first, then its error text, then a fixed sentence. The error is
    // looked at only when the advisory is empty, so it never replaces real advice.
    QString advisory =
        json_member(flag, "advisory").is_null() ? QString() : base::json_to_text(json_member(flag, "advisory"));
    if (advisory.isEmpty() && !json_member(flag, "error_text").is_null()) {
        advisory = base::json_to_text(json_member(flag, "error_text"));
    }
    if (advisory.isEmpty()) {
        advisory = QStringLiteral("No market flag advisory saved on this trade.");
    }
    // Reads one percentage from the entry snapshot. A value that safe_float turns down reaches
    // percent_text() as an empty optional and not as zero, which would look like a real move of
    // 0%.
    const auto percent = [&](const char* key) { return text_json(percent_text(safe_float(json_member(entry, key)))); };
    const QString ma_regime =
        json_member(entry, "ma_regime").is_null() ? QString() : base::json_to_text(json_member(entry, "ma_regime"));
    // "as_of" and "earnings_text" are passed on as stored, so the grid decides how a null or a
    // number in them looks. The other rows are turned into text here.
    const std::vector<KvRow> entry_rows = {
        {QStringLiteral("Snapshot As Of"), json_member(entry, "as_of")},
        {QStringLiteral("Entry Spot"), text_json(price_text(safe_float(json_member(entry, "spot_price"))))},
        {QStringLiteral("Previous Close"), text_json(price_text(safe_float(json_member(entry, "previous_close"))))},
        {QStringLiteral("MA Regime"), text_json(ma_regime.isEmpty() ? em_dash() : word_title(ma_regime))},
        {QStringLiteral("Today Move"), percent("move_today_pct")},
        {QStringLiteral("7D Move"), percent("move_7d_pct")},
        {QStringLiteral("30D Move"), percent("move_30d_pct")},
        {QStringLiteral("90D Move"), percent("move_90d_pct")},
        {QStringLiteral("MA20 Distance"), percent("dist_ma20_pct")},
        {QStringLiteral("MA50 Distance"), percent("dist_ma50_pct")},
        {QStringLiteral("MA200 Distance"), percent("dist_ma200_pct")},
        {QStringLiteral("Earnings"), json_member(entry, "earnings_text")},
    };
    // The dash remains for a trade without option legs. An option trade that has legs but no saved
    // marks is labelled as estimated instead, so the reader can tell the two apart.
    QString sources = em_dash();
    const Json& leg_marks = json_member(live, "option_leg_marks");
    if (!leg_marks.is_array() || leg_marks.empty()) {
        if (trade_.is_option() && !trade_.option_legs.empty()) {
            sources = QStringLiteral("Estimated fallback");
        }
    } else {
        QStringList parts;
        for (const auto& row : leg_marks) {
            // Entries that are not objects are skipped. If that leaves nothing, `sources` keeps
            // its dash, because it is replaced only when `parts` has content.
            if (!row.is_object()) {
                continue;
            }
            const auto index = safe_float(json_member(row, "index"));
            // The stored index counts from 0 and the label from 1, so an index of 2 gives "L3". A
            // missing or unusable index counts as 0 and gives "L1". The finite check comes before
            // the cast because converting NaN or infinity to an integer is undefined behaviour.
            const long long n = (index && std::isfinite(*index) ? static_cast<long long>(std::trunc(*index)) : 0) + 1;
            QString source =
                json_member(row, "source").is_null() ? QString() : base::json_to_text(json_member(row, "source"));
            if (source.isEmpty()) {
                source = QStringLiteral("unavailable");
            }
            // arg() is applied to the fixed part only and the source is added afterwards, so a
            // percent sign in the source text cannot be taken for a placeholder.
            parts << QStringLiteral("L%1: ").arg(n) + word_title(source);
        }
        if (!parts.isEmpty()) {
            sources = parts.join(QStringLiteral(", "));
        }
    }
    // "Stored Live Fields" counts the top-level keys of the live snapshot. The object check
    // matters because size() on an array would count its elements, and those are not fields.
    const std::vector<KvRow> live_rows = {
        {QStringLiteral("Live As Of"), json_member(live, "as_of")},
        {QStringLiteral("Live Spot"), text_json(price_text(safe_float(json_member(live, "spot_price"))))},
        {QStringLiteral("Current Marks"),
         text_json(trade_.is_option() ? leg_marks_text(trade_, std::nullopt) : em_dash())},
        {QStringLiteral("Mark Sources"), text_json(sources)},
        {QStringLiteral("Stored Live Fields"), Json(live.is_object() ? live.size() : 0)},
    };
    return summary_page(colours_, ui_scale_of(ui_),
                        summary_section(QStringLiteral("Saved Market Flag"),
                                        metric_grid(colours_, cards) + kv_grid(colours_, flag_rows) +
                                            QStringLiteral("<div class='quote' style='margin-top:12px;'>") +
                                            multiline_value(advisory) + QStringLiteral("</div>")) +
                            summary_section(QStringLiteral("Entry Market Snapshot"), kv_grid(colours_, entry_rows),
                                            QStringLiteral("Context captured when the trade was created.")) +
                            summary_section(QStringLiteral("Latest Stored Live Snapshot"), kv_grid(colours_, live_rows),
                                            QStringLiteral("Refreshed from the journal when live data is available.")));
}

// Runs the editor and stores its result. Errors are caught at two levels: a failed write inside
// the callback keeps the editor open, and anything thrown outside it, such as by the first read or
// by the editor itself, ends the edit. Neither may escape, since this is a slot and Qt does not
// support exceptions passing through its event handling.
void TradeRecordSummaryDialog::edit_stored_fields()
{
    const auto log = [](const std::exception& error) {
        get_logger("kestrava.trade_summary")->error("Edit Trade was not saved: {}", error.what());
    };
    bool saved = false;
    try {
        // Editing starts from the store's present copy, not from the one on screen, so that a
        // change made elsewhere since the last refresh is not overwritten with old values. If the
        // store no longer returns the trade, the displayed copy is used.
        const TradeRecord current = store_.get_trade(trade_.trade_id).value_or(trade_);
        // The callback captures locals such as `saved` and `log` by reference, so an editor runner
        // must call it before returning and must not keep it. Its result tells the editor whether
        // the record was stored.
        editor_(current, this, prompts_, [&](const TradeRecord& record, QWidget* editor) {
            try {
                // The incoming record is const, so the store is given a copy to work on, and the
                // reread below uses the id held by that copy.
                TradeRecord to_save = record;
                store_.upsert_trade(to_save);
                // Reads the trade back so that the summary shows what was stored and not merely
                // what was typed. The saved copy stands in if the store returns nothing.
                trade_ = store_.get_trade(to_save.trade_id).value_or(to_save);
                saved = true;
                return true;
            } catch (const std::exception& error) {
                // The journal file could not be written: the editor keeps the edits, and the
                // summary keeps showing what is stored.
                log(error);
                // The prompt is a callable that may be empty, so it is tested before use; the log
                // entry is written either way. The warning is placed over the editor when one is
                // given, as that is the window the user is working in.
                if (prompts_.warning) {
                    prompts_.warning(editor ? editor : this, QStringLiteral("Edit Trade"),
                                     QString::fromUtf8(error.what()));
                }
                return false;
            }
        });
    } catch (const std::exception& error) {
        log(error);
        if (prompts_.warning) {
            prompts_.warning(this, QStringLiteral("Edit Trade"), QString::fromUtf8(error.what()));
        }
    }
    // The redraw waits until the editor has returned, so the tabs are not rebuilt beneath an open
    // dialog. `changed` is set only after a successful save and nothing here clears it, so one
    // save marks the whole life of the window even if a later edit is cancelled.
    if (saved) {
        changed = true;
        refresh();
    }
}

}  // namespace kestrava
