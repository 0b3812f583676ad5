#pragma once
// The maker's web site as the program links to it. A build may name no site at all; then there is
// no page to open and every link, button and text line that would name one is left out.
#include <QString>

#include <optional>

namespace shared {

// "https://host" without a trailing slash, or empty when no site is configured.
QString site_root();
bool site_address_configured();

// The address of `page` ("features.html") under the site root; empty when no site is configured.
QString site_page_url(const QString& page);

// Lets tests run with a site address (or none) without another build; std::nullopt returns to the
// build's own address.
void set_site_root_for_tests(std::optional<QString> root);

}  // namespace shared
