/*
 * Checks how a CA bundle is chosen and published through environment variables. A lookup function,
 * replaceable through the reset call, supplies the path; configuring fills in the variables that
 * are not yet set, and the context is built once and then shared. Each test therefore resets
 * before it configures or builds.
 */
#include "net/web_ssl.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WebSslTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values from the machine running the tests would count as already present and change the
        // results.
        for (const char* name : net::CA_BUNDLE_ENV_NAMES) {
            env.unset(name);
        }
    }
    void TearDown() override { net::detail::reset_web_ssl_for_tests(); }

    ScopedEnv env;
    QTemporaryDir tmp;
};

TEST_F(WebSslTest, PresentVariablesKeepTheirValueEvenWhenEmpty)
{
    net::detail::reset_web_ssl_for_tests([] { return std::optional<QString>("/certs/bundle.pem"); });
    // Set but empty still counts as present, so only the other two variables receive the bundle.
    env.set("SSL_CERT_FILE", "");
    net::configure_web_ssl();
    EXPECT_EQ(qEnvironmentVariable("SSL_CERT_FILE"), "");
    EXPECT_TRUE(qEnvironmentVariableIsSet("SSL_CERT_FILE"));
    EXPECT_EQ(qEnvironmentVariable("REQUESTS_CA_BUNDLE"), "/certs/bundle.pem");
    EXPECT_EQ(qEnvironmentVariable("CURL_CA_BUNDLE"), "/certs/bundle.pem");

    net::detail::reset_web_ssl_for_tests([] { return std::optional<QString>("/other.pem"); });
    // The first call's values now count as present, so a new lookup result does not replace them.
    net::configure_web_ssl();
    EXPECT_EQ(qEnvironmentVariable("REQUESTS_CA_BUNDLE"), "/certs/bundle.pem");
}

TEST_F(WebSslTest, NoBundleSetsNothingAndUsesSystemDefaults)
{
    net::detail::reset_web_ssl_for_tests([] { return std::optional<QString>(); });
    const auto context = net::build_web_ssl_context();
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->ca_bundle_path.isEmpty());
    for (const char* name : net::CA_BUNDLE_ENV_NAMES) {
        EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;
    }
    EXPECT_EQ(net::build_web_ssl_context().get(), context.get());  // built once
}

TEST_F(WebSslTest, UnusableBundleFallsBackToSystemDefaults)
{
    const QString bogus = tmp.filePath("bogus.pem");
    write_text_file(bogus, "not a certificate");
    // The path is captured by value, so the stored function does not depend on this local.
    net::detail::reset_web_ssl_for_tests([bogus] { return std::optional<QString>(bogus); });
    const auto context = net::build_web_ssl_context();
    EXPECT_TRUE(context->ca_bundle_path.isEmpty());
}

TEST_F(WebSslTest, SystemBundleIsUsedWhenPresent)
{
    net::detail::reset_web_ssl_for_tests();
    const auto context = net::build_web_ssl_context();
    if (context->ca_bundle_path.isEmpty()) {
        GTEST_SKIP() << "no CA bundle on this machine";
    }
    EXPECT_EQ(qEnvironmentVariable("SSL_CERT_FILE"), context->ca_bundle_path);
}

}  // namespace
