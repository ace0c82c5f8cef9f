/*
 * Shared toolbox that puts a stage's scenery and build sites into the battle and gives its script
 * routines to wait on. Inserters create an entity, adjust it and queue it, handing back the same
 * pointer so the caller can go on changing its sprite. The waits are coroutines that test the
 * store once per resume and yield in between, so they react only as often as the battle resumes
 * them. A set piece and its stage talk through the phase string in SetPiece: one side sets it, the
 * other polls it. CampaignStage's init_common has to run before place_holders_and_flags, which
 * reads the locations and terrain it stored.
 */
#include "vh2/stages/stage_module.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/pending_content.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zframe/battle_time.h"
#include "platform/signal.h"

namespace stage_module {

zcore::Logger& logger(const std::string& module_name) {
  if (zcore::Logger* l = zcore::log::find(module_name)) return *l;
  return zcore::log::root().child(module_name);
}

namespace {

zcore::Logger& log() {
  // Looked up once, on first use, and kept as a reference for the rest of the run.
  static zcore::Logger& l = logger("stage_module");
  return l;
}

}  // namespace

// Each holder gets a plain "tower_holder" unless the map names another template for its id: in
// stage 22's iron mode, "4" maps to "tower_barrack_dwarf" and that tower is placed instead.
// Holders that are skipped have no key in the returned map.
std::map<std::string, EntityPtr> place_holders(Store* store, const Stage& stage,
                                               const HolderTowers& towers) {
  std::map<std::string, EntityPtr> placed;
  std::set<std::string> not_built;
  for (const StageHolder& h : stage.locations.holders) {
    std::string tpl = "tower_holder";
    if (auto it = towers.find(h.id); it != towers.end()) tpl = it->second;
    if (tpl == NO_BUILD_SITE) continue;
    // Only a template that is both absent from the database and listed as pending is skipped. One
    // that is absent but not listed still goes on to insert_tower.
    if (!entity_db.entities.count(tpl) && pending_content::has("template", tpl)) {
      not_built.insert(tpl + " (holder " + h.id + ")");
      continue;
    }
    placed[h.id] = level_utils::insert_tower(store, tpl, h.style, h.pos, h.rally_pos,
                                             std::nullopt, zcore::Value(h.id));
  }
  if (!not_built.empty()) {
    std::vector<std::string> names(not_built.begin(), not_built.end());
    for (std::string& n : names) n = "template " + n;
    log().warning("%s", pending_content::warning_text(stage.name, names));
  }
  return placed;
}

const std::vector<std::string> BAT_TEMPLATES = {"decal_bat_flying_1", "decal_bat_flying_2",
                                                "decal_bat_flying_3", "decal_bat_flying_4",
                                                "decal_bat_flying_5", "decal_bat_flying_6"};

// The x values pair with BAT_TEMPLATES by index, so the two lists must keep the same order. On the
// right the offset is only what is visible beyond the reference width: a visible edge at REF_W +
// 100 gives 100.
void insert_bats(Store* store) {
  const double left = store->visible_coords.left;
  const double right = store->visible_coords.right - REF_W;
  const double xs[] = {left, 0, right, right, 0, left};
  for (int i = 0; i < 6; ++i) {
    insert_at(store, BAT_TEMPLATES[static_cast<size_t>(i)], zcore::Point{xs[i], 0});
  }
}

void insert_cave_sounds(Store* store) {
  if (EntityPtr sounds = entity_db.create_entity("background_sounds_underground")) {
    level_utils::queue_insert(store, sounds);
  }
}

void insert_sea(Store* store, std::span<const zcore::Point> sparks,
                std::span<const zcore::Point> fish, std::span<const SeaWave> waves) {
  for (const zcore::Point& p : sparks) {
    // The random start time keeps the sparks from playing in step.
    if (EntityPtr e = insert_animation(store, "decal_water_sparks_16_idle", p,
                                       utils::frandom(0, 0.5))) {
      if (Sprite* s = utils::first_sprite(*e)) s->z = Z_DECALS;
    }
  }
  for (const zcore::Point& p : fish) insert_at(store, "decal_jumping_fish", p);
  for (const SeaWave& w : waves) {
    if (EntityPtr e = insert_at(store, "decal_water_wave_16", w.pos)) {
      // Degrees become radians with the sign turned: 90 gives about -1.571.
      if (Sprite* s = utils::first_sprite(*e)) s->r = -w.degrees * M_PI / 180;
    }
  }
}

// A null entity is accepted, so an insert call can be passed in directly. Without an anchor the
// sprite keeps its own.
void set_layer(const EntityPtr& e, double z, std::optional<zcore::Point> anchor) {
  if (!e) return;
  if (Sprite* s = utils::first_sprite(*e)) {
    s->z = z;
    if (anchor) s->anchor = *anchor;
  }
}

// Only a ship that can blow up stores its cover and explosion. For the others both members stay
// untouched.
void WreckedShip::insert(Store* store, zcore::Point deck, zcore::Point blown_at,
                         bool can_blow_up) {
  set_layer(insert_still(store, "Stage17_boat_top_0001", deck), Z_OBJECTS, zcore::Point{0.5, 0.1});
  if (!can_blow_up) return;
  cover = insert_still(store, "Stage17_boat_top_0002", deck);
  set_layer(cover, Z_OBJECTS, zcore::Point{0.5, 0.1});
  blown = insert_animation(store, "Stage17_boat", blown_at, 0);
  set_layer(blown, Z_DECALS);
  if (Sprite* s = blown ? utils::first_sprite(*blown) : nullptr) {
    // The explosion is inserted now but stays hidden until blow_up shows it, and it does not loop.
    s->hidden = true;
    s->loop = false;
  }
}

void WreckedShip::blow_up(Store* store) {
  if (cover) {
    if (Sprite* s = utils::first_sprite(*cover)) s->hidden = true;
  }
  if (blown) {
    if (Sprite* s = utils::first_sprite(*blown)) {
      s->hidden = false;
      // The sprite was created with start time 0, so its clock and run count are reset here;
      // otherwise the animation would count as begun long ago.
      s->ts = store->tick_ts;
      s->runs = 0;
    }
  }
}

void insert_waterfall(Store* store, zcore::Point at) {
  set_layer(insert_animation(store, "Stage17_waterFall", at, 0), Z_DECALS);
  set_layer(insert_animation(store, "Stage17_waterFall_waves", at, 0), Z_DECALS);
}

EntityPtr insert_at(Store* store, const std::string& template_name, zcore::Point pos) {
  EntityPtr e = entity_db.create_entity(template_name);
  if (!e) return nullptr;
  if (e->pos) {
    e->pos->x = pos.x;
    e->pos->y = pos.y;
  }
  level_utils::queue_insert(store, e);
  return e;
}

EntityPtr insert_still(Store* store, const std::string& picture, zcore::Point pos) {
  EntityPtr e = entity_db.create_entity("decal");
  if (!e) return nullptr;
  if (e->pos) {
    e->pos->x = pos.x;
    e->pos->y = pos.y;
  }
  if (Sprite* s = utils::first_sprite(*e)) {
    s->animated = false;
    s->name = picture;
  }
  level_utils::queue_insert(store, e);
  return e;
}

EntityPtr insert_animation(Store* store, const std::string& animation, zcore::Point pos,
                           double ts) {
  EntityPtr e = entity_db.create_entity("decal");
  if (!e) return nullptr;
  if (e->pos) {
    e->pos->x = pos.x;
    e->pos->y = pos.y;
  }
  if (Sprite* s = utils::first_sprite(*e)) {
    s->animated = true;
    // Without a prefix, the name alone selects the animation.
    s->prefix.reset();
    s->name = animation;
    s->ts = ts;
  }
  level_utils::queue_insert(store, e);
  return e;
}

zcore::Co<void> y_wait_for_group(Store* store, int n) {
  while (store->wave_group_number < n) co_await zcore::yield();
}

zcore::Co<void> y_wait_for_end(Store* store) {
  // Both conditions are needed: an empty field between two waves does not end the wait, nor does
  // the last wave while its enemies live.
  while (!store->waves_finished || level_utils::has_alive_enemies(store).alive) {
    co_await zcore::yield();
  }
}

void set_phase(const EntityPtr& e, const std::string& phase) {
  if (e) e->ensure<SetPiece>().phase = zcore::Value(phase);
}

namespace {

bool phase_is(const Entity& e, const std::string& phase) {
  const SetPiece* s = e.get<SetPiece>();
  return s && s->phase.is_string() && s->phase.as_string() == phase;
}

// In the store under its id, or queued to enter it.
bool in_battle(const Store* store, const EntityPtr& e) {
  // The pointer is compared as well as the id, so another entity stored under the same id does not
  // count.
  auto it = store->entities.find(e->id);
  if (it != store->entities.end() && it->second == e) return true;
  // Queued entities count too, or a wait begun right after an insertion would give up before the
  // entity entered.
  return std::find(store->pending_inserts.begin(), store->pending_inserts.end(), e) !=
         store->pending_inserts.end();
}

}  // namespace

// Returns true once the phase is reached and false if the entity is null or leaves first. Only the
// current phase is compared, so it must still hold when the routine resumes. The arguments are
// taken by value because they have to outlive the call across yields.
zcore::Co<bool> y_wait_for_phase(Store* store, EntityPtr e, std::string phase,
                                 std::function<void()> each_tick) {
  if (!e) {
    log().error("no set piece to wait for phase %s; the stage goes on", phase);
    co_return false;
  }
  // The phase is tested before presence, so an entity that reached it and then left still gives
  // true. The callback does not run on the tick that finds the phase.
  while (!phase_is(*e, phase)) {
    if (!in_battle(store, e)) {
      log().error("(%s) %s left the battle before its phase %s; the stage goes on", e->id,
                  e->template_name, phase);
      co_return false;
    }
    if (each_tick) each_tick();
    co_await zcore::yield();
  }
  co_return true;
}

// Takes whatever string the phase holds first, even one set before the call.
zcore::Co<std::optional<std::string>> y_wait_for_report(Store* store, EntityPtr e) {
  if (!e) {
    log().error("no set piece to wait for a report; the stage goes on");
    co_return std::nullopt;
  }
  while (true) {
    const SetPiece* s = e->get<SetPiece>();
    if (s && s->phase.is_string()) co_return s->phase.as_string();
    if (!in_battle(store, e)) {
      log().error("(%s) %s left the battle before it reported; the stage goes on", e->id,
                  e->template_name);
      co_return std::nullopt;
    }
    co_await zcore::yield();
  }
}

// True means the kill was signalled for this boss's id; false means it was null or left the battle
// without that signal.
zcore::Co<bool> y_wait_for_boss(Store* store, EntityPtr boss) {
  if (!boss) co_return false;
  // The handler goes with the routine, also when the battle ends while it waits.
  struct Hook {
    signals::Handle h;
    ~Hook() { signals::remove(h); }
  };
  // The handler shares ownership of the flag and copies only the id, so it does not keep the boss
  // alive.
  auto told = std::make_shared<bool>(false);
  const Hook hook{signals::register_handler(SGN_BOSS_KILLED, [told, id = boss->id](EntityPtr e) {
    *told = *told || (e && e->id == id);
  })};
  co_await zcore::yield();
  while (!*told && in_battle(store, boss)) co_await zcore::yield();
  co_return *told;
}

zcore::Co<void> y_move(Store* store, EntityPtr e, zcore::Point to, double duration,
                       const char* easing) {
  if (!e || !e->pos) co_return;
  const zcore::Point from{e->pos->x, e->pos->y};
  const double start = store->tick_ts;
  double phase = 0;
  while (phase < 1) {
    // Each position is worked out from the start point and elapsed time, not added up, so uneven
    // ticks cause no drift. A linear move from 100 to 200 over 2 s stands at 125 after 0.5 s.
    phase = zframe::time_phase(store->tick_ts - start, duration);
    e->pos->x = utils::ease_value(from.x, to.x, phase, easing);
    e->pos->y = utils::ease_value(from.y, to.y, phase, easing);
    co_await zcore::yield();
  }
}

Grove insert_grove(Store* store, const std::vector<GroveGroup>& groups) {
  Grove grove;
  for (const GroveGroup& g : groups) {
    EntityPtr cover = entity_db.create_entity("decal_palm_land");
    if (Sprite* s = cover ? utils::first_sprite(*cover) : nullptr) {
      s->name = g.cover;
      s->z = g.cover_z;
    }
    if (cover) level_utils::queue_insert(store, cover);
    // Pushed even when null, so that covers and trees keep the same index for each group.
    grove.covers.push_back(cover);
    std::vector<EntityPtr>& trees = grove.trees.emplace_back();
    for (const zcore::Point& p : g.trees) {
      if (EntityPtr tree = insert_at(store, "decal_palm_tree", p)) trees.push_back(tree);
    }
  }
  return grove;
}

// Groups count from 1: with three groups, 1 to 3 are cut, while 0 and 4 do nothing.
void cut_grove_group(Store* store, const Grove& grove, int i) {
  if (i < 1 || i > static_cast<int>(grove.trees.size())) return;
  const size_t k = static_cast<size_t>(i - 1);
  for (const EntityPtr& tree : grove.trees[k]) {
    if (tree->timed) tree->timed->disabled = false;
    utils::animation_start(tree.get(), "cut", std::nullopt, store->tick_ts, false);
  }
  sound_db.queue("SpecialCutTrees");
  if (const EntityPtr& cover = grove.covers[k]) {
    if (cover->tween) cover->tween->disabled = false;
    if (Sprite* s = utils::first_sprite(*cover)) s->ts = store->tick_ts;
  }
}

zcore::Co<void> y_walk(Store* store, EntityPtr e, zcore::Point to, double speed) {
  // Written as a negation so that a NaN speed is refused along with zero and negative ones.
  if (!e || !e->pos || !(speed > 0)) co_return;
  // An offset of 30 and 40 is a distance of 50, which takes 2 s at speed 25.
  const double distance = std::hypot(to.x - e->pos->x, to.y - e->pos->y);
  co_await y_move(store, e, to, distance / speed, "linear");
}

// Each round cuts group k + 1 half a second into the swing, waits 0.4 s more, then walks to
// targets[k]. The first group therefore falls where the woodcutter already stands, and the last
// target is only walked to. Targets beyond the number of groups still get a swing and a walk, but
// nothing is cut.
zcore::Co<void> y_fell_grove(Store* store, Grove grove, EntityPtr woodcutter,
                             std::vector<zcore::Point> targets) {
  constexpr double speed = 1.024 / frames(1);
  for (size_t k = 0; k < targets.size(); ++k) {
    utils::animation_start(woodcutter.get(), "cut", std::nullopt, store->tick_ts, false);
    bool broken = co_await utils::y_wait(store, 0.5);
    cut_grove_group(store, grove, static_cast<int>(k + 1));
    broken = co_await utils::y_wait(store, 0.4);
    (void)broken;
    utils::animation_start(woodcutter.get(), "walk", std::nullopt, store->tick_ts, true);
    co_await y_walk(store, woodcutter, targets[k], speed);
  }
}

}  // namespace stage_module

void CampaignStage::init_common(Store* store, int terrain_style, const Rules& rules) {
  store->level_terrain_type = terrain_style;
  // If loading fails the stage goes on with empty locations, so no build sites are placed.
  locations = level_utils::load_locations(store).value_or(StageLocations{});
  const stage_module::ModeRules* r = nullptr;
  switch (store->level_mode) {
    case GAME_MODE_CAMPAIGN:
      r = &rules.campaign;
      break;
    case GAME_MODE_HEROIC:
      r = &rules.heroic;
      break;
    case GAME_MODE_IRON:
      r = &rules.iron;
      break;
    default:
      break;
  }
  // In any other mode the locks and upgrade limit keep the values they had.
  if (!r) return;
  locked_towers = r->locked_towers;
  locked_powers = r->locked_powers;
  locked_hero = r->locked_hero;
  max_upgrade_level = r->max_upgrade_level;
}

void CampaignStage::place_holders_and_flags(Store* store,
                                            const stage_module::HolderTowers& towers) {
  level_utils::insert_defend_points(store, &locations.exits, store->level_terrain_type);
  stage_module::place_holders(store, *this, towers);
}

CampaignStage::Rules CampaignStage::open_rules(int max_upgrade_level,
                                              const std::vector<std::string>& iron_locked) {
  const stage_module::ModeRules open{std::vector<std::string>{}, std::vector<bool>{}, false,
                                     max_upgrade_level};
  // Iron starts as a copy of the open rules and differs only in its locked towers, so the upgrade
  // limit is the same in all three modes.
  stage_module::ModeRules iron = open;
  iron.locked_towers = iron_locked;
  return {.campaign = open, .heroic = open, .iron = iron};
}

NavMesh CampaignStage::nav_mesh_of(const std::map<int, std::array<int, 4>>& rows) {
  NavMesh mesh;
  for (const auto& [holder, row] : rows) {
    NavMeshRow r;
    for (size_t i = 0; i < row.size(); ++i) {
      // Zero means no neighbour and leaves that slot unset: the row {3, 0, 1, 10} fills indexes 0,
      // 2 and 3 only.
      if (row[i] > 0) r[i] = row[i];
    }
    mesh[holder] = r;
  }
  return mesh;
}
