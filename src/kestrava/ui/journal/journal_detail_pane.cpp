/*
 * Builds the pane that shows one trade for review and fills it from a TradeRecord. The constructor
 * lays the widgets out once; after that show_trade, show_no_selection and show_empty move the pane
 * between its states, and each ends up in enable_actions, so that the buttons follow the trade
 * shown. Label texts are put together from pieces that hold together when a line wraps, and the
 * notes go to their browser as HTML built from escaped values. Clicks leave the pane as signals.
 * It keeps no reference to the trade, so a changed record has to be shown again.
 */
#include "kestrava/ui/journal/journal_detail_pane.h"

#include "base/values.h"
#include "kestrava/journal/journal_display.h"
#include "kestrava/journal/journal_pl.h"
#include "kestrava/journal/journal_snapshot.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "market/widgets/share_entry_market_widget.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/held_key_guard.h"
#include "trade/thesis_tags.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <utility>

namespace kestrava {

using trade::TradeRecord;

namespace {

QPushButton* secondary_button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("kind", QStringLiteral("secondary"));
    // Each opens a dialog that stores something: Return on it, held down, would open one after
    // another, each taking the next repeat. Space still clicks it: on its first press alone.
    button->setAutoDefault(false);
    shared::ignore_held_return(button);
    return button;
}

// `text` as one piece that a wrapped line never breaks ("P/L -$1.50" breaks after its blank and
// after its minus sign, before the "$"): its blanks do not break, and a word joiner holds each
// other place where it could.
QString unbreakable(const QString& text)
{
    QString joined = text;
    // The blanks are replaced before the finder is built on `joined`, so that the only places it
    // still reports are those that need a joiner.
    joined.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, joined);
    QString out;
    qsizetype from = 0;
    // The end of the text is a boundary too; `at < joined.size()` keeps a joiner from trailing
    // there, and an empty text never enters the loop. With a boundary at 5 in "P/L -$1.50", the
    // five characters up to the minus sign are copied, a joiner follows, and `from` moves to the
    // "$".
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < joined.size(); at = finder.toNextBoundary()) {
        out += QStringView(joined).mid(from, at - from);
        out += QChar(0x2060);
        from = at;
    }
    // What follows the last boundary; where none was found, `from` is still 0 and this copies the
    // whole text.
    out += QStringView(joined).mid(from);
    return out;
}

// A label and its value, which a wrapped line keeps together: a value of a few characters (a
// price, an amount, a date) is one piece with its label; a longer one, a stored text, starts on
// its label's line and may break further on.
QString labelled(const QString& label, const QString& value)
{
    constexpr qsizetype SHORT_VALUE = 24;
    // The length is the value's alone, in UTF-16 units and without the label: "2024-05-01 09:30"
    // has 16 and becomes one piece with its label.
    if (value.size() <= SHORT_VALUE) {
        return unbreakable(label + QLatin1Char(' ') + value);
    }
    // The value goes in as it is, so its own blanks remain places to break; only the blank after
    // the label is fixed.
    return unbreakable(label) + QChar(QChar::Nbsp) + value;
}

// "L1 5.20, L2 2.10": each leg's mark stays with its leg; the list breaks between legs.
QString marks_list(const QString& marks)
{
    QStringList parts = marks.split(QStringLiteral(", "));
    for (QString& part : parts) {
        part = unbreakable(part);
    }
    // The separator is put back with an ordinary blank, which is what leaves a place to break
    // between two legs.
    return parts.join(QStringLiteral(", "));
}

QString html_lines(const QString& text)
{
    // Escaping comes first: done after the replacement it would turn the inserted breaks into
    // visible text. "a<b", a line feed and "c" become "a&lt;b<br>c".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return escaped;
}

}  // namespace

// The card has to be built before the connections at the end, since build_trade_card creates the
// four action buttons that they use; until then those members are null.
JournalDetailPane::JournalDetailPane(const UiSettings* ui_settings, double scale, QWidget* parent) : QWidget(parent)
{
    setMinimumWidth(scaled_px(570, scale));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled_px(8, scale));
    layout->addWidget(build_trade_card(scale));

    market_view_ = new market::ShareEntryMarketWidget(this, ui_settings, false);
    market_view_->setMinimumHeight(scaled_px(150, scale));
    market_view_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(market_view_);
    auto* market_btn_row = new QHBoxLayout();
    market_btn_row->addStretch(1);
    market_view_btn_ = secondary_button(QStringLiteral("View"), this);
    market_view_btn_->setEnabled(false);
    market_btn_row->addWidget(market_view_btn_);
    layout->addLayout(market_btn_row);
    layout->addWidget(plain_label(QStringLiteral("Entry Snapshot"), "sectionLabel", this));
    snapshot_browser_ = new QTextBrowser(this);
    snapshot_browser_->setMinimumHeight(scaled_px(126, scale));
    layout->addWidget(snapshot_browser_);
    layout->addWidget(plain_label(QStringLiteral("Thesis & Notes"), "sectionLabel", this));
    notes_browser_ = new QTextBrowser(this);
    notes_browser_->setMinimumHeight(scaled_px(132, scale));
    layout->addWidget(notes_browser_);

    connect(market_view_btn_, &QPushButton::clicked, this, &JournalDetailPane::market_view_requested);
    const std::pair<QPushButton*, Action> actions[] = {{add_entry_btn_, Action::JournalEntry},
                                                       {stock_txn_btn_, Action::StockTransaction},
                                                       {add_leg_btn_, Action::AddOptionLeg},
                                                       {close_leg_btn_, Action::CloseOptionLeg}};
    for (const auto& [button, action] : actions) {
        // The init-capture copies the action into each lambda: a structured binding cannot be
        // captured by name before C++20, and a reference would dangle once the loop is over.
        connect(button, &QPushButton::clicked, this, [this, action = action] { emit action_requested(action); });
    }
}

// Creates the card and also sets the headline, summary, progress and action button members; the
// caller only has to place the returned frame in its layout.
QWidget* JournalDetailPane::build_trade_card(double scale)
{
    auto* trade_card = new QFrame(this);
    trade_card->setObjectName(QStringLiteral("detailCard"));
    auto* card_layout = new QVBoxLayout(trade_card);
    card_layout->setContentsMargins(scaled_px(12, scale), scaled_px(10, scale), scaled_px(12, scale),
                                    scaled_px(10, scale));
    card_layout->setSpacing(scaled_px(4, scale));
    headline_ = elided_label(QStringLiteral("Select a trade to review."), "sectionLabel", trade_card);
    summary_ = plain_label(QString(), "subtitleLabel", trade_card, true);
    shared::let_wrapped_label_shrink(summary_);
    progress_ = plain_label(QString(), "metricLabel", trade_card, true);
    shared::let_wrapped_label_shrink(progress_);
    card_layout->addWidget(headline_);
    card_layout->addWidget(summary_);
    card_layout->addWidget(progress_);
    auto* action_row = new QHBoxLayout();
    action_row->setSpacing(scaled_px(6, scale));
    add_entry_btn_ = secondary_button(QStringLiteral("Journal"), trade_card);
    stock_txn_btn_ = secondary_button(QStringLiteral("Buy/Sell Stock"), trade_card);
    add_leg_btn_ = secondary_button(QStringLiteral("Add Leg"), trade_card);
    close_leg_btn_ = secondary_button(QStringLiteral("Close Leg"), trade_card);
    for (QPushButton* b : {add_entry_btn_, stock_txn_btn_, add_leg_btn_, close_leg_btn_}) {
        // No trade is shown yet; enable_actions turns on the ones a trade allows.
        b->setEnabled(false);
        action_row->addWidget(b);
    }
    action_row->addStretch(1);
    card_layout->addLayout(action_row);
    return trade_card;
}

void JournalDetailPane::set_quote_client(std::shared_ptr<quote::QuoteClient> client)
{
    market_view_->set_quote_client(std::move(client));
}

// Without a default case the compiler can warn when a new Action is left out here. Such an action
// also needs its pair in the constructor's list and its rule in enable_actions. A value outside
// the enumeration gives null.
QPushButton* JournalDetailPane::action_button(Action action) const
{
    switch (action) {
    case Action::JournalEntry:
        return add_entry_btn_;
    case Action::StockTransaction:
        return stock_txn_btn_;
    case Action::AddOptionLeg:
        return add_leg_btn_;
    case Action::CloseOptionLeg:
        return close_leg_btn_;
    }
    return nullptr;
}

// Sets all four buttons anew on each call, so nothing carries over from the trade shown before;
// null disables them all. An option trade with one closed and one open leg gets "Journal", "Add
// Leg" and "Close Leg"; once both legs are closed, "Close Leg" goes off and "Add Leg" stays.
void JournalDetailPane::enable_actions(const TradeRecord* trade)
{
    add_entry_btn_->setEnabled(trade != nullptr);
    stock_txn_btn_->setEnabled(trade != nullptr && trade->is_stock());
    add_leg_btn_->setEnabled(trade != nullptr && trade->is_option());
    bool open_leg = false;
    if (trade != nullptr) {
        for (const trade::OptionLegRecord& leg : trade->option_legs) {
            if (leg.is_open()) {
                open_leg = true;
                break;
            }
        }
    }
    close_leg_btn_->setEnabled(trade != nullptr && trade->is_option() && open_leg);
}

void JournalDetailPane::show_trade(const TradeRecord& trade)
{
    using namespace journal;
    market_view_->set_symbol(trade.symbol);
    market_view_btn_->setEnabled(true);
    enable_actions(&trade);
    const QString bullet = QStringLiteral(" \u2022 ");
    headline_->setText(trade.symbol + bullet + trade.strategy_label() + bullet + status_label(trade.status));
    QString opened = trade.opened_at;
    // A stamp such as "2024-05-01T09:30:00" reads "2024-05-01 09:30" below, where the first 16
    // characters are kept and the seconds fall away.
    opened.replace(QLatin1Char('T'), QLatin1Char(' '));
    const QString separator = QStringLiteral("  |  ");
    // Short values are glued to their labels, so the line wraps at the ordinary blanks of the
    // separators, or inside the company name, which has no label.
    summary_->setText(
        labelled(QStringLiteral("Opened"), opened.left(16)) + separator +
        labelled(QStringLiteral("Entry spot"),
                 fmt_price(base::safe_float(base::json_member(trade.entry_snapshot, "spot_price")))) +
        separator +
        labelled(QStringLiteral("Day move"), fmt_percent(base::json_member(trade.entry_snapshot, "move_today_pct"))) +
        separator + (trade.company_name.isEmpty() ? QStringLiteral("Company unavailable") : trade.company_name));
    snapshot_browser_->setHtml(snapshot_html_for_trade(trade));
    notes_browser_->setHtml(notes_html(trade));
    // This replaces whatever set_progress put there, so a caller with a progress text of its own
    // sets it after show_trade.
    progress_->setText(stored_progress_text(trade));
}

// The market view keeps its symbol as well; only the buttons that would act on a trade are turned
// off.
void JournalDetailPane::show_no_selection()
{
    market_view_btn_->setEnabled(false);
    enable_actions(nullptr);
}

void JournalDetailPane::show_empty(const QString& headline)
{
    headline_->setText(headline);
    summary_->clear();
    progress_->clear();
    snapshot_browser_->clear();
    notes_browser_->clear();
    market_view_->clear();
    market_view_btn_->setEnabled(false);
    enable_actions(nullptr);
}

// The text lasts until the next show_trade or show_empty; show_no_selection leaves it.
void JournalDetailPane::set_progress(const QString& text)
{
    progress_->setText(text);
}

QString JournalDetailPane::stored_progress_text(const TradeRecord& trade)
{
    using namespace journal;
    const CurrentAndPnl current = current_and_pnl(trade);
    const Json& as_of_value = base::json_member(trade.live_snapshot, "as_of");
    // A null time becomes an empty text, which leaves the "As of" piece out below.
    const QString as_of = as_of_value.is_null() ? QString() : base::json_to_text(as_of_value).trimmed();
    // Both have to be missing: with a P/L but no current value the line is still shown, the
    // missing text standing in for the value.
    if (current.text == MISSING_TEXT && !current.pnl) {
        return QStringLiteral("No current snapshot yet. Use Refresh Current when market data is available.");
    }
    const QString separator = QStringLiteral("  |  ");
    const QString pl = separator + labelled(QStringLiteral("P/L"), signed_money(current.pnl));
    const QString suffix = as_of.isEmpty() ? QString() : separator + labelled(QStringLiteral("As of"), as_of);
    if (trade.is_stock()) {
        return labelled(QStringLiteral("Stored current spot"), current.text) + pl + suffix;
    }
    // For options `current.text` serves only the test above, and the marks are listed leg by leg.
    // Two legs, "L1 5.20, L2 2.10", fit in labelled's short limit and stay in one piece; a third
    // such leg makes 25 characters, and the list may then break between legs.
    return labelled(QStringLiteral("Stored current marks"), marks_list(option_marks_text(trade))) + pl + suffix;
}

// The four thesis and notes headings are always there, with a dash for an empty value, while
// "Activity" appears only when the trade has entries.
QString JournalDetailPane::notes_html(const TradeRecord& trade)
{
    const QString dash = journal::MISSING_TEXT;
    QStringList tags;
    for (const QString& key : trade.thesis_tags) {
        tags << trade::thesis_label(key);
    }
    // The note stands in for a missing summary, so such a trade shows the same text under both
    // headings.
    const QString summary = !trade.thesis_summary.isEmpty() ? trade.thesis_summary : trade.thesis_notes;
    QStringList blocks;
    blocks << QStringLiteral("<b>Thesis Tags:</b> ") +
                  (tags.isEmpty() ? dash : tags.join(QStringLiteral(", ")).toHtmlEscaped());
    blocks << QStringLiteral("<b>Thesis Summary:</b> ") + (summary.isEmpty() ? dash : html_lines(summary));
    blocks << QStringLiteral("<b>Thesis Note:</b> ") +
                  (trade.thesis_notes.isEmpty() ? dash : html_lines(trade.thesis_notes));
    blocks << QStringLiteral("<b>Notes:</b><br>") + (trade.notes.isEmpty() ? dash : html_lines(trade.notes));
    if (!trade.journal_entries.empty()) {
        QStringList entries;
        const auto& all = trade.journal_entries;
        // Only the last twelve entries are listed, the last one first: of 15, `first` is 3 and the
        // loop runs from 14 down to 3. The test compares before it decrements, so with five
        // entries the unsigned index reaches 0 and the loop ends there without wrapping round.
        const size_t first = all.size() > 12 ? all.size() - 12 : 0;
        for (size_t i = all.size(); i-- > first;) {
            const trade::JournalEntryRecord& e = all[i];
            QString when = e.created_at.left(16);
            when.replace(QLatin1Char('T'), QLatin1Char(' '));
            QString title = e.title;
            // An entry without a title is headed by its kind, whose underscores become blanks
            // first so that the title casing sees separate words.
            if (title.isEmpty()) {
                title = e.kind;
                title.replace(QLatin1Char('_'), QLatin1Char(' '));
                title = journal::journal_title_case(title);
            }
            const QString note = html_lines(e.note);
            entries << QStringLiteral("<b>") + when.toHtmlEscaped() + QStringLiteral(" - ") + title.toHtmlEscaped() +
                           QStringLiteral("</b><br>") + (note.isEmpty() ? dash : note);
        }
        blocks << QStringLiteral("<b>Activity</b><br>") + entries.join(QStringLiteral("<br><br>"));
    }
    return blocks.join(QStringLiteral("<br><br>"));
}

}  // namespace kestrava
