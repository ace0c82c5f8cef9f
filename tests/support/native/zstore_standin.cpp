// A stand-in of the native App Store library: a store whose requests end a set time of the
// program's game clock after they start (standin::now: frames in a headless run). Every sku asked
// for exists and costs $1.99; a purchase succeeds (or as the control says) and is handed over
// once by skw_pop_purchased_skus as "sku:purchased"; a restore hands over every owned sku as
// "sku:restored". Gem packs (an sku holding "gem_pack") are consumed, so a restore leaves them
// out. The rating request is counted.
//
// Control (zstore_standin_control, "key=value;..."): reset; init=0|1 (what skw_initialize
// answers, default 1); after=SECONDS (default 0.5); purchase=success|failed|silent (silent: never
// ends); restore=success|failed; outside=SKU (a purchase made outside the game, popped by the
// next call). It answers its state: "initialized=N;reviews=N;pending=N;owned=SKU,SKU".
#include <map>
#include <set>
#include <string>
#include <vector>

#include "standin_state.h"

namespace {

struct Request {
  std::string kind, sku;
  double due = 0;
  int status = 1;  // 1 until it ends
};

struct State {
  bool init_answer = true;
  int initialized = 0;
  double after = 0.5;
  std::string purchase = "success", restore = "success";
  std::map<int, Request> requests;
  int next = 1;
  std::set<std::string> owned;
  std::vector<std::string> popped;
  std::string products;
  int reviews = 0;
  std::string answer, text;
};

State& st() {
  static State s;
  return s;
}

bool consumed(const std::string& sku) {
  return sku.find("gem_pack") != std::string::npos;
}

// Ends what is due: a purchase's sku joins the purchases to pop, a restore's owned skus too.
void settle(Request& r) {
  if (r.status != 1 || standin::now() < r.due) return;
  State& s = st();
  if (r.kind == "products") {
    s.products.clear();
    for (const std::string& sku : standin::split(r.sku, ';')) {
      if (sku.empty()) continue;
      if (!s.products.empty()) s.products += "\n";
      s.products += sku + ";" + sku + ";" + sku + ";$1.99;1990000;USD";
    }
    r.status = 0;
  } else if (r.kind == "purchase") {
    if (s.purchase == "silent") return;
    r.status = s.purchase == "success" ? 0 : 2;
    if (r.status == 0) {
      s.popped.push_back(r.sku + ":purchased");
      if (!consumed(r.sku)) s.owned.insert(r.sku);
    }
  } else if (r.kind == "restore") {
    r.status = s.restore == "success" ? 0 : 2;
    if (r.status == 0)
      for (const std::string& sku : s.owned) s.popped.push_back(sku + ":restored");
  }
}

int add(const std::string& kind, const std::string& sku) {
  State& s = st();
  const int rid = s.next++;
  s.requests[rid] = {kind, sku, standin::now() + s.after, 1};
  return rid;
}

}  // namespace

extern "C" {

bool skw_initialize(void) {
  ++st().initialized;
  return st().init_answer;
}

void skw_shutdown(void) {}

int skw_get_status(void) {
  return st().initialized > 0 && st().init_answer ? 1 : 0;
}

int skw_create_request_sync_products(const char* skus) {
  return add("products", skus ? skus : "");
}

int skw_create_request_purchase_product(const char* sku) {
  if (!sku || !*sku) return -1;
  return add("purchase", sku);
}

int skw_create_request_restore_purchases(void) {
  return add("restore", "");
}

int skw_get_request_status(int rid) {
  auto it = st().requests.find(rid);
  if (it == st().requests.end()) return -1;
  settle(it->second);
  return it->second.status;
}

void skw_delete_request(int rid) {
  st().requests.erase(rid);
}

const char* skw_get_cached_products(void) {
  return st().products.c_str();
}

const char* skw_pop_purchased_skus(void) {
  State& s = st();
  s.text.clear();
  for (const std::string& item : s.popped) s.text += (s.text.empty() ? "" : ";") + item;
  s.popped.clear();
  return s.text.c_str();
}

// "<amount> <code>": the texts the store was given, as a system would format them.
const char* skw_get_formatted_currency(const char* amount, const char* code) {
  st().text = std::string(amount ? amount : "") + " " + (code ? code : "");
  return st().text.c_str();
}

void skw_request_review(void) {
  ++st().reviews;
}

const char* zstore_standin_control(const char* control) {
  auto c = standin::parse_control(control);
  if (c.count("reset")) st() = State{};
  State& s = st();
  if (c.count("init")) s.init_answer = c["init"] != "0";
  if (c.count("after")) s.after = std::atof(c["after"].c_str());
  if (c.count("purchase")) s.purchase = c["purchase"];
  if (c.count("restore")) s.restore = c["restore"];
  if (c.count("outside")) {
    s.popped.push_back(c["outside"] + ":purchased");
    if (!consumed(c["outside"])) s.owned.insert(c["outside"]);
  }
  int pending = 0;
  for (auto& [rid, r] : s.requests) pending += r.status == 1;
  std::string owned;
  for (const std::string& sku : s.owned) owned += (owned.empty() ? "" : ",") + sku;
  s.answer = "initialized=" + std::to_string(s.initialized) +
             ";reviews=" + std::to_string(s.reviews) + ";pending=" + std::to_string(pending) +
             ";owned=" + owned;
  return s.answer.c_str();
}

}  // extern "C"
