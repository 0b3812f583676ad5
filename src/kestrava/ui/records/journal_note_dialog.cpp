/*
 * Builds one journal entry about a trade from a type, a title and a text, next to the trade's
 * earlier entries. The type fills in the title until the user types a title, and the quick buttons
 * add their sentence to the text or take it out again. quick_buttons_ pairs each button with its
 * sentence and serves both the toggle handler and entry(). Saving runs through accept_entry(),
 * which refuses an empty text; entry() itself refuses nothing and reads the widgets as they stand,
 * so call it after acceptance.
 */
#include "kestrava/ui/records/journal_note_dialog.h"

#include "kestrava/records/record_texts.h"
#include "kestrava/ui/records/record_dialog_frame.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "shared/widgets/held_key_guard.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kestrava {

using namespace records;

// The list is built on the first call and shared from then on. No sentence should contain another:
// on_quick_toggled() searches the text for the sentence, so a shorter one would not be added while
// the longer one is there.
const std::vector<std::pair<QString, QString>>& JournalNoteDialog::quick_templates()
{
    static const std::vector<std::pair<QString, QString>> templates = {
        {QStringLiteral("Thesis Valid"), QStringLiteral("Thesis is still valid.")},
        {QStringLiteral("Thesis Changed"), QStringLiteral("Thesis has changed and needs adjustment.")},
        {QStringLiteral("Momentum Strong"), QStringLiteral("Momentum is still supporting the trade.")},
        {QStringLiteral("Momentum Fading"), QStringLiteral("Momentum is fading.")},
        {QStringLiteral("Risk Acceptable"), QStringLiteral("Current risk is still acceptable.")},
        {QStringLiteral("Reduce Risk"), QStringLiteral("Risk needs to be reduced.")},
        {QStringLiteral("Hold Plan"), QStringLiteral("Holding per the original plan.")},
        {QStringLiteral("Tighten Stop"), QStringLiteral("Stop or invalidation level should be tightened.")},
        {QStringLiteral("Watch Level"), QStringLiteral("Watching the key level before taking action.")},
        {QStringLiteral("No Action"), QStringLiteral("No action taken.")},
        {QStringLiteral("Emotion Check"), QStringLiteral("Emotional impulse noted; decision should stay plan-based.")},
        {QStringLiteral("Review Later"), QStringLiteral("Review again after the next market close.")},
    };
    return templates;
}

JournalNoteDialog::JournalNoteDialog(const trade::TradeRecord& trade, QWidget* parent, shared::UiPrompts prompts,
                                     double scale)
    : QDialog(parent), trade_(trade), prompts_(std::move(prompts))
{
    setWindowTitle(QStringLiteral("Journal - ") + trade_.symbol);
    auto frame = make_record_dialog_frame(this, QSize(760, 720), scale);
    auto* layout = frame.content;

    auto* previous_box = new QGroupBox(QStringLiteral("Previous Journal Entries"), this);
    auto* previous_layout = new QVBoxLayout(previous_box);
    previous_layout->setContentsMargins(10, 10, 10, 10);
    previous_browser_ = new QTextBrowser(this);
    previous_browser_->setObjectName(QStringLiteral("previousBrowser"));
    previous_browser_->setMinimumHeight(170);
    previous_browser_->setHtml(previous_entries_html(trade_));
    previous_layout->addWidget(previous_browser_);
    layout->addWidget(previous_box);

    auto* new_box = new QGroupBox(QStringLiteral("New Entry"), this);
    auto* form = new QFormLayout(new_box);
    entry_type_buttons_ = new ChoiceButtonGroup({Choice(QStringLiteral("Review"), QStringLiteral("review")),
                                                 Choice(QStringLiteral("Plan"), QStringLiteral("plan")),
                                                 Choice(QStringLiteral("Risk"), QStringLiteral("risk")),
                                                 Choice(QStringLiteral("Mistake"), QStringLiteral("mistake")),
                                                 Choice(QStringLiteral("Win"), QStringLiteral("win")),
                                                 Choice(QStringLiteral("Lesson"), QStringLiteral("lesson"))},
                                                this);
    entry_type_buttons_->setObjectName(QStringLiteral("entryTypeButtons"));
    title_edit_ = new QLineEdit(this);
    title_edit_->setObjectName(QStringLiteral("titleEdit"));
    title_edit_->setPlaceholderText(QStringLiteral("Review note, plan update, lesson..."));
    note_edit_ = new QTextEdit(this);
    note_edit_->setObjectName(QStringLiteral("noteEdit"));
    note_edit_->setAcceptRichText(false);
    note_edit_->setPlaceholderText(QStringLiteral("Use quick buttons below or write the journal entry manually."));
    note_edit_->setMinimumHeight(210);
    form->addRow(QStringLiteral("Type"), entry_type_buttons_);
    form->addRow(QStringLiteral("Title"), title_edit_);
    form->addRow(QStringLiteral("Entry"), note_edit_);
    layout->addWidget(new_box);

    auto* quick_box = new QGroupBox(QStringLiteral("Quick Build"), this);
    auto* grid = new QGridLayout(quick_box);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int index = 0;
    for (const auto& [label, sentence] : quick_templates()) {
        auto* button = new QPushButton(label, this);
        button->setCheckable(true);
        button->setProperty("kind", QStringLiteral("secondary"));
        button->setMinimumHeight(30);
        // Three buttons to a row: index 7 lands in row 2, column 1.
        grid->addWidget(button, index / 3, index % 3);
        quick_buttons_.emplace_back(button, sentence);
        connect(button, &QPushButton::toggled, this,
                [this, button](bool checked) { on_quick_toggled(button, checked); });
        ++index;
    }
    layout->addWidget(quick_box);

    frame.buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Save Journal Entry"));
    shared::ignore_held_return(frame.buttons->button(QDialogButtonBox::Ok));
    connect(frame.buttons, &QDialogButtonBox::accepted, this, &JournalNoteDialog::accept_entry);
    connect(frame.buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // textEdited reports typing only, not setText(). With textChanged, the title written by
    // sync_title_from_type() would count as a manual edit and stop following the type.
    connect(title_edit_, &QLineEdit::textEdited, this, [this](const QString&) { mark_title_edited(); });
    connect(entry_type_buttons_, &ChoiceButtonGroup::selection_changed, this,
            [this](const QString&) { sync_title_from_type(); });
    sync_title_from_type();
}

QString JournalNoteDialog::previous_entries_html(const trade::TradeRecord& trade)
{
    QStringList blocks;
    const auto& entries = trade.journal_entries;
    // Shows at most the last 12 entries, walking back from the end. With 20 entries first is 8,
    // and the loop shows positions 19 down to 8. Counting i one above the position keeps the
    // unsigned index from wrapping below zero.
    const std::size_t first = entries.size() > 12 ? entries.size() - 12 : 0;
    for (std::size_t i = entries.size(); i > first; --i) {
        const auto& entry = entries[i - 1];
        const QString title = escaped(entry.title.isEmpty() ? word_title(entry.kind) : entry.title);
        // Cuts an ISO time to the minute: yyyy-MM-ddTHH:mm:ss becomes yyyy-MM-dd HH:mm. left()
        // returns a copy, so the replacement does not touch the record.
        const QString time = escaped(entry.created_at.left(16).replace(QLatin1Char('T'), QLatin1Char(' ')));
        const QString note = entry.note.isEmpty() ? em_dash() : escaped_lines(entry.note);
        blocks << QStringLiteral("<b>") + time + QStringLiteral(" - ") + title + QStringLiteral("</b><br>") + note;
    }
    // The trade's own notes come last, below the oldest entry shown, and do not count towards the
    // 12.
    if (!trade.notes.isEmpty()) {
        blocks << QStringLiteral("<b>Initial Trade Notes</b><br>") + escaped_lines(trade.notes);
    }
    if (blocks.isEmpty()) {
        return QStringLiteral("<i>No previous journal entries for this trade.</i>");
    }
    return blocks.join(QStringLiteral("<br><br>"));
}

void JournalNoteDialog::sync_title_from_type()
{
    // The flag is not cleared again in this dialog. A user who empties the title keeps it empty
    // when the type changes, and entry() then supplies its fallback title.
    if (title_manually_edited_) {
        return;
    }
    QString label = entry_type_buttons_->current_text().trimmed();
    if (label.isEmpty()) {
        label = QStringLiteral("Journal");
    }
    title_edit_->setText(label + QStringLiteral(" Journal"));
}

void JournalNoteDialog::on_quick_toggled(QPushButton* button, bool checked)
{
    QString sentence;
    for (const auto& [candidate, text] : quick_buttons_) {
        if (candidate == button) {
            sentence = text.trimmed();
        }
    }
    // A button not in quick_buttons_ finds no sentence. Going on with an empty one would strip the
    // blank lines from the text when the button is unchecked.
    if (sentence.isEmpty()) {
        return;
    }
    if (checked) {
        const QString current = note_edit_->toPlainText().trimmed();
        // A sentence already in the text, typed by hand or within a longer line, is not added
        // twice.
        if (!current.contains(sentence)) {
            // Trimming drops the line break that would otherwise lead the text when the note was
            // empty.
            note_edit_->setPlainText((current + QLatin1Char('\n') + sentence).trimmed());
        }
    } else {
        // Removes each line that consists of the sentence alone. A line the user extended, such as
        // "Momentum is fading. Wait.", differs from it and stays.
        QStringList kept;
        for (const QString& line : note_edit_->toPlainText().split(QLatin1Char('\n'))) {
            if (line.trimmed() != sentence) {
                kept << line;
            }
        }
        note_edit_->setPlainText(kept.join(QLatin1Char('\n')).trimmed());
    }
    // setPlainText() replaces the document and puts the cursor at the start, so it is moved to the
    // end for further typing.
    QTextCursor cursor = note_edit_->textCursor();
    cursor.movePosition(QTextCursor::End);
    note_edit_->setTextCursor(cursor);
}

void JournalNoteDialog::accept_entry()
{
    // Spaces and blank lines alone count as no text, matching the trimmed note that entry()
    // stores.
    if (note_edit_->toPlainText().trimmed().isEmpty()) {
        if (prompts_.warning) {
            prompts_.warning(this, QStringLiteral("Journal Entry"), QStringLiteral("Entry text is required."));
        }
        return;
    }
    accept();
}

trade::JournalEntryRecord JournalNoteDialog::entry() const
{
    trade::JournalEntryRecord record;
    const QString type = entry_type_buttons_->current_value().trimmed();
    // The stored kind carries a prefix: risk becomes journal_risk, and a missing type becomes
    // journal_note.
    record.kind = QStringLiteral("journal_") + (type.isEmpty() ? QStringLiteral("note") : type);
    record.title = title_edit_->text().trimmed();
    if (record.title.isEmpty()) {
        record.title = QStringLiteral("Journal Entry");
    }
    record.note = note_edit_->toPlainText().trimmed();
    // Follows the state of the buttons, not the text, in the order of quick_templates(). With none
    // checked the payload still holds an empty array.
    Json quick = Json::array();
    for (const auto& [button, sentence] : quick_buttons_) {
        if (button->isChecked()) {
            quick.push_back(sentence.toStdString());
        }
    }
    record.payload = Json::object();
    record.payload["quick_entries"] = quick;
    return record;
}

}  // namespace kestrava
