// The HUD's small self-running views: tap marks that stay on their spot of the battlefield, the
// victory panel's burst of stars, the rising amounts of gems, gold and seconds that a reward
// earns, the strip of digit pictures those amounts are drawn with, and a sparkle. Each runs on
// the HUD's view timer (frame time, also while the battle is paused); the reward effects remove
// themselves: gems after 0.61 s, seconds after 1 s, gold after 1.5 s.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "lib/zcore/vector.h"
#include "lib/zframe/zui.h"
#include "platform/particles.h"

namespace game_gui {

class GameGui;
// The HUD that is running (set by its init, cleared by its destroy); nullptr otherwise.
GameGui* current();
void set_current(GameGui* gui);

namespace zui = zframe::zui;

// Registers the effect classes (from the list of view classes).
void register_effect_classes();

// An atlas frame drawn alone into a canvas of its size (its trim kept), the texture of a
// particle burst; `ref_scale` gets the frame's reference scale (1 without the frame). nullptr
// when the frame or its page is missing.
platform::TexturePtr frame_texture(const std::string& name, double* ref_scale = nullptr);

// An image that stands on a world point while the camera moves (the HUD's tap marks).
class WorldImageView : public zui::ZImageView {
 public:
  std::optional<double> wx, wy;
  void update(double dt) override;
};

// One picture per character of a text, each the frame prefix + "_" + four digits: the digit
// itself for 0 to 9, 11 for "+" and "-", 12 for "s". Neighbours overlap: each advances by 0.7
// of its width (rounded half up). Width: the final advance; height: the tallest picture.
class SpriteDigits : public zui::ZView {
 public:
  static std::shared_ptr<SpriteDigits> make(const std::string& prefix, const std::string& text);
  std::string prefix, text;
};

// The victory panel's burst: 150 stars at once from its origin, upwards and spreading, drawn
// additively; never again.
class VictoryParticles : public zui::ZView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  VictoryParticles() { update_when_hidden(); }
  static std::shared_ptr<VictoryParticles> make();
  void update(double dt) override;
  void _draw_self() override;
  std::unique_ptr<platform::ParticleSystem> ps;
  int emitted = 0;
};

// Gems earned over a unit: a gem and the amount, scaling in and then rising and fading away.
class GemsRewardFx : public zui::ZView {
 public:
  static std::shared_ptr<GemsRewardFx> make(int amount, zcore::Point world_pos,
                                            zcore::Point world_offset = {});
  void update(double dt) override;
  zcore::Point world_pos, world_offset;
  double ani_offset = 0;
  double image_h = 0;
};

// Seconds taken off a power's recharge: "-12s" rising and fading over 1 s.
class TimeRewardFx : public zui::ZView {
 public:
  static std::shared_ptr<TimeRewardFx> make(int seconds);
  SpriteDigits* digits = nullptr;
};

// Gold earned: a spinning coin and "+105", fading over 1.5 s.
class WaveRewardFx : public zui::ZImageView {
 public:
  static std::shared_ptr<WaveRewardFx> make(int reward);
  SpriteDigits* digits = nullptr;
};

// A sparkle that waits a random whole number of seconds from wait[1] to wait[2] (hidden),
// plays its animation once, and waits again; optional fades in and out. Registered as
// "StarShineFX" (what a serialised view carries); templates name it "GenericFX".
class GenericFX : public zui::ZImageView {
 public:
  // Its update runs while hidden: it shows or removes itself, or runs its own clock.
  GenericFX() { update_when_hidden(); }
  std::optional<std::pair<int, int>> wait;
  std::optional<double> wait_for;
  std::optional<double> fade_in_time, fade_out_time;
  double fade_in_alpha = 1, fade_out_alpha = 0;
  bool fading = false;
  bool disabled_fx = false;
  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
  bool animation_over();
};

}  // namespace game_gui
