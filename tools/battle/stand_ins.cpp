#include "tools/battle/stand_ins.h"

#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/stage.h"
#include "all/store.h"
#include "constants.h"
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

void stand_ins(EntityDb& E) {
  // Asked of the registry directly: a name the game does define is no error.
  auto missing = [&](const char* name) { return !E.entities.count(name); };
  static const ScriptInsertFn inserter = ScriptInsertFn::named("scripts.enemy_basic.insert");
  static const ScriptUpdateFn walker = ScriptUpdateFn::named("scripts.enemy_passive.update");

  if (missing("tower_holder")) {
    auto h = E.register_t("tower_holder");
    E.add_comps(h, {"pos", "tower", "tower_holder", "render", "ui"});
    Sprite& s = add_sprite(E, h);
    s.animated = false;
    s.name = "terrain_archer_0004";
    s.z = Z_TOWER_BASES;
  }
  // The waves' creeps enter with the game's enemy insertion and walk with its passive walker:
  // no attacks, and no soldier can block them. Top speeds in pixels per second.
  struct Creep {
    const char* name;
    double speed;
  };
  for (const Creep& c : {Creep{"enemy_bouncer", 30}, Creep{"enemy_desert_raider", 33},
                         Creep{"enemy_desert_wolf_small", 60}, Creep{"enemy_desert_wolf", 54},
                         Creep{"enemy_desert_thug", 36}, Creep{"enemy_wasp", 50}}) {
    if (!missing(c.name)) continue;
    EntityPtr e = E.get_template("enemy") ? E.register_t(c.name, "enemy") : E.register_t(c.name);
    if (!e) continue;
    for (const char* comp :
         {"pos", "health", "unit", "enemy", "motion", "nav_path", "vis", "main_script", "render"}) {
      if (!has_component(*e, comp)) E.add_comps(e, {comp});
    }
    e->enemy->gold = 5;
    e->motion->max_speed = c.speed;
    e->vis->bans |= F_BLOCK;
    e->main_script->insert = inserter;
    e->main_script->update = walker;
    if (e->render->sprites.empty()) e->render->sprites.emplace_back();
    Sprite& s = e->render->sprites[0];
    s.animated = true;
    s.prefix = "enemy_desertthug";
    s.name = "walkingRightLeft";
    s.z = Z_OBJECTS;
    if (!s.angles) s.angles = AngleSets{{"walk", {"walkingRightLeft", "walkingUp", "walkingDown"}}};
  }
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
  // The stand-in creeps walk with the desert thug's frames.
  atlases.push_back("go_enemies_desert");
  battle_setup::load_assets(atlases, pages);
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
