// A stand-in of the publisher SDK's native advert layer (the "zondal_" functions an iOS program
// links in): adverts of the styles set ready, requests whose status the test sets. Nothing is
// shown.
//
// Control (zondal_standin_control, "key=value;..."): reset; ready=STYLE,STYLE (the styles with a
// video ready; empty: none); start=0|1 (what the start answers, default 1); status=N (every
// request's status from now, default 1: pending); create=N (the id the next requests get,
// negative: none created).
// It answers its state: "params=KEY:VALUE,...;starts=N;asked=STYLE,...;shown=STYLE,...;
// deleted=ID,...;created=N".
#include <map>
#include <string>
#include <vector>

#include "standin_state.h"

namespace {

struct State {
  std::vector<std::string> ready;
  bool start = true;
  int status = 1;
  int next_id = 1;
  std::map<std::string, std::string> params;
  int starts = 0, created = 0;
  std::vector<std::string> asked, shown, deleted;
  std::string answer;
};

State& st() {
  static State s;
  return s;
}

std::string text(const char* s) {
  return s ? s : "";
}

}  // namespace

extern "C" {

void zondal_set_service_param(const char* key, const char* value) {
  st().params[text(key)] = text(value);
}

bool zondal_init_service(void) {
  ++st().starts;
  return st().start;
}

void zondal_cache_video_ad(void) {}

int zondal_create_request_show_video_ad(const char* style) {
  st().shown.push_back(text(style));
  if (st().next_id < 0) return st().next_id;
  ++st().created;
  return st().next_id++;
}

void zondal_delete_request(int rid) {
  st().deleted.push_back(std::to_string(rid));
}

int zondal_get_request_status(int) {
  return st().status;
}

bool zondal_has_video_ad(const char* style) {
  const std::string s = text(style);
  st().asked.push_back(s);
  for (const std::string& r : st().ready)
    if (r == s) return true;
  return false;
}

const char* zondal_standin_control(const char* control) {
  auto c = standin::parse_control(control);
  if (c.count("reset")) st() = State{};
  if (c.count("ready")) {
    st().ready.clear();
    if (!c["ready"].empty()) st().ready = standin::split(c["ready"], ',');
  }
  if (c.count("start")) st().start = c["start"] == "1";
  if (c.count("status")) st().status = std::atoi(c["status"].c_str());
  if (c.count("create")) st().next_id = std::atoi(c["create"].c_str());
  State& s = st();
  std::vector<std::string> params;
  for (const auto& [k, v] : s.params) params.push_back(k + ":" + v);
  s.answer = "params=" + standin::join(params, ',') + ";starts=" + std::to_string(s.starts) +
             ";asked=" + standin::join(s.asked, ',') + ";shown=" + standin::join(s.shown, ',') +
             ";deleted=" + standin::join(s.deleted, ',') + ";created=" + std::to_string(s.created);
  return s.answer.c_str();
}

}  // extern "C"
