#pragma once
// A loopback HTTPS server for update tests: a throw-away certificate authority and a server
// certificate for 127.0.0.1 made at start (OpenSSL), fixed answers by path, one connection at a
// time, "Connection: close". Include as "support/fake_https_server.h".
//
//   test_support::FakeHttpsServer server;
//   server.set_route("/updates/", {200, {}, "<a href=kestrava_linux_0101030.tar.gz>"});
//   // trust server.ca_bundle_path() for https://127.0.0.1:<server.port()>/...
#include <QString>

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace test_support {

class FakeHttpsServer {
public:
    struct Answer {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        int head_status = 0;  // the status of a HEAD request; 0: `status`
        // A slow link: the body goes out in pieces of `chunk_bytes` with `chunk_delay_ms` between.
        std::size_t chunk_bytes = 0;  // 0: all at once
        int chunk_delay_ms = 0;
        // A stalled link: after this many body bytes nothing more is sent until the client goes
        // or the server stops.
        std::size_t stall_after_bytes = static_cast<std::size_t>(-1);
    };
    struct Seen {
        std::string method;
        std::string path;
        std::string user_agent;
    };

    FakeHttpsServer();  // throws when it cannot listen or make its certificates
    ~FakeHttpsServer();
    FakeHttpsServer(const FakeHttpsServer&) = delete;
    FakeHttpsServer& operator=(const FakeHttpsServer&) = delete;

    int port() const { return port_; }
    std::string origin() const;      // "https://127.0.0.1:<port>"
    QString ca_bundle_path() const;  // PEM of the throw-away authority

    void set_route(const std::string& path, Answer answer);  // path without query
    // The answer to every path without a route (404 "not found" until set).
    void set_fallback(Answer answer);
    void clear_routes();
    std::vector<Seen> requests() const;
    void clear_requests();

private:
    void serve();
    void handle(int fd);

    void* ctx_ = nullptr;  // SSL_CTX
    int listen_fd_ = -1;
    int port_ = 0;
    QString ca_path_;
    std::string temp_dir_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Answer> routes_;
    Answer fallback_{404, {}, "not found"};
    std::vector<Seen> seen_;
};

}  // namespace test_support
