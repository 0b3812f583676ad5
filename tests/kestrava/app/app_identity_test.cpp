/*
 * Pins the program's names, version and environment variable names to exact strings, then checks
 * the shape of the web addresses set at build time and when the broker switch takes effect. An
 * empty address skips its checks, so a build without one passes. The last test changes a build
 * override shared by the whole process and must clear it at its end.
 */
#include "shared/release_features.h"
#include "kestrava/app/app_identity.h"
#include "support/scoped_env.h"

#include <QString>
#include <QUrl>
#include <gtest/gtest.h>

TEST(AppIdentity, NamesVersionAndVariables)
{
    EXPECT_EQ(QString(kestrava::APP_NAME), "Kestrava");
    EXPECT_EQ(QString(kestrava::APP_DISPLAY_NAME), QString(kestrava::APP_NAME));
    EXPECT_EQ(QString(kestrava::APP_DATA_FOLDER_NAME), QString(kestrava::APP_NAME));
    EXPECT_EQ(QString(kestrava::APP_VERSION), "1.1.21");
    EXPECT_EQ(QString(kestrava::APP_DATA_DIR_ENV), "KESTRAVA_DATA_DIR");
    EXPECT_EQ(QString(kestrava::PORTABLE_DATA_ENV), "KESTRAVA_PORTABLE_DATA");
    EXPECT_EQ(QString(kestrava::UPDATE_USER_AGENT), "Kestrava-Updater/1.0");
    EXPECT_EQ(QString(kestrava::UPDATES_BASE_URL_ENV), "KESTRAVA_UPDATES_BASE_URL");
}

TEST(AppIdentity, WebAddressesFollowTheBuildFacts)
{
    const QString site = KESTRAVA_BUILD_SITE_URL;
    if (!site.isEmpty()) {
        const QUrl url(site);
        EXPECT_EQ(url.scheme(), "https");
        // No path at all: even a trailing slash alone gives the path "/" and fails.
        EXPECT_TRUE(url.path().isEmpty());
    }
    const QString updates = kestrava::UPDATES_BASE_URL;
    if (!updates.isEmpty()) {
        const QUrl url(updates);
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(url.path(), "/updates/");
        EXPECT_TRUE(shared::allowed_update_hosts().contains(url.host().toLower()));
    }
}

TEST(ReleaseFeatures, BrokerIntegrationOnlyInDevelopmentBuilds)
{
    ScopedEnv env;
    env.set(shared::ROBINHOOD_INTEGRATION_ENV, "1");
    shared::set_frozen_build_override(true);
    // The frozen state outranks the variable, which is "1" here.
    EXPECT_FALSE(shared::robinhood_integration_enabled());
    shared::set_frozen_build_override(false);
    EXPECT_TRUE(shared::robinhood_integration_enabled());
    env.set(shared::ROBINHOOD_INTEGRATION_ENV, "enabled");
    // A value that is merely non-empty does not count as on.
    EXPECT_FALSE(shared::robinhood_integration_enabled());
    shared::set_frozen_build_override(std::nullopt);
}
