// The halloween stages' moon: its controller (the glow and eyes hanging from the top edge, the
// schedule and the three pictures it drives), the moon body that swings across the top of the
// screen, its lit picture, the darkening of the screen, the aura that gives the moon-aware
// enemies their moon strength and the scenery whose lights come on under the moon. The stage
// inserts the overlay, the body and the light, then the controller with the three and its
// schedule (vh2/scenery/scripts_moon.cpp runs them). Beside them the points spawner that raises
// the dead beside the paths on the stage's own timetable (vh2/scenery/scripts_points_spawner.cpp).
#include <numbers>

#include "all/components/moon_controller.h"
#include "all/templates_parts.h"
#include "globals.h"
#include "vh2/scenery/scripts_points_spawner.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::key;
using templates::prop;
using templates::sprite;
using templates::still;

// The moon's pictures hang from the top edge, larger on the small screens.
constexpr double kMoonScale = IS_MOBILE ? 1.45 : 1;
// The moon body and its light turn about a pivot far to the right of their picture.
constexpr double kMoonPivotX = 3.6666666666666665;
// The darkening's picture: its size in field units, scaled to half again the widest screen.
constexpr double kOverlayW = 64, kOverlayH = 48;
constexpr double kWidestScreenW = 1366;

Sprite& fixed(const EntityPtr& e, int i, const char* image, int layer) {
  Sprite& s = still(e, image, i);
  s.z = Z_SCREEN_FIXED + layer;
  return s;
}

// A fade of sprite `sprite_id` through the keys, from the first.
void fade(File& f, const EntityPtr& e, int i, int sprite_id, std::vector<TweenKey> keys) {
  TweenProp& p = i <= static_cast<int>(e->tween->props.size()) ? prop(e, i) : f.add_prop(e);
  p.name = "alpha";
  p.sprite_id = {sprite_id};
  p.keys = std::move(keys);
}

// Starts invisible: a reversed tween from before the battle shows its first key.
void parked(const EntityPtr& e) {
  e->tween->remove = false;
  e->tween->reverse = true;
  e->tween->ts = -1;
}

}  // namespace

void register_moon(File& f) {
  const Point moon_at = v(REF_W / 2, REF_H + 1 + 77 * kMoonScale);

  auto controller = f.t("moon_controller", "decal_scripted", {"tween", "moon_controller"});
  *controller->pos = v(REF_W / 2, REF_H + 1);
  while (controller->render->sprites.size() < 4) f.add_sprite(controller);
  const char* bases[] = {"moon_base_0004", "moon_base_0001", "moon_base_0002", "moon_base_0003"};
  const int layers[] = {2, 2, 5, 5};
  for (int i = 1; i <= 4; ++i) {
    Sprite& s = fixed(controller, i, bases[i - 1], layers[i - 1]);
    s.anchor.y = 1;
    s.scale = v(kMoonScale, kMoonScale);
  }
  sprite(controller, 1).alpha = 0;
  sprite(controller, 4).alpha = 0;
  // The glow and the eyes fade in together.
  fade(f, controller, 1, 1, {key(0, 0), key(0.5, 255)});
  prop(controller).sprite_id = {1, 4};
  parked(controller);
  controller->get<MoonController>()->transit_time = 550.0 / FPS;
  controller->main_script->update = ScriptUpdateFn::named("scripts.moon_controller.update");

  auto dark = f.t("decal_moon_dark", "decal_tween");
  *dark->pos = moon_at;
  Sprite& body = fixed(dark, 1, "moon_0001", 3);
  body.anchor.x = kMoonPivotX;
  body.scale = v(kMoonScale, kMoonScale);
  prop(dark).name = "r";
  prop(dark).keys = {key(0, std::numbers::pi / 5), key(1, std::numbers::pi / 5)};
  dark->tween->remove = false;
  dark->tween->disabled = true;

  auto light = f.t("decal_moon_light", "decal_tween");
  *light->pos = moon_at;
  f.add_sprite(light);
  for (int i = 1; i <= 2; ++i) {
    Sprite& s = fixed(light, i, i == 1 ? "moon_0002" : "moon_0003", 4);
    s.anchor.x = kMoonPivotX;
    s.r = std::numbers::pi / 2;
    s.scale = v(kMoonScale, kMoonScale);
  }
  fade(f, light, 1, 1, {key(0, 0), key(0.25, 255), key(0.5, 255)});
  fade(f, light, 2, 2, {key(0, 0), key(0.25, 0), key(0.5, 255)});
  parked(light);

  auto overlay = f.t("decal_moon_overlay", "decal_tween");
  *overlay->pos = v(REF_W / 2, REF_H / 2);
  Sprite& shade = fixed(overlay, 1, "moon_overlay", 1);
  shade.scale = v(1.5 * kWidestScreenW / kOverlayW, 1.5 * REF_H / kOverlayH);
  fade(f, overlay, 1, 1, {key(0, 0), key(0.5, 44)});
  parked(overlay);

  // The stage names its two pictures (unlit, lit) and places them.
  auto lit = f.t("decal_moon_activated", "decal_scripted", {"tween"});
  f.add_sprite(lit);
  for (int i = 1; i <= 2; ++i) sprite(lit, i).animated = false;
  fade(f, lit, 1, 2, {key(0, 0), key(1, 255)});
  parked(lit);
  lit->main_script->update = ScriptUpdateFn::named("scripts.decal_moon_activated.update");

  auto aura = f.t("moon_enemy_aura", "aura");
  aura->main_script->update = ScriptUpdateFn::named("scripts.moon_enemy_aura.update");

  // The stage sets its points, groups and waves before its first tick.
  vh2_scripts::register_points_spawner_components(f.E);
  auto spawner = f.t("points_spawner", "", {"main_script", "points_spawner"});
  spawner->main_script->update = ScriptUpdateFn::named("scripts.points_spawner.update");
}

}  // namespace vh2_templates
