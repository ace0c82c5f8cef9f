// The pieces the bullet scripts share: looking up the target, the trail, the impact effects
// and payloads, sounds, modifiers, the area search with its distance falloff, the parabola's
// start and the per-tick acceleration of bolts and missiles. Only the bullet scripts use them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/bullet_options.h"
#include "all/entity.h"
#include "all/script_utils.h"
#include "all/store.h"
#include "lib/zcore/log.h"
#include "lib/zcore/vector.h"

namespace scripts::bullet_parts {

// The scripts' one logger ("scripts"), shared with the other entity scripts.
zcore::Logger& log();

// The bullet's rarer options, or their defaults when it has none.
const BulletOptions& options(const Entity* e);

using script_utils::in_battle;
using script_utils::remove_self;
// An aimed bullet's insert: it enters only with a target still in the battle, and flies to
// where that target stands.
bool aim_at_target(Entity* self, Store* store);
void place(Entity& e, Point p);

// Heading of a vector in (-pi, pi]; a vector of length 1 the same way (zero stays zero); the
// larger of the two axis distances.
double heading(Point v);
Point unit(Point v);
double axis_dist(Point a, Point b);
double dist(Point a, Point b);
// The unit's position plus its hit offset (none with `ignore_offset` or without a unit).
Point hit_point(const Entity* unit, bool ignore_offset = false);
bool has_flag(const Entity* e, uint32_t flag);
bool bans(const Entity* e, uint32_t flag);

// The trail particle entity `particles_name`, tracking the bullet, queued; null without one.
EntityPtr start_trail(Store* store, const Entity* bullet);

// Queues every sound of the list (an empty list plays nothing).
void play(const SoundIds& ids);
// A sound of the bullet's events by key ("hit", "hit_water", "travel", "summon", "death", or a
// key of its own such as "miss").
void play(const Entity* bullet, const std::string& key);

// An effect (clock now) at the point; nothing without a name, or for an unknown template.
EntityPtr effect(Store* store, const std::optional<std::string>& name, Point at);
// The modifier of that template on the target, from the source, queued.
EntityPtr queue_mod(Store* store, const std::string& name, std::optional<int> target_id,
                    std::optional<int> source_id, std::optional<int> level = std::nullopt);
// Each modifier of the list (or the single name) on the target.
void queue_mods(Store* store, const std::vector<std::string>& names, std::optional<int> target_id,
                std::optional<int> source_id, std::optional<int> level = std::nullopt);
// The payload given as an entity, else created from its template name; placed at the point,
// an aura with the bullet's level (and the source, when given); queued.
EntityPtr place_payload(Store* store, const EntityPtr& entity,
                        const std::optional<std::string>& name, Point at, int level,
                        std::optional<int> aura_source = std::nullopt);

// A fresh damage record (template `damage`; a bare one when the template is missing).
EntityPtr new_damage(uint32_t type, double value, int target_id, int source_id);

// Living entities with health and vis whose flags share no bit with the bullet's
// `damage_bans` and whose bans share none with its `damage_flags`, and that are not queued
// for removal.
bool area_candidate(const Entity* e, const Bullet& b);
// The falloff damage at distance factor f: floor(max - (max - min) f).
double falloff(double vmin, double vmax, double f);
// Whether an enemy may take the artillery upgrade's stun: it does not ban stuns and is no
// boss, no cliff walker and no flyer.
bool can_shock(const Entity* e);

// Sets the parabola from `from` to `to` in the flight time: start velocity, launch time.
// A flight time that is not above 0 cannot be flown: it is logged with the template and the
// bullet lands at once (zero velocity). Gives whether the flight can be flown.
bool start_parabola(Store* store, Entity* self);

// The per-tick acceleration of bolts and missiles: by 30 times the rounded-up share, held
// between the start and top speeds.
double accelerate(double speed, const Bullet& b);

// The ray or line sprite turned from its start to the end and stretched to reach it
// (`image_width` pixels at scale 1; a width that is not above 0 draws at scale 1).
void draw_ray(Entity* self, Point end);

}  // namespace scripts::bullet_parts
