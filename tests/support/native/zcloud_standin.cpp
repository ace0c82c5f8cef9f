// A stand-in of the cloud-document library: documents are files in a folder (by default
// VH_STANDIN_STATE/zcloud; in memory when no folder is set), a sync request reads the documents
// it names into the cached copies and stamps the last-sync time.
//
// Control (zcloud_standin_control, "key=value;..."): reset; folder=PATH; available=0|1 (the
// status); ready=0|1 (what zcloud_initialize answers); status=N, pending=N (how new requests
// end, after how many pending answers); last_sync=SECONDS (a cloud change the library noticed).
// It answers "initialized=N;last_sync=X;synced=NAMES;legacy=NAMES;pushes=N;deletes=N".
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "standin_state.h"

namespace {

struct State {
  bool ready = true, available = true;
  int initialized = 0;
  standin::Documents docs{"zcloud"};
  std::map<std::string, std::string> cached;
  double last_sync = 0;
  std::string synced, legacy;
  int pushes = 0, deletes = 0;
  standin::Requests requests;
  std::string answer, cached_answer;
};

State& st() {
  static State s;
  return s;
}

}  // namespace

extern "C" {

bool zcloud_initialize(void) {
  ++st().initialized;
  return st().ready;
}

void zcloud_shutdown(void) {}

int zcloud_get_status(void) {
  return st().available ? 1 : 0;
}

bool zcloud_do_signin(void) {
  return true;
}

void zcloud_do_signout(void) {}

const char* zcloud_get_cached_file(const char* name) {
  auto it = st().cached.find(name ? name : "");
  if (it == st().cached.end()) return nullptr;
  st().cached_answer = it->second;
  return st().cached_answer.c_str();
}

int zcloud_create_request_delete_file(const char* name) {
  const std::string n = name ? name : "";
  if (!standin::plain_name(n)) return -2;
  const int rid = st().requests.add();
  if (st().requests.status == 0) {
    st().docs.remove(n);
    st().cached.erase(n);
    ++st().deletes;
  }
  return rid;
}

int zcloud_create_request_push_slot(const char* name, int /*progress*/, const char* text,
                                    bool /*overwrite*/) {
  const std::string n = name ? name : "";
  if (!standin::plain_name(n)) return -2;
  if (st().requests.status == 0 && !st().docs.write(n, text ? text : "")) return -3;
  if (st().requests.status == 0) ++st().pushes;
  return st().requests.add();
}

int zcloud_create_request_sync_slots(const char* names, const char* legacy_names) {
  State& s = st();
  s.synced = names ? names : "";
  s.legacy = legacy_names ? legacy_names : "";
  const int rid = s.requests.add();
  if (s.requests.status != 0) return rid;
  for (const std::string& list : {s.synced, s.legacy}) {
    for (const std::string& n : standin::split(list, ',')) {
      if (n.empty()) continue;
      if (std::optional<std::string> text = st().docs.read(n))
        s.cached[n] = *text;
      else
        s.cached.erase(n);
    }
  }
  s.last_sync = double(std::time(nullptr));
  return rid;
}

int zcloud_get_request_status(int rid) {
  return st().requests.query(rid);
}

void zcloud_delete_request(int rid) {
  st().requests.items.erase(rid);
}

double zcloud_get_last_sync(void) {
  return st().last_sync;
}

const char* zcloud_standin_control(const char* control) {
  auto c = standin::parse_control(control);
  if (c.count("reset")) st() = State{};
  State& s = st();
  if (c.count("folder")) {
    s.docs.set_folder(c["folder"]);
  }
  if (c.count("available")) s.available = c["available"] != "0";
  if (c.count("ready")) s.ready = c["ready"] != "0";
  if (c.count("last_sync")) s.last_sync = std::atof(c["last_sync"].c_str());
  s.requests.control(c);
  s.answer = "initialized=" + std::to_string(s.initialized) +
             ";last_sync=" + std::to_string(s.last_sync) + ";synced=" + s.synced +
             ";legacy=" + s.legacy + ";pushes=" + std::to_string(s.pushes) +
             ";deletes=" + std::to_string(s.deletes);
  return s.answer.c_str();
}

}  // extern "C"
