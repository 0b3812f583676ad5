#pragma once
// One row of a trade entry form: a widget that widens with the form, holding a horizontal layout
// without margins.
#include <QHBoxLayout>
#include <QSizePolicy>
#include <QWidget>

namespace kestrava {

inline QWidget* entry_row_widget(QWidget* parent, QHBoxLayout** layout, int spacing)
{
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    *layout = new QHBoxLayout(widget);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return widget;
}

}  // namespace kestrava
