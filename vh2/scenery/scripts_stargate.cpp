/*
 * Runs the gate as one endless loop that polls the store's ready and current wave groups once per
 * pass. The lights follow the ready group and the portal follows the current one, each remembering
 * the last group it examined. The same pass gathers the enemies still before their out node, which
 * both postpones the closing and, one tick later, tells who has just crossed. The opening and
 * closing animations are awaited inside the loop, so no group or enemy is examined while they
 * play.
 */
#include "vh2/scenery/scripts_stargate.h"

#include <vector>

#include "all/components/all.h"
#include "all/script_utils.h"
#include "all/scripts.h"
#include "all/utils.h"
#include "all/wave_db.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Stargate, STARGATE_FIELDS)

namespace vh2_scripts {

void register_stargate_components(EntityDb& db) {
  game_scripts::own_component<Stargate>(db, "stargate", ComponentOptions{.root_names = true});
}

}  // namespace vh2_scripts

namespace scripts::decal_stage81_stargate {

namespace {

constexpr int kPortal = 2;
constexpr int kLights = 3;

// One wave on a gate path is enough, whatever the others use; a group without waves does not use
// the gate.
bool uses_gate(const Stargate& g, const WaveGroup& group) {
  for (const WaveRecord& w : group.waves) {
    if (g.out_nodes.count(w.path_index)) return true;
  }
  return false;
}

// Sprite numbers count from 1 and the vector from 0, so the lights, 3, are element 2. There is no
// bounds check here: `update` makes sure of three sprites before the first call.
Sprite& sprite_at(Entity* self, int idx) {
  return self->render->sprites[static_cast<size_t>(idx - 1)];
}

// The enemies still on their way through the gate: on one of its paths, before its out node.
std::vector<EntityPtr> on_their_way(const Store* store, const Stargate& g) {
  std::vector<EntityPtr> list;
  for (const auto& [id, e] : store->entities) {
    if (!e || !e->enemy || !e->nav_path) continue;
    auto out = g.out_nodes.find(e->nav_path->pi);
    // The out node itself counts as passed: with out node 40, an enemy at 39 is listed and one at
    // 40 is not.
    if (out != g.out_nodes.end() && e->nav_path->ni < out->second) list.push_back(e);
  }
  return list;
}

void flash(Store* store, const Stargate& g, const Entity& e) {
  if (!e.pos) return;
  Point at = *e.pos;
  if (e.unit) at = at + e.unit->mod_offset;
  script_utils::insert_sprite(store, g.fx_out, at);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  const Stargate* g = self->get<Stargate>();
  if (!g || !self->render || self->render->sprites.size() < kLights) {
    game_scripts::logger().error("(%s) %s has no gate or misses its portal and lights", self->id,
                                 self->template_name);
    co_return;
  }
  WaveGroupPtr lights_seen, portal_seen;
  double shutdown_ts = 0;
  while (true) {
    // Groups are compared by pointer, and one is marked as seen even when it does not use the
    // gate, so its waves are searched once and not every tick.
    if (sprite_at(self, kLights).hidden && store->next_wave_group_ready &&
        store->next_wave_group_ready != lights_seen) {
      lights_seen = store->next_wave_group_ready;
      if (uses_gate(*g, *lights_seen)) {
        sprite_at(self, kLights).hidden = false;
        utils::animation_start(self, sprite_at(self, kLights).name, std::nullopt, store->tick_ts,
                               utils::Loop(false), kLights, true);
      }
    }
    if (sprite_at(self, kPortal).hidden && store->current_wave_group &&
        store->current_wave_group != portal_seen) {
      portal_seen = store->current_wave_group;
      if (uses_gate(*g, *portal_seen)) {
        // The timeout starts with the opening, so a portal whose enemies have not appeared yet
        // still gets its full time.
        shutdown_ts = store->tick_ts;
        sprite_at(self, kPortal).hidden = false;
        co_await utils::y_animation_play(self, "start", std::nullopt, store->tick_ts, 1, kPortal);
        utils::animation_start(self, "loop", std::nullopt, store->tick_ts, utils::Loop(true),
                               kPortal);
      }
    } else if (!sprite_at(self, kPortal).hidden &&
               store->tick_ts - shutdown_ts > g->shutdown_timeout) {
      sprite_at(self, kLights).hidden = true;
      co_await utils::y_animation_play(self, "end", std::nullopt, store->tick_ts, 1, kPortal);
      sprite_at(self, kPortal).hidden = true;
    }
    const std::vector<EntityPtr> coming = on_their_way(store, *g);
    // Each pass with an enemy on its way restarts the timeout. With the default of 5, if the last
    // one was seen at 20 s, the portal closes on the first pass later than 25 s.
    if (!coming.empty()) shutdown_ts = store->tick_ts;
    co_await zcore::yield();
    // The list dates from before the yield, so whoever is at or past the out node now crossed
    // during this tick. The next list leaves that enemy out, which keeps it to one flash.
    for (const EntityPtr& e : coming) {
      if (e->nav_path && e->nav_path->ni >= g->out_nodes.at(e->nav_path->pi)) flash(store, *g, *e);
    }
  }
}

}  // namespace scripts::decal_stage81_stargate

namespace game_scripts {

void register_stargate() {
  using namespace scripts;
  family_scripts::add("decal_stage81_stargate", {.update = &decal_stage81_stargate::update});
}

}  // namespace game_scripts
