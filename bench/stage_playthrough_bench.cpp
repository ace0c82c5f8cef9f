// Every built stage played through in campaign with its committed player plan (the runner's
// tools/battle/plans/levelNN_MODE.txt) and the upgrades and hero a player brings to it (the
// playthrough tests' profiles; stages 13 and 15 have no winning campaign plan yet, so they are
// left out), and stages 07 and 09 in heroic and iron too, headless
// and without drawing, with the HUD the game builds (its views, tower menu and timers updated
// every frame) and each frame's work done as the game's loop does it (director::update_frame:
// the sounds played, the battle's tick and its HUD, the shared timer). Reports the battle
// seconds simulated per CPU second of those frames (`x_real_time`, one core), per real second,
// the worst frame's CPU time and the process's peak memory after the battles.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/view_classes.h"
#include "all/achievements.h"
#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/director.h"
#include "all/game.h"
#include "all/level_files.h"
#include "all/storage.h"
#include "all/tower_menus.h"
#include "all/user_casts.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/audio.h"
#include "platform/frame_rate.h"
#include "platform/window.h"
#include "tools/battle/stand_ins.h"

namespace {

struct Step {
  double at = 0;
  std::vector<std::string> words;  // the order and its arguments
  bool queued = false;             // "TIME+": pressed once its button can be, in plan order
  bool done = false;
};

std::vector<Step> read_plan(const std::string& file) {
  std::vector<Step> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    if (line.find(',') == std::string::npos) continue;
    std::stringstream words(line);
    std::string at, w;
    std::getline(words, at, ',');
    Step s{std::stod(at), {}};
    s.queued = !at.empty() && at.back() == '+';
    while (std::getline(words, w, ',')) s.words.push_back(w);
    out.push_back(s);
  }
  return out;
}

// A tower by the runner's names: "hNN" the tower on holder NN, else the first of a template.
EntityPtr named(Store* s, const std::string& name) {
  if (name.size() > 1 && name[0] == 'h') {
    EntityPtr found;
    for (const auto& [id, e] : s->entities) {
      if (!e->tower || e->pending_removal) continue;
      const zcore::Value& h = e->tower->holder_id;
      if ((h.is_string() && h.as_string() == name.substr(1)) ||
          (!h.is_nil() && h.describe() == name.substr(1)))
        found = e;
    }
    if (found) return found;
  }
  for (const auto& [id, e] : s->entities) {
    if (e->template_name == name && !e->pending_removal) return e;
  }
  return nullptr;
}

// A menu order's tower, the buttons it may press and the button's argument, as the runner
// reads them: "build,HOLDER,TEMPLATE", "upgrade,TOWER,TEMPLATE", "sell,TOWER", "buy,HOLDER,ARG".
struct MenuOrder {
  EntityPtr tower;
  std::vector<tower_menus::Action> actions;
  std::optional<std::string> arg;
};
std::optional<MenuOrder> menu_order(Store* s, const std::vector<std::string>& w) {
  using tower_menus::Action;
  if (w[0] == "build" && w.size() >= 3)
    return MenuOrder{named(s, "h" + w[1]), {Action::upgrade}, w[2]};
  if (w[0] == "upgrade" && w.size() >= 3)
    return MenuOrder{named(s, w[1]), {Action::upgrade, Action::unblock}, w[2]};
  if (w[0] == "sell" && w.size() >= 2)
    return MenuOrder{named(s, w[1]), {Action::sell}, std::nullopt};
  // A bought attack is aimed by a tap, which the benchmark does not give.
  if (w[0] == "buy" && w.size() >= 3)
    return MenuOrder{named(s, "h" + w[1]),
                     {Action::buy_soldier, Action::upgrade_power, Action::upgrade, Action::unblock,
                      Action::point},
                     w[2]};
  return std::nullopt;
}

// The button a menu order presses, when it can be pressed now.
const tower_menus::Item* ready_item(Store* s, const MenuOrder& m) {
  if (!m.tower || !m.tower->tower) return nullptr;
  const tower_menus::Item* item =
      tower_menus::ring_item(tower_menus::current(), *m.tower, *s, m.actions, m.arg);
  if (!item || tower_menus::disabled_reason(*item, *m.tower, *s)) return nullptr;
  return item;
}

// The plan's orders as the HUD gives them: wave calls, the tower menus' buttons confirmed
// (builds, upgrades, sales, camps' soldiers), rally points of barracks and heroes, the powers
// cast at a point. Taps, bought volleys and set pieces are the runner's alone.
void act(Game& g, Store* s, const Step& step) {
  const std::vector<std::string>& w = step.words;
  if (w.empty()) return;
  if (std::optional<MenuOrder> m = menu_order(s, w)) {
    if (const tower_menus::Item* item = ready_item(s, *m))
      tower_menus::confirm(*item, m->tower, *s);
  } else if (w[0] == "wave") {
    user_casts::call_wave(s);
  } else if (w[0] == "rally" && w.size() >= 4) {
    EntityPtr e = named(s, w[1]);
    const Point at{std::stod(w[2]), std::stod(w[3])};
    if (e && e->hero) {
      user_casts::move_hero(e, at);
    } else if (e && e->barrack && e->tower &&
               tower_menus::ring_item(tower_menus::current(), *e, *s, {tower_menus::Action::rally},
                                      std::nullopt)) {
      user_casts::rally_barrack(e, at);
    }
  } else if (w[0] == "power" && w.size() >= 4) {
    user_casts::place_power(s, *g.sim, std::stoi(w[1]), std::stod(w[2]), std::stod(w[3]));
  }
}

// The orders due: the others at their time, the queued ones in plan order, each as soon as its
// button can be pressed (the first still waiting holds those after it).
void play_due(Game& g, Store* s, std::vector<Step>& plan) {
  bool queue_held = false;
  for (Step& step : plan) {
    if (step.done) continue;
    if (step.queued) {
      if (queue_held) continue;
      std::optional<MenuOrder> m = menu_order(s, step.words);
      if (s->tick_ts < step.at || !m || !ready_item(s, *m)) {
        queue_held = true;
        continue;
      }
    } else if (s->tick_ts < step.at) {
      continue;
    }
    step.done = true;
    act(g, s, step);
  }
}

// What a player brings to the stage, in the playthrough tests' words ("--upgrade rain=2",
// "--hero-xp 19300", "--skills toughness=3,flurry=1"), written into the scratch slot.
void bring(const std::string& profile) {
  std::stringstream words(profile);
  zcore::Value slot = storage.load_slot();
  if (!slot["upgrades"].is_table()) slot.set("upgrades", zcore::Value::table());
  if (!slot["heroes"].is_table()) slot.set("heroes", zcore::Value::table());
  const zcore::Value& heroes = slot["heroes"];
  const std::string hero = heroes["selected"].string_or(battle_runner::game().default_hero());
  if (!heroes["status"].is_table()) heroes.set("status", zcore::Value::table());
  if (!heroes["status"][hero].is_table()) heroes["status"].set(hero, zcore::Value::table());
  const zcore::Value& status = heroes["status"][hero];
  if (!status["skills"].is_table()) status.set("skills", zcore::Value::table());
  std::string option, value;
  while (words >> option >> value) {
    std::stringstream pairs(value);
    std::string pair;
    while (std::getline(pairs, pair, ',')) {
      const size_t eq = pair.find('=');
      if (option == "--hero-xp") status.set("xp", std::stod(pair));
      if (eq == std::string::npos) continue;
      const double level = std::stod(pair.substr(eq + 1));
      if (option == "--upgrade") slot["upgrades"].set(pair.substr(0, eq), level);
      if (option == "--skills") status["skills"].set(pair.substr(0, eq), level);
    }
  }
  storage.save_slot(slot);
}

// The window the game always has (its texts are made with it) and the HUD's catalogues, once.
bool prepare_hud() {
  static const bool ready = [] {
    battle_runner::pick_video_driver(false);
    platform::audio::keep_frame_time();  // the sounds last their length in battle time
    platform::window::Flags flags;
    flags.vsync = false;
    std::string err;
    view_classes::register_all();
    return platform::window::set_mode(1136, 640, flags, &err) && game_gui::prepare_for_tools(false);
  }();
  return ready;
}

void playthrough(benchmark::State& state, const std::string& stage, int mode,
                 const std::string& profile) {
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  if (!prepare_hud()) {
    state.SkipWithError("no window or no HUD assets");
    return;
  }
  level_files::set_dirs("", "");
  battle_setup::ScratchSave save("vh_stage_bench", battle_runner::game());
  // The game's achievements and their triggers, as start-up sets them (the later stages'
  // scripts award some), on the scratch slot made active again, as the runner does.
  achievements.init();
  storage.set_active_slot(1);
  bring(profile);
  TICK_LENGTH = 1.0 / 30;
  const char* mode_word = mode == GAME_MODE_HEROIC ? "heroic"
                          : mode == GAME_MODE_IRON ? "iron"
                                                   : "campaign";
  const std::vector<Step> written = read_plan(std::string(VH_SOURCE_DIR) + "/tools/battle/plans/" +
                                              stage + "_" + mode_word + ".txt");
  battle_setup::Options options;
  options.request = battle_request::for_stage(stage, mode, DIFFICULTY_NORMAL);
  options.screen_w = 1136;
  options.screen_h = 640;
  director::Assets assets;
  double sim_seconds = 0, real_seconds = 0, cpu_seconds = 0, worst = 0;
  int victories = 0;
  for (auto _ : state) {
    zcore::random_seed(1);
    std::shared_ptr<Store> s = battle_setup::load_stage(options);
    if (!s) {
      state.SkipWithError("the stage could not be loaded");
      break;
    }
    std::shared_ptr<Game> g = battle_setup::make_game(s, options);
    battle_runner::load_assets(*g, false);
    g->hud_factory = [] { return std::make_unique<game_gui::GameGui>(); };
    // The battle's start (its fonts, text styles and HUD built) belongs to the load.
    g->init(options.screen_w, options.screen_h, [](const BattleOutcome&) {});
    if (auto* hud = dynamic_cast<game_gui::GameGui*>(g->game_gui.get()))
      hud->close_pages_at_once = true;
    g->update(2 * TICK_LENGTH);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Step> plan = written;
    while (!s->game_outcome && s->tick_ts < 1500) {
      const double cpu0 = battle_runner::thread_cpu_seconds();
      play_due(*g, s.get(), plan);
      director::update_frame(assets, g.get(), TICK_LENGTH * 1.0001);
      const double frame = battle_runner::thread_cpu_seconds() - cpu0;
      cpu_seconds += frame;
      worst = std::max(worst, frame);
    }
    real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim_seconds += s->tick_ts;
    victories += s->game_outcome && s->game_outcome->victory;
    g->destroy();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["x_real_time"] = cpu_seconds > 0 ? sim_seconds / cpu_seconds : 0;
  state.counters["sim_s_per_real_s"] = real_seconds > 0 ? sim_seconds / real_seconds : 0;
  state.counters["worst_frame_ms"] = worst * 1000;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["victories"] = victories;
}

#define STAGE_PLAYTHROUGH(name, stage, mode, profile)                     \
  BENCHMARK_CAPTURE(playthrough, name, stage, mode, std::string(profile)) \
      ->Unit(benchmark::kMillisecond)                                     \
      ->Iterations(2)

// The profiles of the playthrough tests (tools/battle/CMakeLists.txt) for these stages.
constexpr const char* STARS24 =
    "--upgrade archers=4 --upgrade engineers=3 --upgrade rain=3 --upgrade reinforcements=2 "
    "--upgrade barracks=1 --upgrade mages=1 --hero-xp 31800 "
    "--skills toughness=3,swordsmanship=3,flurry=2";
constexpr const char* HERO6 =
    "--hero-xp 31800 --skills toughness=3,sandwarriors=3,swordsmanship=2,spikedarmor=1";

STAGE_PLAYTHROUGH(stage01_campaign, "level01", GAME_MODE_CAMPAIGN, "");
STAGE_PLAYTHROUGH(stage02_campaign, "level02", GAME_MODE_CAMPAIGN, "");
STAGE_PLAYTHROUGH(stage03_campaign, "level03", GAME_MODE_CAMPAIGN, "");
STAGE_PLAYTHROUGH(stage04_campaign, "level04", GAME_MODE_CAMPAIGN, "");
STAGE_PLAYTHROUGH(stage05_campaign, "level05", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=3 --upgrade mages=3 --upgrade rain=2");
STAGE_PLAYTHROUGH(stage06_campaign, "level06", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=2 --upgrade mages=5 --upgrade rain=2 --hero-xp 11300 "
                  "--skills toughness=2,sandwarriors=2,flurry=1,swordsmanship=1");
STAGE_PLAYTHROUGH(stage07_campaign, "level07", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=4 --upgrade engineers=3 --upgrade rain=3 --upgrade mages=1 "
                  "--hero-xp 19300 --skills toughness=3,sandwarriors=3,swordsmanship=1");
STAGE_PLAYTHROUGH(
    stage07_heroic, "level07", GAME_MODE_HEROIC,
    std::string("--upgrade archers=3 --upgrade engineers=3 --upgrade rain=3 "
                "--upgrade mages=2 --upgrade barracks=3 --upgrade reinforcements=3 ") +
        HERO6);
STAGE_PLAYTHROUGH(stage07_iron, "level07", GAME_MODE_IRON,
                  std::string("--upgrade mages=3 --upgrade barracks=3 --upgrade rain=3 "
                              "--upgrade reinforcements=3 ") +
                      HERO6);
STAGE_PLAYTHROUGH(stage08_campaign, "level08", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=4 --upgrade engineers=3 --upgrade rain=3 "
                  "--upgrade reinforcements=1 --upgrade barracks=1 --upgrade mages=1 "
                  "--hero-xp 19300 --skills toughness=3,sandwarriors=3,swordsmanship=1");
STAGE_PLAYTHROUGH(stage09_campaign, "level09", GAME_MODE_CAMPAIGN, STARS24);
STAGE_PLAYTHROUGH(stage09_heroic, "level09", GAME_MODE_HEROIC, STARS24);
STAGE_PLAYTHROUGH(stage09_iron, "level09", GAME_MODE_IRON, STARS24);
STAGE_PLAYTHROUGH(stage10_campaign, "level10", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=4 --upgrade engineers=3 --upgrade rain=3 "
                  "--upgrade reinforcements=2 --upgrade barracks=1 --upgrade mages=3 "
                  "--hero-xp 46800 --skills toughness=3,swordsmanship=3,flurry=2,sandwarriors=2");
STAGE_PLAYTHROUGH(stage11_campaign, "level11", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=5 --upgrade engineers=4 --upgrade rain=3 "
                  "--upgrade reinforcements=2 --upgrade mages=2 --hero-xp 64300 "
                  "--skills toughness=3,swordsmanship=3,flurry=3,sandwarriors=2,spikedarmor=1");
STAGE_PLAYTHROUGH(stage12_campaign, "level12", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=5 --upgrade engineers=4 --upgrade rain=3 "
                  "--upgrade reinforcements=2 --upgrade mages=3 --hero-xp 64300 "
                  "--skills toughness=3,swordsmanship=3,flurry=3,sandwarriors=2,spikedarmor=1");
STAGE_PLAYTHROUGH(stage14_campaign, "level14", GAME_MODE_CAMPAIGN,
                  "--upgrade archers=5 --upgrade engineers=4 --upgrade rain=4 "
                  "--upgrade reinforcements=3 --upgrade mages=3 --upgrade barracks=1 "
                  "--hero-xp 88300 "
                  "--skills toughness=3,swordsmanship=3,flurry=3,sandwarriors=3,spikedarmor=1");
// Stages 16 to 18 with what a player brings after stage 15 (profile level19_stars45_hero10).
constexpr const char* STARS45_HERO10 =
    "--upgrade archers=5 --upgrade engineers=5 --upgrade rain=5 --upgrade reinforcements=4 "
    "--upgrade mages=5 --upgrade barracks=3 --hero-xp 115300 "
    "--skills toughness=3,swordsmanship=3,flurry=3,sandwarriors=3,spikedarmor=3";
STAGE_PLAYTHROUGH(stage16_campaign, "level16", GAME_MODE_CAMPAIGN, STARS45_HERO10);
STAGE_PLAYTHROUGH(stage17_campaign, "level17", GAME_MODE_CAMPAIGN, STARS45_HERO10);
STAGE_PLAYTHROUGH(stage18_campaign, "level18", GAME_MODE_CAMPAIGN, STARS45_HERO10);

}  // namespace
