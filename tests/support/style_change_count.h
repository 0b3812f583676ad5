#pragma once
// Counts the style changes each widget receives while it is installed as the application's event
// filter: under the application's style sheet a widget moved to another parent is styled all over
// again, with everything below it.
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace test_support {

class StyleChangeCount : public QObject {
public:
    QHash<QObject*, int> seen;

    // Expects one style change for each widget below `window` that `looked_at` picks and that has
    // no style sheet of its own (which styles it again); returns how many it looked at.
    int expect_each_styled_once(const QWidget& window, const std::function<bool(QWidget*)>& looked_at) const
    {
        int count = 0;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (!looked_at(w) || !w->styleSheet().isEmpty()) {
                continue;
            }
            ++count;
            EXPECT_EQ(seen.value(w), 1) << w->metaObject()->className() << " " << w->objectName().toStdString()
                                        << " under " << w->parentWidget()->metaObject()->className();
        }
        return count;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType()) {
            if (!seen.contains(watched)) {
                // A widget made and dropped while the window is made frees its address for the
                // next one: its count must not pass on to that widget.
                connect(watched, &QObject::destroyed, this, [this, watched] { seen.remove(watched); });
            }
            ++seen[watched];
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace test_support
