#include "kestrava/ui/kit/external_link.h"

#include "shared/widgets/external_links.h"

#include <QMessageBox>
#include <QUrl>

namespace kestrava {

bool open_link_or_warn(QWidget* parent, const QString& url, const QString& label, const LinkWarner& warner)
{
    if (common::open_external_url(QUrl(url))) {
        return true;
    }
    const QString title = QStringLiteral("Open Link");
    const QString text = QStringLiteral("Could not open the %1:\n%2").arg(label, url);
    if (warner) {
        warner(parent, title, text);
    } else {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    return false;
}

}  // namespace kestrava
