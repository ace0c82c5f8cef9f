// The endless stages' props: stage 81's stargate with its flash, its miners and fire braziers,
// and stage 82's flames. Only the gate has behaviour of its own (vh2/scenery/scripts_stargate.cpp);
// the stages' data files place them.
#include "all/templates_parts.h"
#include "vh2/scenery/scripts_stargate.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animation;
using templates::File;
using templates::sprite;
using templates::still;

// The gate's portal and lights stand over the frame's opening.
constexpr Point kPortalOffset{-7, -10};
constexpr double kGateSortY = -44;

}  // namespace

void register_endless_props(File& f) {
  vh2_scripts::register_stargate_components(f.E);
  auto gate = f.t("decal_stage81_stargate", "decal_scripted", {"stargate"});
  still(gate, "endless_stargate").sort_y_offset = kGateSortY;
  {
    Sprite& portal = f.add_sprite(gate);
    portal.prefix = "decal_stage81_stargate";
    portal.name = "start";
    portal.loop = false;
    portal.hidden = true;
    portal.offset = kPortalOffset;
    portal.sort_y_offset = kGateSortY;
    Sprite& lights = f.add_sprite(gate);
    lights.prefix.reset();
    lights.name = "decal_stage81_stargate_lights";
    lights.loop = false;
    lights.hidden = true;
    lights.offset = kPortalOffset;
    lights.sort_y_offset = kGateSortY;
  }
  gate->get<Stargate>()->out_nodes = {{6, 3}, {7, 3}};
  gate->main_script->update = ScriptUpdateFn::named("scripts.decal_stage81_stargate.update");

  // The flash of an enemy coming out of the gate, played once.
  auto out = f.t("fx_stargate_out", "fx");
  animation(out, "fx_stargate_out").anchor.y = 0.5;

  animation(f.t("decal_stage81_miner1", "decal"), "decal_stage81_miner1").loop = true;
  auto miner2 = f.t("decal_stage81_miner2", "decal_delayed_play");
  sprite(miner2).prefix = "decal_stage81_miner2";
  sprite(miner2).name = "idle";
  sprite(miner2).loop = true;
  miner2->delayed_play->min_delay = 3;
  miner2->delayed_play->max_delay = 6;
  miner2->delayed_play->loop_idle = true;
  animation(f.t("decal_stage81_miner3", "decal"), "decal_stage81_miner3").loop = true;

  auto burner = f.t("decal_stage81_burner", "decal");
  still(burner, "burnerBase").z = Z_OBJECTS;
  Sprite& fire = templates::nth(f, burner, 2);
  fire.prefix.reset();
  fire.name = "decal_stage81_burner_fire";
  fire.offset = v(3, 20);
  fire.loop = true;
  fire.z = Z_OBJECTS;

  auto flame = f.t("decal_stage82_flame", "decal");
  Sprite& flicker = animation(flame, "decal_stage82_burner_fire");
  flicker.loop = true;
  flicker.z = Z_OBJECTS;
  flicker.random_ts = 1.0 / 3;
}

}  // namespace vh2_templates
