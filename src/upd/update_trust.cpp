/*
 * Decides whether an address may serve updates and whether a package may be staged or installed.
 * verify_release_install reads the envelope stored beside a package and hands it to
 * verify_package, which proves the signature before it uses any payload member and then holds
 * those members against the running build and the file on disk. The trust override and the
 * installed application are the only shared state. One mutex guards both, and readers get copies,
 * so no lock is held while a check runs.
 */
#include "upd/update_trust.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <mutex>

#include "base/json_io.h"
#include "platform/process_info.h"
#include "shared/release_features.h"
#include "upd/package_names.h"
#include "upd/update_crypto.h"
#include "upd/update_error.h"
#include "upd/version_tokens.h"

namespace upd {

namespace {

std::mutex g_mutex;
std::optional<UpdateTrust> g_trust_override;
InstalledApplication g_installed;

constexpr char ORIGIN_REFUSED[] = "Update URL must use the approved HTTPS update origin.";

// Gives an empty text for a non-object, a missing member or a member of another type, so callers
// can compare the result directly: an absent version reads as 0.0.0 and an absent digest equals no
// real one.
QString json_text(const Json& object, const char* key)
{
    // The key must be tested before operator[], which on a const object has undefined behaviour
    // for a missing key.
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
        return {};
    }
    return QString::fromStdString(object[key].get<std::string>());
}

// Unlike json_text, throws when the member is absent. The result refers into `envelope`, which
// must outlive it.
const Json& required_member(const Json& envelope, const char* key)
{
    if (!envelope.is_object() || !envelope.contains(key)) {
        throw UpdateError(UpdateErrorKind::MissingKey, QStringLiteral("'%1'").arg(QLatin1String(key)));
    }
    return envelope[key];
}

QByteArray decode_or_throw(const QString& text, const char* what)
{
    const std::optional<QByteArray> bytes = strict_base64_decode(text.toLatin1());
    // The Latin-1 and UTF-8 bytes of a text agree only when it is pure ASCII. Without this
    // comparison, a character that toLatin1 replaces would go unnoticed.
    if (!bytes || text.toLatin1() != text.toUtf8()) {
        throw UpdateError(UpdateErrorKind::Other, QStringLiteral("Invalid base64 %1.").arg(QLatin1String(what)));
    }
    return *bytes;
}

bool is_plain_file_name(const QString& name)
{
    // Both separators are refused on every platform, whichever one the running system uses.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        return false;
    }
    if (name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    // A drive prefix ("C:name") is not a plain name either.
    return !(name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter());
}

// A prefix that was set wins. Otherwise the executable's name decides, in lower case and without
// its last suffix, so "Kestrava.exe" gives "kestrava".
QString expected_application_prefix()
{
    const InstalledApplication app = installed_application();
    if (!app.package_prefix.isEmpty()) {
        return normalize_package_prefix(app.package_prefix);
    }
    const QString exe = QFileInfo(platform::executable_path()).completeBaseName().toLower();
    return exe.contains(QLatin1String("kestrava")) ? QStringLiteral("kestrava")
                                                   : QString::fromLatin1(DEFAULT_PACKAGE_PREFIX);
}

}  // namespace

UpdateTrust UpdateTrust::from_build()
{
    UpdateTrust trust;
    for (const QString& host : shared::allowed_update_hosts()) {
        trust.origins.push_back({host, 443});
    }
    trust.keys = shared::trusted_update_keys();
    return trust;
}

UpdateTrust current_update_trust()
{
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        // An override replaces the build's trust as a whole; the two are never merged. Without
        // one, the trust is built anew on each call, after the lock is released.
        if (g_trust_override) {
            return *g_trust_override;
        }
    }
    return UpdateTrust::from_build();
}

void set_update_trust_override(std::optional<UpdateTrust> trust)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_trust_override = std::move(trust);
}

InstalledApplication installed_application()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_installed;
}

void set_installed_application(const InstalledApplication& app)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_installed = app;
}

void require_update_url(const QString& url, const UpdateTrust& trust)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // An empty address is invalid too but carries no error text. It passes this test and is
    // refused below for its missing scheme.
    if (!parsed.isValid() && !parsed.errorString().isEmpty()) {
        throw UpdateError(UpdateErrorKind::BadValue, parsed.errorString());
    }
    const QString host = parsed.host().toLower();
    const int port = parsed.port(443);
    bool allowed = false;
    for (const UpdateOrigin& origin : trust.origins) {
        // Host and port must match within one origin; a host from one entry and a port from
        // another do not add up to a match.
        allowed = allowed || (origin.host.toLower() == host && origin.port == port);
    }
    if (parsed.scheme().toLower() != QLatin1String("https") || host.isEmpty() || !allowed ||
        !parsed.userName().isEmpty() || !parsed.password().isEmpty() || !parsed.query().isEmpty() ||
        !parsed.fragment().isEmpty() || !parsed.path(QUrl::FullyEncoded).startsWith(QLatin1String("/updates/"))) {
        throw refusal(ORIGIN_REFUSED);
    }
}

QString metadata_path(const QString& package)
{
    return package + QStringLiteral(".sig.json");
}

QByteArray canonical_payload(const Json& payload)
{
    return QByteArray::fromStdString(base::dump_json_canonical(payload));
}

Json verify_package(const QString& package, const Json& envelope, const std::optional<QString>& expected_name,
                    const UpdateTrust& trust)
{
    const QString key_id = json_text(envelope, "key_id");
    // The key id is not covered by the signature, so it only selects among the trusted keys. An
    // unknown id and a blank key are refused alike.
    const auto key = trust.keys.find(key_id);
    if (key == trust.keys.end() || key->second.trimmed().isEmpty()) {
        throw refusal("No trusted update signing key matches this package.");
    }
    const Json& payload = required_member(envelope, "payload");
    const QByteArray public_key = decode_or_throw(key->second, "public key");
    if (public_key.size() != 32) {
        throw UpdateError(UpdateErrorKind::BadValue, QStringLiteral("An Ed25519 public key is 32 bytes long."));
    }
    const Json& signature_member = required_member(envelope, "signature");
    if (!signature_member.is_string()) {
        throw UpdateError(UpdateErrorKind::BadType, QStringLiteral("The signature is not a text."));
    }
    const QByteArray signature =
        decode_or_throw(QString::fromStdString(signature_member.get<std::string>()), "signature");
    // The signed bytes are rebuilt from the parsed payload, so spacing and member order in the
    // envelope file do not matter. Payload members may be used only after this test has passed.
    if (!payload.is_object() || !ed25519_verify(public_key, signature, canonical_payload(payload))) {
        throw UpdateError(UpdateErrorKind::InvalidSignature, QString());
    }
    const QString filename = json_text(payload, "filename");
    if (!is_plain_file_name(filename)) {
        throw refusal("Invalid signed update filename.");
    }
    if (expected_name && filename != *expected_name) {
        throw refusal("Signed update filename does not match the requested package.");
    }
    if (!payload.contains("platform") || json_text(payload, "platform") != current_platform_key() ||
        !payload["platform"].is_string()) {
        throw refusal("Update package targets another platform.");
    }
    const InstalledApplication app = installed_application();
    // The signed name chooses the version to beat: the installed application's for a "kestrava_"
    // package when one is set, else the updater's own.
    const QString installed = filename.startsWith(QLatin1String("kestrava_")) && !app.version.isEmpty()
                                  ? app.version
                                  : QString::fromLatin1(UPDATER_APP_VERSION);
    // Equal versions are refused as well as older ones: against 1.1.58, both 1.1.58 (0) and 1.1.57
    // (-1) fail, and 1.1.59 (1) passes.
    if (compare_versions(json_text(payload, "version"), installed) != 1) {
        throw refusal("Update version must be newer than the installed application.");
    }
    const QFileInfo info(package);
    // A missing size becomes null, which is no number and so fails the test below.
    const Json size = payload.contains("size") ? payload["size"] : Json();
    // Unsigned values are compared as unsigned, because a very large one could turn negative in a
    // signed read. A float passes only when it equals the length exactly: 1024.0 fits a file of
    // 1024 bytes, 1024.5 does not.
    const bool size_ok =
        (size.is_number_integer() || size.is_number_unsigned())
            ? (size.is_number_unsigned() ? size.get<std::uint64_t>() == static_cast<std::uint64_t>(info.size())
                                         : size.get<std::int64_t>() == info.size())
            : (size.is_number_float() && size.get<double>() == static_cast<double>(info.size()));
    if (!info.isFile() || !size_ok) {
        throw refusal("Update package length mismatch.");
    }
    // Hashing reads the whole file, so it comes last, after the cheap tests. The digests are
    // compared as text, letter case included.
    const std::optional<QString> digest = sha256_hex_file(package);
    if (!digest) {
        throw UpdateError(UpdateErrorKind::FileSystem, QStringLiteral("Cannot read %1").arg(package));
    }
    if (*digest != json_text(payload, "sha256")) {
        throw refusal("Update package digest mismatch.");
    }
    return payload;
}

Json verify_release_install(const QString& package, const UpdateTrust& trust)
{
    const QFileInfo info(package);
    // isFile follows links, so a link to a regular file has to be caught by its own test.
    if (info.isSymLink() || !info.isFile()) {
        throw UpdateError(UpdateErrorKind::FileNotFound, QStringLiteral("No package file at %1").arg(package));
    }
    QFile file(metadata_path(package));
    if (!file.open(QIODevice::ReadOnly)) {
        throw UpdateError(UpdateErrorKind::FileNotFound, QStringLiteral("Cannot read %1").arg(metadata_path(package)));
    }
    // The read is bounded, so a huge file beside the package cannot fill the memory.
    const QByteArray bytes = file.read(16385);
    const Json envelope = base::parse_json_text(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    const Json payload = verify_package(package, envelope, info.fileName(), trust);
    const QString filename = json_text(payload, "filename");
    // The underscore belongs to the test: with the prefix "vt", "vt_1.zip" passes but "vtx_1.zip"
    // does not.
    if (!filename.startsWith(expected_application_prefix() + QLatin1Char('_'))) {
        throw refusal("Update belongs to another application.");
    }
    return payload;
}

}  // namespace upd
