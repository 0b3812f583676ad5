#include "kestrava/ui/records/record_browser_box.h"

#include <QAbstractTextDocumentLayout>
#include <QGroupBox>
#include <QSizeF>
#include <QString>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrava {

QTextBrowser* add_record_browser_box(QWidget* parent, QVBoxLayout* layout, const QString& title, int min_height)
{
    auto* box = new QGroupBox(title, parent);
    auto* box_layout = new QVBoxLayout(box);
    auto* browser = new QTextBrowser(parent);
    browser->setMinimumHeight(min_height);
    browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The document is laid out again for each width and text; the pane follows its height, so a
    // larger UI size or a longer text makes the page longer instead of a second scroll bar.
    QObject::connect(browser->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, browser,
                     [browser, min_height](const QSizeF& size) {
                         const int frame = 2 * browser->frameWidth();
                         browser->setMinimumHeight(
                             std::max(min_height, static_cast<int>(std::ceil(size.height())) + frame));
                     });
    box_layout->addWidget(browser);
    layout->addWidget(box);
    return browser;
}

}  // namespace kestrava
