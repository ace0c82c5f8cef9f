// Stage 20, the second halloween stage. The moon rises over the field in chosen wave groups,
// lighting the stones and the haunted house; the points spawner raises the dead and the house's
// ghosts beside the roads and sends the headless horsemen, who ride onto a road, stay their
// lifespan throwing pumpkins and calling up escorts, and leave. The house's own paths (6 to 9)
// take no rally point or twister. In iron the horseman throws farther and faster and its
// pumpkins hit harder, for this battle only.
#include <memory>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "vh2/stages/halloween_stage.h"
#include "vh2/stages/stage_module.h"
#include "vh2/stages/stages.h"
#include "vh2/towers/tower_lines.h"

namespace {

using zcore::Point;

const std::vector<std::string> IRON_LOCKED = {towers::BUILD_ENGINEER, towers::BUILD_MAGE};
constexpr const char* HORSEMAN = "enemy_headless_horseman";
constexpr const char* PUMPKIN = "headless_horseman_pumpkin";
// The haunted house's paths: its ghosts and dead walk them, nobody rallies or twists there.
constexpr int HOUSE_PATHS[] = {6, 7, 8, 9};

const Point BUBBLES[] = {{700, 326}, {688, 309}, {823, 70}, {740, 533}, {711, 477}};
const Point TREES[] = {{522, 491}, {595, 479}, {626, 463}, {653, 488}, {767, 452}, {823, 510},
                       {885, 497}, {961, 283}, {907, 237}, {884, 216}, {667, 229}, {30, 333},
                       {972, 501}, {813, 636}, {529, 664}, {746, 582}, {848, 586}, {775, 109}};
// The stones lit under the moon: number, where, anchor height.
struct Stone {
  int n;
  Point pos;
  double anchor_y;
};
const Stone STONES[] = {{1, {123, 133}, 0.2},
                        {2, {210, 362}, 0.175},
                        {3, {437, 493}, 0.0625},
                        {4, {443, 660}, 0.1625},
                        {5, {582, 688}, 0.1375}};

class Level20 final : public CampaignStage {
 public:
  Level20() {
    required_sounds = {"music_stage20", "HalloweenSounds", "HWHeadlessHorseman"};
    required_textures = {"go_enemies_halloween", "go_stages_halloween", "go_stage20",
                         "go_stage20_bg"};
    scripted_templates = halloween_stage::scripted_templates(
        {HORSEMAN, PUMPKIN, "enemy_halloween_zombie", "enemy_ghoul", "enemy_ghost",
         "decal_delayed_play", "tower_barrack_2"});
  }

  void init(Store* store) override {
    init_common(store, TERRAIN_STYLE_HALLOWEEN, open_rules(5, IRON_LOCKED));
  }

  void load(Store* store) override {
    level_utils::insert_background(store, "Stage20_0001", Z_BACKGROUND);
    stage_module::HolderTowers towers;
    if (store->level_mode == GAME_MODE_IRON) towers["11"] = "tower_barrack_2";
    place_holders_and_flags(store, towers);
    nav_mesh = nav_mesh_of({{1, {3, 3, 0, 2}},
                            {2, {5, 3, 1, 4}},
                            {3, {5, 8, 1, 2}},
                            {4, {6, 2, 2, 0}},
                            {5, {12, 9, 2, 6}},
                            {6, {13, 5, 4, 0}},
                            {7, {10, 0, 0, 8}},
                            {8, {9, 7, 0, 3}},
                            {9, {11, 10, 8, 5}},
                            {10, {11, 0, 7, 9}},
                            {11, {0, 10, 9, 12}},
                            {12, {0, 11, 5, 13}},
                            {13, {12, 12, 6, 0}}});
    for (int pi : HOUSE_PATHS) {
      path_db.add_invalid_range(pi, std::nullopt, std::nullopt, NF_RALLY | NF_TWISTER);
    }
    insert_decorations(store);
    if (store->level_mode == GAME_MODE_IRON) harden_horseman();
    points_spawner = halloween_stage::insert_moon_and_spawner(store, *this, "level20");
  }

  zcore::Co<void> update(Store* store) override { co_await halloween_stage::y_hero_and_end(store); }

 private:
  void insert_decorations(Store* store) {
    for (const Point& p : BUBBLES) {
      EntityPtr e = stage_module::insert_at(store, "decal_delayed_play", p);
      if (!e || !e->delayed_play) continue;
      e->delayed_play->min_delay = 3;
      e->delayed_play->max_delay = 12;
      e->delayed_play->idle_animation.reset();
      if (Sprite* s = utils::first_sprite(*e)) {
        s->prefix = std::string("halloween_bubble");
        s->name = "play";
        s->hidden = true;
      }
    }
    for (const Point& p : TREES) {
      halloween_stage::insert_standing(store, "Halloween_stg20_tree", p, {0.5, 4.0 / 39});
    }
    halloween_stage::insert_standing(store, "Halloween_stg20_roots", {921, 471}, {0.5, 0.28});
    for (const Stone& s : STONES) {
      halloween_stage::insert_lit_stone(store, s.n, s.pos, s.anchor_y, false);
    }
    halloween_stage::insert_lit(store, "Halloween_stg20_house_0001", "Halloween_stg20_house_0002",
                                {935, 580}, 11.0 / 63, false);
    EntityPtr sparks = stage_module::insert_animation(
        store, "decal_water_sparks_20_idle", {705, 325}, store->tick_ts - utils::frandom(0, 0.5));
    if (Sprite* s = sparks ? utils::first_sprite(*sparks) : nullptr) s->z = Z_DECALS;
  }

  // Iron's horseman throws every 3 s (4 elsewhere) as far as 290 px (190), its pumpkins hitting
  // for 100; the templates are made afresh at every battle start, so the change stays here.
  static void harden_horseman() {
    if (EntityPtr rider = entity_db.get_template(HORSEMAN);
        rider && rider->ranged && !rider->ranged->attacks.empty()) {
      Attack& a = rider->ranged->attacks.front();
      a.cooldown = 3;
      a.max_range = 290;
    }
    if (EntityPtr pumpkin = entity_db.get_template(PUMPKIN); pumpkin && pumpkin->bullet) {
      pumpkin->bullet->damage_min = 100;
      pumpkin->bullet->damage_max = 100;
    }
  }

  EntityPtr points_spawner;
};

}  // namespace

StagePtr vh2_stages::make_level20() {
  return std::make_shared<Level20>();
}
