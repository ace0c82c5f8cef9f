// The dragon and its fireball:
//   "scripts.hero_dragon.*"       get_info, level_up, insert, update;
//   "scripts.fireball_dragon.*"   insert, update: the fireball, straight at 390 px/s, bursting
//                                 on the ground round its target;
//   "scripts.breath_dragon.*"     insert, update: the blazing breath, a flame that lands on the
//                                 road and burns what it caught in ten equal parts;
//   "scripts.fierymist_dragon.*"  insert, update: the fiery mist, laid on the road's nearest
//                                 node to its aim, slowing what walks through it;
//   "scripts.wildfirebarrage_dragon.*"  insert, update: a bomb thrown in an arc that sets off
//                                 a row of explosions along the road where it lands.
// The dragon flies, never blocks and never fights in melee. Each tick it waits out death and
// respawn, flies to a new rally point, takes a pending level, tries the feast (a stun does not
// hold it back), then, unless stunned, its ranged attacks in their order; else it idles.
#include "vh2/heroes/scripts_heroes_dragon.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/script_utils_hero.h"
#include "all/script_utils_soldier.h"
#include "all/script_utils_soldier_attack.h"
#include "all/scripts.h"
#include "all/scripts_bullets_parts.h"
#include "all/utils.h"
#include "all/utils_damage.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "vh2/game_scripts.h"
#include "vh2/heroes/scripts_heroes.h"

VH_REFLECT(DragonHero, DRAGON_FIELDS)
VH_REFLECT(DragonBarrage, DRAGON_BARRAGE_FIELDS)

const BarrageSlot kBarrageSlots[14] = {
    {0, 1, 0, 2},   {2, 1, 0.1, 1},  {4, 1, 0, 1},    {-4, 1, 0.1, 1}, {0, 2, 0, 2},
    {0, 3, 0.1, 2}, {6, 1, 0, 1},    {-6, 1, 0.1, 1}, {8, 2, 0, 1},    {8, 3, 0, 1},
    {-8, 2, 0, 1},  {-8, 3, 0.2, 1}, {10, 1, 0, 1},   {-10, 1, 0, 1},
};

namespace vh2_scripts {

void register_dragon_components(EntityDb& db) {
  game_scripts::own_component<DragonHero>(db, "dragon");
  game_scripts::own_component<DragonBarrage>(db, "dragon_barrage");
}

}  // namespace vh2_scripts

namespace scripts {

namespace {

using utils::is_dead;
using utils::is_stunned;
using utils::pos_of;

// The templates whose bullets burn with the reign of fire.
const char* const kFireBullets[] = {"fireball_dragon", "breath_dragon", "wildfirebarrage_dragon"};

bool flies(const Entity* e) {
  return e && e->vis && (e->vis->flags & F_FLYING);
}

}  // namespace

namespace hero_dragon {

bool devours(const Entity& enemy, double bite, double chance, double roll) {
  if (enemy.vis && (enemy.vis->bans & F_EAT)) return false;
  if (roll < chance) return true;
  if (!enemy.health) return false;
  Damage d;
  d.damage_type = DAMAGE_PHYSICAL;
  d.value = bite;
  return utils::predict_damage(enemy, d) >= enemy.health->hp.value_or(0);
}

uint32_t devour_damage_type(const Entity& enemy) {
  return enemy.unit && enemy.unit->can_explode ? DAMAGE_EAT : DAMAGE_INSTAKILL;
}

namespace {

enum class Pass { Next, Ended };

struct Pick {
  EntityPtr target;
  Point aim;
};

// A ranged target of attack `index` (1-based): at random among the enemies in range that pass
// the attack's filters, stand on their path node, keep clear of their path's ends, and whose
// predicted point lies where this attack can reach it.
std::optional<Pick> pick_target(Store* store, Entity* self, const Attack& a, int index) {
  const DragonHero* d = self->get<DragonHero>();
  if (!d) return std::nullopt;
  const int limit = index <= static_cast<int>(d->nodes_limit.size())
                        ? d->nodes_limit[static_cast<size_t>(index - 1)]
                        : 0;
  const double tolerance = d->node_tolerance;
  const utils::TargetFilter on_node = [limit, tolerance](Entity* e, Point) {
    const NavPath& n = *e->nav_path;
    const Point node = path_db.node_pos(n.pi, n.spi, n.ni);
    const Point p = pos_of(e);
    if (std::hypot(p.x - node.x, p.y - node.y) > tolerance) return false;
    if (limit <= 0) return true;
    return path_db.nodes_from_start(n.pi, n.ni) >= limit &&
           path_db.nodes_to_goal(n.pi, n.ni).first >= limit;
  };
  const Point at = pos_of(self);
  std::optional<utils::EntityList> found =
      utils::find_enemies_in_range(store->entities, at, a.min_range.value_or(0),
                                   a.max_range.value_or(0), a.vis_flags, a.vis_bans, on_node);
  if (!found) return std::nullopt;
  EntityPtr bullet = entity_db.get_template(a.bullet.value_or(""));
  const Bullet* b = bullet ? &*bullet->bullet : nullptr;
  // The breath and the mist aim at the path's centre line; the fireballs and the barrage at the
  // enemy's own side line.
  const bool own_line = a.bullet != "breath_dragon" && a.bullet != "fierymist_dragon";
  Point start = at;
  if (a.bullet_start_offset && !a.bullet_start_offset->empty()) {
    start = at + a.bullet_start_offset->front();
  }
  std::vector<Pick> picks;
  for (const EntityPtr& e : *found) {
    const Point p = pos_of(e);
    double t = 0;
    if (b && b->flight_time) {
      t = *b->flight_time + a.shoot_time.value_or(0);
    } else if (b && b->max_speed && *b->max_speed > 0) {
      t = std::hypot(p.x - start.x, p.y - start.y) / *b->max_speed;
    }
    const NavPath& n = *e->nav_path;
    const Point speed = e->motion ? e->motion->speed : Point{};
    const Point aim = path_db.predict_enemy_pos(n.pi, own_line ? n.spi : 1, n.ni, speed, t);
    const double dx = std::abs(aim.x - at.x), dy = std::abs(aim.y - at.y);
    if (own_line ? dx <= d->fire_min_dx
                 : (dx <= a.min_range.value_or(0) || dy >= d->breath_max_dy)) {
      continue;
    }
    picks.push_back(Pick{e, aim});
  }
  if (picks.empty()) return std::nullopt;
  return picks[static_cast<size_t>(zcore::random(1, static_cast<int>(picks.size())) - 1)];
}

const DragonHero& d_of(const Entity* self) {
  static const DragonHero none{};
  const DragonHero* d = self->get<DragonHero>();
  return d ? *d : none;
}

// A stream of particles from the mouth toward a point 15 px above the aim, at the speed that
// covers the way in the bullet's flight.
EntityPtr start_stream(Store* store, const std::string& name, Point from, Point aim,
                       const EntityPtr& bullet) {
  EntityPtr s = entity_db.create_entity(name);
  if (!s || !s->particle_system) return nullptr;
  if (!s->pos) s->pos.emplace();
  *s->pos = from;
  const Point to = aim + Point{0, 15};
  const double way = std::hypot(to.x - from.x, to.y - from.y);
  const double flight = bullet && bullet->bullet ? bullet->bullet->flight_time.value_or(0) : 0;
  const double speed = flight > 0 ? way / flight : way;
  s->particle_system->emit_direction = std::atan2(to.y - from.y, to.x - from.x);
  s->particle_system->emit_speed = std::vector<double>{speed, speed};
  script_utils::queue_insert(store, s);
  return s;
}

// The ranged attacks in their order; the first that fires ends the pass. A shot cut before it
// leaves starts no cooldown.
zcore::Co<Pass> y_ranged(Store* store, Entity* self) {
  if (!self->ranged) co_return Pass::Next;
  const std::vector<int> order = self->ranged->order;
  for (int index : order) {
    if (index < 1 || index > static_cast<int>(self->ranged->attacks.size())) continue;
    Attack* a = &self->ranged->attacks[static_cast<size_t>(index - 1)];
    if (!hero_frame::ready(store, *a)) continue;
    if (a->chance && zcore::random() >= *a->chance) continue;
    std::optional<Pick> pick = pick_target(store, self, *a, index);
    if (!pick) continue;
    const double t0 = store->tick_ts;
    script_utils::RangedShot shot =
        co_await script_utils::y_soldier_ranged_shot(store, self, pick->target, a, pick->aim);
    if (!shot.shot) co_return Pass::Ended;
    a->ts = t0;
    // At the shot, the throw or the glow at the mouth, and for a breath a stream of particles
    // toward the point; both go when the animation ends or is cut.
    const bool left = hero_frame::flipped(self);
    Point off = a->bullet_start_offset ? a->bullet_start_offset->front() : Point{};
    if (left) off.x = -off.x;
    const Point mouth = pos_of(self) + off;
    EntityPtr glow = a->hit_fx ? script_utils::insert_sprite(store, *a->hit_fx, mouth, left) : nullptr;
    const std::string* stream_name =
        index <= static_cast<int>(d_of(self).emit_ps.size())
            ? &d_of(self).emit_ps[static_cast<size_t>(index - 1)]
            : nullptr;
    EntityPtr stream;
    if (stream_name && !stream_name->empty()) {
      stream = start_stream(store, *stream_name, mouth, pick->aim, shot.bullet);
    }
    bool cut = co_await script_utils::y_soldier_animation_wait(self);
    (void)cut;
    if (stream && stream->particle_system) {
      stream->particle_system->emit = false;
      stream->particle_system->source_lifetime = 0;
    }
    if (glow && script_utils::in_battle(store, glow->id)) script_utils::queue_remove(store, glow);
    co_return Pass::Ended;
  }
  co_return Pass::Next;
}

// The feast: the nearest enemy in reach is stunned, the dragon swoops onto it in equal steps and
// bites; the bite devours it or hurts it.
zcore::Co<Pass> y_feast(Store* store, Entity* self) {
  Attack* slot = hero_frame::timed_attack(self, 1);
  HeroSkill* skill = hero_frame::learned(self, "feast");
  const DragonHero* d = self->get<DragonHero>();
  if (!slot || !skill || !d || !hero_frame::ready(store, *slot)) co_return Pass::Next;
  std::optional<utils::NearestFound> found =
      utils::find_nearest_enemy(store->entities, pos_of(self), slot->min_range.value_or(0),
                                slot->max_range.value_or(0), slot->vis_flags, slot->vis_bans);
  if (!found || !found->nearest) {
    script_utils::delay_attack(store, slot, d->feast_retry);
    co_return Pass::Next;
  }
  EntityPtr target = found->nearest;
  slot->ts = store->tick_ts;
  script_utils::hero_gain_xp_from_skill(self, *skill);
  script_utils::stun_inc(target.get());
  const Point to = pos_of(target) - Point{0, 1};
  hero_frame::start_skill_animation(store, self, *slot, to);
  // Equal steps, one a tick, over the swoop's time.
  const int steps =
      std::max(1, static_cast<int>(std::lround(d->feast_flight_time / store->tick_length)));
  const Point from = pos_of(self);
  for (int i = 1; i <= steps; ++i) {
    co_await zcore::yield();
    const double k = static_cast<double>(i) / steps;
    bullet_parts::place(*self, from + (to - from) * k);
  }
  if (self->motion) utils::set_destination(self, pos_of(self));
  script_utils::insert_sprite(store, "fx_dragon_feast", pos_of(self), hero_frame::flipped(self));
  if (script_utils::in_battle(store, target->id) && !is_dead(target)) {
    const double bite = d->feast_damage;
    if (devours(*target, bite, d->devour_chance, zcore::random())) {
      const uint32_t kind = devour_damage_type(*target);
      script_utils::queue_damage(store, bullet_parts::new_damage(kind, bite, target->id, self->id));
      if (kind == DAMAGE_EAT) {
        const bool own = target->unit->explode_fx != "fx_unit_explode";
        EntityPtr fx = script_utils::insert_sprite(
            store, own ? target->unit->explode_fx : "fx_dragon_feast_explode", pos_of(self));
        if (fx && !own) {
          static const double kScales[] = {0.8, 1, 1.2};
          const int size = std::clamp(target->unit->size, 1, 3);
          if (Sprite* s = utils::first_sprite(fx.get())) {
            s->scale = Point{kScales[size - 1], kScales[size - 1]};
          }
        }
      }
    } else {
      script_utils::queue_damage(
          store, bullet_parts::new_damage(DAMAGE_PHYSICAL, bite, target->id, self->id));
    }
  }
  script_utils::stun_dec(target.get());
  co_await utils::y_animation_wait(self);
  co_return Pass::Ended;
}

}  // namespace

zcore::Co<bool> y_ranged_attacks(Store* store, Entity* self) {
  Pass p = co_await y_ranged(store, self);
  co_return p == Pass::Ended;
}

Stats get_info(const Entity* e) {
  return hero_frame::get_info_of_bullet(e, "fireball_dragon");
}

void level_up(Entity* self, Store*, bool initial) {
  hero_frame::apply_level_stats(self, {});
  hero_frame::apply_ranged_damage(self, "fireball_dragon");
  if (initial) {
    if (HeroSkill* s = hero_frame::learned(self, "blazingbreath"); s && self->ranged) {
      self->ranged->attacks[1].disabled = false;
      if (EntityPtr t = entity_db.get_template("breath_dragon"); t && t->bullet) {
        t->bullet->damage_min = hero_frame::skill_value(*s, "damage");
        t->bullet->damage_max = hero_frame::skill_value(*s, "damage");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "fierymist"); s && self->ranged) {
      self->ranged->attacks[2].disabled = false;
      if (EntityPtr t = entity_db.get_template("aura_fierymist_dragon"); t && t->aura) {
        t->aura->duration = hero_frame::skill_value(*s, "duration");
      }
      if (EntityPtr t = entity_db.get_template("mod_slow_fierymist"); t && t->slow) {
        t->slow->factor = hero_frame::skill_value(*s, "slow_factor");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "wildfirebarrage"); s && self->ranged) {
      self->ranged->attacks[3].disabled = false;
      if (EntityPtr t = entity_db.get_template("wildfirebarrage_dragon")) {
        if (DragonBarrage* d = t->get<DragonBarrage>()) {
          d->explosions = static_cast<int>(hero_frame::skill_value(*s, "explosions"));
        }
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "feast")) {
      if (Attack* a = hero_frame::timed_attack(self, 1)) a->disabled = false;
      if (DragonHero* d = self->get<DragonHero>()) {
        d->feast_damage = hero_frame::skill_value(*s, "damage");
        d->devour_chance = hero_frame::skill_value(*s, "devour_chance");
      }
    }
    if (HeroSkill* s = hero_frame::learned(self, "reignoffire")) {
      for (const char* name : kFireBullets) {
        if (EntityPtr t = entity_db.get_template(name); t && t->bullet) {
          t->bullet->mod = std::vector<std::string>{"mod_dragon_reign"};
        }
      }
      // One whole burn of 3 s in steps of 0.5 s deals the skill's value.
      if (EntityPtr m = entity_db.get_template("mod_dragon_reign"); m && m->dps && m->modifier) {
        const double per_tick = hero_frame::skill_value(*s, "dps") * m->dps->damage_every /
                                m->modifier->duration.value();
        m->dps->damage_min = std::round(per_tick);
        m->dps->damage_max = std::round(per_tick);
      }
    }
  }
  hero_frame::heal_fully(self);
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await hero_frame::y_start(store, self, "respawn");
  while (true) {
    if (is_dead(self)) co_await script_utils::y_hero_death_and_respawn(store, self);
    bool end = co_await hero_frame::y_rally(store, self);
    if (!end) {
      co_await hero_frame::y_level_up(store, self);
      Pass p = co_await y_feast(store, self);
      if (p == Pass::Next && !is_stunned(self)) p = co_await y_ranged(store, self);
      if (p == Pass::Next) {
        script_utils::soldier_idle(store, self);
        script_utils::soldier_regen(store, self);
      }
    }
    co_await zcore::yield();
  }
}

}  // namespace hero_dragon

// ---- the fireball ---------------------------------------------------------------------------

namespace fireball_dragon {

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return false;
  self->bullet->ts = store->tick_ts;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  Bullet& b = *self->bullet;
  const double speed = b.max_speed.value_or(390);
  EntityPtr target = script_utils::in_battle(store, b.target_id);
  Point to = b.to.value_or(pos_of(self));
  // The destination, once, as the target's node predicted over the distance at the ball's
  // speed; raised to a flyer's body.
  if (target && target->nav_path && !is_dead(target)) {
    const Point p = pos_of(target);
    const Point from = pos_of(self);
    const double t = std::hypot(p.x - from.x, p.y - from.y) / speed;
    const NavPath& n = *target->nav_path;
    const Point v = target->motion ? target->motion->speed : Point{};
    to = path_db.predict_enemy_pos(n.pi, n.spi, n.ni, v, t);
    if (flies(target.get()) && target->unit) to = to + target->unit->hit_offset;
  }
  b.to = to;
  const bool air = flies(target.get());
  bullet_parts::start_trail(store, self);
  while (true) {
    const Point at = pos_of(self);
    const Point rest = to - at;
    const double left = std::hypot(rest.x, rest.y);
    const double step = speed * store->tick_length;
    if (Sprite* s = utils::first_sprite(self)) s->r = bullet_parts::heading(rest);
    if (left <= step) {
      bullet_parts::place(*self, to);
      break;
    }
    bullet_parts::place(*self, at + rest * (step / left));
    co_await zcore::yield();
  }
  // Every enemy round the ground point below the impact, flyers too.
  Point ground = to;
  if (air && target && target->unit) ground = to - target->unit->hit_offset;
  std::optional<utils::EntityList> hit =
      utils::find_enemies_in_range(store->entities, ground, 0, b.damage_radius, b.vis_flags, 0);
  if (air && target && !is_dead(target)) {
    if (!hit) hit.emplace();
    if (std::find(hit->begin(), hit->end(), target) == hit->end()) hit->push_back(target);
  }
  for (const EntityPtr& e : hit.value_or(utils::EntityList{})) {
    const double value = zcore::random(static_cast<int>(b.damage_min.value()),
                                       static_cast<int>(b.damage_max.value()));
    EntityPtr d = bullet_parts::new_damage(b.damage_type, value, e->id, self->id);
    d->damage->xp_gain_factor = b.xp_gain_factor;
    d->damage->xp_dest_id = b.xp_dest_id;
    script_utils::queue_damage(store, d);
    if (b.mod) bullet_parts::queue_mods(store, *b.mod, e->id, b.source_id);
  }
  bullet_parts::play(self, "hit");
  bullet_parts::effect(store, air ? b.hit_fx_water : b.hit_fx, air ? to : ground);
  if (!air) bullet_parts::effect(store, b.hit_decal, ground);
  script_utils::remove_self(store, self);
}

}  // namespace fireball_dragon

// ---- the blazing breath ---------------------------------------------------------------------

namespace breath_dragon {

namespace {

// The burn: ten equal parts, the first on landing, each next one more than 2/30 s later.
constexpr int kParts = 10;
constexpr double kPartGap = 2.0 / 30;
// The fire decal's animation starts this long after the flame lands.
constexpr double kDecalDelay = 11.0 / 30;

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return false;
  self->bullet->ts = store->tick_ts;
  if (Sprite* s = utils::first_sprite(self)) s->hidden = true;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  Bullet& b = *self->bullet;
  const Point to = b.to.value_or(pos_of(self));
  const double start = store->tick_ts;
  const double flight = b.flight_time.value_or(0);
  while (!zframe::time_reached(store->tick_ts - start, flight)) co_await zcore::yield();
  bullet_parts::place(*self, to);
  if (Sprite* s = utils::first_sprite(self)) s->hidden = false;
  bullet_parts::effect(store, b.hit_fx, to);
  script_utils::insert_sprite(store, "fx_breath_dragon_fire_decal", to, std::nullopt, kDecalDelay);
  // Who the flame caught when it landed, flyers too unless they ban area blows.
  const utils::EntityList caught =
      utils::find_enemies_in_range(store->entities, to, 0, b.damage_radius, b.damage_flags, 0)
          .value_or(utils::EntityList{});
  const double total =
      zcore::random(static_cast<int>(b.damage_min.value()), static_cast<int>(b.damage_max.value()));
  const double part = total / kParts;
  double last = store->tick_ts;
  for (int done = 0; done < kParts;) {
    if (done == 0 || store->tick_ts - last > kPartGap + 1e-9) {
      for (const EntityPtr& e : caught) {
        if (is_dead(e) || !script_utils::in_battle(store, e->id)) continue;
        script_utils::queue_damage(store,
                                   bullet_parts::new_damage(b.damage_type, part, e->id, self->id));
        if (b.mod) bullet_parts::queue_mods(store, *b.mod, e->id, b.source_id);
      }
      last = store->tick_ts;
      ++done;
    }
    if (done < kParts) co_await zcore::yield();
  }
  script_utils::remove_self(store, self);
}

}  // namespace breath_dragon

// ---- the fiery mist -------------------------------------------------------------------------

namespace fierymist_dragon {

namespace {

// The decals lie from 5 nodes before to 8 after the anchor, on the side lines in this turn.
constexpr int kFirstNode = -5, kLastNode = 8;
constexpr int kSideLines[] = {1, 3, 2};
constexpr int kJitter = 8;  // pixels, on both axes
// Each slot's animation runs this much ahead of the one before.
constexpr double kPhase = 2.0 / 30;

}  // namespace

bool insert(Entity* self, Store*, MainScript*) {
  if (!self->bullet) return false;
  const Point aim = self->bullet->to.value_or(pos_of(self));
  // The nearest valid centre-line node of any active path; with none the mist is dropped.
  return !path_db.nearest_nodes(aim.x, aim.y, nullptr, {1}, true).empty();
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  Bullet& b = *self->bullet;
  const Point aim = b.to.value_or(pos_of(self));
  const double start = store->tick_ts;
  const double flight = b.flight_time.value_or(0);
  while (!zframe::time_reached(store->tick_ts - start, flight)) co_await zcore::yield();
  const std::vector<PathDb::NearestNode> near =
      path_db.nearest_nodes(aim.x, aim.y, nullptr, {1}, true);
  if (near.empty()) {
    script_utils::remove_self(store, self);
    co_return;
  }
  const PathDb::NearestNode anchor = near.front();
  const Point at = path_db.node_pos(anchor.pi, 1, anchor.ni);
  EntityPtr aura = bullet_parts::place_payload(store, b.hit_payload_entity, b.hit_payload, at,
                                               b.level, b.source_id);
  const double duration = aura && aura->aura ? aura->aura->duration : 0;
  std::vector<EntityPtr> decals;
  int slot = 0;
  for (int k = kFirstNode; k <= kLastNode; ++k, ++slot) {
    const int ni = anchor.ni + k;
    if (ni < 1 || ni > path_db.node_count(anchor.pi) || !path_db.is_node_valid(anchor.pi, ni)) {
      continue;
    }
    const int line = kSideLines[slot % 3];
    const Point jitter{static_cast<double>(zcore::random(0, kJitter)),
                       static_cast<double>(zcore::random(0, kJitter))};
    EntityPtr d = script_utils::insert_sprite(store, "fx_aura_fierymist_dragon",
                                              path_db.node_pos(anchor.pi, line, ni) + jitter,
                                              std::nullopt, -kPhase * slot);
    if (!d) continue;
    if (Sprite* s = utils::first_sprite(d.get())) {
      const double scale = utils::frandom(0.9, 1.1);
      s->scale = Point{scale, scale};
    }
    decals.push_back(d);
  }
  const double laid = store->tick_ts;
  while (!zframe::time_reached(store->tick_ts - laid, duration)) co_await zcore::yield();
  for (const EntityPtr& d : decals) script_utils::queue_remove(store, d);
  script_utils::remove_self(store, self);
}

}  // namespace fierymist_dragon

// ---- the wildfire barrage -------------------------------------------------------------------

namespace wildfirebarrage_dragon {

namespace {

// The arc's height over its flight, at the top.
constexpr double kArcHeight = 120;

void explode(Store* store, Entity* self, Point at, int fx) {
  const Bullet& b = *self->bullet;
  bullet_parts::effect(
      store, fx == 2 ? "fx_wildfirebarrage_explosion_2" : "fx_wildfirebarrage_explosion_1", at);
  bullet_parts::effect(store, "decal_wildfirebarrage_explosion", at);
  const utils::EntityList hit =
      utils::find_enemies_in_range(store->entities, at, 0, b.damage_radius, b.damage_flags, 0)
          .value_or(utils::EntityList{});
  for (const EntityPtr& e : hit) {
    script_utils::queue_damage(
        store, bullet_parts::new_damage(b.damage_type, b.damage_max.value(), e->id, self->id));
    if (b.mod) bullet_parts::queue_mods(store, *b.mod, e->id, b.source_id);
  }
}

}  // namespace

bool insert(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) return false;
  Bullet& b = *self->bullet;
  EntityPtr target = script_utils::in_battle(store, b.target_id);
  if (!target || is_dead(target)) return false;
  if (target->nav_path) {
    const NavPath& n = *target->nav_path;
    const Point v = target->motion ? target->motion->speed : Point{};
    b.to = path_db.predict_enemy_pos(n.pi, n.spi, n.ni, v, b.flight_time.value_or(0));
  }
  b.from = pos_of(self);
  b.ts = store->tick_ts;
  return true;
}

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  if (!self->bullet) co_return;
  Bullet& b = *self->bullet;
  const Point from = b.from.value_or(pos_of(self));
  const Point to = b.to.value_or(from);
  const double start = store->tick_ts;
  const double flight = b.flight_time.value_or(0);
  bullet_parts::start_trail(store, self);
  while (!zframe::time_reached(store->tick_ts - start + store->tick_length, flight)) {
    co_await zcore::yield();
    const double k = std::min(1.0, (store->tick_ts - start) / flight);
    bullet_parts::place(*self, from + (to - from) * k + Point{0, 4 * kArcHeight * k * (1 - k)});
  }
  bullet_parts::place(*self, to);
  if (Sprite* s = utils::first_sprite(self)) s->hidden = true;
  const std::vector<PathDb::NearestNode> near =
      path_db.nearest_nodes(to.x, to.y, nullptr, {1}, true);
  const DragonBarrage* d = self->get<DragonBarrage>();
  if (!near.empty() && d) {
    const PathDb::NearestNode anchor = near.front();
    const int n = std::clamp(d->explosions, 0, 14);
    for (int i = 0; i < n; ++i) {
      const BarrageSlot& slot = kBarrageSlots[i];
      const int ni = anchor.ni + slot.node_offset;
      if (ni >= 1 && ni <= path_db.node_count(anchor.pi) && path_db.is_node_valid(anchor.pi, ni)) {
        explode(store, self, path_db.node_pos(anchor.pi, slot.side_line, ni), slot.fx);
      }
      if (slot.pause > 0) {
        const double paused = store->tick_ts;
        while (!zframe::time_reached(store->tick_ts - paused, slot.pause)) co_await zcore::yield();
      }
    }
  }
  script_utils::remove_self(store, self);
}

}  // namespace wildfirebarrage_dragon

}  // namespace scripts

namespace game_scripts {

void register_heroes_dragon() {
  using namespace scripts;
  family_scripts::add("hero_dragon", {.get_info = &hero_dragon::get_info,
                                      .level_up = &hero_dragon::level_up,
                                      .insert = &hero_frame::insert,
                                      .update = &hero_dragon::update});
  family_scripts::add("fireball_dragon",
                      {.insert = &fireball_dragon::insert, .update = &fireball_dragon::update});
  family_scripts::add("breath_dragon",
                      {.insert = &breath_dragon::insert, .update = &breath_dragon::update});
  family_scripts::add("fierymist_dragon",
                      {.insert = &fierymist_dragon::insert, .update = &fierymist_dragon::update});
  family_scripts::add("wildfirebarrage_dragon", {.insert = &wildfirebarrage_dragon::insert,
                                                 .update = &wildfirebarrage_dragon::update});
}

}  // namespace game_scripts
