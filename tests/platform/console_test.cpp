/*
 * Checks the console in two ways: by handing command lines straight to run_line, and by sending
 * one through a TCP connection. Both tests register the same echo command first. The socket test
 * is client and server driver in one thread, so it alternates poll with reads that don't block.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/console.h"

namespace console = platform::console;

namespace {

void register_echo() {
  console::register_command("echo", "repeat the words", [](const std::vector<std::string>& a) {
    std::string s;
    // The space goes in only once s holds text, so "a" and "b" join as "a b" with none in front.
    for (auto& w : a) s += (s.empty() ? "" : " ") + w;
    return s;
  });
}

TEST(Console, RunsRegisteredCommandsOnly) {
  register_echo();
  EXPECT_EQ(console::run_line("echo a  b"), "a b");
  EXPECT_NE(console::run_line("help").find("echo - repeat the words"), std::string::npos);
  EXPECT_NE(console::run_line("os.execute('rm')").find("unknown command"), std::string::npos);
  console::register_command("fail", "", [](const std::vector<std::string>&) -> std::string {
    throw std::runtime_error("nope");
  });
  EXPECT_EQ(console::run_line("fail"), "error: nope");
  EXPECT_EQ(console::run_line("   "), "");
}

TEST(Console, ListensOnLoopbackOnlyAndAnswersLines) {
  register_echo();
  // A public address is refused in favour of the loopback one.
  ASSERT_TRUE(console::start("0.0.0.0:0"));
  // Port 0 leaves the choice of a free port to the system, so the real number has to be read back
  // before connecting.
  int port = console::get_port();
  ASSERT_GT(port, 0);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  std::string line = "echo hi\n";
  ASSERT_EQ(::send(fd, line.data(), line.size(), 0), ssize_t(line.size()));
  std::string got;
  // Up to 20 s: the echo comes in a few polls, later on a loaded machine.
  for (int i = 0; i < 4000 && got.find("hi\n") == std::string::npos; ++i) {
    console::poll();
    char buf[256];
    // A blocking read here could wait for an answer that this same thread has yet to produce
    // through poll.
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, size_t(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(fd);
  console::stop();
  EXPECT_NE(got.find("hi\n"), std::string::npos) << got;
  EXPECT_FALSE(console::is_running());
}

}  // namespace
