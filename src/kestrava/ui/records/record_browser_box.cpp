#include "kestrava/ui/records/record_browser_box.h"

#include <QGroupBox>
#include <QString>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kestrava {

QTextBrowser* add_record_browser_box(QWidget* parent, QVBoxLayout* layout, const QString& title, int min_height)
{
    auto* box = new QGroupBox(title, parent);
    auto* box_layout = new QVBoxLayout(box);
    auto* browser = new QTextBrowser(parent);
    browser->setMinimumHeight(min_height);
    box_layout->addWidget(browser);
    layout->addWidget(box);
    return browser;
}

}  // namespace kestrava
