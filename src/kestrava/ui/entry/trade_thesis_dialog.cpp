/*
 * Turns a thesis payload into form widgets, and the widgets back into a payload. Loading goes from
 * JSON through ThesisFields into the controls; fields() reads the controls back, and
 * build_summary() makes the sentence from them. Changes to the controls lead to
 * update_generated_summary, while typing in the text box leads to on_summary_edited. Two flags
 * keep these paths apart: syncing_summary_ marks text written by the code, and
 * summary_manually_edited_ protects text written by the user. The constructor builds the widgets
 * first, then connects them, and loads the payload last.
 */
#include "kestrava/ui/entry/trade_thesis_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/app_style.h"
#include "shared/widgets/dialog_buttons.h"
#include "shared/widgets/fit_scroll_area.h"
#include "shared/widgets/window_screen_guard.h"
#include "trade/thesis_tags.h"

namespace kestrava {

namespace {

const QString kAutoStatus = QStringLiteral("Auto-updating from setup fields.");
const QString kCustomStatus = QStringLiteral("Custom thesis text. Use Regenerate Text to rebuild it from the fields.");

// The same 0 to 1000 range and two decimals serve both units, so switching between % and $ leaves
// the number unchanged.
QDoubleSpinBox* move_spin(QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(0.0, 1000.0);
    spin->setDecimals(2);
    return spin;
}

// The least value is one day, so a loaded 0 shows, and is later read back, as 1.
QSpinBox* day_spin(QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(1, 3650);
    spin->setSingleStep(1);
    return spin;
}

}  // namespace

// A scale that is zero, negative, NaN or infinite falls back to 1.0; NaN fails the first test
// because comparing it with 0.0 is false. A payload that is not an object is treated as an empty
// one.
TradeThesisDialog::TradeThesisDialog(const Json& payload, QWidget* parent, double scale)
    : QDialog(parent), payload_(payload.is_object() ? payload : Json::object()),
      scale_((scale > 0.0 && std::isfinite(scale)) ? scale : 1.0)
{
    setWindowTitle(QStringLiteral("Trade Thesis Builder"));
    const auto px = [this](int n) { return shared::scaled_px(n, scale_); };

    // The form scrolls, so the buttons stay reachable on small screens.
    auto* outer = new QVBoxLayout(this);
    auto* content = new QWidget(this);
    scroll_ = shared::make_fit_scroll_area(content, this, "thesisScroll");
    outer->addWidget(scroll_, 1);
    auto* root = new QVBoxLayout(content);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(px(10));

    auto* intro = new QLabel(
        QStringLiteral(
            "Build a structured thesis, review the generated text, then edit it if the trade needs more nuance."),
        content);
    intro->setWordWrap(true);
    root->addWidget(intro);

    auto* setup = new QGroupBox(QStringLiteral("Setup Structure"), content);
    auto* form = new QFormLayout(setup);
    ChoiceButtonOptions four_columns;
    four_columns.columns = 4;
    four_columns.min_height = px(30);
    direction_buttons_ =
        new ChoiceButtonGroup({"Bullish", "Bearish", "Neutral / Range", "Volatile / Big Move"}, setup, four_columns);
    form->addRow(QStringLiteral("Direction"), direction_buttons_);

    auto* move_row = new QHBoxLayout();
    move_low_spin_ = move_spin(setup);
    move_high_spin_ = move_spin(setup);
    ChoiceButtonOptions one_row;
    one_row.min_height = px(30);
    move_unit_buttons_ = new ChoiceButtonGroup({"%", "$"}, setup, one_row);
    move_row->addWidget(new QLabel(QStringLiteral("Low"), setup));
    move_row->addWidget(move_low_spin_);
    move_row->addWidget(new QLabel(QStringLiteral("High"), setup));
    move_row->addWidget(move_high_spin_);
    move_row->addWidget(move_unit_buttons_);
    form->addRow(QStringLiteral("Expected Move"), move_row);

    auto* timeline_row = new QHBoxLayout();
    timeline_low_label_ = new QLabel(QStringLiteral("Min Days"), setup);
    timeline_low_spin_ = day_spin(setup);
    timeline_high_label_ = new QLabel(QStringLiteral("Max Days"), setup);
    timeline_high_spin_ = day_spin(setup);
    timeline_row->addWidget(timeline_low_label_);
    timeline_row->addWidget(timeline_low_spin_);
    timeline_row->addWidget(timeline_high_label_);
    timeline_row->addWidget(timeline_high_spin_);
    form->addRow(QStringLiteral("Timeline"), timeline_row);

    timeline_mode_buttons_ =
        new ChoiceButtonGroup({Choice(QStringLiteral("Day Range"), QStringLiteral("range")),
                               Choice(QStringLiteral("Undetermined"), QStringLiteral("undetermined")),
                               Choice(QStringLiteral("Long-Hold"), QStringLiteral("long_hold"))},
                              setup, one_row);
    // The handler ends up writing to summary_edit_ and summary_status_lbl_, which are created
    // further down. The mode must not be changed in code before they exist; the same holds for the
    // tag buttons.
    connect(timeline_mode_buttons_, &ChoiceButtonGroup::selection_changed, this,
            [this](const QString&) { on_timeline_mode_changed(); });
    form->addRow(QString(), timeline_mode_buttons_);
    root->addWidget(setup);

    auto* tags_box = new QGroupBox(QStringLiteral("Quick Thesis Tags"), content);
    auto* tags_grid = new QGridLayout(tags_box);
    tags_grid->setContentsMargins(px(10), px(10), px(10), px(10));
    tags_grid->setHorizontalSpacing(px(12));
    tags_grid->setVerticalSpacing(px(8));
    int index = 0;
    for (const auto& tag : trade::THESIS_TAGS) {
        auto* button = new QPushButton(QString::fromLatin1(tag.label), tags_box);
        button->setCheckable(true);
        button->setProperty("kind", QStringLiteral("secondary"));
        button->setMinimumHeight(px(30));
        connect(button, &QPushButton::toggled, this, [this] { update_generated_summary(); });
        // Tags fill the grid three to a row: index 4 lands in row 1, column 1.
        tags_grid->addWidget(button, index / 3, index % 3);
        thesis_buttons_[QString::fromLatin1(tag.key)] = button;
        ++index;
    }
    root->addWidget(tags_box);

    auto* note_box = new QGroupBox(QStringLiteral("Catalyst / Invalidation Note"), content);
    auto* note_layout = new QVBoxLayout(note_box);
    note_edit_ = new QTextEdit(note_box);
    note_edit_->setAcceptRichText(false);
    note_edit_->setPlaceholderText(
        QStringLiteral("Optional catalyst, invalidation, risk note, or what would make you exit early."));
    note_edit_->setMinimumHeight(px(76));
    note_layout->addWidget(note_edit_);
    root->addWidget(note_box);

    auto* text_box = new QGroupBox(QStringLiteral("Thesis Text"), content);
    auto* text_layout = new QVBoxLayout(text_box);
    auto* text_header = new QHBoxLayout();
    summary_status_lbl_ = new QLabel(kAutoStatus, text_box);
    summary_status_lbl_->setObjectName(QStringLiteral("subtitleLabel"));
    regenerate_btn_ = new QPushButton(QStringLiteral("Regenerate Text"), text_box);
    regenerate_btn_->setProperty("kind", QStringLiteral("secondary"));
    connect(regenerate_btn_, &QPushButton::clicked, this, &TradeThesisDialog::regenerate_summary);
    text_header->addWidget(summary_status_lbl_, 1);
    text_header->addWidget(regenerate_btn_);
    text_layout->addLayout(text_header);
    summary_edit_ = new QTextEdit(text_box);
    summary_edit_->setAcceptRichText(false);
    summary_edit_->setPlaceholderText(
        QStringLiteral("Generated thesis text will appear here. You can edit it before saving."));
    summary_edit_->setMinimumHeight(px(120));
    text_layout->addWidget(summary_edit_);
    root->addWidget(text_box, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    shared::drop_button_icons(buttons);
    // Only the caption changes; the button keeps its Ok role, so a click still emits accepted and
    // closes the dialog with QDialog::Accepted.
    use_btn_ = buttons->button(QDialogButtonBox::Ok);
    use_btn_->setText(QStringLiteral("Use Thesis"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // Sizing waits until the form is complete because preferred_size() measures it. The clamp
    // follows, since the wanted width may exceed the screen.
    resize(preferred_size());
    shared::clamp_top_level_widget_to_screen(this);

    // The lambda takes no arguments, so it can serve signals that carry different types. It does
    // not force a rebuild, so changing a field leaves hand-edited text in place.
    auto regenerate = [this] { update_generated_summary(); };
    connect(direction_buttons_, &ChoiceButtonGroup::selection_changed, this, regenerate);
    connect(move_low_spin_, &QDoubleSpinBox::valueChanged, this, regenerate);
    connect(move_high_spin_, &QDoubleSpinBox::valueChanged, this, regenerate);
    connect(move_unit_buttons_, &ChoiceButtonGroup::selection_changed, this, regenerate);
    connect(timeline_low_spin_, &QSpinBox::valueChanged, this, regenerate);
    connect(timeline_high_spin_, &QSpinBox::valueChanged, this, regenerate);
    connect(note_edit_, &QTextEdit::textChanged, this, regenerate);
    connect(summary_edit_, &QTextEdit::textChanged, this, &TradeThesisDialog::on_summary_edited);

    // The connections are already live, so setting fields during the load can regenerate the text.
    // That does no harm: the edited flag is still false, and load_payload puts the saved text in
    // after the fields.
    load_payload();
    if (summary_edit_->toPlainText().trimmed().isEmpty()) {
        update_generated_summary(true);
    } else {
        refresh_summary_status();
    }
}

// Only the width looks at the form, as missing height is covered by vertical scrolling. For
// example, a form at least 800 wide with margins of 9 and 9, a 14 wide scroll bar and a frame of 1
// needs 800 + 18 + 14 + 2 = 834, which wins over a base width of 760.
QSize TradeThesisDialog::preferred_size() const
{
    // The form's buttons grow with the UI size; at the base width they would need sideways
    // scrolling, so the window asks for the form's whole width (the screen clamp still applies).
    ensurePolished();  // the style sheet's fonts decide the buttons' widths
    const QMargins m = layout()->contentsMargins();
    // Room for the vertical scroll bar is counted even when it is hidden; otherwise its appearance
    // would narrow the view and force sideways scrolling.
    const int scroll_bar = scroll_->verticalScrollBar()->sizeHint().width();
    const int form =
        scroll_->widget()->minimumSizeHint().width() + m.left() + m.right() + scroll_bar + 2 * scroll_->frameWidth();
    return {std::max(shared::scaled_px(760, scale_), form), shared::scaled_px(660, scale_)};
}

// Returns null for a key without a button, so callers must check the result.
QPushButton* TradeThesisDialog::tag_button(const QString& key) const
{
    const auto it = thesis_buttons_.find(key);
    return it == thesis_buttons_.end() ? nullptr : it->second;
}

// The order matters: fields first, then the saved text, then the comparison. Field changes may
// rewrite the text box, and build_summary() reads the widgets, so it gives the right sentence only
// once they are all set.
void TradeThesisDialog::load_payload()
{
    const ThesisFields loaded = thesis_fields_from_payload(payload_);
    direction_buttons_->set_current_value(loaded.direction);
    // The spin boxes clamp and round what they are given: a stored 1500 becomes 1000, and the
    // sentence and the new payload then use 1000.
    move_low_spin_->setValue(loaded.move_low);
    move_high_spin_->setValue(loaded.move_high);
    move_unit_buttons_->set_current_value(loaded.move_unit);
    timeline_low_spin_->setValue(loaded.timeline_low_days);
    timeline_high_spin_->setValue(loaded.timeline_high_days);
    timeline_mode_buttons_->set_current_value(loaded.timeline_mode);
    // Called directly so that the day inputs match the mode even if setting it emitted no signal,
    // for example because the mode did not change.
    refresh_timeline_controls();
    note_edit_->setPlainText(loaded.note);
    // Walks the buttons rather than the loaded tags, so buttons not named in the payload are
    // switched off. A loaded tag without a button is ignored and will be missing from the next
    // payload.
    for (const auto& [key, button] : thesis_buttons_) {
        button->setChecked(loaded.tags.contains(key));
    }
    const QString saved = thesis_saved_summary(payload_);
    if (!saved.isEmpty()) {
        set_summary_text(saved);
        // Saved text equal to the generated sentence keeps following the fields; different text
        // counts as custom and is kept until the user regenerates it.
        summary_manually_edited_ = saved != build_summary();
        refresh_summary_status();
    }
}

// The day counts are read in each timeline mode, even while their inputs are disabled, so
// consumers must look at timeline_mode before relying on them.
ThesisFields TradeThesisDialog::fields() const
{
    ThesisFields f;
    f.direction = direction_buttons_->current_value().trimmed();
    f.move_low = move_low_spin_->value();
    f.move_high = move_high_spin_->value();
    f.move_unit = move_unit_buttons_->current_value().trimmed();
    f.timeline_mode = selected_timeline_mode();
    f.timeline_low_days = timeline_low_spin_->value();
    f.timeline_high_days = timeline_high_spin_->value();
    // Going through the tag table gives the tags in table order; iterating the map would give them
    // sorted by key.
    for (const auto& tag : trade::THESIS_TAGS) {
        const QString key = QString::fromLatin1(tag.key);
        if (QPushButton* button = tag_button(key); button && button->isChecked()) {
            f.tags << key;
        }
    }
    f.note = note_edit_->toPlainText().trimmed();
    return f;
}

QString TradeThesisDialog::build_summary() const
{
    return build_thesis_summary(fields());
}

// Text that is blank after trimming is replaced by the generated sentence, so emptying the box and
// pressing "Use Thesis" still stores that sentence.
Json TradeThesisDialog::thesis_payload() const
{
    const QString text = summary_edit_->toPlainText().trimmed();
    return thesis_payload_json(fields(), text.isEmpty() ? build_summary() : text);
}

QString TradeThesisDialog::selected_timeline_mode() const
{
    const QString mode = timeline_mode_buttons_->current_value();
    return mode.isEmpty() ? QStringLiteral("range") : mode;
}

// The inputs are disabled, not cleared, so a range of 5 to 20 days is still there when the user
// switches to another mode and back.
void TradeThesisDialog::refresh_timeline_controls()
{
    const bool range = selected_timeline_mode() == QLatin1String("range");
    // The list type is spelled out because labels and spin boxes have different pointer types,
    // from which no common type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{timeline_low_label_, timeline_low_spin_, timeline_high_label_,
                                                      timeline_high_spin_}) {
        w->setEnabled(range);
    }
}

void TradeThesisDialog::on_timeline_mode_changed()
{
    refresh_timeline_controls();
    update_generated_summary();
}

// setPlainText emits textChanged before it returns, and the flag makes on_summary_edited skip that
// signal. Writing to summary_edit_ elsewhere without the flag would count as a user's edit. The
// call also resets the box's undo history, so replaced text cannot be brought back with undo.
void TradeThesisDialog::set_summary_text(const QString& text)
{
    syncing_summary_ = true;
    summary_edit_->setPlainText(text);
    syncing_summary_ = false;
}

void TradeThesisDialog::refresh_summary_status()
{
    summary_status_lbl_->setText(summary_manually_edited_ ? kCustomStatus : kAutoStatus);
}

// Without force, custom text survives: after a hand edit, raising the low move from 5 to 6 changes
// fields() but not the text. With force the text is rebuilt and the edited flag cleared, so it
// follows the fields again.
void TradeThesisDialog::update_generated_summary(bool force)
{
    if (force || !summary_manually_edited_) {
        summary_manually_edited_ = false;
        set_summary_text(build_summary());
    }
    refresh_summary_status();
}

void TradeThesisDialog::regenerate_summary()
{
    summary_manually_edited_ = false;
    update_generated_summary(true);
}

// The comparison ignores outer whitespace, so adding a trailing space to the generated sentence
// does not make it custom, and the next field change overwrites it. Emptying the box does count as
// an edit when the generated sentence is not empty, so the box then stays empty while fields
// change.
void TradeThesisDialog::on_summary_edited()
{
    if (syncing_summary_) {
        return;
    }
    summary_manually_edited_ = summary_edit_->toPlainText().trimmed() != build_summary();
    refresh_summary_status();
}

}  // namespace kestrava
