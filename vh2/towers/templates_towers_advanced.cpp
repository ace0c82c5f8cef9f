// The advanced towers of the archer and barracks lines: the totem tower with its axes, totems
// and their weakness and silence; the crossbow tower with its arrows, barrage bolts, eagle buff
// and preview marks; the templar and assassin towers with their soldiers. Each copies level 1
// of its line and adds the powers the tower menu sells.
#include <fmt/printf.h>

#include <string>
#include <utility>
#include <vector>

#include "all/components/mod_values.h"
#include "all/templates_parts.h"
#include "vh2/templates.h"
#include "vh2/towers/tower_components.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::bind;
using templates::File;
using templates::INSERT;
using templates::key;
using templates::melee_attack;
using templates::REMOVE;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;

// An omitted name leaves Power::name unset, as for weakness, sneak and counter, and max_level
// falls back to 3. Among the powers sold here pickpocket alone passes its own limit, 2.
Power power(double base, double inc, int enc_icon, std::optional<std::string> name = {},
            int max_level = 3) {
  Power p;
  p.price_base = base;
  p.price_inc = inc;
  p.enc_icon = enc_icon;
  p.name = std::move(name);
  p.max_level = max_level;
  return p;
}

// An advanced tower over level 1 of its line: menu key, price and pictures of the line's
// conventions, and its powers.
EntityPtr advanced(File& f, const char* name, const char* base, const char* type, int portrait,
                   int enc_icon, std::vector<std::pair<std::string, Power>> powers) {
  auto t = f.t(name, base, {"powers"});
  t->tower->type = type;
  t->tower->level = 1;
  t->tower->price = 230;
  t->info->portrait = tower_portrait(portrait);
  t->info->enc_icon = enc_icon;
  Powers& p = *t->powers;
  // The template copied from the base may bring powers of its own, so the map is emptied before
  // this tower's are put in. A key given twice in the list would keep the later record.
  p.clear();
  // The list was taken by value, so moving its records out doesn't touch the caller's. The keys
  // matter beyond this map: the soldiers' power records and the power_name fields use the same
  // strings, and a key renamed in one place has to be renamed in the others.
  for (auto& [key, value] : powers) p[key] = std::move(value);
  return t;
}

// A thrower or crossbowman facing its target, with the named groups looking up or down.
Sprite& facing_shooter(File& f, const EntityPtr& t, int i, const char* prefix, Point offset,
                       const std::vector<const char*>& groups) {
  Sprite& s = animated_at(f, t, i, prefix, "idleDown", offset);
  AngleSets sets;
  for (const char* g : groups) {
    std::string up = g, down = g;
    // The shoot group is the exception whose animation names can't be derived from its own; the
    // branch below builds the names of the other groups by rule.
    if (up == "shoot") {
      up = "shootingUp";
      down = "shootingDown";
    } else {
      // multishot_start -> multishotStartUp / multishotStartDown; idle -> idleUp / idleDown
      std::string camel;
      // Set by an underscore and used up by the next character. In multishot_start the underscore
      // is dropped and the s after it becomes S, which gives multishotStart before the suffix is
      // added.
      bool upper = false;
      for (char c : std::string(g)) {
        if (c == '_') {
          upper = true;
          continue;
        }
        // The shift works for lower-case ASCII letters, so a group name needs one of those after
        // an underscore; a digit or capital there would turn into some other character.
        camel += upper ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
      }
      up = camel + "Up";
      down = camel + "Down";
    }
    // The pair is ordered, up first and down second. Swapping the two would make the shooter look
    // away from its target.
    sets[g] = {up, down};
  }
  s.angles = std::move(sets);
  return s;
}

// The totems' pulsing ring (sprite 1), looping once a second.
void ring_tween(File& f, const EntityPtr& t) {
  // Both props aim at sprite 1, so a template that calls this must keep its ring there. They also
  // share a span of 30 frames, which keeps growth and fade in step from loop to loop.
  TweenProp& scale = f.add_prop(t);
  scale.name = "scale";
  scale.sprite_id = {1};
  scale.loop = true;
  scale.keys = {key(0, v(0.64, 0.64)), key(fts(15), v(1, 1)), key(fts(30), v(1.6, 1.6))};
  TweenProp& alpha = f.add_prop(t);
  alpha.name = "alpha";
  alpha.sprite_id = {1};
  alpha.loop = true;
  // The ring brightens from 50 to 255 by frame 10, holds until frame 20 and is gone at frame 30.
  // Ending on 0 hides the jump from scale 1.6 back to 0.64 when the loop restarts.
  alpha.keys = {key(0, 50), key(fts(10), 255), key(fts(20), 255), key(fts(30), 0)};
  t->tween->remove = false;
}

// Fills in what the ranged attacks of both towers have in common; shoot time, start offsets and
// animation are left for the caller. A bans value of 0 excludes no kind of target.
Attack bullet(File& f, const char* name, double cooldown, uint32_t bans) {
  Attack a = f.attack("bullet_attack");
  a.bullet = name;
  a.cooldown = cooldown;
  a.vis_flags = F_RANGED;
  a.vis_bans = bans;
  return a;
}

// ---- totem ----------------------------------------------------------------------------------

// A totem's modifier: its script's insert and remove, following its target, and a looping
// sprite named by the target's size.
Sprite& totem_mod(const EntityPtr& m, const char* script, const char* prefix) {
  // The bind covers insert and remove; update is assigned separately because it comes from a
  // different script, the shared one that tracks the target.
  bind(*m->main_script, script, INSERT | REMOVE);
  m->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");
  Sprite& s = sprite(m);
  s.prefix = prefix;
  // One name per target size, smallest first; the two larger sizes share the big animation.
  s.size_names = std::vector<std::string>{"small", "big", "big"};
  s.name = "small";
  s.loop = true;
  return s;
}

// The tower refers to its axe, totems and modifiers by template name, so those strings must match
// the names registered further down. The order of registration matters in one place:
// totem_weakness is a copy of totem_silence and has to come after it is complete.
void register_totem(File& f) {
  auto t =
      advanced(f, "tower_totem", "tower_archer_1", "totem", 10, 18,
               {{"weakness", power(250, 200, 30)}, {"silence", power(150, 150, 31, "SPIRITS")}});
  t->info->fn = InfoFn::named("scripts.tower_common.get_info");
  // Drops the update taken over from the archer tower before the totem's own scripts are bound.
  // The other way round, this line would erase the new update.
  t->main_script->update = {};
  bind(*t->main_script, "scripts.tower_totem", INSERT | UPDATE);
  t->sound_events->insert = {"TotemTauntReady"};
  t->attacks->range = 179.2;
  {
    Attack axe = bullet(f, "axe_totem", 0.8, 0);
    axe.shoot_time = fts(8);
    // Two starting points at x -12 and 12, close to the two throwers at x -10 and 10, so an axe
    // appears at the side that throws it.
    axe.bullet_start_offset = std::vector<Point>{v(-12, 72), v(12, 72)};
    axe.animation = "shoot";
    // These two attacks name auras as their bullet, so what they launch is a totem standing on the
    // ground. Silence bans bosses here and again in its aura; weakness may be aimed at them, and
    // its aura bans nothing.
    t->attacks->list = {axe, bullet(f, "totem_weakness", 10, F_CLIFF),
                        bullet(f, "totem_silence", 8, F_CLIFF | F_BOSS)};
  }
  // The archer's pictures go first because the new ones are placed by index from 1 up.
  t->render->sprites.clear();
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 6)).z = Z_TOWER_BASES;
  still_at(f, t, 2, "TotemTower", v(0, 37));
  facing_shooter(f, t, 3, "shootertotem", v(-10, 58), {"idle", "shoot"});
  facing_shooter(f, t, 4, "shootertotem", v(10, 58), {"idle", "shoot"});
  animated_at(f, t, 5, "totem_fire", "idle", v(-25, 10));
  animated_at(f, t, 6, "totem_fire", "idle", v(25, 10));
  for (const auto& [i, name, y] :
       {std::tuple{7, "totem_eyes_lower", 17.0}, std::tuple{8, "totem_eyes_upper", 41.0}}) {
    Sprite& eyes = animated_at(f, t, i, name, "idle", v(0, y));
    eyes.hidden = true;
    eyes.loop = false;
  }

  auto axe = f.t("axe_totem", "arrow");
  still(axe, "TotemAxe_0001");
  axe->bullet->damage_min = 25;
  axe->bullet->damage_max = 40;
  // Thirty degrees a frame, converted to radians a second: times FPS for the second, times pi /
  // 180 for the unit.
  axe->bullet->rotation_speed = 30 * FPS * M_PI / 180;
  axe->bullet->miss_decal = "TotemAxe_0002";
  axe->bullet->pop = std::vector<std::string>{"pop_thunk"};
  // A chance of 1 takes luck out of it, so the kill condition on the next line alone decides
  // whether the pop shows.
  axe->bullet->pop_chance = 1;
  axe->bullet->pop_conds = DR_KILL;
  axe->sound_events->insert = {"AxeSound"};

  auto silence = f.t("totem_silence", "aura", {"render", "tween"});
  {
    Aura& a = *silence->aura;
    a.mod = "mod_silence_totem";
    // The cycle of 0.3 s is well below the 1 s that mod_silence_totem lasts and the 1.5 s of
    // mod_weakness_totem, so the effect can't run out between two cycles.
    a.cycle_time = 0.3;
    a.duration = 2;
    a.duration_inc = 2;
    a.radius = 76.8;
    a.vis_bans = F_BOSS;
    a.vis_flags = F_MOD;
  }
  silence->main_script->update = ScriptUpdateFn::named("scripts.aura_totem.update");
  silence->sound_events->insert = {"TotemSpirits"};
  silence->render->sprites.clear();
  {
    Sprite& ring = still_at(f, silence, 1, "TotemTower_GroundEffect-Violet_0002", v(0, 0));
    // Scale and alpha start on the first keys of ring_tween, 0.64 and 50, so the ring doesn't jump
    // when the tween takes over. Change them together with those keys.
    ring.scale = v(0.64, 0.64);
    ring.alpha = 50;
    ring.z = Z_DECALS;
    still_at(f, silence, 2, "TotemTower_GroundEffect-Violet_0001", v(0, 0)).z = Z_DECALS;
    Sprite& totem = animated_at(f, silence, 3, "totem_violet", "start", v(0, 0));
    totem.loop = false;
    totem.anchor = v(0.5, 0.11);
  }
  silence->tween->props.clear();
  ring_tween(f, silence);

  // The copy brings along the script, radius, cycle time and pulsing ring of the silence totem;
  // the lines below replace what differs. A later change to totem_silence therefore reaches this
  // totem too.
  auto weakness = f.t("totem_weakness", "totem_silence");
  weakness->aura->mod = "mod_weakness_totem";
  // With a base of 0 the length rests entirely on duration_inc, whereas silence has 2 s of its own
  // to add to.
  weakness->aura->duration = 0;
  weakness->aura->duration_inc = 3;
  weakness->aura->vis_bans = 0;
  still(weakness, "TotemTower_GroundEffect-Red_0002", 1);
  still(weakness, "TotemTower_GroundEffect-Red_0001", 2);
  sprite(weakness, 3).prefix = "totem_red";
  sprite(weakness, 3).anchor = v(0.45, 0.17);
  weakness->sound_events->insert = {"TotemWeakness"};

  auto mod_silence = f.t("mod_silence_totem", "modifier", {"render"});
  {
    Modifier& m = *mod_silence->modifier;
    m.duration = 1;
    // These are the modifiers that silence shuts out by template name; remove_banned extends the
    // ban to ones the target already carries.
    m.bans = std::vector<std::string>{"mod_shaman_armor", "mod_shaman_magic_armor",
                                      "mod_shaman_priest_heal", "mod_xerxes_invisibility"};
    m.remove_banned = true;
  }
  totem_mod(mod_silence, "scripts.mod_silence", "silence").draw_order = 2;

  auto mod_weakness = f.t("mod_weakness_totem", "modifier", {"render", "factors_mod"});
  // The two factors work in opposite directions on the target: 100 damage dealt to it counts as
  // 140, and 20 damage dealt by it counts as 10.
  mod_weakness->get<FactorsMod>()->received_damage_factor = 1.4;
  mod_weakness->get<FactorsMod>()->inflicted_damage_factor = 0.5;
  mod_weakness->modifier->duration = 1.5;
  mod_weakness->modifier->resets_same = false;
  mod_weakness->modifier->use_mod_offset = false;
  // The helper hands back its sprite so that each modifier can choose its layer: weakness lies on
  // the ground among the decals, while silence sets a draw order instead.
  totem_mod(mod_weakness, "scripts.mod_damage_factors", "weakness").z = Z_DECALS;
}

// ---- crossbow -------------------------------------------------------------------------------

void register_crossbow(File& f) {
  auto t = advanced(
      f, "tower_crossbow", "tower_archer_1", "crossbow", 9, 17,
      {{"multishot", power(250, 150, 28, "BARRAGE")}, {"eagle", power(200, 200, 29, "FALCONER")}});
  // The crossbow component holds the list of excluded towers filled below, so it must be added
  // before that get.
  f.add(t, {"crossbow"});
  t->info->fn = InfoFn::named("scripts.tower_common.get_info");
  t->main_script->update = {};
  bind(*t->main_script, "scripts.tower_crossbow", INSERT | UPDATE | REMOVE);
  t->sound_events->insert = {"CrossbowTauntReady"};
  t->attacks->range = 198.4;
  {
    const std::vector<Point> offsets{v(-11, 60), v(11, 60)};
    Attack arrow = bullet(f, "arrow_crossbow", 0.5, 0);
    arrow.shoot_time = fts(8);
    arrow.bullet_start_offset = offsets;
    Attack barrage = bullet(f, "multishot_crossbow", 5, 0);
    barrage.shoot_time = fts(1);
    barrage.bullet_start_offset = offsets;
    // This attack applies a modifier instead of firing a bullet. It has its own reach of 128,
    // growing by 32 with the power, separate from the 198.4 at which the tower shoots.
    Attack eagle = f.attack("mod_attack");
    eagle.mod = "mod_crossbow_eagle";
    eagle.cooldown = 0.5;
    eagle.max_range = 128;
    eagle.range_inc = 32;
    t->attacks->list = {arrow, barrage, eagle};
  }
  // The barracks line, listed template by template. Matching is by name, so another tower of that
  // line isn't covered until it is added here.
  t->get<Crossbow>()->excluded_templates = {"tower_barrack_1", "tower_barrack_2", "tower_barrack_3",
                                            "tower_assassin", "tower_templar"};
  t->render->sprites.clear();
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 7)).z = Z_TOWER_BASES;
  still_at(f, t, 2, "CossbowHunter_tower", v(0, 33));
  const std::vector<const char*> groups{"idle", "shoot", "multishot_start", "multishot_loop",
                                        "multishot_end"};
  facing_shooter(f, t, 3, "shootercrossbow", v(-9, 58), groups);
  facing_shooter(f, t, 4, "shootercrossbow", v(12, 58), groups);
  {
    Sprite& eagle = animated_at(f, t, 5, "crossbow_eagle", "idle", v(2, 53));
    eagle.hidden = true;
    eagle.draw_order = 6;
  }

  auto arrow = f.t("arrow_crossbow", "arrow");
  arrow->bullet->flight_time = fts(16);
  arrow->bullet->damage_min = 15;
  arrow->bullet->damage_max = 23;
  arrow->bullet->pop = std::vector<std::string>{"pop_shunt_violet"};
  arrow->bullet->pop_chance = 1;
  arrow->bullet->pop_conds = DR_KILL;

  auto bolt = f.t("multishot_crossbow", "shotgun");
  {
    Bullet& b = *bolt->bullet;
    b.damage_type = DAMAGE_PHYSICAL;
    // Equal limits leave no spread, so a bolt flies at 20 units a frame, expressed per second.
    b.min_speed = 20 * FPS;
    b.max_speed = 20 * FPS;
    b.damage_min = 30;
    b.damage_max = 40;
    b.hide_radius = 12;
    b.hit_blood_fx = "fx_blood_splat";
    b.miss_fx = "fx_smoke_bullet";
    b.miss_fx_water = "fx_splash_small";
  }
  still(bolt, "proy_crossbow_special");
  bolt->sound_events->insert = {"ArrowSound"};

  auto buff = f.t("mod_crossbow_eagle", "modifier", {"render", "tween", "factors_mod"});
  buff->get<FactorsMod>()->range_factor = 1.05;
  buff->get<FactorsMod>()->range_factor_inc = 0.05;
  bind(*buff->main_script, "scripts.mod_crossbow_eagle", INSERT | REMOVE);
  buff->render->sprites.clear();
  {
    Sprite& plate = still_at(f, buff, 1, "CossbowHunter_towerBuff", v(0, 0));
    plate.anchor.y = 0.21;
    // One step above the tower bases, so the plate isn't hidden by the terrain sprite that towers
    // draw on that layer.
    plate.z = Z_TOWER_BASES + 1;
    // The plate is sprite 1, so the five birds take 2 to 6 along an arc that dips in the middle.
    // The pulse below targets sprite 1 and leaves them still.
    int i = 2;
    for (Point o : {v(-36, 18), v(-18, 8), v(0, 3), v(19, 8), v(37, 18)}) {
      animated_at(f, buff, i++, "crossbow_eagle_buff", "idle", o).anchor.y = 0.21;
    }
    TweenProp& pulse = f.add_prop(buff);
    pulse.name = "scale";
    pulse.sprite_id = {1};
    pulse.loop = true;
    pulse.keys = {key(0, v(1, 1)), key(0.5, v(0.9, 0.9)), key(1, v(1, 1))};
    buff->tween->remove = false;
  }

  auto preview = f.t("decal_crossbow_eagle_preview", "decal_tween");
  still(preview, "CrossbowHunterDecalDotted");
  sprite(preview).anchor = v(0.5, 0.32);
  sprite(preview).offset = v(0, 0);
  preview->tween->remove = false;
  // Removes the keys that came with decal_tween, so the endless pulse is the one thing the tween
  // does.
  preview->tween->props.clear();
  {
    TweenProp& pulse = f.add_prop(preview);
    pulse.name = "scale";
    pulse.loop = true;
    pulse.keys = {key(0, v(1, 1)), key(0.25, v(1.15, 1.15)), key(0.5, v(1, 1))};
  }
}

// ---- templar and assassin -------------------------------------------------------------------

// Level 1 of the barracks line with another soldier, rally range, body and door.
EntityPtr barracks(File& f, const char* name, const char* type, int portrait, int enc_icon,
                   std::vector<std::pair<std::string, Power>> powers, const char* soldier,
                   const char* body, const char* door, double y, const char* taunt) {
  // Unlike the shooter towers, this one keeps the sprites of tower_barrack_1 and edits them by
  // index: 1 is the terrain, 2 the body, 3 the door. Reordering them in the base template would
  // put these pictures on the wrong parts. Body and door share y so that the door stays in its
  // frame.
  auto t = advanced(f, name, "tower_barrack_1", type, portrait, enc_icon, std::move(powers));
  t->barrack->soldier_type = soldier;
  t->barrack->rally_range = 147.2;
  sprite(t, 1).offset = v(0, 8);
  sprite(t, 1).name = "terrain_specials_%04i";
  still(t, body, 2).offset = v(0, y);
  sprite(t, 3).prefix = door;
  sprite(t, 3).offset = v(0, y);
  // One taunt name serves two events: TemplarTaunt gives TemplarTauntReady when the tower is built
  // and is used as it is when the rally point changes.
  t->sound_events->insert = {fmt::sprintf("%sReady", taunt)};
  t->sound_events->change_rally_point = {taunt};
  return t;
}

// A barracks soldier of the advanced towers, with the power records its tower copies levels to.
EntityPtr soldier(File& f, const char* name, std::vector<const char*> powers, double hp,
                  double armor, double dead_lifetime, double regen, const char* prefix,
                  int portrait, const char* random_names) {
  auto s = f.t(name, "soldier_militia", {"powers"});
  s->powers->clear();
  // These records carry no prices, since buying happens at the tower. Their keys must equal the
  // tower's, or a bought level finds no record here.
  for (const char* p : powers) (*s->powers)[p] = Power{};
  s->health->hp_max = hp;
  s->health->armor = armor;
  s->health->dead_lifetime = dead_lifetime;
  s->regen->health = regen;
  s->motion->max_speed = 75;
  s->melee->range = 64;
  sprite(s).prefix = prefix;
  sprite(s).anchor.y = 0.19;
  s->unit->mod_offset = v(0, 15.02);
  s->info->portrait = fmt::sprintf(
      IS_PHONE_OR_TABLET ? "portraits_sc_%04i" : "info_portraits_soldiers_%04i", portrait);
  s->info->random_name_format = random_names;
  s->info->random_name_count = 20;
  return s;
}

void register_templar(File& f) {
  auto t = barracks(f, "tower_templar", "templar", 7, 19,
                    {{"holygrail", power(250, 150, 25, "HOLY")},
                     {"extralife", power(200, 200, 27, "TOUGHNESS")},
                     {"blood", power(250, 150, 26, "ARTERIAL")}},
                    "soldier_templar", "tower_templars_layer1_0001", "towertemplar_door", 34,
                    "TemplarTaunt");
  animated_at(f, t, 4, "towertemplar_fire", "idle", v(-17, 19));
  // The small offset keeps the two fires from flickering in step.
  animated_at(f, t, 5, "towertemplar_fire", "idle", v(18, 19)).time_offset = 0.08;

  auto s = soldier(f, "soldier_templar", {"holygrail", "extralife", "blood"}, 250, 0.4, 15, 25,
                   "soldiertemplar", 4, "SOLDIER_TEMPLAR_RANDOM_%i_NAME");
  f.add(s, {"revive"});
  s->health->hp_inc = 50;
  // Ties hp_inc to the extralife power, whose levels add 50 each to the base of 250.
  s->health->power_name = "extralife";
  s->melee->cooldown = 2 + fts(13);
  s->melee->arrived_slot_animation = "attack_wait";
  {
    Attack& a = melee_attack(s);
    a.damage_min = 20;
    a.damage_max = 30;
    a.shared_cooldown = true;
    a.pop = std::vector<std::string>{"pop_sok", "pop_pow"};
    a.pop_chance = 0.1;
  }
  {
    // A copy of the basic attack as edited above, so it keeps the damage of 20 to 30 and the
    // shared cooldown. Moving it before that block would lose both.
    Attack blood = melee_attack(s);
    blood.animation = "blood";
    blood.chance = 0.1;
    blood.hit_time = fts(20);
    blood.mod = "mod_blood";
    // Clears the pops that came with the copy, so this strike doesn't show the ordinary sok and
    // pow.
    blood.pop.reset();
    blood.pop_chance.reset();
    blood.power_name = "blood";
    blood.sound_hit = "TemplarArterial";
    blood.vis_flags = F_BLOCK | F_BLOOD;
    blood.vis_bans = F_FLYING | F_CLIFF;
    // Starts switched off, since a new soldier's blood power has no level yet.
    blood.disabled = true;
    s->melee->attacks.push_back(blood);
  }
  {
    Revive& r = *s->revive;
    r.animation = "holygrail";
    r.chance = 0.1;
    r.chance_inc = 0.1;
    r.health_recover = 0.1;
    r.health_recover_inc = 0.1;
    r.hit_time = fts(10);
    r.power_name = "holygrail";
    r.sound = "TemplarHolygrail";
    r.disabled = true;
    r.remove_modifiers = true;
  }
  s->idle_flip->animations = std::vector<std::string>{"idle", "idle2"};
  s->health_bar->offset = v(0, 32.02);
  s->unit->marker_offset = v(0, -0.98);
}

void register_assassin(File& f) {
  barracks(f, "tower_assassin", "assassin", 8, 20,
           {{"sneak", power(225, 150, 24)},
            {"pickpocket", power(100, 100, 22, "PICK", 2)},
            {"counter", power(150, 100, 23)}},
           "soldier_assassin", "tower_assasins_layer1_0005", "towerassassin_door", 30,
           "AssassinTaunt");

  auto s = soldier(f, "soldier_assassin", {"sneak", "pickpocket", "counter"}, 200, 0, 10, 40,
                   "soldierassassin", 5, "SOLDIER_ASSASSIN_RANDOM_%i_NAME");
  f.add(s, {"dodge", "cloak", "pickpocket"});
  // One value for the soldier's forced cooldown and for the cooldowns of its basic attack: 0.6 s
  // plus 13 frames, about 1.03 s at 30 frames a second.
  const double cooldown = 0.6 + fts(13);
  s->melee->forced_cooldown = cooldown;
  {
    Attack& a = melee_attack(s);
    a.damage_min = 10;
    a.damage_max = 14;
    a.cooldown = cooldown;
    a.forced_cooldown = cooldown;
    a.pop = std::vector<std::string>{"pop_sok", "pop_pow"};
    a.pop_chance = 0.1;
  }
  Attack sneak = melee_attack(s);
  sneak.animation = "sneak";
  sneak.chance = 0.05;
  sneak.chance_inc = 0.05;
  sneak.cooldown = 0.6 + fts(24);
  sneak.damage_min = 10;
  sneak.damage_max = 30;
  sneak.damage_inc = 10;
  sneak.hit_time = fts(15);
  sneak.pop.reset();
  sneak.pop_chance.reset();
  sneak.power_name = "sneak";
  sneak.sound_hit = "AssassinSneakAttack";
  sneak.vis_flags = F_BLOCK;
  sneak.vis_bans = F_FLYING | F_CLIFF;
  sneak.disabled = true;
  // Copied after sneak is complete, so it shares its animation, sound, timing, power and disabled
  // start. It differs in being rarer, killing outright and sparing bosses; the damage increase is
  // dropped because an instant kill has no use for it.
  Attack deadly = sneak;
  deadly.chance = 0.02;
  deadly.chance_inc = 0.01;
  deadly.damage_inc.reset();
  deadly.instakill = true;
  deadly.pop = std::vector<std::string>{"pop_instakill"};
  deadly.pop_chance = 1;
  deadly.vis_bans = F_FLYING | F_CLIFF | F_BOSS;
  s->melee->attacks.push_back(sneak);
  s->melee->attacks.push_back(deadly);
  {
    Dodge& d = *s->dodge;
    // Dodging isn't disabled at the start, unlike the templar's revive, so the 0.4 chance belongs
    // to the soldier itself and the counter power raises it.
    d.chance = 0.4;
    d.chance_inc = 0.1;
    d.power_name = "counter";
    d.animation = "dodge";
    // Built from the plain attack template, not copied from the soldier's own strike, so it has
    // none of that one's pops or forced cooldown. Its cooldown of 0 lets it answer a dodge at
    // once.
    Attack counter = f.attack("melee_attack");
    counter.animation = "counter";
    counter.cooldown = 0;
    counter.damage_min = 10;
    counter.damage_max = 14;
    counter.damage_inc = 10;
    counter.hit_time = fts(8);
    counter.power_name = "counter";
    d.counter_attack = counter;
  }
  s->cloak->bans = F_RANGED;
  s->cloak->alpha = 154;
  {
    Pickpocket& p = *s->pickpocket;
    p.chance = 0.1;
    p.chance_inc = 0.1;
    p.steal_min = 1;
    p.steal_max = 3;
    p.power_name = "pickpocket";
    p.fx = "fx_coin_jump";
    p.sound = "AssassinGold";
  }
  s->health_bar->offset = v(0, 32.86);
  s->unit->marker_offset = v(0, 0.02);
}

}  // namespace

void register_towers_advanced(File& f) {
  // Components must be registered before a template can name them in its list or in f.add, so this
  // call stays first.
  vh2_towers::register_components(f.E);
  register_totem(f);
  register_crossbow(f);
  register_templar(f);
  register_assassin(f);
}

}  // namespace vh2_templates
