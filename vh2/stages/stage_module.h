// The form every campaign stage of this game is written in: a class of its own derived from
// CampaignStage, in a file of this folder, made by a function the game's list of stage modules
// names (vh2/stages/stages.h), beside its locations, paths and grid files in vh2/data/levels.
//
// The level system calls the hooks in tick time: `init` before the templates are patched (it
// sets the terrain style, the locations and the mode's rules, and creates no entity), `load`
// after them (backgrounds, defend flags, holders, the navigation mesh, path edits and
// decorations; what it queues is inserted at the start of the first tick) and resumes
// `update`, the stage's script, once per tick before every other system until it returns. A
// restart runs `init` and `load` again on the same object, so every field a run changes is set
// again there. The helpers here are what the stage scripts share; each stage logs through the
// logger named after its module.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "all/entity.h"
#include "all/stage.h"
#include "lib/zcore/co.h"
#include "lib/zcore/log.h"
#include "lib/zcore/vector.h"

struct Store;

namespace stage_module {

// The logger of a stage module, named after it ("level01").
zcore::Logger& logger(const std::string& module_name);

// The rules of one game mode, as a stage's `init` sets them.
struct ModeRules {
  std::optional<std::vector<std::string>> locked_towers;
  std::optional<std::vector<bool>> locked_powers;
  std::optional<bool> locked_hero;
  std::optional<int> max_upgrade_level;
};

// The ready-built towers of a stage by holder id ("5" -> "tower_archer_hammerhold"); every
// other holder gets a plain "tower_holder", and one named NO_BUILD_SITE gets nothing at all.
using HolderTowers = std::map<std::string, std::string>;
inline constexpr const char* NO_BUILD_SITE = "";

// Queues a tower or holder on every holder of the stage's locations, with no gold spent. A
// ready-built tower this build does not have yet leaves its holder empty, said once per load.
// Gives what it queued by holder id.
std::map<std::string, EntityPtr> place_holders(Store* store, const Stage& stage,
                                               const HolderTowers& towers);

// Queues a decal showing a still picture, or an animation started at `ts`.
EntityPtr insert_still(Store* store, const std::string& picture, zcore::Point pos);
EntityPtr insert_animation(Store* store, const std::string& animation, zcore::Point pos, double ts);
// Queues an entity of a template at a position; nullptr (logged) when it cannot be made.
EntityPtr insert_at(Store* store, const std::string& template_name, zcore::Point pos);

// Queues the living sea of the beach stages: the sparkles on the water, each started at random
// within its first half second, the jumping fish and the rolling waves, each wave turned by its
// angle in degrees (counter-clockwise on the field).
struct SeaWave {
  zcore::Point pos;
  double degrees = 0;
};
void insert_sea(Store* store, std::span<const zcore::Point> sparks,
                std::span<const zcore::Point> fish, std::span<const SeaWave> waves);

// Sets the first sprite's layer and, when given, its anchor (nothing for a null entity).
void set_layer(const EntityPtr& e, double z, std::optional<zcore::Point> anchor = std::nullopt);

// The beaches' wrecked ship (stages 17 and 99): its deck at `deck` and, when it can blow up,
// the cover over the deck and the explosion at `blown_at`, hidden until `blow_up`.
struct WreckedShip {
  EntityPtr cover, blown;
  void insert(Store* store, zcore::Point deck, zcore::Point blown_at, bool can_blow_up);
  // Hides the cover and plays the explosion once, from this tick.
  void blow_up(Store* store);
  void reset() {
    cover.reset();
    blown.reset();
  }
};
// Queues the beach's waterfall and the waves at its foot, both at `at`.
void insert_waterfall(Store* store, zcore::Point at);

// Queues the underground's six flying bats, "decal_bat_flying_1" to "_6", each on its own
// curve from its position: bats 1 and 6 start at the visible area's left edge, 2 and 5 at the
// field's, 3 and 4 at the visible right edge less the field's width, so that on a wide screen
// the side bats come in from its edges.
void insert_bats(Store* store);
// Their templates, for the stages' `scripted_templates`.
extern const std::vector<std::string> BAT_TEMPLATES;
// Queues the underground's ambient cave sounds ("background_sounds_underground").
void insert_cave_sounds(Store* store);

// The sound group of the underground enemies (the saurians) that the waves of stages 12 to 15
// and 22 send: each of those stages loads it with its own.
inline constexpr const char* UNDERGROUND_ENEMY_SOUNDS = "SaurianSounds";

// Yields until wave group `n` has been sent (at once when it has).
zcore::Co<void> y_wait_for_group(Store* store, int n);
// The end wait: yields until every wave group is out and no enemy is left.
zcore::Co<void> y_wait_for_end(Store* store);
// The phase handshake with a set piece (a boss, a door): `set_phase` writes the stage's request
// into its `phase`; `y_wait_for_phase` yields until the set piece has written `phase` there
// (true, at once when it has). A set piece that leaves the battle first (removed, or refused at
// its insertion) never answers: the wait logs an error naming it and returns false, so the
// stage goes on and the battle can still be won. `each_tick`, when given, runs at every tick the
// wait yields through.
void set_phase(const EntityPtr& e, const std::string& phase);
zcore::Co<bool> y_wait_for_phase(Store* store, EntityPtr e, std::string phase,
                                 std::function<void()> each_tick = {});
// The same handshake without a request: yields until the set piece has written any `phase`
// and gives what it wrote; nothing (logged as above) when it left the battle first.
zcore::Co<std::optional<std::string>> y_wait_for_report(Store* store, EntityPtr e);
// Yields until a boss has said "boss-killed" (its death played: true) or has left the battle
// some other way (through the exit: false); at once for none.
zcore::Co<bool> y_wait_for_boss(Store* store, EntityPtr boss);
// Moves an entity to `to` over `duration` seconds of battle time with an easing, one step a
// tick; the last step puts it exactly on the target and yields once more.
zcore::Co<void> y_move(Store* store, EntityPtr e, zcore::Point to, double duration,
                       const char* easing);

// n frames of the game's 30 a second, in seconds, whatever the tick rate.
constexpr double frames(int n) {
  return n / 30.0;
}

// ---- a grove a woodcutter fells (stage 05's palms; stage 07 has one on each side) ----------

// One cut group as the stage lays it: the picture of the ground cover under it (a still on the
// whole field, "decal_palm_land"), the cover's layer, and where its trees ("decal_palm_tree")
// stand.
struct GroveGroup {
  std::string cover;
  double cover_z = 0;
  std::vector<zcore::Point> trees;
};
// The queued grove, by cut group (index 0 is cut group 1): each group's cover and its trees.
struct Grove {
  std::vector<EntityPtr> covers;
  std::vector<std::vector<EntityPtr>> trees;
};
// Queues every group's cover and trees, standing until they are felled.
Grove insert_grove(Store* store, const std::vector<GroveGroup>& groups);
// Fells cut group `i` (1-based): its trees play "cut" once and their timed removal takes them
// after it, "SpecialCutTrees" is heard once, and its cover fades out from this tick (its tween,
// 0.4 s) and goes.
void cut_grove_group(Store* store, const Grove& grove, int i);
// Walks an entity in a straight line to `to` at `speed` px a second of battle time, from a copy
// of where it stands, one step a tick; the step that reaches the target yields once more.
zcore::Co<void> y_walk(Store* store, EntityPtr e, zcore::Point to, double speed);
// The woodcutter's scene in battle time: for cut group i in order, where he stands, he plays
// "cut" once, fells the group 0.5 s in, rests 0.4 s and walks ("walk", looping) to `targets[i]`
// at 1.024 px a frame; he is left standing at the last target. With the palms of stage 05 (five
// groups and walks of 403 px in all) it takes about 17.6 s.
zcore::Co<void> y_fell_grove(Store* store, Grove grove, EntityPtr woodcutter,
                             std::vector<zcore::Point> targets);

}  // namespace stage_module

// The base of this game's campaign stages: the stage's rules by mode and its terrain style.
class CampaignStage : public Stage {
 protected:
  struct Rules {
    stage_module::ModeRules campaign, heroic, iron;
  };
  // The first steps of every `init`: the terrain style, the locations read afresh and the
  // rules of the battle's mode (a mode without rules gets none of their fields).
  void init_common(Store* store, int terrain_style, const Rules& rules);
  // Rules that lock no hero or power in any mode and stop the upgrades at the same level, with
  // towers locked in iron only.
  static Rules open_rules(int max_upgrade_level, const std::vector<std::string>& iron_locked);
  // The holder placement and defend flags of `load`.
  void place_holders_and_flags(Store* store, const stage_module::HolderTowers& towers);
  // The stage's navigation mesh from rows by holder number: right, up, left, down (0: none).
  static NavMesh nav_mesh_of(const std::map<int, std::array<int, 4>>& rows);
};
