// The sea's last boss, the leviathan, and its tentacles. It rises at the head of a sea path,
// untouchable until it has surfaced, crawls along the path and, after every 12 s of crawling,
// raises a volley of tentacles at the stage's sites; each seizes one tower in its reach and
// holds it out of action. Its death kills every other enemy, paying nothing, and ends the stage.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// A tentacle site: its foot and whether it faces left.
#define TENTACLE_SITE_FIELDS(F) \
  F(double, x, 0)               \
  F(double, y, 0)               \
  F(bool, flip, false)
struct TentacleSite {
  TENTACLE_SITE_FIELDS(VH_MEMBER)
  VH_REFLECTED(TentacleSite)
};

using TentacleSites = std::vector<TentacleSite>;
using TentacleVolleys = std::vector<std::vector<int>>;
using TentacleList = std::vector<EntityPtr>;
// The boss ("leviathan_boss" by name): its bans once risen, the tentacle sites and the volleys
// (lists of site numbers from 1, in rising order) the stage gives, and the stage's own spawn
// table, kept on the boss and never read by it.
#define LEVIATHAN_BOSS_FIELDS(F)      \
  F(uint32_t, bans_in_battlefield, 0) \
  F(TentacleSites, tentacle_pos)      \
  F(TentacleVolleys, tentacle_seq)    \
  F(zcore::Value, spawn_seq)
struct LeviathanBoss {
  LEVIATHAN_BOSS_FIELDS(VH_MEMBER)
  VH_REFLECTED(LeviathanBoss)
};

using TowerBans = std::vector<std::string>;
// A tentacle ("leviathan_tentacle" by name): the tower templates it never seizes, its reach
// (horizontal semi-axis; the vertical is 0.7 of it) centred `search_off_x` to its facing side,
// how long it searches and holds, and the two flags its owner writes.
#define LEVIATHAN_TENTACLE_FIELDS(F)     \
  F(TowerBans, tower_bans, "tower_mech") \
  F(double, range, 50)                   \
  F(double, search_off_x, 90)            \
  F(double, duration, 8)                 \
  F(bool, interrupt, false)              \
  F(bool, flip, false)
struct LeviathanTentacle {
  LEVIATHAN_TENTACLE_FIELDS(VH_MEMBER)
  VH_REFLECTED(LeviathanTentacle)
};

namespace vh2_scripts {
// Registers the components above (at every template load, before the templates).
void register_leviathan_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::eb_leviathan {

// The water ring and the body (sprite numbers).
constexpr int kWater = 1;
constexpr int kBody = 2;
// From the bubbles to the rising.
constexpr double kSurfacing = 3;
// How often a volley out looks whether its tentacles have gone.
constexpr double kVolleyCheck = 0.25;

// The water bursts of its death: offset from the boss (before the 15 px drop) and delay in frames.
struct Burst {
  double dx, dy;
  int frames;
};
extern const Burst kBursts[27];
// Burst i's (from 1) scale: 1 for the first four, 0.1 less at every fifth.
double burst_scale(int i);

// The generic enemy stats with the fixed damage figures of the info panel.
Stats get_info(const Entity* e);
// The generic enemy insertion: refused (logged at debug level) without a next path node. A
// boss a wave row sends takes its tentacle sites and volleys from the row's spawn data.
bool insert(Entity* self, Store* store, MainScript* script);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::eb_leviathan

namespace scripts::leviathan_tentacle {
// Whether the tentacle may seize the tower: built, unblocked, not banned, inside its reach.
bool can_seize(const Entity* tentacle, const Entity& tower, Point centre);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::leviathan_tentacle
