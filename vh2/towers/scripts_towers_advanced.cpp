// The advanced towers' own scripts: the totem tower and its totems, the crossbow tower and its
// eagle buff. The templar and assassin towers run the family's barracks and soldier scripts.
//
// Every update is resumed once per tick, in tick time. A power level bought in the tower menu
// arrives as the power's `changed` flag, which the tower clears when it takes it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/mod_values.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/scripts_auras.h"
#include "all/scripts_modifiers_parts.h"
#include "all/scripts_tower.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/towers/tower_components.h"

namespace scripts {

namespace {

using namespace tower_parts;
using script_utils::fts;
using script_utils::queue_insert;
using script_utils::queue_remove;
using utils::pos_of;

// The foremost enemy in range that passes the attack's vis flags and bans, judged where it is.
EntityPtr foremost_enemy(const Store* store, Entity* self, const Attack& a) {
  // An empty search result becomes a null pointer, so callers need to test nothing but the
  // pointer.
  auto found = foremost(store, self, a);
  return found ? found->foremost : nullptr;
}

// Unhides the sprite before starting a single run dated to the current tick. No flip is passed.
// Callers that must not go on until it ends wait on the same `sid` afterwards.
void play_once(Entity* self, Store* store, int sid, std::string_view name) {
  if (Sprite* s = sprite_at(self, sid)) s->hidden = false;
  utils::animation_start(self, name, std::nullopt, store->tick_ts, utils::Loop(false), sid);
}

// The shooter `sid` plays the angle group once facing the point, as seen from its launch offset.
void face_and_play(Entity* self, Store* store, int sid, std::string_view group, Point toward,
                   Point offset, bool loop = false) {
  // When the group yields no animation for that direction, nothing is started and the sprite keeps
  // what it was showing.
  if (auto f = utils::animation_name_facing_point(self, group, toward, sid, offset)) {
    utils::animation_start(self, f->name, f->flip, store->tick_ts, utils::Loop(loop), sid);
  }
}

// The arrow's twin, when the upgrade's roll says so: one frame shorter, the first one longer.
void maybe_twin(Store* store, const EntityPtr& shot) {
  const UpgradeRecord* u = game_module().get_upgrade("archer_twin_shot");
  // The roll is drawn last, so no random number is used up without the upgrade or without a
  // bullet. A missing chance counts as 0, which gives no twin.
  if (!u || !shot->bullet || zcore::random() >= u->chance.value_or(0)) return;
  // The time is read before either arrow changes, so both are derived from the same value. A
  // flight of 20 frames becomes 19 for the twin and 21 for the first arrow, which land two frames
  // apart.
  const double ft = shot->bullet->flight_time.value_or(0);
  // The clone gets nothing but a new flight time here, so callers must set destination, target and
  // damage factor on the shot before calling.
  EntityPtr twin = entity_db.clone_entity(*shot);
  twin->bullet->flight_time = ft - fts(1);
  shot->bullet->flight_time = ft + fts(1);
  queue_insert(store, twin);
}

}  // namespace

// ---- totem tower ----------------------------------------------------------------------------

namespace tower_totem {

namespace {

// Each power plants the totem of its attack and wakes its eyes sprite.
struct TotemPower {
  const char* name;
  // Position among the tower's attacks as `attack_at` counts them. Attack 1 is the axe, so the
  // powers start at 2.
  int attack;
  int eyes;
};
// The order is shared with the `seen` array in the tower's update: entry 0 of both is weakness and
// entry 1 is silence. A reordering here alone is harmless, but a third entry needs a larger array
// and loop there.
constexpr TotemPower POWERS[] = {{"weakness", 2, 8}, {"silence", 3, 7}};

// The node the totem goes to: a few nodes around the enemy's, or the enemy's own when the drawn
// one is not a valid node of its path.
Point totem_place(const Entity& enemy) {
  // An enemy that follows no path gets the totem at its own position.
  if (!enemy.nav_path) return pos_of(&enemy);
  const NavPath& np = *enemy.nav_path;
  // The draw leans towards higher node numbers. For an enemy at node 40, a draw of 5 proposes node
  // 45, and if that node is not valid on path `np.pi` the totem goes to node 40.
  int ni = np.ni + zcore::random(-4, 8);
  if (!path_db.is_node_valid(np.pi, ni)) ni = np.ni;
  return path_db.node_pos(np.pi, np.spi, ni);
}

// Here the attack's `bullet` names the template of a totem, not of a projectile. The fields set
// below must be in place before the totem is queued, because its own update reads them from its
// first resumption.
void plant(Store* store, Entity* self, const Attack& a, int level, Point at) {
  if (!a.bullet) return;
  EntityPtr totem = entity_db.create_entity(*a.bullet);
  if (!totem || !totem->aura) return;
  place(*totem, at);
  // The level lengthens the totem's life and is passed on to the modifiers it hands out.
  totem->aura->level = level;
  // The totem's lifetime is measured from this moment, so its opening animation is part of it.
  totem->aura->ts = store->tick_ts;
  totem->aura->source_id = self->id;
  if (totem->render) {
    // Restarting each sprite's clock and run count makes its animation begin at the planting and
    // not at some earlier time kept in the template.
    for (Sprite& s : totem->render->sprites) {
      s.ts = store->tick_ts;
      s.runs = 0;
    }
  }
  game_scripts::logger().debug("(%s) %s plants (%s) %s at (%.0f, %.0f)", self->id,
                               self->template_name, totem->id, totem->template_name, at.x, at.y);
  queue_insert(store, totem);
}

// Step of one power: take a new level, plant a totem when the cooldown has passed. `seen` is
// the level the tower last took: purchases made while it was busy throwing arrive together,
// and the first of them still starts the cooldown.
void power_step(Store* store, Entity* self, const TotemPower& p, int& seen) {
  Power* power = power_of(self, p.name);
  Attack* a = attack_at(self, p.attack);
  if (!power || !a) return;
  if (power->changed) {
    power->changed = false;
    if (Sprite* eyes = sprite_at(self, p.eyes)) eyes->hidden = false;
    // If two levels are bought during one throw, this runs once with `seen` 0 and level 2: `first`
    // is true and `seen` becomes 2. A later step from 2 to 3 is not a first purchase and leaves
    // the running cooldown alone.
    const bool first = seen == 0 && power->level >= 1;
    seen = power->level;
    if (first) {
      play_once(self, store, p.eyes, "idle");
      // The first totem comes one full cooldown after the first purchase.
      a->ts = store->tick_ts;
    }
  }
  if (power->level < 1 || !zframe::time_reached(store->tick_ts - a->ts, a->cooldown.value())) {
    return;
  }
  const EntityPtr enemy = foremost_enemy(store, self, *a);
  // Without an enemy the cooldown stamp stays as it was, so the power remains ready and plants as
  // soon as one comes into range.
  if (!enemy) return;
  // The cooldown is spent before planting, whatever `plant` then manages to create.
  a->ts = store->tick_ts;
  play_once(self, store, p.eyes, "idle");
  plant(store, self, *a, power->level, totem_place(*enemy));
}

}  // namespace

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  // The loop dereferences attack 1 without a test and relies on this check. A tower set up with
  // fewer attacks logs the error and its update ends for good.
  if (!attack_at(self, 3)) {
    game_scripts::logger().error("(%s) %s lacks its three attacks", self->id, self->template_name);
    co_return;
  }
  int shots = 0;
  Point last_target{0, 0};
  int seen[2] = {0, 0};
  // The first axe has to wait a full cooldown from the moment the update starts.
  attack_at(self, 1)->ts = store->tick_ts;
  while (true) {
    // While the tower is blocked no purchase is taken, so a `changed` flag set meanwhile stays up
    // until the block ends.
    if (is_blocked(self)) {
      co_await zcore::yield();
      continue;
    }
    // Both powers are stepped in the same tick without waiting, so two totems can be planted at
    // once. During a throw this line is not reached, and purchases and ready cooldowns wait until
    // the throw is over.
    for (int i = 0; i < 2; ++i) power_step(store, self, POWERS[i], seen[i]);

    Attack* axe = attack_at(self, 1);
    if (zframe::time_exceeded(store->tick_ts - axe->ts, axe->cooldown.value())) {
      if (const EntityPtr enemy = foremost_enemy(store, self, *axe)) {
        axe->ts = store->tick_ts;
        // The count goes up before the thrower is chosen: shot 1 gives `j` = 2 and sprite 4, shot
        // 2 gives `j` = 1 and sprite 3.
        shots += 1;
        last_target = pos_of(enemy);
        // The first axe comes from the right thrower, then they take turns.
        const int j = shots % 2 + 1;
        const int sid = 2 + j;
        const Point offset = start_offset(*axe, j);
        face_and_play(self, store, sid, "shoot", last_target, offset);
        // The start time is kept by value because the attack is looked up again after waits
        // instead of being held across them.
        const double thrown = axe->ts;
        const double shoot_time = axe->shoot_time.value_or(0);
        while (!zframe::time_reached(store->tick_ts - thrown, shoot_time)) {
          co_await zcore::yield();
        }
        axe = attack_at(self, 1);
        // No second search: the axe goes to the enemy chosen, even dead or out of range.
        const Point from = pos_of(self) + offset;
        // The held `EntityPtr` keeps the enemy's data readable after the wait, even when it has
        // already left the battle.
        if (EntityPtr shot = create_shot(self, *axe, from)) {
          shot->bullet->to = pos_of(enemy) + hit_offset_of(enemy.get());
          shot->bullet->target_id = enemy->id;
          maybe_twin(store, shot);
          queue_insert(store, shot);
        }
        // The whole loop pauses until the throw has played out, so the two throwers never overlap.
        co_await utils::y_animation_wait(self, sid);
        idle_facing(self, sid, last_target, offset, store->tick_ts);
        axe = attack_at(self, 1);
      }
    }
    if (long_idle(store, self, *axe)) {
      for (int sid : {3, 4})
        idle_facing(self, sid, long_idle_point(self), std::nullopt, store->tick_ts);
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_totem

// ---- a planted totem ------------------------------------------------------------------------

namespace aura_totem {

namespace {

// The cell type is a set of flags, so the water bit is tested by mask and a cell may carry others
// beside it.
bool on_water(const Entity* self) {
  const Point p = pos_of(self);
  return (grid_db.cell_type(p.x, p.y).value & TERRAIN_WATER) != 0;
}

// A generic effect entity is created and its first sprite is given the wanted animation, so
// entering and leaving water share one template.
void water_fx(Store* store, const Entity* self, const char* name) {
  EntityPtr fx = entity_db.create_entity("fx");
  if (!fx || !fx->render || fx->render->sprites.empty()) return;
  place(*fx, pos_of(self));
  Sprite& s = fx->render->sprites.front();
  s.name = name;
  s.anchor.y = 0.09;
  s.ts = store->tick_ts;
  queue_insert(store, fx);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->aura) co_return;
  // The terrain is read once, so a totem that made the entering effect also makes the leaving one.
  const bool water = on_water(self);
  if (water) water_fx(store, self, "totem_water_fx_enter");
  if (Sprite* ring = sprite_at(self, 1)) ring->ts = store->tick_ts;
  if (self->tween) self->tween->ts = store->tick_ts;
  play_once(self, store, 3, "start");
  // No modifier is given out until the opening animation has ended, though the lifetime is already
  // running.
  co_await utils::y_animation_wait(self, 3);
  while (true) {
    const Aura& a = *self->aura;
    // Each level adds `duration_inc`: a duration of 4 with an increment of 2 lasts 4 + 2 * 3 = 10
    // s at level 3. The check comes between passes, so a pass begun just before the end still runs
    // its full cycle and the totem can outlast this figure by up to about one cycle.
    if (zframe::time_reached(store->tick_ts - a.ts, a.duration + a.duration_inc * a.level)) break;
    const double pass = store->tick_ts;
    for (const EntityPtr& u : auras::units_in(store, *self, false)) {
      // The units found are filtered to enemies. An aura with no modifier gives out nothing but
      // still lives its full time.
      if (!u->enemy || !a.mod) continue;
      // A fresh modifier is made for each enemy on every pass, so those who stay inside keep
      // receiving new ones and those who enter later are reached at the next pass.
      EntityPtr m = entity_db.create_entity(*a.mod);
      if (!m || !m->modifier) continue;
      m->modifier->level = a.level;
      m->modifier->target_id = u->id;
      m->modifier->source_id = self->id;
      queue_insert(store, m);
    }
    while (!zframe::time_reached(store->tick_ts - pass, self->aura->cycle_time)) {
      co_await zcore::yield();
    }
  }
  if (water) water_fx(store, self, "totem_water_fx_exit");
  // The other two sprites are hidden first, leaving sprite 3 to play the ending by itself.
  for (int i : {1, 2}) {
    if (Sprite* s = sprite_at(self, i)) s->hidden = true;
  }
  sound_db.queue("TotemVanish");
  play_once(self, store, 3, "end");
  co_await utils::y_animation_wait(self, 3);
  // The removal has to come after the wait, or the ending animation would vanish with the totem.
  script_utils::remove_self(store, self);
}

}  // namespace aura_totem

// ---- crossbow tower -------------------------------------------------------------------------

namespace tower_crossbow {

namespace {

const std::vector<std::string>& excluded(const Entity* self) {
  // The empty list is static because the function returns a reference, which must stay valid for
  // towers without the component.
  static const std::vector<std::string> none;
  const Crossbow* c = self->get<Crossbow>();
  return c ? c->excluded_templates : none;
}

bool is_excluded(const Entity* self, const Entity& e) {
  const auto& list = excluded(self);
  return std::find(list.begin(), list.end(), e.template_name) != list.end();
}

double buff_radius(const Attack& eagle, int level) {
  // With the fallback values the reach is 128 + 32 * 1 = 160 at level 1 and 128 + 32 * 3 = 224 at
  // level 3.
  return eagle.max_range.value_or(128) + eagle.range_inc.value_or(32) * level;
}

// The targets of every eagle buff whose source is this tower (level 0: of any level), or of
// any crossbow's buff of at least `min_level`.
std::set<int> buffed(const Store* store, std::optional<int> source, int min_level) {
  std::set<int> out;
  for (const auto& [id, e] : store->entities) {
    if (!e->modifier || !e->modifier->target_id) continue;
    if (source) {
      // With a source given, only the source id is compared: neither the template name nor
      // `min_level` plays a part.
      if (e->modifier->source_id != source) continue;
    } else if (e->template_name != "mod_crossbow_eagle" || e->modifier->level < min_level) {
      continue;
    }
    // Being a set, the result lists a tower once however many matching modifiers it carries.
    out.insert(*e->modifier->target_id);
  }
  return out;
}

void clear_previews(Store* store, Entity* self) {
  Crossbow* c = self->get<Crossbow>();
  if (!c) return;
  for (int id : c->eagle_previews) {
    // Only ids are stored, so each mark is looked up again and one that is no longer in battle is
    // passed over.
    if (EntityPtr mark = script_utils::in_battle(store, id)) queue_remove(store, mark);
  }
  c->eagle_previews.clear();
}

bool eagle_selected(const Entity* self) {
  return self->ui && self->ui->hover_active && self->ui->args.value.string_or("") == "eagle";
}

void show_previews(Store* store, Entity* self, const Attack& eagle, int level) {
  // Old marks go first, so repeated calls never leave two sets on the field.
  clear_previews(store, self);
  Crossbow* c = self->get<Crossbow>();
  if (!c) return;
  // The preview shows the level about to be bought: level 0 previews 1, level 1 previews 2, and
  // level 3 stays at 3 through the clamp.
  const double r = buff_radius(eagle, std::clamp(level + 1, 1, 3));
  // Towers that already carry this tower's buff get no mark, so the marks show what the next level
  // would add.
  const std::set<int> mine = buffed(store, self->id, 0);
  // The marks do not ask whether a tower can be modified: build sites in reach are shown too.
  for (const auto& [id, e] : store->entities) {
    if (!e->tower || e.get() == self || is_excluded(self, *e) || mine.count(e->id)) continue;
    if (!utils::is_inside_ellipse(pos_of(e), pos_of(self), r)) continue;
    EntityPtr mark = entity_db.create_entity("decal_crossbow_eagle_preview");
    if (!mark) return;
    place(*mark, pos_of(e));
    if (Sprite* s = utils::first_sprite(mark.get())) s->ts = store->tick_ts;
    queue_insert(store, mark);
    c->eagle_previews.push_back(mark->id);
  }
}

void buff_pass(Store* store, Entity* self, Attack& eagle, int level) {
  if (!zframe::time_exceeded(store->tick_ts - eagle.ts, eagle.cooldown.value())) return;
  // The stamp is set before the search, so a pass that finds no tower to buff also waits a full
  // cooldown for the next.
  eagle.ts = store->tick_ts;
  const double r = buff_radius(eagle, level);
  // Buffs of any crossbow count here, so two crossbows of equal level do not both buff one tower.
  // At level 2, a tower holding just a level 1 buff is not busy and is given a level 2 one.
  const std::set<int> busy = buffed(store, std::nullopt, level);
  for (const auto& [id, e] : store->entities) {
    // Unlike the previews, this does not pass over the crossbow itself by identity; `can_be_mod`
    // and the exclusion list decide for it too.
    if (!e->tower || !e->tower->can_be_mod || busy.count(e->id) || is_excluded(self, *e)) continue;
    if (!utils::is_inside_ellipse(pos_of(e), pos_of(self), r)) continue;
    EntityPtr buff = entity_db.create_entity(eagle.mod.value_or("mod_crossbow_eagle"));
    if (!buff || !buff->modifier) return;
    buff->modifier->level = level;
    buff->modifier->target_id = e->id;
    buff->modifier->source_id = self->id;
    place(*buff, pos_of(e));
    queue_insert(store, buff);
  }
}

// One normal shot's arrow, critical with the eagle's chance.
void shoot_arrow(Store* store, Entity* self, const Attack& a, Point from, const EntityPtr& enemy,
                 int eagle_level) {
  EntityPtr arrow = create_shot(self, a, from);
  if (!arrow) return;
  Bullet& b = *arrow->bullet;
  // The crossbow's own shots ignore the tower's damage factor.
  b.damage_factor = 1;
  b.to = pos_of(enemy) + hit_offset_of(enemy.get());
  b.target_id = enemy->id;
  const Crossbow* c = self->get<Crossbow>();
  // With a base chance of 0.1 and an increment of 0.05, level 2 gives 0.1 + 0.05 * 2 = 0.2. At
  // level 0 there is no roll, even if the base chance is above zero.
  if (c && eagle_level > 0 &&
      zcore::random() < c->critical_chance + c->critical_chance_inc * eagle_level) {
    b.damage_factor = 2;
    b.pop = std::vector<std::string>{"pop_crit"};
    b.pop_conds = DR_DAMAGE;
  }
  // The twin is rolled last, when target and critical factor are already set on the arrow it is
  // cloned from.
  maybe_twin(store, arrow);
  queue_insert(store, arrow);
}

}  // namespace

bool insert(Entity*, Store*, MainScript*) {
  return true;
}

// Taking away the modifiers this tower gave lets each buff's own `remove` restore the range of the
// tower it sits on. The preview marks are not modifiers and need their own clearing.
bool remove(Entity* self, Store* store, MainScript*) {
  for (const auto& [id, e] : store->entities) {
    if (e->modifier && e->modifier->source_id == self->id) queue_remove(store, e);
  }
  clear_previews(store, self);
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!attack_at(self, 3) || !self->get<Crossbow>()) {
    game_scripts::logger().error("(%s) %s lacks its attacks or settings", self->id,
                                 self->template_name);
    co_return;
  }
  int shots = 0;
  Point last_target{0, 0};
  double last_flight = 0;
  int seen[2] = {0, 0};
  // The eagle level the marks were drawn for, empty while none are shown. It keeps the marks from
  // being rebuilt every tick.
  std::optional<int> previews_level;
  clear_previews(store, self);
  attack_at(self, 1)->ts = store->tick_ts;
  while (true) {
    Power* multishot = power_of(self, "multishot");
    Power* eagle = power_of(self, "eagle");
    const int eagle_level = eagle ? eagle->level : 0;
    if (is_blocked(self)) {
      clear_previews(store, self);
      // Forgetting the level makes the marks appear again after the block if the button is still
      // selected.
      previews_level.reset();
      co_await zcore::yield();
      continue;
    }
    // Previews of the next eagle level while its button is selected.
    if (eagle_selected(self)) {
      if (!previews_level || *previews_level != eagle_level) {
        previews_level = eagle_level;
        show_previews(store, self, *attack_at(self, 3), eagle_level);
      }
    } else if (previews_level) {
      clear_previews(store, self);
      previews_level.reset();
    }
    // As the totem's: the first purchase starts the cooldown, even when more came with it.
    for (auto [power, i] : {std::pair{multishot, 0}, std::pair{eagle, 1}}) {
      if (!power || !power->changed) continue;
      power->changed = false;
      // The pair's index also gives the attack: multishot is 0 and uses attack 2, eagle is 1 and
      // uses attack 3.
      if (seen[i] == 0 && power->level >= 1) attack_at(self, i + 2)->ts = store->tick_ts;
      seen[i] = power->level;
    }
    if (eagle_level > 0) {
      buff_pass(store, self, *attack_at(self, 3), eagle_level);
      if (zframe::time_exceeded(store->tick_ts - last_flight,
                                self->get<Crossbow>()->fly_cooldown)) {
        // The flight is for show and keeps its own timer, independent of the buff passes.
        last_flight = store->tick_ts;
        play_once(self, store, 5, "fly");
        sound_db.queue("CrossbowEagle");
      }
    }

    // The barrage: bolts hop along the front of a group, one every cycle.
    Attack* barrage = attack_at(self, 2);
    if (multishot && multishot->level > 0 &&
        zframe::time_exceeded(store->tick_ts - barrage->ts, barrage->cooldown.value())) {
      if (EntityPtr last = foremost_enemy(store, self, *barrage)) {
        // This stamp is replaced when the barrage ends, so the cooldown really counts from the
        // last bolt and not from the first.
        barrage->ts = store->tick_ts;
        shots += 1;
        last_target = pos_of(last);
        const int j = shots % 2 + 1;
        const int sid = 2 + j;
        const Point offset = start_offset(*barrage, j);
        // The shooting sprite is given a fixed draw order for the barrage and has it taken away
        // again afterwards.
        sprite_at(self, sid)->draw_order = 5;
        face_and_play(self, store, sid, "multishot_start", last_target, offset);
        co_await utils::y_animation_wait(self, sid);
        face_and_play(self, store, sid, "multishot_loop", last_target, offset, true);
        // The settings are copied, so the number of bolts and their rhythm stay fixed through the
        // waits below.
        const Crossbow c = *self->get<Crossbow>();
        // With 4 shots and an increment of 2, level 3 fires 4 + 2 * 3 = 10 bolts.
        const int bolts = c.shots + c.shots_inc * multishot->level;
        double cycle = store->tick_ts;
        for (int k = 0; k < bolts; ++k) {
          while (!zframe::time_reached(store->tick_ts - cycle, fts(1))) co_await zcore::yield();
          barrage = attack_at(self, 2);
          Point aim = pos_of(last);
          std::optional<int> target;
          // The search is centred on the enemy hit last, not on the tower, so the barrage can
          // travel along a group and past the tower's own range. If nobody is near, the bolt goes
          // to that enemy's last position with no target id.
          auto near =
              utils::find_foremost_enemy(store->entities, pos_of(last), 0, c.near_range,
                                         std::nullopt, barrage->vis_flags, barrage->vis_bans);
          if (near) {
            // The enemy found becomes the centre of the next bolt's search.
            last = near->foremost;
            aim = pos_of(last) + hit_offset_of(last.get());
            target = last->id;
          }
          const Point from = pos_of(self) + offset;
          if (EntityPtr bolt = create_shot(self, *barrage, from)) {
            bolt->bullet->damage_factor = 1;
            bolt->bullet->to = aim;
            bolt->bullet->target_id = target;
            queue_insert(store, bolt);
            // Counted for each bolt created, not for each barrage.
            achievements.inc_check("BOLTOFTHESUN");
          }
          // Ticks rarely fall exactly on the cycle's end. If a 0.10 s cycle is seen to end at 0.12
          // s, the next one is dated 0.02 s back, so the delay does not add up over the bolts.
          while (!zframe::time_reached(store->tick_ts - cycle, c.cycle_time)) {
            co_await zcore::yield();
          }
          // Keep a steady rhythm: the next cycle starts where this one should have ended.
          cycle = store->tick_ts - std::max(0.0, store->tick_ts - cycle - c.cycle_time);
        }
        barrage = attack_at(self, 2);
        barrage->ts = store->tick_ts;
        last_target = pos_of(last);
        face_and_play(self, store, sid, "multishot_end", last_target, offset);
        sprite_at(self, sid)->draw_order.reset();
        co_await utils::y_animation_wait(self, sid);
      }
    }

    // The normal shot.
    Attack* arrow = attack_at(self, 1);
    // There is no wait between the barrage and this check, so an arrow that is ready can follow in
    // the same tick.
    if (zframe::time_exceeded(store->tick_ts - arrow->ts, arrow->cooldown.value())) {
      if (EntityPtr enemy = foremost_enemy(store, self, *arrow)) {
        arrow->ts = store->tick_ts;
        shots += 1;
        last_target = pos_of(enemy);
        const int j = shots % 2 + 1;
        const int sid = 2 + j;
        const Point offset = start_offset(*arrow, j);
        sprite_at(self, sid)->draw_order = 5;
        face_and_play(self, store, sid, "shoot", last_target, offset);
        const double shot_ts = arrow->ts;
        while (!zframe::time_reached(store->tick_ts - shot_ts, arrow->shoot_time.value_or(0))) {
          co_await zcore::yield();
        }
        arrow = attack_at(self, 1);
        const Point c = range_centre(self);
        const Point p = pos_of(enemy);
        // The enemy may have moved while the shooter took aim. If it is now beyond the range no
        // arrow is made, yet the cooldown is spent and the animation plays to its end.
        if (std::hypot(p.x - c.x, p.y - c.y) <= self->attacks->range) {
          // The level is read afresh, so an eagle level bought during the aiming already counts
          // for this arrow's critical roll.
          Power* e = power_of(self, "eagle");
          shoot_arrow(store, self, *arrow, pos_of(self) + offset, enemy, e ? e->level : 0);
        }
        co_await utils::y_animation_wait(self, sid);
        idle_facing(self, sid, last_target, offset, store->tick_ts);
        sprite_at(self, sid)->draw_order.reset();
      }
    }

    arrow = attack_at(self, 1);
    barrage = attack_at(self, 2);
    // Idleness is judged by the attack used last, so a recent barrage also keeps the shooters from
    // turning away.
    const Attack& latest = arrow->ts >= barrage->ts ? *arrow : *barrage;
    if (long_idle(store, self, latest)) {
      for (int sid : {3, 4})
        idle_facing(self, sid, long_idle_point(self), std::nullopt, store->tick_ts);
    }
    co_await zcore::yield();
  }
}

}  // namespace tower_crossbow

// ---- the eagle's buff -----------------------------------------------------------------------

namespace mod_crossbow_eagle {

namespace {

double factor(const Entity* self) {
  const FactorsMod* f = self->get<FactorsMod>();
  if (!f) return 1;
  // A factor of 1.1 with an increment of 0.05 gives 1.1 + 0.05 * 2 = 1.2 at level 2. `insert` and
  // `remove` each work it out anew, so the modifier's level must not change while the buff is in
  // place.
  return f->range_factor.value_or(1) + f->range_factor_inc.value_or(0) * self->modifier->level;
}

// The change is a multiplication, so several buffs on one tower can be undone in any order.
// Barracks have their rally range scaled as well.
void scale(Entity& tower, double by) {
  if (tower.attacks) tower.attacks->range *= by;
  if (tower.barrack) tower.barrack->rally_range *= by;
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return false;
  EntityPtr t = script_utils::in_battle(store, self->modifier->target_id);
  if (!t || !t->tower) {
    // A tower sold between the buff pass and the admission: ordinary play.
    game_scripts::logger().info(
        "cannot insert mod_crossbow_eagle to entity %s - ",
        self->modifier->target_id ? std::to_string(*self->modifier->target_id) : "nil");
    return false;
  }
  scale(*t, factor(self));
  signals::emit(SGN_MOD_APPLIED, mod_parts::handle_of(store, self), t);
  return true;
}

bool remove(Entity* self, Store* store, MainScript*) {
  if (!self->modifier) return true;
  if (EntityPtr t = script_utils::in_battle(store, self->modifier->target_id)) {
    // Dividing by the same factor undoes the insertion: a range of 200 raised by 1.2 to 240
    // returns to 200, up to rounding. If the tower is gone there is nothing to restore.
    scale(*t, 1 / factor(self));
  }
  return true;
}

}  // namespace mod_crossbow_eagle

}  // namespace scripts

namespace game_scripts {

// The keys are the names the scripts are found by. The eagle's buff registers no update because
// its whole effect is applied on insertion and reversed on removal.
void register_towers_advanced() {
  using namespace scripts;
  family_scripts::add("tower_totem",
                      {.insert = &tower_totem::insert, .update = &tower_totem::update});
  family_scripts::add("aura_totem", {.update = &aura_totem::update});
  family_scripts::add("tower_crossbow", {.insert = &tower_crossbow::insert,
                                         .update = &tower_crossbow::update,
                                         .remove = &tower_crossbow::remove});
  family_scripts::add("mod_crossbow_eagle", {.insert = &mod_crossbow_eagle::insert,
                                             .remove = &mod_crossbow_eagle::remove});
}

}  // namespace game_scripts
