/*
 * Serves canned HTTPS answers on a loopback port from one background thread. The constructor makes
 * an authority and a server certificate, writes the authority's PEM to a temporary directory,
 * binds a port and then starts serve(), which passes each accepted connection to handle(). That
 * reads one request head, records it, picks the answer by path and sends it, at once or in pieces.
 * Routes, fallback and recorded requests are shared with the test's thread under mutex_, and
 * stopping_ ends the loops.
 */
#include "support/fake_https_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>

namespace test_support {

namespace {

bool write_all(SSL* ssl, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        // SSL_write takes an int length, so pieces are capped at 1 MiB: a 2.5 MiB string goes out
        // in three calls.
        const int n =
            SSL_write(ssl, data.data() + sent, static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 20)));
        if (n <= 0) {
            // OpenSSL keeps its error queue per thread, and one thread serves all connections, so
            // a leftover entry could be taken for a failure of the next one.
            ERR_clear_error();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The client closed its end (or reset it).
bool peer_gone(int fd)
{
    // A zero timeout makes this a check that doesn't wait, so it can be called between pieces of a
    // body.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) {
        return false;
    }
    // These flags come first because a closing client may leave unread TLS bytes behind; the peek
    // below would then find data instead of the end of the stream.
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) {
        return true;
    }
    char byte = 0;
    // Peeking leaves the byte in place for the TLS layer. Zero means end of stream; -1 means
    // nothing can be read now, which doesn't count as gone.
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// The caller owns the key and must free it; failure throws, so the result is not null.
EVP_PKEY* new_key()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) {
        throw std::runtime_error("key generation failed");
    }
    return key;
}

// The certificate's public key must be set before this is called, since "hash" is computed from
// it. "keyid" is taken from the issuer, which therefore needs its own key identifier first.
void add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (!ext) {
        throw std::runtime_error("certificate extension failed");
    }
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed authority, with issuer_key being its own key; otherwise the
// result is a server certificate signed by the issuer. The caller owns it.
X509* new_cert(const char* common_name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, long serial)
{
    X509* cert = X509_new();
    // The field counts from zero: 2 stands for X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Validity starts an hour back to allow for small clock differences: made at 12:00, it holds
    // from 11:00 until 12:00 the next day.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (!issuer) {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert, signer, NID_key_usage, "critical,digitalSignature");
        add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
        // Clients match the host against these names, and origin() uses the bare IP address, so
        // the IP entry is needed besides localhost.
        add_extension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        add_extension(cert, signer, NID_authority_key_identifier, "keyid");
    }
    // The signature covers the fields and extensions set above, so signing has to come last.
    if (X509_sign(cert, issuer_key, EVP_sha256()) == 0) {
        X509_free(cert);
        throw std::runtime_error("certificate signing failed");
    }
    return cert;
}

// Reads until the blank line that ends the headers; a request body is not waited for. False means
// the client closed, failed, sent nothing within the socket's timeout, or went past 64 KiB.
bool read_request(SSL* ssl, std::string& head)
{
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) {
            return false;
        }
        head.append(buf, static_cast<size_t>(n));
        if (head.size() > 65536) {
            return false;
        }
    }
    return true;
}

}  // namespace

FakeHttpsServer::FakeHttpsServer()
{
    // A client that hangs up early (a capped answer, a refused redirect) must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    // The authority comes first because the server certificate takes its issuer name and key
    // identifier from it.
    EVP_PKEY* ca_key = new_key();
    X509* ca = new_cert("Kestrava test authority", ca_key, nullptr, ca_key, 1);
    EVP_PKEY* server_key = new_key();
    X509* server = new_cert("127.0.0.1", server_key, ca, ca_key, 2);

    auto* dir = new QTemporaryDir;
    // The directory has to outlive this helper object; the destructor removes it through
    // temp_dir_.
    dir->setAutoRemove(false);
    temp_dir_ = dir->path().toStdString();
    ca_path_ = QDir(dir->path()).filePath("ca.pem");
    delete dir;
    {
        FILE* f = std::fopen(ca_path_.toLocal8Bit().constData(), "w");
        if (!f) {
            throw std::runtime_error("cannot write CA file");
        }
        PEM_write_X509(f, ca);
        std::fclose(f);
    }

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to certificate and key, so the frees below drop just
    // the local ones.
    SSL_CTX_use_certificate(ctx, server);
    SSL_CTX_use_PrivateKey(ctx, server_key);
    ctx_ = ctx;
    X509_free(server);
    X509_free(ca);
    EVP_PKEY_free(server_key);
    EVP_PKEY_free(ca_key);

    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so servers can run side by side; getsockname() then
    // tells which it was.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t len = sizeof addr;
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last because serve() uses the socket and the context at once.
    thread_ = std::thread([this] { serve(); });
}

FakeHttpsServer::~FakeHttpsServer()
{
    // The order matters: set the flag, wait for the thread, and then release the socket and
    // context it was using.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(listen_fd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
    QDir(QString::fromStdString(temp_dir_)).removeRecursively();
}

std::string FakeHttpsServer::origin() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

QString FakeHttpsServer::ca_bundle_path() const
{
    return ca_path_;
}

void FakeHttpsServer::set_route(const std::string& path, Answer answer)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(answer);
}

void FakeHttpsServer::set_fallback(Answer answer)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    fallback_ = std::move(answer);
}

void FakeHttpsServer::clear_routes()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    routes_.clear();
}

// Returns a copy, so a test can walk through it while the thread records more.
std::vector<FakeHttpsServer::Seen> FakeHttpsServer::requests() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void FakeHttpsServer::clear_requests()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    seen_.clear();
}

void FakeHttpsServer::serve()
{
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        // The 50 ms limit bounds how long an idle server takes to notice stopping_.
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            // Connections are handled in turn, so a stalled answer keeps later clients waiting
            // until it ends.
            handle(fd);
            ::close(fd);
        }
    }
}

void FakeHttpsServer::handle(int fd)
{
    // Without a receive timeout, a client that connects and stays silent would block the only
    // serving thread, and the destructor's join with it. It covers the handshake as well.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(static_cast<SSL_CTX*>(ctx_)), &SSL_free);
    SSL_set_fd(ssl.get(), fd);
    if (SSL_accept(ssl.get()) <= 0) {
        ERR_clear_error();
        return;
    }
    std::string head;
    if (!read_request(ssl.get(), head)) {
        return;
    }
    Seen seen;
    // "GET /a?x=1 HTTP/1.1" has spaces at 3 and 10, giving the method "GET", the target "/a?x=1"
    // and the path "/a". Without a query the whole target is the path.
    const size_t sp1 = head.find(' ');
    const size_t sp2 = head.find(' ', sp1 + 1);
    seen.method = head.substr(0, sp1);
    std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
    seen.path = target.substr(0, target.find('?'));
    const size_t ua = head.find("\r\nUser-Agent: ");
    if (ua != std::string::npos) {
        // 14 is the length of the text searched for, including its leading line break.
        const size_t start = ua + 14;
        seen.user_agent = head.substr(start, head.find("\r\n", start) - start);
    }
    Answer answer;
    {
        // The request is recorded before anything is sent, so a client holding its answer will
        // find it in requests(). The answer is copied, so slow sending doesn't hold the lock.
        const std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(seen);
        const auto it = routes_.find(seen.path);
        answer = it != routes_.end() ? it->second : fallback_;
    }
    if (seen.method == "HEAD" && answer.head_status != 0) {
        answer.status = answer.head_status;
    }
    // Content-Length is the full body size even for HEAD or a stalled answer, so a stalled client
    // knows that more is due.
    std::string out = "HTTP/1.1 " + std::to_string(answer.status) +
                      " X\r\nConnection: close\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n";
    for (const auto& [k, v] : answer.headers) {
        out += k + ": " + v + "\r\n";
    }
    out += "\r\n";
    const std::string body = seen.method == "HEAD" ? std::string() : answer.body;
    const bool paced = answer.chunk_bytes > 0 || answer.stall_after_bytes < body.size();
    if (!paced) {
        out += body;
    }
    if (!write_all(ssl.get(), out)) {
        return;
    }
    if (paced) {
        const std::size_t chunk = answer.chunk_bytes > 0 ? answer.chunk_bytes : body.size();
        for (std::size_t at = 0; at < body.size() && !stopping_;) {
            if (at >= answer.stall_after_bytes) {
                // Hold the connection, silent, until the client gives up or the server stops.
                while (!stopping_ && !peer_gone(fd)) {
                    ::usleep(20000);
                }
                return;
            }
            // The piece also ends at the stall point: with a body of 100, chunks of 20 and a stall
            // after 30, it sends 20, then 10, then holds. The subtraction can't wrap, because the
            // check above has ruled out at >= stall_after_bytes.
            const std::size_t n = std::min({chunk, body.size() - at, answer.stall_after_bytes - at});
            if (!write_all(ssl.get(), body.substr(at, n)) || peer_gone(fd)) {
                return;
            }
            at += n;
            if (answer.chunk_delay_ms > 0 && at < body.size()) {
                ::usleep(static_cast<useconds_t>(answer.chunk_delay_ms) * 1000);
            }
        }
    }
    // Sends the TLS close notice, which lets the client tell a complete answer from a cut
    // connection.
    SSL_shutdown(ssl.get());
}

}  // namespace test_support
