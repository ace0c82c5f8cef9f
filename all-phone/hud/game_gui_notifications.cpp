// Notification icons and pages, tutorial balloons and challenge links (see
// game_gui_notifications.h for the views).
#include "all-phone/hud/game_gui_notifications.h"

#include <algorithm>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_powers.h"
#include "all/challenges.h"
#include "all/editor/debug_view_editor.h"
#include "all/game.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_ondal_sdk.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils_progress.h"
#include "constants.h"
#include "lib/zcore/redact.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/image_pages.h"
#include "lib/zframe/zui_db.h"
#include "globals.h"

namespace game_gui {

namespace {

using zcore::Point;
using zcore::Value;

constexpr const char* PAGE_ID = "notification_view";
constexpr const char* DEFAULT_BALLOON_PREFIX = "balloon_map_slices";

// Once no page stands, the slides' pages read for the pages shown go back (at the scale the
// battle screen loaded their group): a battle shows one or two of them and seldom the same
// again; a page that shows one later reads it again.
void give_back_slides(GameGui& hud) {
  if (!hud.game || hud.view(PAGE_ID)) return;
  for (const auto& groups : hud.game->loaded)
    for (const auto& [name, scale] : groups.atlases)
      if (name == "gui_notifications_bg") zframe::give_back_pages(zframe::image_db, name, scale);
}

// The texts a page's labels show, in tree order, for the log.
void label_texts(const zui::ZView& v, std::string& out) {
  for (const zui::ZView* c : v.child_views()) {
    if (const auto* label = dynamic_cast<const zui::ZLabel*>(c); label && !label->text.empty()) {
      if (!out.empty()) out += " | ";
      out += label->text;
    }
    label_texts(*c, out);
  }
}

// Sends each entry of a record's signal list: the signal name, then its arguments.
void emit_signal_list(const Value& list) {
  if (!list.is_table()) return;
  for (int i = 1; i <= list.length(); ++i) {
    const Value& entry = list[i];
    if (!entry.is_table() || !entry[1].is_string()) {
      logger().warning("a notification signal entry without a signal name: %s", entry.describe());
      continue;
    }
    std::vector<Value> args;
    for (int a = 2; a <= entry.length(); ++a) args.push_back(entry[a]);
    signals::emit_args(entry[1].as_string(), signals::Args(std::move(args)));
  }
}

std::vector<platform::TweenTarget> scale_to(zui::ZView& v, double s) {
  return {{&v.scale.x, s}, {&v.scale.y, s}};
}

bool has_word(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// Taps, presses and releases on the view and everything in it reach the views beneath.
void pass_taps_through(zui::ZView& v) {
  v.propagate_on_down = v.propagate_on_up = v.propagate_on_click = true;
  for (zui::ZView* c : v.child_views()) pass_taps_through(*c);
}

}  // namespace

void register_notification_classes() {
  gg::register_like<NotificationView>("NotificationView", "ZView");
}

// ---------------------------------------------------------------------------------------------
// NotificationIcon

void NotificationIcon::initialize_icon(GameGui& hud, const std::string& image,
                                       const std::string& id, const Value&) {
  gui = &hud;
  initialize({});
  set_image(std::optional<std::string>(image));
  anchor = {size.x / 2, size.y / 2};
  notification_id = id;
  sound_db.queue("GUINotificationSecondLevel");
  scale = {0.8, 0.8};
  on_click = [this](int, double, double, bool, bool) {
    clicked();
    return true;
  };
  loop_tween();
}

void NotificationIcon::update(double dt) {
  ZImageView::update(dt);
  timer_.update(dt);
}

void NotificationIcon::destroy() {
  timer_.clear();
  ZImageView::destroy();
}

void NotificationIcon::loop_tween() {
  if (removing_) return;
  const double to = scale.x > 1 ? 0.985 : 1.015;
  pulse_ = timer_.tween(0.3, scale_to(*this, to), "in-out-sine", [this] { loop_tween(); });
}

void NotificationIcon::slide_to(Point to) {
  timer_.cancel(slide_);
  slide_ = timer_.tween(0.25, {{&pos.x, to.x}, {&pos.y, to.y}}, "out-quad");
}

void NotificationIcon::clicked() {
  if (removing_) return;
  // The page may rebuild nothing of the queue, but keep the icon for its own removal.
  auto keep = shared_from_this();
  if (gui) gui->show_notification(notification_id, true);
  remove();
}

void NotificationIcon::remove() {
  if (removing_) return;
  removing_ = true;
  disable(false);
  timer_.cancel(pulse_);
  timer_.tween(0.4, {{&alpha, 0}}, "linear");
  timer_.tween(0.4, scale_to(*this, 0.4), "in-back", [this] {
    if (gui && parent) gui->remove_icon(this);
  });
}

void GameGui::remove_icon(zui::ZView* icon) {
  zui::ZView* queue = view("notification_queue_view");
  if (!queue || !icon || icon->parent_view() != queue) return;
  auto keep = icon->shared_from_this();
  icon->destroy();
  // The icons after it slide up: each one to its place in the shortened column.
  place_notification_icons();
}

Point GameGui::notification_place(const zui::ZView& queue, int i, Point icon) const {
  const double space = queue.props["icon_space_y"].number_or(0);
  // The column ends above the powers' buttons (where they rest, even while they slide in).
  double bottom = GUI_REF_H - safe_frame.b;
  if (const zui::ZView* powers = view("powers_view"))
    bottom -= powers->anchor.y * powers->scale.y + space;
  const double room = bottom - queue.pos.y + space;
  const int rows = std::max(1, static_cast<int>(room / (icon.y + space)));
  const int column = i / rows, row = i % rows;
  return {icon.x / 2 + column * (icon.x + space), icon.y / 2 + row * (icon.y + space)};
}

void GameGui::place_notification_icons() {
  zui::ZView* queue = view("notification_queue_view");
  if (!queue) return;
  int i = 0;
  for (zui::ZView* c : queue->child_views()) {
    auto* icon = dynamic_cast<NotificationIcon*>(c);
    if (!icon) continue;
    // A fading icon keeps its place until it is gone.
    const Point target = notification_place(*queue, i++, icon->size);
    if (icon->removing()) continue;
    if (icon->pos.x != target.x || icon->pos.y != target.y) icon->slide_to(target);
  }
}

// ---------------------------------------------------------------------------------------------
// NotificationView

void NotificationView::update(double dt) {
  ZView::update(dt);
  timer_.update(dt);
}

void NotificationView::destroy() {
  timer_.clear();
  ZView::destroy();
}

void NotificationView::show(bool no_transition) {
  // A pressed button acts once: it is disabled (without tint) before it acts.
  auto wire = [this](const char* button_id, bool to_next) {
    zui::ZView* b = get_child_by_id(button_id);
    if (!b) return;
    b->on_click = [this, b, to_next](int, double, double, bool, bool) {
      b->disable(false);
      sound_db.queue("GUIButtonCommon");
      if (to_next && notification["next"].is_string())
        hide(notification["next"].as_string());
      else
        hide();
      return true;
    };
  };
  wire("ok_button", false);
  wire("skip_button", false);
  wire("gotit_button", false);
  wire("continue_button", true);

  if (gui) {
    gui->deselect_all();
    gui->disable_keys();
    gui->hold_battle("page", true, false);
    gui->hide_gui_hud();
  }
  alpha = 0;
  hidden = true;
  timer_.after(0.1, [this, no_transition] {
    if (closing_) return;
    if (gui)
      if (zui::ZView* bg = gui->view("modal_bg_transparent_view")) bg->hidden = false;
    hidden = false;
    if (no_transition) {
      alpha = 1;
      scale = {1, 1};
    } else {
      scale = {0.5, 0.5};
      timer_.tween(0.4, scale_to(*this, 1), "out-back");
      timer_.tween(0.4, {{&alpha, 1}}, "out-quad");
    }
    sound_db.queue("GUINotificationOpen");
    // The handlers may close or replace this page: keep it for the rest of the step.
    auto keep = shared_from_this();
    const Value record = notification;
    signals::emit(SGN_NOTIFICATION_SHOWN, record);
    emit_signal_list(record["signals"]);
  });
}

void NotificationView::hide(const std::optional<std::string>& next_id) {
  if (closing_) return;
  closing_ = true;
  // The HUD no longer finds it: a second Escape goes on down the cascade.
  id = "notification_view_closing";
  if (!next_id) {
    close();
    return;
  }
  GameGui* hud = gui;
  auto keep = shared_from_this();
  destroy();
  if (!hud) return;
  give_back_slides(*hud);
  hud->show_notification(*next_id, false, true);
  // A next page that does not open leaves the battle as a plain close does.
  if (!hud->view(PAGE_ID)) hud->resume_after_page();
}

void NotificationView::close() {
  sound_db.queue("GUINotificationClose");
  timer_.clear();
  disable(false);
  alpha = hidden ? 0 : 1;
  timer_.tween(0.4, {{&alpha, 0}}, "in-back");
  timer_.tween(0.4, scale_to(*this, 0.5), "in-back", [this] {
    // Taken first: the destruction clears the timer that holds this function.
    GameGui* hud = gui;
    destroy();
    if (hud) give_back_slides(*hud);
  });
  if (gui) gui->resume_after_page();
}

std::optional<zcore::Point> page_button_tap_point(const GameGui& hud) {
  auto* page = hud.view_as<NotificationView>(PAGE_ID);
  if (!page || page->closing() || page->hidden || page->alpha < 1 || page->scale.x < 1)
    return std::nullopt;
  for (const char* id : {"ok_button", "gotit_button", "continue_button", "skip_button"}) {
    zui::ZView* b = page->get_child_by_id(id);
    if (b && !b->hidden && !b->is_disabled()) return GameGui::to_window(*b, b->size * 0.5);
  }
  return std::nullopt;
}

void GameGui::resume_after_page() {
  if (zui::ZView* bg = view("modal_bg_transparent_view")) bg->hidden = true;
  enable_keys();
  hold_battle("page", false);
  show_gui_hud();
  // A page asked for while another was open opens now.
  if (!pending_pages.empty()) {
    const PendingPage next = pending_pages.front();
    pending_pages.erase(pending_pages.begin());
    show_notification(next.id, next.force, false);
  }
}

void GameGui::close_notification_page() {
  if (auto* page = view_as<NotificationView>(PAGE_ID))
    page->hide();
  else if (zui::ZView* v = view(PAGE_ID)) {
    v->destroy();
    resume_after_page();
  }
}

// ---------------------------------------------------------------------------------------------
// TutorialBalloon

namespace {

// A balloon's reference rectangle, in the units of its origin.
struct Frame {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The drawn box of a view of the HUD window, in HUD units.
Frame box_of(const zui::ZView& v) {
  const Point a = GameGui::to_window(v, {0, 0}), b = GameGui::to_window(v, v.size);
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The newest icon of the notification column: the one whose signals asked for the balloon.
zui::ZView* newest_icon(const GameGui& hud) {
  zui::ZView* queue = hud.view("notification_queue_view");
  if (!queue) return nullptr;
  const std::vector<zui::ZView*> icons = queue->child_views();
  for (auto it = icons.rbegin(); it != icons.rend(); ++it)
    if (dynamic_cast<NotificationIcon*>(*it)) return *it;
  return nullptr;
}

// The box a balloon of a notification icon follows: the icon's own rows, out to the right edge
// of the whole column (a long queue wraps into more columns, which would cover a balloon set
// beside its icon alone).
Frame notification_box(const GameGui& hud, const zui::ZView& icon) {
  Frame f = box_of(icon);
  if (const zui::ZView* queue = hud.view("notification_queue_view"))
    for (const zui::ZView* other : queue->child_views())
      if (dynamic_cast<const NotificationIcon*>(other) && !other->is_destroyed())
        f.right = std::max(f.right, box_of(*other).right);
  return f;
}

// The point that the origin's words pick on the rectangle, moved by the offset.
Point on_frame(const std::string& origin, const Frame& f, Point offset) {
  // Each word sets its axis; a later word of this order wins on the same axis.
  Point p{0, 0};
  if (has_word(origin, "top")) p.y = f.top;
  if (has_word(origin, "bottom")) p.y = f.bottom;
  if (has_word(origin, "left")) p.x = f.left;
  if (has_word(origin, "right")) p.x = f.right;
  if (has_word(origin, "center")) p.x = (f.left + f.right) / 2;
  if (has_word(origin, "middle")) p.y = (f.top + f.bottom) / 2;
  return p + offset;
}

}  // namespace

Point TutorialBalloon::place(const GameGui& hud, const std::string& origin, Point offset,
                             bool* world_out) {
  const bool world = has_word(origin, "world");
  if (world_out) *world_out = world;
  Frame f;
  const zui::ZView* icon = has_word(origin, "notification") ? newest_icon(hud) : nullptr;
  if (world) {
    const VisibleCoords vc = hud.store() ? hud.store()->visible_coords : VisibleCoords{};
    f = {vc.left, vc.top, vc.right, vc.bottom};
  } else if (icon) {
    f = notification_box(hud, *icon);
  } else {
    f = {hud.safe_frame.l, hud.safe_frame.t, hud.sw - hud.safe_frame.r, hud.sh - hud.safe_frame.b};
  }
  Point p = on_frame(origin, f, offset);
  if (world && has_word(origin, "safe")) {
    const SafeFrame& sf = hud.safe_frame;
    if (has_word(origin, "top"))
      p.y -= sf.t;
    else if (has_word(origin, "bottom"))
      p.y += sf.b;
    else if (has_word(origin, "left"))
      p.x += sf.l;
    else if (has_word(origin, "right"))
      p.x -= sf.r;
  }
  return p;
}

std::shared_ptr<TutorialBalloon> TutorialBalloon::make(GameGui& hud, const std::string& id) {
  const Value& rec = data().tutorial_balloons[id.c_str()];
  if (!rec.is_table()) {
    logger().error("Balloon with id:%s not found", id);
    return nullptr;
  }
  auto b = std::make_shared<TutorialBalloon>();
  b->gui = &hud;
  b->balloon_id = id;
  zui::InitArgs args{{"max_size", rec["size"]},
                     {"prefix", Value(rec["prefix"].string_or(DEFAULT_BALLOON_PREFIX))},
                     {"flags", Value(rec["flags"].string_or(""))},
                     {"text", Value(i18n::_(rec["text"].string_or("")))}};
  if (rec["title"].is_string()) args["title"] = Value(i18n::_(rec["title"].as_string()));
  b->initialize(args);
  b->id = "balloon_" + id;
  pass_taps_through(*b);
  if (rec["balloon"].is_string()) b->balloon_on_hide = rec["balloon"].as_string();
  b->hide_cond = rec["hide_cond"].string_or("");
  const Point offset{rec["offset"]["x"].number_or(0), rec["offset"]["y"].number_or(0)};
  bool world = false;
  const std::string origin = rec["origin"].string_or("");
  const Point at = place(hud, origin, offset, &world);
  if (!world && has_word(origin, "notification")) {
    // It follows its icon wherever the column stands (sliding in, below a hero portrait,
    // moving up as the icons above it go).
    if (zui::ZView* icon = newest_icon(hud)) b->icon_ = icon->shared_from_this();
    b->origin_ = origin;
    b->offset_ = offset;
  }
  if (world) {
    b->world_pos = at;
    b->pos = hud.w2u(at);
  } else {
    b->pos = at;
  }
  b->keep_on_screen();
  b->subscribe();
  b->hidden = true;
  b->alpha = 0;
  b->show();
  return b;
}

void TutorialBalloon::keep_on_screen() {
  if (!gui || size.x < 1 || size.y < 1) return;
  const Frame f = box_of(*this);
  const SafeFrame& sf = gui->safe_frame;
  const double l = sf.l, t = sf.t, r = gui->sw - sf.r, b = gui->sh - sf.b;
  // A side past the edge comes back to it; a balloon wider (or higher) than the screen keeps
  // its left (or top) side on it.
  double dx = 0, dy = 0;
  if (f.right > r) dx = r - f.right;
  if (f.left + dx < l) dx = l - f.left;
  if (f.bottom > b) dy = b - f.bottom;
  if (f.top + dy < t) dy = t - f.top;
  pos.x += dx;
  pos.y += dy;
}

TutorialBalloon::~TutorialBalloon() {
  unsubscribe();
}

void TutorialBalloon::subscribe() {
  // Through the signals' declarations, so each handler takes what its signal carries.
  auto on = [this](const auto& signal, auto fn) {
    sig_handles.emplace_back(std::string(signal.name),
                             signals::register_handler(signal, std::move(fn)));
  };
  auto remove_at_once = [this] { remove(false); };
  auto remove_animated = [this] { remove(true); };
  on(SGN_GAME_DEFEAT, remove_at_once);
  on(SGN_GAME_VICTORY, remove_at_once);
  on(SGN_HIDE_GUI, remove_at_once);
  if (hide_cond == "tower_built") {
    on(SGN_TOWER_BUILT, remove_at_once);
    on(SGN_TOWER_MENU_SHOWING, [this] {
      hidden_by_menu_ = true;
      hide_balloon(false);
    });
    on(SGN_TOWER_MENU_HIDING, [this] {
      if (!hidden_by_menu_) return;
      hidden_by_menu_ = false;
      if (gui && !gui->gui_hud_hidden) show();
    });
  } else if (hide_cond.rfind("power_selected_", 0) == 0) {
    const std::string mode = "POWER_" + hide_cond.substr(std::string("power_selected_").size());
    on(SGN_POWER_SELECTED, [this, mode](const std::string& gui_mode) {
      if (gui_mode == mode) remove(true);
    });
  } else if (hide_cond == "power_used") {
    on(SGN_POWER_USED, remove_animated);
    on(SGN_POWER_DESELECTED, remove_animated);
  } else if (hide_cond == "noti_shown") {
    on(SGN_NOTIFICATION_SHOWN, remove_animated);
  } else if (hide_cond == "wave_sent") {
    on(SGN_NEXT_WAVE_SENT, remove_animated);
  } else if (!hide_cond.empty()) {
    logger().warning("balloon %s: unknown hide condition %s", balloon_id, hide_cond);
  }
}

void TutorialBalloon::unsubscribe() {
  for (const auto& [name, h] : sig_handles) signals::remove(h);
  sig_handles.clear();
}

void TutorialBalloon::update(double dt) {
  GGBalloonView::update(dt);
  timer_.update(dt);
  if (remove_requested || !gui) return;
  if (world_pos) pos = gui->w2u(*world_pos);
  if (auto icon = std::dynamic_pointer_cast<zui::ZView>(icon_.lock());
      icon && !icon->is_destroyed())
    pos = on_frame(origin_, notification_box(*gui, *icon), offset_);
  keep_on_screen();
  // The build balloon steps aside while a tower menu is open.
  if (hide_cond == "tower_built") {
    const bool menu = gui->tower_menu_shown();
    if (menu && !menu_seen_shown_ && !hidden_by_menu_) {
      hidden_by_menu_ = true;
      hide_balloon(false);
    } else if (!menu && menu_seen_shown_ && hidden_by_menu_) {
      hidden_by_menu_ = false;
      if (!gui->gui_hud_hidden) show();
    }
    menu_seen_shown_ = menu;
  }
}

void TutorialBalloon::destroy() {
  // Nothing may reach a view that is gone (a restart or leaving with a balloon shown).
  unsubscribe();
  timer_.clear();
  GGBalloonView::destroy();
}

void TutorialBalloon::show() {
  logger().debug("TutorialBalloon:show id:%s", balloon_id);
  if (remove_requested || !hidden || hidden_by_menu_) return;
  timer_.clear();
  hidden = false;
  timer_.tween(0.3, {{&alpha, 1}}, "in-quad");
  scale = {0.8, 0.8};
  loop_tween();
}

void TutorialBalloon::loop_tween() {
  timer_.cancel(tween_handle_);
  if (hidden) return;
  const double to = scale.x > 1 ? 0.985 : 1.015;
  tween_handle_ = timer_.tween(0.3, scale_to(*this, to), "in-out-sine", [this] { loop_tween(); });
}

void TutorialBalloon::hide_balloon(bool not_animated) {
  logger().debug("TutorialBalloon:hide %s", balloon_id);
  if (remove_requested || hidden || !parent) return;
  timer_.clear();
  if (not_animated) {
    hidden = true;
    return;
  }
  timer_.tween(0.4, {{&alpha, 0}}, "in-back");
  tween_handle_ = timer_.tween(0.4, scale_to(*this, 0.4), "in-back", [this] { hidden = true; });
}

void TutorialBalloon::remove(bool animated) {
  logger().debug("TutorialBalloon:remove animated:%s, id:%s, parent:%s", animated, balloon_id,
                 parent_view() ? parent_view()->id : std::string("none"));
  if (remove_requested) return;
  auto keep = shared_from_this();
  unsubscribe();
  remove_requested = true;
  timer_.clear();
  if (!animated) {
    destroy();
    return;
  }
  if (balloon_on_hide && gui) gui->show_balloon(*balloon_on_hide);
  timer_.tween(0.4, {{&alpha, 0}}, "in-back");
  timer_.tween(0.4, scale_to(*this, 0.4), "in-back", [this] { destroy(); });
}

// ---------------------------------------------------------------------------------------------
// Deep links

namespace {

// The deep-link service while it runs.
platform_services::DeepLinks* links() {
  return platform_services::running_deep_links();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The HUD's operations

void GameGui::wire_notifications() {
  pending_pages.clear();
  // A challenge link that came while no screen took it is offered once the HUD stands (after
  // the build's first slide in).
  view_timer_->after(0, [this] {
    if (platform_services::DeepLinks* l = links())
      if (std::optional<std::string> link = l->get_link()) process_deep_link(*link);
  });
}

// Each view of this file runs on a timer of its own, advanced by its update.
void GameGui::update_notifications(double) {}

void GameGui::register_notification_handlers() {
  handlers_.set(
      SGN_WAVE_NOTIFICATION, [this](const std::string& kind, const std::string& id, bool force) {
        const Store* s = store();
        if (s && s->level_challenge) {
          logger().debug("notification ignored while playing challenges. %s,%s", kind, id);
          return;
        }
        if (kind == "view")
          show_notification(id, force);
        else if (kind == "icon")
          queue_notification(id, force);
      });
  handlers_.set(SGN_SHOW_BALLOON, [this](const std::string& id) { show_balloon(id); });
  handlers_.set(SGN_PS_DEEP_LINK_CHANGED, [this](const std::string&, const Value& link) {
    // A change without a link is nothing to offer.
    if (link.is_string()) process_deep_link(link.as_string());
  });
  // The publisher's channel asked the game to quit: its message box, now and at every later
  // battle of the run.
  handlers_.set(SGN_PS_CHANNEL_QUIT_REQUESTED,
                [this](const std::string&, const std::string& text) { show_channel_quit(text); });
  if (platform_services::OndalSdk* sdk = platform_services::running_ondal_sdk())
    if (sdk->quit_requested) show_channel_quit(sdk->quit_message.value_or(""));
}

void GameGui::show_channel_quit(const std::string& text) {
  logger().info("channel quit requested: %s", text);
  show_message("channel_quit_game", Value(text));
}

void GameGui::queue_notification(const std::string& id, bool force) {
  const Value& rec = data().notifications[id.c_str()];
  if (!rec.is_table()) {
    logger().warning("Notification with id:%s not found", id);
    return;
  }
  Store* s = store();
  if (utils::is_seen(s, id) && !rec["always"].truthy() && !force) return;
  utils::mark_seen(s, id);
  zui::ZView* queue = view("notification_queue_view");
  if (!queue) return;
  auto icon = std::make_shared<NotificationIcon>();
  icon->initialize_icon(*this, rec["icon"].string_or(""), id, rec["layout"]);
  int count = 0;
  for (zui::ZView* c : queue->child_views())
    if (dynamic_cast<NotificationIcon*>(c)) ++count;
  icon->pos = notification_place(*queue, count, icon->size);
  queue->add_child(icon);
  emit_signal_list(rec["icon_signals"]);
}

void GameGui::show_notification(const std::string& id, bool force_show, bool no_transition) {
  const Value& rec = data().notifications[id.c_str()];
  if (!rec.is_table()) {
    logger().debug("Notification with id:%s not found", id);
    return;
  }
  Store* s = store();
  if (utils::is_seen(s, id) && !rec["always"].truthy() && !force_show) return;
  // One page at a time: a second one waits for the first to close.
  if (auto* open = view_as<NotificationView>(PAGE_ID); open && !open->closing()) {
    pending_pages.push_back({id, force_show});
    return;
  }
  utils::mark_seen(s, id);
  const Value& seen = rec["seen"];
  for (int i = 1; seen.is_table() && i <= seen.length(); ++i)
    if (seen[i].is_string()) utils::mark_seen(s, seen[i].as_string());
  rec.set("id", id);

  if (close_pages_at_once) {
    // Nobody will tap it: it is announced as shown and closed again at once.
    signals::emit(SGN_NOTIFICATION_SHOWN, rec);
    emit_signal_list(rec["signals"]);
    return;
  }
  const std::string tpl = "game_gui_noti_" + rec["template"].string_or("");
  zui::ZView* layer = view("layer_gui_top");
  zui::ZView* bg = view("modal_bg_transparent_view");
  Value node = zframe::zui_db.get_table(tpl, rec);
  if (!layer || !node.is_table()) {
    logger().error("the notification page %s could not be built from the template %s", id, tpl);
    return;
  }
  // Whatever class the template's root names, the root is the page.
  node.set("class", "NotificationView");
  auto page = zui::build_as<NotificationView>(node);
  if (!page) {
    logger().error("the notification page %s could not be built from the template %s", id, tpl);
    return;
  }
  layer->add_child(page);
  if (bg) page->order_above(bg);
  page->pos.x = sw / 2;
  page->notification = rec;
  page->id = PAGE_ID;
  page->gui = this;
  page->show(no_transition);
  if (DEBUG && debug_view_editor::flags().DBG_SLIDE_EDITOR)
    debug_view_editor::inject_editor(*page, debug_view_editor::host("game_gui"), "game_gui");
  logger().info("notification page %s shown: %s", id, rec["image"].string_or("no picture"));
  std::string texts;
  label_texts(*page, texts);
  logger().info("notification page %s texts: %s", id, texts);
}

void GameGui::show_balloon(const std::string& id) {
  logger().debug("balloon %s", id);
  auto b = TutorialBalloon::make(*this, id);
  if (!b) return;
  zui::ZView* layer = view(b->world_pos ? "layer_gui_world" : "layer_gui_hud");
  if (!layer) return;
  layer->add_child(b, 1);
  if (gui_hud_hidden) b->hide_balloon(true);
}

namespace {

template <class F>
void each_balloon(const GameGui& gui, F fn) {
  for (const char* id : {"layer_gui_world", "layer_gui_hud"}) {
    zui::ZView* layer = gui.view(id);
    if (!layer) continue;
    for (zui::ZView* c : layer->child_views())
      if (auto* b = dynamic_cast<TutorialBalloon*>(c)) fn(*b);
  }
}

}  // namespace

void GameGui::show_balloons() {
  each_balloon(*this, [](TutorialBalloon& b) { b.show(); });
}

void GameGui::hide_balloons() {
  each_balloon(*this, [](TutorialBalloon& b) { b.hide_balloon(true); });
}

void GameGui::process_deep_link(const std::string& link) {
  if (!challenges.enabled()) {
    logger().debug("challenges are not enabled: the deep link %s is left",
                   zcore::link_for_logs(link));
    return;
  }
  const std::optional<std::string> code = challenges.extract_acid_from_url(link);
  if (!code) {
    logger().info("could not extract_acid_from_url %s. skipping deep link change.",
                  zcore::link_for_logs(link));
    return;
  }
  auto* asker = dynamic_cast<QuestionAsker*>(view("message_view"));
  if (!asker) {
    // Nothing to ask with: the link stays for the next screen that can.
    logger().warning("no message box to offer the challenge link %s: left for later",
                     zcore::link_for_logs(link));
    return;
  }
  // Over a panel that holds the battle (the pause panel, the shop) the HUD is already out of
  // the way; otherwise the question puts it away and its answer brings it back.
  const bool hide_hud = !battle_held();
  if (hide_hud) {
    deselect_all();
    hide_gui_hud();
  }
  hold_battle("question", true);
  if (platform_services::DeepLinks* l = links()) l->accept_link(link);
  // Either answer lets go of the battle; a panel still open under it keeps holding it.
  auto resume = [this, hide_hud] {
    hold_battle("question", false);
    if (hide_hud && !battle_held()) show_gui_hud();
  };
  const std::string acid = *code;
  asker->ask_yes_no(
      i18n::_("CHALLENGE_ACCEPT_LINK_QUESTION"),
      [acid, resume] {
        challenges.add_to_list("received", acid);
        resume();
      },
      resume);
}

}  // namespace game_gui
