#include "all-phone/screens/restore_views.h"

#include <fmt/printf.h>

#include "all-phone/screens/slot_card.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/services/platform_services_http.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "lib/zcore/format.h"
#include "lib/zcore/pattern.h"
#include "lib/zcore/redact.h"
#include "version.h"

namespace restore_views {

namespace {

namespace zui = zframe::zui;
using zcore::Value;

// The remote text of a key, or nullopt when it is missing or not a text.
std::optional<std::string> remote_text(const std::string& key) {
  const Value v = services::remote_config().v(key);
  if (v.is_string()) return v.as_string();
  return std::nullopt;
}

std::string default_url_format() {
  const Value d = services::remote_config().default_value("restore_url_fmt");
  return d.is_string() ? d.as_string() : std::string();
}

}  // namespace

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("restore_views");
  return l;
}

std::optional<std::string> extract_token(const std::string& link, const std::string& pattern) {
  std::optional<std::vector<std::string>> m = zcore::pattern_match(link, pattern);
  if (!m || m->empty()) return std::nullopt;
  return m->front();
}

std::string token_pattern() {
  return remote_text("restore_extract_token_regex").value_or(DEFAULT_TOKEN_PATTERN);
}

bool is_restore_link(const std::string& link) {
  return extract_token(link, token_pattern()).has_value();
}

std::string request_url(const std::string& token) {
  if (std::optional<std::string> fmt = remote_text("restore_url_fmt"))
    if (std::optional<std::string> url = zcore::format_url(*fmt, token)) return *url;
  logger().warning("restore_url_fmt cannot be used; the default format answers");
  return zcore::format_url(default_url_format(), token).value_or("");
}

std::string display_url() {
  std::string fmt = remote_text("restore_url_fmt").value_or(default_url_format());
  if (!zcore::format_url(fmt, "t")) fmt = default_url_format();
  const size_t at = fmt.find("%s");
  std::string shown = at == std::string::npos ? fmt : fmt.substr(0, at) + "(token)";
  // Only the part before any query shows, as the HTTPS service logs addresses.
  return platform_services::url_for_logs(shown);
}

void RestoreView::initialize(const zui::InitArgs& args) {
  zui::ZView::initialize(args);
  if (zui::ZView* close = ci("restore_view_close_button")) {
    close->on_click = [this](int, double, double, bool, bool) {
      sound_db.queue("GUIButtonCommon");
      hide();
      return false;
    };
  }
}

void RestoreView::set_shown(const char* id, bool on) {
  if (zui::ZView* v = ci(id)) v->hidden = !on;
}

void RestoreView::show(const std::string& link) {
  platform_services::HttpService* http = platform_services::running_http();
  // A new link replaces the restore under way: its answer can no longer reach the slots.
  if (current_rid_ != 0 && http) http->cancel_request(current_rid_);
  current_rid_ = 0;
  new_slot_ = Value();
  set_shown("restore_in_progress", true);
  for (const char* id : {"restore_error_label", "restore_error_code_label",
                         "restore_pick_slot_label", "restore_new_stats", "restore_slots"})
    set_shown(id, false);
  hidden = false;

  std::optional<std::string> token = extract_token(link, token_pattern());
  if (!token) {
    // The link may hold another secret (a challenge's id): it is logged without its values.
    const std::string msg =
        fmt::sprintf("link error: failed to extract the token from %s", zcore::link_for_logs(link));
    logger().error("%s", msg);
    show_error(ERROR_RESTORE_INVALID_LINK, msg);
    return;
  }
  if (!http) {
    const std::string msg = "http error: no HTTPS service to fetch the restore data";
    logger().error("%s", msg);
    show_error(ERROR_RESTORE_REQUEST_FAILED, msg);
    return;
  }
  const std::string bundle(version.bundle_id);
  const platform_services::HeaderTable headers = {
      {"accept", "application/text"},
      {"qn-bundleId", bundle},
      {"qn_bundle", bundle},
      {"qn_appversion", std::string(version.string_short)}};
  // The answer may come while get() still runs (a request the transport refused at once), so
  // it is matched by the id given to it, never by the panel's current id at that moment.
  auto pending = std::make_shared<int>(0);
  const int rid = http->get(
      request_url(*token), &headers,
      [self = weak_from_this(), pending](const platform_services::HttpResponse& r) {
        // The screen (and the panel with it) may be gone when the answer comes.
        auto view = std::dynamic_pointer_cast<RestoreView>(self.lock());
        if (!view || view->is_destroyed()) return;
        view->on_answer(r.rid ? r.rid : *pending, r.status, r.status == 0 ? r.body : std::nullopt);
      },
      // A restore record is a few kilobytes: a longer answer is no restore record.
      REQUEST_TIMEOUT, display_url(), size_t(256) << 10);
  *pending = rid;
  current_rid_ = rid;
  logger().info("restore request %d sent", rid);
}

void RestoreView::on_answer(int rid, int status, const std::optional<std::string>& body) {
  if (rid != current_rid_) {
    logger().info("restore request %d answered after a newer one; its answer is dropped", rid);
    return;
  }
  if (status != 0) {
    const std::string msg =
        fmt::sprintf("http error: the restore request failed with status %d", status);
    // No answer (no network, a server away, a time-out) is the network's outcome, not the
    // game's fault: the panel shows it, and the log says it at warning level.
    logger().warning("%s", msg);
    show_error(ERROR_RESTORE_REQUEST_FAILED, msg, false);
    return;
  }
  if (!body) {
    const std::string msg = "http error: the restore answer had no body";
    logger().error("%s", msg);
    show_error(ERROR_RESTORE_REQUEST_DATA_EMPTY, msg);
    return;
  }
  std::optional<Value> data = Storage::read_restore_json(*body);
  if (!data) {
    // The body is the player's record: the line tells its size, never its text.
    const std::string msg =
        fmt::sprintf("http error: failed parsing json %s", zcore::redacted(*body, "body"));
    logger().error("%s", msg);
    show_error(ERROR_RESTORE_JSON_PARSE_FAILED, msg);
    return;
  }
  refresh(*data);
}

void RestoreView::refresh(const Value& restore_data) {
  new_slot_ = storage.restore_slot(restore_data);
  if (new_slot_.is_nil()) {
    const std::string msg = "the restore data is invalid";
    logger().error("%s", msg);
    show_error(ERROR_RESTORE_DATA_STRUCTURE_INVALID, msg);
    return;
  }
  for (const char* id : {"restore_in_progress", "restore_error_label", "restore_error_code_label"})
    set_shown(id, false);
  set_shown("restore_slots", true);
  set_shown("restore_pick_slot_label", true);

  const SlotStats stats = storage.get_slot_stats(new_slot_);
  if (zui::ZView* block = ci("restore_new_stats")) {
    auto set = [block](const char* id, const std::string& text) {
      if (auto* l = dynamic_cast<zui::ZLabel*>(block->ci(id))) l->text = text;
    };
    set("l_stars", fmt::sprintf("%d/%d", int(stats.progress), storage.config().max_stars));
    set("l_heroic", std::to_string(stats.heroic));
    set("l_iron", std::to_string(stats.iron));
    block->hidden = false;
  }
  for (int i = 1; i <= 3; ++i) {
    auto* card = dynamic_cast<slot_card::SlotView*>(ci(fmt::sprintf("restore_slot_%d", i)));
    if (!card) continue;
    auto choose = [this, i](int, double, double, bool, bool) {
      choose_slot(i);
      return false;
    };
    auto inert = [](int, double, double, bool, bool) { return false; };
    if (zui::ZView* b = card->ci("button_slot")) b->on_click = choose;
    if (zui::ZView* b = card->ci("button_slot_new")) b->on_click = choose;
    if (zui::ZView* b = card->ci("button_slot_delete_yes")) b->on_click = inert;
    if (zui::ZView* b = card->ci("button_slot_delete_no")) b->on_click = inert;
    card->show();
  }
}

bool RestoreView::choose_slot(int idx) {
  if (!new_slot_.is_table()) return false;
  // A copy: the record stays the panel's, and the saved one is the slot's own.
  if (!storage.replace_slot(new_slot_, idx, true)) {
    logger().error("the restored slot could not be saved into slot %d; every slot is as it was",
                   idx);
    return false;
  }
  logger().info("restored progress saved into slot %d", idx);
  new_slot_ = Value();
  hide();
  if (on_restored) on_restored(idx);
  return true;
}

void RestoreView::hide() {
  hidden = true;
}

void RestoreView::show_error(int code, const std::string& msg, bool error) {
  if (error)
    logger().error("showing error code %s : %s", code, msg);
  else
    logger().warning("showing error code %s : %s", code, msg);
  set_shown("restore_error_label", true);
  if (auto* l = dynamic_cast<zui::ZLabel*>(ci("restore_error_code_label"))) {
    l->text = fmt::sprintf("ERROR CODE:%d", code);
    l->hidden = false;
  }
  for (const char* id :
       {"restore_in_progress", "restore_pick_slot_label", "restore_new_stats", "restore_slots"})
    set_shown(id, false);
}

std::string RestoreView::error_code_text() const {
  auto* self = const_cast<RestoreView*>(this);
  auto* l = dynamic_cast<zui::ZLabel*>(self->ci("restore_error_code_label"));
  return l && !l->hidden ? l->text : "";
}

void register_classes() {
  const zui::ClassInfo* c = gg::register_like<RestoreView>("RestoreView", "ZView");
  zui::ClassInfo keyed = *c;
  keyed.instance_keys = std::vector<std::string>{"id", "template_name", "pos"};
  zui::register_class(std::move(keyed));
}

}  // namespace restore_views
