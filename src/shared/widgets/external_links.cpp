/*
 * Sends clicked links from text browsers and labels through one process-wide opener, or to
 * QDesktopServices while none is set.
 */
#include "shared/widgets/external_links.h"

#include "shared/widgets/held_key_guard.h"

#include <QDesktopServices>
#include <QLabel>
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
    // The previous opener goes back to the caller, who can pass it in again to restore it; an
    // empty one restores the desktop default.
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
    // Keeps the browser from navigating to the link itself; anchorClicked is still emitted.
    browser->setOpenLinks(false);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl& url) { open_external_url(url); });
    ignore_held_return(browser);
}

void route_links_to_external_opener(QLabel* label)
{
    if (label == nullptr) {
        return;
    }
    // QLabel emits linkActivated only while it does not open links itself.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { open_external_url(QUrl(link)); });
    ignore_held_return(label);
}

}  // namespace shared
