/*
 * Edits one option leg through a card of Qt fields that serves as the only store of the leg's
 * values. set_record() and apply_contract() write into the fields, and to_record() builds a fresh
 * record from them. Edits of the fields, apart from the exit premium, end in refresh_summary(),
 * which reads the leg back, rewrites the summary line and emits changed(). The expiration lives in
 * the text field; the calendar picker only mirrors it, and a flag keeps the two from answering
 * each other.
 */
#include "kestrava/ui/entry/option_leg_editor.h"

#include <QDate>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "base/text_format.h"
#include "base/values.h"
#include "kestrava/entry/chain_contract.h"
#include "kestrava/entry/entry_cash_effect.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/kit/whole_text_line_edit.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/theme.h"
#include "shared/widgets/held_key_guard.h"

namespace kestrava {

using trade::OptionLegRecord;

namespace {

// Used for the picker's display, for parsing the typed text and for writing a picked date back, so
// that the three agree on one form.
const QString kIsoDate = QStringLiteral("yyyy-MM-dd");
// Grid column of the exit premium, counted from 0. It must match the place of the Exit entry in
// the columns table of build_ui(), or set_exit_visible() changes the stretch of another column.
constexpr int EXIT_COLUMN = 6;

// Raises the first letter only and leaves the rest as it is: "buy" gives "Buy", and an empty text
// stays empty.
QString capitalized(const QString& text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// The lowest value, 0, doubles as "no entry premium": to_record() leaves the entry price out at 0.
QDoubleSpinBox* premium_spin(QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(0.0, 100000.0);
    spin->setDecimals(4);
    spin->setSingleStep(0.05);
    return spin;
}

// A finite real from a contract value (numbers and numeric text); none otherwise.
std::optional<double> finite_number(const Json& value)
{
    // Numeric text may spell NaN or infinity, so a successful conversion alone is not enough for a
    // spin box.
    const auto number = base::json_to_float(value);
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

// build_ui() has to come first, since set_record() writes into the widgets it makes. Without a
// leg, a default record goes through the same path, which replaces an empty side or right by buy
// or call and lifts the contracts to at least 1.
OptionLegEditor::OptionLegEditor(const std::optional<OptionLegRecord>& leg, const shared::UiSettings& ui_settings,
                                 QWidget* parent)
    : QFrame(parent), ui_(ui_settings)
{
    setObjectName(QStringLiteral("detailCard"));
    build_ui();
    set_record(leg.value_or(OptionLegRecord{}));
}

void OptionLegEditor::build_ui()
{
    const double scale = ui_scale_of(ui_);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(scaled_px(8, scale), scaled_px(6, scale), scaled_px(8, scale), scaled_px(6, scale));
    root->setSpacing(scaled_px(5, scale));

    title_lbl_ = new QLabel(QStringLiteral("Leg"), this);
    title_lbl_->setObjectName(QStringLiteral("sectionLabel"));
    advice_lbl_ = new QLabel(QString(), this);
    advice_lbl_->setObjectName(QStringLiteral("subtitleLabel"));
    advice_lbl_->setWordWrap(true);
    // Plain text is forced because a label otherwise guesses the format and could render a text
    // with tags as markup. The summary label below needs it too, as it repeats the typed
    // expiration.
    advice_lbl_->setTextFormat(Qt::PlainText);
    summary_lbl_ = new QLabel(QString(), this);
    summary_lbl_->setObjectName(QStringLiteral("subtitleLabel"));
    summary_lbl_->setWordWrap(true);
    summary_lbl_->setTextFormat(Qt::PlainText);
    chain_btn_ = new QPushButton(QStringLiteral("Find"), this);
    chain_btn_->setToolTip(QStringLiteral("Find a contract from the option chain."));
    chain_btn_->setProperty("kind", QStringLiteral("secondary"));
    remove_btn_ = new QPushButton(QStringLiteral("Remove"), this);
    remove_btn_->setProperty("kind", QStringLiteral("ghost"));

    auto* header = new QHBoxLayout();
    header->setSpacing(scaled_px(6, scale));
    header->addWidget(title_lbl_);
    header->addWidget(advice_lbl_);
    header->addWidget(summary_lbl_, 1);
    header->addWidget(chain_btn_);
    header->addWidget(remove_btn_);
    root->addLayout(header);

    // The lower-case words are the ones set_record() selects by and to_record() falls back on, so
    // both methods change with them.
    side_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Buy"), QStringLiteral("buy")), Choice(QStringLiteral("Sell"), QStringLiteral("sell"))},
        this);
    contracts_spin_ = new QSpinBox(this);
    // The spin box clamps whatever it is given into this range, so a record's larger count is
    // shown as 10000.
    contracts_spin_->setRange(1, 10000);
    contracts_spin_->setValue(1);
    right_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Call"), QStringLiteral("call")), Choice(QStringLiteral("Put"), QStringLiteral("put"))},
        this);
    strike_spin_ = new QDoubleSpinBox(this);
    // A strike of 0 is what an unset leg shows; the summary then prints "strike?" instead of a
    // number.
    strike_spin_->setRange(0.0, 1000000.0);
    strike_spin_->setDecimals(4);
    strike_spin_->setSingleStep(1.0);

    auto* expiration_row = new QWidget(this);
    auto* expiration_layout = new QHBoxLayout(expiration_row);
    expiration_layout->setContentsMargins(0, 0, 0, 0);
    expiration_layout->setSpacing(scaled_px(4, scale));
    // Never narrower than a whole ISO date: the picker beside it cannot squeeze it to a few letters.
    expiration_edit_ = new WholeTextLineEdit(expiration_row, QStringLiteral("0000-00-00"));
    expiration_edit_->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    expiration_picker_ = new QDateTimeEdit(expiration_row);
    expiration_picker_->setCalendarPopup(true);
    expiration_picker_->setDisplayFormat(kIsoDate);
    // Set before the signals are connected below, so today's date stays in the picker and is not
    // copied into the empty expiration text.
    expiration_picker_->setDate(QDate::currentDate());
    expiration_picker_->setFixedWidth(scaled_px(128, scale));
    expiration_layout->addWidget(expiration_edit_, 1);
    expiration_layout->addWidget(expiration_picker_);

    entry_price_spin_ = premium_spin(this);
    exit_price_spin_ = premium_spin(this);
    exit_price_lbl_ = new QLabel(QStringLiteral("Exit"), this);

    auto* grid = new QGridLayout();
    fields_grid_ = grid;
    grid->setHorizontalSpacing(scaled_px(7, scale));
    grid->setVerticalSpacing(scaled_px(4, scale));
    // One entry per column, captions in grid row 0 and controls in row 1. The position in this
    // table is the column number, so an entry put before Exit moves it away from EXIT_COLUMN.
    const struct {
        QWidget* caption;
        QWidget* control;
        int stretch;
    } columns[] = {
        {new QLabel(QStringLiteral("Action"), this), side_buttons_, 2},
        {new QLabel(QStringLiteral("Contracts"), this), contracts_spin_, 1},
        {new QLabel(QStringLiteral("Type"), this), right_buttons_, 2},
        {new QLabel(QStringLiteral("Strike"), this), strike_spin_, 1},
        {new QLabel(QStringLiteral("Expiration"), this), expiration_row, 1},
        {new QLabel(QStringLiteral("Entry"), this), entry_price_spin_, 1},
        {exit_price_lbl_, exit_price_spin_, 1},
    };
    int column = 0;
    for (const auto& c : columns) {
        grid->addWidget(c.caption, 0, column);
        grid->addWidget(c.control, 1, column);
        grid->setColumnStretch(column, c.stretch);
        ++column;
    }
    root->addLayout(grid);

    // The card passes itself along, so that an owner of several cards can tell which one asks; it
    // neither removes itself nor opens the browser.
    connect(remove_btn_, &QPushButton::clicked, this, [this] { emit remove_requested(this); });
    connect(chain_btn_, &QPushButton::clicked, this, [this] { emit chain_requested(this); });
    shared::ignore_held_return(chain_btn_);  // it opens the chain browser
    connect(side_buttons_, &ChoiceButtonGroup::selection_changed, this, &OptionLegEditor::refresh_summary);
    connect(contracts_spin_, &QSpinBox::valueChanged, this, &OptionLegEditor::refresh_summary);
    connect(right_buttons_, &ChoiceButtonGroup::selection_changed, this, &OptionLegEditor::refresh_summary);
    connect(strike_spin_, &QDoubleSpinBox::valueChanged, this, &OptionLegEditor::refresh_summary);
    connect(expiration_edit_, &QLineEdit::textChanged, this, &OptionLegEditor::on_expiration_text_changed);
    connect(expiration_picker_, &QDateTimeEdit::dateChanged, this, &OptionLegEditor::on_expiration_picker_changed);
    // The exit premium has no such connection: the summary is built without it, so editing it
    // alone does not emit changed().
    connect(entry_price_spin_, &QDoubleSpinBox::valueChanged, this, &OptionLegEditor::refresh_summary);
}

void OptionLegEditor::set_title(const QString& text)
{
    title_lbl_->setText(text);
}

// An empty theme name counts as dark_graphite when the colours are chosen. They are fixed at this
// call, from the settings copied when the card was made.
void OptionLegEditor::set_advice_text(const QString& text, bool warning)
{
    advice_lbl_->setText(text.trimmed());
    const bool dark = shared::is_dark_theme(ui_.theme.isEmpty() ? QStringLiteral("dark_graphite") : ui_.theme);
    QString background;
    QString border;
    if (dark) {
        background = warning ? QStringLiteral("#3a2d1f") : QStringLiteral("#1f3328");
        border = warning ? QStringLiteral("#7a5a32") : QStringLiteral("#3f6b50");
    } else {
        background = warning ? QStringLiteral("#fff2dd") : QStringLiteral("#e7f6ea");
        border = warning ? QStringLiteral("#f3c27a") : QStringLiteral("#9fd3aa");
    }
    advice_lbl_->setStyleSheet(QStringLiteral("padding: 2px 6px; border-radius: 6px; background-color: ") + background +
                               QStringLiteral("; border: 1px solid ") + border + QStringLiteral(";"));
}

// Hiding keeps the exit value in its spin box. Whether it reaches the record depends on the
// include_exit argument of to_record(), not on visibility.
void OptionLegEditor::set_exit_visible(bool visible)
{
    exit_price_lbl_->setVisible(visible);
    exit_price_spin_->setVisible(visible);
    exit_price_spin_->setEnabled(visible);
    // A hidden column with a stretch would still take its share as a blank gap.
    fields_grid_->setColumnStretch(EXIT_COLUMN, visible ? 1 : 0);
}

// The setters below already trigger refresh_summary() for each field that changes, so changed()
// can be emitted several times for one record. The call at the end makes sure it is emitted even
// when no field changed.
void OptionLegEditor::set_record(const OptionLegRecord& leg)
{
    side_buttons_->set_current_value(leg.side.isEmpty() ? QStringLiteral("buy") : leg.side.toLower());
    right_buttons_->set_current_value(leg.right.isEmpty() ? QStringLiteral("call") : leg.right.toLower());
    contracts_spin_->setValue(std::max(1, leg.contracts));
    strike_spin_->setValue(std::isfinite(leg.strike) ? leg.strike : 0.0);
    expiration_edit_->setText(leg.expiration.trimmed());
    // A missing premium is shown as 0. For the entry price this survives the round trip, as
    // to_record() turns 0 into none again.
    const double entry = leg.entry_price.value_or(0.0);
    entry_price_spin_->setValue(std::isfinite(entry) ? entry : 0.0);
    const double exit = leg.exit_price.value_or(0.0);
    exit_price_spin_->setValue(std::isfinite(exit) ? exit : 0.0);
    refresh_summary();
}

// Side, contracts and exit premium stay as they are. A null right becomes call and a null
// expiration clears the text, whereas strike and premium are only overwritten by usable numbers.
// With right "PUT", strike 105 and entry_price 0, the card shows put and 105 and keeps its old
// premium.
void OptionLegEditor::apply_contract(const Json& contract)
{
    const Json& right_value = base::json_member(contract, "right");
    QString right = right_value.is_null() ? QString() : base::json_to_text(right_value).trimmed().toLower();
    right_buttons_->set_current_value(right.isEmpty() ? QStringLiteral("call") : right);

    if (const auto strike = finite_number(base::json_member(contract, "strike"))) {
        strike_spin_->setValue(*strike);
    }
    const Json& expiration = base::json_member(contract, "expiration");
    expiration_edit_->setText(expiration.is_null() ? QString() : base::json_to_text(expiration).trimmed());
    if (const auto entry = finite_number(base::json_member(contract, "entry_price")); entry && *entry > 0) {
        entry_price_spin_->setValue(*entry);
    }
    refresh_summary();
}

// Reads the fields without judging them: a strike of 0 or an unreal date goes into the record as
// it stands, and callers ask expiration_is_valid() separately.
OptionLegRecord OptionLegEditor::to_record(bool include_exit) const
{
    OptionLegRecord leg;
    const QString side = side_buttons_->current_value().trimmed().toLower();
    leg.side = side.isEmpty() ? QStringLiteral("buy") : side;
    leg.contracts = std::max(1, contracts_spin_->value());
    const QString right = right_buttons_->current_value().trimmed().toLower();
    leg.right = right.isEmpty() ? QStringLiteral("call") : right;
    leg.strike = strike_spin_->value();
    leg.expiration = expiration_edit_->text().trimmed();
    if (entry_price_spin_->value() > 0) {
        leg.entry_price = entry_price_spin_->value();
    }
    // Unlike the entry price, an exit of 0 is kept, so a leg that was closed for nothing differs
    // from one without an exit.
    if (include_exit) {
        leg.exit_price = exit_price_spin_->value();
    }
    return leg;
}

bool OptionLegEditor::expiration_is_valid() const
{
    const QString text = expiration_edit_->text().trimmed();
    return text.isEmpty() || is_expiration_date_text(text);
}

// The picker and the mark are updated before refresh_summary() emits changed(), so listeners find
// the whole card in step.
void OptionLegEditor::on_expiration_text_changed(const QString& text)
{
    sync_expiration_picker(text.trimmed());
    show_expiration_validity();
    refresh_summary();
}

void OptionLegEditor::sync_expiration_picker(const QString& text)
{
    // A half-typed text such as "2025-01" does not parse, and the picker then keeps its last date.
    const QDate parsed = QDate::fromString(text, kIsoDate);
    if (!parsed.isValid()) {
        return;
    }
    // setDate() emits dateChanged before it returns. Without the flag the picker would write its
    // date back while the user types, for instance dropping a space typed around the date.
    syncing_expiration_picker_ = true;
    expiration_picker_->setDate(parsed);
    syncing_expiration_picker_ = false;
}

void OptionLegEditor::on_expiration_picker_changed(const QDate& date)
{
    if (syncing_expiration_picker_) {
        return;
    }
    // The new text runs through on_expiration_text_changed(), which updates the mark and the
    // summary, so nothing more is needed here.
    expiration_edit_->setText(date.toString(kIsoDate));
}

// A leg is settled by its expiration date, so a text such as "Jan 17" is flagged where it is typed.
void OptionLegEditor::show_expiration_validity()
{
    if (expiration_is_valid()) {
        // Clearing the widget's own style sheet gives it back the inherited look.
        expiration_edit_->setStyleSheet(QString());
        expiration_edit_->setToolTip(QString());
        expiration_edit_->setProperty("invalid", false);
    } else {
        expiration_edit_->setStyleSheet(QStringLiteral("border: 1px solid #c53030;"));
        expiration_edit_->setToolTip(QStringLiteral("Use the YYYY-MM-DD form, for example 2025-01-17."));
        expiration_edit_->setProperty("invalid", true);
    }
}

// Gaps are shown as such: a fresh leg reads "Buy 1 Call strike? exp expiration?", followed by a
// cash effect only if one can be worked out.
void OptionLegEditor::refresh_summary()
{
    const OptionLegRecord leg = to_record(false);
    const QString strike =
        leg.strike > 0 ? QString::fromStdString(base::format_g(leg.strike, 6)) : QStringLiteral("strike?");
    const QString expiration = leg.expiration.isEmpty() ? QStringLiteral("expiration?") : leg.expiration;
    const QString entry = leg.entry_price
                              ? QStringLiteral(" @ ") + QString::fromStdString(fmt::format("{:.2f}", *leg.entry_price))
                              : QString();
    const auto cash = option_leg_entry_cash_effect(leg);
    const QString cash_text = cash ? QStringLiteral(" | ") + fmt_debit_credit(cash) : QString();
    summary_lbl_->setText(capitalized(leg.side) + QLatin1Char(' ') + QString::number(leg.contracts) + QLatin1Char(' ') +
                          capitalized(leg.right) + QLatin1Char(' ') + strike + QStringLiteral(" exp ") + expiration +
                          entry + cash_text);
    emit changed();
}

}  // namespace kestrava
