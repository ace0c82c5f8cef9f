// The desktop's HTTPS transport: one exchange per job, run by libcurl on a worker thread of its
// own, so the game's frame never waits for the network. The main thread starts a job and polls
// it; the worker only writes the job's result and then marks it done.
//
//   auto job = https_transport::start({"GET", url, "Accept:application/json", std::nullopt});
//   if (job->done()) use(job->result());
//
// Certificates are always verified: against the CA file setting when one is set (a test's or
// the tool server's own certificate), else against the system's store. Hosts in the reserved
// ".invalid" domain are refused at once, without a name look-up. Quitting never waits for a
// running exchange: the worker keeps the job alive itself and ends with the process.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace platform::https_transport {

struct Exchange {
  std::string method;  // "GET" or "POST"
  std::string url;
  // Header text: "name:value" lines joined by a line feed.
  std::string headers;
  std::optional<std::string> body;
  // Seconds the whole exchange may take before the transport gives up.
  double timeout = 30;
  // The longest body taken: a longer one ends the exchange as a failure, so a server cannot
  // fill the game's memory.
  size_t max_body = DEFAULT_MAX_BODY;
  static constexpr size_t DEFAULT_MAX_BODY = 8u << 20;
};

struct Result {
  // Whether the exchange finished (any HTTP code); false: it failed, `error` says why.
  bool finished = false;
  int code = 0;
  std::string headers;  // header text as the server sent it (the status line left out)
  std::string body;
  std::string error;
};

class Job {
 public:
  bool done() const { return done_.load(std::memory_order_acquire); }
  // Waits up to `seconds` for the exchange to end; whether it has.
  bool wait(double seconds) const;
  // Only once done().
  const Result& result() const { return result_; }

 private:
  friend std::shared_ptr<Job> start(Exchange e);
  friend void run(const std::shared_ptr<Job>& job, const Exchange& e);
  Result result_;
  std::atomic<bool> done_{false};
};

// Starts the exchange on a worker thread.
std::shared_ptr<Job> start(Exchange e);

// The CA file the certificates are checked against; empty: the system's store. Unless set, the
// environment's VH_HTTPS_CA_FILE.
void set_ca_file(std::string path);
std::string ca_file();

// Whether the URL's host is in the reserved ".invalid" domain (refused without a look-up).
bool is_reserved_host(const std::string& url);

}  // namespace platform::https_transport
