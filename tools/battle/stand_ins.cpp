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

  // The waves' creeps enter with the game's enemy insertion and walk and fight with its mixed
  // walker: one melee blow, so that soldiers block and fight them. Top speeds in pixels per
  // second.
  static const ScriptUpdateFn fighter = ScriptUpdateFn::named("scripts.enemy_mixed.update");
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
    for (const char* comp : {"pos", "health", "unit", "enemy", "motion", "nav_path", "vis",
                             "main_script", "render", "melee"}) {
      if (!has_component(*e, comp)) E.add_comps(e, {comp});
    }
    e->enemy->gold = 5;
    e->motion->max_speed = c.speed;
    e->main_script->insert = inserter;
    e->main_script->update = fighter;
    Attack blow;
    blow.type = "melee";
    blow.cooldown = 1;
    blow.hit_time = 0.2;
    blow.damage_min = 1;
    blow.damage_max = 3;
    blow.animation = "attack";
    e->melee->attacks = {blow};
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
