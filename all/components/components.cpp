// The components of the game family, registered in the order of declaration with their
// defaults. The struct of each component (all/components/*.h) holds the defaults that every
// use shares; what differs between names of one struct is set here.
#include "all/components/components.h"

#include "all/components/all.h"
#include "all/entity_db.h"

namespace {

// Registers the components of the entity database by name, then overwrites on the returned records
// the defaults that belong to one name. The attack functions each fill the shared Attack record
// for one kind, and register_components passes them the record that register_c has just returned.
// A record used as the first element of a list has to be registered and filled before the record
// that holds the list, because the element is cloned at that moment. Times given in frames go
// through fts, which divides by FPS, so FPS frames make 1.
double fts(double frames) {
  return frames / FPS;
}

// Attack kinds: one record type, each name with its own defaults.
void melee_attack(Attack& a) {
  a.type = "melee";
  a.animation = "attack";
  // Four frames, stored as 4 / FPS like the other results of fts.
  a.dodge_time = fts(4);
  a.damage_min = 0;
  a.damage_max = 0;
  a.damage_type = DAMAGE_PHYSICAL;
  a.chance = 1;
  a.level = 0;
  a.pop = std::vector<std::string>{"pop_sok", "pop_pow"};
  a.pop_chance = 0.1;
}

void spell_attack(Attack& a) {
  // Both ranges start at 0, so a template that uses this kind has to give its own reach and spell
  // name.
  a.type = "spell";
  a.spell = "";
  a.animation = "cast";
  a.min_range = 0;
  a.max_range = 0;
  a.chance = 1;
  a.cast_time = 0;
}

void bullet_attack(Attack& a) {
  a.type = "bullet";
  a.animation = "shoot";
  a.bullet = "";
  a.chance = 1;
  // Bullet and area attacks start at level 1, while a melee attack starts at 0.
  a.level = 1;
  a.max_range = 0;
  a.min_range = 0;
  // Scales with the reference height instead of being a fixed distance: a REF_H of 600 would give
  // 100.
  a.max_track_distance = REF_H / 6;
  a.shoot_time = 0;
  a.vis_flags = F_RANGED;
  a.count = 0;
}

void area_attack(Attack& a) {
  a.type = "area";
  a.animation = "attack";
  a.chance = 1;
  a.damage_min = 0;
  a.damage_max = 0;
  a.damage_radius = 0;
  a.damage_type = DAMAGE_EXPLOSION;
  a.level = 1;
  a.max_range = 0;
  a.min_range = 0;
  // The ban on flying targets stands in two separate masks, vis_bans here and damage_bans below; a
  // template that lifts one still has the other.
  a.vis_bans = F_FLYING;
  a.vis_flags = F_RANGED;
  a.damage_bans = F_FLYING;
  a.damage_flags = F_AREA;
}

void aura_attack(Attack& a) {
  // Sets nothing but the type. The other seven kinds also set chance to 1; here chance keeps the
  // default of the struct.
  a.type = "aura";
}

void mod_attack(Attack& a) {
  a.type = "mod";
  a.chance = 1;
}

void spawn_attack(Attack& a) {
  a.type = "spawn";
  a.entity = "";
  a.chance = 1;
}

void custom_attack(Attack& a) {
  a.type = "custom";
  a.chance = 1;
}

}  // namespace

void register_components(EntityDb& E) {
  E.register_c("pos");
  E.register_c("heading");
  E.register_c("health");
  E.register_c("health_bar");
  E.register_c("regen");
  E.register_c("damage");
  E.register_c("motion");
  E.register_c("force_motion");
  E.register_c("nav_path");
  E.register_c("nav_rally");
  E.register_c("nav_grid");
  E.register_c("fade");
  E.register_c("tween_prop");
  // The element "tween_prop" must already be registered, since the result of clone_c is
  // dereferenced at once. The list starts with one copied element, which gives templates a first
  // entry to change. The test of the returned pointer skips this step when registration yields no
  // record.
  if (auto* t = E.register_c<Tween>("tween")) t->props = {*E.clone_c<TweenProp>("tween_prop")};
  E.register_c("timed");
  E.register_c("delayed_play");
  E.register_c("sequence");
  E.register_c("delayed_sequence");
  E.register_c("click_play");
  E.register_c("sprite");
  // Needs "sprite" from the line before, in the same way as the tween above.
  if (auto* r = E.register_c<Render>("render")) r->sprites = {*E.clone_c<Sprite>("sprite")};
  E.register_c("text");
  if (auto* t = E.register_c<Texts>("texts")) t->list = {*E.clone_c<Text>("text")};
  E.register_c("particle_system");
  E.register_c("main_script");
  E.register_c("power");
  E.register_c("powers");
  E.register_c("user_power");
  E.register_c("user_item");
  E.register_c("water");
  E.register_c("cliff");
  E.register_c("user_selection");
  E.register_c("ui");
  E.register_c("info");
  E.register_c("unit");
  E.register_c("tower");
  E.register_c("tower_holder");
  E.register_c("enemy");
  E.register_c("soldier");
  E.register_c("reinforcement");
  E.register_c("lifespan");
  E.register_c("hero");
  E.register_c("hero_skill");
  E.register_c("barrack");
  // Eight names share the Attack struct, so each registration is followed at once by the function
  // that sets its kind's values.
  if (auto* a = E.register_c<Attack>("melee_attack")) melee_attack(*a);
  if (auto* a = E.register_c<Attack>("spell_attack")) spell_attack(*a);
  if (auto* a = E.register_c<Attack>("bullet_attack")) bullet_attack(*a);
  if (auto* a = E.register_c<Attack>("area_attack")) area_attack(*a);
  if (auto* a = E.register_c<Attack>("aura_attack")) aura_attack(*a);
  if (auto* a = E.register_c<Attack>("mod_attack")) mod_attack(*a);
  if (auto* a = E.register_c<Attack>("spawn_attack")) spawn_attack(*a);
  if (auto* a = E.register_c<Attack>("custom_attack")) custom_attack(*a);
  // Has to come after melee_attack() has filled its record: the clone takes the values as they are
  // now. The same holds for "ranged" and "bullet_attack" below.
  if (auto* m = E.register_c<Melee>("melee")) m->attacks = {*E.clone_c<Attack>("melee_attack")};
  if (auto* r = E.register_c<Ranged>("ranged")) r->attacks = {*E.clone_c<Attack>("bullet_attack")};
  E.register_c("timed_attacks");
  E.register_c("timed_actions");
  E.register_c("attacks");
  E.register_c("auras");
  E.register_c("revive");
  E.register_c("death_spawns");
  E.register_c("dodge");
  E.register_c("vis");
  E.register_c("cloak");
  E.register_c("pickpocket");
  E.register_c("idle_flip");
  E.register_c("spawner");
  E.register_c("graveyard");
  E.register_c("track_kills");
  E.register_c("track_damage");
  E.register_c("modifier");
  E.register_c("dps");
  E.register_c("hps");
  E.register_c("armor_buff");
  E.register_c("heal_on_kill");
  E.register_c("slow");
  // Both "slow" and "fast" use SpeedFactor; the factor is set here so that "fast" starts from 1
  // whatever default the struct gives.
  if (auto* f = E.register_c<SpeedFactor>("fast", "slow")) f->factor = 1;
  E.register_c("bullet");
  E.register_c("spell");
  E.register_c("aura");
  E.register_c("sound_events");
  E.register_c("tunnel");
  E.register_c("count_group");
  E.register_c("mark_flags");
  E.register_c("teleport");
  E.register_c("polymorph");
  E.register_c("selfdestruct");
  E.register_c("taunts");
  E.register_c("taunt_set");
  E.register_c("moon");
  E.register_c("endless");
  E.register_c("plant");
  E.register_c("crystal");
  E.register_c("transfer");
  E.register_c("editor");
  E.register_c("editor_script", "main_script");
}
