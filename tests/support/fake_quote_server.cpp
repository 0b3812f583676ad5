/*
 * Answers HTTP on the loopback address in the manner of a quote service and keeps a log of what
 * was asked. One thread accepts connections and hands each to a pooled worker, which reads a
 * request, logs it, asks the routing for a response, waits out any delay and writes it. Tests load
 * handlers, scripts, histories, routes and recorded responses at any time, since these sit behind
 * the same mutex that the routing takes. The session cookie and crumb are shared state as well,
 * and some paths are refused without them. The functions at the end build chart bodies and find
 * recorded responses on disk.
 */
#include "support/fake_quote_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/text_format.h"

namespace test_support {

namespace {

std::string decode(const std::string& s)
{
    // Only percent escapes are decoded: "%5EGSPC" becomes "^GSPC", while a "+" stays a plus sign
    // and does not turn into a space.
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(s)).toStdString();
}

const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

bool needs_crumb(const std::string& path)
{
    // rfind with position 0 can match only at the start, so this is a prefix test. Chart paths
    // under /v8/ are therefore answered without a crumb.
    return path.rfind("/v7/", 0) == 0 || path.rfind("/v10/", 0) == 0;
}

FakeQuoteServer::Response not_found(const std::string& path)
{
    Json body = {{"finance",
                  {{"result", nullptr}, {"error", {{"code", "Not Found"}, {"description", "No route for " + path}}}}}};
    return FakeQuoteServer::Response::json(body, 404);
}

std::string cookie_value(const std::string& header, const std::string& name)
{
    // Walks the "name=value" parts between semicolons. For "B=1; A3=x" and the name "A3", the
    // second part is " A3=x", loses its leading blank and yields "x".
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string::npos) {
            end = header.size();
        }
        std::string part = header.substr(pos, end - pos);
        part.erase(0, part.find_first_not_of(' '));
        // The "=" belongs to the comparison, so that "A30=x" is not taken for "A3".
        if (part.rfind(name + "=", 0) == 0) {
            return part.substr(name.size() + 1);
        }
        pos = end + 1;
    }
    return {};
}

}  // namespace

// ---- Request / Response ---------------------------------------------------------------------

std::string FakeQuoteServer::Request::header(const std::string& name) const
{
    // serve_request stores header names in lower case, so only the wanted name needs folding here.
    // The first of several equal headers wins, and a missing header reads the same as an empty
    // one.
    const std::string wanted = base::to_lower_ascii(name);
    for (const auto& [k, v] : headers) {
        if (k == wanted) {
            return v;
        }
    }
    return {};
}

std::string FakeQuoteServer::Request::param(const std::string& name) const
{
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string FakeQuoteServer::Request::asked() const
{
    // Gives a text that can be compared across sessions, which is why the crumb is left out. The
    // separator is "&" even before the first parameter: "/v7/finance/quote&symbols=AAPL".
    std::string out = path;
    for (const auto& [name, value] : params) {
        if (name != "crumb") {
            out += '&' + name + '=' + value;
        }
    }
    return out;
}

std::string FakeQuoteServer::Request::symbol() const
{
    // The quote route names its symbols in the query, perhaps several joined by commas, and that
    // list is returned as it stands. The other routes carry the symbol as the rest of the path,
    // which is already decoded here.
    if (path == "/v7/finance/quote") {
        return param("symbols");
    }
    for (const char* route : {"/v8/finance/chart/", "/v10/finance/quoteSummary/", "/v7/finance/options/"}) {
        if (path.rfind(route, 0) == 0) {
            return path.substr(std::string_view(route).size());
        }
    }
    return std::string();
}

FakeQuoteServer::Response FakeQuoteServer::Response::json(const Json& body, int status)
{
    Response r;
    r.status = status;
    r.body = body.dump();
    return r;
}

FakeQuoteServer::Response FakeQuoteServer::Response::text(std::string body, int status)
{
    Response r;
    r.status = status;
    r.content_type = "text/plain;charset=utf-8";
    r.body = std::move(body);
    return r;
}

FakeQuoteServer::Response FakeQuoteServer::Response::hang()
{
    Response r;
    // serve_request holds such a request until the server stops, then closes the connection
    // without writing anything.
    r.never_answer = true;
    return r;
}

FakeQuoteServer::Response FakeQuoteServer::Response::endless(std::string piece, int interval_ms)
{
    Response r;
    r.body = std::move(piece);
    // This flag sends the response through write_endless, which repeats the piece until the client
    // leaves or the server stops.
    r.repeat_body = true;
    r.repeat_interval_ms = interval_ms;
    return r;
}

// ---- server life ----------------------------------------------------------------------------

FakeQuoteServer::FakeQuoteServer(int port)
{
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0) {
        throw std::runtime_error("FakeQuoteServer: socket() failed");
    }
    // Lets a fixed port be bound again while connections of an earlier server on it are still in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listen_fd_, 64) != 0) {
        ::close(listen_fd_);
        throw std::runtime_error("FakeQuoteServer: cannot listen on 127.0.0.1");
    }
    // With port 0 the system picks a free port, so the real number has to be read back before
    // base_url() can name it.
    socklen_t len = sizeof(addr);
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    cookie_ = "fake-session-1";
    crumb_ = "fakecrumb1";
    // Starting a thread per connection cost more than answering: a client's requests side by
    // side were served one thread start after another.
    connections_ = std::make_unique<LingeringThreads>(std::chrono::milliseconds(100));
    // Started last, because accept_loop uses the listening socket and connections_ from its first
    // moment.
    accept_thread_ = std::thread([this] { accept_loop(); });
}

FakeQuoteServer::~FakeQuoteServer()
{
    {
        // The flag is set under the mutex although it is atomic. A worker that has just found it
        // false in a wait predicate still holds the mutex until it sleeps, so the notification
        // below cannot fall between its check and its sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    // The accept thread goes first: it calls connections_->run() and polls listen_fd_, so neither
    // may be taken away while it runs.
    if (accept_thread_.joinable()) {
        accept_thread_.join();
    }
    connections_.reset();
    ::close(listen_fd_);
}

std::string FakeQuoteServer::base_url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeQuoteServer::accept_loop()
{
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The poll gives up after 50 ms, so that the loop gets to look at stopping_ even when no
        // client connects. A timeout and a failed accept both come out as -1.
        const int fd = ::poll(&p, 1, 50) > 0 ? ::accept(listen_fd_, nullptr, nullptr) : -1;
        if (fd < 0) {
            continue;
        }
        ++connections_accepted_;
        // An exception that left this thread's function would end the whole test process. With no
        // worker to own it, the descriptor has to be closed here.
        try {
            connections_->run([this, fd] { serve_connection(fd); });
        } catch (const std::system_error& e) {
            std::fprintf(stderr, "FakeQuoteServer: no thread for a connection (%s); closing it\n", e.what());
            ::close(fd);
        }
    }
}

std::size_t FakeQuoteServer::worker_threads() const
{
    return connections_->threads();
}

void FakeQuoteServer::serve_connection(int fd)
{
    // The buffer outlives a single request, because one recv may bring the start of the next
    // request along with the current one.
    std::string data;
    for (bool first = true; serve_request(fd, data, first); first = false) {
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// Reads and answers one request; true means the connection may carry another. `data` can already
// hold a complete head on entry, in which case nothing is read from the socket first.
bool FakeQuoteServer::serve_request(int fd, std::string& data, bool first_on_connection)
{
    char buf[4096];
    // The ten seconds are counted anew for each request, so they also limit how long a kept-alive
    // connection may sit idle before it is closed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (data.find("\r\n\r\n") == std::string::npos && !stopping_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        // Zero means the client has closed its side, a negative value an error. Without a complete
        // head in the buffer, the check below then ends the connection.
        if (n <= 0) {
            break;
        }
        data.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t head_end = data.find("\r\n\r\n");
    if (head_end == std::string::npos) {
        return false;
    }
    Request req;
    std::size_t line_end = data.find("\r\n");
    const std::string first = data.substr(0, line_end);
    const std::size_t sp1 = first.find(' ');
    const std::size_t sp2 = first.find(' ', sp1 + 1);
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::size_t q = req.target.find('?');
    // Without a "?" q is npos, and substr takes the whole target as the path. The path is stored
    // decoded, so routes, scripts and histories must be keyed by the decoded form, such as
    // "/v8/finance/chart/^GSPC".
    req.path = decode(req.target.substr(0, q));
    if (q != std::string::npos) {
        const std::string query = req.target.substr(q + 1);
        std::size_t pos = 0;
        // For "a=1&b" the passes take "a=1" and then "b", after which pos is 6, past the size of
        // 5, and the loop ends. Empty pieces, as in "a=1&&b", are skipped.
        while (pos <= query.size()) {
            std::size_t amp = query.find('&', pos);
            if (amp == std::string::npos) {
                amp = query.size();
            }
            const std::string kv = query.substr(pos, amp - pos);
            if (!kv.empty()) {
                const std::size_t eq = kv.find('=');
                // Names and values are decoded only after the split, so an escaped "&" or "="
                // stays inside its value. A name without "=" gets an empty value, and a repeated
                // name keeps its last one.
                req.params[decode(kv.substr(0, eq))] =
                    eq == std::string::npos ? std::string() : decode(kv.substr(eq + 1));
            }
            pos = amp + 1;
        }
    }
    std::size_t pos = line_end + 2;
    // The last header line ends exactly at head_end, so the search for its line break still
    // succeeds. A request without headers starts beyond head_end and skips the loop.
    while (pos < head_end) {
        const std::size_t end = data.find("\r\n", pos);
        const std::string line = data.substr(pos, end - pos);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            req.headers.emplace_back(base::to_lower_ascii(line.substr(0, colon)), value);
        }
        pos = end + 2;
    }
    {
        // Logged before it is answered, so requests() also shows requests that are held, delayed
        // or left without an answer, and a handler finds its own request there.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(req);
    }
    // Counted before the answer and its delay, so slow and held requests add to the peak.
    const int in_flight = ++in_flight_;
    // Raises the peak without a lock. A failed exchange reloads `peak`: if another worker has
    // stored 3 while this one brings 2, the comparison turns false and the 3 stays.
    for (int peak = peak_in_flight_.load();
         in_flight > peak && !peak_in_flight_.compare_exchange_weak(peak, in_flight);) {
    }
    const Response resp = answer(req);
    // The connection delay is paid once per connection. With 200 ms for the connection and 50 ms
    // for the response, the first request waits 250 ms and the next one on that connection 50 ms.
    const int delay_ms = resp.delay_ms + (first_on_connection ? connection_delay_ms_.load() : 0);
    if (resp.never_answer || delay_ms > 0) {
        // Waiting on the condition variable, not in a plain sleep, lets the destructor cut the
        // delay short. The wait gives up the mutex, so other requests go on meanwhile.
        std::unique_lock<std::mutex> lock(mutex_);
        if (resp.never_answer) {
            stop_cv_.wait(lock, [this] { return stopping_.load(); });
        } else {
            stop_cv_.wait_for(lock, std::chrono::milliseconds(delay_ms), [this] { return stopping_.load(); });
        }
    }
    // GET requests carry no body: what follows the head is the next request's.
    data.erase(0, head_end + 4);
    // An endless body has no stated length, and only closing the connection can end it; a held
    // request gets no response after which the connection could go on.
    const bool keep_alive = keep_alive_.load() && !resp.never_answer && !resp.repeat_body &&
                            base::to_lower_ascii(req.header("connection")) != "close";
    if (!resp.never_answer && !stopping_) {
        if (resp.repeat_body) {
            write_endless(fd, resp);
        } else {
            write_response(fd, resp, keep_alive);
        }
    }
    --in_flight_;
    return keep_alive && !stopping_;
}

void FakeQuoteServer::write_response(int fd, const Response& response, bool keep_alive)
{
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
    out += "Content-Type: " + response.content_type + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto& [k, v] : response.headers) {
        out += k + ": " + v + "\r\n";
    }
    out += "\r\n";
    out += response.body;
    std::size_t sent = 0;
    // send may take only part of the text, so the loop goes on from what was accepted.
    // MSG_NOSIGNAL turns a client that has gone into an error return, where SIGPIPE would by
    // default kill the test process.
    while (sent < out.size()) {
        const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

void FakeQuoteServer::write_endless(int fd, const Response& response)
{
    // No Content-Length is sent, so the client has to read on until the connection closes.
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
    out += "Content-Type: " + response.content_type + "\r\n";
    out += "Connection: close\r\n";
    for (const auto& [k, v] : response.headers) {
        out += k + ": " + v + "\r\n";
    }
    out += "\r\n";
    // An empty piece would make the loop send nothing forever, so the response then ends after its
    // head.
    if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) <= 0 || response.body.empty()) {
        return;
    }
    while (!stopping_) {
        if (::send(fd, response.body.data(), response.body.size(), MSG_NOSIGNAL) <= 0) {
            return;  // the client has gone
        }
        // An interval of zero sends the pieces back to back. Otherwise the pause ends early when
        // the server stops.
        if (response.repeat_interval_ms > 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            stop_cv_.wait_for(lock, std::chrono::milliseconds(response.repeat_interval_ms),
                              [this] { return stopping_.load(); });
        }
    }
}

// ---- routing --------------------------------------------------------------------------------

FakeQuoteServer::Response FakeQuoteServer::answer(const Request& req)
{
    // The order of sources is: handler, script, session paths, crumb check, history, route,
    // recorded response, 404. Handlers and scripts come before the crumb check, so they can answer
    // a protected path whatever the session.
    std::unique_lock<std::mutex> lock(mutex_);
    if (handler_) {
        // The handler is copied and called without the lock, so it may call the server's own
        // locking methods and may block without stopping other requests. An empty result passes
        // the request on to the sources below.
        Handler handler = handler_;
        lock.unlock();
        if (auto r = handler(req)) {
            return *r;
        }
        lock.lock();
    }
    // Each scripted response serves one request. Once the queue is empty, the path is answered by
    // the later sources again.
    if (auto it = scripts_.find(req.path); it != scripts_.end() && !it->second.empty()) {
        Response r = it->second.front();
        it->second.pop_front();
        return r;
    }
    const std::string sent_cookie = cookie_value(req.header("cookie"), "A3");
    if (req.path == "/") {
        Response r = Response::text("", 404);  // the service's front page answers 404 with the cookie
        // The client has to send this value back as cookie "A3", both to obtain the crumb and to
        // use it.
        r.headers.emplace_back("Set-Cookie", "A3=" + cookie_ + "; Path=/; HttpOnly");
        return r;
    }
    if (req.path == "/v1/test/getcrumb") {
        if (sent_cookie != cookie_) {
            return Response::text("Unauthorized", 401);
        }
        return Response::text(crumb_);
    }
    // Cookie and crumb must both be the current ones. After rotate_session() a client with the old
    // pair gets 401 here until it has fetched a new session.
    if (require_crumb_ && needs_crumb(req.path) && (sent_cookie != cookie_ || req.param("crumb") != crumb_)) {
        Json body = {{"finance",
                      {{"result", nullptr}, {"error", {{"code", "Unauthorized"}, {"description", "Invalid Crumb"}}}}}};
        return Response::json(body, 401);
    }
    if (req.path.rfind("/v8/finance/chart/", 0) == 0) {
        const std::string symbol = req.path.substr(std::strlen("/v8/finance/chart/"));
        if (auto it = histories_.find(symbol); it != histories_.end()) {
            // Works on a copy, since the range filter removes bars and the stored history must
            // stay whole for later requests.
            quote::PriceHistory h = it->second;
            const std::string p1 = req.param("period1");
            const std::string p2 = req.param("period2");
            // The range applies only when both ends are given; other range parameters are not
            // looked at here. It is half-open: a bar at exactly period1 stays, one at exactly
            // period2 goes.
            if (!p1.empty() && !p2.empty()) {
                const qint64 a = std::stoll(p1);
                const qint64 b = std::stoll(p2);
                std::erase_if(h.bars, [&](const quote::PriceBar& bar) {
                    const qint64 t = bar.time.toSecsSinceEpoch();
                    return t < a || t >= b;
                });
            }
            return Response::json(make_chart_body(h));
        }
    }
    if (auto it = routes_.find(req.path); it != routes_.end()) {
        return it->second;
    }
    if (auto r = fixture_answer(req)) {
        return *r;
    }
    return not_found(req.path);
}

bool FakeQuoteServer::add_fixture(const std::string& file_path, std::string* error)
{
    QFile f(QString::fromStdString(file_path));
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = "cannot open " + file_path;
        }
        return false;
    }
    // Parsing without exceptions turns malformed text into a discarded value, which add_recorded
    // rejects with its own message.
    const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
    const std::string name = QFileInfo(QString::fromStdString(file_path)).fileName().toStdString();
    if (!add_recorded(doc, name, error)) {
        if (error) {
            *error += ": " + file_path;
        }
        return false;
    }
    return true;
}

bool FakeQuoteServer::add_recorded(const Json& doc, const std::string& name, std::string* error)
{
    // The order of the tests matters: `doc` is const, and indexing a const object by a missing key
    // is not allowed, so contains() has to come first.
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("url") || !doc["url"].is_string()) {
        if (error) {
            *error = "not a recorded response";
        }
        return false;
    }
    const QUrl url(QString::fromStdString(doc["url"].get<std::string>()));
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    Response r;
    r.status = doc.value("status", 200);
    r.content_type = doc.value("content_type", std::string("application/json;charset=utf-8"));
    // "body_text" keeps a string exactly as recorded, for answers that are not JSON. "body" is
    // JSON and is written out again, and with neither the body is empty.
    if (doc.contains("body_text")) {
        r.body = doc["body_text"].is_string() ? doc["body_text"].get<std::string>() : doc["body_text"].dump();
    } else {
        r.body = doc.contains("body") ? doc["body"].dump() : std::string();
    }
    Fixture fx;
    fx.response = r;
    fx.file_name = name;
    // The query is kept apart from the path, so several recordings of one path can stand side by
    // side and fixture_answer can choose among them by parameter.
    for (const auto& [k, v] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        fx.params[k.toStdString()] = v.toStdString();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A recorded crumb becomes the live one. answer() deals with this path before it reaches the
    // fixtures, so a stored fixture would not be served.
    if (path == "/v1/test/getcrumb") {
        crumb_ = r.body;
    } else {
        fixtures_[path].push_back(std::move(fx));
    }
    return true;
}

int FakeQuoteServer::add_fixture_folder(const std::string& dir, std::string* error)
{
    int added = 0;
    // Sorted by name, so that the order of the recordings of a path, and with it the fallback to
    // the first, does not depend on the file system.
    const QStringList names = QDir(QString::fromStdString(dir)).entryList({"*.json"}, QDir::Files, QDir::Name);
    for (const QString& n : names) {
        // A file that cannot be used does not stop the others. The result counts those that were
        // added, and `error` ends up with the last failure.
        if (add_fixture(dir + "/" + n.toStdString(), error)) {
            ++added;
        }
    }
    return added;
}

std::optional<FakeQuoteServer::Response> FakeQuoteServer::fixture_answer(const Request& req) const
{
    // Reads fixtures_ without locking: the caller holds mutex_, as answer() does. Beyond the check
    // below there is at least one recording, so front() is valid throughout.
    auto it = fixtures_.find(req.path);
    if (it == fixtures_.end() || it->second.empty()) {
        return std::nullopt;
    }
    const std::vector<Fixture>& all = it->second;
    auto recorded = [](const Fixture& f, const std::string& key) {
        auto p = f.params.find(key);
        return p == f.params.end() ? std::string() : p->second;
    };
    // Upper-cases the parts, which makes the comparisons below ignore case: "aapl, msft" gives
    // "AAPL" and "MSFT".
    auto split = [](const std::string& list) {
        std::vector<std::string> out;
        for (const auto& part : QString::fromStdString(list).split(',', Qt::SkipEmptyParts)) {
            out.push_back(part.trimmed().toUpper().toStdString());
        }
        return out;
    };
    if (req.path.rfind("/v10/finance/quoteSummary/", 0) == 0) {
        // One recorded answer per module: merge the modules asked for into one answer.
        const auto wanted = split(req.param("modules"));
        Json merged = Json::object();
        for (const Fixture& f : all) {
            const auto mods = split(recorded(f, "modules"));
            const bool asked = std::any_of(mods.begin(), mods.end(), [&](const std::string& m) {
                return std::find(wanted.begin(), wanted.end(), m) != wanted.end();
            });
            Json body = Json::parse(f.response.body, nullptr, false);
            // A recording joins in when it holds at least one wanted module and was a success with
            // an object body. Everything in its first result is merged, including modules that
            // were not asked for.
            if (!asked || f.response.status != 200 || !body.is_object()) {
                continue;
            }
            const Json& result = body["quoteSummary"]["result"];
            if (result.is_array() && !result.empty() && result[0].is_object()) {
                // Later recordings replace equal keys of earlier ones, in the order in which they
                // were added.
                merged.update(result[0]);
            }
        }
        if (merged.empty()) {
            return all.front().response;
        }
        return Response::json({{"quoteSummary", {{"result", Json::array({merged})}, {"error", nullptr}}}});
    }
    if (req.path == "/v7/finance/quote") {
        const auto wanted = split(req.param("symbols"));
        for (const Fixture& f : all) {
            const auto have = split(recorded(f, "symbols"));
            // Every requested symbol must be in the recording, which may hold more: a request for
            // "MSFT" is met by one of "AAPL,MSFT". An empty request matches the first recording.
            if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& s) {
                    return std::find(have.begin(), have.end(), s) != have.end();
                })) {
                return f.response;
            }
        }
        return all.front().response;
    }
    if (req.path.rfind("/v7/finance/options/", 0) == 0) {
        for (const Fixture& f : all) {
            // A request without a date already matches an undated recording here, since both sides
            // read as empty. The loop below serves dates that were not recorded.
            if (recorded(f, "date") == req.param("date")) {
                return f.response;
            }
        }
        for (const Fixture& f : all) {
            if (recorded(f, "date").empty()) {
                return f.response;  // the nearest expiration's answer
            }
        }
        return all.front().response;
    }
    if (req.path == "/v1/finance/search") {
        // Recorded search URLs lack the query; the file name carries it (search-AAPL.json).
        const std::string q = QString::fromStdString(req.param("q")).trimmed().toUpper().toStdString();
        for (const Fixture& f : all) {
            // For "search-AAPL.json" the stem is "search-AAPL", and dropping the first 7
            // characters leaves "AAPL". The min() keeps substr from throwing on a stem shorter
            // than that prefix.
            const std::string stem = f.file_name.substr(0, f.file_name.rfind('.'));
            if (QString::fromStdString(stem.substr(std::min(stem.size(), std::string("search-").size())))
                    .toUpper()
                    .toStdString() == q) {
                return f.response;
            }
        }
        return all.front().response;
    }
    if (req.path.rfind("/v8/finance/chart/", 0) == 0) {
        for (const Fixture& f : all) {
            // Only the interval is compared, so a request for another range still gets the
            // recorded bars. With no matching interval the first recording answers.
            if (recorded(f, "interval") == req.param("interval")) {
                return f.response;
            }
        }
    }
    return all.front().response;
}

void FakeQuoteServer::set_route(const std::string& path, Response response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier response for the path. Unlike a scripted one, it is served again for
    // each request that gets this far.
    routes_[path] = std::move(response);
}

void FakeQuoteServer::serve_history(const std::string& symbol, const quote::PriceHistory& history)
{
    std::lock_guard<std::mutex> lock(mutex_);
    histories_[symbol] = history;
}

void FakeQuoteServer::script(const std::string& path, std::vector<Response> responses)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Appends to what is still queued, so a second call extends the sequence and does not restart
    // it.
    auto& queue = scripts_[path];
    for (auto& r : responses) {
        queue.push_back(std::move(r));
    }
}

void FakeQuoteServer::set_handler(Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void FakeQuoteServer::set_crumb(const std::string& crumb)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The cookie stays as it is, so a client with the former crumb is refused although its session
    // cookie is still good.
    crumb_ = crumb;
}

std::string FakeQuoteServer::crumb() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return crumb_;
}

void FakeQuoteServer::rotate_session()
{
    // Cookie and crumb change under one lock, so no request is checked against a new cookie with
    // an old crumb.
    std::lock_guard<std::mutex> lock(mutex_);
    ++session_generation_;
    cookie_ = "fake-session-" + std::to_string(session_generation_);
    crumb_ = "fakecrumb" + std::to_string(session_generation_);
}

void FakeQuoteServer::set_require_crumb(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    require_crumb_ = on;
}

std::vector<FakeQuoteServer::Request> FakeQuoteServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int FakeQuoteServer::request_count(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Compares the decoded path without its query, so requests that differ only in their
    // parameters count together.
    return static_cast<int>(
        std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }));
}

int FakeQuoteServer::peak_requests_in_flight() const
{
    return peak_in_flight_.load();
}

int FakeQuoteServer::session_requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [](const Request& r) {
        // These two paths make up the fetching of a session: the first gives the cookie, the
        // second the crumb.
        return r.path == "/" || r.path == "/v1/test/getcrumb";
    }));
}

void FakeQuoteServer::clear_requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The new peak starts from the requests still being served, not from zero, because they count
    // towards the load that follows.
    peak_in_flight_ = in_flight_.load();
    requests_.clear();
}

// ---- helpers --------------------------------------------------------------------------------

Json make_chart_body(const quote::PriceHistory& history)
{
    // JSON has no NaN, so a missing value becomes null and keeps its place. The arrays are
    // parallel: entry i of each belongs to timestamp i.
    auto num = [](double v) { return std::isnan(v) ? Json(nullptr) : Json(v); };
    Json ts = Json::array();
    Json open = Json::array(), high = Json::array(), low = Json::array(), close = Json::array(), volume = Json::array();
    for (const auto& b : history.bars) {
        ts.push_back(b.time.toSecsSinceEpoch());
        open.push_back(num(b.open));
        high.push_back(num(b.high));
        low.push_back(num(b.low));
        close.push_back(num(b.close));
        volume.push_back(num(b.volume));
    }
    Json meta = {
        {"currency", history.currency.empty() ? std::string("USD") : history.currency},
        {"symbol", history.symbol},
        {"exchangeTimezoneName", history.zone.isValid() ? history.zone.id().toStdString() : std::string("UTC")},
        {"dataGranularity", history.interval.empty() ? std::string("1d") : history.interval}};
    Json quote = {{"open", open}, {"high", high}, {"low", low}, {"close", close}, {"volume", volume}};
    Json result = {{"meta", meta}, {"indicators", {{"quote", Json::array({quote})}}}};
    // A history without bars gets no "timestamp" key at all, while its price arrays are present
    // and empty.
    if (!history.bars.empty()) {
        result["timestamp"] = ts;
    }
    return {{"chart", {{"result", Json::array({result})}, {"error", nullptr}}}};
}

std::string named_quote_fixtures_dir()
{
    const QByteArray env = qgetenv("KESTRAVA_QUOTE_FIXTURES");
    // A variable that is unset, empty or only blanks selects the built-in folder. The result is
    // the name as given, with no check that it exists.
    return env.trimmed().isEmpty() ? std::string(KESTRAVA_DEFAULT_QUOTE_FIXTURES) : env.trimmed().toStdString();
}

std::string quote_fixtures_dir()
{
    QFileInfo info(QString::fromLocal8Bit(named_quote_fixtures_dir()));
    // An empty result means that there is no such folder, and the readers below take it as having
    // no recordings. Otherwise the path is absolute and cleaned.
    if (!info.isDir()) {
        return {};
    }
    return QDir::cleanPath(info.absoluteFilePath()).toStdString();
}

std::string recorded_folder_problem(const std::string& folder)
{
    // Returns the first problem found as a message, or an empty text when the folder can be
    // listed. The checks go from name to existence to kind to access, so that the message names
    // the actual cause.
    if (folder.empty()) {
        return "no folder of recorded responses was named";
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        return "cannot use " + folder + " as the folder of recorded responses: " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return folder + " is not a folder (a folder of recorded responses is needed)";
    }
    // Listing it is what every reader does first; a folder that cannot be listed holds nothing.
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return "cannot read the folder " + folder + ": " + std::strerror(errno);
    }
    ::closedir(listing);
    return {};
}

::testing::AssertionResult recorded_fixtures_present(const std::string& prefix)
{
    const char* const where = "; the recorded responses are kept in tests/fixtures/quote of the source tree, or in "
                              "the folder that KESTRAVA_QUOTE_FIXTURES names";
    const std::string folder = named_quote_fixtures_dir();
    // The folder is examined before its files, since an unusable folder would otherwise be
    // reported as one that merely lacks the recording.
    const std::string problem = recorded_folder_problem(folder);
    if (!problem.empty()) {
        return ::testing::AssertionFailure() << problem << where;
    }
    if (recorded_fixture_files(prefix).empty()) {
        return ::testing::AssertionFailure() << "no recorded response (" << prefix << "*.json) in " << folder << where;
    }
    return ::testing::AssertionSuccess();
}

std::optional<Json> recorded_fixture(const std::string& file_name)
{
    // A missing folder, an unreadable file and malformed JSON all give nullopt;
    // recorded_fixtures_present() is the one that explains a problem with the folder.
    const std::string dir = quote_fixtures_dir();
    if (dir.empty()) {
        return std::nullopt;
    }
    QFile f(QString::fromStdString(dir) + QLatin1Char('/') + QString::fromStdString(file_name));
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (doc.is_discarded()) {
        return std::nullopt;
    }
    return doc;
}

std::optional<std::string> recorded_fixture_body(const std::string& file_name)
{
    const auto doc = recorded_fixture(file_name);
    // A recording that has only "body_text" gives nullopt here. The text returned is the JSON
    // written out again, so its spacing may differ from the file's.
    if (!doc || !doc->is_object() || !doc->contains("body")) {
        return std::nullopt;
    }
    return (*doc)["body"].dump();
}

std::vector<std::string> recorded_fixture_files(const std::string& prefix)
{
    const std::string dir = quote_fixtures_dir();
    if (dir.empty()) {
        return {};
    }
    std::vector<std::string> out;
    const QStringList names = QDir(QString::fromStdString(dir)).entryList({"*.json"}, QDir::Files, QDir::Name);
    for (const QString& n : names) {
        // The comparison respects case, and an empty prefix accepts every .json file. The names
        // come back sorted and without the folder, ready for recorded_fixture().
        if (n.startsWith(QString::fromStdString(prefix))) {
            out.push_back(n.toStdString());
        }
    }
    return out;
}

Json recorded_answer(const std::string& url, const Json& body, int status)
{
    // Has the shape that add_recorded() reads, so a test can add a made-up answer as if it had
    // been recorded.
    return {{"url", url}, {"status", status}, {"content_type", "application/json;charset=utf-8"}, {"body", body}};
}

}  // namespace test_support
