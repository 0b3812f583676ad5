/*
 * Remembers a header's size hint and hands it out again until something it was measured from
 * changes. sizeHint() gathers the present inputs, compares them with those of the last answer and
 * lets QHeaderView measure only when they differ. Changes that the inputs do not carry are covered
 * by changeEvent(), which drops the remembered answer.
 */
#include "shared/widgets/steady_header_view.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QTableView>

#include <algorithm>

namespace shared {

namespace {

// QHeaderView measures this many shown sections from each end.
constexpr int MEASURED_FROM_EACH_END = 100;

}  // namespace

SteadyHeaderView::SteadyHeaderView(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {}

SteadyHeaderView* SteadyHeaderView::install_horizontal(QTableView* table)
{
    auto* header = new SteadyHeaderView(Qt::Horizontal, table);
    // A plain QHeaderView has both off; without them a click on a section would not select its
    // column.
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    // The table deletes the header it had, so settings made on that one are lost: install this
    // before configuring the header.
    table->setHorizontalHeader(header);
    return header;
}

SteadyHeaderView::Inputs SteadyHeaderView::current_inputs() const
{
    Inputs inputs;
    inputs.font = font();
    inputs.style = style();
    inputs.count = count();
    inputs.sort_shown = isSortIndicatorShown();
    inputs.sort_section = sortIndicatorSection();
    inputs.sort_order = sortIndicatorOrder();
    inputs.default_alignment = defaultAlignment();
    inputs.enabled = isEnabled();
    const QAbstractItemModel* source = model();
    const auto add = [&](int logical) {
        Section section;
        section.logical = logical;
        if (source != nullptr) {
            section.text = source->headerData(logical, orientation(), Qt::DisplayRole);
            section.font = source->headerData(logical, orientation(), Qt::FontRole);
            section.decoration = source->headerData(logical, orientation(), Qt::DecorationRole);
            section.alignment = source->headerData(logical, orientation(), Qt::TextAlignmentRole);
            section.size_hint = source->headerData(logical, orientation(), Qt::SizeHintRole);
        }
        inputs.sections.push_back(std::move(section));
    };
    // The sections QHeaderView::sizeHint() measures: the first shown ones, then the last.
    int i = 0;
    // Hidden sections do not count towards the limit: with 0 to 9 hidden, the pass ends after 109.
    for (int checked = 0; checked < MEASURED_FROM_EACH_END && i < inputs.count; ++i) {
        if (!isSectionHidden(i)) {
            ++checked;
            add(i);
        }
    }
    // Starting no lower than i keeps a section from being read twice: with 120 shown, the first
    // pass takes 0 to 99 and the second 119 down to 100.
    const int first_of_last = std::max(i, inputs.count - MEASURED_FROM_EACH_END);
    for (int j = inputs.count - 1, checked = 0; j >= first_of_last && checked < MEASURED_FROM_EACH_END; --j) {
        if (!isSectionHidden(j)) {
            ++checked;
            add(j);
        }
    }
    return inputs;
}

QSize SteadyHeaderView::sizeHint() const
{
    Inputs now = current_inputs();
    if (!answered_for_ || !(*answered_for_ == now)) {
        answer_ = QHeaderView::sizeHint();
        answered_for_ = std::move(now);
    }
    return answer_;
}

void SteadyHeaderView::changeEvent(QEvent* event)
{
    // A palette, style sheet or locale may change how a section measures.
    answered_for_.reset();
    // Runs after the reset, so a size hint asked for during the base class's handling is measured
    // anew.
    QHeaderView::changeEvent(event);
}

}  // namespace shared
