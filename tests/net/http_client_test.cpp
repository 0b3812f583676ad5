// The HTTP client against loopback servers: deadlines, cancellation, the answer cap (also after
// decompression), the redirect policy at every hop, and the request scope.
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "net/http_client.h"
#include "net/request_scope.h"
#include "shared/app_logging.h"
#include "support/fake_quote_server.h"
#include "support/scoped_env.h"

using test_support::FakeQuoteServer;
using Response = FakeQuoteServer::Response;

namespace {

// steady_clock does not move when the wall clock is changed, so the time bounds in these tests
// hold across a clock adjustment.
long elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// `size` zero bytes, gzip-compressed (a few hundred KB for hundreds of MB).
std::string gzip_of_zeros(std::size_t size)
{
    // The zero-initialised stream leaves the allocator pointers null, which makes zlib use its
    // own, and avail_in at 0, which makes the first turn of the loop load input.
    z_stream z{};
    // A window of 15 bits is the largest, and the added 16 asks for a gzip wrapper instead of a
    // zlib one, to match the Content-Encoding the tests send.
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // One block of 1 MiB is fed again and again, so the full unpacked size is never held in
    // memory. zlib keeps a pointer into it between calls, so it has to outlive the loop.
    const std::string zeros(1 << 20, '\0');
    std::string out;
    char buffer[1 << 16];
    std::size_t fed = 0;
    int flush = Z_NO_FLUSH;
    // Under Z_FINISH, room left in the output buffer means the stream is complete; a full buffer
    // means more may be pending. With a size of 1000 one turn feeds everything, finishes and ends.
    // With 160 MiB the input goes in as 160 pieces.
    do {
        // New input is loaded only once the last piece is used up; replacing next_in earlier would
        // drop bytes that were not yet compressed.
        if (z.avail_in == 0 && fed < size) {
            const std::size_t n = std::min(zeros.size(), size - fed);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        // Once Z_FINISH has been passed, zlib requires it on each further call. That holds here
        // because fed never shrinks.
        flush = fed >= size ? Z_FINISH : Z_NO_FLUSH;
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (!(flush == Z_FINISH && z.avail_out != 0));
    deflateEnd(&z);
    return out;
}

// The total limit of 10 s makes a request that would otherwise hang end as a failed expectation.
// Tests that need another limit overwrite it on the returned copy.
net::HttpRequest get(const std::string& url)
{
    net::HttpRequest req;
    req.url = url;
    req.connect_timeout_ms = 2000;
    req.total_timeout_ms = 10000;
    return req;
}

}  // namespace

TEST(HttpGet, CancelFlagAbortsAWaitingRequest)
{
    FakeQuoteServer server;
    server.set_route("/slow", Response::hang());
    // The flag is written by one thread while the request reads it through a pointer, so it is
    // atomic and has to outlive the http_get call.
    std::atomic<bool> cancel{false};
    net::HttpRequest req;
    req.url = server.base_url() + "/slow";
    // Far above the 600 ms checked below, so the flag and not the deadline has to end this
    // request.
    req.total_timeout_ms = 20000;
    req.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const net::HttpResponse resp = net::http_get(req);
    // The thread holds references to locals of this test, and destroying a joinable std::thread
    // terminates the process, so it is joined before anything is checked.
    canceller.join();
    EXPECT_TRUE(resp.cancelled);
    EXPECT_FALSE(resp.ok());
    // Noticed within a slice of the wait, not at curl's next once-a-second progress call.
    EXPECT_LT(elapsed_ms(start), 600);
}

TEST(HttpGet, StallTimeOutAndHeadersAndStatus)
{
    FakeQuoteServer server;
    server.set_route("/slow", Response::hang());
    server.set_route("/gone", Response::text("nope", 404));
    net::HttpRequest req;
    req.url = server.base_url() + "/slow";
    req.total_timeout_ms = 0;
    // With the total set to 0 above, the wait for a silent server has to be ended by this limit of
    // one second. The check below allows up to five.
    req.stall_timeout_ms = 1000;
    auto start = std::chrono::steady_clock::now();
    auto resp = net::http_get(req);
    EXPECT_FALSE(resp.transport_ok());
    EXPECT_LT(elapsed_ms(start), 5000);

    // The same request object is used again, so the limits set above still apply. An HTTP error is
    // a completed transfer: transport_ok() is true, ok() is false, and the status and body are
    // kept.
    req.url = server.base_url() + "/gone";
    req.headers = {{"User-Agent", "Mozilla/5.0"}, {"Accept", "application/json,text/plain,*/*"}};
    resp = net::http_get(req);
    EXPECT_TRUE(resp.transport_ok());
    EXPECT_FALSE(resp.ok());
    EXPECT_EQ(resp.status, 404);
    EXPECT_EQ(resp.body, "nope");
    EXPECT_EQ(resp.failure_text(), "HTTP 404");
    const auto reqs = server.requests();
    EXPECT_EQ(reqs.back().header("user-agent"), "Mozilla/5.0");
    EXPECT_EQ(reqs.back().header("accept"), "application/json,text/plain,*/*");
}

// The sockets of this process connected to `port`, each with whether a started program would
// inherit it.
std::vector<bool> inherited_sockets_to(int port)
{
    std::vector<bool> inherited;
    // Linux lists the open descriptors of the process here, one entry each, with the number as the
    // file name.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // getpeername fails for files, pipes and unconnected sockets, which drops them. The
        // accepting end of a connection has the client's ephemeral port as its peer, so only the
        // client's end matches the port asked for.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
            ntohs(peer.sin_port) == port) {
            // A descriptor without FD_CLOEXEC stays open across exec, so a clear flag is recorded
            // as true.
            inherited.push_back((::fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0);
        }
    }
    return inherited;
}

// A service that keeps its connections alive is asked over a connection kept open, from whichever
// thread asks next; requests at the same time each have one of their own; a service that closes
// them gets a new one each time. A kept connection is not handed to programs the process starts.
TEST(HttpGet, ConnectionsAreKeptForTheNextRequest)
{
    for (const bool keep_alive : {true, false}) {
        SCOPED_TRACE(keep_alive ? "kept alive" : "closed after each answer");
        FakeQuoteServer server;
        server.set_keep_alive(keep_alive);
        Response slow = Response::text("slow");
        // The delay makes the two slow requests below overlap. If one ended before the other
        // began, a single kept connection could serve both and the count of 2 would not be
        // reached.
        slow.delay_ms = 300;
        server.set_route("/slow", slow);
        net::HttpRequest request;
        // No route is set for this path, so the server's 404 is the expected answer; an error
        // status must not stop the connection from being reused.
        request.url = server.base_url() + "/v8/finance/chart/AAPL";
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(net::http_get(request).status, 404);
        }
        // Joined at once, so this fourth request comes from another thread but does not overlap
        // the first three.
        std::thread([&] { EXPECT_EQ(net::http_get(request).status, 404); }).join();
        // Four requests one after another share one connection when it is kept, and need four when
        // the server closes it each time.
        EXPECT_EQ(server.connections(), keep_alive ? 1 : 4);
        if (keep_alive) {
            const std::vector<bool> kept = inherited_sockets_to(server.port());
            // The count is asserted before kept[0] is read, since an empty vector has no first
            // element.
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_FALSE(kept[0]);
        }

        net::HttpRequest slow_request;
        slow_request.url = server.base_url() + "/slow";
        std::thread other([&] { EXPECT_EQ(net::http_get(slow_request).body, "slow"); });
        EXPECT_EQ(net::http_get(slow_request).body, "slow");
        other.join();
        // The overlapping pair takes the idle connection and opens one more, 1 + 1 = 2. Without
        // keep-alive both are new, 4 + 2 = 6.
        EXPECT_EQ(server.connections(), keep_alive ? 2 : 6);
    }
}

TEST(HttpGet, RefusedConnectionIsATransportError)
{
    // The server lives only in the inner block. Once it is destroyed nothing is expected to listen
    // on its port, so connecting there is refused.
    int port = 0;
    {
        FakeQuoteServer server;
        port = server.port();
    }
    net::HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    req.connect_timeout_ms = 1000;
    const auto resp = net::http_get(req);
    EXPECT_FALSE(resp.transport_ok());
    EXPECT_FALSE(resp.failure_text().empty());
}

// A request that cannot be made at all logs why as a warning, once for each reason however many
// requests meet it. A request that reached the network (a refused connection) is no such case.
TEST(HttpGet, ARequestThatCannotBeMadeLogsItsReasonOncePerReason)
{
    int closed_port = 0;
    {
        FakeQuoteServer closed;
        closed_port = closed.port();
    }
    FakeQuoteServer server;
    server.set_route("/ok", Response::text("fine"));
    const std::string origin = "127.0.0.1:" + std::to_string(server.port());
    struct Case {
        const char* name;
        std::string url;
        std::string ca_bundle;
        bool logged;
    };
    const Case cases[] = {
        {"a scheme the client does not speak", "ftp://" + origin + "/ok", "", true},
        {"an address libcurl cannot read", "http://" + origin + "/a b", "", true},
        {"a CA file that cannot be read", "https://" + origin + "/ok", "/nonexistent/kestrava-ca.pem", true},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(closed_port) + "/ok", "", false},
    };
    // Clears what was remembered from requests made earlier in this process; a reason already
    // logged then would otherwise be missing from the lines counted below.
    net::detail::reset_setup_failure_log_for_tests();
    const auto log = shared::get_logger("net.http_client");
    // Four cases of three requests make 12, so 32 slots would hold even one line for each request,
    // and repeated lines would show up in the count instead of being pushed out.
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(32);
    log->sinks().push_back(sink);
    std::vector<std::string> errors;
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            net::HttpRequest req = get(c.url);
            req.ca_bundle = c.ca_bundle;
            const net::HttpResponse resp = net::http_get(req);
            EXPECT_FALSE(resp.transport_ok()) << c.name;
            // One error text is kept for each case that should log, so three are expected from
            // nine failing requests, in the order of the table.
            if (i == 0 && c.logged) {
                errors.push_back(resp.error);
            }
        }
    }
    // This takes off the last sink, so it relies on no other being added since the push above. The
    // loop uses EXPECT and not ASSERT, so a failed check cannot leave the test before this line.
    log->sinks().pop_back();
    std::vector<std::string> lines;
    for (const auto& line : sink->last_raw()) {
        EXPECT_EQ(line.level, spdlog::level::warn);
        // The payload is a view without a terminating zero, so it is copied by pointer and length.
        lines.emplace_back(line.payload.data(), line.payload.size());
    }
    // The counts must agree before lines and errors are compared by index.
    ASSERT_EQ(lines.size(), errors.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].find(errors[i]), std::string::npos) << lines[i];
    }
}

TEST(HttpGet, TestRunsReachLoopbackOnly)
{
    ScopedEnv env;
    env.set("KESTRAVA_TEST_RUN", "1");
    FakeQuoteServer server;
    server.set_route("/ping", Response::text("pong"));
    net::HttpRequest req;
    req.url = "https://query2.finance.yahoo.com/v8/finance/chart/AAPL";
    auto resp = net::http_get(req);
    EXPECT_FALSE(resp.transport_ok());
    // The text is checked too, because a machine without a network would also give a transport
    // error; the refusal has to name the loopback rule.
    EXPECT_NE(resp.error.find("loopback"), std::string::npos) << resp.error;

    for (const std::string host : {"127.0.0.1", "localhost"}) {
        req.url = "http://" + host + ":" + std::to_string(server.port()) + "/ping";
        resp = net::http_get(req);
        EXPECT_TRUE(resp.ok()) << host << ": " << resp.failure_text();
        EXPECT_EQ(resp.body, "pong");
    }
}

TEST(HttpGet, EndlessBodyEndsWithAnErrorAtTheCap)
{
    FakeQuoteServer server;
    server.set_route("/endless", Response::endless(std::string(64 * 1024, 'x')));
    // The smaller cap is sixteen of the server's 64 KiB chunks. Both an explicit cap and the
    // default have to end a body that has no end of its own.
    for (const std::size_t cap : {std::size_t(1) << 20, net::DEFAULT_MAX_BODY_BYTES}) {
        auto req = get(server.base_url() + "/endless");
        req.max_body_bytes = cap;
        const auto start = std::chrono::steady_clock::now();
        const auto resp = net::http_get(req);
        EXPECT_TRUE(resp.too_large) << cap;
        EXPECT_FALSE(resp.ok());
        // The server did start to answer, but a body cut off at the cap is reported as no answer
        // at all, with status 0.
        EXPECT_EQ(resp.status, 0);
        EXPECT_NE(resp.error.find("too large"), std::string::npos) << resp.error;
        EXPECT_LE(resp.body.size(), cap);
        EXPECT_LT(elapsed_ms(start), 8000);
    }
}

TEST(HttpGet, GzipBombIsCappedOnTheDecodedBytes)
{
    FakeQuoteServer server;
    const std::string bomb = gzip_of_zeros(std::size_t(160) << 20);  // 160 MB once unpacked
    // Checks that the body is small on the wire, so that its size once unpacked is what matters
    // below.
    ASSERT_LT(bomb.size(), std::size_t(2) << 20);
    Response r = Response::text(bomb);
    r.content_type = "application/json";
    r.headers = {{"Content-Encoding", "gzip"}};
    server.set_route("/bomb", r);
    const auto resp = net::http_get(get(server.base_url() + "/bomb"));
    EXPECT_TRUE(resp.too_large);
    EXPECT_FALSE(resp.ok());
    EXPECT_LE(resp.body.size(), net::DEFAULT_MAX_BODY_BYTES);

    // A small compressed answer is unpacked as usual.
    Response small = Response::text(gzip_of_zeros(1000));
    small.headers = {{"Content-Encoding", "gzip"}};
    server.set_route("/small", small);
    const auto ok = net::http_get(get(server.base_url() + "/small"));
    ASSERT_TRUE(ok.ok()) << ok.failure_text();
    // The expected string is built with an explicit length, since a literal would end at the first
    // zero byte.
    EXPECT_EQ(ok.body, std::string(1000, '\0'));
}

TEST(HttpGet, BodySinkGetsTheFinalAnswerOnlyAndCanStopIt)
{
    FakeQuoteServer server;
    Response moved = Response::text("moved body", 302);
    moved.headers = {{"Location", "/final"}};
    server.set_route("/start", moved);
    server.set_route("/final", Response::text(std::string(300000, 'f')));
    std::string seen;
    auto req = get(server.base_url() + "/start");
    // Returning true asks for more. The text "moved body" of the redirect must not reach the sink,
    // and what the sink receives is not stored in resp.body as well.
    req.body_sink = [&seen](std::string_view piece) {
        seen.append(piece);
        return true;
    };
    auto resp = net::http_get(req);
    ASSERT_TRUE(resp.ok()) << resp.failure_text();
    EXPECT_EQ(seen, std::string(300000, 'f'));
    EXPECT_TRUE(resp.body.empty());
    EXPECT_EQ(resp.final_url, server.base_url() + "/final");

    server.set_route("/endless", Response::endless(std::string(4096, 'y')));
    std::size_t taken = 0;
    req.url = server.base_url() + "/endless";
    // Returning false stops the transfer, which is reported as cancelled. If the pieces arrive as
    // sent, 24 of them make 98304 bytes and go on, and the 25th makes 102400 and stops.
    req.body_sink = [&taken](std::string_view piece) {
        taken += piece.size();
        return taken < 100000;
    };
    resp = net::http_get(req);
    EXPECT_TRUE(resp.cancelled);
    EXPECT_FALSE(resp.ok());
}

TEST(HttpGet, HeadAsksForHeadersOnly)
{
    FakeQuoteServer server;
    server.set_route("/file", Response::text("contents"));
    auto req = get(server.base_url() + "/file");
    req.head_only = true;
    const auto resp = net::http_get(req);
    ASSERT_TRUE(resp.ok()) << resp.failure_text();
    EXPECT_TRUE(resp.body.empty());
    EXPECT_EQ(server.requests().back().method, "HEAD");
}

TEST(HttpGet, RedirectsAreCheckedAtEveryHop)
{
    FakeQuoteServer server;
    FakeQuoteServer elsewhere;  // another port: another origin
    elsewhere.set_route("/data", Response::text("foreign"));
    // Each redirect also sets a cookie, which lets the test see whether the answers of
    // intermediate hops are kept.
    auto redirect_to = [](const std::string& where) {
        Response r = Response::text("", 302);
        r.headers = {{"Location", where}};
        r.headers.emplace_back("Set-Cookie", "hop=1; Path=/");
        return r;
    };
    server.set_route("/data", Response::text("ours"));
    server.set_route("/same", redirect_to("/step"));
    server.set_route("/step", redirect_to(server.base_url() + "/data"));
    server.set_route("/port", redirect_to(elsewhere.base_url() + "/data"));
    // The same server and port under another name: origins are compared by host name, not by the
    // address it resolves to.
    server.set_route("/host", redirect_to("http://localhost:" + std::to_string(server.port()) + "/data"));
    server.set_route("/ftp", redirect_to("ftp://127.0.0.1/data"));
    server.set_route("/late", redirect_to("/port"));  // fine first hop, foreign second hop
    server.set_route("/loop", redirect_to("/loop"));

    auto resp = net::http_get(get(server.base_url() + "/same"));
    ASSERT_TRUE(resp.ok()) << resp.failure_text();
    EXPECT_EQ(resp.body, "ours");
    // Both hops send the identical cookie line, so a count of 2 also shows that duplicates are not
    // merged.
    EXPECT_EQ(resp.set_cookies.size(), 2u);  // both hops' cookies

    for (const char* path : {"/port", "/host", "/ftp", "/late"}) {
        resp = net::http_get(get(server.base_url() + path));
        EXPECT_FALSE(resp.ok()) << path;
        EXPECT_TRUE(resp.redirect_refused) << path;
        EXPECT_NE(resp.body, "foreign");
        EXPECT_NE(resp.error.find("Refused redirect"), std::string::npos) << resp.error;
    }
    // A refused target must not be contacted at all, not merely have its answer thrown away.
    EXPECT_EQ(elsewhere.request_count("/data"), 0);

    resp = net::http_get(get(server.base_url() + "/loop"));
    EXPECT_FALSE(resp.ok());
    // Each hop of the loop stays on the same origin and passes the redirect check, so the limit on
    // the number of hops has to end it.
    EXPECT_EQ(resp.error, "Too many redirects.");

    auto no_follow = get(server.base_url() + "/port");
    // Under this policy the 302 itself is the answer, and a foreign Location is not an error
    // because it is not followed.
    no_follow.redirects = net::RedirectPolicy::none;
    resp = net::http_get(no_follow);
    EXPECT_TRUE(resp.transport_ok());
    EXPECT_EQ(resp.status, 302);
}

TEST(RequestScope, BoundsEveryRequestOnTheThreadAndNests)
{
    FakeQuoteServer server;
    server.set_route("/silent", Response::hang());
    auto req = get(server.base_url() + "/silent");
    req.total_timeout_ms = 30000;
    auto start = std::chrono::steady_clock::now();
    {
        // Three limits apply at once: 400 ms, 5000 ms and the request's own 30000 ms. The earliest
        // ends it, and the lower bound of 350 shows that it did wait and did not fail at once.
        net::RequestScope outer(std::chrono::milliseconds(400));
        net::RequestScope inner(std::chrono::milliseconds(5000));  // the earlier deadline wins
        const auto resp = net::http_get(req);
        EXPECT_TRUE(resp.timed_out) << resp.failure_text();
        EXPECT_GE(elapsed_ms(start), 350);
        EXPECT_LT(elapsed_ms(start), 1500);
        // The budget is spent: a further request fails at once.
        start = std::chrono::steady_clock::now();
        EXPECT_TRUE(net::http_get(req).timed_out);
        EXPECT_LT(elapsed_ms(start), 200);
    }
    // Both scopes ended with the block, so the thread must be left without a deadline.
    EXPECT_FALSE(net::scope_deadline().has_value());

    // The flag is already set before the request starts. It is declared before the scope that
    // points to it, so it is destroyed after it.
    std::atomic<bool> owner_closed{true};
    net::RequestScope cancelled(std::chrono::milliseconds(5000), &owner_closed);
    EXPECT_TRUE(net::http_get(req).cancelled);
}

TEST(RequestScope, CancelAllStopsTransfersInFlightAndLaterOnes)
{
    FakeQuoteServer server;
    server.set_route("/silent", Response::hang());
    server.set_route("/ping", Response::text("pong"));
    auto req = get(server.base_url() + "/silent");
    req.total_timeout_ms = 30000;
    net::HttpResponse in_flight;
    std::thread worker([&] { in_flight = net::http_get(req); });
    // Gives the worker time to get its request under way, so that cancelling meets a transfer in
    // flight and not one still to come.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    net::cancel_all_requests();
    worker.join();
    EXPECT_LT(elapsed_ms(start), 300);
    // The worker writes in_flight, so it is read only after the join.
    EXPECT_TRUE(in_flight.cancelled);
    EXPECT_TRUE(net::http_get(get(server.base_url() + "/ping")).cancelled);
    // Cancelling stays in force until this call. Leaving it out would also cancel requests of
    // tests that run later in the same process.
    net::allow_requests();
    EXPECT_TRUE(net::http_get(get(server.base_url() + "/ping")).ok());
}

TEST(HttpGet, TrickleEndsAtTheTotalDeadline)
{
    FakeQuoteServer server;
    server.set_route("/trickle", Response::endless(std::string(20, 't'), 200));
    auto req = get(server.base_url() + "/trickle");
    req.stall_timeout_ms = 1000;  // never trips: a byte comes every 200 ms
    // Data is still arriving when this limit is reached, so the total has to count from the start
    // and not from the last byte received.
    req.total_timeout_ms = 800;
    const auto start = std::chrono::steady_clock::now();
    const auto resp = net::http_get(req);
    EXPECT_TRUE(resp.timed_out) << resp.failure_text();
    EXPECT_LT(elapsed_ms(start), 2000);
}
