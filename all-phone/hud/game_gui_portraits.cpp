// The hero portraits: the slots, their frame refresh, selection and taps, and the HUD's
// operations that manage them.
#include "all-phone/hud/game_gui_portraits.h"

#include <algorithm>
#include <cstring>

#include "all-phone/hud/game_gui.h"
#include "all/components/core.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/game_module.h"
#include "all/gg_classes.h"
#include "all/sound_db.h"
#include "all/store.h"

namespace game_gui {

namespace {

// The highest hero level: its bar is full.
constexpr int MAX_HERO_LEVEL = 10;

// Entry i (from 1) of the experience thresholds: the experience needed for level i + 1. Past
// the list's end the last entry, without a list 0.
double xp_threshold(int i) {
  const std::vector<double>& t = game_module().numbers().hero_xp_thresholds;
  if (t.empty() || i < 1) return 0;
  return t[static_cast<size_t>(std::min<int>(i, static_cast<int>(t.size())) - 1)];
}

std::vector<HeroPortrait*> portraits_in(zui::ZView* slots) {
  std::vector<HeroPortrait*> out;
  if (!slots) return out;
  for (zui::ZView* c : slots->child_views())
    if (auto* p = dynamic_cast<HeroPortrait*>(c)) out.push_back(p);
  return out;
}

}  // namespace

void register_portrait_classes() {
  gg::register_like<HeroPortrait>("HeroPortrait", "ZImageView");
}

// ---------------------------------------------------------------------------------------------
// HeroPortrait

void HeroPortrait::initialize(const zui::InitArgs& args) {
  zui::ZImageView::initialize(args);
  // The bars, the level, the outline and the cover are pictures on the portrait: a tap on
  // any of them is the portrait's.
  for (zui::ZView* c : child_views()) {
    c->propagate_on_down = c->propagate_on_up = c->propagate_on_click = true;
    c->propagate_on_touch_down = c->propagate_on_touch_up = c->propagate_on_touch_move = true;
  }
  on_click = [this](int, double, double, bool, bool) {
    on_tap();
    return false;
  };
}

zui::ZView* HeroPortrait::part(const char* id) {
  auto it = std::find_if(parts_.begin(), parts_.end(),
                         [id](const Part& p) { return std::strcmp(p.id, id) == 0; });
  if (it != parts_.end() && !it->ref.expired() && it->view->parent == this &&
      it->children_count == children.size() && it->view->id == id)
    return it->view;
  zui::ZView* v = get_child_by_id(id);
  // Only a child of its own is kept (a portrait whose id is asked finds itself).
  if (!v || v->parent != this) {
    if (it != parts_.end()) parts_.erase(it);
    return v;
  }
  if (it == parts_.end()) it = parts_.insert(parts_.end(), Part{id, {}, nullptr, 0});
  it->ref = v->shared_from_this();
  it->view = v;
  it->children_count = children.size();
  return v;
}

void HeroPortrait::set_hero_entity(const EntityPtr& hero) {
  hero_entity = hero;
  hero_level = 0;
  if (hero && hero->info && hero->info->hero_portrait) {
    portrait_image_name = *hero->info->hero_portrait;
    set_image(std::optional<std::string>(portrait_image_name));
  } else if (image_name) {
    portrait_image_name = *image_name;
  }
  hidden = false;
}

bool HeroPortrait::update_xp(const Entity& e) {
  if (!e.hero) return false;
  zui::ZView* bar = part("xp_bar");
  auto* label = dynamic_cast<zui::ZLabel*>(part("xp_level"));
  const int level = e.hero->level;
  if (level >= MAX_HERO_LEVEL) {
    if (hero_level != MAX_HERO_LEVEL) {
      if (bar) bar->scale.x = 1;
      if (label) label->text = std::to_string(MAX_HERO_LEVEL);
      hero_level = MAX_HERO_LEVEL;
    }
    return false;
  }
  bool changed = false;
  if (level != hero_level) {
    hero_level = level;
    hero_xp_base = level <= 1 ? 0 : xp_threshold(level - 1);
    hero_xp_next = xp_threshold(level);
    if (label) label->text = std::to_string(level);
    changed = true;
  }
  if (bar) {
    const double span = hero_xp_next - hero_xp_base;
    bar->scale.x = span > 0 ? std::clamp((e.hero->xp - hero_xp_base) / span, 0.0, 1.0) : 0;
  }
  return changed;
}

void HeroPortrait::update(double dt) {
  const EntityPtr e = hero_entity;
  if (e && e->health && e->health->hp) {
    const Health& h = *e->health;
    update_xp(*e);
    if (zui::ZView* bar = part("health_bar")) {
      const double hp_max = h.hp_max;
      bar->scale.x = hp_max > 0 ? std::clamp(*h.hp / hp_max, 0.0, 1.0) : 0;
    }
    zui::ZView* overlay = part("overlay");
    const Store* s = gui ? gui->store() : nullptr;
    const double now = s ? s->ts : death_start_ts;
    if (h.dead) {
      if (overlay && overlay->hidden) {
        // The first frame of the death.
        if (gui && gui->selected_entity() == e) gui->deselect_entity();
        if (!(e->info && e->info->hero_portrait_always_on)) disable();
        overlay->hidden = false;
        death_start_ts = now;
      }
      // The cover shrinks towards the bars as the respawn nears; a hero that comes back at
      // once has nothing to wait for.
      const double phase = h.dead_lifetime > 0
                               ? std::clamp((now - death_start_ts) / h.dead_lifetime, 0.0, 1.0)
                               : 1.0;
      if (overlay) overlay->scale.y = phase - 1;
    } else if (is_disabled() || (overlay && !overlay->hidden)) {
      enable();
      if (overlay) overlay->hidden = true;
    }
    // A hero that changes form brings its own picture.
    if (e->info && e->info->hero_portrait && *e->info->hero_portrait != portrait_image_name) {
      portrait_image_name = *e->info->hero_portrait;
      set_image(std::optional<std::string>(portrait_image_name));
    }
  }
  zui::ZImageView::update(dt);
}

void HeroPortrait::select() {
  sound_db.queue("GUIQuickMenuOpen");
  if (zui::ZView* o = part("outline")) o->hidden = false;
}

void HeroPortrait::deselect() {
  if (zui::ZView* o = part("outline")) o->hidden = true;
}

bool HeroPortrait::selected() const {
  for (const zui::ZView* c : child_views())
    if (c->id == "outline") return !c->hidden;
  return false;
}

void HeroPortrait::on_tap() {
  if (!gui || !hero_entity) return;
  if (gui->selected_entity() == hero_entity) {
    gui->deselect_entity();
    return;
  }
  gui->deselect_all();
  gui->select_entity(hero_entity);
}

// ---------------------------------------------------------------------------------------------
// The HUD's operations

void GameGui::wire_portraits() {
  for (HeroPortrait* p : portraits_in(view("hero_portraits_view"))) p->gui = this;
}

void GameGui::update_portraits(double) {}

void GameGui::register_portrait_handlers() {
  handlers_.set(SGN_HERO_ADDED, [this](const EntityPtr& hero) { add_hero(hero); });
}

void GameGui::add_hero(const EntityPtr& hero) {
  if (!hero) return;
  const std::vector<HeroPortrait*> slots = portraits_in(view("hero_portraits_view"));
  // A hero announced twice keeps its one slot.
  const bool shown = std::any_of(slots.begin(), slots.end(),
                                 [&](const HeroPortrait* p) { return p->hero_entity == hero; });
  if (!shown) {
    auto free = std::find_if(slots.begin(), slots.end(),
                             [](const HeroPortrait* p) { return !p->hero_entity; });
    if (free != slots.end()) {
      (*free)->gui = this;
      (*free)->set_hero_entity(hero);
    } else {
      logger().debug("no free portrait for hero %s (%d)", hero->template_name, hero->id);
    }
  }
  // The notification icons go below the portraits.
  if (zui::ZView* q = view("notification_queue_view")) {
    q->pos.y = q->props["with_heroes_y"].number_or(q->pos.y);
    place_notification_icons();
  }
}

void GameGui::select_hero(int entity_id) {
  for (HeroPortrait* p : portraits_in(view("hero_portraits_view")))
    if (p->hero_entity && p->hero_entity->id == entity_id) p->select();
}

void GameGui::deselect_heroes() {
  for (HeroPortrait* p : portraits_in(view("hero_portraits_view"))) p->deselect();
}

}  // namespace game_gui
