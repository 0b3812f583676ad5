/*
 * Makes a checkable button for each choice, joins them in an exclusive button group and keeps
 * entries that tie a value to its button and label. Reading the choice, checking a button by value
 * and looking one up all go through those entries. The change signal hangs on the buttons' own
 * toggled signal, so a click and a call to set_current_value() are reported alike.
 */
#include "kestrava/ui/settings/choice_buttons.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace kestrava {

ChoiceButtonGroup::ChoiceButtonGroup(const std::vector<Choice>& choices, QWidget* parent,
                                     const ChoiceButtonOptions& options)
    : QWidget(parent), group_(new QButtonGroup(this))
{
    group_->setExclusive(true);

    const int columns = options.columns.value_or(0);
    // One of the two layouts is made and the other stays null; the loop below tests `grid` to know
    // which one to fill.
    QGridLayout* grid = nullptr;
    QHBoxLayout* row = nullptr;
    if (columns > 0) {
        grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(6);
    } else {
        row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
    }

    int index = 0;
    for (const Choice& choice : choices) {
        auto* btn = new QPushButton(choice.label, this);
        btn->setCheckable(true);
        btn->setMinimumHeight(options.min_height);
        if (!options.button_kind.isEmpty()) {
            btn->setProperty("kind", options.button_kind);
        }
        group_->addButton(btn);
        bool replaced = false;
        // A repeated value keeps its place in the entries but takes over the newer button and
        // label, so a lookup by value has one answer.
        for (Entry& e : entries_) {
            if (e.value == choice.value) {
                e.button = btn;
                e.label = choice.label;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            entries_.push_back({choice.value, btn, choice.label});
        }
        const QString value = choice.value;
        connect(btn, &QPushButton::toggled, this, [this, value](bool checked) {
            // A change toggles two buttons, the old one off and the new one on; reporting the
            // checked one alone gives one signal per change.
            if (checked) {
                emit selection_changed(value);
            }
        });
        if (grid != nullptr) {
            // With 2 columns, index 3 goes to row 1, column 1.
            grid->addWidget(btn, index / columns, index % columns);
        } else {
            row->addWidget(btn);
        }
        ++index;
    }
    // This first check happens inside the constructor, before a caller can connect, so the initial
    // choice is not heard as a change.
    if (!choices.empty()) {
        if (const Entry* first = find(choices.front().value)) {
            first->button->setChecked(true);
        }
    }
}

const ChoiceButtonGroup::Entry* ChoiceButtonGroup::find(const QString& value) const
{
    for (const Entry& e : entries_) {
        if (e.value == value) {
            return &e;
        }
    }
    return nullptr;
}

QString ChoiceButtonGroup::current_value() const
{
    for (const Entry& e : entries_) {
        if (e.button->isChecked()) {
            return e.value;
        }
    }
    return entries_.empty() ? QString() : entries_.front().value;
}

QString ChoiceButtonGroup::current_text() const
{
    const QString value = current_value();
    if (const Entry* e = find(value)) {
        return e->label;
    }
    return value;
}

void ChoiceButtonGroup::set_current_value(const std::optional<QString>& value)
{
    // No value is looked up as the empty text, which finds a choice whose value is empty if there
    // is one.
    const Entry* e = find(value.value_or(QString()));
    if (e == nullptr && !entries_.empty()) {
        e = &entries_.front();
    }
    if (e != nullptr) {
        // Checking a button that is already checked toggles nothing, so no signal follows.
        e->button->setChecked(true);
    }
}

QSize ChoiceButtonGroup::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    // An explicit minimum height wins over a button's own minimum in every layout, so the group
    // asks for its rows' full heights itself.
    least.setHeight(std::max(least.height(), sizeHint().height()));
    return least;
}

QPushButton* ChoiceButtonGroup::button(const std::optional<QString>& value) const
{
    const Entry* e = find(value.value_or(QString()));
    return e != nullptr ? e->button : nullptr;
}

}  // namespace kestrava
