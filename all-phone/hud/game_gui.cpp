// The HUD's life cycle, layout, top bar, info bar, item overlays, signal handlers and flow.
#include "all-phone/hud/game_gui.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "all-phone/hud/game_gui_camera.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all-phone/phone_widgets.h"
#include "all/achievements.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/components/core.h"
#include "all/components/range_circle.h"
#include "all/components/render.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/gg_label.h"
#include "all/gui_utils.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/screens/fullads_views.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/message_view.h"
#include "all/screens/shop_signals.h"
#include "all/scripts_tower.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/format.h"
#include "lib/zframe/asset_files.h"
#include "lib/zframe/zui_db.h"
#include "platform/system.h"

namespace game_gui {

namespace {

using zcore::Point;
using zcore::Value;

std::string ascii_upper(std::string s) {
  // Only a to z change. The bytes of accented or other multi-byte letters pass through untouched,
  // so UTF-8 text stays valid but keeps those letters in their own case.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::optional<GuiData>& loaded_data() {
  static std::optional<GuiData> d;
  return d;
}

// Data lists count from 1. An entry with a missing or non-numeric coordinate is kept with 0 in its
// place, so the later places do not move up an index.
std::vector<Point> points_of(const Value& list) {
  std::vector<Point> out;
  for (int i = 1; i <= list.length(); ++i)
    out.push_back({list[i]["x"].number_or(0), list[i]["y"].number_or(0)});
  return out;
}

// Reads a number that the template put on the view, such as hidden_y. The fallback serves both a
// null view and a missing or non-numeric property.
double prop_number(const zui::ZView* v, const char* key, double fallback) {
  return v ? v->props[key].number_or(fallback) : fallback;
}

}  // namespace

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("game_gui");
  return l;
}

// ---------------------------------------------------------------------------------------------
// Data

GuiData read_data(const Value& t) {
  GuiData d;
  // A field that is not a table in the data keeps the default GuiData gave it; only the block
  // styles are taken over unchecked, whatever they are.
  if (t["notifications"].is_table()) d.notifications = t["notifications"];
  if (t["tutorial_balloons"].is_table()) d.tutorial_balloons = t["tutorial_balloons"];
  d.tower_menu_button_places = points_of(t["tower_menu_button_places"]);
  d.tower_menu_power_places = points_of(t["tower_menu_power_places"]);
  if (t["damage_icons"].is_table()) d.damage_icons = t["damage_icons"];
  d.power_button_block_styles = t["power_button_block_styles"];
  return d;
}

void reload_data() {
  const std::string path = VH_PATH_GAME_TARGET + "/data/game_gui_data.tbl";
  std::optional<Value> t;
  if (auto text = zframe::asset_files::read(path)) t = zcore::read_data_text(*text, path);
  if (!t || !t->is_table()) logger().error("the HUD data %s could not be read", path);
  // Unreadable data is stored as well, built from an empty table. That leaves loaded_data filled
  // in every case, which data() relies on when it dereferences it, and the file is not read again
  // at each call.
  loaded_data() = read_data(t ? *t : Value::table());
}

const GuiData& data() {
  if (!loaded_data()) reload_data();
  return *loaded_data();
}

std::string GuiData::damage_icon(const std::optional<std::string>& name,
                                 std::optional<uint32_t> damage_type) const {
  // The icon is looked up from the most specific key to the least: the name, then the damage type,
  // then the table's "default" entry, then a fixed picture. A name the table does not know falls
  // through to the type.
  if (name && damage_icons[name->c_str()].is_string())
    return damage_icons[name->c_str()].as_string();
  if (damage_type) {
    // The mask drops every bit outside DAMAGE_BASE_TYPES, so a type that carries extra flags finds
    // the same icon as its base type alone.
    const Value& by_type = damage_icons[int(*damage_type & DAMAGE_BASE_TYPES)];
    if (by_type.is_string()) return by_type.as_string();
  }
  return damage_icons["default"].string_or("icon_0007");
}

// ---------------------------------------------------------------------------------------------
// Module

std::vector<std::string> GameGui::required_textures() {
  std::vector<std::string> t{"gui_common", "gui_portraits", "gui_slices", "achievements",
                             "gui_shop", "gui_shop_bg", "screens_common_LOCALE", "encyclopedia",
                             "gui_notifications_common", "gui_notifications_bg",
                             // The wave flags' plain icon and pointer are the editor's pictures.
                             "go_editor"};
  // The advert offers' pop-up and icons, in the advert-funded edition only.
  if (shop_views::fullads_edition()) t.push_back("gui_fullads");
  return t;
}

double GameGui::ref_res() {
  return IS_PHONE ? texture_size_alias("iphone") : texture_size_alias("ipad");
}

std::shared_ptr<Game> GameGui::make_battle_screen() {
  auto g = std::make_shared<Game>();
  // Each call of the factory makes a fresh HUD. The textures and the reference resolution are
  // handed over separately because they are needed as plain values on the Game, without a HUD at
  // hand.
  g->hud_factory = [] { return std::make_unique<GameGui>(); };
  g->hud_required_textures = required_textures();
  // The advert offers' laugh and the pop-ups' sounds, in the advert-funded edition only.
  if (shop_views::fullads_edition()) g->required_sounds.push_back("fullads_sounds");
  g->hud_ref_res = ref_res();
  return g;
}

GameGui::GameGui() : view_timer_(std::make_unique<platform::Timer>()) {}

GameGui::~GameGui() {
  // The check matters when another HUD has become the current one before this one is deleted: that
  // one must stay registered.
  if (current() == this) set_current(nullptr);
}

Store* GameGui::store() const {
  return game ? game->battle_store.get() : nullptr;
}

// Finds a view by id and remembers it. A remembered view counts only while it is alive, not
// destroyed, still carries the id and still hangs in this window. The id is compared because
// wire_top_bar renames a view. The weak reference is tested first, since the raw pointer may be
// read only while the object exists. Null means no window or no such view, and callers must expect
// it.
zui::ZView* GameGui::view(const std::string& id) const {
  if (!window) return nullptr;
  if (auto it = found_views_.find(id); it != found_views_.end() && !it->second.ref.expired()) {
    zui::ZView* v = it->second.view;
    if (!v->is_destroyed() && v->id == id && (v == window.get() || v->is_child_of(window.get())))
      return v;
  }
  zui::ZView* v = window->get_child_by_id(id);
  if (v)
    found_views_[id] = FoundView{std::static_pointer_cast<zui::ZView>(v->shared_from_this()), v};
  else
    found_views_.erase(id);
  return v;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void GameGui::init(double screen_w, double screen_h, Game& g) {
  // A restart runs init again on a HUD already in use, so state that belongs to one battle has to
  // be reset here and cannot rely on the constructor or on destroy.
  game = &g;
  set_current(this);
  mode = GUI_MODE_IDLE;
  keys_disabled = false;
  tower_ranges.clear();
  selected_entity_ = nullptr;
  gui_hud_hidden = false;
  gui_hud_hidden_by_signal = false;
  gui_achievements_disabled = false;
  gui_hud_timer_handles.clear();
  ach_queue.clear();
  ach_timer_.reset();
  battle_holds_.clear();
  view_tweens_.clear();
  infobar_shown_ = false;

  w = screen_w;
  h = screen_h;
  const auto area = screen_utils::clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
  // sw and sh are the window's size in HUD units and gui_scale turns those into screen pixels;
  // clamped_h is the height back in pixels. With sh 768 and a scale of 1.5 it is 1152.
  sw = area.sw;
  sh = area.sh;
  gui_scale = area.scale;
  clamped_h = sh * gui_scale;
  safe_frame = screen_utils::get_safe_frame(w, h, GUI_REF_W, GUI_REF_H);
  hud_scale = screen_utils::get_hud_scale(w, h);
  // These two are shared by all GGLabels, not kept per window. They are set before build_window so
  // that the labels built there find the current scale.
  gg::GGLabel::font_scale = gui_scale;
  gg::GGLabel::ref_h = GUI_REF_H;

  build_window();
  // Without a window nothing is wired and no signal handler is registered; update and draw then do
  // nothing with views either.
  if (!window) return;
  window->origin = area.origin;
  place_parts();
  // The freeze frame's right-hand pictures stand at the screen's right edge.
  if (zui::ZView* f = view("layer_user_item_freeze")) {
    // The comparison is exact: only pictures that the template places at 592 are moved. Changing
    // that number in the template means changing it here too.
    for (zui::ZView* c : f->child_views())
      if (c->pos.x == 592) c->pos.x = sw;
  }
  wire_panels();
  // Must come before the HUD is hidden and shown below: until the kept bar has been renamed, no
  // view answers to hud_view and the top bar would not slide.
  wire_top_bar();
  wire_infobar();
  wire_tower_menu();
  wire_wave_flags();
  wire_powers();
  wire_bag();
  wire_portraits();
  wire_alerts();
  wire_notifications();
  register_handlers();
  // Puts the parts outside the screen at once, so that show_gui_hud has somewhere to slide them in
  // from. Without it the HUD would stand in place from the first frame.
  hide_gui_hud(true);
  show_gui_hud();
}

void GameGui::build_window() {
  // Whatever runs on the old window's timer reaches only the old window: both go together.
  view_timer_ = std::make_unique<platform::Timer>();
  // The pop-ups are taken off the window while it still exists; only then is it destroyed and
  // released.
  shop_views::unhost_fullads_popups(window.get());
  if (window) window->destroy();
  window.reset();
  touch_view = layer_gui = nullptr;
  // Everything that remembers views of the old window is emptied. Clearing top_bar_of_ also forces
  // the first update to write the labels, even if the new bar happened to get the old one's
  // address and the figures were unchanged.
  found_views_.clear();
  top_bar_of_ = nullptr;

  const Store* s = store();
  // The template is evaluated with these values, so the safe frame, the scale and the mode must be
  // settled before this call. Without a store the battle counts as neither endless nor a
  // challenge.
  Value sf = Value::map(
      {{"t", safe_frame.t}, {"b", safe_frame.b}, {"l", safe_frame.l}, {"r", safe_frame.r}});
  Value ctx = Value::map({{"safe_frame", sf},
                          {"hud_scale", hud_scale},
                          {"sw", sw},
                          {"sh", sh},
                          {"endless", s && s->level_mode == GAME_MODE_ENDLESS},
                          {"fullads", shop_views::fullads_edition()},
                          {"is_challenge", s && s->level_challenge.has_value()}});
  Value node = zframe::zui_db.get_table("game_gui", ctx);
  window = node.is_table() ? zui::build_as<zui::ZWindow>(node) : nullptr;
  if (!window) {
    logger().error("the HUD window could not be built from the template game_gui");
    return;
  }
  // The size is in HUD units and the scale brings it to pixels, so code that places views works in
  // HUD units throughout.
  window->size = {sw, sh};
  window->scale = {gui_scale, gui_scale};
  window->colors.background = platform::Color{0, 0, 0, 0};
  // In HUD units: the window multiplies it by its scale.
  window->drag_threshold = 10;
  touch_view = view("touch_view");
  layer_gui = view("layer_gui");
}

// Carries a point from a view's own coordinates up to the window's, in HUD units. Each level takes
// off the anchor, applies scale and rotation, then adds the position; this order must be kept.
// With anchor 0, scale 2 and position (5, 5), the point (10, 0) becomes (25, 5); with a rotation
// of a quarter turn it becomes (5, -15). The climb stops at the window, whose own scale and origin
// are not applied.
Point GameGui::to_window(const zui::ZView& v, Point p) {
  const zui::ZView* at = &v;
  while (at && !at->as_window()) {
    p = Point{(p.x - at->anchor.x) * at->scale.x, (p.y - at->anchor.y) * at->scale.y};
    if (at->r != 0) {
      const double c = std::cos(-at->r), s = std::sin(-at->r);
      p = Point{p.x * c - p.y * s, p.x * s + p.y * c};
    }
    p = p + at->pos;
    at = at->parent_view();
  }
  return p;
}

void GameGui::place_parts() {
  // Wide screens give the info bar 40 units more.
  if (sw / sh >= WIDE_SCREEN_ASPECT) {
    // The width grows by 40 and the anchor moves by half of that, so the bar widens equally to
    // both sides of its position instead of only to the right.
    if (zui::ZView* bar = view("infobar_view")) {
      bar->size.x += 40;
      bar->anchor.x += 20;
    }
    if (zui::ZView* a = view("infobar_part_a")) {
      a->size.x += 40;
      // Its fourth shape argument, the rounded rectangle's width.
      if (a->shape["args"].is_table())
        a->shape["args"].set(4, a->shape["args"][4].number_or(0) + 40);
      for (zui::ZView* part : a->child_views()) {
        // In each child of part A the first child alone is widened by the same 40; the others keep
        // their size. A child without children is passed over.
        std::vector<zui::ZView*> kids = part->child_views();
        if (!kids.empty()) kids.front()->size.x += 40;
      }
    }
    if (zui::ZView* b = view("infobar_part_b")) b->pos.x += 40;
  }
  if (zui::ZView* v = view("pause_button")) v->pos = {sw - safe_frame.r, safe_frame.t};
  if (zui::ZView* v = view("pause_view")) v->pos.x = sw / 2;
  // The advert offer's gnome stands under the pause button.
  if (zui::ZView* v = view("ingame_fullads_icon_gnome"))
    v->pos = {sw - safe_frame.r - 30, safe_frame.t + 80};
  if (zui::ZView* v = view("powers_view")) v->pos = {safe_frame.l, sh - safe_frame.b};
  if (zui::ZView* v = view("bag_view")) v->pos = {sw - safe_frame.r, sh - safe_frame.b};
  if (zui::ZView* bar = view("infobar_view")) {
    zui::ZView* powers = view("powers_view");
    zui::ZView* bag_button = view("bag_button");
    // The bar's x is the left inset plus half the sum of the powers' scaled width and the bag
    // button's x. With 20, 200 and 900 that is 20 + 550 = 570. The button's x is summed up through
    // its parents, so those must stand in their final place before this runs, which is why the bag
    // is placed above. Without a bag button the screen's width stands in.
    const double P = powers ? powers->size.x * powers->scale.x : 0;
    const double B = bag_button ? to_window(*bag_button->parent_view(), bag_button->pos).x : sw;
    bar->pos.x = safe_frame.l + (P + B) / 2;
  }
  for (const char* id : {"achievement_view", "victory_view", "defeat_view", "shop_view",
                         "gems_store_view", "iap_progress_view", "message_view"})
    if (zui::ZView* v = view(id)) v->pos.x = sw / 2;
  shop_views::host_fullads_popups(window, view_timer_.get(), sw / 2);
  // The pop-ups belong to the window and are new after each build, so their callbacks are set here
  // each time. Each one holds the battle under its own name.
  if (auto* box = view_as<shop_views::MessageView>("message_view"))
    box->on_shown = [this](bool shown) { hold_battle("message", shown); };
  if (auto* gems = view_as<shop_views::GemsStoreView>("gems_store_view"))
    gems->on_shown = [this](bool shown) { hold_battle("gems_store", shown); };
}

void GameGui::update(double dt) {
  // timer_ outlives a rebuilt window and carries what concerns the game, such as camera moves;
  // view_timer_ is replaced with the window, as its tweens write straight into views. The window
  // is tested only after both have run, because a callback may have taken it away.
  timer_.update(dt);
  // The timer may have replaced the window (a restart from one of its callbacks).
  view_timer_->update(dt);
  if (!window) return;
  frame_flag_obstacles_.reset();
  // The flag is set only while the window updates its views. The obstacles are dropped before and
  // after, so nothing worked out during one update is used in a later one.
  flags_updating_ = true;
  window->update(dt);
  flags_updating_ = false;
  frame_flag_obstacles_.reset();
  update_top_bar();
  update_infobar();
  update_tower_menu(dt);
  update_wave_flags(dt);
  update_powers(dt);
  update_bag(dt);
  update_portraits(dt);
  update_alerts(dt);
  update_notifications(dt);
}

void GameGui::draw() {
  // Only layer_gui is drawn, not the whole window; a view outside that layer, whatever else it
  // does, does not appear through this call.
  if (window && layer_gui) window->draw_child(*layer_gui);
}

// Timers go first, because their tweens hold pointers into the views destroyed next. Once game is
// null, store() gives null and the coordinate conversions hand their point back unchanged. The
// members that point at views are cleared so that none is left referring to the old window.
void GameGui::destroy() {
  timer_.clear();
  view_timer_ = std::make_unique<platform::Timer>();
  shop_views::unhost_fullads_popups(window.get());
  if (window) window->destroy();
  window.reset();
  game = nullptr;
  tower_ranges.clear();
  // The flags stood in the window just destroyed; the handles belonged to the timer dropped.
  wave_flags.clear();
  gui_hud_timer_handles.clear();
  selected_entity_ = nullptr;
  selected_entity_marker = nullptr;
  touch_view = layer_gui = nullptr;
  view_tweens_.clear();
  ach_queue.clear();
  handlers_.remove_all();
  if (current() == this) set_current(nullptr);
}

// Starts a tween and remembers it as the view's one running slide. The record is kept per view,
// not per field: a new slide of alpha also cancels one still moving the position. That is what
// lets a show interrupt a hide without both writing to the view. The field must belong to
// something that lives as long as the window, since the tween writes through the pointer.
platform::TimerHandle GameGui::slide(zui::ZView* v, double* field, double to, double duration,
                                     platform::Ease ease, std::function<void()> after) {
  if (!v) return {};
  auto it = view_tweens_.find(v);
  if (it != view_tweens_.end()) view_timer_->cancel(it->second);
  platform::TimerHandle hnd =
      view_timer_->tween(duration, field, to, std::move(ease), std::move(after));
  view_tweens_[v] = hnd;
  return hnd;
}

// ---------------------------------------------------------------------------------------------
// Coordinates

Point GameGui::w2u(Point p) const {
  // Goes from world units, y upwards, through game pixels and the camera to the screen, then into
  // HUD units, y downwards. Say the game scale is 2, the zoom 1.5, the camera's y 150, the screen
  // 600 high, the window's origin 15 down and gui_scale 1.2, with no world offset. A point 100
  // below REF_H has camera y 200, screen y 300 + 50 * 1.5 = 375 and HUD y (375 - 15) / 1.2 = 300.
  if (!game) return p;
  const double gs = game->game_scale;
  const Point cam{p.x * gs, (REF_H - p.y) * gs};
  Point screen;
  if (game->camera) {
    const GameCamera& c = *game->camera;
    screen = {game->screen_w / 2 + (cam.x - c.x) * c.zoom,
              game->screen_h / 2 + (cam.y - c.y) * c.zoom};
  } else {
    screen = {game->game_ref_origin.x + cam.x, game->game_ref_origin.y + cam.y};
  }
  // The offset is in screen pixels, so it is added after the camera's zoom and before the division
  // by gui_scale.
  if (const Store* s = store()) screen = screen + s->world_offset;
  const Point o = window ? window->origin : Point{};
  return {(screen.x - o.x) / gui_scale, (screen.y - o.y) / gui_scale};
}

// Takes two opposite corners through to_window and sorts them, so the box has a non-negative size
// even if a scale on the way up is negative.
std::optional<zcore::Rect> GameGui::top_bar_box() const {
  const zui::ZView* bar = view("hud_view");
  if (!bar) return std::nullopt;
  const Point a = to_window(*bar, {0, 0}), b = to_window(*bar, bar->size);
  return zcore::Rect{{std::min(a.x, b.x), std::min(a.y, b.y)},
                     {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

double GameGui::top_bar_bottom() const {
  const std::optional<zcore::Rect> box = top_bar_box();
  // Without a top bar the answer is 0, the upper edge of the HUD, so callers need no special case.
  return box ? box->pos.y + box->size.y : 0;
}

// The exact inverse of w2u, undoing its steps in reverse order. A change to one of them, such as
// where the world offset comes in, has to be made in both or a tap will no longer land on what is
// drawn there.
Point GameGui::u2w(Point u) const {
  if (!game) return u;
  const Point o = window ? window->origin : Point{};
  Point screen{u.x * gui_scale + o.x, u.y * gui_scale + o.y};
  if (const Store* s = store()) screen = screen - s->world_offset;
  Point cam;
  if (game->camera) {
    const GameCamera& c = *game->camera;
    cam = {(screen.x - game->screen_w / 2) / c.zoom + c.x,
           (screen.y - game->screen_h / 2) / c.zoom + c.y};
  } else {
    cam = {screen.x - game->game_ref_origin.x, screen.y - game->game_ref_origin.y};
  }
  const double gs = game->game_scale;
  return {cam.x / gs, REF_H - cam.y / gs};
}

// ---------------------------------------------------------------------------------------------
// Top bar

void GameGui::wire_top_bar() {
  // The template holds a bar for each mode. One is destroyed and the other renamed to hud_view, so
  // the rest of the code uses one id in either mode. Without a store the normal bar is kept.
  const bool endless = store() && store()->level_mode == GAME_MODE_ENDLESS;
  zui::ZView* gone = view(endless ? "hud_normal_view" : "hud_endless_view");
  if (gone) gone->destroy();
  if (zui::ZView* kept = view(endless ? "hud_endless_view" : "hud_normal_view"))
    kept->id = "hud_view";
}

void GameGui::update_top_bar() {
  zui::ZView* bar = view("hud_view");
  const Store* s = store();
  if (!bar || !s) return;
  // Written again only when a figure changed (the waves' text is formatted and translated).
  const std::array<int, 5> shown{s->lives, s->player_gold, s->wave_group_number,
                                 s->wave_group_total, s->player_score};
  // The bar itself is compared as well as the figures: a new window's labels still show the
  // template's text and must be written even when no figure has moved.
  if (top_bar_of_ == bar && top_bar_shown_ == shown) return;
  top_bar_of_ = bar;
  top_bar_shown_ = shown;
  // Searches inside the kept bar only. A label that the template lacks is passed over without a
  // message.
  auto set = [&](const char* id, const std::string& text) {
    if (auto* l = dynamic_cast<zui::ZLabel*>(bar->get_child_by_id(id))) l->text = text;
  };
  set("hud_lives_label", std::to_string(s->lives));
  set("hud_gold_label", std::to_string(s->player_gold));
  if (s->level_mode == GAME_MODE_ENDLESS) {
    set("hud_waves_label", std::to_string(s->wave_group_number));
    set("hud_score_label", std::to_string(s->player_score));
  } else {
    set("hud_waves_label",
        zcore::format_values(i18n::_("MENU_HUD_WAVES"),
                             {Value(s->wave_group_number), Value(s->wave_group_total)}));
  }
}

void GameGui::show_bonus(int reward) {
  // Zero and negative rewards show nothing. A bonus that arrives while the last one is fading
  // replaces its text and starts again at full alpha, as slide cancels the earlier fade.
  if (!(reward > 0)) return;
  zui::ZView* v = view("hud_bonus_view");
  if (!v) return;
  if (auto* l = dynamic_cast<zui::ZLabel*>(v->get_child_by_id("hud_bonus_label")))
    l->text = zcore::format_values("+%d", {Value(reward)});
  v->hidden = false;
  v->ts = 0;
  v->alpha = 1;
  slide(v, &v->alpha, 0, 1, platform::Ease("in-quint"));
}

// ---------------------------------------------------------------------------------------------
// Info bar

void GameGui::wire_infobar() {
  if (zui::ZView* bar = view("infobar_view")) bar->props.set("shown_y", sh - safe_frame.b);
}

// infobar_shown_ goes false at once, not when the slide ends, so update_infobar stops refreshing
// the figures while the bar is still moving out.
void GameGui::infobar_hide() {
  zui::ZView* bar = view("infobar_view");
  if (!bar) return;
  infobar_shown_ = false;
  slide(bar, &bar->pos.y, prop_number(bar, "hidden_y", 358), 0.4, platform::Ease("out-back"));
}

namespace {

void hide_children(zui::ZView* v) {
  if (!v) return;
  for (zui::ZView* c : v->child_views()) c->hidden = true;
}

// The stats panels are told apart by number in their id: type 3 is shown by infobar_stats_type_3.
// A new type needs a view of that name in the template.
zui::ZView* stats_view(zui::ZView* part_b, int type) {
  return part_b ? part_b->get_child_by_id("infobar_stats_type_" + std::to_string(type)) : nullptr;
}

}  // namespace

void GameGui::infobar_show(const EntityPtr& e) {
  zui::ZView* bar = view("infobar_view");
  if (!bar) return;
  // An entity with no stats function cannot fill the bar, so showing it, or showing null, closes
  // whatever was open.
  if (!e || !e->info || !e->info->fn) {
    infobar_hide();
    return;
  }
  zui::ZView* part_a = view("infobar_part_a");
  zui::ZView* part_b = view("infobar_part_b");
  // Everything in both parts is hidden first, then one title view and one stats panel are shown
  // again. Without this the panel of the entity selected before would show through.
  hide_children(part_a);
  hide_children(part_b);
  zui::ZView* title_view = nullptr;
  if (e->info->portrait && part_a) {
    title_view = part_a->get_child_by_id("with_portrait");
    if (title_view)
      if (zui::ZView* p = title_view->get_child_by_id("portrait"))
        p->set_image(std::optional<std::string>(*e->info->portrait));
  } else if (part_a) {
    title_view = part_a->get_child_by_id("text_only");
  }
  if (title_view) {
    title_view->hidden = false;
    // An entity without a key of its own is named by its template: a template foo_bar looks up
    // FOO_BAR_NAME.
    const std::string key =
        e->info->i18n_key ? *e->info->i18n_key + "_NAME" : ascii_upper(e->template_name) + "_NAME";
    if (auto* t = dynamic_cast<zui::ZLabel*>(title_view->get_child_by_id("title")))
      t->text = ascii_upper(i18n::_(key));
  }
  const Stats st = e->info->fn(e.get());
  zui::ZView* sv = stats_view(part_b, st.type);
  if (!sv) {
    logger().error("Entity %s has no infobar", e->template_name);
    infobar_hide();
    return;
  }
  sv->hidden = false;
  // The panel is filled before the bar starts to move, so it does not slide in with old figures.
  infobar_update_stats(*e);
  infobar_shown_ = true;
  slide(bar, &bar->pos.y, sh - safe_frame.b, 0.4, platform::Ease("out-back"));
}

// Shows plain text instead of an entity: the texts are used as given, not looked up as keys.
// Nothing refreshes them from here, as there is no stats function behind them.
void GameGui::infobar_show_text(const std::string& title, const std::string& desc) {
  zui::ZView* bar = view("infobar_view");
  zui::ZView* part_a = view("infobar_part_a");
  zui::ZView* part_b = view("infobar_part_b");
  if (!bar || !part_a || !part_b) return;
  hide_children(part_a);
  hide_children(part_b);
  if (zui::ZView* t = part_a->get_child_by_id("text_only")) {
    t->hidden = false;
    if (auto* l = dynamic_cast<zui::ZLabel*>(t->get_child_by_id("title"))) l->text = title;
  }
  if (zui::ZView* sv = stats_view(part_b, STATS_TYPE_TEXT)) {
    sv->hidden = false;
    if (auto* l = dynamic_cast<zui::ZLabel*>(sv->get_child_by_id("desc"))) l->text = desc;
  }
  infobar_shown_ = true;
  slide(bar, &bar->pos.y, sh - safe_frame.b, 0.4, platform::Ease("out-back"));
}

// Asks the entity for its stats anew and writes them into the panel of their type. infobar_show
// calls it once and update_infobar in every frame while the bar is shown, so it changes texts and
// icons only and leaves visibility alone.
void GameGui::infobar_update_stats(const Entity& e) {
  if (!e.info || !e.info->fn) return;
  const Stats st = e.info->fn(&e);
  zui::ZView* sv = stats_view(view("infobar_part_b"), st.type);
  if (!sv) return;
  auto set = [&](const char* id, const std::string& text) {
    if (auto* l = dynamic_cast<zui::ZLabel*>(sv->get_child_by_id(id))) l->text = text;
  };
  auto hp_text = [&] {
    // Both figures are rounded down, so 12.9 of 40 reads 12/40, and an enemy with less than one
    // point left reads 0.
    return zcore::format_values(
        "%i/%i", {Value(std::floor(st.hp.value_or(0))), Value(std::floor(st.hp_max.value_or(0)))});
  };
  auto respawn_text = [&] {
    return st.respawn ? zcore::format_values("%i s", {Value(std::floor(*st.respawn))})
                      : std::string("-");
  };
  const std::string damage = gui_utils::damage_value_desc(st.damage_min, st.damage_max);
  switch (st.type) {
    case STATS_TYPE_ENEMY: {
      set("health", st.immune ? i18n::_("CArmor9") : hp_text());
      set("damage", damage);
      set("lives", st.lives && *st.lives > 0 ? std::to_string(int(*st.lives)) : "-");
      // There is room for one kind of armour. Magic armour is shown only when it is the sole one:
      // 0 and 0.5 show the magic value, 0.3 and 0.5 the physical one, and two zeros the physical
      // one again. The icon below follows the same choice.
      const bool physical = st.armor.value_or(0) != 0 || st.magic_armor.value_or(0) == 0;
      set("armor", gui_utils::armor_value_desc(physical ? st.armor : st.magic_armor, true));
      if (zui::ZView* icon = sv->get_child_by_id("armor_icon"))
        icon->set_image(std::optional<std::string>(physical ? "icon_0004" : "icon_0005"));
      break;
    }
    case STATS_TYPE_SOLDIER:
      set("health", hp_text());
      set("damage", damage);
      if (zui::ZView* icon = sv->get_child_by_id("damage_icon"))
        icon->set_image(
            std::optional<std::string>(data().damage_icon(st.damage_icon, st.damage_type)));
      set("armor", gui_utils::armor_value_desc(st.armor, true));
      set("respawn", respawn_text());
      break;
    case STATS_TYPE_TOWER:
    case STATS_TYPE_TOWER_MAGE:
    case STATS_TYPE_TOWER_NO_RANGE:
      set("damage", damage);
      set("cooldown", gui_utils::cooldown_value_desc(st.cooldown));
      set("range", gui_utils::range_value_desc(st.range));
      break;
    // A barrack has no current health to show, so only the maximum is written, without the slash
    // the soldiers' panel has.
    case STATS_TYPE_TOWER_BARRACK:
      set("health", zcore::format_values("%i", {Value(std::floor(st.hp_max.value_or(0)))}));
      set("damage", damage);
      set("armor", gui_utils::armor_value_desc(st.armor, true));
      set("respawn", respawn_text());
      break;
    // Here the description is a translation key, unlike the text that infobar_show_text writes
    // into the same panel.
    case STATS_TYPE_TEXT:
      set("desc", i18n::_(st.desc.value_or("")));
      break;
    default:
      break;
  }
}

void GameGui::update_infobar() {
  const EntityPtr e = selected_entity_;
  if (!e) return;
  // Death ends the selection, which would otherwise go on showing a dead unit. A hero is the
  // exception and stays selected while dead, with the bar still updated.
  if (e->health && e->health->dead && !e->hero) {
    deselect_entity();
    return;
  }
  if (infobar_shown_ && e->info && e->info->fn) infobar_update_stats(*e);
}

// ---------------------------------------------------------------------------------------------
// Overlays

void GameGui::freeze_overlay_show() {
  zui::ZView* v = view("layer_user_item_freeze");
  if (!v) return;
  auto it = view_tweens_.find(v);
  // Stops a fade-out that is still running; its last step would hide the layer again after this
  // call.
  if (it != view_tweens_.end()) view_timer_->cancel(it->second);
  sound_db.queue("InAppAtomicFreezeStart");
  if (v->hidden) {
    v->hidden = false;
    slide(v, &v->alpha, 1, 0.25, platform::Ease("linear"));
  }
}

void GameGui::freeze_overlay_hide() {
  zui::ZView* v = view("layer_user_item_freeze");
  if (!v) return;
  sound_db.queue("InAppAtomicFreezeEnd");
  // The layer is hidden only once it has faded out. freeze_overlay_show looks at that flag to tell
  // whether it has to fade the layer in.
  slide(v, &v->alpha, 0, 0.25, platform::Ease("linear"), [v] { v->hidden = true; });
}

void GameGui::bomb_overlay_show() {
  zui::ZView* v = view("layer_user_item_bomb");
  if (!v) return;
  auto it = view_tweens_.find(v);
  if (it != view_tweens_.end()) view_timer_->cancel(it->second);
  v->colors.background = platform::Color{255, 255, 255, 255};
  v->hidden = false;
  v->alpha = 1;
  // The tween writes into the view's own colour through this pointer. Green and blue run down to 0
  // in 1.7 seconds while red stays at 255, so the flash turns from white to red as the whole layer
  // fades over 4 seconds.
  platform::Color* bg = &*v->colors.background;
  view_timer_->tween(1.7, {{&bg->g, 0}, {&bg->b, 0}}, platform::Ease("linear"));
  // Recorded by hand because this does not go through slide; the record lets a second bomb or a
  // later slide cancel this fade and the hiding at its end.
  view_tweens_[v] =
      view_timer_->tween(4, &v->alpha, 0, platform::Ease("out-quad"), [v] { v->hidden = true; });
}

// ---------------------------------------------------------------------------------------------
// Signal handlers

void GameGui::register_handlers() {
  // On a restart the list is already there and is only registered again. That works with the new
  // window because the handlers look their views up by id when a signal comes and keep no view
  // pointers of their own.
  if (handlers_.registered()) {
    handlers_.register_all();
    return;
  }
  handlers_ = {
      {SGN_HIDE_GUI,
       [this](bool no_achievements) {
         deselect_all();
         hide_gui_hud();
         gui_hud_hidden_by_signal = true;
         if (no_achievements) gui_achievements_disabled = true;
       }},
      {SGN_SHOW_GUI,
       [this] {
         show_gui_hud();
         gui_hud_hidden_by_signal = false;
         gui_achievements_disabled = false;
       }},
      {SGN_GAME_DEFEAT, [this] { show_defeat(); }},
      {SGN_GAME_VICTORY,
       [this] {
         deselect_all();
         disable_keys();
         hide_gui_hud();
         // The battle is left running for two seconds before the panel; show_victory then pauses
         // it. The wait is on the window's timer, so a window rebuilt in the meantime takes the
         // pending panel with it.
         view_timer_->after(2, [this] { show_victory(); });
       }},
      {SGN_GOT_ACHIEVEMENT, [this](const std::string& id) { achievement_show(id); }},
      {SGN_SHOW_CURTAINS,
       [this] {
         for (const char* id : {"curtain_top_view", "curtain_bottom_view"}) {
           zui::ZView* v = view(id);
           if (!v) continue;
           v->hidden = false;
           // Closing and opening share one slide per curtain, so a signal that comes halfway turns
           // the curtain round from where it is, and the pending hiding of an opening one is
           // cancelled.
           slide(v, &v->pos.y, prop_number(v, "shown_y", 0), 1, platform::Ease("out-cubic"));
         }
       }},
      {SGN_HIDE_CURTAINS,
       [this] {
         for (const char* id : {"curtain_top_view", "curtain_bottom_view"}) {
           zui::ZView* v = view(id);
           if (!v) continue;
           slide(v, &v->pos.y, prop_number(v, "hidden_y", 0), 1, platform::Ease("out-cubic"),
                 [v] { v->hidden = true; });
         }
       }},
      {SGN_PAN_ZOOM_CAMERA,
       [this](double duration, Point world, double zoom) {
         if (!game || !game->camera) return;
         // Ends the finger's gesture first, so that it does not move the camera against the
         // scripted move.
         if (auto* t = dynamic_cast<TouchView*>(touch_view)) t->abandon();
         // The target is turned from world units into the camera's by the same step as in w2u:
         // scaled, with y flipped at REF_H. It runs on timer_, so it goes on if the window is
         // replaced.
         game->camera->tween(timer_, duration, world.x * game->game_scale,
                             (REF_H - world.y) * game->game_scale, zoom, "in-out-quad");
       }},
      {SGN_ATOMIC_FREEZE_STARTS, [this] { freeze_overlay_show(); }},
      {SGN_ATOMIC_FREEZE_ENDS, [this] { freeze_overlay_hide(); }},
      {SGN_ATOMIC_BOMB_STARTS, [this] { bomb_overlay_show(); }},
      // The time-warp, wrath and hand-of-gold overlays belong to other games of the family:
      // this template has none of their views, so their signals find nothing to show.
      {SGN_GEM_TIMEWARP_STARTS, [this] { (void)view("layer_user_item_gem_timewarp"); }},
      {SGN_WRATH_OF_ELYNIA_STARTS, [this] { (void)view("layer_user_item_wrath_of_elynia"); }},
      {SGN_WRATH_OF_ELYNIA_ENDS, [this] { (void)view("layer_user_item_wrath_of_elynia"); }},
      {SGN_HAND_MIDAS_STARTS, [this] { (void)view("hud_midas_hand"); }},
      {SGN_HAND_MIDAS_ENDS, [this] { (void)view("hud_midas_hand"); }},
      {SGN_SHOW_GEMS_REWARD,
       [this](const EntityPtr& e, int gems) {
         zui::ZView* layer = view("layer_gui_world");
         if (!e || !layer) return;
         // The effect is given the world position and the hit offset, not a HUD point, unlike the
         // gold bonus below, which is converted once when it appears. An entity without a position
         // counts as standing at the world's zero point.
         const Point pos = e->pos ? *e->pos : Point{};
         const Point offset = e->unit ? e->unit->hit_offset : Point{};
         layer->add_child(GemsRewardFx::make(gems, pos, offset), 1);
         sound_db.queue("InAppEarnGems");
       }},
      {SGN_GOT_ENEMY_GOLD,
       [this](const EntityPtr& e, int gold) {
         Store* s = store();
         if (!s || !s->hand_of_midas_factor || !(gold > 0) || !e) return;
         // Adds 0.5 and rounds down, so halves go up: 10 gold at a factor of 0.25 gives 2.5 and
         // thus 3. Only this bonus is added to the player's gold here, not the gold itself.
         const int bonus = int(std::floor(gold * *s->hand_of_midas_factor + 0.5));
         s->player_gold += bonus;
         sound_db.queue("GUICoins");
         if (zui::ZView* glow = view("hud_gold_glow")) {
           glow->alpha = 0.9;
           slide(glow, &glow->alpha, 0, 0.5, platform::Ease("in-cubic"));
         }
         zui::ZView* layer = view("layer_gui_world");
         if (!layer) return;
         const Point hit = (e->pos ? *e->pos : Point{}) + (e->unit ? e->unit->hit_offset : Point{});
         auto fx = WaveRewardFx::make(bonus);
         fx->pos = w2u(hit);
         // An anchor 2 units below the picture's lower edge lifts it off the hit point; at a scale
         // of 0.7 the gap is 1.4 units.
         fx->anchor.y = fx->size.y + 2;
         fx->scale = {0.7, 0.7};
         layer->add_child(fx, 1);
       }},
      // The shop and the advert rewards pause the battle while they show.
      {SGN_SHOP_SHOWN, [this] { hold_battle("shop", true); }},
      {SGN_SHOP_HIDDEN, [this] { hold_battle("shop", false); }},
      {SGN_SHOW_GEMS_STORE,
       [this](bool) {
         if (auto* p = view_as<shop_views::GemsStoreView>("gems_store_view")) p->show();
       }},
      {SGN_FULLADS_REWARDS_SHOWN, [this] { hold_battle("advert", true); }},
      {SGN_FULLADS_REWARDS_HIDDEN, [this] { hold_battle("advert", false); }},
  };
  // The shop's requests and the store's and the adverts' ends, as the map handles them; a
  // video without gems still says so here.
  shop_views::set_shop_handlers(
      handlers_,
      {.show_message = [this](const std::string& kind,
                              const Value& arg) { show_message(kind, arg); },
       .show_iap_progress = [this](bool shown) { show_iap_progress(shown); },
       .purchase_succeeded = [this](const std::string&) { show_shop_gems(); },
       .reward_message_without_gems = true,
       .show_message_then =
           [this](const std::string& kind, const Value& arg, std::function<void()> then) {
             if (auto* box = view_as<shop_views::MessageView>("message_view")) {
               shop_views::MessageActions actions;
               // The follow-up step travels with the message as its callback instead of running
               // here, where the box has only just been opened.
               actions.callback = std::move(then);
               box->show(kind, arg, std::move(actions));
             }
           },
       .fullads_rewarded = [this] { refresh_fullads_icons(); }});
  register_tower_menu_handlers();
  register_wave_flag_handlers();
  register_power_handlers();
  register_bag_handlers();
  register_portrait_handlers();
  register_alert_handlers();
  register_notification_handlers();
  handlers_.register_all();
}

// ---------------------------------------------------------------------------------------------
// Flow

void GameGui::show_gui_hud() {
  gui_hud_hidden = false;
  // Tweens of an earlier show or hide are cancelled first. Two of them on the same field would
  // otherwise pull a part both ways at once.
  for (auto h : gui_hud_timer_handles) view_timer_->cancel(h);
  gui_hud_timer_handles.clear();
  const platform::Ease ease("out-cubic");
  auto to = [&](const char* id, bool horizontal, double target) {
    zui::ZView* v = view(id);
    if (!v) return;
    // The handles are kept so that the next show or hide can cancel them. The info bar is not
    // among these parts: it stays out after the HUD returns, until something is selected again.
    gui_hud_timer_handles.push_back(
        view_timer_->tween(0.4, horizontal ? &v->pos.x : &v->pos.y, target, ease));
  };
  to("hud_view", false, safe_frame.t);
  to("pause_button", false, safe_frame.t);
  to("hero_portraits_view", true, safe_frame.l);
  to("notification_queue_view", true, safe_frame.l);
  to("powers_view", false, GUI_REF_H - safe_frame.b);
  to("bag_view", false, GUI_REF_H - safe_frame.b);
  if (zui::ZView* a = view("alerts_view")) a->hidden = false;
  if (touch_view) touch_view->enable();
  show_wave_flags();
  show_balloons();
}

// Mirrors show_gui_hud: a part added to one needs its line in the other, or it will stay on the
// screen or never come back. With skip_animation the places are written directly and no tween is
// started, which init uses.
void GameGui::hide_gui_hud(bool skip_animation) {
  gui_hud_hidden = true;
  for (auto h : gui_hud_timer_handles) view_timer_->cancel(h);
  gui_hud_timer_handles.clear();
  const platform::Ease ease("out-back");
  auto to = [&](const char* id, bool horizontal, auto target_of) {
    zui::ZView* v = view(id);
    if (!v) return;
    double* field = horizontal ? &v->pos.x : &v->pos.y;
    const double target = target_of(*v);
    if (skip_animation)
      *field = target;
    else
      gui_hud_timer_handles.push_back(view_timer_->tween(0.4, field, target, ease));
  };
  // Minus one and a half sizes puts a part fully outside whatever its anchor within its own
  // bounds: a view 100 high goes to -150, and even with its anchor at the bottom it ends at -150.
  auto above = [](const zui::ZView& v) { return -1.5 * v.size.y; };
  auto left = [](const zui::ZView& v) { return -1.5 * v.size.x; };
  // A view's top edge is its position less its anchor, so at a scale of 1 this puts the top edge
  // exactly on the lower border.
  auto below = [](const zui::ZView& v) { return GUI_REF_H + v.anchor.y; };
  to("hud_view", false, above);
  to("pause_button", false, above);
  to("hero_portraits_view", true, left);
  to("notification_queue_view", true, left);
  // The template may give the powers a hidden place of their own; without a number there they go
  // below the border like the bag.
  to("powers_view", false, [&](const zui::ZView& v) {
    return v.props["hidden_y"].is_number() ? v.props["hidden_y"].as_number() : below(v);
  });
  to("bag_view", false, below);
  if (zui::ZView* bar = view("infobar_view")) {
    if (skip_animation) {
      // The info bar's slide is recorded in view_tweens_, not among the handles cancelled above.
      // It has to be stopped here, or it would move the bar away from the place written next.
      auto it = view_tweens_.find(bar);
      if (it != view_tweens_.end()) view_timer_->cancel(it->second);
      bar->pos.y = prop_number(bar, "hidden_y", 358);
      infobar_shown_ = false;
    } else {
      infobar_hide();
    }
  }
  if (zui::ZView* a = view("alerts_view")) a->hidden = true;
  if (auto* t = dynamic_cast<TouchView*>(touch_view)) {
    // A gesture in progress ends (a scripted camera move goes on): nothing reaches the
    // camera while the HUD is out.
    t->disable(false);
    t->abandon();
  }
  hide_wave_flags();
  hide_balloons();
}

void GameGui::show_feedback(const std::string& name, double x, double y, std::optional<double> wx,
                            std::optional<double> wy) {
  // The name picks the view: "foo" shows feedback_foo_view. A name without such a view, or one
  // that is not a WorldImageView, shows nothing.
  auto* v = view_as<WorldImageView>("feedback_" + name + "_view");
  if (!v) return;
  v->pos = {x, y};
  v->wx = wx;
  v->wy = wy;
  v->hidden = false;
  // The view's clock starts again from zero, so a repeated feedback plays from its beginning even
  // if the last one is still showing.
  v->ts = 0;
}

void GameGui::show_tower_range(const std::string& style, const EntityPtr& entity, double range) {
  std::string tpl;
  if (style == "rally")
    tpl = "decal_rally_range";
  else if (style == "tower" || style == "upgrade")
    tpl = "decal_tower_range";
  else {
    logger().error("invalid tower range style %s", style);
    return;
  }
  // Checked before an entity is created, so none is made that could not be inserted.
  if (!entity || !game || !game->sim) return;
  EntityPtr e = entity_db.create_entity(tpl);
  if (!e) return;
  RangeCircle* rc = e->get<RangeCircle>();
  if (rc) rc->range_shown = range;
  // Without a known radius the picture counts as 1 unit, which makes the scale equal to the range
  // itself.
  const double radius = rc && rc->actual_radius ? *rc->actual_radius : 1;
  const Point at = scripts::tower_parts::range_centre(entity.get());
  if (e->pos)
    *e->pos = at;
  else
    logger().error("range circle %s has no position", tpl);
  if (e->render) {
    for (size_t i = 0; i < e->render->sprites.size() && i < 4; ++i) {
      // The first four sprites are one quarter each, mirrored into a full circle: 0 as drawn, 1
      // flipped across, 2 flipped upside down, 3 both. Heights are multiplied by 0.7 to make the
      // ellipse. For a range of 200 and a radius of 100 the scales are 2 across and 1.4 down.
      const double sx = (i == 1 || i == 3) ? -1 : 1;
      const double sy = (i == 2 || i == 3) ? -1 : 1;
      e->render->sprites[i].scale = {sx * range / radius, sy * 0.7 * range / radius};
    }
  }
  // Each style shows one circle at most, while circles of different styles may stand together. The
  // old one goes only now, when its replacement is ready, so a failed creation leaves it in place.
  hide_tower_range(style);
  tower_ranges[style] = e;
  game->sim->insert_entity(e);
}

void GameGui::hide_tower_range(const std::string& style) {
  if (style == "all") {
    // Repeats the styles that show_tower_range accepts; a new style has to be added here as well
    // for "all" to remove it.
    for (const char* s : {"rally", "tower", "upgrade"}) hide_tower_range(s);
    return;
  }
  auto it = tower_ranges.find(style);
  if (it == tower_ranges.end()) return;
  // The record is erased even when there is no simulation left to remove the entity from, so no
  // stale circle is kept.
  if (game && game->sim) game->sim->remove_entity(it->second);
  tower_ranges.erase(it);
}

void GameGui::show_early_wave_reward() {
  Store* s = store();
  zui::ZView* layer = view("layer_gui_hud");
  if (!s || !layer || !(s->early_wave_reward > 0)) return;
  sound_db.queue("GUICoins");
  auto fx = WaveRewardFx::make(s->early_wave_reward);
  // The window may be used without a test because view() has just found a layer in it. The pointer
  // is in screen pixels: at y 615, with origin 15 and scale 1.5, it is 400 in HUD units, and an
  // effect 40 high is put at 360, just above the finger.
  const auto p = window->pointer();
  fx->pos = {(p.x - window->origin.x) / gui_scale,
             (p.y - window->origin.y) / gui_scale - fx->size.y};
  layer->add_child(fx);
}

void GameGui::save_hero_xp(bool sync) {
  Store* s = store();
  // Experience gained in a challenge is not kept, nor is anything saved without a main hero.
  if (!s || !s->main_hero || !s->main_hero->hero || s->level_challenge) return;
  if (storage.config().hero_xp_ephemeral) return;
  Value slot = storage.load_slot();
  // Only a hero who already has a status record is written; none is created here. The slot is
  // loaded afresh and saved whole, so the other heroes' records in it are kept.
  const Value& status = slot["heroes"]["status"][s->main_hero->template_name.c_str()];
  if (!status.is_table()) return;
  status.set("xp", s->main_hero->hero->xp);
  storage.save_slot(slot, std::nullopt, sync);
}

void GameGui::stop_sounds_and_resume() {
  // Stopping comes before resuming, so that sounds held by a pause are gone and do not play on
  // when the sound is released for the next screen.
  sound_db.stop_all();
  sound_db.resume();
}

void GameGui::go_to_map(std::optional<std::string> show) {
  // The experience is saved while the store and its hero are still at hand; the quit signal and
  // the callback come afterwards and may end the battle.
  save_hero_xp(true);
  stop_sounds_and_resume();
  Store* s = store();
  signals::emit(SGN_GAME_QUIT, s);
  // Kept as the last step, since the callback hands control to whoever owns this screen and
  // nothing here should depend on the HUD after it.
  if (game && game->done_callback) game->done_callback(BattleOutcome{Screen::map, std::move(show)});
}

void GameGui::restart_game() {
  save_hero_xp(false);
  stop_sounds_and_resume();
  signals::emit(SGN_GAME_RESTART, store());
  // The restart builds the HUD again (init without destroy): nothing of this window may run
  // after it.
  if (game) game->restart();
}

void GameGui::show_victory() {
  Store* s = store();
  // The store may be missing, but the panel is still shown. The steps below repeat those of the
  // victory signal, so that this also works when called directly.
  if (s) s->paused = true;
  deselect_all();
  disable_keys();
  hide_gui_hud();
  // A battle with an outcome of its own skips the victory panel and reports that outcome straight
  // to the owner of the screen.
  if (s && s->custom_game_outcome) {
    if (game && game->done_callback) game->done_callback(*s->custom_game_outcome);
    return;
  }
  victory_show();
}

void GameGui::show_defeat() {
  Store* s = store();
  // Unlike a victory, a defeat pauses the battle at once, with no delay before the panel.
  if (s) s->paused = true;
  deselect_all();
  disable_keys();
  hide_gui_hud();
  defeat_show();
}

void GameGui::vibrate(double seconds) {
  // The setting works as a switch: a value equal to 0 turns vibration off, and any other leaves
  // the duration as asked for.
  if (storage.load_settings()["volume_vibration"] == Value(0)) return;
  logger().info("vibrate %s s", seconds);
  platform::system::vibrate(seconds);
}

}  // namespace game_gui
