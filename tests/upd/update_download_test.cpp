// The package download against a loopback HTTPS server that paces its answers: a slow link gets
// there, a stalled one ends, a cancel ends it at once, and nothing is left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/fake_https_server.h"
#include "support/temp_tree.h"
#include "support/update_test_env.h"
#include "upd/update_download.h"

using test_support::FakeHttpsServer;

namespace {

constexpr char NAME[] = "kestrava_linux_0101030.tar.gz";

class UpdateDownload : public ::testing::Test {
protected:
    UpdateDownload() : env("127.0.0.1", server.port(), server.ca_bundle_path()) {}

    void SetUp() override
    {
        package = QByteArray(60000, 'p');
        QTemporaryDir src;
        const QString path = QDir(src.path()).filePath(NAME);
        write_file_checked(path, package);
        std::string signature = route();
        signature += ".sig.json";
        server.set_route(signature,
                         {200, {}, env.key.envelope(test_support::package_payload(path, NAME, "1.1.30")).dump()});
    }

    // The package, paced: `chunk` bytes every `delay_ms`, silent after `stall_after` bytes.
    void serve(std::size_t chunk, int delay_ms, std::size_t stall_after = static_cast<std::size_t>(-1))
    {
        FakeHttpsServer::Answer a{200, {}, package.toStdString()};
        a.chunk_bytes = chunk;
        a.chunk_delay_ms = delay_ms;
        a.stall_after_bytes = stall_after;
        server.set_route(route(), a);
    }

    // Built with += : GCC 12 warns falsely on `std::string + const char*` chains here.
    static std::string route()
    {
        std::string path = "/updates/";
        path += NAME;
        return path;
    }

    QString url() const { return QString::fromStdString(server.origin() + "/updates/" + NAME); }

    static bool temp_is_clean() { return QDir::temp().entryList({"vt_update_pkg_*"}, QDir::Files).isEmpty(); }

    FakeHttpsServer server;
    test_support::UpdateTestEnv env;
    QByteArray package;
};

}  // namespace

TEST_F(UpdateDownload, ASlowButMovingLinkDownloadsToTheEnd)
{
    // About 2.5 s at 24 KB/s, well past the 1 s time-out, which bounds connections and not the
    // whole transfer.
    serve(6000, 250);
    QElapsedTimer timer;
    timer.start();
    const upd::DownloadResult r = upd::download_update_package(url(), 1.0, "Kestrava-Updater/1.0");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_GT(timer.elapsed(), 2000);
    EXPECT_EQ(read_text_file(r.package_path), package);
    upd::discard_download(r);
    EXPECT_TRUE(temp_is_clean());
}

TEST_F(UpdateDownload, AStalledTransferEndsWithTheReasonAndLeavesNothing)
{
    serve(6000, 50, 20000);
    upd::DownloadOptions options;
    options.timeout_s = 30.0;
    options.stall_seconds = 1;
    options.stall_min_bytes_per_s = 1024;
    QElapsedTimer timer;
    timer.start();
    const upd::DownloadResult r = upd::download_update_package(url(), options);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(r.message.startsWith("Download failed: URLError: Request timed out")) << r.message.toStdString();
    EXPECT_TRUE(temp_is_clean());
}

TEST_F(UpdateDownload, CancelEndsItAtOnceAndLeavesNothing)
{
    serve(2000, 200);  // 6 s in all
    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> seen{0};
    std::atomic<std::int64_t> total{0};
    upd::DownloadOptions options;
    options.cancel = &cancel;
    options.progress = [&](std::int64_t received, std::int64_t size) {
        seen = received;
        total = size;
    };
    std::thread canceller([&] {
        while (seen.load() < 4000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        cancel = true;
    });
    QElapsedTimer timer;
    timer.start();
    const upd::DownloadResult r = upd::download_update_package(url(), options);
    canceller.join();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.message, "Download cancelled.");
    EXPECT_EQ(total.load(), package.size());  // progress counts against the signed size
    EXPECT_TRUE(temp_is_clean());
}
