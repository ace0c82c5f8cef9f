// A stand-in of the game-centre library: the player's unlocked achievements as a list (kept in
// a file when a development run names a state folder), fetched into the cached text by a sync
// request, and the scores submitted.
//
// Control (gkw_standin_control, "key=value;..."): reset; unlocked=ID,ID (sets the list);
// file=PATH (where the list is kept; default VH_STANDIN_STATE/zgamekit_unlocked.txt);
// ready=0|1 (what gkw_initialize answers); sync_status=N (how sync requests end, default 0).
// It answers "initialized=N;unlocked=ID,...;cached=TEXT;scores=BOARD:N,...;shows=N".
#include <map>
#include <string>
#include <vector>

#include "standin_state.h"

namespace {

struct State {
  bool ready = true;
  int initialized = 0;
  int sync_status = 0;
  std::vector<std::string> unlocked;
  bool has_cached = false;
  std::string cached;
  std::vector<std::string> scores;
  int shows = 0;
  std::string file;
  std::map<int, int> requests;  // id -> status
  int next_id = 1;
  std::string answer, cached_answer;
  bool loaded = false;
};

State& st() {
  static State s;
  return s;
}

std::string list_file() {
  if (!st().file.empty()) return st().file;
  const std::string d = standin::state_folder();
  return d.empty() ? std::string() : d + "/zgamekit_unlocked.txt";
}

void load() {
  State& s = st();
  if (s.loaded) return;
  s.loaded = true;
  std::string text;
  if (list_file().empty() || !standin::read_file(list_file(), text)) return;
  s.unlocked.clear();
  for (const std::string& line : standin::split(text, '\n'))
    if (!line.empty()) s.unlocked.push_back(line);
}

void keep() {
  if (list_file().empty()) return;
  std::string text;
  for (const std::string& id : st().unlocked) text += id + "\n";
  standin::write_file(list_file(), text);
}

}  // namespace

extern "C" {

bool gkw_initialize(void) {
  load();
  ++st().initialized;
  return st().ready;
}

void gkw_shutdown(void) {}

int gkw_get_status(void) {
  return st().initialized > 0 ? 1 : 0;
}

int gkw_get_request_status(int rid) {
  auto it = st().requests.find(rid);
  return it == st().requests.end() ? -1 : it->second;
}

void gkw_delete_request(int rid) {
  st().requests.erase(rid);
}

bool gkw_ach_unlock(const char* id) {
  load();
  const std::string s = id ? id : "";
  for (const std::string& u : st().unlocked)
    if (u == s) return true;
  st().unlocked.push_back(s);
  keep();
  return true;
}

bool gkw_ach_reset_all(void) {
  st().unlocked.clear();
  keep();
  return true;
}

const char* gkw_ach_get_cached(void) {
  if (!st().has_cached) return nullptr;
  st().cached_answer = st().cached;
  return st().cached_answer.c_str();
}

int gkw_create_request_ach_sync(void) {
  load();
  State& s = st();
  const int rid = s.next_id++;
  s.requests[rid] = s.sync_status;
  if (s.sync_status == 0) {
    s.has_cached = true;
    s.cached = standin::join(s.unlocked, ',');
  }
  return rid;
}

void gkw_ach_show(void) {
  ++st().shows;
}

void gkw_lb_submit_score(const char* board, int score) {
  st().scores.push_back(std::string(board ? board : "") + ":" + std::to_string(score));
}

void gkw_lb_show_board(const char*) {
  ++st().shows;
}

const char* gkw_standin_control(const char* control) {
  auto c = standin::parse_control(control);
  if (c.count("reset")) st() = State{};
  State& s = st();
  if (c.count("file")) {
    s.file = c["file"];
    s.loaded = false;
    load();
  }
  if (c.count("ready")) s.ready = c["ready"] != "0";
  if (c.count("sync_status")) s.sync_status = std::atoi(c["sync_status"].c_str());
  if (c.count("unlocked")) {
    s.unlocked.clear();
    for (const std::string& id : standin::split(c["unlocked"], ','))
      if (!id.empty()) s.unlocked.push_back(id);
    s.loaded = true;
    keep();
  }
  s.answer = "initialized=" + std::to_string(s.initialized) +
             ";unlocked=" + standin::join(s.unlocked, ',') + ";cached=" + s.cached +
             ";scores=" + standin::join(s.scores, ',') + ";shows=" + std::to_string(s.shows);
  return s.answer.c_str();
}

}  // extern "C"
