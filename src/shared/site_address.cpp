/*
 * Supplies the site address from a test override or else the build setting. The other functions
 * ask site_root, so an override affects them all.
 */
#include "shared/site_address.h"

#include "kestrava_build_facts.h"

namespace shared {

namespace {

std::optional<QString>& test_root()
{
    static std::optional<QString> root;
    return root;
}

}  // namespace

QString site_root()
{
    // An override holding an empty string still wins, which simulates a build without a site.
    const QString root = test_root() ? *test_root() : QString::fromUtf8(KESTRAVA_BUILD_SITE_URL);
    return root.trimmed();
}

bool site_address_configured()
{
    return !site_root().isEmpty();
}

QString site_page_url(const QString& page)
{
    const QString root = site_root();
    if (root.isEmpty()) {
        return {};
    }
    return root + QLatin1Char('/') + page;
}

void set_site_root_for_tests(std::optional<QString> root)
{
    test_root() = std::move(root);
}

}  // namespace shared
