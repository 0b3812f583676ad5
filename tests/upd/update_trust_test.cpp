#include "upd/update_trust.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/temp_tree.h"
#include "support/update_signing.h"
#include "upd/update_error.h"

using test_support::TestSigningKey;

namespace {

QString refusal_text(const std::function<void()>& call)
{
    try {
        call();
    } catch (const upd::UpdateError& e) {
        return e.kind_and_text();
    }
    return QStringLiteral("accepted");
}

class PackageCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = dir.filePath("kestrava_linux_0101030.tar.gz");
        write_file_checked(package, QByteArray("archive bytes"));
        payload = test_support::package_payload(package, "kestrava_linux_0101030.tar.gz", "1.1.30");
    }
    QString verify(const Json& p, const std::optional<QString>& expected = std::nullopt,
                   const TestSigningKey* signer = nullptr)
    {
        const Json envelope = (signer ? *signer : key).envelope(p);
        return refusal_text([&] { upd::verify_package(package, envelope, expected, trust); });
    }

    QTemporaryDir dir;
    TestSigningKey key;
    upd::UpdateTrust trust = test_support::trust_for(key);
    test_support::ScopedUpdateTrust scoped{trust};
    QString package;
    Json payload;
};

}  // namespace

TEST(UpdateTrust, OriginTable)
{
    upd::UpdateTrust trust;
    trust.origins = {{"updates.example.test", 443}, {"www.updates.example.test", 443}};
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example.test/updates/kestrava_linux_0101030.tar.gz", true},
        {"https://updates.example.test:443/updates/a.zip", true},
        {"https://UPDATES.Example.test/updates/a.zip", true},
        {"https://www.updates.example.test/updates/a.zip?", true},
        {"https://updates.example.test/updates/a.zip#", true},
        {"http://updates.example.test/updates/a.zip", false},
        {"https://updates.example.test:8443/updates/a.zip", false},
        {"https://user@updates.example.test/updates/a.zip", false},
        {"https://:pw@updates.example.test/updates/a.zip", false},
        {"https://updates.example.test/updates/a.zip?x=1", false},
        {"https://updates.example.test/updates/a.zip#frag", false},
        {"https://updates.example.test/Updates/a.zip", false},
        {"https://evil.test/updates/a.zip", false},
        {"https://sub.updates.example.test/updates/a.zip", false},
        {"updates/a.zip", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        SCOPED_TRACE(url);
        const QString outcome = refusal_text([&] { upd::require_update_url(QString::fromLatin1(url), trust); });
        if (allowed) {
            EXPECT_EQ(outcome, "accepted");
        } else {
            EXPECT_EQ(outcome, "ValueError: Update URL must use the approved HTTPS update origin.");
        }
    }
    EXPECT_NE(refusal_text([&] { upd::require_update_url("https://updates.example.test:99999/updates/a", trust); }),
              "accepted");
}

TEST(UpdateTrust, CanonicalPayloadAndEnvelopePath)
{
    Json payload = Json::object();
    payload["size"] = 7;
    payload["filename"] = "a.exe";
    EXPECT_EQ(upd::canonical_payload(payload), QByteArray(R"({"filename":"a.exe","size":7})"));
    Json nested = Json::parse(R"({"b":{"z":1,"a":[1.0,1e-05,1e16,"\u00e9/\"\n"]},"a":null})");
    EXPECT_EQ(upd::canonical_payload(nested),
              QByteArray(R"({"a":null,"b":{"a":[1.0,1e-05,1e+16,"\u00e9/\"\n"],"z":1}})"));
    EXPECT_EQ(upd::metadata_path("/c/kestrava_linux_0101030.tar.gz"), "/c/kestrava_linux_0101030.tar.gz.sig.json");
}

TEST_F(PackageCheck, AcceptsASignedPackageAndReturnsItsPayload)
{
    const Json envelope = key.envelope(payload);
    EXPECT_EQ(upd::verify_package(package, envelope, QString("kestrava_linux_0101030.tar.gz"), trust), payload);
    // Layout of the envelope itself does not matter: only the payload's names and values.
    const Json reparsed = Json::parse(envelope.dump(4));
    EXPECT_EQ(upd::verify_package(package, reparsed, std::nullopt, trust), payload);
}

TEST_F(PackageCheck, RefusalsInOrder)
{
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"slash in name", [](Json& p) { p["filename"] = "x/kestrava_linux_0101030.tar.gz"; },
         "ValueError: Invalid signed update filename."},
        {"backslash in name", [](Json& p) { p["filename"] = "x\\k.tar.gz"; },
         "ValueError: Invalid signed update filename."},
        {"empty name", [](Json& p) { p["filename"] = ""; }, "ValueError: Invalid signed update filename."},
        {"missing name", [](Json& p) { p.erase("filename"); }, "ValueError: Invalid signed update filename."},
        {"dot", [](Json& p) { p["filename"] = "."; }, "ValueError: Invalid signed update filename."},
        {"other platform", [](Json& p) { p["platform"] = "win"; },
         "ValueError: Update package targets another platform."},
        {"no platform", [](Json& p) { p.erase("platform"); }, "ValueError: Update package targets another platform."},
        {"same version", [](Json& p) { p["version"] = "1.1.21"; },
         "ValueError: Update version must be newer than the installed application."},
        {"older version", [](Json& p) { p["version"] = "1.0.9"; },
         "ValueError: Update version must be newer than the installed application."},
        {"size as text", [](Json& p) { p["size"] = "13"; }, "ValueError: Update package length mismatch."},
        {"wrong size", [](Json& p) { p["size"] = 14; }, "ValueError: Update package length mismatch."},
        {"upper-case digest",
         [](Json& p) { p["sha256"] = QString::fromStdString(p["sha256"].get<std::string>()).toUpper().toStdString(); },
         "ValueError: Update package digest mismatch."},
        {"wrong digest", [](Json& p) { p["sha256"] = std::string(64, '0'); },
         "ValueError: Update package digest mismatch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json p = payload;
        c.change(p);
        EXPECT_EQ(verify(p), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(verify(payload, QString("kestrava_linux_0101031.tar.gz")),
              "ValueError: Signed update filename does not match the requested package.");
}

TEST_F(PackageCheck, KeyAndSignatureFailures)
{
    TestSigningKey stranger;
    EXPECT_EQ(verify(payload, std::nullopt, &stranger), "InvalidSignature: ");

    Json envelope = key.envelope(payload);
    envelope["payload"]["size"] = 99;  // signed facts changed after signing
    EXPECT_EQ(refusal_text([&] { upd::verify_package(package, envelope, std::nullopt, trust); }), "InvalidSignature: ");

    Json no_key_id = key.envelope(payload);
    no_key_id.erase("key_id");
    EXPECT_EQ(refusal_text([&] { upd::verify_package(package, no_key_id, std::nullopt, trust); }),
              "ValueError: No trusted update signing key matches this package.");

    Json no_signature = key.envelope(payload);
    no_signature.erase("signature");
    EXPECT_EQ(refusal_text([&] { upd::verify_package(package, no_signature, std::nullopt, trust); }),
              "KeyError: 'signature'");

    upd::UpdateTrust empty;
    EXPECT_EQ(refusal_text([&] { upd::verify_package(package, key.envelope(payload), std::nullopt, empty); }),
              "ValueError: No trusted update signing key matches this package.");

    upd::UpdateTrust bad_key = trust;
    bad_key.keys["test"] = "not base64!";
    EXPECT_NE(refusal_text([&] { upd::verify_package(package, key.envelope(payload), std::nullopt, bad_key); }),
              "accepted");
}

TEST_F(PackageCheck, VersionBaseDependsOnTheName)
{
    // A package not named after the application compares with the updater's own 1.1.58.
    const QString other = dir.filePath("vt_linux_0101030.tar.gz");
    write_file_checked(other, QByteArray("archive bytes"));
    Json p = test_support::package_payload(other, "vt_linux_0101030.tar.gz", "1.1.30");
    EXPECT_EQ(refusal_text([&] { upd::verify_package(other, key.envelope(p), std::nullopt, trust); }),
              "ValueError: Update version must be newer than the installed application.");
    p = test_support::package_payload(other, "vt_linux_0101059.tar.gz", "1.1.59");
    EXPECT_EQ(refusal_text([&] { upd::verify_package(other, key.envelope(p), std::nullopt, trust); }), "accepted");
}

TEST_F(PackageCheck, ReleaseInstallCheckRunsInEveryBuild)
{
    // No envelope beside the package: refused, also in a development build.
    EXPECT_NE(refusal_text([&] { upd::verify_release_install(package, trust); }), "accepted");
    test_support::write_envelope(package, key.envelope(payload));
    EXPECT_EQ(refusal_text([&] { upd::verify_release_install(package, trust); }), "accepted");

    // The staged file's own name must be the signed name.
    const QString renamed = dir.filePath("kestrava_linux_0101099.tar.gz");
    QFile::copy(package, renamed);
    QFile::copy(upd::metadata_path(package), upd::metadata_path(renamed));
    EXPECT_EQ(refusal_text([&] { upd::verify_release_install(renamed, trust); }),
              "ValueError: Signed update filename does not match the requested package.");

    // Another product's package.
    const QString other = dir.filePath("vt_linux_0101099.tar.gz");
    write_file_checked(other, QByteArray("x"));
    test_support::write_envelope(
        other, key.envelope(test_support::package_payload(other, "vt_linux_0101099.tar.gz", "1.1.99")));
    EXPECT_EQ(refusal_text([&] { upd::verify_release_install(other, trust); }),
              "ValueError: Update belongs to another application.");

    // A link to a valid package is not the package.
    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(package, link));
    EXPECT_NE(refusal_text([&] { upd::verify_release_install(link, trust); }), "accepted");
}
