// vh_https_server ROUTES [--seconds N]: serves the routes file on 127.0.0.1 (a free port, a
// certificate made at start) until interrupted or for N seconds (600 by default), and prints
//   serving https://127.0.0.1:PORT ca-file PATH
// on its first line, for the game's VH_HTTPS_CA_FILE and a settings file's hosts. The routes file
// is a table of paths:
//   return { ["/api/v1/privacy/consent"] = { code = 200, headers = "Content-Type:application/json",
//                                             body = '{"age":16}', delay = 0, drop = false } }
// (`body_file = "picture.png"` serves a file's bytes instead of `body`; `endless = true` sends
// the body again and again, without a length, until the client hangs up).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/file_read.h"
#include "tests/support/https_fixture.h"

namespace {

volatile std::sig_atomic_t stop = 0;

void on_signal(int) {
  stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vh_https_server ROUTES [--seconds N]\n");
    return 2;
  }
  double seconds = 600;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
  std::string error;
  zcore::DataEnv env;
  std::optional<zcore::Value> routes = zcore::read_data_file(argv[1], &env, &error);
  if (!routes || !routes->is_table()) {
    std::fprintf(stderr, "error: the routes file %s cannot be read: %s\n", argv[1],
                 error.empty() ? "not a table" : error.c_str());
    return 1;
  }
  HttpsFixture server;
  if (!server.ok()) {
    std::fprintf(stderr, "error: the server could not start\n");
    return 1;
  }
  // A `body_file` (beside the routes file unless absolute) gives a body that is no text, such
  // as a picture.
  const std::filesystem::path folder = std::filesystem::path(argv[1]).parent_path();
  bool files_ok = true;
  routes->as_table()->for_each([&](const zcore::Value& path, const zcore::Value& r) {
    if (!path.is_string() || !r.is_table()) return;
    std::string body = r["body"].string_or("");
    if (r["body_file"].is_string()) {
      std::filesystem::path f(r["body_file"].as_string());
      if (f.is_relative()) f = folder / f;
      zcore::FileRead in = zcore::read_file(f.string());
      if (!in.ok()) {
        std::fprintf(stderr, "error: the body file %s of %s cannot be read\n", f.c_str(),
                     path.as_string().c_str());
        files_ok = false;
        return;
      }
      body = std::move(in.bytes);
    }
    server.route(path.as_string(),
                 {r["code"].int_or(200), r["headers"].string_or(""), body, r["delay"].number_or(0),
                  r["drop"].truthy(), r["endless"].truthy()});
  });
  if (!files_ok) return 1;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  std::printf("serving %s ca-file %s\n", server.url("").c_str(), server.ca_file().c_str());
  std::fflush(stdout);
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!stop && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::printf("served %zu requests\n", server.seen().size());
  return 0;
}
