#include "tools/battle/stand_ins.h"

#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/components/mage_sprites.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "constants.h"
#include "globals.h"
#include "vh2/game_module.h"

namespace battle_runner {

namespace {

// The template's first sprite: a new render component brings one of its own, which would
// otherwise stay a stand-in "idle" animation no table has.
Sprite& add_sprite(EntityDb& E, const EntityPtr& t) {
  if (!t->render) E.add_comps(t, {"render"});
  if (t->render->sprites.empty()) t->render->sprites.emplace_back();
  return t->render->sprites.front();
}

// ---- barracks -------------------------------------------------------------------------------

// The barrack line's first tower and its construction site, soldiers of the generic militia.
// Numbers: price 70, three soldiers 10 px below the tower, a formation of radius 25.
void bind_barrack(Entity& t) {
  t.main_script->insert = ScriptInsertFn::named("scripts.tower_barrack.insert");
  t.main_script->remove = ScriptInsertFn::named("scripts.tower_barrack.remove");
  t.main_script->update = ScriptUpdateFn::named("scripts.tower_barrack.update");
  t.info->fn = InfoFn::named("scripts.tower_barrack.get_info");
}

void barrack_stand_ins(EntityDb& E) {
  auto missing = [&](const char* name) { return !E.entities.count(name); };
  if (missing("tower_barrack_1") && E.get_template("tower")) {
    auto t = E.register_t("tower_barrack_1", "tower");
    E.add_comps(t, {"barrack", "powers"});
    t->tower->type = "barrack";
    t->tower->price = 70;
    t->barrack->soldier_type = "soldier_militia";
    t->barrack->respawn_offset = Point{0, -10};
    bind_barrack(*t);
    // Ground, the house and its door (sprite 3), still pictures of frames the battle has.
    const char* frames[] = {"terrain_archer_0004", "terrain_archer_0006", "buildbar_bg"};
    t->render->sprites.resize(3);
    for (size_t i = 0; i < 3; ++i) {
      Sprite& s = t->render->sprites[i];
      s.animated = false;
      s.prefix.reset();
      s.name = frames[i];
      s.z = i == 0 ? Z_TOWER_BASES : Z_OBJECTS;
    }
    t->render->sprites[1].offset = Point{0, 20};
    t->render->sprites[2].offset = Point{0, 8};
  }
  if (missing("tower_build_barrack") && E.get_template("tower_build")) {
    auto b = E.register_t("tower_build_barrack", "tower_build");
    if (BuildSite* site = b->get<BuildSite>()) site->build_name = "tower_barrack_1";
    if (b->render && b->render->sprites.size() >= 2) {
      b->render->sprites[1].name = "terrain_archer_0006";
    }
  }
}

// ---- towers ---------------------------------------------------------------------------------
// Until the tower lines exist: the archer, mage and artillery construction sites and their
// level-1 towers, bound to the generic scripts, with the arrows and bolts they shoot. Their
// pictures are borrowed from the frames the battle atlases have: militia men as archers and as
// the mage, the artillery's own layers, the artillery's base layer as the other towers' body.

constexpr double fts(double frames) {
  return frames / FPS;
}

Sprite& nth_sprite(EntityDb& E, const EntityPtr& t, size_t n) {
  add_sprite(E, t);
  if (t->render->sprites.size() < n) t->render->sprites.resize(n);
  return t->render->sprites[n - 1];
}

// A tower of the generic base with its ground, which the build site's terrain style fills in.
EntityPtr tower_stand_in(EntityDb& E, const char* name, const char* type, double price) {
  EntityPtr t = E.get_template("tower") ? E.register_t(name, "tower") : E.register_t(name);
  if (!t) return nullptr;
  for (const char* comp : {"pos", "tower", "attacks", "main_script", "render"}) {
    if (!has_component(*t, comp)) E.add_comps(t, {comp});
  }
  t->tower->type = type;
  t->tower->level = 1;
  t->tower->price = price;
  Sprite& ground = nth_sprite(E, t, 1);
  ground.animated = false;
  ground.name = "terrain_archer_%04i";
  ground.offset = Point{0, 15};
  ground.z = Z_TOWER_BASES;
  return t;
}

Attack& shooting_attack(const EntityPtr& t, const char* bullet, double range, double cooldown,
                        double shoot_time, std::vector<Point> offsets) {
  t->attacks->range = range;
  t->attacks->list.assign(1, Attack{});
  Attack& a = t->attacks->list.front();
  a.bullet = bullet;
  a.cooldown = cooldown;
  a.shoot_time = shoot_time;
  a.bullet_start_offset = std::move(offsets);
  a.vis_flags = F_RANGED;
  a.animation = "shoot";
  return a;
}

void bind_tower_scripts(const EntityPtr& t, const std::string& family) {
  t->main_script->insert = ScriptInsertFn::named("scripts." + family + ".insert");
  t->main_script->update = ScriptUpdateFn::named("scripts." + family + ".update");
}

// A still picture of the tower standing on its ground.
void tower_body(EntityDb& E, const EntityPtr& t, size_t n) {
  Sprite& body = nth_sprite(E, t, n);
  body.animated = false;
  body.name = "towerengineerlvl1_layer1_0001";
  body.offset = Point{0, 30};
}

// A militia man playing a shooter: its attack for "shoot" (in as many directions as `shoot`
// names), its single idle frame for "idle".
void shooter(EntityDb& E, const EntityPtr& t, size_t n, Point at, std::vector<std::string> shoot) {
  Sprite& s = nth_sprite(E, t, n);
  s.prefix = "soldiermilitia";
  s.name = "idle";
  s.offset = at;
  s.anchor = Point{0.5, 0.17};
  s.draw_order = static_cast<double>(n);
  s.angles = AngleSets{{"shoot", std::move(shoot)}, {"idle", {"idle"}}};
}

void site_stand_in(EntityDb& E, const char* name, const char* builds) {
  if (!E.get_template("tower_build")) return;
  EntityPtr site = E.register_t(name, "tower_build");
  if (!site) return;
  site->get<BuildSite>()->build_name = builds;
  if (site->render && site->render->sprites.size() >= 2) {
    site->render->sprites[1].name = "towerengineerlvl1_layer1_0001";
  }
}

void tower_stand_ins(EntityDb& E) {
  auto missing = [&](const char* name) { return !E.entities.count(name); };

  if (missing("arrow_1") && E.get_template("arrow")) {
    EntityPtr a = E.register_t("arrow_1", "arrow");
    a->bullet->damage_min = 4;
    a->bullet->damage_max = 6;
  }
  if (missing("bolt_1") && E.get_template("bolt")) {
    EntityPtr b = E.register_t("bolt_1", "bolt");
    b->bullet->damage_min = 9;
    b->bullet->damage_max = 17;
  }

  if (missing("tower_archer_1")) {
    if (EntityPtr t = tower_stand_in(E, "tower_archer_1", "archer", 70)) {
      shooting_attack(t, "arrow_1", 140, 0.8, fts(5), {Point{-10, 50}, Point{10, 50}});
      bind_tower_scripts(t, "tower_archer");
      tower_body(E, t, 2);
      shooter(E, t, 3, Point{-10, 42}, {"attack"});
      shooter(E, t, 4, Point{10, 42}, {"attack"});
    }
  }
  if (missing("tower_mage_1")) {
    if (EntityPtr t = tower_stand_in(E, "tower_mage_1", "mage", 100)) {
      shooting_attack(t, "bolt_1", 140, 1.5, fts(8), {Point{8, 66}, Point{-5, 62}});
      bind_tower_scripts(t, "tower_mage");
      if (t->info) t->info->fn = InfoFn::named("scripts.tower_mage.get_info");
      t->add<MageSprites>() = MageSprites{2, 3};
      Sprite& body = nth_sprite(E, t, 2);
      body.prefix = "towerengineerlvl1_layer1";
      body.name = "idle";
      body.offset = Point{0, 30};
      shooter(E, t, 3, Point{0, 56}, {"attack", "attack"});
    }
  }
  if (missing("tower_engineer_1")) {
    if (EntityPtr t = tower_stand_in(E, "tower_engineer_1", "engineer", 125)) {
      Attack& a = shooting_attack(t, "bomb", 160, 3, fts(12), {Point{0, 50}});
      a.vis_bans = F_FLYING;
      a.node_prediction = 1;
      bind_tower_scripts(t, "tower_engineer");
      for (size_t layer = 1; layer <= 7; ++layer) {
        Sprite& s = nth_sprite(E, t, layer + 1);
        s.prefix = "towerengineerlvl1_layer" + std::to_string(layer);
        s.name = "idle";
        s.offset = Point{0, 30};
        s.draw_order = static_cast<double>(layer);
      }
    }
  }

  if (missing("tower_build_archer")) site_stand_in(E, "tower_build_archer", "tower_archer_1");
  if (missing("tower_build_mage")) site_stand_in(E, "tower_build_mage", "tower_mage_1");
  if (missing("tower_build_engineer")) {
    site_stand_in(E, "tower_build_engineer", "tower_engineer_1");
  }
}

void stand_ins(EntityDb& E) {
  // Asked of the registry directly: a name the game does define is no error.
  auto missing = [&](const char* name) { return !E.entities.count(name); };

  if (missing("tower_holder")) {
    auto h = E.register_t("tower_holder");
    E.add_comps(h, {"pos", "tower", "tower_holder", "render", "ui"});
    Sprite& s = add_sprite(E, h);
    s.animated = false;
    s.name = "terrain_archer_0004";
    s.z = Z_TOWER_BASES;
  }
  barrack_stand_ins(E);
  // Pictures on the layers the stage has nothing of its own on yet.
  struct Piece {
    const char* name;
    const char* frame;
    double z, x, y, scale;
  };
  for (const Piece& p :
       {Piece{"battle_runner_ground", "terrain_archer_0005", Z_BACKGROUND, 512, 384, 11},
        Piece{"battle_runner_sky", "DwarfWarrior_Aura_0001", Z_OBJECTS_SKY, 512, 700, 3},
        Piece{"battle_runner_screen", "DefenseFlag", Z_SCREEN_FIXED, 40, 60, 1}}) {
    if (!missing(p.name)) continue;
    auto t = E.register_t(p.name);
    E.add_comps(t, {"pos", "render"});
    t->pos->x = p.x;
    t->pos->y = p.y;
    Sprite& s = add_sprite(E, t);
    s.animated = false;
    s.name = p.frame;
    s.z = p.z;
    s.scale = Point{p.scale, p.scale * (p.z == Z_BACKGROUND ? 1.6 : 1)};
  }
  tower_stand_ins(E);
}

}  // namespace

GameModule& game() {
  class WithStandIns final : public Vh2Game {
    void register_templates(EntityDb& db) override {
      Vh2Game::register_templates(db);
      stand_ins(db);
    }
  };
  static WithStandIns g;
  return g;
}

void load_assets(const Game& game, bool pages) {
  std::vector<std::string> atlases = battle_setup::battle_atlases(game);
  // Stage 98 names no atlases of its own: the desert enemies its waves send come from here.
  atlases.push_back("go_enemies_desert");
  battle_setup::load_assets(atlases, pages);
  // The sound list the game starts with, so that every sound the battle plays is a known one
  // (the runner plays none: nothing takes them off the queue but the list's check).
  if (!sound_db.initialized) {
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/" + std::string(VH_GAME) + "-" +
                  std::string(VH_TARGET) + "/sounds");
  }
}

void insert_pieces(Store* store) {
  for (const char* name : {"battle_runner_ground", "battle_runner_sky", "battle_runner_screen"}) {
    if (EntityPtr e = entity_db.create_entity(name)) simulation.queue_insert_entity(e);
  }
  // The stage script places the holders; a stage without a script of its own gets them here.
  if (store->level && !stage_modules::find(store->level->name)) {
    level_utils::insert_holders(store, &store->level->locations.holders);
  }
}

}  // namespace battle_runner
