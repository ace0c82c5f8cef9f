// The headless battle runner.
//
//   vh_battle --stage level98 [--mode 1] [--difficulty 2] [--hero NAME] [--hero-xp N]
//             [--skills KEY=LEVEL,...] [--second-hero NAME,X,Y]... [--seed N] [--until SECONDS]
//             [--tick 30|60] [--size WxH]
//             [--bag ITEM=COUNT]... [--gems N] [--ingame-shop]
//             [--action TIME,KIND,ARGS...]... [--screenshot TIME,FILE.png]...
//             [--levels DIR] [--waves DIR] [--quiet] [--debug-keys TIME,KEY...]...
//             [--wave-table NAME] [--lives N] [--gold N] [--holder ID=TEMPLATE]...
//             [--upgrade CLASS=LEVEL]... [--plan FILE] [--pages] [--stats] [--draw] [--hud]
//             [--watch TEMPLATE,...] [--achievements NAME,...] [--challenge CODE]
//   vh_battle --list templates|scripts|stages|screens [--levels DIR]
//
// --play opens a window of the --size (1136 x 640 unless given) and plays the battle in real
// time for a person, the mouse as the finger, until the window closes or the battle is left.
// Without arguments it prints this usage. A mode or difficulty that is not a whole number the
// game has, a seed that is not a whole number from 0 to 2^32 - 1, an --until that is not a
// positive number of seconds, a tick rate other than 30 or 60, or any other option it cannot
// use is refused with the usage (exit status 2).
// Drives the real battle screen and simulation without a display (SDL_VIDEODRIVER=offscreen).
// --stats prints at the end the number of ticks, the median, 99th percentile and worst CPU time
// of a tick (the worst with its battle time), the peak entity count and the peak resident
// memory, then the CPU time of all the frames' work and the battle seconds simulated per CPU
// second of it ("N x real time"), with the HUD it ran (the game's when the plan taps, the run
// draws or --hud asks for it, else the timer alone). Each frame does the game's frame work
// (director::update_frame: the sound requests played, the battle's tick and its HUD, the
// shared timer), so a tick costs what it costs in the game. --draw draws every frame (into the
// window, as on screen), so the figures include it.
// Without screenshots nothing is drawn and frames follow each other as fast as the machine
// allows (a window is opened all the same where possible, for the texts a stage makes); with
// one, the frames at the asked times are drawn and saved. A screenshot asked past the outcome
// is taken as the battle screen goes on drawing (its victory or defeat panel coming in), up to
// 30 s after it. --skills names skills the selected hero has and --bag items of the backpack;
// any other name is refused. --gems puts that many gems in the slot and --ingame-shop lets the
// backpack's "+" open the HUD's item shop (the remote value `ingame_shop`).
// The battle plays in a save folder of its own, removed at the end, so the player's saves are
// never touched; --bag puts items in its slot's backpack for the item actions, --upgrade buys
// the levels of an upgrade class ("rain=5") in its slot, and --hero-xp and --skills give the
// selected hero (the slot's, Alric in a new one) that experience and those skill levels (0 to
// 3), so it enters at the level its experience gives. --second-hero inserts a stage hero
// (hero_dwarf, ...) at a world point beside it, as the stage granting it does, to try it on any
// stage; given again, it inserts each (any hero template), so heroes can be seen side by side.
// Points of the power and item actions are world coordinates.
// --challenge CODE plays a challenge code (scrambled "O..." as the lists keep it, or plain): its
// stage, mode and difficulty, under its rules (towers, upgrades, hero, powers and items), and a
// win pays its rewards into the scratch slot, as the world map's start button hands it to the
// battle; a code that does not decode for this game is refused with the usage. It takes the
// place of --stage, --mode and --difficulty.
// The game's stages are played by name from the game's stage and wave folders; the test stages
// of tests/data/levels (level93 to level98) from that folder, when the game's has no grid of
// theirs; --levels and --waves name other folders.
// --gold N starts the battle with N gold; --holder ID=TEMPLATE places that template on the
// holder (a blocked holder, a ready-built tower) as a stage does, on a stage without a script.
// Orders, each at a battle time in seconds, go the road of the HUD's taps: a tower's order
// confirms a button of its menu ring (tower_menus::confirm, with the menu's checks and its
// signals), a rally or a move is the HUD's rally or hero move with its checks, a cast the
// HUD's cast, so a plan does only what a player can:
//   build,HOLDER,SITE       the holder (its stage id) confirms its menu's construction site
//                           SITE (tower_build_archer, ...), paid on the next tick
//   upgrade,TOWER,TEMPLATE  the tower confirms its menu's upgrade (or repair) to TEMPLATE
//   sell,TOWER              the tower confirms its menu's sale (a tower without one, such as
//                           the city's archers, cannot be sold)
//   buy,HOLDER,ARG          the tower on the holder confirms the item of its menu whose
//                           argument is ARG: a camp buys that soldier, a power its next level,
//                           the pirate camp volley ARG (1 to 3), whose road point the next
//                           tap gives (the HUD's point selection; refused without a tap)
//   rally,UNIT,X,Y          a barrack (from its menu's rally button) or a hero gets a new
//                           rally point, when the HUD would take the point
//   point,TOWER,X,Y         a tower's point action (the neptune's ray): its menu's point button
//                           and a tap on the battlefield at X,Y, when the HUD would take them
//   wave                    the next wave is called now, while its flag waits for the call
//   power,N,X,Y             power button N is cast at a point (refused while the HUD would
//                           keep it locked or while it recharges, by the buttons' own rule,
//                           which an early call moves ahead)
//   item,NAME,X,Y           a bought item is used at a point (refused while the backpack is
//                           locked: before the first wave, or an item the stage locks)
//   select,UNIT             the HUD selects the unit as a tap on it does (an enemy's or a
//                           soldier's portrait and stats in the info bar; the runner says
//                           which portrait)
// Set pieces, which no tap gives:
//   mod,TEMPLATE,TARGET     a modifier of the template is put on the entity (queued, so the
//                           modifier admission decides on it), or an aura of the template is
//                           given the entity as its source and its position
//   click,X,Y               the entity the HUD's tap rule picks at that world point is marked
//                           clicked, as a tap on it would (for set pieces)
// A tower or unit is named by something that survives content changes: "hN" the tower
// standing on holder "N" (the newest entity carrying that holder id), any other name the
// oldest entity of that template on the field ("hero_alric"); never a raw entity id.
// Orders given at one time are checked one after another against the gold left (the gold less
// what the earlier ones take on the next tick). A refused order prints "refused" and why
// ("refused: not enough gold: 120 < 160", "refused: tower_holder offers no tw_upgrade
// tower_archer_1", "refused: tower_archer_hammerhold has no menu"), and nothing is done.
// A tower order whose time ends in "+" ("30+,build,9,tower_build_mage") is queued, as a player
// waits for the gold: it is pressed at its time or later, as soon as its button can be pressed
// (the gold covers it, the tower it names stands and offers it), and only after the queued
// orders before it in the plan; orders of one tick go one after another against the gold
// left. A queued order still waiting at the end is refused ("refused: still queued at the end"
// and what it waited for).
//   TIME+,rebuild,HOLDER,SITE   as a player who sees a tower fall builds on its holder again:
//                           whenever the holder is found empty (its tower destroyed or sold),
//                           its menu's construction site SITE is confirmed as a build order's,
//                           waiting for the gold in the queue's line; before its time and while
//                           a tower stands there the order is passed over (the queue behind it
//                           goes on), and it stays in the plan to serve again; one still waiting
//                           at the end is not refused ("still waiting at the end" and why)
// --plan FILE reads player actions from a plan file, one "TIME,KIND,ARGS" a line (the form of
// --action; "#" starts a comment), after those given on the command line.
// Input actions, fed to the battle screen as the framework's events, at HUD points (HUD units:
// 320 high, y down; a touch is also reported as mouse presses and releases flagged as touches):
//   tap,X,Y                 a finger pressed and lifted at a point
//   drag,X1,Y1,X2,Y2,S      a finger pressed at one point, moved to the other over S seconds
//                           (one move a frame) and lifted there
//   pinch,X,Y,D1,D2,S       two fingers about a point, their distance going from D1 to D2
//   wheel,X,Y,STEPS         wheel steps with the pointer at a point (positive: up, zooming in)
//   key,NAME                a key pressed and released ("escape", ...)
// With an input action the battle has the game's HUD also when nothing is drawn. Times count
// battle time plus the frame time spent while it stands (Escape opens the pause panel; after
// the outcome).
// Actions whose systems the battle does not have yet are printed as not available.
// --wave-table NAME plays the wave table of stage NAME ("level05") in the chosen mode, with its
// extra list, on the chosen stage's paths (the wave test stage level96 has nine), reading it
// from --waves or else from the game's wave folder; it prints the table's templates the game
// does not register yet ("waiting templates: ...", whose rows spawn nothing) and "waves
// finished" when the table is spent. --lives N starts the battle with N lives, so a whole table
// can be played through whatever gets past.
// Debug keys (development builds), pressed at a battle time: "g" grid, "h" paths, "b" ranges,
// "c" centres, "shift+c" bullet trails, "shift+n" holder links, "`" spawn pages, "comma" for
// ",", "backquote" for "`", "lbracket" and "rbracket" for "[" and "]" (the spawn pages' previous
// and next: a shell and CMake take these four for their own), and the rest of the battle
// screen's debug key table.
// Prints one line per event: "[time] event details" (a hero's skill as "skill KEY (ID)
// HERO"; with what the stage asks of the HUD: its balloons, notifications, which stand closed
// at once (with --pages the game's HUD keeps its pages open over the paused battle until the
// plan taps their buttons or presses Escape, and "page shown ID" says when each opens),
// curtains, camera moves and the HUD hidden or shown; and the stage script's log lines,
// "log ..."), and "outcome ..." at the end: "outcome victory|defeat lives N stars N gold N time
// T" (an endless battle adds "groups N score N"), "outcome stalled ..." when --until came first,
// with the routines the stage script was running (exit status 3: a battle that does not end is
// no result either; without --until a battle plays until its outcome, up to a bound of an hour
// of battle time that the line names when it is reached), or "outcome error"
// and the stage's parts that failed to load (exit status 1: a stage that cannot be played is
// never a result).
// --watch TEMPLATE,... prints more events of those templates: their insertions (bullets, auras,
// modifiers too, a modifier with its target: "inserted (ID) mod_blood on (ID) enemy_...", a
// bullet with a target on a line of its own after it: "aimed (ID) bolt_sniper of (ID)
// enemy_sniper at (ID) soldier_..."), and
// a unit's revivals ("revived (ID) TEMPLATE N"), dodges ("dodge (ID) TEMPLATE", with ", riposte
// armed" when its counter is bought), the holds that shield it for a span ("held (ID) TEMPLATE
// by SOURCE", "released (ID) TEMPLATE by SOURCE"), thefts ("pickpocket (ID) TEMPLATE N gold"),
// instant kills ("instakill (ID) TEMPLATE: (ID) ENEMY"), and the deaths and returns to life of
// those that stay in the battle meanwhile ("down (ID) TEMPLATE", "up (ID) TEMPLATE hp N": a
// boss's bursts and re-formings); a name the game does not register is refused.
// --achievements NAME,... prints "achievement NAME earned" when one of them is earned and, before
// the outcome, "achievement NAME count N" for each (the battle plays on a fresh slot).
// --list prints the names a registry holds instead, one a line, sorted: the game's templates
// (without the runner's stand-ins), the script functions, the stages (stage modules and the
// stages of the level folder) or the screen modules.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_bag.h"
#include "all-phone/view_classes.h"
#include "all/achievements.h"
#include "all/battle_request.h"
#include "all/battle_setup.h"
#include "all/challenges.h"
#include "all/components/all.h"
#include "all/components/unit_holds.h"
#include "all/components/build_site.h"
#include "all/components/bullet_options.h"
#include "all/components/stage_phase.h"
#include "all/director.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/game_debug.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/render_batches.h"
#include "all/scripts.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/systems_tower_upgrade.h"
#include "all/tower_menus.h"
#include "all/user_casts.h"
#include "all/utils_targets.h"
#include "all/wave_db.h"
#include "app/screen_registry.h"
#include "constants.h"
#include "lib/zcore/file_read.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zcore/strings.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/shader_db.h"
#include "platform/audio.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/signal.h"
#include "platform/window.h"
#include "tools/battle/stand_ins.h"
#include "vh2/game_module.h"

namespace {

// An endless battle's reach, for its outcome line: the groups sent and the score.
std::string endless_reach(const Store& s) {
  if (s.level_mode != GAME_MODE_ENDLESS) return "";
  return fmt::sprintf(" groups %d score %d", s.wave_group_number, s.player_score);
}

// The engineer towers' shots are many: the first of each kind says the power works.
const std::set<std::string> ENGINEER_SHOTS{"bomb_mecha",         "missile_mecha", "oil_mecha",
                                           "decal_dwaarp_pulse", "drill",         "lava"};

struct Action {
  double at = 0;
  std::vector<std::string> words;  // kind first
  bool done = false;
  // A queued order ("TIME+"): pressed at its time or later, once the queued orders before it
  // are done, when its button can be pressed (the gold covers it, the tower stands).
  bool queued = false;
};
// The tower and button a menu order names.
struct MenuTarget {
  std::string name;  // as a refusal names it ("holder 09", "h3", "on holder 7")
  EntityPtr tower;
  std::vector<tower_menus::Action> actions;
  std::optional<std::string> arg;
};
struct Shot {
  double at = 0;
  std::string file;
  bool done = false;
};

struct Options {
  std::string stage = "level98";
  int mode = GAME_MODE_CAMPAIGN;
  int difficulty = DIFFICULTY_NORMAL;
  std::optional<std::string> hero;
  std::optional<double> hero_xp;
  std::map<std::string, int> skills;  // skill key -> level of the selected hero
  std::vector<std::pair<std::string, Point>> second_heroes;  // in the order given
  unsigned seed = 1;
  // Without --until the battle plays until it has an outcome, up to this bound.
  static constexpr double UNTIL_BOUND = 3600;
  double until = UNTIL_BOUND;
  bool until_given = false;
  double fps = 30;
  int w = 1920, h = 1080;
  std::string levels_dir, waves_dir;
  bool waves_given = false;
  std::string wave_table;  // a stage whose wave table is played instead of the stage's own
  std::optional<int> lives;
  std::optional<int> gold;
  std::map<std::string, std::string> holders;  // holder id -> the template placed on it
  std::map<std::string, double> bag;           // item name -> count put in the slot's bag
  std::map<std::string, double> upgrades;      // upgrade class -> level bought in the slot
  bool quiet = false;
  bool levels_given = false;
  bool play = false;         // a window in real time for a person, the mouse as the finger
  bool pages = false;        // the HUD's notification pages wait for taps (else they close at once)
  std::optional<int> gems;   // the slot's gems
  bool ingame_shop = false;  // the backpack's "+" opens the item shop
  bool stats = false;        // the run's cost at the end: tick CPU times, peak entities and memory
  bool draw = false;         // every frame drawn, as on screen (else only the screenshots)
  // The game's HUD, even when nothing is drawn and nothing taps.
  bool hud = false;
  bool size_given = false;
  std::vector<Action> actions;
  std::vector<Shot> shots;
  std::vector<Action> debug_keys;         // words: the keys
  std::string list;                       // a registry to print instead of a battle
  std::set<std::string> watched;          // templates whose further events are printed
  std::vector<std::string> achievements;  // achievements whose counts are printed
  // A challenge in the table shape the world map hands to the battle (its stage, mode and
  // difficulty copied into the fields above); nil outside challenges.
  zcore::Value challenge;
};

// An action's words as its lines print them: "build 9 tower_build_mage".
std::string words_line(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& x : words) s += (s.empty() ? "" : " ") + x;
  return s;
}

std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t c = s.find(',', start);
    out.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
    if (c == std::string::npos) break;
    start = c + 1;
  }
  return out;
}

// A finite number written in full ("12", "0.5", "-3"); nothing for anything else.
std::optional<double> number(const std::string& s) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || !end || *end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number from lo to hi, written as a number ("2", "2.0"); nothing for anything else.
std::optional<long long> whole(const std::string& s, double lo, double hi) {
  std::optional<double> n = number(s);
  if (!n || *n != std::floor(*n) || *n < lo || *n > hi) return std::nullopt;
  return static_cast<long long>(*n);
}

// What a name that looks like an entity id is told.
std::string by_id(const std::string& name) {
  return number(name) ? " (an id names nothing: a unit is named by its template, a tower by hN)"
                      : "";
}

// Whether the action is the finger's or a key's, fed to the HUD as input events.
bool is_input(const Action& a) {
  const std::string& k = a.words[0];
  return k == "tap" || k == "drag" || k == "pinch" || k == "wheel" || k == "key";
}

// The atlas that holds a stage hero's pictures: the stage granting it loads it, so a battle on
// another stage must load it too.
std::string stage_hero_atlas(const std::string& hero) {
  static const std::map<std::string, std::string> atlases = {
      {"hero_dwarf", "go_stage14"},
      {"hero_steam_frigate", "go_hero_pirate"},
      {"hero_vampiress", "go_hero_vampiress"},
  };
  auto it = atlases.find(hero);
  return it != atlases.end() ? it->second : "go_" + hero;
}

// The sound group of a stage hero's sounds, which the stage granting it loads.
std::string stage_hero_sounds(const std::string& hero) {
  static const std::map<std::string, std::string> groups = {
      {"hero_dwarf", "DwarfHeroSounds"},
      {"hero_steam_frigate", "hero_pirate"},
  };
  auto it = groups.find(hero);
  return it != groups.end() ? it->second : hero;
}

// The sound groups that the enemies of a stage's wave table play: those its stage module names
// (none for a stage not built yet).
std::vector<std::string> wave_table_sounds(const std::string& table) {
  if (const stage_modules::Factory* make = stage_modules::find(table)) {
    try {
      if (const StagePtr stage = (*make)()) return stage->required_sounds;
    } catch (const std::exception&) {
      // The battle on that stage says why its module cannot be set up; here, no groups.
    }
  }
  return {};
}

int usage(const char* msg) {
  if (*msg) std::fprintf(stderr, "vh_battle: %s\n", msg);
  std::fprintf(stderr,
               "usage: vh_battle --stage NAME [--mode N] [--difficulty N] [--hero NAME] "
               "[--hero-xp N] [--skills KEY=LEVEL,...] [--second-hero NAME,X,Y] [--bag ITEM=COUNT] "
               "[--seed N] [--until S] [--tick 30|60] [--size WxH] [--action T,KIND,...] "
               "[--screenshot T,FILE] [--levels DIR] [--waves DIR] [--quiet] "
               "[--debug-keys T,KEY,...] [--wave-table NAME] [--lives N] [--gold N] "
               "[--holder ID=TEMPLATE] [--upgrade CLASS=LEVEL] [--plan FILE] [--play] [--pages] "
               "[--stats] [--draw] [--hud] [--gems N] [--ingame-shop] [--challenge CODE]\n"
               "       orders queued for their gold (TIME+): build,HOLDER,SITE upgrade,TOWER,"
               "TEMPLATE sell,TOWER buy,HOLDER,ARG rebuild,HOLDER,SITE (builds SITE again "
               "whenever the holder is found empty)\n"
               "       vh_battle --list templates|scripts|stages|screens [--levels DIR]\n");
  return 2;
}

// An action or screenshot "TIME,WORDS..." into the list; false (with the reason) when it has no
// time.
bool add_timed(const std::string& text, std::vector<Action>& out, std::string& error) {
  std::vector<std::string> w = split_commas(text);
  const bool queued = !w[0].empty() && w[0].back() == '+';
  if (queued) w[0].pop_back();
  std::optional<double> at = number(w[0]);
  if (!at || w.size() < 2) {
    error = "expected TIME,... in " + text;
    return false;
  }
  static const std::set<std::string> MENU_ORDERS = {"build", "upgrade", "sell", "buy", "rebuild"};
  if (queued && !MENU_ORDERS.count(w[1])) {
    error = "only build, upgrade, sell, buy and rebuild orders can be queued (TIME+) in " + text;
    return false;
  }
  if (!queued && w[1] == "rebuild") {
    error = "a rebuild waits in the queue (TIME+,rebuild,HOLDER,SITE) in " + text;
    return false;
  }
  out.push_back({*at, std::vector<std::string>(w.begin() + 1, w.end()), false, queued});
  return true;
}

// The actions of a plan file: one a line, blank lines and "#" comments skipped.
bool read_plan(const std::string& file, std::vector<Action>& out, std::string& error) {
  zcore::FileRead whole = zcore::read_file(file);
  if (!whole.ok()) {
    error = "cannot read the plan " + file;
    return false;
  }
  const std::string& text = whole.bytes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::string clean;
    for (char c : line) {
      if (c != ' ' && c != '\t' && c != '\r') clean += c;
    }
    if (clean.empty()) continue;
    if (!add_timed(clean, out, error)) {
      error = file + ": " + error;
      return false;
    }
  }
  return true;
}

std::optional<Options> parse(int argc, char** argv, std::string& error) {
  Options o;
  level_files::set_dirs("", "");
  o.levels_dir = level_files::levels_dir();
  o.waves_dir = level_files::waves_dir();
  std::vector<std::string> plans;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (a == "--play") {
      o.play = true;
      continue;
    }
    if (a == "--pages") {
      o.pages = true;
      continue;
    }
    if (a == "--ingame-shop") {
      o.ingame_shop = true;
      continue;
    }
    if (a == "--stats") {
      o.stats = true;
      continue;
    }
    if (a == "--draw") {
      o.draw = true;
      continue;
    }
    if (a == "--hud") {
      o.hud = true;
      continue;
    }
    std::optional<std::string> v = value();
    if (!v) {
      error = "missing value after " + a;
      return std::nullopt;
    }
    if (a == "--stage") {
      o.stage = *v;
    } else if (a == "--mode" || a == "--difficulty") {
      const zcore::IntRange r =
          a == "--mode" ? battle_request::MODES : battle_request::DIFFICULTIES;
      std::optional<long long> n = whole(*v, r.lo, r.hi);
      if (!n) {
        error = fmt::sprintf("%s must be a whole number from %d to %d, not %s", a, r.lo, r.hi, *v);
        return std::nullopt;
      }
      (a == "--mode" ? o.mode : o.difficulty) = static_cast<int>(*n);
    } else if (a == "--seed") {
      std::optional<long long> n = whole(*v, 0, UINT32_MAX);
      if (!n) {
        error = fmt::sprintf("--seed must be a whole number from 0 to %u, not %s", UINT32_MAX, *v);
        return std::nullopt;
      }
      o.seed = static_cast<unsigned>(*n);
    } else if (a == "--until") {
      std::optional<double> n = number(*v);
      if (!n || *n <= 0) {
        error = "--until must be a positive number of seconds, not " + *v;
        return std::nullopt;
      }
      o.until = *n;
      o.until_given = true;
    } else if (a == "--tick") {
      std::optional<double> n = number(*v);
      if (!n || (*n != 30 && *n != 60)) {
        error = "--tick must be 30 or 60, not " + *v;
        return std::nullopt;
      }
      o.fps = *n;
    } else if (a == "--hero") {
      o.hero = *v;
    } else if (a == "--hero-xp") {
      std::optional<long long> n = whole(*v, 0, 1e9);
      if (!n) {
        error = "--hero-xp must be a whole number from 0 to 1000000000, not " + *v;
        return std::nullopt;
      }
      o.hero_xp = static_cast<double>(*n);
    } else if (a == "--skills") {
      for (const std::string& w : split_commas(*v)) {
        const size_t eq = w.find('=');
        std::optional<long long> n =
            eq == std::string::npos ? std::nullopt : whole(w.substr(eq + 1), 0, 3);
        if (!n || eq == 0) {
          error = "expected KEY=LEVEL (a level from 0 to 3) in " + w;
          return std::nullopt;
        }
        o.skills[w.substr(0, eq)] = static_cast<int>(*n);
      }
    } else if (a == "--second-hero") {
      std::vector<std::string> w = split_commas(*v);
      std::optional<double> x = w.size() == 3 ? number(w[1]) : std::nullopt;
      std::optional<double> y = w.size() == 3 ? number(w[2]) : std::nullopt;
      if (!x || !y || w[0].empty()) {
        error = "expected NAME,X,Y in " + *v;
        return std::nullopt;
      }
      o.second_heroes.emplace_back(w[0], Point{*x, *y});
    } else if (a == "--size") {
      if (std::sscanf(v->c_str(), "%dx%d", &o.w, &o.h) != 2 || o.w < 16 || o.h < 16 || o.w > 8192 ||
          o.h > 8192) {
        error = "bad size: " + *v;
        return std::nullopt;
      }
      o.size_given = true;
    } else if (a == "--list") {
      o.list = *v;
    } else if (a == "--levels") {
      o.levels_dir = *v;
      o.levels_given = true;
    } else if (a == "--plan") {
      plans.push_back(*v);
    } else if (a == "--watch") {
      for (const std::string& n : split_commas(*v)) {
        if (!n.empty()) o.watched.insert(n);
      }
    } else if (a == "--achievements") {
      for (const std::string& n : split_commas(*v)) {
        if (!n.empty()) o.achievements.push_back(n);
      }
    } else if (a == "--waves") {
      o.waves_dir = *v;
      o.waves_given = true;
    } else if (a == "--wave-table") {
      o.wave_table = *v;
    } else if (a == "--challenge") {
      // An unreadable code is refused quietly; a readable one that names no battle of this
      // game is logged by the decoding, as the map's start button logs it. The game's tower
      // lines say what the code locks.
      install_game_module(&battle_runner::game());
      const std::optional<LevelChallenge> ch =
          challenges.validate(*v) ? challenges.decode_acid_for_game(*v) : std::nullopt;
      if (!ch) {
        error = "--challenge needs a challenge code of this game, not " + *v;
        return std::nullopt;
      }
      o.challenge = ch->to_value();
      o.stage = battle_request::level_name(ch->level_idx);
      o.mode = ch->game_mode;
      o.difficulty = ch->difficulty;
    } else if (a == "--gems") {
      std::optional<long long> n = whole(*v, 0, 1e9);
      if (!n) {
        error = "--gems must be a whole number from 0 to 1000000000, not " + *v;
        return std::nullopt;
      }
      o.gems = static_cast<int>(*n);
    } else if (a == "--lives" || a == "--gold") {
      const bool lives = a == "--lives";
      std::optional<long long> n = whole(*v, lives ? 1 : 0, 1e9);
      if (!n) {
        error = fmt::sprintf("%s must be a whole number from %d to 1000000000, not %s", a,
                             lives ? 1 : 0, *v);
        return std::nullopt;
      }
      (lives ? o.lives : o.gold) = static_cast<int>(*n);
    } else if (a == "--holder") {
      const size_t eq = v->find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == v->size()) {
        error = "expected HOLDER=TEMPLATE in " + *v;
        return std::nullopt;
      }
      o.holders[v->substr(0, eq)] = v->substr(eq + 1);
    } else if (a == "--bag" || a == "--upgrade") {
      const size_t eq = v->find('=');
      std::optional<double> n = eq == std::string::npos ? std::nullopt : number(v->substr(eq + 1));
      if (!n || eq == 0 || *n < 0 || *n > 1e9 || *n != std::floor(*n)) {
        error = std::string(a == "--bag" ? "expected ITEM=COUNT" : "expected CLASS=LEVEL") +
                " (a whole number) in " + *v;
        return std::nullopt;
      }
      (a == "--bag" ? o.bag : o.upgrades)[v->substr(0, eq)] = *n;
    } else if (a == "--action" || a == "--screenshot") {
      std::vector<Action> timed;
      if (!add_timed(*v, timed, error)) return std::nullopt;
      if (a == "--action") {
        o.actions.push_back(timed.front());
      } else {
        o.shots.push_back({timed.front().at, timed.front().words[0]});
      }
    } else if (a == "--debug-keys") {
      std::vector<std::string> w = split_commas(*v);
      std::optional<double> at = number(w[0]);
      if (!at || w.size() < 2) {
        error = "expected TIME,KEY,... in " + *v;
        return std::nullopt;
      }
      o.debug_keys.push_back({*at, std::vector<std::string>(w.begin() + 1, w.end())});
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  for (const std::string& plan : plans) {
    if (!read_plan(plan, o.actions, error)) return std::nullopt;
  }
  // A test stage the game's folder lacks comes from the tests' folder (with its waves).
  const std::string tests = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
  std::error_code ec;
  const std::string grid = std::string(level_files::level_file(o.stage, "_grid"));
  if (!o.levels_given && !std::filesystem::exists(grid, ec) &&
      std::filesystem::exists(tests + "/" + o.stage + "_grid" + std::string(level_files::EXT),
                              ec)) {
    o.levels_dir = tests;
    if (!o.waves_given) o.waves_dir = tests;
  }
  // A phone's shape that fits a desktop.
  if (o.play && !o.size_given) {
    o.w = 1136;
    o.h = 640;
  }
  return o;
}

class Runner {
 public:
  explicit Runner(Options o) : opt(std::move(o)) {}

  int run();

 private:
  void say(const std::string& line) {
    if (!opt.quiet || line.rfind("outcome", 0) == 0) {
      std::printf("[%8.3f] %s\n", store ? store->tick_ts : 0.0, line.c_str());
      std::fflush(stdout);
    }
  }
  void listen();
  bool watched(const Entity* e) const { return e && opt.watched.count(e->template_name); }
  static std::string named(const Entity* e) {
    return e ? fmt::sprintf("(%d) %s", e->id, e->template_name) : std::string("(none)");
  }
  // "aimed (ID) BULLET of (ID) SOURCE at (ID) TARGET", of a watched bullet just inserted.
  void say_aim(const Entity& e) {
    const Bullet& b = *e.bullet;
    auto find = [this](std::optional<int> id) -> const Entity* {
      if (!id) return nullptr;
      auto it = store->entities.find(*id);
      return it == store->entities.end() ? nullptr : it->second.get();
    };
    say(fmt::sprintf("aimed %s of %s at %s", named(&e), named(find(b.source_id)),
                     named(find(b.target_id))));
  }
  void listen_to_stage_log();
  std::string stage_trace() const;
  void set_hero_status(zcore::Value& slot) const;
  void act(Action& a);
  bool open_window(bool quietly = false);
  void shoot(const Shot& s);
  void draw_frame();
  void print_stats() const;
  // --stats: the CPU seconds and battle time of each frame that ran a tick; the CPU seconds of
  // every frame's work (paused frames too) and the battle time they played.
  std::vector<double> tick_cpu, tick_at;
  double frames_cpu = 0, frames_battle = 0;
  bool game_hud = false;
  // What the game's frame work reaches of the asset databases (the sounds).
  director::Assets assets;
  size_t peak_entities = 0;
  void finish();  // the battle screen, the handlers and the window go
  // Frames in real time in the window, the machine's input fed to the battle screen, until the
  // window closes or the player leaves the battle.
  void play();
  bool left = false;
  // What the watch system follows: bolts in store, enemies carried off the field.
  std::vector<EntityPtr> stored_bolts;
  std::set<int> carried_off;
  // The holds each watched unit had at the last tick, by source.
  std::map<int, std::set<std::string>> holds_seen;
  void copy_wave_table(const std::filesystem::path& scratch);
  std::string waiting_templates() const;
  // The engineer towers' shot templates already seen, and those that have killed outright
  // (the runner says the first of each).
  std::set<std::string> first_shots;
  std::set<std::string> first_kills;
  // The entity a plan names: "hN" the newest tower entity on holder N (the holder itself while
  // it is empty), any other name the oldest entity of that template on the field (a hero, a
  // unit). A raw entity id names nothing: ids change with every change of content.
  EntityPtr entity(const std::string& name) const;
  // fn(id, entity) for each entity of the battle in id order.
  template <class Fn>
  void each_entity(Fn&& fn) const {
    ::each_entity(*store, fn);
  }
  // Confirms the button of the tower's menu ring whose item is one of `actions` (and has the
  // argument `arg`, when given), as the HUD's second tap on it does; refused with the menu's
  // own reason when the ring has no such button or it cannot be pressed now.
  void menu_order(const std::string& line, const MenuTarget& m);
  // What a build, upgrade, sell or buy order names: its tower, the button's actions and
  // argument; nothing for another order or one short of words.
  std::optional<MenuTarget> menu_target(const std::vector<std::string>& w) const;
  // Why the order's button cannot be pressed now (the text after "action LINE: ", as the
  // refusal prints it), or nothing when it can; `found` gets the button.
  // `figures` false leaves out the gold left beside a shortage of gold (a second walk of the
  // entities), for a caller that asks only whether the order is refused.
  std::optional<std::string> menu_refusal(const MenuTarget& m,
                                          const tower_menus::Item** found = nullptr,
                                          bool figures = true) const;
  // Plays the actions due: the timed ones at their times (after the outcome only the finger's
  // and the keys'), and the queue's orders one after another, each as soon as it can go.
  void play_due(bool after_outcome);
  // Whether a queued rebuild has nothing to do now: its time is not reached, a tower stands on
  // its holder (or is being built there), or the holder is blocked.
  bool passed_over(const Action& a) const;
  // Queued orders still waiting when the battle ends are refused, with what they waited for (a
  // rebuild only says it waits).
  void refuse_waiting();
  // A new rally point of a barrack (from its menu's rally button) or destination of a hero, as
  // the HUD's tap in rally mode gives it.
  void rally_order(const std::string& line, const std::string& name, Point at);
  // The game's HUD, when the battle has it.
  game_gui::GameGui* hud() const;
  // Sends one input event at a HUD point.
  void send(platform::EventType type, Point hud_point, int64_t id = 0, double dy = 0);
  // Moves the fingers of running drags and pinches, once a frame before the update.
  void move_fingers();
  bool input_action(Action& a, const std::string& line);
  // Prints each phase a set piece has written since the last look ("phase (ID) NAME VALUE").
  void say_phases();
  std::map<int, std::string> phases;
  // Prints each death and return to life of a watched unit that stays in the battle through
  // its death (a boss that bursts and re-forms): "down (ID) NAME", "up (ID) NAME hp H".
  void say_watched_lives();
  std::map<int, bool> watched_dead;

  // A scripted finger: from a point to another over a duration, then lifted.
  struct Finger {
    int64_t id = 0;
    Point from, to;
    double start = 0, seconds = 0;
    bool mouse = true;  // also reported as mouse presses and releases (flagged as touches)
  };
  std::vector<Finger> fingers;
  // Frame time spent paused (the pause panel stops battle time, not the runner's clock).
  double paused_for = 0;
  double now() const { return store->tick_ts + paused_for; }
  int64_t next_finger = 1;
  zframe::zui::ZWindow::Pointer pointer;

  Options opt;
  std::shared_ptr<Game> g;
  Store* store = nullptr;
  std::vector<signals::Handle> handles;
  int last_gold = -1, last_lives = -1;
  // Set while the game's HUD handles a notification: the balloons its icons raise are the HUD's
  // own, not the stage's, and are not printed (drawn and undrawn runs print the same events).
  bool hud_notifying = false;
  bool window = false;
  // The tower menu's ring opened and closed by the orders (the HUD's own ring, or the runner's
  // stand-in for it without a HUD), printed at the end.
  int ring_shown = 0, ring_hidden = 0;
};

EntityPtr Runner::entity(const std::string& name) const {
  EntityPtr found;
  if (name.size() > 1 && name[0] == 'h') {
    const std::string holder = name.substr(1);
    each_entity([&](int, const EntityPtr& e) {
      if (!e->tower || e->pending_removal) return;
      const zcore::Value& h = e->tower->holder_id;
      if ((h.is_string() && h.as_string() == holder) || (!h.is_nil() && h.describe() == holder))
        found = e;
    });
    if (found) return found;
  }
  each_entity([&](int, const EntityPtr& e) {
    if (!found && e->template_name == name && !e->pending_removal) found = e;
  });
  return found;
}

void Runner::listen() {
  auto on = [this](const auto& sig, auto h) {
    handles.push_back(signals::register_handler(sig, std::move(h)));
  };
  // The HUD's next-wave balloon, which a stage asks for once.
  on(SGN_NEXT_WAVE_READY, [this] {
    if (store->level && store->level->show_next_wave_balloon) {
      store->level->show_next_wave_balloon = false;
      say("balloon TB_WAVE");
    }
  });
  on(SGN_NEXT_WAVE_SENT, [this] {
    say(fmt::sprintf("wave sent %d/%d", store->wave_group_number, store->wave_group_total));
  });
  on(SGN_EARLY_WAVE_CALLED,
     [this](const std::shared_ptr<WaveGroup>&, int, double remaining, const zcore::Value&) {
       say("wave called early");
       // The HUD's buttons move their powers' recharges ahead; without a HUD the runner does, by
       // the same rule.
       if (!hud()) user_casts::early_call_bonuses(store, remaining);
     });
  on(SGN_ENTITY_KILLED, [this](const EntityPtr& e) {
    say(e ? fmt::sprintf("killed (%d) %s", e->id, e->template_name) : "killed");
  });
  // With the path it came by, for whoever fits a plan to where the enemies get through.
  on(SGN_ENEMY_REACHED_GOAL, [this](const EntityPtr& e) {
    if (!e) return say("goal reached");
    say(fmt::sprintf("goal reached (%d) %s%s", e->id, e->template_name,
                     e->nav_path ? fmt::sprintf(" path %d", e->nav_path->pi) : std::string()));
  });
  // What the tower menu's confirm sends (the build balloon goes on the first).
  on(SGN_TOWER_BUILT, [this] { say("tower built"); });
  on(SGN_TOWER_POWER_UPGRADED, [this](const EntityPtr& t, Power*) {
    say(fmt::sprintf("tower power upgraded (%d) %s", t ? t->id : 0,
                     t ? t->template_name : std::string()));
  });
  on(SGN_TOWER_UPGRADED, [this] { say("tower upgraded"); });
  on(SGN_TOWER_MENU_SHOWING, [this] { ++ring_shown; });
  on(SGN_TOWER_MENU_HIDING, [this] { ++ring_hidden; });
  on(SGN_TOWER_REMOVED, [this] { say("tower removed"); });
  on(SGN_HERO_ADDED, [this](const EntityPtr& h) {
    if (!h || !h->hero) {
      say("hero added");
      return;
    }
    std::string skills;
    for (const auto& [key, s] : h->hero->skills) {
      skills += fmt::sprintf("%s%s=%d", skills.empty() ? "" : ",", key, s.level);
    }
    say(fmt::sprintf("hero added %s level %d%s", h->template_name, h->hero->level,
                     skills.empty() ? "" : " skills " + skills));
    if (h->pos) say(fmt::sprintf("hero %s at (%g, %g)", h->template_name, h->pos->x, h->pos->y));
  });
  on(SGN_HERO_SKILL_USED, [this](Entity* h, const std::string& skill) {
    say(fmt::sprintf("skill %s (%d) %s", skill, h->id, h->template_name));
  });
  // A set piece's boss at the end of its death.
  on(SGN_BOSS_KILLED, [this](const EntityPtr& e) {
    say(e ? fmt::sprintf("boss-killed (%d) %s", e->id, e->template_name) : "boss-killed");
  });
  // The halloween moon rising to full and setting.
  on(SGN_MOON_CHANGED,
     [this](bool up, Store*) { say(up ? "moon-changed up" : "moon-changed down"); });
  on(SGN_GAME_VICTORY, [this] { say("victory"); });
  on(SGN_GAME_DEFEAT, [this] { say("defeat"); });
  on(SGN_POWER_USED, [this](int n) { say("power used " + zcore::Value(n).describe()); });
  // What a stage asks of the HUD; the runner's notification views are closed at once.
  on(SGN_WAVE_NOTIFICATION, [this](const std::string& kind, const std::string& id) {
    hud_notifying = true;
    say("notification " + kind + " " + id + (kind == "view" && !opt.pages ? " (closed)" : ""));
  });
  on(SGN_SHOW_BALLOON, [this](const std::string& id) {
    if (!hud_notifying) say("balloon " + id);
  });
  // Pages kept open for taps say when they open.
  if (opt.pages) {
    on(SGN_NOTIFICATION_SHOWN,
       [this](const zcore::Value& page) { say("page shown " + page["id"].string_or("?")); });
  }
  on(SGN_HIDE_GUI, [this] { say("hud hidden"); });
  on(SGN_SHOW_GUI, [this] { say("hud shown"); });
  on(SGN_SHOW_CURTAINS, [this] { say("curtains in"); });
  on(SGN_HIDE_CURTAINS, [this] { say("curtains out"); });
  on(SGN_PAN_ZOOM_CAMERA, [this](double seconds, const zcore::Point& p, double zoom) {
    say(fmt::sprintf("camera to (%g, %g) zoom %g in %g s", p.x, p.y, zoom, seconds));
  });
  on(SGN_ITEM_USED, [this](const std::string& item) { say("item used " + item); });
  on(SGN_ATOMIC_BOMB_STARTS, [this] { say("atomic bomb starts"); });
  on(SGN_ATOMIC_FREEZE_STARTS, [this] { say("atomic freeze starts"); });
  on(SGN_ATOMIC_FREEZE_ENDS, [this] { say("atomic freeze ends"); });
  on(SGN_RALLY_POINT_CHANGED, [this](const EntityPtr& t) {
    say(t ? fmt::sprintf("rally-point-changed (%d) %s", t->id, t->template_name)
          : "rally-point-changed");
  });
  // The watched templates' deeds.
  on(SGN_ENTITY_REVIVED, [this](const EntityPtr& u, int count) {
    if (watched(u.get())) say(fmt::sprintf("revived %s %d", named(u.get()), count));
  });
  on(SGN_SOLDIER_DODGE, [this](Entity* u) {
    if (!watched(u)) return;
    const bool riposte = u->dodge && u->dodge->counter_attack_pending;
    say(fmt::sprintf("dodge %s%s", named(u), riposte ? ", riposte armed" : ""));
  });
  on(SGN_SOLDIER_PICKPOCKET, [this](Entity* u, int gold) {
    if (watched(u)) say(fmt::sprintf("pickpocket %s %d gold", named(u), gold));
  });
  on(SGN_ENTITY_KILLED, [this](const EntityPtr& e, const EntityPtr& damage) {
    const Damage* d = damage ? damage->damage.get() : nullptr;
    if (!d || !(d->damage_type & DAMAGE_INSTAKILL) || !d->source_id) return;
    auto it = store->entities.find(*d->source_id);
    const Entity* source = it == store->entities.end() ? nullptr : it->second.get();
    if (watched(source)) {
      say(fmt::sprintf("instakill %s: %s", named(source), named(e.get())));
    } else if (source && ENGINEER_SHOTS.count(source->template_name) &&
               first_kills.insert(source->template_name).second) {
      // The earthquake tower's drill kills outright: its first kill says it came up under one.
      say(fmt::sprintf("first instakill %s: %s", named(source), named(e.get())));
    }
  });
  for (const std::string& name : opt.achievements) {
    on(SGN_GOT_ACHIEVEMENT, [this, name](const std::string& id) {
      if (id == name) say("achievement " + id + " earned");
    });
  }
  // Insertions are seen through a system of the runner's own, last in the order: units, the
  // watched templates, and the effects of the towers' powers that a plan shows (bolts kept in
  // store and the moment their tower sends them, blasts, whirlwinds and the enemies they carry
  // off and drop).
  System watch;
  watch.name = "runner_watch";
  watch.on_insert = [this](const EntityPtr& e, Store*) {
    static const std::set<std::string> shown{"bolt_blast", "twister", "pestilence", "ray_neptune",
                                             "soldier_mecha"};
    if (e->enemy || e->tower || e->hero || e->soldier || shown.count(e->template_name) ||
        watched(e.get())) {
      std::string on_target;
      if (e->modifier && e->modifier->target_id && watched(e.get())) {
        auto it = store->entities.find(*e->modifier->target_id);
        if (it != store->entities.end()) on_target = " on " + named(it->second.get());
      }
      say(fmt::sprintf("inserted %s%s", named(e.get()), on_target));
      if (e->bullet && e->bullet->target_id && watched(e.get())) say_aim(*e);
    } else if (ENGINEER_SHOTS.count(e->template_name) &&
               first_shots.insert(e->template_name).second) {
      say(fmt::sprintf("first %s", named(e.get())));
    }
    if (carried_off.erase(e->id)) say(fmt::sprintf("dropped (%d) %s", e->id, e->template_name));
    const BulletOptions* o = e->get<BulletOptions>();
    if (o && o->store && e->bullet && !e->bullet->target_id) {
      say(fmt::sprintf("bolt stored (%d) %s", e->id, e->template_name));
      stored_bolts.push_back(e);
    }
    return true;
  };
  watch.on_remove = [this](const EntityPtr& e, Store* s) {
    if (!e->enemy) return true;
    for (const auto& [id, holder] : entity_list(s)) {
      const auto& held = holder->picked_enemies;
      if (held.empty() || std::find(held.begin(), held.end(), e) == held.end()) continue;
      say(fmt::sprintf("picked up (%d) %s by (%d) %s", e->id, e->template_name, id,
                       holder->template_name));
      carried_off.insert(e->id);
    }
    return true;
  };
  watch.on_update = [this](double, double, Store* s) {
    for (size_t i = stored_bolts.size(); i-- > 0;) {
      const EntityPtr& b = stored_bolts[i];  // erased only once it has been read
      const bool gone = !s->entities.count(b->id);
      if (!gone && !b->bullet->target_id) continue;
      if (!gone) {
        say(fmt::sprintf("bolt released (%d) %s at (%d)", b->id, b->template_name,
                         *b->bullet->target_id));
      }
      stored_bolts.erase(stored_bolts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Not a walk of every entity each tick for no one: that is the runner's cost, not the game's.
    if (opt.watched.empty()) return;
    for (const auto& [id, e] : s->entities) {
      if (!watched(e.get())) continue;
      std::set<std::string> now;
      if (const UnitHolds* h = e->get<UnitHolds>())
        for (const auto& [source, hold] : h->holds) now.insert(source);
      std::set<std::string>& before = holds_seen[id];
      for (const std::string& source : now)
        if (!before.count(source)) say(fmt::sprintf("held %s by %s", named(e.get()), source));
      for (const std::string& source : before)
        if (!now.count(source)) say(fmt::sprintf("released %s by %s", named(e.get()), source));
      before = std::move(now);
    }
  };
  g->systems_table["runner_watch"] = watch;
}

// The stage script's log lines (its logger is named after the stage) become events.
void Runner::listen_to_stage_log() {
  zcore::Logger* l = zcore::log::find(opt.stage);
  if (!l) l = &zcore::log::root().child(opt.stage);
  l->level = std::max(l->level, static_cast<int>(zcore::log::INFO_LEVEL));
  l->print_fn = [this](const std::string& line) {
    const size_t at = line.find(") - ");
    std::string message = at == std::string::npos ? line : line.substr(at + 4);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    if (line.find(".ERROR ") != std::string::npos || line.find(".WARNING ") != std::string::npos) {
      // Kept as a log line too, so checks that look for error lines still see it.
      std::fputs(line.c_str(), stdout);
    }
    say("log " + message);
  };
}

// The routines the stage script is running, outermost first.
std::string Runner::stage_trace() const {
  if (!store || !store->level) return "none";
  const Stage& st = *store->level;
  if (st.run_complete) return "ended";
  if (!st.co.valid()) return "not started";
  std::string out;
  for (const std::string& r : st.co.trace()) out += (out.empty() ? "" : " > ") + r;
  return out.empty() ? st.co.name() : out;
}

// The selected hero's experience and skill levels in the slot, as the hero room leaves them.
void Runner::set_hero_status(zcore::Value& slot) const {
  if (!slot["heroes"].is_table()) slot.set("heroes", zcore::Value::table());
  const zcore::Value& heroes = slot["heroes"];
  const std::string hero = heroes["selected"].string_or(battle_runner::game().default_hero());
  if (!heroes["status"].is_table()) heroes.set("status", zcore::Value::table());
  if (!heroes["status"][hero].is_table()) heroes["status"].set(hero, zcore::Value::table());
  const zcore::Value& status = heroes["status"][hero];
  if (opt.hero_xp) status.set("xp", *opt.hero_xp);
  if (!status["xp"].is_number()) status.set("xp", 0);
  if (!status["skills"].is_table()) status.set("skills", zcore::Value::table());
  for (const auto& [key, level] : opt.skills) status["skills"].set(key, level);
}

game_gui::GameGui* Runner::hud() const {
  return g ? dynamic_cast<game_gui::GameGui*>(g->game_gui.get()) : nullptr;
}

void Runner::send(platform::EventType type, Point at, int64_t id, double dy) {
  game_gui::GameGui* h = hud();
  if (!h || !h->window) return;
  platform::Event e;
  e.type = type;
  e.x = at.x * h->gui_scale + h->window->origin.x;
  e.y = at.y * h->gui_scale + h->window->origin.y;
  e.id = id;
  e.dy = dy;
  e.button = 1;
  e.istouch = type != platform::EventType::wheelmoved;
  e.pressure = 1;
  pointer.x = e.x;
  pointer.y = e.y;
  // The window reads the scripted pointer, never the machine's mouse.
  h->window->read_pointer = [this] { return pointer; };
  g->on_input(e);
}

void Runner::move_fingers() {
  using T = platform::EventType;
  for (size_t i = 0; i < fingers.size();) {
    const Finger& f = fingers[i];
    const double k = f.seconds > 0 ? std::min(1.0, (now() - f.start) / f.seconds) : 1;
    const Point at{f.from.x + (f.to.x - f.from.x) * k, f.from.y + (f.to.y - f.from.y) * k};
    send(T::touchmoved, at, f.id);
    if (k < 1) {
      ++i;
      continue;
    }
    send(T::touchreleased, at, f.id);
    if (f.mouse) send(T::mousereleased, at, f.id);
    pointer.down = false;
    fingers.erase(fingers.begin() + long(i));
  }
}

bool Runner::input_action(Action& a, const std::string& line) {
  using T = platform::EventType;
  const std::vector<std::string>& w = a.words;
  const std::string& kind = w[0];
  if (!is_input(a)) return false;
  game_gui::GameGui* h = hud();
  if (!h || !h->window) {
    say("action " + line + ": not available (no HUD)");
    return true;
  }
  std::vector<double> n;
  for (size_t i = 1; i < w.size(); ++i) {
    std::optional<double> v = number(w[i]);
    if (!v) break;
    n.push_back(*v);
  }
  auto press = [&](Point at, bool mouse) {
    const int64_t id = next_finger++;
    send(T::touchpressed, at, id);
    if (mouse) {
      pointer.down = true;
      send(T::mousepressed, at, id);
    }
    return id;
  };
  if (kind == "tap" && n.size() == 2) {
    const Point at{n[0], n[1]};
    const int64_t id = press(at, true);
    send(T::touchreleased, at, id);
    pointer.down = false;
    send(T::mousereleased, at, id);
  } else if (kind == "drag" && n.size() == 5 && n[4] >= 0) {
    const Point from{n[0], n[1]};
    fingers.push_back({press(from, true), from, {n[2], n[3]}, now(), n[4], true});
  } else if (kind == "pinch" && n.size() == 5 && n[4] >= 0) {
    const Point c{n[0], n[1]};
    for (double side : {-0.5, 0.5}) {
      const Point from{c.x + side * n[2], c.y}, to{c.x + side * n[3], c.y};
      fingers.push_back({press(from, false), from, to, now(), n[4], false});
    }
  } else if (kind == "wheel" && n.size() == 3) {
    for (int i = 0; i < int(std::fabs(n[2])); ++i)
      send(T::wheelmoved, {n[0], n[1]}, 0, n[2] > 0 ? 1 : -1);
  } else if (kind == "key" && w.size() == 2) {
    platform::Event e;
    e.type = T::keypressed;
    e.key = w[1];
    g->on_input(e);
    e.type = T::keyreleased;
    g->on_input(e);
  } else {
    say("action " + line + ": not understood");
    return true;
  }
  const EntityPtr sel = h->selected_entity();
  std::string at;
  if (n.size() >= 2) {
    const Point world = h->u2w({n[0], n[1]});
    at = fmt::sprintf(" world (%.1f,%.1f)", world.x, world.y);
  }
  say("action " + line + ":" + at + " mode " + h->mode + (store->paused ? ", paused" : "") +
      (sel ? fmt::sprintf(", selected (%d) %s", sel->id, sel->template_name) : std::string()));
  return true;
}

std::optional<MenuTarget> Runner::menu_target(const std::vector<std::string>& w) const {
  using tower_menus::Action;
  const std::string& kind = w[0];
  if ((kind == "build" || kind == "rebuild") && w.size() >= 3) {
    // Holder ids are names of their own ("09"), never the newest tower's id.
    return MenuTarget{"holder " + w[1], entity("h" + w[1]), {Action::upgrade}, w[2]};
  }
  if (kind == "upgrade" && w.size() >= 3) {
    return MenuTarget{w[1], entity(w[1]), {Action::upgrade, Action::unblock}, w[2]};
  }
  if (kind == "sell" && w.size() >= 2) {
    return MenuTarget{w[1], entity(w[1]), {Action::sell}, std::nullopt};
  }
  if (kind == "buy" && w.size() >= 3) {
    return MenuTarget{"on holder " + w[1],
                      entity("h" + w[1]),
                      {Action::buy_soldier, Action::buy_attack, Action::upgrade_power,
                       Action::upgrade, Action::unblock, Action::point},
                      w[2]};
  }
  return std::nullopt;
}

std::optional<std::string> Runner::menu_refusal(const MenuTarget& m,
                                                const tower_menus::Item** found,
                                                bool figures) const {
  const EntityPtr& t = m.tower;
  if (!t || !t->tower) return "no tower " + m.name + by_id(m.name);
  const tower_menus::Item* item =
      tower_menus::ring_item(tower_menus::current(), *t, *store, m.actions, m.arg);
  if (!item) {
    std::string what(tower_menus::action_word(m.actions.front()));
    if (m.arg) what += " " + *m.arg;
    const bool menu = tower_menus::ring(tower_menus::current(), *t, *store).has_value();
    return fmt::sprintf("refused: %s%s", t->template_name,
                        menu ? " offers no " + what : " has no menu");
  }
  if (found) *found = item;
  if (std::optional<std::string> why = tower_menus::disabled_reason(*item, *t, *store)) {
    // The price the menu shows beside a shortage of gold.
    if (!figures) return "refused: " + *why;
    const std::optional<double> price = tower_menus::item_price(*item, *t);
    if (*why == "not enough gold" && price) {
      *why += fmt::sprintf(": %d < %d", tower_menus::gold_left(*store), int(std::ceil(*price)));
    }
    return "refused: " + *why;
  }
  if (item->action == tower_menus::Action::buy_attack && !hud()) {
    // Its point comes from a tap on the road, as the player gives it.
    return std::string("refused: a bought attack is aimed by a tap (give one tap action)");
  }
  return std::nullopt;
}

void Runner::menu_order(const std::string& line, const MenuTarget& m) {
  const tower_menus::Item* found = nullptr;
  if (std::optional<std::string> why = menu_refusal(m, &found)) {
    say("action " + line + ": " + *why);
    return;
  }
  const tower_menus::Item& item = *found;
  // As the player's taps: the tower's ring opens, its button is confirmed and the ring closes
  // (a bought attack leaves the HUD waiting for its point, the tower chosen).
  // Without a HUD the ring's opening and closing go out all the same, so what listens to the
  // ring hears a runner's order as it hears a tap.
  game_gui::GameGui* h = hud();
  if (h) {
    h->select_entity(m.tower);
  } else {
    signals::emit(SGN_TOWER_MENU_SHOWING);
  }
  const bool done = tower_menus::confirm(item, m.tower, *store);
  if (h && item.action == tower_menus::Action::buy_attack && done) {
    h->hide_tower_menu();
    h->set_mode(game_gui::GUI_MODE_SELECT_POINT);
  } else if (h) {
    h->deselect_entity();
  } else {
    signals::emit(SGN_TOWER_MENU_HIDING);
  }
  if (!done) {
    say("action " + line + ": refused: " + std::string(tower_menus::action_word(item.action)) +
        " cannot be confirmed here");
    return;
  }
  say("action " + line);
}

bool Runner::passed_over(const Action& a) const {
  if (a.words[0] != "rebuild" || a.words.size() < 2) return false;
  if (now() < a.at) return true;
  const EntityPtr e = entity("h" + a.words[1]);
  const bool empty = e && e->tower_holder && !e->tower_holder->blocked && !e->tower->blocked &&
                     !e->tower->upgrade_to;
  return !empty;
}

void Runner::play_due(bool after_outcome) {
  // The queue goes in the order of its lines: its first order not done holds the rest.
  bool queue_held = after_outcome;
  for (Action& a : opt.actions) {
    if (a.done) continue;
    if (a.queued) {
      if (queue_held || passed_over(a)) continue;
      std::optional<MenuTarget> m = menu_target(a.words);
      if (now() < a.at || (m && menu_refusal(*m, nullptr, false))) {
        queue_held = true;
        continue;
      }
      act(a);
    } else if (now() >= a.at && (!after_outcome || is_input(a))) {
      act(a);
    }
  }
}

void Runner::refuse_waiting() {
  bool first = true;  // the order that held the queue; the rest waited behind it
  for (Action& a : opt.actions) {
    if (a.done || !a.queued || passed_over(a)) continue;
    a.done = true;
    std::string why = "behind another";
    if (first && now() < a.at) {
      why = fmt::sprintf("its time %.3f not reached", a.at);
    } else if (first) {
      std::optional<MenuTarget> m = menu_target(a.words);
      if (std::optional<std::string> r = m ? menu_refusal(*m) : std::nullopt) why = *r;
    }
    first = false;
    // A rebuild is a standing order, not a purchase the plan still owes: it only says so.
    const bool standing = a.words[0] == "rebuild";
    if (standing && why.rfind("refused: ", 0) == 0) why.erase(0, 9);
    say("action " + words_line(a.words) +
        (standing ? ": still waiting" : ": refused: still queued") + " at the end (" + why + ")");
  }
}

void Runner::say_phases() {
  each_entity([this](int id, const EntityPtr& e) {
    const SetPiece* sp = e->get<SetPiece>();
    if (!sp || sp->phase.is_nil()) return;
    auto it = phases.find(id);
    // A phase written as a text is compared where it stands: most frames change none.
    if (sp->phase.is_string() && it != phases.end() && it->second == sp->phase.as_string()) return;
    const std::string now = sp->phase.is_string() ? sp->phase.as_string() : sp->phase.describe();
    if (it != phases.end() && it->second == now) return;
    phases[id] = now;
    say(fmt::sprintf("phase (%d) %s %s", id, e->template_name, now));
  });
}

void Runner::say_watched_lives() {
  each_entity([this](int id, const EntityPtr& e) {
    if (!e->health || !watched(e.get())) return;
    const bool dead = e->health->dead;
    auto [it, fresh] = watched_dead.emplace(id, dead);
    if (fresh || it->second == dead) return;
    it->second = dead;
    say(dead ? "down " + named(e.get())
             : fmt::sprintf("up %s hp %.0f", named(e.get()), e->health->hp.value_or(0)));
  });
}

void Runner::rally_order(const std::string& line, const std::string& name, Point at) {
  const EntityPtr e = entity(name);
  user_casts::CastResult r;
  if (!e) {
    say("action " + line + ": no entity " + name + by_id(name));
    return;
  }
  if (e->ui && !e->ui->can_select) {
    say("action " + line + ": refused: " + e->template_name + " cannot be selected");
    return;
  }
  if (e->hero) {
    r = user_casts::move_hero(e, at);
  } else if (e->barrack && e->tower) {
    // Through the rally button of its menu, which a camp without one lacks.
    if (!tower_menus::ring_item(tower_menus::current(), *e, *store, {tower_menus::Action::rally},
                                std::nullopt)) {
      say("action " + line + ": refused: " + e->template_name + " offers no tw_rally");
      return;
    }
    r = user_casts::rally_barrack(e, at);
  } else {
    say("action " + line + ": refused: " + e->template_name + " is neither a barrack nor a hero");
    return;
  }
  say("action " + line + (r ? std::string() : ": " + user_casts::describe(r)));
}

void Runner::act(Action& a) {
  using tower_menus::Action;
  a.done = a.words[0] != "rebuild";  // which serves again whenever its holder is empty
  const std::vector<std::string>& w = a.words;
  const std::string& kind = w[0];
  const std::string line = words_line(w);
  if (input_action(a, line)) return;
  if (kind == "wave") {
    const user_casts::CastResult r = user_casts::call_wave(store);
    say("action " + line + (r ? std::string() : ": " + user_casts::describe(r)));
  } else if (std::optional<MenuTarget> m = menu_target(w)) {
    menu_order(line, *m);
  } else if (kind == "rally" && w.size() >= 4) {
    std::optional<double> x = number(w[2]), y = number(w[3]);
    if (!x || !y) {
      say("action " + line + ": not understood");
      return;
    }
    rally_order(line, w[1], Point{*x, *y});
  } else if (kind == "point" && w.size() >= 4) {
    // A tower's point action: its menu's point button, then a tap on the battlefield.
    std::optional<double> x = number(w[2]), y = number(w[3]);
    const EntityPtr t = entity(w[1]);
    if (!x || !y) {
      say("action " + line + ": not understood");
    } else if (!t || !t->tower) {
      say("action " + line + ": no tower " + w[1] + by_id(w[1]));
    } else if (!tower_menus::ring_item(tower_menus::current(), *t, *store, {Action::point},
                                       std::nullopt)) {
      say("action " + line + ": refused: " + t->template_name + " offers no tw_point");
    } else {
      user_casts::CastResult r = user_casts::start_point(t);
      if (r) r = user_casts::choose_point(t, Point{*x, *y}, store);
      say("action " + line + (r ? std::string() : ": " + user_casts::describe(r)));
    }
  } else if (kind == "mod" && w.size() >= 3) {
    EntityPtr target = entity(w[2]);
    EntityPtr m = target ? entity_db.create_entity(w[1]) : nullptr;
    if (!target) {
      say("action " + line + ": no entity " + w[2] + by_id(w[2]));
    } else if (!m || !(m->modifier || m->aura)) {
      say("action " + line + ": not available (no modifier or aura " + w[1] + ")");
    } else {
      if (m->modifier) m->modifier->target_id = target->id;
      if (m->aura) {
        m->aura->source_id = target->id;
        if (m->pos && target->pos) *m->pos = *target->pos;
      }
      g->sim->queue_insert_entity(m);
      say("action " + line);
    }
  } else if (kind == "select" && w.size() >= 2) {
    EntityPtr e = entity(w[1]);
    game_gui::GameGui* h = hud();
    if (!e || !h) {
      say("action " + line + (h ? ": nothing of that name on the field" : ": refused: no HUD"));
    } else if (!h->tap_entity(e)) {
      say("action " + line + ": refused: " + e->template_name + " takes no taps");
    } else {
      const std::string portrait = e->info && e->info->portrait ? *e->info->portrait : "none";
      say(fmt::sprintf("action %s: (%d) %s, portrait %s", line, e->id, e->template_name,
                       portrait));
    }
  } else if (kind == "click" && w.size() >= 3) {
    std::optional<double> x = number(w[1]), y = number(w[2]);
    EntityPtr e = x && y ? utils::find_entity_at_pos(store->entities, *x, *y) : nullptr;
    if (!e) {
      say("action " + line + ": nothing to tap there");
    } else {
      e->ui->clicked = true;
      say(fmt::sprintf("action %s: (%d) %s", line, e->id, e->template_name));
    }
  } else if ((kind == "power" || kind == "item") && w.size() >= 4) {
    // The HUD's own casts, at a world point.
    std::optional<double> n = kind == "power" ? number(w[1]) : 0.0, x = number(w[2]),
                          y = number(w[3]);
    if (!n || !x || !y) {
      say("action " + line + ": not understood");
      return;
    }
    user_casts::CastResult r;
    if (kind == "power") {
      r = user_casts::place_power(store, *g->sim, int(*n), *x, *y);
    } else {
      r = user_casts::fire_item(store, *g->sim, w[1], *x, *y,
                                user_casts::hud_link(*g, *g->game_gui->timer()));
    }
    std::string left;
    if (kind == "item" && r) left = fmt::sprintf(", %d left", user_casts::bag_count(w[1]));
    say("action " + line + ": " + user_casts::describe(r) + left);
  } else {
    say("action " + line + ": not understood");
  }
}

bool Runner::open_window(bool quietly) {
  if (window) return true;
  platform::window::Flags flags;
  flags.vsync = false;
  std::string err;
  if (!platform::window::set_mode(opt.w, opt.h, flags, &err)) {
    if (!quietly) say("no window: " + err);
    return false;
  }
  // Drawn as the game draws: the sprites that name a shader (a frozen unit's tint) get it,
  // every shader loaded and warmed before the battle as the game's start-up does.
  zframe::shader_db.init(
      std::string(VH_BINARY_DIR) + "/assets/all-" + std::string(VH_TARGET) + "/shaders", true);
  window = true;
  return true;
}

void Runner::draw_frame() {
  namespace gfx = platform::graphics;
  gfx::set_canvas(nullptr);
  gfx::clear(platform::Color{0, 0, 0, 255});
  g->draw();
  gfx::present();
}

// "stats ticks N cpu median M ms p99 P ms worst W ms at T s peak entities E peak rss R MB": the
// CPU time of each frame that ran a tick (with its drawing under --draw).
void Runner::print_stats() const {
  std::vector<double> sorted = tick_cpu;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) {
    if (sorted.empty()) return 0.0;
    return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * (sorted.size() - 1) + 0.5))];
  };
  size_t worst = 0;
  for (size_t i = 1; i < tick_cpu.size(); ++i) {
    if (tick_cpu[i] > tick_cpu[worst]) worst = i;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "stats ticks %zu cpu median %.3f ms p99 %.3f ms worst %.3f ms at %.3f s peak entities %zu "
      "peak rss %.1f MB\n",
      tick_cpu.size(), at(0.5) * 1000, at(0.99) * 1000,
      tick_cpu.empty() ? 0.0 : tick_cpu[worst] * 1000, tick_at.empty() ? 0.0 : tick_at[worst],
      peak_entities, static_cast<double>(usage.ru_maxrss) / 1024);
  std::printf("stats frames cpu %.3f s battle %.3f s: %.0f x real time (%s)\n", frames_cpu,
              frames_battle, frames_cpu > 0 ? frames_battle / frames_cpu : 0.0,
              game_hud ? "with the HUD" : "timer HUD");
  std::fflush(stdout);
}

void Runner::shoot(const Shot& s) {
  namespace gfx = platform::graphics;
  gfx::set_canvas(nullptr);
  gfx::clear(platform::Color{0, 0, 0, 255});
  g->draw();
  gfx::flush();
  platform::ImageDataPtr img = gfx::capture_screenshot();
  std::string err;
  if (!img || !img->write_png(s.file, &err)) {
    say("screenshot failed: " + s.file + " " + err);
    return;
  }
  say(fmt::sprintf("screenshot saved %s (%d batches)", s.file,
                   render_utils::batches_drawn_this_frame()));
  gfx::present();
}

// The named stage's wave table and extra list of the battle's mode, under the battle stage's
// names in a folder of their own, which becomes the wave folder. A table that is missing stays
// missing: the battle then reports its waves as not loaded.
void Runner::copy_wave_table(const std::filesystem::path& scratch) {
  std::string from = opt.waves_dir;
  if (!opt.waves_given) {
    level_files::set_dirs("", "");
    from = level_files::waves_dir();
  }
  const std::filesystem::path to = scratch / "waves";
  std::error_code ec;
  std::filesystem::create_directories(to, ec);
  const std::string mode = WaveDb::mode_word(opt.mode);
  for (const char* extra : {"", "_extra"}) {
    const std::string ext(level_files::EXT);
    const std::filesystem::path src = from + "/" + opt.wave_table + "_waves_" + mode + extra + ext;
    if (!std::filesystem::exists(src, ec)) continue;
    std::filesystem::copy_file(src, to / (opt.stage + "_waves_" + mode + extra + ext),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) say("wave table not copied: " + src.string() + ": " + ec.message());
  }
  opt.waves_dir = to.string();
}

// The templates the loaded table names that the game does not register.
std::string Runner::waiting_templates() const {
  std::set<std::string> names;
  for (const WaveGroupPtr& group : wave_db.groups()) {
    for (const WaveRecord& w : group->waves) {
      for (const SpawnRow& row : w.spawns) {
        for (const std::optional<std::string>& c :
             {std::optional<std::string>(row.creep), row.creep_aux}) {
          if (c && !entity_db.entities.count(*c)) names.insert(*c);
        }
      }
    }
  }
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

int Runner::run() {
  zcore::random_seed(opt.seed);
  DRAW_FPS = opt.fps;
  TICK_LENGTH = 1 / opt.fps;

  // A save slot of its own, in a fresh temporary folder, so nothing of the player's is touched.
  battle_setup::ScratchSave save("vh_battle", battle_runner::game());
  if (!opt.wave_table.empty()) copy_wave_table(save.path());
  level_files::set_dirs(opt.levels_dir, opt.waves_dir);
  // The game's achievements and their triggers, as start-up sets them: scripts count and award.
  // The scratch slot became active before they listened; made active again, it gives them its
  // earned achievements and lifetime counts, without which lifetime counts never move.
  achievements.init();
  storage.set_active_slot(1);
  // The backpack's shop is a remote value: the run's remote configuration turns it on.
  if (opt.ingame_shop) {
    rc.set("ingame_shop", zcore::Value(true));
    services::install(&rc);
  }
  if (opt.hero || !opt.bag.empty() || !opt.upgrades.empty() || opt.hero_xp || !opt.skills.empty() ||
      opt.gems) {
    zcore::Value slot = storage.load_slot();
    if (opt.gems) slot.set("gems", *opt.gems);
    if (opt.hero && slot["heroes"].is_table()) slot["heroes"].set("selected", *opt.hero);
    if (!slot["bag"].is_table()) slot.set("bag", zcore::Value::table());
    for (const auto& [item, count] : opt.bag) slot["bag"].set(item, count);
    if (opt.hero_xp || !opt.skills.empty()) set_hero_status(slot);
    if (!slot["upgrades"].is_table()) slot.set("upgrades", zcore::Value::table());
    for (const auto& [kind, level] : opt.upgrades) slot["upgrades"].set(kind, level);
    storage.save_slot(slot);
  }

  battle_setup::Options bo;
  bo.request = battle_request::for_stage(opt.stage, opt.mode, opt.difficulty);
  if (!opt.challenge.is_nil()) {
    // The switch arguments of the world map's start button, read as the director reads them.
    bo.request = battle_request::from_args(
        zcore::Value::map({{"level_idx", battle_request::stage_index(opt.stage)},
                           {"level_mode", opt.mode},
                           {"level_difficulty", opt.difficulty},
                           {"level_challenge", opt.challenge}}));
    if (const auto& forced = bo.request.level_challenge->restrictions.forced_hero)
      bo.request.selected_hero = forced;
  }
  bo.screen_w = opt.w;
  bo.screen_h = opt.h;
  bo.draw = (!opt.shots.empty() || opt.play) && open_window();
  // Without drawing, a window is still opened where the machine allows, quietly: the game
  // always has one, and the texts a stage shows are made with it.
  if (!bo.draw) open_window(true);

  std::string error;
  std::shared_ptr<Store> s = battle_setup::load_stage(bo, &error);
  if (!s) {
    say("outcome error " + error);
    return 1;
  }
  store = s.get();

  g = battle_setup::make_game(s, bo);
  // The same table and frames with or without drawing, so both play the same battle.
  battle_runner::load_assets(*g, bo.draw);
  for (const auto& [hero, at] : opt.second_heroes) {
    battle_setup::load_assets({stage_hero_atlas(hero)}, bo.draw);
    // Their sounds too, which no stage module names for this battle.
    battle_setup::load_sounds({stage_hero_sounds(hero)});
  }
  if (!opt.wave_table.empty()) battle_setup::load_sounds(wave_table_sounds(opt.wave_table));
  // Drawn, the battle shows the game's own HUD; undrawn runs keep a HUD that only runs its
  // timer (the casts' delayed rewards and the camera's tweens run on the HUD's timer).
  const bool hud_input = std::any_of(opt.actions.begin(), opt.actions.end(), is_input);
  game_hud = (bo.draw || hud_input || opt.hud) && game_gui::prepare_for_tools(bo.draw);
  if (game_hud)
    g->hud_factory = [] { return std::make_unique<game_gui::GameGui>(); };
  else
    g->hud_factory = [] { return std::make_unique<battle_setup::TimerHud>(); };
  for (const std::string& name : opt.watched) {
    if (!entity_db.entities.count(name)) {
      std::fprintf(stderr, "vh_battle: --watch names %s, which the game does not register\n",
                   name.c_str());
      finish();
      return 2;
    }
  }
  listen();
  listen_to_stage_log();
  g->extra_systems = {"runner_watch"};
  g->init(opt.w, opt.h, [this](const BattleOutcome& outcome) {
    say("done " + outcome.describe());
    left = true;
  });
  // A plan that never taps a page must not stall on one: the HUD closes its pages at once.
  if (game_gui::GameGui* h = hud()) h->close_pages_at_once = !opt.pages && !opt.play;
  // After the HUD's own handler (registered by the init).
  handles.push_back(
      signals::register_handler(SGN_WAVE_NOTIFICATION, [this] { hud_notifying = false; }));
  if (!g->start_failures.empty()) {
    // A stage that cannot be played is an error, never a result.
    say("outcome error " + level_utils::failures_text(opt.stage, g->start_failures));
    finish();
    return 1;
  }

  if (!battle_runner::insert_pieces(store, opt.holders) && !opt.holders.empty()) {
    say("holders not placed: the stage's own script places its holders");
  }
  for (const auto& [hero, at] : opt.second_heroes) level_utils::insert_hero(store, hero, at);
  if (opt.lives) store->lives = *opt.lives;
  if (opt.gold) store->player_gold = *opt.gold;
  say(fmt::sprintf("battle %s mode %d difficulty %d seed %u: gold %d lives %d", opt.stage, opt.mode,
                   opt.difficulty, opt.seed, store->player_gold, store->lives));
  const bool table_given = !opt.wave_table.empty();
  if (table_given) {
    say(fmt::sprintf("wave table %s: %d groups, %d records; waiting templates: %s", opt.wave_table,
                     store->wave_group_total, wave_db.waves_count(), waiting_templates()));
  }
  bool finished_said = false;
  g->update(2 * TICK_LENGTH);
  if (opt.play) {
    play();
    finish();
    return 0;
  }
  const double dt = TICK_LENGTH * 1.0001;  // one tick per frame, never two
  // The outcome line, made when the battle has one; the screen keeps drawing after it (its
  // victory or defeat panel coming in) while a screenshot is asked for later, up to a while.
  std::optional<std::string> outcome;
  double ended_at = 0;
  constexpr double DRAWN_AFTER_THE_END = 30;
  const double battle_start = store->tick_ts;
  while (now() < opt.until) {
    // After the end only the finger and keys act: the panel's buttons are the HUD's.
    play_due(outcome.has_value());
    move_fingers();
    for (Action& k : opt.debug_keys) {
      if (k.done || now() < k.at) continue;
      k.done = true;
      say(fmt::sprintf("debug keys %d used of %d", game_debug::press_keys(*g, k.words),
                       int(k.words.size())));
    }
    const double before = store->tick_ts;
    // The clock is read only for the figures that --stats prints: each reading is a system call.
    const double cpu_before = opt.stats ? battle_runner::thread_cpu_seconds() : 0;
    director::update_frame(assets, g.get(), dt);
    if (opt.draw && window) draw_frame();
    // The game's work of the frame; what the runner prints of it is not counted.
    const double frame_cpu = opt.stats ? battle_runner::thread_cpu_seconds() - cpu_before : 0;
    frames_cpu += frame_cpu;
    say_phases();
    say_watched_lives();
    if (opt.stats && store->tick_ts != before) {
      tick_cpu.push_back(frame_cpu);
      tick_at.push_back(store->tick_ts);
      peak_entities = std::max(peak_entities, store->entities.size());
    }
    // Battle time stood (paused, or over): the frame counts in the runner's clock all the same.
    if (store->tick_ts == before) paused_for += dt;
    if (table_given && store->waves_finished && !finished_said) {
      finished_said = true;
      say("waves finished");
    }
    if (!outcome && (store->player_gold != last_gold || store->lives != last_lives)) {
      last_gold = store->player_gold;
      last_lives = store->lives;
      say(fmt::sprintf("gold %d lives %d", last_gold, last_lives));
    }
    for (Shot& sh : opt.shots) {
      if (!sh.done && now() >= sh.at) {
        sh.done = true;
        if (window) shoot(sh);
      }
    }
    if (store->game_outcome && !outcome) {
      const GameOutcome& o = *store->game_outcome;
      outcome = fmt::sprintf("outcome %s lives %d stars %d gold %d time %.3f%s",
                             o.victory ? "victory" : "defeat", o.lives_left.value_or(store->lives),
                             o.stars.value_or(0), store->player_gold, store->tick_ts,
                             endless_reach(*store));
      ended_at = now();
    }
    if (outcome) {
      const bool shot_later = window && std::any_of(opt.shots.begin(), opt.shots.end(),
                                                    [](const Shot& sh) { return !sh.done; });
      if (!shot_later || now() - ended_at >= DRAWN_AFTER_THE_END) break;
    }
  }
  frames_battle = store->tick_ts - battle_start;
  refuse_waiting();
  std::fprintf(stderr, "render frames %zu, entities %zu\n", store->render_frames.size(),
               store->entities.size());
  if (ring_shown || ring_hidden)
    std::printf("tower menu shown %d, hidden %d\n", ring_shown, ring_hidden);
  if (opt.stats) print_stats();
  for (const std::string& name : opt.achievements) {
    say(fmt::sprintf("achievement %s count %g", name, achievements.get_count(name)));
  }
  if (outcome) {
    for (const Shot& sh : opt.shots) {
      if (!sh.done)
        say(fmt::sprintf("screenshot not taken: %s (%.3f s is over %g s past the end)", sh.file,
                         sh.at, DRAWN_AFTER_THE_END));
    }
    say(*outcome);
  } else {
    say(fmt::sprintf("outcome stalled lives %d gold %d wave %d/%d time %.3f%s; stage script: %s%s",
                     store->lives, store->player_gold, store->wave_group_number,
                     store->wave_group_total, store->tick_ts, endless_reach(*store), stage_trace(),
                     opt.until_given
                         ? ""
                         : fmt::sprintf("; the runner's bound of %g s was reached", opt.until)));
    finish();
    return 3;
  }
  finish();
  return 0;
}

void Runner::play() {
  namespace gfx = platform::graphics;
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  while (!left) {
    for (const platform::Event& e : platform::event::pump()) {
      if (e.type == platform::EventType::quit) return;
      g->on_input(e);
    }
    play_due(false);
    move_fingers();
    const auto t = clock::now();
    // A stalled frame (a window drag) counts as a tenth of a second at most.
    const double dt = std::min(0.1, std::chrono::duration<double>(t - last).count());
    last = t;
    director::update_frame(assets, g.get(), dt);
    if (store->paused) paused_for += dt;
    if (store->player_gold != last_gold || store->lives != last_lives) {
      last_gold = store->player_gold;
      last_lives = store->lives;
      say(fmt::sprintf("gold %d lives %d", last_gold, last_lives));
    }
    gfx::set_canvas(nullptr);
    gfx::clear(platform::Color{0, 0, 0, 255});
    g->draw();
    gfx::present();
    std::this_thread::sleep_until(t + std::chrono::milliseconds(16));
  }
}

void Runner::finish() {
  g->destroy();
  for (signals::Handle h : handles) signals::remove(h);
  g.reset();
  // The sound device closes and the video system stops: the audio and graphics drivers'
  // threads end before the runner does.
  platform::audio::close();
  if (window) platform::window::shutdown();
}

// The names of one registry, sorted; nullopt for an unknown registry.
std::optional<std::set<std::string>> registry_names(const Options& o) {
  std::set<std::string> out;
  if (o.list == "templates") {
    install_game_module(&vh2_game());
    entity_db.load();
    for (const auto& [name, t] : entity_db.entities) out.insert(name);
  } else if (o.list == "scripts") {
    // What a battle's template load registers before its templates bind them.
    install_game_module(&battle_runner::game());
    register_scripts();
    for (const std::string& n : script_names::registered()) out.insert(n);
  } else if (o.list == "stages") {
    // The game's stage modules and the runner's, as a battle installs them.
    install_game_module(&battle_runner::game());
    for (const std::string& n : stage_modules::names()) out.insert(n);
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(o.levels_dir, ec)) {
      const std::string stem = f.path().stem().string();
      if (f.path().extension() == level_files::EXT && stem.find('_') != std::string::npos) {
        out.insert(stem.substr(0, stem.find('_')));
      }
    }
  } else if (o.list == "screens") {
    screen_registry::register_all();
    for (const std::string& n : director::screen_names()) out.insert(n);
  } else {
    return std::nullopt;
  }
  return out;
}

}  // namespace

// Why the hero, skills or backpack items the options name cannot be given, or nothing: a hero
// this build does not have yet (the battle would quietly play without one), a skill the
// selected hero's template lacks (when the game has that hero: an unknown hero is the game's to
// report), an item the backpack does not hold.
std::optional<std::string> unknown_names(const Options& o) {
  if (o.hero && pending_content::has("template", *o.hero)) {
    return fmt::sprintf("--hero: %s is not in this build yet", *o.hero);
  }
  for (const auto& [item, count] : o.bag) {
    const std::vector<std::string>& items = game_gui::BAG_ITEMS;
    if (std::find(items.begin(), items.end(), item) == items.end()) {
      std::string known;
      for (const std::string& i : items) known += (known.empty() ? "" : ", ") + i;
      return fmt::sprintf("--bag: the backpack holds no item %s (its items: %s)", item, known);
    }
  }
  if (o.skills.empty()) return std::nullopt;
  install_game_module(&battle_runner::game());
  entity_db.load();
  const std::string hero = o.hero.value_or(battle_runner::game().default_hero());
  auto t = entity_db.entities.find(hero);
  if (t == entity_db.entities.end() || !t->second || !t->second->hero) return std::nullopt;
  for (const auto& [key, level] : o.skills) {
    if (t->second->hero->skills.count(key)) continue;
    std::string known;
    for (const auto& [k, skill] : t->second->hero->skills) known += (known.empty() ? "" : ", ") + k;
    return fmt::sprintf("--skills: %s has no skill %s (its skills: %s)", hero, key, known);
  }
  return std::nullopt;
}

int main(int argc, char** argv) {
  // Nothing asked: what can be asked.
  if (argc < 2) return usage("");
  std::string error;
  std::optional<Options> o = parse(argc, argv, error);
  if (!o) return usage(error.c_str());
  if (std::optional<std::string> why = unknown_names(*o)) return usage(why->c_str());
  if (!o->list.empty()) {
    std::optional<std::set<std::string>> names = registry_names(*o);
    if (!names) return usage(("nothing to list called " + o->list).c_str());
    for (const std::string& n : *names) std::printf("%s\n", n.c_str());
    return 0;
  }
  battle_runner::pick_video_driver(o->play);
  // Faster than real time, the sounds last their length in battle time: on a device, each
  // would play for its length on the wall clock, and the sources run out.
  if (!o->play) platform::audio::keep_frame_time();
  // The view classes the HUD's templates name, entered as the game does at start-up.
  view_classes::register_all();
  Runner r(std::move(*o));
  return r.run();
}
