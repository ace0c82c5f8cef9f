// The behaviours of this game's small scripted scenery: the camel that bursts when tapped too
// often, the monkey that throws harmless bananas at passing enemies, the rope bridge that sways
// under ground units, the drifting bottle with a message, the rescued captive, the temple
// boulder, the carnivorous plant and the reptile hidden on the last stage; and the components
// that hold their settings. The decorations that only play, answer taps or follow tweens run
// the family's scene-prop scripts (all/scripts_props.h) and need nothing here.
//
// Every update is resumed once per tick, in tick time. A tap reaches a prop through its
// `ui.clicked`, which the HUD sets and these scripts clear when they take it.
#pragma once

#include <optional>
#include <string>

#include "all/components/attack.h"
#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// Settings of the scripted props, each read by one of them ("scenery" by name).
#define SCENERY_FIELDS(F)                                                     \
  /* the bridge: the width of the ellipse its load is looked for in */        \
  F(std::optional<double>, bridge_width)                                      \
  /* the bottle: the pause between its sinking and its next drift */          \
  F(std::optional<double>, delay)                                             \
  /* the reptile: how far it climbs away once tapped */                       \
  F(std::optional<double>, climb_distance)                                    \
  /* the temple puzzle's floor buttons: what the stage adds up when tapped */ \
  F(std::optional<int>, puzzle_value)
struct Scenery {
  SCENERY_FIELDS(VH_MEMBER)
  VH_REFLECTED(Scenery)
};

// The monkey's throw ("banana_throw" by name): a bullet attack whose cooldown is drawn once per
// monkey between its two bounds.
#define BANANA_THROW_FIELDS(F)       \
  F(std::string, animation, "shoot") \
  F(std::string, bullet)             \
  F(double, cooldown_min, 0)         \
  F(double, cooldown_max, 0)         \
  F(double, max_range, 0)            \
  F(double, shoot_time, 0)           \
  F(Point, bullet_start_offset)
struct BananaThrow {
  BANANA_THROW_FIELDS(VH_MEMBER)
  VH_REFLECTED(BananaThrow)
};

// The carnivorous plant ("carnivorous_plant" by name): the wave group that wakes it, the spot
// it snaps at (set by the stage) and its bite.
#define CARNIVOROUS_PLANT_FIELDS(F)   \
  F(int, activates_on_wave, 1)        \
  F(std::optional<Point>, attack_pos) \
  F(Attack, area_attack)
struct CarnivorousPlant {
  CARNIVOROUS_PLANT_FIELDS(VH_MEMBER)
  VH_REFLECTED(CarnivorousPlant)
};

namespace vh2_scenery {
// Registers the three components above (once per run; a template load calls it first).
void register_components();
}  // namespace vh2_scenery

namespace scripts::decal_camel {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::decal_monkey_banana {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::decal_bouncing_bridge {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::decal_water_bottle {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::decal_volcano_virgin {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::decal_indiana_boulder {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::carnivorous_plant {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
namespace scripts::decal_stage22_reptile {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}
