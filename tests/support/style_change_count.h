#pragma once
// Counts the style changes each widget receives while it is installed as the application's event
// filter: under the application's style sheet a widget moved to another parent is styled all over
// again, with everything below it.
#include <QEvent>
#include <QHash>
#include <QObject>

namespace test_support {

class StyleChangeCount : public QObject {
public:
    QHash<QObject*, int> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType()) {
            ++seen[watched];
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace test_support
