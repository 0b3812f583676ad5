#include "net/openssl_calls.h"
#include "net/web_ssl.h"
#include "platform/trust_store.h"
#include "support/library_loading.h"
#include "support/scoped_env.h"
#include "support/temp_tree.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class WebSslTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    env.set("SSL_CERT_FILE", "");
    net::configure_web_ssl();
    EXPECT_EQ(qEnvironmentVariable("SSL_CERT_FILE"), "");
    EXPECT_TRUE(qEnvironmentVariableIsSet("SSL_CERT_FILE"));
    EXPECT_EQ(qEnvironmentVariable("REQUESTS_CA_BUNDLE"), "/certs/bundle.pem");
    EXPECT_EQ(qEnvironmentVariable("CURL_CA_BUNDLE"), "/certs/bundle.pem");

    net::detail::reset_web_ssl_for_tests([] { return std::optional<QString>("/other.pem"); });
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

bool openssl_mapped()
{
    return library_mapped("libssl.so") || library_mapped("libcrypto.so");
}

// OpenSSL's libraries are large: the start's set-up of the trust must not load them where the
// system keeps its bundle in one of the usual places; the first context does. The check runs in
// a fresh run of this program, which links no OpenSSL of its own.
TEST(WebSslDeathTest, OpenSslIsLoadedByTheFirstContextNotByTheStartsSetUp)
{
    if (!platform::locate_ca_bundle()) {
        GTEST_SKIP() << "no CA bundle in the usual places: finding one asks OpenSSL";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (openssl_mapped()) {
                std::_Exit(2);
            }
            net::configure_web_ssl();
            if (openssl_mapped() || qEnvironmentVariable("SSL_CERT_FILE").isEmpty()) {
                std::_Exit(3);
            }
            const auto context = net::build_web_ssl_context();
            std::_Exit(context->ca_bundle_path.isEmpty() ? 4 : openssl_mapped() ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

// An OpenSSL that cannot be loaded (here a damaged file found first on the library path) leaves
// the program's requests on the system's default authorities, and says why.
TEST(WebSslDeathTest, UnloadableOpenSslLeavesTheSystemDefaultsWithTheReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DamagedLibraryFirst damaged("libcrypto.so.3");  // read by the loader of the fresh run below
    ASSERT_TRUE(damaged.ready());
    EXPECT_EXIT(
        {
            const auto context = net::build_web_ssl_context();
            const std::string& failure = net::openssl_load_failure();
            if (net::openssl_calls() != nullptr || !context->ca_bundle_path.isEmpty() ||
                failure.find("The TLS and cryptography library could not be loaded") != 0 ||
                failure.find("libcrypto.so.3") == std::string::npos) {
                std::_Exit(2);
            }
            std::_Exit(openssl_mapped() ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
