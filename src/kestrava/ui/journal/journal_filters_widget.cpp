#include "kestrava/ui/journal/journal_filters_widget.h"

#include "kestrava/journal/journal_display.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "trade/trade_models.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStringList>

namespace kestrava {

JournalFiltersWidget::JournalFiltersWidget(const QString& status_filter, double scale, QWidget* parent)
    : QWidget(parent), status_filter_(status_filter)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(scaled_px(8, scale));
    search_edit_ = new QLineEdit(this);
    search_edit_->setPlaceholderText(QStringLiteral("Filter by ticker, strategy, or company"));
    layout->addWidget(search_edit_, 1);
    layout->addWidget(plain_label(QStringLiteral("Type:"), "", this));
    type_filter_ = new ChoiceButtonGroup({{QStringLiteral("All Types"), QStringLiteral("all")},
                                          {QStringLiteral("Stock"), QStringLiteral("stock")},
                                          {QStringLiteral("Option"), QStringLiteral("option")}},
                                         this);
    layout->addWidget(type_filter_);
    layout->addWidget(plain_label(QStringLiteral("Status:"), "", this));
    status_filter_buttons_ =
        new ChoiceButtonGroup({{QStringLiteral("All Statuses"), QStringLiteral("all")},
                               {QStringLiteral("Active"), QString::fromLatin1(trade::ACTIVE_STATUS)},
                               {QStringLiteral("Watchlist"), QString::fromLatin1(trade::WATCHLIST_STATUS)},
                               {QStringLiteral("Closed"), QString::fromLatin1(trade::CLOSED_STATUS)}},
                              this);
    layout->addWidget(status_filter_buttons_);
    // Fixed before any signal is connected, so that it starts no filtering.
    if (!status_filter_.isEmpty()) {
        status_filter_buttons_->set_current_value(trade::normalize_status(status_filter_));
        status_filter_buttons_->setEnabled(false);
    }
    connect(search_edit_, &QLineEdit::textChanged, this, &JournalFiltersWidget::filters_changed);
    connect(type_filter_, &ChoiceButtonGroup::selection_changed, this, &JournalFiltersWidget::filters_changed);
    connect(status_filter_buttons_, &ChoiceButtonGroup::selection_changed, this,
            &JournalFiltersWidget::filters_changed);
}

JournalFilterValues JournalFiltersWidget::values() const
{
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
    if (status_filter_.isEmpty() && status_filter_buttons_->current_value() != QLatin1String("all")) {
        parts << status_filter_buttons_->current_text().trimmed();
    }
    if (const QString search = search_edit_->text().trimmed(); !search.isEmpty()) {
        parts << QStringLiteral("search: ") + search;
    }
    return parts.isEmpty() ? QStringLiteral("All journal rows") : parts.join(QStringLiteral(" \u00b7 "));
}

}  // namespace kestrava
