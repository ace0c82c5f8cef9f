// A loopback HTTPS server for tests: 127.0.0.1 on a free port, a certificate made at start
// (its key never leaves memory; the certificate is written to a temporary CA file for the
// client), and routes by path that answer a status, headers and a body after a delay, drop
// the connection, or send a body that never ends. Each connection is served on a thread of its own;
// the destructor stops them.
//
//   HttpsFixture server;
//   server.route("/api", {.code = 200, .headers = "Content-Type:application/json", .body = "{}"});
//   https_transport::set_ca_file(server.ca_file());
//   ... server.url("/api") ...
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpsFixture {
 public:
  struct Route {
    int code = 200;
    // "Name:value" lines joined by line feeds.
    std::string headers;
    std::string body;
    double delay = 0;
    // Close the connection without an answer.
    bool drop = false;
    // A body that never ends: the headers (no length), then `body` (or filler when empty) sent
    // again and again until the client closes the connection or the server stops.
    bool endless = false;
  };
  struct Seen {
    std::string method, path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  HttpsFixture();
  ~HttpsFixture();
  HttpsFixture(const HttpsFixture&) = delete;
  HttpsFixture& operator=(const HttpsFixture&) = delete;

  // An unknown path answers 404 with an empty body.
  void route(const std::string& path, Route r);
  int port() const { return port_; }
  std::string url(const std::string& path) const;
  const std::string& ca_file() const { return ca_file_; }
  std::vector<Seen> seen();
  bool ok() const { return ok_; }

 private:
  void serve();
  void handle(int fd);

  void* ctx_ = nullptr;  // SSL_CTX
  int listen_fd_ = -1;
  int port_ = 0;
  bool ok_ = false;
  std::string ca_file_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<Seen> seen_;
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};
