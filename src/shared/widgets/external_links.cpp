#include "shared/widgets/external_links.h"

#include <QDesktopServices>
#include <QTextBrowser>

namespace shared {

namespace {

ExternalUrlOpener& current_opener()
{
    static ExternalUrlOpener opener;
    return opener;
}

}  // namespace

ExternalUrlOpener set_external_url_opener(ExternalUrlOpener opener)
{
    ExternalUrlOpener previous = std::move(current_opener());
    current_opener() = std::move(opener);
    return previous;
}

bool open_external_url(const QUrl& url)
{
    if (const ExternalUrlOpener& opener = current_opener()) {
        return opener(url);
    }
    return QDesktopServices::openUrl(url);
}

void route_links_to_external_opener(QTextBrowser* browser)
{
    if (browser == nullptr) {
        return;
    }
    browser->setOpenExternalLinks(false);
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl& url) { open_external_url(url); });
}

}  // namespace shared
