/*
 * Turns battle signals into counting and awarding calls on the achievements module.
 * register_handlers stores the module in A and connects the handler table; from then on the
 * signals drive everything, and the handlers use A without testing it. Most handlers filter an
 * event by template, component or level and then report an amount, a highest value or a flag. Some
 * counts record failures instead: the kill and goal handlers raise them with a plain inc, and
 * h_game_victory gives the award when they are still zero. Victory also combines the saved slot
 * with the result just won to judge stars and campaign completion.
 */
#include "vh2/achievement_triggers.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "all/components/all.h"
#include "all/entity.h"
#include "all/storage.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "vh2/game_settings.h"

AchievementTriggers achievements_handlers;

namespace {

zcore::Logger& log_ = zcore::log::root().child("achievements_handlers");

// The damage record of a damage entity.
const Damage* damage_of(const EntityPtr& d) {
  // Null stands both for a missing entity and for one without a damage component; source_of
  // accepts it, so the two calls chain without a test between them.
  return d ? d->damage.get() : nullptr;
}

// Exact template match that is false for a null entity, so callers can pass an unchecked get().
bool is(const Entity* e, std::string_view tpl) {
  return e && e->template_name == tpl;
}

// The damage's source while it is still among the battle's entities.
const Entity* source_of(const Damage* d, Store* store) {
  // An id can outlast its entity. A source that has already left the battle gives null, and the
  // achievements that depend on it do not count that event.
  if (!d || !d->source_id || !store) return nullptr;
  auto it = store->entities.find(*d->source_id);
  return it == store->entities.end() ? nullptr : it->second.get();
}

// `aura_applied` of the phantom warrior: a declared field when the entity has it, else the
// bag of fields named by data.
bool aura_applied(const Entity& e) {
  Entity& m = const_cast<Entity&>(e);
  std::string err;
  // A declared field decides even when its value is false; the bag is read only when the lookup
  // yields nothing. The error text is dropped because a missing field is a normal case here.
  if (std::optional<zcore::Value> v = refl::get(refl::cursor(&m), "aura_applied", &err)) {
    return v->truthy();
  }
  return e.vars.value["aura_applied"].truthy();
}

// Gives each tower its own power of two, so a set of towers fits in one integer: archer 1 and mage
// 8 combine to 9, and a second archer adds no new bit.
struct TowerBit {
  std::string_view tower;
  long long bit;
};
// The bits must stay distinct; the four together make 15.
constexpr std::array<TowerBit, 4> LEVEL3_TOWERS = {{
    {"tower_archer_3", 1},
    {"tower_barrack_3", 2},
    {"tower_engineer_3", 4},
    {"tower_mage_3", 8},
}};
// Numbered independently of the level 3 table, since the two feed different achievements; the
// eight bits together make 255.
constexpr std::array<TowerBit, 8> LEVEL4_TOWERS = {{
    {"tower_archmage", 1},
    {"tower_assassin", 2},
    {"tower_crossbow", 4},
    {"tower_dwaarp", 8},
    {"tower_mech", 16},
    {"tower_necromancer", 32},
    {"tower_templar", 64},
    {"tower_totem", 128},
}};

// Templated on the size so that both tables share one lookup. A tower outside the table gives no
// value, which callers use to skip the flag call.
template <size_t N>
std::optional<long long> bit_of(const std::array<TowerBit, N>& table, const Entity* e) {
  if (!e) return std::nullopt;
  for (const TowerBit& t : table) {
    if (e->template_name == t.tower) return t.bit;
  }
  return std::nullopt;
}

}  // namespace

void AchievementTriggers::register_handlers(Achievements& a) {
  A = &a;
  // Binds each member function to this object, so the object must live as long as the table stays
  // registered.
  auto h = [this](auto fn) { return signals::method(this, fn); };
  using T = AchievementTriggers;
  handlers_ = {
      {SGN_BOSS_KILLED, h(&T::h_boss_killed)},
      {SGN_COUNT_GROUP_CHANGED, h(&T::h_count_group_changed)},
      {SGN_EARLY_WAVE_CALLED, h(&T::h_early_wave_called)},
      {SGN_ENTITY_DAMAGED, h(&T::h_entity_damaged)},
      {SGN_ENTITY_HEALED, h(&T::h_entity_healed)},
      {SGN_ENTITY_KILLED, h(&T::h_entity_killed)},
      {SGN_ENTITY_REVIVED, h(&T::h_entity_revived)},
      {SGN_GAME_VICTORY, h(&T::h_game_victory)},
      {SGN_HEALTH_REGEN, h(&T::h_health_regen)},
      {SGN_HERO_LEVEL_INCREASED, h(&T::h_hero_level_increased)},
      {SGN_MOD_APPLIED, h(&T::h_mod_applied)},
      {SGN_NEXT_WAVE_READY, h(&T::h_next_wave_ready)},
      {SGN_NEXT_WAVE_SENT, h(&T::h_next_wave_sent)},
      {SGN_NOTIFICATION_SHOWN, h(&T::h_notification_shown)},
      {SGN_POWER_USED, h(&T::h_power_used)},
      {SGN_RALLY_POINT_CHANGED, h(&T::h_rally_point_changed)},
      {SGN_SOLDIER_ATTACK, h(&T::h_soldier_attack)},
      {SGN_SOLDIER_DODGE, h(&T::h_soldier_dodge)},
      {SGN_SOLDIER_PICKPOCKET, h(&T::h_soldier_pickpocket)},
      {SGN_TOWER_REMOVED, h(&T::h_tower_removed)},
      {SGN_TOWER_SPAWN, h(&T::h_tower_spawn)},
      {SGN_TOWER_UPGRADED, h(&T::h_tower_upgraded)},
      {SGN_MOON_CHANGED, h(&T::h_moon_changed)},
      {SGN_ENEMY_REACHED_GOAL, h(&T::h_enemy_reached_goal)},
      // Not a counting signal: a new battle forgets a moon phase begun in the last one.
      {SGN_GAME_START, h(&T::h_game_start)},
  };
  // Comes after A is set, because a handler that ran earlier would go through a null module.
  handlers_.register_all();
}

// ---------------------------------------------------------------------------------------------
// Single conditions

void AchievementTriggers::h_boss_killed(const EntityPtr& boss) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> bosses = {{
      {"eb_efreeti", "GENIEINABOTTLE"},
      {"eb_gorilla", "KONGICIDE"},
      {"eb_umbra", "YOUSHALLNOTPASS"},
      {"eb_leviathan", "SQUIDINITSINK"},
      {"eb_dracula", "DEAD_AND_LOVING_IT"},
      {"eb_saurian_king", "LIZARD_KING"},
  }};
  for (const auto& [tpl, name] : bosses) {
    // Awarded outright, with no count kept. The templates are distinct, so at most one row
    // matches, and a boss outside the table awards nothing.
    if (is(boss.get(), tpl)) A->got(name);
  }
}

void AchievementTriggers::h_count_group_changed(const EntityPtr& e, int count, int change) {
  // Only growth of the "skeletons" group matters; a change of zero or less is a loss and cannot
  // set a new high.
  if (!e || !e->count_group || e->count_group->name != "skeletons" || !(change > 0)) {
    return;
  }
  Store* store = A->store();
  auto living_skeleton = [](const EntityPtr& s) {
    return (is(s.get(), "soldier_skeleton") || is(s.get(), "soldier_skeleton_knight")) &&
           utils::is_alive(s);
  };
  int living = 0;
  // Set when the queue already holds this skeleton, so that it is not added again after the loops:
  // 3 living in the battle and 2 queued, this one included, report 5.
  bool counted = false;
  if (store) {
    for (const auto& [id, s] : store->entities) {
      if (living_skeleton(s)) ++living;
    }
    // Skeletons raised in the same tick are still queued, this one among them.
    for (const EntityPtr& s : store->pending_inserts) {
      if (!s || !living_skeleton(s)) continue;
      ++living;
      counted = counted || s == e;
    }
  }
  if (!counted && utils::is_alive(e)) ++living;
  A->high_check("NECROPOLIS", living);
}

void AchievementTriggers::h_early_wave_called() {
  std::optional<Achievements::Count> c = A->inc("FEARLESS", 1);
  Store* store = A->store();
  // The test is for equality: with 15 wave groups the award falls when the count is exactly 14. A
  // battle of a single group cannot award it.
  if (c && store && store->wave_group_total > 1 && c->value == store->wave_group_total - 1) {
    A->got("FEARLESS");
  }
  // Closes the lap that h_next_wave_ready opened when the group became ready, so the two handlers
  // must keep using the same name.
  A->lap_check("IMPATIENT");
  A->inc_check("DARING", 1);
}

void AchievementTriggers::h_entity_damaged(const EntityPtr& target, const EntityPtr& damage) {
  const Damage* d = damage_of(damage);
  // Adds the damage dealt, not one per hit: blasts of 40 and 25 add 65. A match also proves d is
  // not null, since source_of returns null for a null record.
  if (is(source_of(d, A->store()), "bolt_blast")) A->inc_check("OVERCHARGED", d->value);
}

void AchievementTriggers::h_entity_healed(const EntityPtr& source, const EntityPtr& unit) {
  if (is(unit.get(), "soldier_dwarf") && unit->health) {
    // The signal carries no amount, so the figure is read from the unit's own health; an absent
    // one counts as 0.
    A->high_check("OAKENSHIELD", unit->health->hp_healed.value_or(0));
  }
}

void AchievementTriggers::h_entity_revived(const EntityPtr& soldier, int revive_count) {
  if (is(soldier.get(), "soldier_templar")) A->high_check("HIGHLANDER", revive_count);
}

void AchievementTriggers::h_health_regen(const EntityPtr& soldier, double amount) {
  // Adds the amount regenerated rather than one per event, for any entity with a soldier
  // component, heroes that have one included.
  if (soldier && soldier->soldier) A->inc_check("DIE_HARD", amount);
}

void AchievementTriggers::h_hero_level_increased(const EntityPtr& hero) {
  // Given before the null test because it needs nothing from the hero; the two below need its
  // level.
  A->got("HEROLEVELUP");
  if (hero && hero->hero) {
    A->high_check("HERO_OF_THE_DAY", hero->hero->level);
    A->high_check("LEGENDARY", hero->hero->level);
  }
}

void AchievementTriggers::h_next_wave_ready(const std::shared_ptr<WaveGroup>& group) {
  // The first group starts no lap.
  if (group && group->group_idx > 1) A->lap_start("IMPATIENT");
}

void AchievementTriggers::h_next_wave_sent() {
  Store* store = A->store();
  if (store && store->level_idx == 82) A->inc_check("COME_ON_YOU_APES", 1);
}

void AchievementTriggers::h_notification_shown(const zcore::Value& record) {
  // The pages of new enemies carry the template "enemy".
  if (record["template"].string_or("") == "enemy") A->inc_check("WHATS_THAT", 1);
}

void AchievementTriggers::h_power_used(int power) {
  if (power == 1) A->inc_check("ARMAGGEDON", 1);
}

void AchievementTriggers::h_rally_point_changed() {
  A->inc_check("TACTICIAN", 1);
}

void AchievementTriggers::h_soldier_attack(Entity* soldier, Attack* attack,
                                           const zcore::Value& signal) {
  // Testing have first spares the string comparison once the achievement is earned.
  if (!A->have("TWISTANDSHOUT") && signal.string_or("") == "whirlwind") {
    A->inc_check("TWISTANDSHOUT", 1);
  }
}

void AchievementTriggers::h_soldier_dodge() {
  A->inc_check("DODGETHIS", 1);
}

void AchievementTriggers::h_soldier_pickpocket(Entity* soldier, int gold) {
  if (is(soldier, "soldier_assassin")) A->inc_check("ALIBABA", gold);
}

void AchievementTriggers::h_tower_removed() {}

void AchievementTriggers::h_tower_spawn(const EntityPtr& tower, const EntityPtr& spawned) {
  if (spawned && spawned->soldier) A->inc_check("GI_JOE", 1);
  // The type is optional and is searched for the text at any position, not only at its start.
  if (!A->have("MONEYTALKS") && tower && tower->tower && tower->tower->type &&
      tower->tower->type->find("mercenaries_") != std::string::npos) {
    A->inc_check("MONEYTALKS", 1);
  }
}

void AchievementTriggers::h_enemy_reached_goal(const EntityPtr& enemy) {
  // Counts a failure, hence inc without a check: h_game_victory awards this name only while the
  // count is zero.
  if (is(enemy.get(), "enemy_ghost")) A->inc("GHOSTBUSTERS", 1);
}

void AchievementTriggers::h_game_start() {
  _moon_start_lives.reset();
}

void AchievementTriggers::h_moon_changed(bool active, Store* store) {
  if (!store) store = A->store();
  if (!store) return;
  if (active) {
    _moon_start_lives = store->lives;
    return;
  }
  // A phase that never began in this battle (the moon's approach cut short, or a phase of an
  // earlier battle) has nothing to compare with.
  std::optional<int> start = std::exchange(_moon_start_lives, std::nullopt);
  // The exchange above has already emptied the stored value, so a repeated end signal cannot count
  // the same phase twice. A phase that began with 18 lives counts if it ends with 18, but not with
  // 17.
  if (start && *start == store->lives && store->lives > 0) A->inc_check("MOONWALKER", 1);
}

// ---------------------------------------------------------------------------------------------
// Kills

void AchievementTriggers::h_entity_killed(const EntityPtr& e, const EntityPtr& damage) {
  // The tests below are independent, not a chain, so one kill can raise several counts: an enemy
  // shark last on water terrain feeds JAWS, WATERWORLD and the four general kill counts.
  if (!e) return;
  Store* store = A->store();
  const std::string& tpl = e->template_name;
  if (tpl == "enemy_alien_breeder" || tpl == "enemy_alien_reaper") A->inc_check("COLONIALMARINE");
  if (tpl == "enemy_cannibal_zombie") A->inc_check("THEWALKINGDEAD");
  if (tpl == "enemy_gunboat") A->inc_check("INTHENAVY");
  if (tpl == "enemy_bluegale" && store) {
    // Killed while one of its storm clouds heals it.
    const bool healed = std::any_of(store->entities.begin(), store->entities.end(), [&](auto& kv) {
      const Entity& m = *kv.second;
      return m.template_name == "mod_bluegale_heal" && m.modifier && m.modifier->target_id == e->id;
    });
    if (healed) A->inc_check("PERFECTSTORM");
  }
  if (tpl == "enemy_deviltide_shark") A->inc_check("JAWS");
  if (e->water && e->water->last_terrain_type == TERRAIN_WATER && tpl != "enemy_cannibal" &&
      tpl != "enemy_hunter") {
    A->inc_check("WATERWORLD");
  }
  if (e->cliff && e->cliff->last_terrain_type == TERRAIN_CLIFF) A->inc_check("ISTHATWILHELM");
  if (e->enemy) {
    for (const char* n : {"FIRST_BLOOD", "BLOODLUST", "SLAYER", "MULTIKILL"}) A->inc_check(n);
  }
  // Heroes are kept out here because their deaths feed the three counts below.
  if (e->soldier && !e->hero) A->inc_check("CANNON_FODDER");
  if (e->hero) {
    // All three names count every hero death whatever the terrain; h_game_victory picks the one
    // that fits the level's style and wants it at zero.
    for (const char* n : {"SANDWARRIOR", "TARZANBOY", "CAVEMAN"}) A->inc(n, 1);
  }
  if (tpl == "enemy_phantom_warrior" && !aura_applied(*e)) A->inc_check("DEAD_PEOPLE");

  // Null when there is no damage record, no source id or no surviving source; then only the block
  // below is skipped, and the tests after it still run.
  const Entity* source = source_of(damage_of(damage), store);
  if (source) {
    const std::string& from = source->template_name;
    // Another failure count: a single soldier killed by the worm keeps h_game_victory from
    // awarding this name.
    if (e->soldier && from == "sand_worm") A->inc("MUADIB", 1);
    if (e->enemy) {
      // The source can be a projectile or a modifier rather than the unit behind it, so these
      // names must match the template that carries the damage.
      if (from == "power_fireball") A->inc_check("DEATH_FROM_ABOVE");
      if (from == "bomb_pirate_camp") A->inc_check("THEBLACKPEARL");
      if (from == "drill") A->inc_check("DEADFROMBELOW");
      if (from == "soldier_death_rider") A->inc_check("GRIMREAPER");
      if (from == "bomb_mecha" || from == "missile_mecha") A->inc_check("OPTIMUSPRIME");
      if (from == "carnivorous_plant") A->inc_check("FEEDMESEYMOUR");
      if (from == "mod_blood" || from == "mod_beastmaster_lash") A->inc_check("LETITBLEED");
    }
  }
  if (tpl == "enemy_halloween_zombie" && e->moon && e->moon->active) A->inc_check("ZOMBIE_WALK");
  // On this level the same kill has already raised COLONIALMARINE above; both counts are meant to
  // move.
  if (store && store->level_idx == 82 &&
      (tpl == "enemy_alien_reaper" || tpl == "enemy_alien_breeder")) {
    A->inc_check("WANT_PIECE_OF_ME");
  }
}

// ---------------------------------------------------------------------------------------------
// Modifiers

void AchievementTriggers::h_mod_applied(const EntityPtr& mod, const EntityPtr& target) {
  if (!mod) return;
  const std::string& tpl = mod->template_name;
  if (tpl == "mod_weakness_totem") A->inc_check("NOCOUNTRYFORWEAKMAN");
  if (tpl == "mod_silence_totem" && target) {
    static constexpr std::array<std::string_view, 8> casters = {
        "enemy_munra",        "enemy_shaman_shield", "enemy_shaman_magic", "enemy_shaman_priest",
        "enemy_shaman_necro", "enemy_darter",        "enemy_nightscale",   "enemy_savant"};
    // A silenced target outside the list is ignored; the null test on the target belongs to this
    // branch alone because the others never read it.
    if (std::find(casters.begin(), casters.end(), target->template_name) != casters.end()) {
      A->inc_check("SILENCEPLEASE");
    }
  }
  // The modifier being applied is not among the battle's entities yet: the count is of the
  // other targets.
  if (tpl == "mod_crossbow_eagle" && mod->modifier) {
    const std::optional<int> eagle = mod->modifier->source_id;
    // Restricted to modifiers from the same source, so two eagles do not add up: when one source
    // already affects two targets, applying it to a third reports 2.
    const int others = A->count_active_mods("mod_crossbow_eagle", [&](const Entity& m) {
      return m.modifier && m.modifier->source_id == eagle;
    });
    A->high_check("HAWKEYE", others);
  }
  if (tpl == "mod_lava" && !A->have("POPULARBBQ")) {
    // Adds one for the modifier being applied, unlike the eagle count above: 4 already active
    // report 5. Lava from any source counts, and have is tested first to spare the scan.
    A->high_check("POPULARBBQ", A->count_active_mods("mod_lava") + 1);
  }
}

// ---------------------------------------------------------------------------------------------
// Towers

void AchievementTriggers::h_tower_upgraded(const EntityPtr& tower, const EntityPtr& old) {
  Store* store = A->store();
  if (!A->have("LANDOWNER") && store && old) {
    // The old entity is still in the battle and the new one not yet: the site just used was
    // the last free one when it is the only holder left.
    int holders = 0;
    bool old_is_holder = false;
    for (const auto& [id, e] : store->entities) {
      if (!e->tower_holder) continue;
      ++holders;
      // Matches by pointer or by id, so the site is recognised even if the entity passed in is a
      // different object with the same id.
      old_is_holder = old_is_holder || e == old || e->id == old->id;
    }
    // Upgrading an ordinary tower while one free site remains also finds a single holder, but not
    // the old entity, so nothing is awarded.
    if (holders == 1 && old_is_holder) A->got("LANDOWNER");
  }
  // Building on a site arrives here as an upgrade from a holder to a tower. Going from one tower
  // to the next has no holder as its old entity and does not count.
  if (old && old->tower_holder && tower && !tower->tower_holder) {
    for (const char* n : {"EASY_TOWER_BUILDER", "MEDIUM_TOWER_BUILDER", "HARD_TOWER_BUILDER"}) {
      A->inc_check(n);
    }
  }
  if (!A->have("UPGRADE_LEVEL3")) {
    if (std::optional<long long> bit = bit_of(LEVEL3_TOWERS, tower.get())) {
      A->flag_check("UPGRADE_LEVEL3", bit);
    }
  }
  // Looked up once for two achievements; each has its own have test, so earning one does not stop
  // the other from collecting bits.
  const std::optional<long long> level4 = bit_of(LEVEL4_TOWERS, tower.get());
  if (level4 && !A->have("SPECIALIZATION")) A->flag_check("SPECIALIZATION", level4);
  if (level4 && !A->have("DIVIDEANDCONQUER")) A->flag_check("DIVIDEANDCONQUER", level4);
  if (!A->have("LANDMANAGER") && old && old->tower_holder && old->tower_holder->blocked) {
    A->inc_check("LANDMANAGER");
  }
  if (is(tower.get(), "tower_mech")) A->inc_check("MECHWARRIOR");
}

// ---------------------------------------------------------------------------------------------
// Victory

void AchievementTriggers::h_game_victory(Store* store) {
  if (!store) store = A->store();
  if (!store) {
    log_.error("%s without a store", std::string(SGN_GAME_VICTORY.name));
    return;
  }
  // A missing outcome becomes a default one, and a field of 0 is read as not given: an outcome
  // level of 0 in a battle on level 4 yields 4.
  const GameOutcome outcome = store->game_outcome.value_or(GameOutcome{});
  const int level_idx = outcome.level_idx ? outcome.level_idx : store->level_idx;
  const int mode = outcome.level_mode ? outcome.level_mode : store->level_mode;
  const int difficulty =
      outcome.level_difficulty ? outcome.level_difficulty : store->level_difficulty;

  if (level_idx == 1) A->got("ANDSOITBEGINS");
  // Zero here means that h_entity_killed saw no soldier fall to the worm.
  if (level_idx == 4 && mode == GAME_MODE_CAMPAIGN && A->get_count("MUADIB") == 0) {
    A->got("MUADIB");
  }
  if (level_idx == 20 && mode == GAME_MODE_CAMPAIGN && A->get_count("GHOSTBUSTERS") == 0) {
    A->got("GHOSTBUSTERS");
  }
  // The counts are the heroes' deaths in this battle.
  const int style = store->level_terrain_type;
  if (style == TERRAIN_STYLE_DESERT && A->get_count("SANDWARRIOR") == 0) A->got("SANDWARRIOR");
  if (style == TERRAIN_STYLE_JUNGLE && A->get_count("TARZANBOY") == 0) A->got("TARZANBOY");
  if (style == TERRAIN_STYLE_UNDERGROUND && A->get_count("CAVEMAN") == 0) A->got("CAVEMAN");

  // Stars of the slot, whose stage records do not hold this victory yet.
  const zcore::Value slot = storage.load_slot();
  const zcore::Value& levels = slot["levels"];
  const GameSettings& gs = GS();
  double stars = 0;
  for (int i = 1; i <= gs.last_level; ++i) {
    const zcore::Value& rec = levels[i];
    if (!rec.is_table()) continue;
    const double rec_stars = rec["stars"].number_or(0);
    const bool heroic = !rec[GAME_MODE_HEROIC].is_nil();
    const bool iron = !rec[GAME_MODE_IRON].is_nil();
    if (i == level_idx) {
      // The better of the saved and new stars counts, so a poorer replay takes nothing away. With
      // 2 stars and heroic saved, a campaign win with 3 gives 3 + 1 = 4 for this level.
      stars += mode == GAME_MODE_CAMPAIGN ? std::max(rec_stars, double(outcome.stars.value_or(0)))
                                          : rec_stars;
      // The "or" keeps a mode that is both saved and just won at one star.
      stars += (mode == GAME_MODE_HEROIC || heroic) ? 1 : 0;
      stars += (mode == GAME_MODE_IRON || iron) ? 1 : 0;
    } else {
      stars += rec_stars + (heroic ? 1 : 0) + (iron ? 1 : 0);
    }
  }
  for (const char* n : {"EARN15_STARS", "EARN30_STARS", "EARN45_STARS"}) A->high_check(n, stars);

  // Completion of the main campaign, on copies of the records with this victory in them.
  bool campaign_done = true, heroic_done = true, iron_done = true, hard_done = true;
  for (int i = 1; i <= gs.main_campaign_levels; ++i) {
    const zcore::Value& rec = levels[i];
    if (!rec.is_table()) {
      campaign_done = heroic_done = iron_done = hard_done = false;
      // One level without a record settles all four questions, so the rest need not be read.
      break;
    }
    zcore::Value copy = zcore::deep_copy(rec);
    // A record holds the difficulty under the mode's key. Writing it into a deep copy shows the
    // state after this victory without altering the loaded slot.
    if (i == level_idx) copy.set(mode, difficulty);
    campaign_done = campaign_done && !copy[GAME_MODE_CAMPAIGN].is_nil();
    heroic_done = heroic_done && !copy[GAME_MODE_HEROIC].is_nil();
    iron_done = iron_done && !copy[GAME_MODE_IRON].is_nil();
    // Needs the hard difficulty on every main level; for the level just won, a campaign victory is
    // judged by its own difficulty, not by the one saved before.
    hard_done = hard_done && copy[GAME_MODE_CAMPAIGN] == zcore::Value(DIFFICULTY_HARD);
  }
  // Only the mode just played can award: a heroic win does not give GREAT_DEFENDER even when the
  // campaign is complete.
  if (mode == GAME_MODE_CAMPAIGN) {
    if (campaign_done) A->got("GREAT_DEFENDER");
    if (hard_done) A->got("DEFEAT_COMPLETE_HARD");
  } else if (mode == GAME_MODE_HEROIC) {
    if (heroic_done) A->got("HEROIC_DEFENDER");
  } else if (mode == GAME_MODE_IRON) {
    if (iron_done) A->got("IRON_DEFENDER");
  }
}
