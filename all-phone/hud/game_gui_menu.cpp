// The tower menu's ring and its buttons, and the HUD's side of them.
#include "all-phone/hud/game_gui_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_camera.h"
#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/components/mod_values.h"
#include "all/components/range_circle.h"
#include "all/entity_db.h"
#include "all/gg_classes.h"
#include "all/gg_label.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "all/systems_tower_upgrade.h"
#include "all/user_casts.h"
#include "constants.h"

namespace game_gui {

namespace {

using tower_menus::Action;
using zcore::Point;
using zcore::Value;

const char* const CROSSBOW = "tower_crossbow";
const char* const EAGLE_MOD = "mod_crossbow_eagle";
const char* const EAGLE_POWER = "eagle";
// The eagle's top level: no preview beyond it.
constexpr int EAGLE_MAX = 3;
// The ring stands this far above the tower's foot (world units).
constexpr double RING_RAISE = 12;
// The ring opens from this scale up to max_scale, and closes back down to it.
constexpr double OPEN_SCALE = 0.6;
constexpr double OPEN_TIME = 0.12;
constexpr double CAMERA_FIT_TIME = 0.2;
// How near the fit's place the camera must rest to count as not moved by the player.
constexpr double CAMERA_EPSILON = 0.5;  // camera-space pixels
// Decides two things: whether a fit really zoomed in, so that the old framing is worth keeping,
// and whether the zoom is still the fit's when the ring closes.
constexpr double ZOOM_EPSILON = 1e-4;

const platform::Color TAG_TEXT{255, 224, 0, 255};
const platform::Color TAG_TEXT_DISABLED{156, 146, 132, 255};

// Builds an image view by name with its anchor at its middle, so a later pos places the picture's
// centre. Gives null when the class is not registered or does not yield a ZView, so callers check
// the result before using it.
std::shared_ptr<zui::ZView> image_view(const std::string& name) {
  const zui::ClassInfo* c = zui::find_class("ZImageView");
  auto v =
      c ? std::dynamic_pointer_cast<zui::ZView>(c->create({{"image_name", Value(name)}})) : nullptr;
  if (v) v->anchor = {v->size.x / 2, v->size.y / 2};
  return v;
}

// Places are numbered from 1 in the ring data: n = 1 reads places[0]. A number outside the list
// gives the origin instead of reading past the end.
Point place_of(const std::vector<Point>& places, int n) {
  if (n < 1 || n > static_cast<int>(places.size())) return {};
  return places[static_cast<size_t>(n - 1)];
}

Point world_pos(const Entity& e) {
  return e.pos ? Point(*e.pos) : Point{};
}

// The eagle modifiers on the tower: the one there is when exactly one is, else none.
EntityPtr single_eagle_on(const Store& s, const Entity& tower) {
  EntityPtr found;
  int n = 0;
  for (const auto& [id, m] : s.entities) {
    if (m->template_name != EAGLE_MOD || !m->modifier || m->modifier->target_id != tower.id)
      continue;
    found = m;
    ++n;
  }
  return n == 1 ? found : nullptr;
}

// The defaults stand in for whichever value the modifier does not give. An eagle of level L
// multiplies a range by base + L * inc, so level 2 with the defaults gives 1.05 + 2 * 0.05 = 1.15.
struct EagleFactors {
  double base = 1.05, inc = 0.05;
};
// Each factor falls back on its own: a modifier that sets only range_factor keeps the default
// step. A null modifier gives both defaults.
EagleFactors eagle_factors(const Entity* mod) {
  EagleFactors f;
  if (!mod) return f;
  if (const FactorsMod* fm = mod->get<FactorsMod>()) {
    f.base = fm->range_factor.value_or(f.base);
    f.inc = fm->range_factor_inc.value_or(f.inc);
  }
  return f;
}

// A tower without powers, or without this one, counts as level 0, the same as a power not yet
// bought.
int eagle_level(const Entity& tower) {
  if (!tower.powers) return 0;
  auto it = tower.powers->find(EAGLE_POWER);
  return it == tower.powers->end() ? 0 : it->second.level;
}

// Rounds to the nearest whole number, halves upwards: 87.5 is shown as 88.
std::string price_text(double price) {
  return std::to_string(static_cast<long long>(std::floor(price + 0.5)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Free helpers

CameraFit fit_camera(const CameraFitInput& in) {
  // The result starts as the present camera, so an axis on which the extent already shows whole is
  // left as it is.
  CameraFit out{in.x, in.y, in.zoom};
  const double Z = in.zoom, H = in.h, W = in.w;
  const double lift = 12 * in.game_scale / Z;
  // The extent's top must stay below the top bar, not only inside the screen.
  const double T2 = 2 * std::max(0.0, in.top_bar);
  // The tower's screen y is (cy - y) * Z + H / 2. Requiring the extent's top, ey / 2 above it, to
  // stay below the bar gives y_top, the largest camera y allowed; the same for its bottom gives
  // y_bot, the smallest. With H = 768, ey = 200, Z = 1, cy = 60 and no bar, y_top = 60 + 568 / 2 =
  // 344.
  const double y_top = in.cy + (H - in.ey - T2) / (2 * Z);
  const double y_bot = in.cy - (H - in.ey) / (2 * Z);
  // The camera's own range at this zoom: half a screen in from the stage's edges, widened by the
  // pan extension. Moving alone is enough only when the wanted y lies inside it.
  const double y_min = H / (2 * Z) - in.top;
  const double y_max = H - H / (2 * Z) - in.bottom;
  if (y_top < in.y) {
    // The extent's top is cut off: move up, or zoom in where the stage's top stops the camera.
    const double room = 2 * (in.cy + in.top);
    // y_top below y_min means that half the extent, at this zoom, is longer than the way from the
    // tower to the stage's top, so the zoom found here is larger than Z and the fit never zooms
    // out. Continuing with cy = 60 and top = 0: y_min = 384 exceeds 344, room = 120, zoom = 200 /
    // 120 = 1.67 and y = 60 + 568 / 3.33 = 230.4, exactly the camera's topmost place at the new
    // zoom.
    if (y_top < y_min && room > 0) {
      out.zoom = (in.ey + T2) / room;
      out.y = in.cy + (H - in.ey - T2) / (2 * out.zoom);
    } else {
      out.y = y_top;
    }
    out.y -= lift;
  } else if (in.y < y_bot) {
    // The same at the stage's bottom, where no bar takes part: room is twice the distance from the
    // tower to the lower limit. The branch is reached only when the top needed nothing, so the top
    // wins when both edges would be cut.
    const double room = 2 * (H - in.cy - in.bottom);
    if (y_max < y_bot && room > 0) {
      out.zoom = in.ey / room;
      out.y = in.cy + (in.ey - H) / (2 * out.zoom);
    } else {
      out.y = y_bot;
    }
    out.y -= lift;
  }
  // The horizontal pass starts from the zoom the vertical pass chose, since a larger zoom narrows
  // what the screen shows and moves these limits.
  const double Zp = out.zoom;
  const double x_l = in.cx + (W - in.ex) / (2 * Zp);
  const double x_r = in.cx + (in.ex - W) / (2 * Zp);
  const double x_min = W / (2 * Zp);
  const double x_max = W - x_min;
  if (x_l < in.x) {
    const double room = 2 * in.cx;
    if (x_l < x_min && room > 0) {
      // With W = 1024, ex = 200, cx = 50 and a zoom of 1, x_l = 462 lies left of x_min = 512. The
      // zoom becomes 200 / 100 = 2 and x = 50 + 824 / 4 = 256, which is half the visible width of
      // 512, so the view ends at the stage's left edge.
      out.zoom = in.ex / room;
      out.x = in.cx + (W - in.ex) / (2 * out.zoom);
    } else {
      out.x = x_l;
    }
  } else if (in.x < x_r) {
    const double room = 2 * (W - in.cx);
    if (x_max < x_r && room > 0) {
      out.zoom = in.ex / room;
      out.x = in.cx + (in.ex - W) / (2 * out.zoom);
    } else {
      out.x = x_r;
    }
  }
  return out;
}

// At level 0 the tower's range holds no eagle yet, so the whole first-level factor applies: with
// the defaults 1.05 + 0.05 = 1.10. From level 1 the range passed through already includes the
// eagle, and only the step, 1.05, is added. A missing template leaves the defaults.
double eagle_preview_factor(int level) {
  const EntityPtr tpl = entity_db.get_template(EAGLE_MOD);
  const EagleFactors f = eagle_factors(tpl.get());
  return level == 0 ? f.base + f.inc : 1 + f.inc;
}

// ---------------------------------------------------------------------------------------------
// TowerMenuButton

std::shared_ptr<TowerMenuButton> TowerMenuButton::make(TowerMenu& menu,
                                                       const tower_menus::Item& item,
                                                       const EntityPtr& entity) {
  auto b = std::make_shared<TowerMenuButton>();
  b->initialize({});
  b->menu = &menu;
  b->item = item;
  b->entity = entity;
  // The press, the release, the click, the touches (so no pan starts on a button) and the
  // pointer's hover all end here.
  keep_pointer_events(*b);

  auto img = image_view(item.image);
  // Without its picture the button is returned bare: no size, no children and no click handler.
  // The raw pointers stay null, which is why the other methods test them.
  if (!img) return b;
  // The picture fills the button from its corner, so the centring done by image_view is undone;
  // the button's own anchor takes over the centring on the ring's place.
  img->anchor = {0, 0};
  // The button keeps plain pointers to its parts; the child list holds the views themselves, so
  // each pointer is valid only as long as its view stays a child.
  b->button = img.get();
  b->add_child(img);
  b->size = img->size;
  b->anchor = {b->size.x / 2, b->size.y / 2};
  const Point mid{b->size.x / 2, b->size.y / 2};

  if (!item.check.empty()) {
    if (auto chk = image_view(item.check)) {
      chk->pos = mid;
      chk->hidden = true;
      b->check = chk.get();
      b->add_child(chk);
    }
  }
  if (item.action == Action::upgrade_power && !item.no_upgrade_lights) {
    if (const Power* p = b->power()) {
      const std::vector<Point>& places = data().tower_menu_power_places;
      // Lights are limited both by the power's highest level and by the number of places in the
      // menu data, so a longer power simply shows fewer lights. They are stored in level order,
      // which refresh_lights() relies on.
      for (int lvl = 1; lvl <= p->max_level && lvl <= static_cast<int>(places.size()); ++lvl) {
        auto light = image_view(lvl <= p->level ? "power_rank_0001" : "power_rank_0002");
        if (!light) continue;
        light->pos = places[static_cast<size_t>(lvl - 1)];
        b->power_buttons.push_back(light.get());
        b->add_child(light);
      }
    }
  }
  const bool tagged = item.action == Action::upgrade || item.action == Action::unblock ||
                      item.action == Action::upgrade_power || item.action == Action::buy_soldier ||
                      item.action == Action::buy_attack;
  if (tagged) {
    const zui::ClassInfo* c = zui::find_class("GGLabel");
    auto tag =
        c ? std::dynamic_pointer_cast<gg::GGLabel>(c->create({{"image_name", Value("price_tag")}}))
          : nullptr;
    if (tag) {
      tag->font_name = "hud";
      tag->font_size = 10;
      tag->vertical_align = "middle-caps";
      tag->text_align = "center";
      tag->text_offset = {0, 1};
      tag->colors.text = TAG_TEXT;
      tag->pos = {(b->size.x - tag->size.x) / 2, b->size.y - 11};
      // A buy_attack tag starts without text; update() writes its price on each frame.
      if (item.action != Action::buy_attack) {
        if (std::optional<double> price = tower_menus::item_price(item, *entity))
          tag->text = price_text(*price);
      }
      b->price_tag = tag.get();
      b->add_child(tag);
    }
  }
  if (auto fx = image_view("effect_powerbuy_0001")) {
    fx->anchor = {0, 0};
    fx->pos = {0, -9};
    // Hidden until a power is bought: confirm() then shows it and sets its time back to 0, and
    // hide_at_end hides it again after the last frame.
    fx->hidden = true;
    zui::Animation a;
    a.prefix = "effect_powerbuy";
    a.from = 1;
    a.to = 12;
    a.hide_at_end = true;
    fx->animation = a;
    b->ufx = fx.get();
    b->add_child(fx);
  }
  // The handler captures a plain pointer. A shared one would make the button own itself through
  // its own closure and never be freed.
  b->on_click = [raw = b.get()](int, double, double, bool, bool) {
    raw->on_tap();
    return false;
  };
  return b;
}

// Looked up on each call instead of being stored, so it follows the entity's present powers. Null
// when the item has no argument or the tower lacks that power.
Power* TowerMenuButton::power() const {
  if (!entity || !entity->powers || !item.arg) return nullptr;
  auto it = entity->powers->find(*item.arg);
  return it == entity->powers->end() ? nullptr : &it->second;
}

// The disabled pictures are found by adding "_disabled" to the item's image and check names, so an
// item needs both pictures for each name.
void TowerMenuButton::set_looks(bool disabled) {
  looks_disabled_ = disabled;
  const std::string suffix = disabled ? "_disabled" : "";
  if (button) button->set_image(std::optional<std::string>(item.image + suffix));
  if (check && !item.check.empty())
    check->set_image(std::optional<std::string>(item.check + suffix));
  if (price_tag) {
    price_tag->set_image(std::optional<std::string>(disabled ? "price_tag_disabled" : "price_tag"));
    price_tag->colors.text = disabled ? TAG_TEXT_DISABLED : TAG_TEXT;
  }
}

// The pictures are changed only when the look really differs. The same goes for disable(), so
// repeated calls cost nothing.
void TowerMenuButton::enable() {
  click_disabled = false;
  if (looks_disabled_) set_looks(false);
}

// Holds until the next update(), which works out click_disabled afresh. Its use after a confirm is
// to block the button for the rest of the frame.
void TowerMenuButton::disable() {
  click_disabled = true;
  if (!looks_disabled_) set_looks(true);
}

void TowerMenuButton::refresh_lights() {
  const Power* p = power();
  if (!p) return;
  for (size_t i = 0; i < power_buttons.size(); ++i) {
    // Index i stands for level i + 1: at level 2 the lights 0 and 1 are lit and light 2 is not.
    const bool lit = static_cast<int>(i) + 1 <= p->level;
    power_buttons[i]->set_image(
        std::optional<std::string>(lit ? "power_rank_0001" : "power_rank_0002"));
  }
}

void TowerMenuButton::update(double dt) {
  ZView::update(dt);
  Store* s = menu && menu->gui ? menu->gui->store() : nullptr;
  if (!s || !entity) return;
  // Inside the ring's update the gold is already taken by the menu; a button updated in any other
  // way works it out itself.
  const int gold = menu->frame_gold_left ? *menu->frame_gold_left : tower_menus::gold_left(*s);
  bool off = false;
  bool no_click = false;
  switch (item.action) {
    case Action::rally:
    case Action::sell:
      break;
    case Action::none:
      off = true;
      break;
    case Action::upgrade_power: {
      const Power* p = power();
      if (!p) {
        off = true;
        break;
      }
      // A power at its highest level keeps its normal look and loses only its tag and its confirm.
      // For the others, a fractional price needs the next whole amount: 99.2 with 99 gold is off,
      // with 100 it is not. No price, or a price of 0, never turns the button off.
      const bool at_max = p->level >= p->max_level;
      const std::optional<double> price = tower_menus::power_price(*p);
      off = !at_max && price && *price > 0 && std::ceil(*price) > gold;
      no_click = at_max;
      if (price_tag) {
        price_tag->hidden = at_max;
        if (price) price_tag->text = price_text(*price);
      }
      break;
    }
    default:
      off = tower_menus::disabled_reason(item, *entity, *s, gold).has_value();
      if (price_tag && (item.action == Action::buy_soldier || item.action == Action::buy_attack)) {
        const std::optional<double> price = tower_menus::item_price(item, *entity);
        price_tag->text = price ? price_text(*price) : "";
      }
      break;
  }
  if (off != looks_disabled_) set_looks(off);
  // This overwrites what enable() and disable() set, so a lasting state must come from the switch
  // above.
  click_disabled = off || no_click;
}

void TowerMenuButton::on_tap() {
  // Taps are ignored while the ring opens or closes, so a button cannot act on a ring that is
  // fading out.
  if (!menu || menu->tweening || !entity) return;
  TowerMenuButton* sel = menu->selected_button;
  if (item.action == Action::rally || item.action == Action::point) {
    // Another button's choice is undone even when the tower then refuses the order, so its check
    // mark and preview do not linger.
    if (sel) sel->deselect();
    if (entity->user_selection && !entity->user_selection->allowed) return;
    confirm();
    return;
  }
  if (!sel) {
    select();
  } else if (sel == this && !click_disabled) {
    confirm();
  } else {
    // Also a second tap on a button that cannot be confirmed: it is chosen again.
    sel->deselect();
    select();
  }
}

void TowerMenuButton::select() {
  GameGui* gui = menu ? menu->gui : nullptr;
  Store* s = gui ? gui->store() : nullptr;
  if (!gui || !s || !entity) return;
  menu->selected_button = this;
  if (check) check->hidden = false;

  if (item.action == Action::upgrade && item.arg) {
    EntityPtr target = entity_db.get_template(*item.arg);
    // A preview item names a building site; the site's build_name leads to the finished tower,
    // whose range is the one worth showing. Without a build_name the first template is used.
    if (target && item.preview)
      if (const BuildSite* site = target->get<BuildSite>(); site && site->build_name)
        target = entity_db.get_template(*site->build_name);
    if (target && target->attacks) {
      double range = target->attacks->range;
      // The template's range knows nothing of modifiers on the standing tower, so a single eagle
      // on it is added here: a range of 200 under a level 2 eagle with the default factors shows
      // as 200 * 1.15 = 230. A crossbow is left out of this.
      if (entity->template_name != CROSSBOW)
        if (EntityPtr eagle = single_eagle_on(*s, *entity)) {
          const EagleFactors f = eagle_factors(eagle.get());
          range *= f.base + eagle->modifier->level * f.inc;
        }
      gui->show_tower_range("upgrade", entity, range);
    } else if (target && target->barrack) {
      gui->show_tower_range("rally", entity, target->barrack->rally_range);
    }
  } else if (item.action == Action::upgrade_power) {
    const Power* p = power();
    if (p && p->level >= p->max_level) {
      // Nothing more to buy: the whole menu closes.
      gui->deselect_entity();
      return;
    }
    if (p && entity->template_name == CROSSBOW && item.arg == EAGLE_POWER && p->level < EAGLE_MAX &&
        entity->attacks) {
      const EntityPtr eagle = single_eagle_on(*s, *entity);
      // When the modifier is already ahead of the power's level, the tower's range is taken as it
      // stands; multiplying again would count the same step twice.
      const double range = eagle && eagle->modifier->level > p->level
                               ? entity->attacks->range
                               : entity->attacks->range * eagle_preview_factor(p->level);
      gui->show_tower_range("upgrade", entity, range);
    }
  }
  if (item.preview && entity->tower_holder && entity->render) {
    // preview_ids holds sprite numbers counted from 1, so 3 means sprites[2]. A number outside the
    // sprite list is skipped; deselect() must apply the same test to hide what was shown here.
    auto it = entity->tower_holder->preview_ids.find(*item.preview);
    if (it != entity->tower_holder->preview_ids.end() && it->second >= 1 &&
        it->second <= static_cast<int>(entity->render->sprites.size()))
      entity->render->sprites[static_cast<size_t>(it->second - 1)].hidden = false;
  }
  if (TowerMenuTooltip* tt = menu->tooltip()) tt->show(entity, item);
  sound_db.queue("GUIQuickMenuOver");
  if (entity->ui) {
    entity->ui->hover_active = true;
    // The attack's name goes before the item's argument; with neither, the value is empty.
    entity->ui->args = item.attack ? Value(*item.attack) : item.arg ? Value(*item.arg) : Value();
  }
}

// Undoes what select() showed, in any order of calls: it tolerates a button that was never chosen,
// and gives up the menu's selected_button only when that is this button.
void TowerMenuButton::deselect() {
  if (menu && menu->selected_button == this) menu->selected_button = nullptr;
  if (check) check->hidden = true;
  GameGui* gui = menu ? menu->gui : nullptr;
  if (gui) {
    gui->hide_tower_range("upgrade");
    // In rally mode the circle shows where the point may be set, so it outlives the button's
    // choice.
    if (gui->mode != GUI_MODE_RALLY_TOWER) gui->hide_tower_range("rally");
  }
  if (menu)
    if (TowerMenuTooltip* tt = menu->tooltip()) tt->hide();
  if (!entity) return;
  if (item.preview && entity->tower_holder && entity->render) {
    auto it = entity->tower_holder->preview_ids.find(*item.preview);
    if (it != entity->tower_holder->preview_ids.end() && it->second >= 1 &&
        it->second <= static_cast<int>(entity->render->sprites.size()))
      entity->render->sprites[static_cast<size_t>(it->second - 1)].hidden = true;
  }
  if (entity->ui) {
    entity->ui->hover_active = false;
    entity->ui->args = Value();
  }
}

void TowerMenuButton::confirm() {
  GameGui* gui = menu ? menu->gui : nullptr;
  Store* s = gui ? gui->store() : nullptr;
  if (!gui || !s || !entity) return;
  // A keeps-for-later copy: the menu may close (and forget the entity) below.
  const EntityPtr e = entity;
  switch (item.action) {
    case Action::rally:
      deselect();
      disable();
      gui->set_mode(GUI_MODE_RALLY_TOWER);
      menu->hide();
      // Comes after hide(), which takes down all range circles and would take this one too. It
      // uses the local copy of the entity.
      if (e->barrack) gui->show_tower_range("rally", e, e->barrack->rally_range);
      break;
    case Action::buy_attack:
      // The confirm starts the tower's point selection and queues the item's sounds.
      if (!tower_menus::confirm(item, e, *s)) {
        disable();
        return;
      }
      deselect();
      disable();
      gui->set_mode(GUI_MODE_SELECT_POINT);
      menu->hide();
      return;
    case Action::point:
      deselect();
      disable();
      user_casts::start_point(e);
      gui->set_mode(GUI_MODE_SELECT_POINT);
      menu->hide();
      break;
    case Action::upgrade:
    case Action::unblock:
    case Action::sell:
    case Action::buy_soldier:
      // The confirm sends "tower-built" and queues the item's sounds.
      if (!tower_menus::confirm(item, e, *s)) {
        // The gold went since the last frame: the button stays chosen, its look follows.
        disable();
        return;
      }
      deselect();
      disable();
      gui->deselect_entity();
      return;
    case Action::upgrade_power: {
      // At its highest level: nothing, and no sound.
      if (const Power* p = power(); !p || p->level >= p->max_level) return;
      // Paid through the gold left: two confirms in one frame cannot overspend. The confirm
      // sends "tower-power-upgraded" and queues the item's sounds.
      if (!tower_menus::confirm(item, e, *s)) {
        disable();
        return;
      }
      // Unlike an upgrade, a bought power leaves the ring open: only the choice is dropped, and
      // the lights show the new level at once.
      deselect();
      disable();
      if (!item.no_upgrade_lights) {
        refresh_lights();
        if (ufx) {
          ufx->hidden = false;
          ufx->ts = 0;
        }
      }
      return;
    }
    case Action::none:
      return;
  }
  // Only the rally and point cases get here. The others return earlier because
  // tower_menus::confirm has queued their sounds, which would otherwise play twice.
  for (const std::string& id : item.sounds) sound_db.queue(id);
}

// ---------------------------------------------------------------------------------------------
// TowerMenu

void TowerMenu::initialize(const zui::InitArgs& args) {
  ZImageView::initialize(args);
  if (!image_name) set_image(std::optional<std::string>("gui_ring"));
  // Centred, so the ring grows and shrinks around the tower and pos is the ring's middle.
  anchor = {size.x / 2, size.y / 2};
  max_scale = props["max_scale"].number_or(max_scale);
}

void TowerMenu::update(double dt) {
  // Must be set before the base update, which reaches the buttons, and cleared after it: a value
  // kept longer would be stale once gold is spent between frames.
  if (Store* s = gui ? gui->store() : nullptr) frame_gold_left = tower_menus::gold_left(*s);
  ZImageView::update(dt);
  frame_gold_left.reset();
}

TowerMenuTooltip* TowerMenu::tooltip() const {
  return gui ? gui->view_as<TowerMenuTooltip>("tower_menu_tooltip") : nullptr;
}

// Locked places are plain pictures among the children; the cast leaves them out.
std::vector<TowerMenuButton*> TowerMenu::buttons() const {
  std::vector<TowerMenuButton*> out;
  for (zui::ZView* c : child_views())
    if (auto* b = dynamic_cast<TowerMenuButton*>(c)) out.push_back(b);
  return out;
}

// Needed before new tweens start. An old closing tween left running would set hidden at its end
// and take away a ring that had just been opened again.
void TowerMenu::cancel_tweens() {
  if (gui)
    for (platform::TimerHandle h : tweeners) gui->view_timer().cancel(h);
  tweeners.clear();
}

void TowerMenu::show(const EntityPtr& e) {
  if (!e || !e->tower || !gui) return;
  Store* s = gui->store();
  if (!s) return;
  // Set before the ring is looked up. If there is no ring, the menu stays hidden but still
  // remembers the entity, so a later hide() can clear menu_shown.
  entity = e;
  if (e->user_selection) e->user_selection->menu_shown = true;
  gui->hide_tower_range("all");
  if (e->attacks) gui->show_tower_range("tower", e, e->attacks->range);

  const auto ring = tower_menus::ring(tower_menus::current(), *e, *s);
  if (!ring) {
    logger().debug("tower_menus[%s][%s] not found", e->tower->type.value_or("nil"),
                   e->tower->level ? std::to_string(*e->tower->level) : std::string("nil"));
    cancel_tweens();
    tweening = false;
    hidden = true;
    return;
  }
  // Cleared before the children are destroyed, since it points at one of them.
  selected_button = nullptr;
  for (zui::ZView* c : child_views()) c->destroy();
  const std::vector<Point>& places = data().tower_menu_button_places;
  for (const tower_menus::Button& b : *ring) {
    const Point at = place_of(places, b.place);
    if (b.locked) {
      // A plain picture: a tap on it reaches the battlefield beneath.
      if (auto lock = image_view(std::string(tower_menus::LOCKED_IMAGE))) {
        lock->pos = at;
        add_child(lock);
      }
      continue;
    }
    auto button = TowerMenuButton::make(*this, *b.item, e);
    button->pos = at;
    if (b.item->action == Action::none) button->disable();
    add_child(button);
  }

  cancel_tweens();
  scale = {OPEN_SCALE, OPEN_SCALE};
  alpha = 0;
  hidden = false;
  // Stays true until the fade-in ends, which keeps on_tap() from acting. The tweens write straight
  // into this view's scale and alpha.
  tweening = true;
  platform::Timer& t = gui->view_timer();
  tweeners.push_back(t.tween(OPEN_TIME, {{&scale.x, max_scale}, {&scale.y, max_scale}},
                             platform::Ease("out-quad")));
  tweeners.push_back(
      t.tween(OPEN_TIME, &alpha, 1, platform::Ease("out-quad"), [this] { tweening = false; }));
  pos = gui->w2u(world_pos(*e) + Point{0, RING_RAISE});
  fit_camera_to(*e);
  signals::emit(SGN_TOWER_MENU_SHOWING);
  sound_db.queue("GUIQuickMenuOpen");
}

void TowerMenu::hide() {
  // Taken before the entity is cleared. Calling hide() again on a closing ring then does not start
  // the camera's return a second time.
  const bool was_open = entity != nullptr;
  if (entity && entity->user_selection) entity->user_selection->menu_shown = false;
  // From here shown() is false, although the ring is still visible while it fades; hidden follows
  // only when the tween ends.
  entity = nullptr;
  if (selected_button) selected_button->deselect();
  selected_button = nullptr;
  cancel_tweens();
  if (!hidden && gui) {
    tweening = true;
    platform::Timer& t = gui->view_timer();
    tweeners.push_back(t.tween(OPEN_TIME, &alpha, 0, platform::Ease("out-quad")));
    tweeners.push_back(t.tween(OPEN_TIME, {{&scale.x, OPEN_SCALE}, {&scale.y, OPEN_SCALE}},
                               platform::Ease("out-quad"), [this] {
                                 hidden = true;
                                 tweening = false;
                               }));
  } else {
    tweening = false;
  }
  if (gui) gui->hide_tower_range("all");
  if (TowerMenuTooltip* tt = tooltip()) tt->hide();
  if (was_open) return_camera();
  signals::emit(SGN_TOWER_MENU_HIDING);
}

void TowerMenu::follow() {
  if (hidden || !entity || !gui) return;
  if (entity->tower && entity->tower->blocked) {
    gui->deselect_all();
    return;
  }
  pos = gui->w2u(world_pos(*entity) + Point{0, RING_RAISE});
  auto it = gui->tower_ranges.find("tower");
  if (it == gui->tower_ranges.end() || !entity->attacks) return;
  const RangeCircle* rc = it->second ? it->second->get<RangeCircle>() : nullptr;
  const double range = entity->attacks->range;
  // An exact comparison is enough: it only asks whether the circle was drawn for another number.
  if (!rc || rc->range_shown == range) return;
  // The tower's range changed while the menu is open (a power, a modifier): show the new one.
  gui->hide_tower_range("all");
  gui->show_tower_range("tower", entity, range);
  if (entity->template_name == CROSSBOW) {
    // The tower's circle is drawn from the new range, and the next eagle level is previewed from
    // it. With the default factors, a first eagle taking 200 to 220 gives a preview of 220 * 1.05
    // = 231; at EAGLE_MAX the preview is taken down.
    const int level = eagle_level(*entity);
    if (level < EAGLE_MAX)
      gui->show_tower_range("upgrade", entity, range * eagle_preview_factor(level));
    else
      gui->hide_tower_range("upgrade");
  }
}

void TowerMenu::fit_camera_to(const Entity& e) {
  Game* g = gui ? gui->game : nullptr;
  if (!g || !g->camera) return;
  GameCamera& cam = *g->camera;
  platform::Timer* t = gui->timer();
  // A ring opened while the camera returns to the player's framing fits from that framing.
  const bool returning = framing_ && t && cam.tweener && *cam.tweener == camera_tween_;
  const CameraFit from = returning ? *framing_ : CameraFit{cam.x, cam.y, cam.zoom};
  framing_.reset();
  const double gs = g->game_scale;
  const Point p = world_pos(e);
  CameraFitInput in;
  // Uses max_scale, not the present scale, because the ring is still at its small opening scale
  // when the fit is made.
  in.ex = fit_screen_factor_x * size.x * max_scale * gui->gui_scale;
  in.ey = fit_screen_factor_y * size.y * max_scale * gui->gui_scale;
  in.cx = p.x * gs;
  // World y grows upwards and camera y downwards, hence the subtraction from REF_H.
  in.cy = (REF_H - p.y) * gs;
  in.x = from.x;
  in.y = from.y;
  in.zoom = from.zoom;
  in.w = gui->w;
  in.h = gui->clamped_h;
  // The top bar counts where the ring would stand under it (it covers only part of the width).
  if (const std::optional<zcore::Rect> bar = gui->top_bar_box()) {
    const double s = gui->gui_scale, ox = gui->window ? gui->window->origin.x : 0;
    // Where the ring's middle would stand on screen with the camera unmoved; the bar's edges are
    // brought to the same pixels by the HUD scale and the window's origin. Only a horizontal
    // overlap makes the bar count.
    const double ring_x = (in.cx - in.x) * in.zoom + g->screen_w / 2;
    const double left = bar->pos.x * s + ox, right = (bar->pos.x + bar->size.x) * s + ox;
    if (ring_x + in.ex / 2 > left && ring_x - in.ex / 2 < right)
      in.top_bar = (bar->pos.y + bar->size.y) * s;
  }
  in.game_scale = gs;
  if (const Store* s = gui->store(); s && s->level && s->level->pan_extension) {
    in.top = s->level->pan_extension->top * gs;
    in.bottom = s->level->pan_extension->bottom * gs;
  }
  const CameraFit fit = fit_camera(in);
  // A copy is clamped, so the live camera does not jump. The result is where the camera comes to
  // rest, which return_camera() compares with later.
  GameCamera at = cam;
  at.x = fit.x;
  at.y = fit.y;
  at.zoom = fit.zoom;
  at.clamp();
  fitted_ = {at.x, at.y, at.zoom};
  // Only a zoom is undone on closing. After a fit that merely moved the camera, framing_ stays
  // empty and the camera remains where it is.
  if (at.zoom > from.zoom + ZOOM_EPSILON) framing_ = from;
  if (gui->touch_view && gui->touch_view->on_exit) gui->touch_view->on_exit(nullptr);
  if (t) {
    cam.tween(*t, CAMERA_FIT_TIME, fit.x, fit.y, fit.zoom, "in-out-quad");
    camera_tween_ = cam.tweener.value_or(platform::TimerHandle{});
  }
}

void TowerMenu::return_camera() {
  if (!framing_) return;
  Game* g = gui ? gui->game : nullptr;
  platform::Timer* t = gui ? gui->timer() : nullptr;
  if (!g || !g->camera || !t) {
    framing_.reset();
    return;
  }
  GameCamera& cam = *g->camera;
  // The camera is still the fit's: its tween runs, or it rests where the fit put it.
  const bool fits = cam.tweener ? *cam.tweener == camera_tween_
                                : std::fabs(cam.x - fitted_.x) < CAMERA_EPSILON &&
                                      std::fabs(cam.y - fitted_.y) < CAMERA_EPSILON &&
                                      std::fabs(cam.zoom - fitted_.zoom) < ZOOM_EPSILON;
  if (!fits) {
    framing_.reset();
    return;
  }
  cam.tween(*t, CAMERA_FIT_TIME, framing_->x, framing_->y, framing_->zoom, "in-out-quad");
  // Remembered so that fit_camera_to() can recognise the return while it runs.
  camera_tween_ = cam.tweener.value_or(platform::TimerHandle{});
}

// ---------------------------------------------------------------------------------------------
// Registration and the HUD's hooks

void register_tower_menu_classes() {
  gg::register_like<TowerMenu>("TowerMenu", "ZImageView", {"max_scale"});
  gg::register_like<TowerMenuTooltip>("TowerMenuTooltip", "ZView");
}

namespace {

TowerMenu* menu_of(const GameGui& gui) {
  return gui.view_as<TowerMenu>("tower_menu");
}

}  // namespace

void GameGui::wire_tower_menu() {
  // Read afresh for every HUD, so a rebuilt HUD sees changed menu data.
  tower_menus::reload();
  // Until this link is set the menu has no HUD, and show() returns without doing anything.
  if (TowerMenu* m = menu_of(*this)) m->gui = this;
  if (auto* t = view_as<TowerMenuTooltip>("tower_menu_tooltip")) t->gui = this;
}

void GameGui::update_tower_menu(double) {
  // The ring moves first, so the tooltip, which stands beside it, is placed against this frame's
  // position.
  if (TowerMenu* m = menu_of(*this)) m->follow();
  if (auto* t = view_as<TowerMenuTooltip>("tower_menu_tooltip")) t->place();
}

void GameGui::register_tower_menu_handlers() {}

void GameGui::show_tower_menu(const EntityPtr& tower) {
  if (TowerMenu* m = menu_of(*this)) m->show(tower);
}

void GameGui::hide_tower_menu() {
  // The hiding signal goes out in both cases: hide() sends it itself, and without a menu view it
  // is sent here.
  if (TowerMenu* m = menu_of(*this)) {
    m->hide();
  } else {
    signals::emit(SGN_TOWER_MENU_HIDING);
  }
}

bool GameGui::tower_menu_shown() const {
  const TowerMenu* m = menu_of(*this);
  return m && m->shown();
}

}  // namespace game_gui
