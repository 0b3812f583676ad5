#pragma once
// Opening one of the maker's web pages from a window: the system browser, and when it cannot be
// started a warning "Open Link" naming the page. Nothing is logged or retried.
#include <QString>

#include <functional>

class QWidget;

namespace kestrava {

using LinkWarner = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

// Returns whether the page was opened; otherwise shows "Could not open the {label}:\n{url}"
// through `warner` (a plain-text warning box when empty).
bool open_link_or_warn(QWidget* parent, const QString& url, const QString& label, const LinkWarner& warner = {});

}  // namespace kestrava
