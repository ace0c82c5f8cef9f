// The enemies of the jungle region: fifteen enemies (cannibals, hunters, four shamans, the raised
// zombie, three spiders, the gorilla, two aliens, the savage bird with and without its rider)
// and their companions: the dart and its poison, the shamans' auras and modifiers, the
// necromancer's bolt, the spider egg, the alien egg, the rider's falling corpse and its spear.
// Values are those of the phone build; hit points written as one number are scaled by the
// difficulty patch, those written per difficulty are taken as they stand.
#include "all/templates_parts.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/enemies/scripts_volcano_cannibal.h"
#include "vh2/templates.h"
#include "vh2/enemies/templates_enemy_parts.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::INSERT;
using templates::key;
using templates::prop;
using templates::REMOVE;
using templates::sprite;
using templates::still;
using templates::UPDATE;

using namespace enemy_parts;

// The shamans' and the modifiers' auras see enemies only, never heroes or bosses.
constexpr uint32_t AURA_SPARES = F_FRIEND | F_HERO | F_BOSS;

// A swimmer: its bar hidden in water, where nobody can block it (the water form's own bans).
void swimmer(File& f, const EntityPtr& e) {
  f.add(e, {"water"});
  e->water->health_bar_hidden = true;
  e->sound_events->water_splash = {"SpecialMermaid"};
}

void spider_death(const EntityPtr& e, std::optional<double> gain) {
  e->vis->bans = F_SKELETON | F_POISON;
  e->unit->blood_color = BLOOD_GREEN;
  e->unit->explode_fx = "fx_spider_explode";
  e->sound_events->death = {"DeathEplosion"};
  if (gain) e->sound_events->death_args = zcore::Value::map({{"gain", *gain}});
}

void register_cannibals(File& f) {
  // Eats the soldier it killed on land; swims where it cannot be blocked.
  auto cannibal =
      walker(f, {"enemy_cannibal", 250, 0.9, 15, "enemy_cannibal", "portraits_sc_0044", 18});
  cannibal->enemy->melee_slot = v(18, 0);
  blow(f, cannibal, 10, 20, 1, 0.4);
  swimmer(f, cannibal);
  f.add(cannibal, {"cannibalize"});
  cannibal->sound_events->more["cannibalize"] = {"CanibalEating"};
  cannibal->main_script->update = ScriptUpdateFn::named("scripts.enemy_cannibal.update");

  // Each hunter's insertion gives its darts a reach of their own.
  auto hunter = walker(f, {"enemy_hunter", 150, 1.3, 15, "enemy_hunter", "portraits_sc_0045", 19});
  hunter->enemy->melee_slot = v(18, 0);
  blow(f, hunter, 10, 20, 1, 0.4);
  shot(f, hunter, "dart", 40, 147.2, fts(22), fts(11), "shoot");
  swimmer(f, hunter);
  hunter->main_script->insert = ScriptInsertFn::named("scripts.enemy_hunter.insert");
  hunter->main_script->update = ScriptUpdateFn::named("scripts.enemy_mixed_water.update");

  // A necromancer's zombie: it rises ("raise" first) where the corpse lay and pays nothing.
  auto zombie = walker(
      f, {"enemy_cannibal_zombie", 500, 0.6, 0, "enemy_cannibal_zombie", "portraits_sc_0056", 24});
  zombie->enemy->melee_slot = v(17, 0);
  blow(f, zombie, 30, 50, 1, 0.4).sound = "CanibalZombie";
  zombie->sound_events->insert = {"CanibalZombie"};

  auto dart = f.t("dart", "arrow");
  dart->bullet->damage_min = 10;
  dart->bullet->damage_max = 20;
  dart->bullet->flight_time = fts(17);
  dart->bullet->mod = std::vector<std::string>{"mod_dart_poison"};
  dart->bullet->predict_target_pos = false;
  dart->bullet->prediction_error = false;
  dart->bullet->miss_decal = "DartDecal";
  still(dart, "Dart");

  // 3 every 0.1 s for 4 s; never lethal, refused by what bans poison.
  auto poison = f.t("mod_dart_poison", "mod_poison");
  poison->modifier->duration = 4;
  poison->dps->damage_min = 3;
  poison->dps->damage_max = 3;
}

// Priest, shield and magic shaman: a blow and one aura made at their insertion.
void register_shamans(File& f) {
  struct Shaman {
    const char* name;
    const char* portrait;
    int enc_icon;
    double armor, magic_armor;
    const char* aura;
  };
  for (const Shaman& s :
       {Shaman{"enemy_shaman_priest", "portraits_sc_0046", 20, 0, 0, "shaman_priest_aura"},
        Shaman{"enemy_shaman_shield", "portraits_sc_0047", 21, 0.8, 0, "shaman_shield_aura"},
        Shaman{"enemy_shaman_magic", "portraits_sc_0048", 22, 0, 0.9, "shaman_magic_aura"}}) {
    auto e = walker(f, {s.name, 600, 0.9, 50, s.name, s.portrait, s.enc_icon});
    e->enemy->melee_slot = v(20, 0);
    e->vis->flags |= F_SPELLCASTER;
    e->health->armor = s.armor;
    e->health->magic_armor = s.magic_armor;
    blow(f, e, 14, 26, 1, 0.4);
    f.add(e, {"auras"});
    Attack a = f.attack("aura_attack");
    a.name = s.aura;
    a.cooldown = 0;
    e->auras->list = {a};
  }

  // Every 4 s: 50 hit points once to each hurt enemy in reach (itself included), ten offered.
  auto priest = f.t("shaman_priest_aura", "aura", {"render"});
  {
    Aura& a = *priest->aura;
    a.mod = "mod_shaman_priest_heal";
    a.cycle_time = 4;
    a.duration = -1;
    a.radius = 128;
    a.targets_per_cycle = 10;
    a.requires_magic = true;
    a.track_source = true;
    a.hide_source_fx = true;
    a.vis_bans = AURA_SPARES;
    a.vis_flags = F_MOD;
  }
  templates::animation(priest, "shaman_priest_healing").loop = true;
  templates::bind(*priest->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);

  auto heal = f.t("mod_shaman_priest_heal", "modifier", {"hps", "render"});
  heal->modifier->duration = 0.8;
  heal->hps->heal_min = 50;
  heal->hps->heal_max = 50;
  heal->hps->heal_every = 9e+99;
  {
    Sprite& s = sprite(heal);
    s.prefix = "healing";
    s.size_names = std::vector<std::string>{"small", "medium", "large"};
    s.name = "small";
    s.loop = false;
  }
  templates::bind(*heal->main_script, "scripts.mod_hps", INSERT | UPDATE);

  // Every second the shield and magic shamans renew an armour raise on hunters and cannibals.
  struct Buff {
    const char* aura;
    const char* mod;
    const char* aura_sprite;
    const char* mod_sprite;
    bool magic;
  };
  for (const Buff& b :
       {Buff{"shaman_shield_aura", "mod_shaman_armor", "shaman_shield_aura", "buff_armor", false},
        Buff{"shaman_magic_aura", "mod_shaman_magic_armor", "shaman_magic_aura", "shaman_magic_mod",
             true}}) {
    auto aura = f.t(b.aura, "aura", {"render"});
    Aura& a = *aura->aura;
    a.mod = b.mod;
    a.cycle_time = 1;
    a.duration = -1;
    a.radius = 115.2;
    a.targets_per_cycle = 10;
    a.allowed_templates = std::vector<std::string>{"enemy_hunter", "enemy_cannibal"};
    a.requires_magic = true;
    a.track_source = true;
    a.vis_bans = AURA_SPARES;
    a.vis_flags = F_MOD;
    templates::animation(aura, b.aura_sprite).loop = true;
    templates::bind(*aura->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);

    auto mod = f.t(b.mod, "modifier", {"render", "armor_buff"});
    mod->modifier->duration = 1.5;
    mod->modifier->use_mod_offset = false;
    ArmorBuff& buff = *mod->armor_buff;
    buff.magic = b.magic;
    buff.max_factor = 0.8;
    buff.step_factor = 0.03;
    buff.cycle_time = 1;
    still(mod, b.mod_sprite);
    templates::bind(*mod->main_script, "scripts.mod_armor_buff", INSERT | REMOVE | UPDATE);
  }

  // The necromancer shoots bolts and raises the recent corpses of jungle warriors.
  auto necro = walker(
      f, {"enemy_shaman_necro", 800, 0.9, 50, "enemy_shaman_necro", "portraits_sc_0049", 23});
  necro->enemy->melee_slot = v(21, 0);
  necro->vis->flags |= F_SPELLCASTER;
  blow(f, necro, 15, 30, 1, 0.4);
  shot(f, necro, "bolt_shaman_necro", 25.6, 147.2, fts(58), fts(11), "shoot");
  f.add(necro, {"timed_attacks", "raise_dead"});
  {
    Attack raise = f.attack("custom_attack");
    raise.animation = "necromancer";
    raise.cast_time = fts(16);
    raise.cooldown = 1;
    raise.max_range = 179.2;
    raise.sound = "CanibalNecromancer";
    necro->timed_attacks->list = {raise};
    necro->get<RaiseDead>()->allowed_templates = {"enemy_cannibal", "enemy_hunter",
                                                  "enemy_shaman_shield", "enemy_shaman_magic",
                                                  "enemy_shaman_priest"};
  }
  necro->main_script->update = ScriptUpdateFn::named("scripts.enemy_shaman_necro.update");

  // Flies where it was aimed and hits there unless its target moved more than 50 px away.
  auto bolt = f.t("bolt_shaman_necro", "bolt_enemy");
  bolt->bullet->damage_min = 30;
  bolt->bullet->damage_max = 50;
  bolt->bullet->damage_type = DAMAGE_TRUE;
  bolt->bullet->max_speed = 450;
  bolt->bullet->max_track_distance = 50;
  bolt->bullet->align_with_trajectory = true;
  bolt->bullet->hit_fx = "fx_bolt_shaman_necro_hit";
  sprite(bolt).prefix = "bolt_shaman_necro";
  sprite(bolt).name = "flying";
  templates::animation(f.t("fx_bolt_shaman_necro_hit", "fx"), "bolt_shaman_necro_hit");
}

void register_spiders(File& f) {
  // Hatched from eggs: the same hit points on every difficulty's own entry.
  auto tiny = walker(f, {"enemy_jungle_spider_tiny", PerDifficulty::of({15, 20, 25}), 3, 0,
                         "enemy_jungle_spider_tiny", "portraits_sc_0043", std::nullopt});
  tiny->health->magic_armor = 0.5;
  tiny->enemy->melee_slot = v(20, 0);
  blow(f, tiny, 1, 5, 1, 0.4).sound_hit = "SpiderAttack";
  spider_death(tiny, 0.2);

  auto small = walker(f, {"enemy_jungle_spider_small", 100, 1.5, 8, "enemy_jungle_spider_small",
                          "portraits_sc_0041", 16});
  small->health->magic_armor = 0.65;
  small->enemy->melee_slot = v(22, 0);
  blow(f, small, 10, 20, 1, 0.4).sound_hit = "SpiderAttack";
  spider_death(small, 0.3);

  auto big = walker(f, {"enemy_jungle_spider_big", 500, 1.5, 40, "enemy_jungle_spider_big",
                        "portraits_sc_0042", 17, MEDIUM});
  big->health->magic_armor = 0.8;
  big->enemy->lives_cost = 2;
  big->enemy->melee_slot = v(24, 0);
  big->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  blow(f, big, 20, 40, 1, 0.4).sound_hit = "SpiderAttack";
  spider_death(big, std::nullopt);
  f.add(big, {"timed_attacks", "spider_eggs"});
  {
    Attack egg = f.attack("bullet_attack");
    egg.bullet = "jungle_spider_egg";
    big->timed_attacks->list = {egg};
  }
  big->main_script->update = ScriptUpdateFn::named("scripts.enemy_spider_big.update");

  // Hatches three tiny spiders on the lanes in turn, 5 nodes on, then fades out over 4 s.
  auto egg = f.t("jungle_spider_egg", "decal_scripted", {"render", "spawner", "tween"});
  {
    Spawner& sp = *egg->spawner;
    sp.entity = "enemy_jungle_spider_tiny";
    sp.count = 3;
    sp.cycle_time = 0.2;
    sp.node_offset = 5;
    sp.pos_offset = v(0, 1);
    sp.allowed_subpaths = {1, 2, 3};
    sp.random_subpath = false;
    sp.animation_start = "start";
    Sprite& s = sprite(egg);
    s.prefix = "jungle_spider_egg";
    s.name = "start";
    s.loop = false;
    s.anchor.y = 0.2;
    egg->tween->disabled = true;
    egg->tween->remove = true;
    prop(egg).keys = {key(0, 255), key(4, 0)};
  }
  egg->main_script->update = ScriptUpdateFn::named("scripts.enemies_spawner.update");
}

void register_gorilla(File& f) {
  // Smashes the ground 30 px ahead: up to ten soldiers there, never fliers.
  auto gorilla = walker(
      f, {"enemy_gorilla", 2800, 0.8, 160, "enemy_gorilla", "portraits_sc_0050", 25, MEDIUM});
  gorilla->enemy->lives_cost = 5;
  gorilla->enemy->melee_slot = v(29, 0);
  medium(gorilla);
  gorilla->vis->bans = F_EAT;
  gorilla->unit->can_explode = false;
  gorilla->sound_events->death = {"DeathBig"};
  f.add(gorilla, {"melee"});
  Attack smash = f.attack("area_attack");
  smash.cooldown = 2.5;
  smash.hit_time = 0.5;
  smash.damage_min = 40;
  smash.damage_max = 80;
  smash.damage_type = DAMAGE_PHYSICAL;
  smash.count = 10;
  smash.damage_radius = 51.2;
  smash.hit_offset = v(30, 0);
  smash.hit_fx = "fx_ground_hit";
  smash.hit_decal = "decal_ground_hit";
  smash.sound_hit = "AreaAttack";
  gorilla->melee->attacks = {smash};
}

void register_aliens(File& f) {
  // Seizes a soldier's face instead of fighting; the reaper bursts out of its victim.
  auto breeder = walker(
      f, {"enemy_alien_breeder", 140, 2.3, 5, "enemy_alien_breeder", "portraits_sc_0053", 27});
  breeder->health->magic_armor = 0.6;
  breeder->enemy->melee_slot = v(17, 0);
  breeder->vis->bans = F_SKELETON;
  breeder->unit->hide_after_death = true;
  breeder->sound_events->death = {"DeathEplosion"};
  f.add(breeder, {"track_kills", "tween", "facehug"});
  breeder->tween->disabled = true;
  breeder->tween->remove = false;
  prop(breeder).name = "offset";
  prop(breeder).keys = {key(0, v(0, 0))};
  {
    Facehug& hold = *breeder->get<Facehug>();
    hold.spawn_bans = {"soldier_sand_warrior", "soldier_death_rider",  "soldier_skeleton_knight",
                       "soldier_skeleton",     "soldier_frankenstein", "soldier_dracolich_golem"};
    hold.facehug_offsets = {{"soldier_default", v(2, -2)},      {"soldier_templar", v(2, 0)},
                            {"soldier_assassin", v(2, 0)},      {"soldier_death_rider", v(3, 16)},
                            {"soldier_frankenstein", v(0, 41)}, {"hero_default", v(0, 4)},
                            {"hero_alien", v(0, 10)},           {"hero_beastmaster", v(0, 8)},
                            {"hero_giant", v(0, 20)},           {"hero_pirate", v(0, 6)},
                            {"hero_priest", v(0, 7)},           {"hero_wizard", v(0, 6)},
                            {"hero_voodoo_witch", v(3, 4)},     {"hero_crab", v(6, 7)},
                            {"hero_minotaur", v(11, 14)},       {"hero_monk", v(0, 2)},
                            {"hero_monkey_god", v(10, 5)},      {"hero_vampiress", v(0, 20)},
                            {"hero_van_helsing", v(1, 5)}};
  }
  templates::bind(*breeder->main_script, "scripts.enemy_alien_breeder", INSERT | UPDATE);
  breeder->info->fn = InfoFn::named("scripts.enemy_alien_breeder.get_info");

  auto reaper = walker(
      f, {"enemy_alien_reaper", 500, 1, 10, "enemy_alien_reaper", "portraits_sc_0054", 28, MEDIUM});
  reaper->health->magic_armor = 0.6;
  reaper->enemy->melee_slot = v(29, 0);
  medium(reaper);
  reaper->vis->bans = F_SKELETON;
  reaper->unit->can_explode = false;
  reaper->sound_events->death = {"DeathEplosion"};
  blow(f, reaper, 30, 60, 1, 0.3);

  // Hatches three breeders whenever its stage asks; it never holds the victory back.
  auto egg = f.t("alien_egg", "decal_scripted", {"spawner", "sound_events", "alien_egg_requests"});
  {
    Spawner& sp = *egg->spawner;
    sp.entity = "enemy_alien_breeder";
    sp.count = 3;
    sp.cycle_time = 0.25;
    sp.random_subpath = true;
    sp.ni = 1;
    sp.eternal = true;
    sp.keep_gold = true;
    Sprite& s = sprite(egg);
    s.prefix = "alien_egg";
    s.name = "idle";
    s.anchor.y = 0.2;
    egg->sound_events->more["open"] = {"SpecialAlienEggOpen"};
    egg->sound_events->more["destroy"] = {"SpecialAlienEggOpen"};
  }
  egg->main_script->update = ScriptUpdateFn::named("scripts.alien_egg.update");
}

void register_birds(File& f) {
  auto bird = walker(f, {"enemy_savage_bird", 150, 2, 15, "enemy_savage_bird", "portraits_sc_0052",
                         std::nullopt, FLIER});
  flier(f, bird);
  bird->vis->flags = F_ENEMY | F_FLYING;
  bird->main_script->update = ScriptUpdateFn::named("scripts.enemy_passive.update");

  // When the rider dies it falls and its bird flies on without it, two nodes ahead.
  auto rider = walker(f, {"enemy_savage_bird_rider", 250, 1, 25, "enemy_savage_bird_rider",
                          "portraits_sc_0051", 26, FLIER});
  flier(f, rider);
  rider->vis->flags = F_ENEMY | F_FLYING;
  rider->unit->death_animation = "";
  rider->sound_events->death.clear();
  shot(f, rider, "savage_bird_spear", 32, 166.4, fts(41), fts(5), "shoot").sync_animation = true;
  f.add(rider, {"death_spawns"});
  rider->death_spawns->name = "enemy_savage_bird";
  rider->death_spawns->quantity = 1;
  rider->death_spawns->spread_nodes = 0;
  rider->death_spawns->concurrent_with_death = true;
  rider->death_spawns->fx = "savage_bird_rider_drop_dead";
  rider->death_spawns->fx_flip_to_source = true;

  // The falling rider: a corpse from its first tick, gone 2 s later, raisable meanwhile.
  auto corpse =
      f.t("savage_bird_rider_drop_dead", "decal",
          {"enemy", "health", "vis", "unit", "heading", "nav_path", "motion", "sound_events"});
  corpse->health->hp = 0;
  corpse->health->dead_lifetime = 2;
  corpse->enemy->necromancer_offset = v(-25, 14);
  templates::animation(corpse, "savage_bird_rider_drop_dead").loop = false;
  corpse->sound_events->insert = {"DeathHuman"};

  auto spear = f.t("savage_bird_spear", "arrow");
  spear->bullet->damage_min = 40;
  spear->bullet->damage_max = 80;
  spear->bullet->flight_time = fts(18);
  spear->bullet->predict_target_pos = false;
  spear->bullet->prediction_error = false;
  spear->bullet->miss_decal = "decal_spear";
  still(spear, "spear");
}

}  // namespace

void register_enemies_jungle(File& f) {
  vh2_scripts::register_jungle_components(f.E);
  vh2_scripts::register_volcano_components(f.E);
  register_cannibals(f);
  register_shamans(f);
  register_spiders(f);
  register_gorilla(f);
  register_aliens(f);
  register_birds(f);
}

}  // namespace vh2_templates
