#pragma once
// Opening web pages in the system browser through one replaceable opener, so that tests can see
// which address a button or link would open without starting a browser.
#include <QUrl>

#include <functional>

class QLabel;
class QTextBrowser;

namespace shared {

using ExternalUrlOpener = std::function<bool(const QUrl&)>;

// Replaces the process-wide opener; an empty function restores the system browser. Returns the
// previous opener.
ExternalUrlOpener set_external_url_opener(ExternalUrlOpener opener);

// Opens `url` through the current opener; false when it could not be opened.
bool open_external_url(const QUrl& url);

// Makes links clicked in `browser` open through the opener instead of navigating inside it. A link
// focused and opened with Return opens once, however long the key is held.
void route_links_to_external_opener(QTextBrowser* browser);
// The same for the links of `label`, which it then takes from the keyboard as well as the mouse.
void route_links_to_external_opener(QLabel* label);

}  // namespace shared
