/*
 * Hands a web address to the system browser and turns a failure into a warning and a false result.
 * open_sibling_page() builds the address and a readable label, then goes through
 * open_link_or_warn(), so both report failures alike.
 */
#include "kestrava/ui/kit/external_link.h"

#include "kestrava/app/app_identity.h"
#include "shared/site_address.h"
#include "shared/widgets/external_links.h"

#include <QUrl>
#include <QWidget>

namespace kestrava {

bool open_link_or_warn(QWidget* parent, const QString& url, const QString& label,
                       const shared::UiPrompts::Notice& warner)
{
    if (shared::open_external_url(QUrl(url))) {
        return true;
    }
    const QString title = QStringLiteral("Open Link");
    // The two-argument arg() fills both places in one pass, so a percent escape such as %20 in the
    // url is not mistaken for a place marker.
    const QString text = QStringLiteral("Could not open the %1:\n%2").arg(label, url);
    (warner ? warner : shared::UiPrompts::standard().warning)(parent, title, text);
    return false;
}

QString sibling_page_url(SiblingPage page)
{
    return page == SiblingPage::Features ? shared::site_page_url(QString::fromUtf8(VANTRELISK_FEATURES_PAGE))
                                         : shared::site_root();
}

bool open_sibling_page(QWidget* parent, SiblingPage page, const shared::UiPrompts::Notice& warner)
{
    const QString url = sibling_page_url(page);
    // False here means nothing was tried, and the user has seen no warning.
    if (url.isEmpty()) {
        return false;
    }
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    const QString label = name + (page == SiblingPage::Features ? QStringLiteral(" page") : QStringLiteral(" website"));
    return open_link_or_warn(parent, url, label, warner);
}

void hide_without_site_address(QWidget* link)
{
    if (link != nullptr && !shared::site_address_configured()) {
        link->hide();
    }
}

}  // namespace kestrava
