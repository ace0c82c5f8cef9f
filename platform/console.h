// A developer console on a local TCP port: one command per line, answered with a line of text.
//
// It evaluates registered debug commands only (never code): "help" lists them. It listens on a
// loopback address only and drops any connection that does not come from one. The game polls it
// once per frame from the main loop, so commands run between frames.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::console {

using Command = std::function<std::string(const std::vector<std::string>& args)>;

// Registers a command (replacing one of the same name). `help` is a one-line description.
void register_command(const std::string& name, const std::string& help, Command fn);
void remove_command(const std::string& name);
// Runs one command line as a client's line would be (tests, scripted runs).
std::string run_line(const std::string& line);

// Starts listening at "address:port" (address defaults to 127.0.0.1, port to 9000). An address
// that is not a loopback address is refused with a warning and 127.0.0.1 is used. False when
// the port cannot be opened.
bool start(const std::string& spec);
bool is_running();
int get_port();  // the port listened on (useful with port 0)
// Accepts clients and answers their complete lines; never blocks.
void poll();
void stop();

}  // namespace platform::console
