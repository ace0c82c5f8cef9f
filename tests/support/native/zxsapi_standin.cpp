// A stand-in of the console's live-services library: a player who signs in when a sign-in
// request ends, achievements by service id with their per cent, cloud documents in a folder (by
// default VH_STANDIN_STATE/zxsapi; in memory without one) read into cached copies by a sync, the
// library's last-sync time, and the focus changes it was told of.
//
// Control (xbox_standin_control, "key=value;..."): reset; folder=PATH; gamertag=NAME;
// signed_in=0|1; ready=0|1 (what xbox_initialize answers); status=N, pending=N (how new requests
// end, after how many pending answers); last_sync=SECONDS; achieved=ID,ID (achievements at 100).
// It answers "initialized=N;scid=ID;signed_in=0|1;auths=N;focus=1,0,...;updates=ID:PCT,...;
// last_sync=X;pushes=N".
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standin_state.h"

namespace {

// Everything the exported functions remember lives in this one struct, so a test's reset is a
// plain assignment of a fresh value. That also drops in-memory documents, the chosen folder and
// the request counter, so ids start at 1 again.
struct State {
  bool ready = true, signed_in = false;
  int initialized = 0, auths = 0, pushes = 0;
  std::string scid, gamertag = "StandInPlayer";
  std::map<std::string, int> achievements;  // service id -> per cent
  std::vector<std::string> updates, focus;
  standin::Documents docs{"zxsapi"};
  std::map<std::string, std::string> cached;
  double last_sync = 0;
  standin::Requests requests;
  // Sign-in requests that have not yet been seen to end with status 0.
  std::set<int> auth_requests;
  std::string answer, text_answer;
};

State& st() {
  static State s;
  return s;
}


// Keeps a copy, so the returned pointer survives the deletion of the request or cached entry it
// came from. The payload and cached-document getters share this one buffer: the next successful
// call to either replaces the text.
const char* answer_text(const std::string& text) {
  st().text_answer = text;
  return st().text_answer.c_str();
}

std::string achieved_list() {
  std::vector<std::string> ids;
  for (const auto& [id, pct] : st().achievements)
    if (pct >= 100) ids.push_back(id);
  return standin::join(ids, ',');
}

}  // namespace

extern "C" {

bool xbox_initialize(const char* scid) {
  ++st().initialized;
  st().scid = scid ? scid : "";
  return st().ready;
}

void xbox_shutdown(void) {}

int xbox_get_status(void) {
  return st().signed_in ? 1 : 0;
}

// Signing in happens here, on the poll that first answers 0, and not when the request is made.
// With pending=2 the first two polls answer 1 and the third signs the player in. Erasing the id
// makes this happen once, so polling again after signed_in=0 does not sign the player back in.
int xbox_get_request_status(int rid) {
  const int status = st().requests.query(rid);
  if (status == 0 && st().auth_requests.erase(rid)) st().signed_in = true;
  return status;
}

// Dropping a sign-in request before a poll has answered 0 means it never signs the player in.
void xbox_delete_request(int rid) {
  st().requests.items.erase(rid);
  st().auth_requests.erase(rid);
}

// A payload is readable from creation, even while the status still answers 1.
const char* xbox_get_cached_payload(int rid) {
  auto it = st().requests.items.find(rid);
  if (it == st().requests.items.end() || !it->second.has_payload) return nullptr;
  return answer_text(it->second.payload);
}

int xbox_create_request_auth(void) {
  ++st().auths;
  const int rid = st().requests.add();
  st().auth_requests.insert(rid);
  return rid;
}

int xbox_get_gamertag(char* buffer, int size) {
  if (!st().signed_in || !buffer || size <= 0) return 0;
  const std::string& tag = st().gamertag;
  // Leaves room for the terminator: "StandInPlayer" has 13 characters, so size 14 copies all of
  // it, while size 5 copies "Stan" and returns 4.
  const int n = int(tag.size()) < size ? int(tag.size()) : size - 1;
  std::memcpy(buffer, tag.data(), size_t(n));
  buffer[n] = '\0';
  return n;
}

int xbox_create_request_ach_list(void) {
  return st().requests.add(achieved_list(), true);
}

// Answers 1 at 100 per cent or more, 3 when partly done and 2 for zero or an unknown id; 40 gives
// "3". The value is fixed when the request is made, so later updates don't change it.
int xbox_create_request_ach_get(const char* id) {
  auto it = st().achievements.find(id ? id : "");
  int state = 2;
  if (it != st().achievements.end()) state = it->second >= 100 ? 1 : (it->second > 0 ? 3 : 2);
  return st().requests.add(std::to_string(state), true);
}

// The attempt is recorded even when requests are set to fail, but progress changes only for status
// 0. The new value replaces the old, even a higher one.
int xbox_create_request_ach_update(const char* id, int percent) {
  const std::string s = id ? id : "";
  st().updates.push_back(s + ":" + std::to_string(percent));
  if (st().requests.status == 0) st().achievements[s] = percent;
  return st().requests.add();
}

// The copies are refreshed at once; pending answers delay only the reported status. A name with no
// document loses its cached copy, so a removal in the folder shows after a sync.
int xbox_create_request_cloud_sync(const char* names) {
  State& s = st();
  const int rid = s.requests.add();
  if (s.requests.status != 0) return rid;
  for (const std::string& n : standin::split(names ? names : "", ',')) {
    if (n.empty()) continue;
    if (std::optional<std::string> text = st().docs.read(n))
      s.cached[n] = *text;
    else
      s.cached.erase(n);
  }
  s.last_sync = double(std::time(nullptr));
  return rid;
}

// Leaves the cached copy alone, so a pushed text is readable through the cache only after a sync.
// The negative answers create no request.
int xbox_create_request_cloud_push(const char* name, const char* text) {
  const std::string n = name ? name : "";
  if (!standin::plain_name(n)) return -2;
  if (st().requests.status == 0) {
    if (!st().docs.write(n, text ? text : "")) return -3;
    ++st().pushes;
  }
  return st().requests.add();
}

int xbox_create_request_cloud_delete(const char* name) {
  const std::string n = name ? name : "";
  if (!standin::plain_name(n)) return -2;
  if (st().requests.status == 0) {
    st().docs.remove(n);
    st().cached.erase(n);
  }
  return st().requests.add();
}

const char* xbox_cloud_get_cached(const char* name) {
  auto it = st().cached.find(name ? name : "");
  if (it == st().cached.end()) return nullptr;
  return answer_text(it->second);
}

double xbox_cloud_get_last_sync(void) {
  return st().last_sync;
}

void xbox_focus_changed(bool active) {
  st().focus.push_back(active ? "1" : "0");
}

const char* xbox_standin_control(const char* control) {
  auto c = standin::parse_control(control);
  // Runs before the other keys wherever it stands in the text, so "gamertag=A;reset" still ends
  // with gamertag A.
  if (c.count("reset")) st() = State{};
  State& s = st();
  if (c.count("folder")) {
    s.docs.set_folder(c["folder"]);
  }
  if (c.count("gamertag")) s.gamertag = c["gamertag"];
  if (c.count("signed_in")) s.signed_in = c["signed_in"] != "0";
  if (c.count("ready")) s.ready = c["ready"] != "0";
  if (c.count("last_sync")) s.last_sync = std::atof(c["last_sync"].c_str());
  if (c.count("achieved"))
    for (const std::string& id : standin::split(c["achieved"], ','))
      if (!id.empty()) s.achievements[id] = 100;
  // Requests already made keep the status and pending count they were created with.
  s.requests.control(c);
  s.answer = "initialized=" + std::to_string(s.initialized) + ";scid=" + s.scid +
             ";signed_in=" + (s.signed_in ? "1" : "0") + ";auths=" + std::to_string(s.auths) +
             ";focus=" + standin::join(s.focus, ',') + ";updates=" + standin::join(s.updates, ',') +
             ";last_sync=" + std::to_string(s.last_sync) + ";pushes=" + std::to_string(s.pushes);
  return s.answer.c_str();
}

}  // extern "C"
