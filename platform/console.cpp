/*
 * Serves registered text commands to TCP clients on a loopback socket, without a thread of its
 * own. start() opens the listening socket; each poll() then accepts waiting clients, reads what
 * has arrived into their buffers and passes complete lines to run_line(), whose text goes back on
 * the same connection. Commands run inside poll(), so a slow one holds up its caller. The sockets
 * and the command table share one State without a lock, so these functions belong on one thread;
 * stop() closes the sockets but keeps the commands.
 */
#include "platform/console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "lib/zcore/log.h"

namespace platform::console {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("console");
  return l;
}

struct Client {
  int fd = -1;
  std::string in;
};

struct State {
  std::map<std::string, std::pair<std::string, Command>> commands;
  int listen_fd = -1;
  int port = 0;
  std::vector<Client> clients;
};

State& st() {
  static State s;
  return s;
}

bool is_loopback(const sockaddr_in& a) {
  return (ntohl(a.sin_addr.s_addr) >> 24) == 127;
}

void set_nonblocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

void send_all(int fd, const std::string& text) {
  size_t off = 0;
  while (off < text.size()) {
    // MSG_NOSIGNAL makes a write to a client that has gone away return an error; without it
    // SIGPIPE would by default end the process.
    ssize_t n = ::send(fd, text.data() + off, text.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;  // a client that cannot take the answer loses it
    off += size_t(n);
  }
}

std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace

void register_command(const std::string& name, const std::string& help, Command fn) {
  st().commands[name] = {help, std::move(fn)};
}

void remove_command(const std::string& name) {
  st().commands.erase(name);
}

// The first word picks the command and the rest become its arguments. "help" is tested before the
// table, so a command registered under that name is listed but never run. A std::exception from a
// command becomes the answer's text instead of unwinding through poll().
std::string run_line(const std::string& line) {
  auto words = split_words(line);
  if (words.empty()) return "";
  std::string name = words.front();
  words.erase(words.begin());
  if (name == "help") {
    std::string out;
    for (auto& [n, c] : st().commands) out += n + " - " + c.first + "\n";
    return out + "help - this list";
  }
  auto it = st().commands.find(name);
  if (it == st().commands.end()) return "unknown command '" + name + "' (try help)";
  try {
    return it->second.second(words);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

bool start(const std::string& spec) {
  stop();
  std::string address = "127.0.0.1";
  int port = 9000;
  if (!spec.empty()) {
    auto colon = spec.rfind(':');
    std::string a = colon == std::string::npos ? spec : spec.substr(0, colon);
    std::string p = colon == std::string::npos ? "" : spec.substr(colon + 1);
    bool numeric = !a.empty() && a.find_first_not_of("0123456789") == std::string::npos;
    if (colon == std::string::npos && numeric) {
      p = a;
      a.clear();
    }
    if (!p.empty()) {
      char* end = nullptr;
      long v = std::strtol(p.c_str(), &end, 10);
      if (*end || v < 0 || v > 65535) {
        log().warning("console port '%s' is not a port number; using 9000", p);
      } else {
        port = int(v);
      }
    }
    if (!a.empty() && a != "localhost") address = a;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 || !is_loopback(addr)) {
    log().warning("console address %s is not a loopback address; listening on 127.0.0.1 only",
                  address);
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
  }
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  int one = 1;
  // Lets a restarted program bind the port while connections of the previous run are still in
  // TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
    log().error("console cannot listen on port %d: %s", port, std::strerror(errno));
    ::close(fd);
    return false;
  }
  // poll() accepts until accept() fails, so a blocking listener would hang there once no client is
  // waiting.
  set_nonblocking(fd);
  socklen_t len = sizeof addr;
  // Reads back the bound address, since a requested port of 0 has been replaced by a real one.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  st().listen_fd = fd;
  st().port = ntohs(addr.sin_port);
  log().info("console listening on 127.0.0.1:%d", st().port);
  return true;
}

bool is_running() {
  return st().listen_fd >= 0;
}
int get_port() {
  return st().port;
}

void poll() {
  State& s = st();
  if (s.listen_fd < 0) return;
  for (;;) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int c = ::accept(s.listen_fd, reinterpret_cast<sockaddr*>(&peer), &len);
    if (c < 0) break;
    if (peer.sin_family != AF_INET || !is_loopback(peer)) {
      ::close(c);
      continue;
    }
    // Set for each client as well, because on Linux an accepted socket does not inherit the
    // listener's non-blocking flag.
    set_nonblocking(c);
    send_all(c, "vh2 console; type help\n");
    s.clients.push_back({c, {}});
  }
  for (auto& cl : s.clients) {
    char buf[1024];
    for (;;) {
      ssize_t n = ::recv(cl.fd, buf, sizeof buf, 0);
      if (n > 0) {
        cl.in.append(buf, size_t(n));
        if (cl.in.size() > 65536) {  // a line that never ends
          ::close(cl.fd);
          cl.fd = -1;
          break;
        }
        continue;
      }
      // EAGAIN means only that nothing more has arrived, and the client stays; 0 is the peer's
      // close. Closed clients are marked with fd -1 and erased after the loop, so the vector does
      // not change while it is being walked.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        ::close(cl.fd);
        cl.fd = -1;
      }
      break;
    }
    size_t nl;
    // One read may hold several lines or part of one; what follows the last newline waits in the
    // buffer for a later poll().
    while (cl.fd >= 0 && (nl = cl.in.find('\n')) != std::string::npos) {
      std::string line = cl.in.substr(0, nl);
      cl.in.erase(0, nl + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string answer = run_line(line);
      send_all(cl.fd, answer + "\n");
    }
  }
  std::erase_if(s.clients, [](const Client& c) { return c.fd < 0; });
}

void stop() {
  State& s = st();
  for (auto& c : s.clients)
    if (c.fd >= 0) ::close(c.fd);
  s.clients.clear();
  if (s.listen_fd >= 0) ::close(s.listen_fd);
  s.listen_fd = -1;
  s.port = 0;
}

}  // namespace platform::console
