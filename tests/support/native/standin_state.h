// What the stand-ins of the native service libraries share: a control text of "key=value"
// settings separated by ";" (one exported control function per library reads it and answers its
// state the same way), and the clock they count their delays on.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace standin {

inline std::map<std::string, std::string> parse_control(const char* text) {
  std::map<std::string, std::string> out;
  std::string s = text ? text : "";
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find(';', at);
    if (end == std::string::npos) end = s.size();
    const std::string piece = s.substr(at, end - at);
    const size_t eq = piece.find('=');
    if (!piece.empty()) {
      if (eq == std::string::npos)
        out[piece] = "";
      else
        out[piece.substr(0, eq)] = piece.substr(eq + 1);
    }
    at = end + 1;
  }
  return out;
}

inline std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find(sep, at);
    if (end == std::string::npos) end = s.size();
    out.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

inline std::string join(const std::vector<std::string>& v, char sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? std::string(1, sep) : "") + v[i];
  return out;
}

// Seconds of the monotonic clock.
inline double monotonic() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Seconds of the program's game clock (its exported platform_clock_game_time: frames under a
// fixed step, the wall clock in a window), as a phone's library counts the time the game sees;
// the monotonic clock in a program without one.
inline double now() {
  using Clock = double (*)();
  static const Clock game =
      reinterpret_cast<Clock>(dlsym(RTLD_DEFAULT, "platform_clock_game_time"));
  return game ? game() : monotonic();
}

inline bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

inline bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  return bool(out);
}

// The folder a development run keeps a stand-in's state in (VH_STANDIN_STATE), or "".
inline std::string state_folder() {
  const char* d = std::getenv("VH_STANDIN_STATE");
  return d ? std::string(d) : std::string();
}

}  // namespace standin

namespace standin {

// Requests of a stand-in: each ends with the status set when it was made, after answering
// "pending" (1) to as many status queries as the control's `pending` said.
struct Requests {
  struct Item {
    int status = 0;
    int pending = 0;
    std::string payload;
    bool has_payload = false;
  };
  std::map<int, Item> items;
  int next_id = 1;
  int status = 0;   // how new requests end
  int pending = 0;  // status queries that answer 1 first

  int add(std::string payload = std::string(), bool has_payload = false) {
    const int id = next_id++;
    items[id] = Item{status, pending, std::move(payload), has_payload};
    return id;
  }
  int query(int id) {
    auto it = items.find(id);
    if (it == items.end()) return -1;
    if (it->second.pending > 0) {
      --it->second.pending;
      return 1;
    }
    return it->second.status;
  }
  void control(std::map<std::string, std::string>& c) {
    if (c.count("status")) status = std::atoi(c["status"].c_str());
    if (c.count("pending")) pending = std::atoi(c["pending"].c_str());
  }
};

// A document name is a plain file name: nothing that leaves the folder.
inline bool plain_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// A stand-in's documents: files in a folder (the control's, else VH_STANDIN_STATE/`sub`), or in
// memory when there is no folder. Names that are not plain file names are refused.
struct Documents {
  explicit Documents(std::string sub_folder) : sub(std::move(sub_folder)) {}

  std::string folder() const {
    if (folder_set) return chosen;
    const std::string d = state_folder();
    return d.empty() ? std::string() : d + "/" + sub;
  }
  void set_folder(const std::string& path) {
    chosen = path;
    folder_set = true;
  }
  std::optional<std::string> read(const std::string& name) const {
    if (!plain_name(name)) return std::nullopt;
    const std::string dir = folder();
    if (dir.empty()) {
      auto it = memory.find(name);
      if (it == memory.end()) return std::nullopt;
      return it->second;
    }
    std::string text;
    if (!read_file(dir + "/" + name, text)) return std::nullopt;
    return text;
  }
  // The folder is made by whoever set it; a missing one fails the write.
  bool write(const std::string& name, const std::string& text) {
    if (!plain_name(name)) return false;
    const std::string dir = folder();
    if (dir.empty()) {
      memory[name] = text;
      return true;
    }
    return write_file(dir + "/" + name, text);
  }
  bool remove(const std::string& name) {
    if (!plain_name(name)) return false;
    const std::string dir = folder();
    if (dir.empty())
      memory.erase(name);
    else
      std::remove((dir + "/" + name).c_str());
    return true;
  }

 private:
  std::string sub, chosen;
  bool folder_set = false;
  std::map<std::string, std::string> memory;
};

}  // namespace standin
