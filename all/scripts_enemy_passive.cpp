#include "all/scripts_enemy_passive.h"

#include <optional>
#include <string>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils_enemy.h"
#include "all/scripts.h"
#include "all/utils.h"
#include "all/utils_unit.h"

namespace scripts::enemy_passive {

namespace {

// A spawn that starts in "raise" plays it once, facing where it will walk first.
zcore::Co<void> y_raise_intro(Entity* self, Store* store) {
  if (!self->render || self->render->sprites.empty() ||
      self->render->sprites.front().name != "raise") {
    co_return;
  }
  std::optional<Point> toward;
  if (self->motion && self->motion->forced_waypoint) {
    toward = *self->motion->forced_waypoint;
  } else if (self->nav_path) {
    const NavPath& n = *self->nav_path;
    toward = path_db.node_pos(n.pi, n.spi, n.ni + n.dir);
  }
  std::optional<bool> flip;
  if (toward) {
    if (auto facing = utils::animation_name_facing_point(self, "raise", *toward)) {
      flip = facing->flip;
    }
  }
  co_await utils::y_animation_play(self, std::string("raise"), flip, store->tick_ts, 1);
}

}  // namespace

zcore::Co<void> update(Entity* self, Store* store, MainScript*) {
  co_await y_raise_intro(self, store);
  utils::PassGuard guard;
  while (true) {
    co_await guard.pass(store);
    if (self->cliff) script_utils::enemy_cliff_change(store, self);
    script_utils::PassStart head = co_await script_utils::y_enemy_pass_start(store, self);
    if (head == script_utils::PassStart::died) co_return;
    if (head == script_utils::PassStart::stunned) continue;
    script_utils::WalkResult walked =
        co_await script_utils::y_enemy_walk_until_blocked(store, self);
    // A passive enemy has no fight to start: should something block it or come in reach anyway,
    // it stands for the tick instead of asking again at once.
    if (walked.ok) co_await zcore::yield();
  }
}

}  // namespace scripts::enemy_passive

namespace family_scripts {

void register_enemy_passive() {
  using namespace scripts;
  add("enemy_passive", {.update = &enemy_passive::update});
}

}  // namespace family_scripts
