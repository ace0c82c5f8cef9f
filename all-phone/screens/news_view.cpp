/*
 * Keeps the news button and the news list in step with the cached feed. Feed and purchase signals
 * and a first timer lead to check_news, which shows, hides or pulses the button and may open the
 * list by force. show_news builds the rows through build_entry, and refresh_news measures and
 * places them, again when a picture arrives. A row waiting for a picture carries its name in the
 * pending_img prop, which links those two methods. init must come first, since the rest works
 * through host_, and destroy must run while that host still exists.
 */
#include "all-phone/screens/news_view.h"

#include <cmath>
#include <numbers>

#include "all-phone/screens/menu_panels.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/gg_button.h"
#include "all/gg_label.h"
#include "all/services/platform_services_firebase_a.h"
#include "all/services/platform_services_news_qn_https.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui_db.h"
#include "platform/system.h"

namespace news_view {

namespace {

namespace zui = zframe::zui;
namespace ps = platform_services;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("news_view");
  return l;
}

constexpr const char* SLICE_IMAGE = "news_frame_slice_middle";
constexpr double ROWS_TOP = 116;

// A field of another type counts as absent, while an empty string is still a value.
std::optional<std::string> text_field(const Value& item, const char* key) {
  const Value& v = item[key];
  if (v.is_string()) return v.as_string();
  return std::nullopt;
}

// The picture of a feed name, when the news service has filed it.
bool picture_ready(const std::string& name) {
  return bool(zframe::image_db.s(ps::news_image_name(name), true));
}

void send_event(const char* name, const char* key, const Value& value) {
  if (ps::Analytics* a = ps::running_analytics()) a->log_event(name, std::string(key), value);
}

}  // namespace

// The handlers capture this, so they must be gone before the panel is, even when destroy was not
// called.
NewsPanel::~NewsPanel() {
  for (signals::Handle h : handlers_) signals::remove(h);
}

void NewsPanel::init(slot_card::SlotHost& host, double screen_scale) {
  // A screen started again listens once.
  for (signals::Handle h : handlers_) signals::remove(h);
  handlers_.clear();
  pulse_running = stop_animation = false;
  host_ = &host;
  screen_scale_ = screen_scale;
  if (!open_url) open_url = [](const std::string& url) { platform::system::open_url(url); };
  if (ps::NewsQnHttps* news = ps::running_news()) news->texture_scale = screen_scale;
  menu_panels::on_tap(host, "button_news", [this] { show_news(false); });
  menu_panels::on_tap(host, "news_close", [this] { hide_news(); });
  handlers_.push_back(signals::register_handler(SGN_REMOTE_CONFIG_UPDATED, [] {
    // The feed's address is a remote value.
    if (ps::NewsQnHttps* news = ps::running_news()) news->cache_news();
  }));
  handlers_.push_back(signals::register_handler(
      SGN_PS_NEWS_CACHED, [this](const std::string&, bool, int) { check_news(); }));
  // An answer without a body lays nothing out again, so the entry keeps its spinner.
  handlers_.push_back(signals::register_handler(
      SGN_PS_NEWS_IMAGE_CACHED, [this](const std::string&, bool, int rid, int) {
        ps::NewsQnHttps* news = ps::running_news();
        const ps::NewsQnHttps::Response* r = news ? news->get_cached_request(rid) : nullptr;
        if (r && r->body) refresh_news();
      }));
  handlers_.push_back(
      signals::register_handler(SGN_PS_SYNC_PURCHASES_FINISHED, [this](const std::string&, bool) {
        ps::IapStore* store = ps::running_iap();
        if (!store || !store->is_premium()) check_news();
      }));
  // A feed cached before these handlers were registered would not call them, so the first check
  // comes from the timer.
  host.timer().after(0.6, [this] { check_news(); });
}

void NewsPanel::destroy() {
  for (signals::Handle h : handlers_) signals::remove(h);
  handlers_.clear();
  if (!host_) return;
  host_->timer().cancel(pulse_tween_);
  host_->timer().cancel(pulse_wait_);
  // The fetched pictures belong to this visit; a later one fetches them again.
  zframe::image_db.unload_atlas(ps::NewsQnHttps::TEXTURE_GROUP, screen_scale_);
}

// Without a running store the premium tests are skipped. With one, an invalid premium state, or a
// premium player while premium_show_news is falsy, returns early and leaves the button and its
// pulse as they are.
void NewsPanel::check_news() {
  if (!host_) return;
  ps::NewsQnHttps* news = ps::running_news();
  zui::ZView* button = host_->find_view("button_news");
  if (!news || !button) return;
  if (ps::IapStore* store = ps::running_iap()) {
    if (!store->is_premium_valid()) return;
    if (store->is_premium() && !services::remote_config().v("premium_show_news").truthy()) return;
  }
  if (news->has_unseen()) {
    if (!pulse_running) start_pulse();
    button->hidden = false;
  } else if (news->get_news()) {
    if (pulse_running) {
      // The pulse is not cut here: the flag lets the running beat finish, so the button is back at
      // scale 1 when pulse_beat reads it.
      stop_animation = true;
      pulse_running = false;
    }
    button->hidden = false;
  } else {
    button->hidden = true;
  }
  if (news->has_force_show()) show_news(true);
}

void NewsPanel::start_pulse() {
  pulse_running = true;
  stop_animation = false;
  // down_scale stays empty while the pulse drives the scale; stop_pulse_now sets it to 0.95.
  if (auto* b = dynamic_cast<gg::GGImageButton*>(host_->find_view("button_news")))
    b->down_scale.reset();
  pulse_beat();
}

// One beat shrinks the button to 0.85 and grows it back to 1. Each half starts a 0.5 s tween and a
// 0.51 s timer together, so a tween is over before the next begins and a beat lasts 1.02 s. The
// two handles are replaced at each half, so destroy cancels the half under way. stop_animation is
// read only at the end of a beat.
void NewsPanel::pulse_beat() {
  zui::ZView* b = host_->find_view("button_news");
  if (!b) return;
  platform::Timer& t = host_->timer();
  pulse_tween_ = b->tween_on(t, 0.5, {{&b->scale.x, 0.85}, {&b->scale.y, 0.85}}, "in-out-sine");
  pulse_wait_ = t.after(0.51, [this, b] {
    platform::Timer& t = host_->timer();
    pulse_tween_ = b->tween_on(t, 0.5, {{&b->scale.x, 1.0}, {&b->scale.y, 1.0}}, "in-out-sine");
    pulse_wait_ = t.after(0.51, [this] {
      if (stop_animation) {
        stop_pulse_now();
        return;
      }
      pulse_beat();
    });
  });
}

void NewsPanel::stop_pulse_now() {
  host_->timer().cancel(pulse_tween_);
  host_->timer().cancel(pulse_wait_);
  stop_animation = false;
  if (auto* b = dynamic_cast<gg::GGImageButton*>(host_->find_view("button_news"))) {
    b->down_scale = 0.95;
    b->scale = {1, 1};
  }
}

// The weak pointer lets the entry be removed while its spinner turns. A finished turn calls spin
// again, and since -2 pi and 0 are the same angle the restart shows no jump. A hidden spinner gets
// no further turn, which is how refresh_news stops it.
void NewsPanel::spin(std::weak_ptr<zui::ZObject> weak) {
  auto v = std::dynamic_pointer_cast<zui::ZView>(weak.lock());
  if (!v || v->is_destroyed() || v->hidden) return;
  v->r = 0;
  // Once round a second for as long as the spinner shows; it ends quietly with its entry.
  v->tween_on(host_->timer(), 1.0, {{&v->r, -2 * std::numbers::pi}}, "linear",
              [this, weak] { spin(weak); });
}

// Builds one row, or returns null when the item has neither picture nor text; a link alone makes
// no row. A picture already filed is set at once. Otherwise it is requested, its name is kept in
// pending_img, and the spinner shows until refresh_news finds the picture filed. Heights and
// positions are left to refresh_news.
zui::ViewPtr NewsPanel::build_entry(const Value& item) {
  const std::optional<std::string> image = text_field(item, "image");
  const std::optional<std::string> text = text_field(item, "text");
  const std::optional<std::string> link = text_field(item, "link");
  if (!image && !text) return nullptr;
  const Value node = zframe::zui_db.get_table("news_item_view");
  auto entry = zui::build_as<zui::ZView>(node);
  if (!entry) {
    log().error("the news entry template news_item_view could not be built");
    return nullptr;
  }
  zui::ZView* loading = entry->ci("news_item_loading");
  zui::ZView* picture = entry->ci("news_item_image");
  auto* label = dynamic_cast<gg::GGLabel*>(entry->ci("news_item_text"));
  if (image) {
    if (picture_ready(*image)) {
      if (picture) {
        picture->set_image(ps::news_image_name(*image));
        picture->hidden = false;
      }
      if (loading) loading->hidden = true;
    } else {
      if (ps::NewsQnHttps* news = ps::running_news()) news->cache_image(*image);
      entry->props.set("pending_img", *image);
      if (loading) {
        loading->hidden = false;
        spin(loading->weak_from_this());
      }
      if (picture) picture->hidden = true;
    }
  } else {
    if (loading) loading->hidden = true;
    if (picture) picture->hidden = true;
  }
  if (label) {
    if (text && !text->empty()) {
      label->text = *text;
      label->hidden = false;
    } else {
      label->text.clear();
      label->hidden = true;
    }
  }
  if (link) {
    for (zui::ZView* v : {static_cast<zui::ZView*>(label), picture}) {
      if (!v) continue;
      v->on_click = [this, url = *link](int, double, double, bool, bool) {
        send_event("vh_news_clicked", "url", url);
        if (open_url) open_url(url);
        return false;
      };
    }
  }
  return entry;
}

void NewsPanel::show_news(bool forced) {
  if (!host_) return;
  ps::NewsQnHttps* news = ps::running_news();
  std::optional<Value> items = news ? news->get_news() : std::nullopt;
  if (!items) return;
  send_event("vh_news_shown", "forced", forced ? 1 : 0);
  news->mark_seen();
  zui::ZView* bg = host_->find_view("news_scroller_bg");
  zui::ZView* rows = host_->find_view("news_scroller_rows");
  if (!bg || !rows) return;
  // refresh_news only adds frame slices and removes none, so a new list must start from an empty
  // frame of height 0.
  bg->remove_children();
  bg->size.y = 0;
  rows->remove_children();
  for (int i = 1; i <= items->length(); ++i) {
    const Value item = (*items)[i];
    if (!item.is_table()) continue;
    if (zui::ViewPtr entry = build_entry(item)) rows->add_child(entry);
  }
  refresh_news();
  if (zui::ZView* scroller = host_->find_view("news_scroller")) scroller->pos.y = 0;
  menu_panels::fade_overlay_in(*host_);
  menu_panels::slide_in(*host_, host_->find_view("news_view"));
}

std::vector<zui::ZView*> NewsPanel::entries() const {
  zui::ZView* rows = host_ ? host_->find_view("news_scroller_rows") : nullptr;
  return rows ? rows->child_views() : std::vector<zui::ZView*>{};
}

void NewsPanel::refresh_news() {
  if (!host_) return;
  zui::ZView* bg = host_->find_view("news_scroller_bg");
  zui::ZView* rows = host_->find_view("news_scroller_rows");
  if (!bg || !rows) return;
  double y = 0;
  for (zui::ZView* entry : rows->child_views()) {
    zui::ZView* loading = entry->ci("news_item_loading");
    zui::ZView* picture = entry->ci("news_item_image");
    auto* label = dynamic_cast<gg::GGLabel*>(entry->ci("news_item_text"));
    const Value pending = entry->props["pending_img"];
    if (pending.is_string() && picture_ready(pending.as_string())) {
      if (picture) {
        picture->set_image(ps::news_image_name(pending.as_string()));
        picture->hidden = false;
      }
      if (loading) loading->hidden = true;
      entry->props.set("pending_img", Value());
    }
    double image_h = 0, image_scale = 1;
    if (picture && !picture->hidden && picture->size.x > 0) {
      // A picture 800 by 400 gets scale 400 / 800 = 0.5 and takes 200 of height. With a text 60
      // high the label sits at y 202, the entry is 200 + 60 + 4 = 264 high, its card 260, and the
      // next entry starts at 264 + 15 = 279.
      image_h = picture->size.y;
      image_scale = PANEL_WIDTH / picture->size.x;
      picture->scale = {image_scale, image_scale};
    } else if (loading && !loading->hidden) {
      image_h = SPINNER_HEIGHT;
    }
    double text_h = 0;
    if (label && !label->hidden) {
      label->load_font();
      const auto wrap = label->get_wrap_lines();
      text_h = wrap.count * label->get_font_height() - label->get_font_descent();
      label->size.y = text_h;
      label->own_text_size = zcore::Point{label->text_size().x, text_h};
      label->pos.y = image_h * image_scale + BORDER;
    }
    const double height = image_h * image_scale + text_h + 2 * BORDER;
    entry->size.y = height;
    if (zui::ZView* card = entry->ci("news_item_bg")) card->size.y = height - 2 * BORDER;
    entry->pos.y = y;
    y = entry->pos.y + height + ENTRY_GAP;
    rows->size.y = entry->pos.y + height;
  }
  // Slices are added until the frame is at most 30 short of the rows. With rows 264 high and
  // slices of 80 it grows to 80, 160 and 240, then stops, since 240 + 30 is not below 264. A slice
  // without height would keep the loop running for ever, so it breaks out.
  while (bg->size.y + 30 < rows->size.y) {
    auto slice = zui::build_as<zui::ZView>(
        Value::map({{"class", "ZImageView"}, {"image_name", SLICE_IMAGE}}));
    if (!slice || slice->size.y <= 0) {
      log().error("the news frame's slice %s is missing; the frame stops growing", SLICE_IMAGE);
      break;
    }
    slice->pos.y = bg->size.y;
    bg->size.y += slice->size.y;
    bg->add_child(slice);
  }
  if (zui::ZView* footer = host_->find_view("news_scroller_footer"))
    footer->pos.y = bg->pos.y + bg->size.y;
  if (zui::ZView* scroller = host_->find_view("news_scroller")) {
    // A frame 240 high gives 240 + 116 + 70 = 426, and the drag limit below becomes -(426 - 320) =
    // -106, so the column can be dragged further as the frame grows.
    scroller->size.y = bg->size.y + ROWS_TOP + 70;
    scroller->drag_limits = zcore::Rect{{346, 0}, {0, -(scroller->size.y - 320)}};
  }
}

void NewsPanel::hide_news() {
  if (!host_) return;
  check_news();
  menu_panels::fade_overlay_out(*host_);
  menu_panels::slide_out(*host_, host_->find_view("news_view"));
}

}  // namespace news_view
