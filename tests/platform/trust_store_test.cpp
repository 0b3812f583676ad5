/*
 * Checks that verification against the system's certificates is reported as in effect, and that a
 * CA bundle, where one is located, is an absolute, link-free path to a readable PEM file.
 */
#include "platform/trust_store.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(TrustStore, SystemVerificationIsAlreadyInEffect)
{
    EXPECT_TRUE(platform::inject_os_trust_store());
}

TEST(TrustStore, BundleIsAReadablePemFileWithLinksResolved)
{
    const std::optional<QString> bundle = platform::locate_ca_bundle();
    if (!bundle) {
        GTEST_SKIP() << "this system has no CA bundle in the usual places";
    }
    const QFileInfo info(*bundle);
    EXPECT_TRUE(info.isAbsolute());
    EXPECT_EQ(*bundle, info.canonicalFilePath());  // a symbolic link is followed to the file
    EXPECT_TRUE(info.isFile());
    QFile file(*bundle);
    // Ends the test here, as reading a file that did not open would add a second, misleading
    // failure.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("-----BEGIN CERTIFICATE-----"));
}
