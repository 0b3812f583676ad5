#include "kestrava/ui/kit/external_link.h"

#include "kestrava/app/app_identity.h"
#include "shared/widgets/external_links.h"

#include <QUrl>

namespace kestrava {

bool open_link_or_warn(QWidget* parent, const QString& url, const QString& label, const common::UiPrompts::Notice& warner)
{
    if (common::open_external_url(QUrl(url))) {
        return true;
    }
    const QString title = QStringLiteral("Open Link");
    const QString text = QStringLiteral("Could not open the %1:\n%2").arg(label, url);
    (warner ? warner : common::UiPrompts::standard().warning)(parent, title, text);
    return false;
}

bool open_sibling_page(QWidget* parent, SiblingPage page, const common::UiPrompts::Notice& warner)
{
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    if (page == SiblingPage::Features) {
        return open_link_or_warn(parent, QString::fromUtf8(VANTRELISK_FEATURES_URL), name + QStringLiteral(" page"), warner);
    }
    return open_link_or_warn(parent, QString::fromUtf8(VANTRELISK_SITE_URL), name + QStringLiteral(" website"), warner);
}

}  // namespace kestrava
