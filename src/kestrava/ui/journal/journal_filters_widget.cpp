/*
 * Lays out a search field beside two groups of choice buttons and merges their change signals into
 * one that carries no values. A listener then asks for the current state in one of two forms:
 * lower-cased for matching rows, or worded for display. Both are read from the controls at the
 * time of the call, so no second copy has to be kept in step.
 */
#include "kestrava/ui/journal/journal_filters_widget.h"

#include "kestrava/journal/journal_display.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/stacking_row.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/kit/whole_text_line_edit.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "trade/trade_models.h"

#include <QHBoxLayout>
#include <QStringList>

namespace kestrava {

JournalFiltersWidget::JournalFiltersWidget(const QString& status_filter, double scale, QWidget* parent)
    : QWidget(parent), status_filter_(status_filter)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const int spacing = scaled_px(8, scale);
    // The search field keeps its whole hint: where the window is too narrow for it beside the
    // choices, it takes a row of its own above them.
    auto* row = new StackingRow(spacing, this);
    layout->addWidget(row);
    search_edit_ = new WholeTextLineEdit(row);
    search_edit_->setPlaceholderText(QStringLiteral("Filter by ticker, strategy, or company"));
    // Labels and button groups share one widget, so the stacking row has two parts to arrange and
    // the choices move together.
    auto* choices = new QWidget(row);
    auto* choice_row = new QHBoxLayout(choices);
    choice_row->setContentsMargins(0, 0, 0, 0);
    choice_row->setSpacing(spacing);
    choice_row->addWidget(plain_label(QStringLiteral("Type:"), "", choices));
    // Each pair is the caption shown and the value compared. The filter proxy tests for "all"
    // literally, as summary() does, so changing that value here would turn "no filter" into a
    // match on a type of that name.
    type_filter_ = new ChoiceButtonGroup({{QStringLiteral("All Types"), QStringLiteral("all")},
                                          {QStringLiteral("Stock"), QStringLiteral("stock")},
                                          {QStringLiteral("Option"), QStringLiteral("option")}},
                                         choices);
    choice_row->addWidget(type_filter_);
    choice_row->addWidget(plain_label(QStringLiteral("Status:"), "", choices));
    status_filter_buttons_ =
        new ChoiceButtonGroup({{QStringLiteral("All Statuses"), QStringLiteral("all")},
                               {QStringLiteral("Active"), QString::fromLatin1(trade::ACTIVE_STATUS)},
                               {QStringLiteral("Watchlist"), QString::fromLatin1(trade::WATCHLIST_STATUS)},
                               {QStringLiteral("Closed"), QString::fromLatin1(trade::CLOSED_STATUS)}},
                              choices);
    choice_row->addWidget(status_filter_buttons_);
    row->set_parts(search_edit_, choices);
    // Fixed before any signal is connected, so that it starts no filtering.
    if (!status_filter_.isEmpty()) {
        // The caller's spelling is normalised because the buttons are keyed by the status
        // constants. Disabling them stops the user's clicks, while values() still reads the fixed
        // choice from them.
        status_filter_buttons_->set_current_value(trade::normalize_status(status_filter_));
        status_filter_buttons_->setEnabled(false);
    }
    // textChanged also fires when code sets the text, so a programmatic search filters too.
    connect(search_edit_, &QLineEdit::textChanged, this, &JournalFiltersWidget::filters_changed);
    connect(type_filter_, &ChoiceButtonGroup::selection_changed, this, &JournalFiltersWidget::filters_changed);
    connect(status_filter_buttons_, &ChoiceButtonGroup::selection_changed, this,
            &JournalFiltersWidget::filters_changed);
}

JournalFilterValues JournalFiltersWidget::values() const
{
    // The proxy searches for this text as it stands in lower-cased texts: " SPY " has to become
    // "spy", or its outer blanks would have to match as well.
    return {status_filter_buttons_->current_value().trimmed().toLower(),
            type_filter_->current_value().trimmed().toLower(), search_edit_->text().trimmed().toLower()};
}

QString JournalFiltersWidget::summary() const
{
    QStringList parts;
    if (!status_filter_.isEmpty()) {
        parts << journal::status_label(status_filter_) + QStringLiteral(" only");
    }
    if (type_filter_->current_value() != QLatin1String("all")) {
        parts << type_filter_->current_text().trimmed();
    }
    // A fixed status was already named first, so the disabled buttons are skipped here. With no
    // fixed status, Option, Active and the search "Spy" give "Option · Active · search: Spy".
    if (status_filter_.isEmpty() && status_filter_buttons_->current_value() != QLatin1String("all")) {
        parts << status_filter_buttons_->current_text().trimmed();
    }
    if (const QString search = search_edit_->text().trimmed(); !search.isEmpty()) {
        parts << QStringLiteral("search: ") + search;
    }
    return parts.isEmpty() ? QStringLiteral("All journal rows") : parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace kestrava
