/*
 * Turns the ids that modifiers keep into live entities and carries out the steps their scripts
 * share. A hook looks its target up through the store, so a target that has left comes back as
 * null. The state of a hidden unit sits in the modifier's own ModState: hide_target sets a flag
 * and saves the health bar's state, show_target reads and clears them, and give_back repeats the
 * showing from a remove hook only if the update had not done so. Effects are sized by their target
 * before they are queued.
 */
#include "all/scripts_modifiers_parts.h"

#include <algorithm>

#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/scripts_enemy.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"

namespace scripts::mod_parts {

zcore::Logger& log() {
  return enemy_scripts_logger();
}

EntityPtr find(const Store* store, std::optional<int> id) {
  if (!store || !id) return nullptr;
  auto it = store->entities.find(*id);
  return it != store->entities.end() ? it->second : nullptr;
}

EntityPtr target_of(const Store* store, const Entity* self) {
  if (!self || !self->modifier) return nullptr;
  return find(store, self->modifier->target_id);
}

EntityPtr handle_of(const Store* store, Entity* self) {
  if (!self) return nullptr;
  EntityPtr held = find(store, self->id);
  if (held.get() == self) return held;
  // The aliasing constructor with an empty owner points at the entity without counting a
  // reference, so dropping this handle never deletes the entity.
  return EntityPtr(EntityPtr(), self);
}

void remove_self(Store* store, Entity* self) {
  EntityPtr held = find(store, self ? std::optional<int>(self->id) : std::nullopt);
  // The pointers must match too, so another entity stored under the same id is not removed in its
  // place.
  if (held && held.get() == self) script_utils::queue_remove(store, held);
}

double duration_of(const Entity* self) {
  return self && self->modifier ? self->modifier->duration.value_or(0) : 0;
}

double since_ts(const Store* store, const Entity* self) {
  return store->tick_ts - (self && self->modifier ? self->modifier->ts : 0);
}

bool passes_vis(const Entity& target, const Entity& self) {
  if (!target.vis || !self.modifier) return true;
  return utils::flags_pass(*target.vis, self.modifier->vis_flags, self.modifier->vis_bans);
}

void log_vis_refusal(const Entity& self, const Entity& target) {
  log().paranoid("mod %s cannot be applied to entity %s:%s because of vis flags/bans",
                 self.template_name, target.id, target.template_name);
}

size_t size_index(const Entity& target) {
  const int size = target.unit ? target.unit->size : UNIT_SIZE_MEDIUM;
  // Sizes outside 1 to 3 go to the nearest end: 0 gives index 0, 2 gives 1 and 5 gives 2.
  return static_cast<size_t>(std::clamp(size, 1, 3) - 1);
}

bool flipped(const Entity& target) {
  const Sprite* s = utils::first_sprite(&target);
  return s && s->flip_x;
}

std::optional<Point> named_point(const DeepValue& table, const std::string& template_name) {
  const zcore::Value& t = table.value;
  if (!t.is_table()) return std::nullopt;
  zcore::Value p = t[template_name];
  // An entry that is missing or not a table falls back to the default; a coordinate that is not a
  // number counts as 0.
  if (!p.is_table()) p = t["default"];
  if (!p.is_table()) return std::nullopt;
  const zcore::Value x = p["x"], y = p["y"];
  return Point{x.is_number() ? x.as_number() : 0, y.is_number() ? y.as_number() : 0};
}

void follow(Entity* self, Entity& target) {
  if (!self) return;
  if (!target.pos) target.pos.emplace();
  self->pos.share(target.pos);
}

ModState& state_of(Entity* self) {
  return self->ensure<ModState>();
}

void hide_target(Store* store, Entity* self, Entity& target) {
  ModState& st = state_of(self);
  // A second call would save the already hidden bar as its old state, and show_target would then
  // leave it hidden.
  if (st.target_hidden) return;
  st.target_hidden = true;
  if (target.ui) target.ui->can_click = false;
  if (target.health_bar) {
    st.health_bar_was_hidden = target.health_bar->hidden;
    target.health_bar->hidden = true;
  }
  utils::sprites_hide(&target, std::nullopt, std::nullopt, true);
  script_utils::hide_modifiers(store, &target, true, self);
  script_utils::hide_auras(store, &target, true);
}

void show_target(Store* store, Entity* self, Entity& target, bool bar_unless_dead) {
  ModState& st = state_of(self);
  if (!st.target_hidden) return;
  st.target_hidden = false;
  if (target.ui) target.ui->can_click = true;
  if (target.health_bar) {
    const bool dead = bar_unless_dead && utils::is_dead(&target);
    target.health_bar->hidden = st.health_bar_was_hidden || dead;
  }
  utils::sprites_show(&target, std::nullopt, std::nullopt, true);
  script_utils::show_modifiers(store, &target, true, self);
  script_utils::show_auras(store, &target, true);
}

void give_back(Store* store, Entity* self, Entity* target) {
  if (!self || !target) return;
  // Reads with get, not state_of, so a modifier that never hid anything gets no state created at
  // its removal.
  const ModState* st = self->get<ModState>();
  if (st && st->target_hidden) show_target(store, self, *target, true);
}

EntityPtr place_fx(Store* store, const std::string& name, Point at, const Entity* target) {
  EntityPtr fx = entity_db.create_entity(name);
  if (!fx) return nullptr;
  if (!fx->pos) fx->pos.emplace();
  *fx->pos = at;
  if (Sprite* s = utils::first_sprite(fx.get())) {
    if (target) {
      if (const std::string* n = by_size(s->size_names, *target)) s->name = *n;
      if (const Point* sc = by_size(s->size_scales, *target)) s->scale = *sc;
    }
    s->ts = store->tick_ts;
    s->runs = 0;
  }
  script_utils::queue_insert(store, fx);
  return fx;
}

}  // namespace scripts::mod_parts
