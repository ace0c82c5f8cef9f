// What the tests of the halloween stages (19 to 21) share: a stage started in a mode with lives
// to spare, its points spawner, its moon controller and the moon's rows as {group, delay in
// frames, duration}.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "all/components/moon_controller.h"
#include "all/store.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/scenery/scripts_points_spawner.h"

namespace stage_tests {

inline constexpr const char* ZOMBIE = "enemy_halloween_zombie";

class HalloweenStages : public DesertStages {
 protected:
  Store& start_halloween(const std::string& stage, int mode) {
    Store& s = start(stage, mode);
    ticks(2);
    s.lives = 10000;
    return s;
  }
  EntityPtr spawner() const {
    std::vector<EntityPtr> all = of("points_spawner");
    return all.size() == 1 ? all.front() : nullptr;
  }
  const MoonController* moon() const {
    return store_->level->moon_controller ? store_->level->moon_controller->get<MoonController>()
                                          : nullptr;
  }
  std::vector<std::array<double, 3>> moon_rows() const {
    std::vector<std::array<double, 3>> out;
    for (const MoonWave& w : moon()->waves) {
      out.push_back({double(w.wave), std::round(w.delay * 30), w.duration});
    }
    return out;
  }
};

}  // namespace stage_tests
