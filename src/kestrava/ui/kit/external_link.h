#pragma once
// Opening one of the maker's web pages from a window: the system browser, and when it cannot be
// started a warning "Open Link" naming the page. Nothing is logged or retried.
#include <QString>

#include "shared/widgets/ui_prompts.h"

class QWidget;

namespace kestrava {

// Returns whether the page was opened; otherwise shows "Could not open the {label}:\n{url}"
// through `warner` (a plain-text warning box when empty).
bool open_link_or_warn(QWidget* parent, const QString& url, const QString& label,
                       const shared::UiPrompts::Notice& warner = {});

// The sibling product's two pages, as every promotional card and the Help menu open them.
enum class SiblingPage { Features, Website };
// The page's address; empty when the build names no site.
QString sibling_page_url(SiblingPage page);
// Opens nothing and warns of nothing when the page has no address.
bool open_sibling_page(QWidget* parent, SiblingPage page, const shared::UiPrompts::Notice& warner = {});
// Hides a button or link that would open a sibling page when there is no site to open.
void hide_without_site_address(QWidget* link);

}  // namespace kestrava
