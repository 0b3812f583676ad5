/*
 * Checks that page links are built only when a site address is set: a blank address counts as none
 * and gives an empty link instead of a broken one.
 */
#include "shared/site_address.h"
#include "support/scoped_site_address.h"

#include "kestrava_build_facts.h"

#include <gtest/gtest.h>

TEST(SiteAddress, PagesExistOnlyUnderAConfiguredSite)
{
    struct Case {
        QString root;
        bool configured;
        QString features;
    };
    const Case cases[] = {
        {"", false, ""},
        {"   ", false, ""},
        {"https://site.example.test", true, "https://site.example.test/features.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        ScopedSiteAddress site(c.root);
        EXPECT_EQ(shared::site_address_configured(), c.configured);
        EXPECT_EQ(shared::site_root(), c.root.trimmed());
        EXPECT_EQ(shared::site_page_url("features.html"), c.features);
    }
}

TEST(SiteAddress, WithoutAnOverrideTheBuildsAddressHolds)
{
    {
        // The override ends with this inner block, so the check below sees the address compiled
        // into the build.
        ScopedSiteAddress site("https://other.example.test");
    }
    EXPECT_EQ(shared::site_root(), QString::fromUtf8(KESTRAVA_BUILD_SITE_URL));
}
