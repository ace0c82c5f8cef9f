/*
 * Serves HTTPS on the loopback address from a table of routes and keeps a record of the requests
 * it has read. The constructor makes the certificate, opens the port and writes the CA file, then
 * starts the thread running serve(), which gives each accepted connection a worker running
 * handle(). Routes and the record are shared between the test and the workers under mutex_. The
 * waiting and sending loops watch stop_, so the destructor can join the threads before it frees
 * what they use.
 */
#include "tests/support/https_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension is freed here.
void add_ext(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

// A self-signed certificate for 127.0.0.1, valid for a day.
bool make_certificate(SSL_CTX* ctx, std::string& pem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return false;
  X509* cert = X509_new();
  // Versions count from zero, so 2 means X.509 v3, the version that allows the extensions below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), long(std::time(nullptr) & 0x7fffffff));
  // Starting an hour in the past tolerates a small clock difference.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // Marked as an authority so that the same certificate can serve as the client's CA file.
  add_ext(cert, NID_basic_constraints, "critical,CA:TRUE");
  // Clients match an IP address against this extension, so the common name alone would not be
  // enough.
  add_ext(cert, NID_subject_alt_name, "IP:127.0.0.1");
  // The context takes its own references to the certificate and key, which is why both can be
  // freed below even on success.
  bool ok = X509_sign(cert, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(ctx, cert) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, key) == 1;
  if (ok) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The data pointer refers to the BIO's own buffer, so the text is copied before the BIO is
    // freed.
    pem.assign(data, size_t(n));
    BIO_free(bio);
  }
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

// Each early return leaves ok_ false and no thread running; the destructor copes with such a
// half-built object.
HttpsFixture::HttpsFixture() {
  // A client that gives up mid-answer must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  std::string pem;
  if (!ctx || !make_certificate(ctx, pem)) return;
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back for url().
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listen_fd_, 16) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return;
  port_ = ntohs(addr.sin_port);
  ca_file_ =
      (std::filesystem::temp_directory_path() /
       ("vh_https_fixture_" + std::to_string(getpid()) + "_" + std::to_string(port_) + ".pem"))
          .string();
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // test can read its path. Process id and port in the name keep test programs running side by
  // side apart.
  std::ofstream(ca_file_) << pem;
  ok_ = true;
  acceptor_ = std::thread([this] { serve(); });
}

HttpsFixture::~HttpsFixture() {
  stop_ = true;
  // The acceptor is joined first because it adds to workers_; after that the list can be walked
  // without a lock.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& t : workers_) t.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  if (!ca_file_.empty()) std::remove(ca_file_.c_str());
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void HttpsFixture::route(const std::string& path, Route r) {
  std::lock_guard<std::mutex> lock(mutex_);
  routes_[path] = std::move(r);
}

std::string HttpsFixture::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpsFixture::Seen> HttpsFixture::seen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void HttpsFixture::serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 50 ms limit is how often stop_ is noticed while no client connects.
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] { handle(fd); });
  }
}

void HttpsFixture::handle(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  auto finish = [&] {
    // SSL_set_fd does not hand over the socket, so it is closed separately after the SSL object is
    // freed.
    SSL_free(ssl);
    close(fd);
  };
  if (SSL_accept(ssl) != 1) return finish();
  std::string in;
  char buf[4096];
  size_t head_end = std::string::npos;
  // A read can bring the end of the head and the start of the body together; whatever follows the
  // blank line is kept and used as the body's first part.
  while ((head_end = in.find("\r\n\r\n")) == std::string::npos) {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return finish();
    in.append(buf, size_t(n));
  }
  Seen s;
  const std::string head = in.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  s.method = first.substr(0, first.find(' '));
  // For "GET /api?x=1 HTTP/1.1" p0 is 4, the target is "/api?x=1" and the path is "/api". The
  // query is cut off, so it plays no part in finding a route.
  const size_t p0 = first.find(' ') + 1;
  const std::string target = first.substr(p0, first.find(' ', p0) - p0);
  s.path = target.substr(0, target.find('?'));
  size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    size_t e = head.find("\r\n", at);
    if (e == std::string::npos) e = head.size();
    const std::string line = head.substr(at, e - at);
    at = e + 2;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    size_t v = colon + 1;
    while (v < line.size() && line[v] == ' ') ++v;
    // A header sent twice keeps its last value.
    s.headers[name] = line.substr(v);
  }
  // Without the header the lookup inserts an empty value, which reads as length 0 and also shows
  // up in the recorded headers.
  const size_t length = size_t(std::atol(s.headers["content-length"].c_str()));
  s.body = in.substr(head_end + 4);
  while (s.body.size() < length) {
    int n = SSL_read(ssl, buf, sizeof buf);
    if (n <= 0) return finish();
    s.body.append(buf, size_t(n));
  }
  Route r;
  bool known = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the delay, so a test can see a request whose answer is still pending or will
    // be dropped.
    seen_.push_back(s);
    if (auto it = routes_.find(s.path); it != routes_.end()) {
      // Copied so that the lock is not held while the answer is delayed and sent.
      r = it->second;
      known = true;
    }
  }
  if (!known) r = Route{404, "", "", 0, false};
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(r.delay);
  // Sleeping in 10 ms slices lets the destructor end a long delay early.
  while (!stop_ && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (r.drop || stop_) return finish();
  // An endless body is delimited by the connection's close, which never comes from this side.
  std::string out =
      "HTTP/1.1 " + std::to_string(r.code) + " Answer\r\n" +
      (r.endless ? std::string() : "Content-Length: " + std::to_string(r.body.size()) + "\r\n") +
      "Connection: close\r\n";
  size_t h = 0;
  while (h < r.headers.size()) {
    size_t e = r.headers.find('\n', h);
    if (e == std::string::npos) e = r.headers.size();
    // Empty lines are skipped because one would end the head too soon.
    if (e > h) out += r.headers.substr(h, e - h) + "\r\n";
    h = e + 1;
  }
  if (r.endless) {
    out += "\r\n";
    // A client that stops reading without hanging up ends the body after two seconds, so the
    // server can still stop.
    timeval two{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &two, sizeof two);
    // The filler is 65536 bytes for each write.
    const std::string piece = r.body.empty() ? std::string(64 << 10, 'x') : r.body;
    bool open = SSL_write(ssl, out.data(), int(out.size())) > 0;
    while (open && !stop_) open = SSL_write(ssl, piece.data(), int(piece.size())) > 0;
    return finish();
  }
  out += "\r\n" + r.body;
  SSL_write(ssl, out.data(), int(out.size()));
  // Sends the TLS close notice, so the client can tell a finished answer from a cut connection.
  SSL_shutdown(ssl);
  finish();
}
