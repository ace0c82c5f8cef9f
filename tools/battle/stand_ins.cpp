#include "tools/battle/stand_ins.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "all-phone/font_subst.h"
#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/moon_controller.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/font_db.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/bosses/scripts_dracula.h"
#include "vh2/bosses/scripts_efreeti.h"
#include "vh2/game_module.h"
#include "vh2/scenery/scripts_black_dragon.h"
#include "vh2/stages/final_battle.h"
#include "vh2/scenery/scripts_points_spawner.h"
#include "vh2/stages/stage_module.h"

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

  // Pictures on the layers the stage has nothing of its own on yet, scaled in field units (a
  // picture's pixels cover battle_texture_scale() units each).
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
    const double k = p.scale / battle_setup::battle_texture_scale();
    s.scale = Point{k, k * (p.z == Z_BACKGROUND ? 1.6 : 1)};
  }
}

// The camp test stage (tests/data/camps): the road of stage 98 with the desert camp on holder 4,
// placed by the stage's insertion as the stages that sell mercenaries place theirs.
class CampTestStage final : public Stage {
  void load(Store* store) override {
    const std::map<std::string, std::string> towers = {{"4", "tower_barrack_mercenaries"}};
    level_utils::insert_holders(store, &locations.holders, &towers);
  }
};

// The pirate camp test stage (tests/data/camps): the same road with the pirate camp on holder 4,
// placed as the pirate stage places it on its holder; its volleys are bought by taps.
class PirateCampTestStage final : public Stage {
  void load(Store* store) override {
    const std::map<std::string, std::string> towers = {{"4", "tower_pirate_camp"}};
    level_utils::insert_holders(store, &locations.holders, &towers);
  }
};

// The set-piece test stage 89 (tests/data/levels): the tusken, the mermaid, the cannons and the
// pirate camp stand in its data file; this script adds what the stage scripts of the desert and
// the jungle do: once the waves are over and the field is clear, the great ape drops from the
// sky onto path 2 beside its totem, as the last jungle stage drops it.
class SetPieceTestStage final : public Stage {
  static constexpr zcore::Point TOTEM{507, 340};
  static constexpr zcore::Point DOOR{587, 686};
  // The door, set afresh by every load.
  EntityPtr door;

  void load(Store* store) override {
    // A stand-in picture for the totem the ape leaps onto, between its two perches.
    if (EntityPtr t = stage_module::insert_still(store, "TotemTower", TOTEM)) {
      if (Sprite* s = utils::first_sprite(t.get())) s->scale = zcore::Point{1.4, 1.8};
    }
    // The genie's sealed door at the top, its piece of the background over the field's middle.
    door = stage_module::insert_at(store, "decal_efreeti_door", DOOR);
    if (door && door->render &&
        door->render->sprites.size() >= static_cast<size_t>(efreeti_door::BACKGROUND)) {
      door->render->sprites[efreeti_door::BACKGROUND - 1].offset =
          zcore::Point{-DOOR.x + REF_W / 2.0, -DOOR.y + REF_H / 2.0};
    }
  }
  zcore::Co<void> update(Store* store) override {
    // The sand worm comes with the first group, as in the desert's fourth stage.
    co_await stage_module::y_wait_for_group(store, 1);
    if (EntityPtr worm = entity_db.create_entity("sand_worm")) {
      simulation.queue_insert_entity(worm);
      log().info("-- the sand worm is out");
    }
    // The door's scene of the desert's last stage: eyes, the genie out on path 4, the door's
    // fall once he is beaten.
    co_await stage_module::y_wait_for_end(store);
    bool waited = co_await utils::y_wait(store, 2);
    stage_module::set_phase(door, "eyes");
    bool answered = co_await stage_module::y_wait_for_phase(store, door, "show_boss");
    if (answered) {
      EntityPtr genie = entity_db.create_entity("eb_efreeti");
      if (genie && genie->nav_path) {
        genie->nav_path->pi = 4;
        genie->nav_path->spi = 1;
        genie->nav_path->ni = 9;
        simulation.queue_insert_entity(genie);
        answered = co_await stage_module::y_wait_for_phase(store, genie, "loop");
      }
    }
    co_await stage_module::y_wait_for_end(store);
    waited = co_await utils::y_wait(store, 5);
    stage_module::set_phase(door, "destruction");
    answered = co_await stage_module::y_wait_for_phase(store, door, "finished");
    (void)answered;
    // Then the jungle's: the great ape from the sky.
    waited = co_await utils::y_wait(store, 2);
    (void)waited;
    EntityPtr ape = drop_gorilla(store);
    log().info("-- the great ape drops");
    // The battle is won only once the great ape has played its death or left the field.
    (void)co_await stage_module::y_wait_for_boss(store, ape);
  }
  static EntityPtr drop_gorilla(Store* store) {
    EntityPtr g = entity_db.create_entity("eb_gorilla");
    if (!g || !g->nav_path || !g->pos) return nullptr;
    GorillaBoss& b = g->ensure<GorillaBoss>();
    b.tower_pos_left = zcore::Point{465, 370};
    b.tower_pos_right = zcore::Point{549, 370};
    g->nav_path->pi = 2;
    g->nav_path->spi = 1;
    g->nav_path->ni = 104;
    *g->pos = path_db.node_pos(2, 1, 104) + zcore::Point{0, 300};
    simulation.queue_insert_entity(g);
    return g;
  }
  static zcore::Logger& log() { return stage_module::logger("level89"); }
};

// The notification test stage: the road of stage 98 with the first campaign stage's tutorial
// script: the wave and build balloons and the three tutorial pages at the start, the heroes'
// tip once the second group is out (its page pauses the battle until it closes); then the icons
// of the other page kinds.
class NotificationTestStage final : public Stage {
  void load(Store* store) override {
    for (const char* name : {"battle_runner_ground", "battle_runner_sky"}) {
      if (EntityPtr e = entity_db.create_entity(name)) simulation.queue_insert_entity(e);
    }
    level_utils::insert_holders(store, &locations.holders);
  }
  zcore::Co<void> update(Store* store) override {
    signals::emit(SGN_SHOW_BALLOON, std::string("TB_START"));
    signals::emit(SGN_SHOW_BALLOON, std::string("TB_BUILD"));
    co_await zcore::yield();
    signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("TUTORIAL_1"), false);
    co_await stage_module::y_wait_for_group(store, 2);
    signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("TIP_HEROES"), false);
    while (store->paused) co_await zcore::yield();
    log().info("-- tip closed");
    // Every other page kind waits in the queue for the plan's taps.
    for (const char* id :
         {"POWER_FIREBALL", "TOWER_DWAARP", "TOWER_ASSASINS_CROSSBOW", "TOWER_LEVEL2", "TIP_ARMOR",
          "TIP_ARMOR_MAGIC", "TIP_RALLY", "TIP_STRATEGY", "TIP_SURVIVAL", "TIP_UPGRADES"}) {
      signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string(id), false);
    }
    co_await stage_module::y_wait_for_end(store);
  }
  static zcore::Logger& log() { return stage_module::logger("level93"); }
};

// The final-battle test stage 86: the last campaign stage's finale in small, through the stage
// helpers its module calls. The villain stands in its force field by the crystals at the final
// boss's home, the node before the end of path 9, where paths 5 to 9 meet; at the start the
// stage asks for its intro; after the last wave for its death, then has the crystals crack and
// burst and the final boss rise there and fight to its end. The saurian king comes in the waves.
class FinalTestStage final : public Stage {
  static constexpr int HOME_PATH = 9;
  // The set, made afresh by every load.
  final_battle::Finale finale;

  void load(Store* store) override {
    final_battle::reserve_pieces_paths({5, 6, 7, 8, 9});
    finale = final_battle::insert_set(store, final_battle::home_of(HOME_PATH));
  }
  zcore::Co<void> update(Store* store) override {
    co_await final_battle::y_intro(store, finale);
    EntityPtr boss = co_await final_battle::y_finale(store, finale, {});
    (void)boss;
  }
};

// The underground and sea test stage 85 (tests/data/levels): its data file places the dwarf
// towers, the watchtower, the sleeping black dragon and its gold pile; this script does what
// the underground stage's does with them: it links the gold pile to the dragon and asks for a
// raid early in each of the first three groups, resetting the pile's theft with each request,
// and holds the victory until the leviathan of the last wave has played its death.
class UndergroundSeaTestStage final : public Stage {
  struct Raid {
    int group;
    double delay;
    int line, min_time, max_time;
  };
  static constexpr Raid RAIDS[] = {{1, 8, 1, 3, 5}, {2, 20, 2, 2, 4}, {3, 10, 1, 3, 5}};

  zcore::Co<void> update(Store* store) override {
    co_await zcore::yield();
    EntityPtr dragon = first_of(store, "decal_black_dragon");
    EntityPtr gold = first_of(store, "button_steal_dragon_gold");
    if (!dragon || !gold || !dragon->get<BlackDragon>() || !gold->get<DragonGold>()) {
      log().error("the dragon or its gold pile is missing");
      co_return;
    }
    BlackDragon& d = *dragon->get<BlackDragon>();
    DragonPath low, high;
    // Over the towers inside the sea lane's bend, then over the land road and the hall.
    low.y = 160;
    low.x_ranges = {250, 800};
    high.y = 370;
    high.x_ranges = {150, 420};
    d.dragon_paths = {low, high};
    gold->get<DragonGold>()->dragon = dragon;
    for (const Raid& r : RAIDS) {
      co_await stage_module::y_wait_for_group(store, r.group);
      bool waited = co_await utils::y_wait(store, r.delay);
      (void)waited;
      DragonAttack a;
      a.path = r.line;
      a.min_time = r.min_time;
      a.max_time = r.max_time;
      a.wave = r.group;
      dragon->get<BlackDragon>()->attack_requested = a;
      gold->get<DragonGold>()->already_stolen = false;
      log().info("-- the dragon raids along line %d", r.line);
    }
    co_await stage_module::y_wait_for_end(store);
    // The battle is won only once the leviathan has played its death.
    if (EntityPtr boss = first_of(store, "eb_leviathan")) {
      (void)co_await stage_module::y_wait_for_boss(store, boss);
    }
  }
  static EntityPtr first_of(Store* store, const char* tpl) {
    for (const auto& [id, e] : store->entities) {
      if (e && e->template_name == tpl) return e;
    }
    return nullptr;
  }
  static zcore::Logger& log() { return stage_module::logger("level85"); }
};

// The halloween test stage 84 (tests/data/levels): the last halloween stage's side in small,
// through the pieces its stage script places. The moon rises on its schedule (twice, once in
// each of the first two groups); the points spawner raises ghouls beside the roads, brings the
// vampire lady's bats down from the gate, and raises more dead once Dracula fights (its manual
// "BOSS" wave); the vampire taunts from the walls until the waves are over; then he leaves the
// walls and Dracula comes down path 2 from the gate.
class HalloweenTestStage final : public Stage {
  EntityPtr spawner, vampire;

  void load(Store* store) override {
    EntityPtr overlay = stage_module::insert_at(store, "decal_moon_overlay", {512, 384});
    EntityPtr dark = entity_db.create_entity("decal_moon_dark");
    EntityPtr light = entity_db.create_entity("decal_moon_light");
    EntityPtr controller = entity_db.create_entity("moon_controller");
    if (MoonController* mc = controller ? controller->get<MoonController>() : nullptr) {
      mc->moon_overlay = overlay;
      mc->decal_moon_dark = dark;
      mc->decal_moon_light = light;
      mc->waves = {MoonWave{1, 20, 25}, MoonWave{2, 25, 20}};
      for (const EntityPtr& e : {dark, light, controller}) simulation.queue_insert_entity(e);
      moon_controller = controller;
    }
    spawner = entity_db.create_entity("points_spawner");
    if (PointsSpawner* ps = spawner ? spawner->get<PointsSpawner>() : nullptr) {
      auto data = [](const char* text) {
        return zcore::read_data_text(text, "level84 points spawner").value_or(zcore::Value());
      };
      // Beside path 1, path 2 and path 3; the gate, where the bats come down path 2 from.
      ps->spawner_points = data(R"({
        {from = v(160, 640), to = v(200, 565), path = 1},
        {from = v(380, 640), to = v(470, 620), path = 2},
        {from = v(760, 700), to = v(650, 655), path = 3},
        {from = v(520, 840), to = v(520, 700), path = 2},
      })");
      ps->spawner_groups = data("{[100] = {1, 2, 3}}");
      // {delay, delay_var, group, subpath, qty, force_all, int_min, int_max, template}
      ps->spawner_waves = data(R"({
        [1] = {{12, 2, 100, 0, 2, false, 3, 4, "enemy_ghoul"}},
        [2] = {{4, 0, 4, 1, 3, false, 5, 5, "elvira_bat"}},
        BOSS = {{3, 0, 100, 0, 2, true, 10, 12, "enemy_ghoul"}},
      })");
      simulation.queue_insert_entity(spawner);
    }
    vampire = stage_module::insert_at(store, "decal_taunting_dracula", {328, 615});
  }
  zcore::Co<void> update(Store* store) override {
    co_await stage_module::y_wait_for_end(store);
    // He leaves the walls once his last words are said.
    const DraculaTaunts* taunts = vampire ? vampire->get<DraculaTaunts>() : nullptr;
    while (taunts && taunts->showing) co_await zcore::yield();
    if (vampire) level_utils::queue_remove(store, vampire);
    EntityPtr d = entity_db.create_entity("eb_dracula");
    if (!d || !d->nav_path || !d->pos) co_return;
    d->nav_path->pi = 2;
    d->nav_path->spi = 1;
    d->nav_path->ni = 1;
    *d->pos = path_db.node_pos(2, 1, 1);
    simulation.queue_insert_entity(d);
    log().info("-- Dracula comes down from the gate");
    bool answered = co_await stage_module::y_wait_for_phase(store, d, "fight");
    if (answered && spawner) {
      if (PointsSpawner* ps = spawner->get<PointsSpawner>()) ps->manual_wave = zcore::Value("BOSS");
    }
    answered = co_await stage_module::y_wait_for_phase(store, d, "angry");
    (void)answered;
    log().info("-- Dracula is angry");
    (void)co_await stage_module::y_wait_for_boss(store, d);
    if (spawner) spawner->interrupt = true;
  }
  static zcore::Logger& log() { return stage_module::logger("level84"); }
};

}  // namespace

GameModule& game() {
  class WithStandIns final : public Vh2Game {
    void register_stages() override {
      Vh2Game::register_stages();
      // The runner's own test stages.
      stage_modules::add("level93", [] { return std::make_shared<NotificationTestStage>(); });
      stage_modules::add("level94", [] { return std::make_shared<CampTestStage>(); });
      stage_modules::add("level90", [] { return std::make_shared<PirateCampTestStage>(); });
      stage_modules::add("level89", [] { return std::make_shared<SetPieceTestStage>(); });
      stage_modules::add("level86", [] { return std::make_shared<FinalTestStage>(); });
      stage_modules::add("level85", [] { return std::make_shared<UndergroundSeaTestStage>(); });
      stage_modules::add("level84", [] { return std::make_shared<HalloweenTestStage>(); });
    }
    void register_templates(EntityDb& db) override {
      Vh2Game::register_templates(db);
      stand_ins(db);
    }
  };
  static WithStandIns g;
  return g;
}

namespace {

// The fonts and the English substitutions the game starts with, so the battle's texts (a
// stage's shouts) are made as in the game when a window is open.
void load_fonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  zframe::font_db.init(std::string(VH_BINARY_DIR) + "/assets/all-" + std::string(VH_TARGET) +
                       "/fonts");
  zframe::font_db.load();
  // Read from the source tree: the runner mounts no asset folders.
  const std::string file = std::string(VH_SOURCE_DIR) + "/" + font_subst::data_path();
  level_files::ReadResult r = level_files::read(file);
  if (!r.ok()) return;
  for (const font_subst::Entry& e :
       font_subst::entries_for(font_subst::parse(r.value, file), "en")) {
    std::optional<zframe::FontAdjust> adj;
    if (e.adj.is_table()) {
      adj.emplace();
      e.adj.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
        if (k.is_string() && v.is_number()) (*adj)[k.as_string()] = v.as_number();
      });
    }
    zframe::font_db.set_font_subst(e.alias, e.face, adj);
  }
}

}  // namespace

void load_assets(const Game& game, bool pages) {
  load_fonts();
  std::vector<std::string> atlases = battle_setup::battle_atlases(game);
  // Stage 98 names no atlases of its own: the desert and jungle enemies its waves (and the wave
  // tables it plays) send come from here, and so do the sea and halloween enemies of the wave
  // tables the wave test stage plays.
  atlases.push_back("go_enemies_desert");
  atlases.push_back("go_enemies_jungle");
  atlases.push_back("go_enemies_saltmere");
  atlases.push_back("go_enemies_halloween");
  // The underground enemies of the wave tables of stages 12 to 15 and 22.
  atlases.push_back("go_enemies_underground");
  battle_setup::load_assets(atlases, pages);
  // The sound list the game starts with and the battle's groups, as the game loads them, so that
  // every sound the battle plays is a known one with its sources; the sea, halloween and
  // underground regions' groups as their enemies' atlases.
  std::vector<std::string> groups = battle_setup::battle_sound_groups(game);
  groups.push_back("SaltmereSounds");
  groups.push_back("HalloweenSounds");
  groups.push_back("SaurianSounds");
  battle_setup::load_sounds(groups);
  // The battle's start plays the stage's music: a stage whose module does not name its group
  // (the tests' stages) gets it here.
  const Store* s = game.battle_store.get();
  if (s && s->level) {
    char music[32];
    std::snprintf(music, sizeof music, "music_stage%02d", s->level_idx);
    if (std::find(groups.begin(), groups.end(), music) == groups.end() &&
        sound_db.groups.count(music))
      sound_db.load_group_now(music);
  }
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void pick_video_driver(bool person_plays) {
  if (!person_plays) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

bool insert_pieces(Store* store, const std::map<std::string, std::string>& holders) {
  // A stage with a script of its own places its pictures and holders; one without gets the
  // stand-ins and its holders here.
  // A stage whose data file lays a background of its own (the test stages 87, 88, 92) keeps it
  // in sight: the stand-in ground and sky would cover its roads.
  if (store->level && stage_modules::find(store->level->name)) return false;
  auto on_background = [](const EntityPtr& e) {
    if (!e || !e->render) return false;
    for (const Sprite& s : e->render->sprites) {
      if (s.z == Z_BACKGROUND) return true;
    }
    return false;
  };
  bool has_ground =
      std::any_of(store->pending_inserts.begin(), store->pending_inserts.end(), on_background);
  for (const auto& [id, e] : store->entities) has_ground = has_ground || on_background(e);
  for (const char* name : {"battle_runner_ground", "battle_runner_sky", "battle_runner_screen"}) {
    EntityPtr e = entity_db.create_entity(name);
    if (!e) continue;
    // Still inserted, so that the battle's ids stay those of every other run.
    if (has_ground && std::string_view(name) != "battle_runner_screen") {
      for (Sprite& s : e->render->sprites) s.hidden = true;
    }
    simulation.queue_insert_entity(e);
  }
  if (store->level) level_utils::insert_holders(store, &store->level->locations.holders, &holders);
  return true;
}

}  // namespace battle_runner
