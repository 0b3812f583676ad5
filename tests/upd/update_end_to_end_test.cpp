#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fake_https_server.h"
#include "support/temp_tree.h"
#include "support/update_test_env.h"
#include "upd/update_discovery.h"
#include "upd/update_download.h"
#include "upd/update_files.h"
#include "upd/version_tokens.h"

using test_support::FakeHttpsServer;

namespace {

constexpr char NAME[] = "kestrava_linux_0101030.tar.gz";

// An update folder on a loopback HTTPS server whose authority and signing key exist only in this
// test; both are trusted in code.
class UpdateEndToEnd : public ::testing::Test {
protected:
    UpdateEndToEnd() : env("127.0.0.1", server.port(), server.ca_bundle_path()) {}

    void SetUp() override
    {
        package_bytes = QByteArray("a gzip archive would be here ") + QByteArray(70000, 'k');
        QTemporaryDir src;
        const QString path = QDir(src.path()).filePath(NAME);
        write_file_checked(path, package_bytes);
        payload = test_support::package_payload(path, NAME, "1.1.30");
        serve_package(package_bytes, env.key.envelope(payload));
        server.set_route("/updates/", {200,
                                       {},
                                       std::string("<a href=\"") + NAME + "\">" + NAME +
                                           "</a> "
                                           "<a href=\"kestrava_linux_0101025.tar.gz\">old</a>"});
    }

    void serve_package(const QByteArray& bytes, const Json& envelope)
    {
        server.set_route(std::string("/updates/") + NAME, {200, {}, bytes.toStdString()});
        server.set_route(std::string("/updates/") + NAME + ".sig.json", {200, {}, envelope.dump(2)});
    }

    QString url(const std::string& path) const { return QString::fromStdString(server.origin() + path); }
    QString package_url() const { return url(std::string("/updates/") + NAME); }

    upd::UpdateCheckOptions options() const
    {
        upd::UpdateCheckOptions o;
        o.current_version = "1.1.21";
        o.package_prefix = "kestrava";
        o.base_url = url("/updates/");
        o.user_agent = "Kestrava-Updater/1.0";
        o.timeout_s = 5.0;
        return o;
    }

    // Nothing staged, nothing recorded, no status, no temporary package left.
    void expect_nothing_staged()
    {
        EXPECT_FALSE(upd::read_pending_update().present);
        EXPECT_FALSE(upd::read_update_status().present);
        EXPECT_TRUE(QDir(upd::update_cache_dir()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(QDir::temp().entryList({"vt_update_pkg_*"}, QDir::Files).isEmpty());
    }

    FakeHttpsServer server;
    test_support::UpdateTestEnv env;
    QByteArray package_bytes;
    Json payload;
};

}  // namespace

TEST_F(UpdateEndToEnd, DiscoversDownloadsVerifiesAndStages)
{
    const upd::UpdateCheckResult check = upd::check_for_update(options());
    EXPECT_TRUE(check.checked);
    ASSERT_TRUE(check.available) << check.detail.toStdString();
    EXPECT_EQ(check.latest_version, "1.1.30");
    EXPECT_EQ(check.latest_filename, NAME);
    EXPECT_EQ(check.package_url, package_url());
    EXPECT_EQ(check.detail, "source=index http_status=200");
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().front().user_agent, "Kestrava-Updater/1.0");

    const upd::StagingResult staged =
        upd::stage_update_for_next_launch(check.package_url, 30.0, "kestrava", "Kestrava", "Kestrava-Updater/1.0");
    ASSERT_TRUE(staged.ok) << staged.message.toStdString();
    EXPECT_EQ(staged.message, "Update downloaded. It will be offered next time Kestrava opens.");
    EXPECT_EQ(staged.target_version, "1.1.30");
    EXPECT_EQ(staged.package_path, QDir(upd::update_cache_dir()).filePath(NAME));
    EXPECT_EQ(read_text_file(staged.package_path), package_bytes);
    // The envelope is kept byte for byte as served.
    EXPECT_EQ(read_text_file(upd::metadata_path(staged.package_path)),
              QByteArray::fromStdString(env.key.envelope(payload).dump(2)));

    const upd::PendingUpdate record = upd::read_pending_update();
    EXPECT_TRUE(record.present);
    EXPECT_EQ(record.package_path, QFileInfo(staged.package_path).canonicalFilePath());
    EXPECT_EQ(record.target_version, "1.1.30");
    const upd::UpdateStatus status = upd::read_update_status();
    EXPECT_EQ(status.status, "pending_next_launch");
    EXPECT_EQ(status.detail, "Package: " + staged.package_path + " | Target version: 1.1.30");
    EXPECT_TRUE(QDir::temp().entryList({"vt_update_pkg_*"}, QDir::Files).isEmpty());
}

TEST_F(UpdateEndToEnd, ProbesWhenTheIndexNamesNothing)
{
    server.set_route("/updates/", {404, {}, "no listing"});
    server.set_route("/updates/kestrava_linux_0101031.zip", {200, {}, "zip"});
    server.set_route("/updates/kestrava_linux_0200003.tar.gz", {405, {}, ""});
    // A server that refuses HEAD but serves the file: present, told by the GET's status.
    server.set_route("/updates/kestrava_linux_0200001.zip", {200, {}, std::string(200000, 'p'), 405});
    // HEAD refused and the GET answered 404: absent.
    server.set_route("/updates/kestrava_linux_0200002.tar.gz", {404, {}, "gone", 403});
    upd::UpdateCheckOptions o = options();
    const upd::UpdateCheckResult check = upd::check_for_update(o);
    EXPECT_TRUE(check.available);
    EXPECT_EQ(check.detail, "source=probe http_status=404");
    // 2.0.3 answers HEAD and GET with 405 and 2.0.2 HEAD 403 then GET 404: neither is there.
    EXPECT_EQ(check.latest_version, "2.0.1");
    EXPECT_EQ(check.latest_suffix, ".zip");
    EXPECT_EQ(check.latest_filename, "kestrava_linux_0200001.zip");
}

TEST_F(UpdateEndToEnd, OversizedIndexCountsAsNoAnswer)
{
    std::string oversized(upd::MAX_INDEX_BYTES + 10, 'x');
    oversized += NAME;
    server.set_route("/updates/", {200, {}, oversized});
    const upd::UpdateCheckResult check = upd::check_for_update(options());
    EXPECT_EQ(check.detail.left(13), "source=probe ");
}

TEST_F(UpdateEndToEnd, AServerThatCannotBeReachedOrTrustedIsAFailedCheck)
{
    // A port where nothing listens.
    const int closed_port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return static_cast<int>(ntohs(a.sin_port));
    }();
    struct Case {
        const char* what;
        int port;
        QString ca_bundle;  // empty: the system's authorities, which do not know the test server's
    };
    const Case cases[] = {
        {"certificate not trusted", server.port(), QString()},
        {"nothing listening", closed_port, server.ca_bundle_path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::ScopedUpdateTrust trust(test_support::trust_for(env.key, "127.0.0.1", c.port, c.ca_bundle));
        server.clear_requests();
        upd::UpdateCheckOptions o = options();
        o.base_url = QStringLiteral("https://127.0.0.1:%1/updates/").arg(c.port);
        const upd::UpdateCheckResult check = upd::check_for_update(o);
        EXPECT_FALSE(check.checked);
        EXPECT_FALSE(check.available);
        EXPECT_TRUE(
            check.message.startsWith("Could not check for updates: the update server could not be reached.\n\n"))
            << check.message.toStdString();
        EXPECT_GT(check.message.size(), 75);     // the reason follows
        EXPECT_TRUE(server.requests().empty());  // and nothing is probed
    }
}

TEST_F(UpdateEndToEnd, AnIndexAnswerThatSaysNothingIsAFailedCheck)
{
    struct Case {
        int index_status;
        bool checked;  // false: nothing probed, the check failed
    };
    // Every other address answers as the index does, but the package of a folder that is not
    // listed: only such a folder is worth probing.
    const Case cases[] = {{500, false}, {502, false}, {503, false}, {429, false},
                          {408, false}, {403, true},  {404, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index_status);
        server.clear_requests();
        server.clear_routes();
        server.set_route("/updates/", {c.index_status, {}, "index"});
        server.set_fallback({c.index_status, {}, "probe"});
        if (c.checked) {
            serve_package(package_bytes, env.key.envelope(payload));
        }
        const upd::UpdateCheckResult check = upd::check_for_update(options());
        EXPECT_EQ(check.checked, c.checked);
        if (c.checked) {
            EXPECT_TRUE(check.available);
            EXPECT_EQ(check.latest_version, "1.1.30");
            EXPECT_EQ(check.detail, QStringLiteral("source=probe http_status=%1").arg(c.index_status));
            continue;
        }
        EXPECT_FALSE(check.available);
        EXPECT_EQ(
            check.message,
            QStringLiteral("Could not check for updates: the update server answered HTTP %1.").arg(c.index_status));
        EXPECT_EQ(check.detail, QStringLiteral("source=index http_status=%1").arg(c.index_status));
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

TEST_F(UpdateEndToEnd, AFolderThatIsNotListedIsCheckedOnlyByProbesThatWereAnswered)
{
    const std::string first = "/updates/kestrava_linux_0101022.tar.gz";  // the first three probed
    const std::string second = "/updates/kestrava_linux_0101022.zip";
    const std::string third = "/updates/kestrava_linux_0101023.tar.gz";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> probe_routes;  // every other probe: probe_status
        int probe_status;
        bool checked;
        std::size_t requests;  // the index's and the probes'
        QString message;
    };
    const QString none_answered = "Could not check for updates: the update server answered HTTP 404, and none of "
                                  "the package addresses asked was answered (HTTP %1).";
    const QString stopped =
        "Could not check for updates: the update server stopped answering the package addresses asked (HTTP 503).";
    // The index says 404; the probes either tell that no package is there or go unanswered. A
    // server failing three probes in a row is asked no more.
    const Case cases[] = {
        {"every probe told absent", {}, 404, true, 1 + 490, "Up to date."},
        {"every probe told gone", {}, 410, true, 1 + 490, "Up to date."},
        {"every probe failed 500", {}, 500, false, 1 + 3, none_answered.arg(500)},
        {"every probe failed 503", {}, 503, false, 1 + 3, none_answered.arg(503)},
        {"every probe asked to wait", {}, 429, false, 1 + 3, none_answered.arg(429)},
        {"answers, then failures", {{first, 404}, {second, 404}}, 503, false, 1 + 2 + 3, stopped},
        {"an answer between failures", {{first, 503}, {second, 503}, {third, 404}}, 503, false, 1 + 3 + 3, stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear_requests();
        server.clear_routes();
        server.set_route("/updates/", {404, {}, ""});
        for (const auto& [path, route_status] : c.probe_routes) {
            server.set_route(path, {route_status, {}, ""});
        }
        server.set_fallback({c.probe_status, {}, ""});
        const upd::UpdateCheckResult check = upd::check_for_update(options());
        EXPECT_EQ(check.checked, c.checked);
        EXPECT_FALSE(check.available);
        EXPECT_EQ(check.detail, QStringLiteral("source=probe http_status=404"));
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

TEST_F(UpdateEndToEnd, CancelledCheckMakesNoFurtherRequest)
{
    server.set_route("/updates/", {404, {}, ""});
    std::atomic<bool> cancel{true};
    upd::UpdateCheckOptions o = options();
    o.cancel = &cancel;
    const upd::UpdateCheckResult check = upd::check_for_update(o);
    EXPECT_FALSE(check.available);
    EXPECT_LE(server.requests().size(), 1u);
}

TEST_F(UpdateEndToEnd, AttacksAreRefusedWithNothingStaged)
{
    struct Attack {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    };
    const Attack attacks[] = {
        {"signature by another key",
         [&] {
             test_support::TestSigningKey stranger;
             serve_package(package_bytes, stranger.envelope(payload));
         },
         "Download failed: InvalidSignature: "},
        {"one byte changed",
         [&] {
             QByteArray changed = package_bytes;
             changed[100] = 'X';
             serve_package(changed, env.key.envelope(payload));
         },
         "Download failed: ValueError: Update package digest mismatch."},
        {"wrong size", [&] { serve_package(package_bytes + "tail", env.key.envelope(payload)); },
         "Download failed: ValueError: Update package length mismatch."},
        {"package larger than its signed size",
         [&] { serve_package(package_bytes + QByteArray(1 << 20, 'z'), env.key.envelope(payload)); },
         "Download failed: ValueError: Update package length mismatch."},
        {"oversized envelope",
         [&] {
             Json big = env.key.envelope(payload);
             big["padding"] = std::string(20000, ' ');
             serve_package(package_bytes, big);
         },
         "Download failed: ValueError: Update signature metadata is oversized."},
        {"redirect to another host",
         [&] {
             server.set_route(
                 std::string("/updates/") + NAME,
                 {302, {{"Location", "https://localhost:" + std::to_string(server.port()) + "/updates/x"}}, ""});
         },
         "Download failed: ValueError: Update URL must use the approved HTTPS update origin."},
        {"redirect to plain HTTP",
         [&] {
             server.set_route(
                 std::string("/updates/") + NAME,
                 {301, {{"Location", "http://127.0.0.1:" + std::to_string(server.port()) + "/updates/" + NAME}}, ""});
         },
         "Download failed: ValueError: Update URL must use the approved HTTPS update origin."},
        {"redirect out of the update folder",
         [&] {
             server.set_route(std::string("/updates/") + NAME,
                              {302, {{"Location", "/elsewhere/" + std::string(NAME)}}, ""});
         },
         "Download failed: ValueError: Update URL must use the approved HTTPS update origin."},
    };
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        SetUp();
        a.arrange();
        const upd::StagingResult staged =
            upd::stage_update_for_next_launch(package_url(), 30.0, "kestrava", "Kestrava", "Kestrava-Updater/1.0");
        EXPECT_FALSE(staged.ok);
        EXPECT_EQ(staged.message, QString::fromLatin1(a.message));
        expect_nothing_staged();
    }
}

TEST_F(UpdateEndToEnd, AddressesOffTheOriginAreNeverContacted)
{
    for (const QString& bad : {url("/elsewhere/" + std::string(NAME)),
                               QString("http://127.0.0.1:%1/updates/%2").arg(server.port()).arg(NAME),
                               QString("https://localhost:%1/updates/%2").arg(server.port()).arg(NAME)}) {
        SCOPED_TRACE(bad.toStdString());
        server.clear_requests();
        const upd::StagingResult staged = upd::stage_update_for_next_launch(bad, 30.0, "kestrava");
        EXPECT_FALSE(staged.ok);
        EXPECT_EQ(staged.message, "Update URL must use the approved HTTPS update origin.");
        EXPECT_TRUE(server.requests().empty());
        expect_nothing_staged();
    }
}

TEST_F(UpdateEndToEnd, UnwritableRecordFailsTheStaging)
{
    QDir().mkpath(upd::pending_update_path());  // a folder where the record file goes
    const upd::StagingResult staged = upd::stage_update_for_next_launch(package_url(), 30.0, "kestrava");
    EXPECT_FALSE(staged.ok);
    EXPECT_TRUE(staged.message.startsWith("Could not stage update package: "));
    EXPECT_FALSE(upd::read_update_status().present);
    EXPECT_FALSE(QFileInfo::exists(QDir(upd::update_cache_dir()).filePath(NAME)));
}
