/*
 * Builds the HUD's short-lived reward views, its star burst and its sparkles, and runs their
 * tweens on the running HUD's timer. The make functions of the rewards assemble a view from atlas
 * pictures and digit strips, start its tweens and schedule its removal for the moment the last
 * tween ends; the caller only has to put it into the view tree. The shared state is one pointer to
 * the running HUD, which picks the timer and turns world points into HUD points. Views that stand
 * on the battlefield convert their point again on each update and so follow the camera.
 */
#include "all-phone/hud/game_gui_effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "all-phone/hud/game_gui.h"
#include "all/gg_classes.h"
#include "lib/zcore/random.h"
#include "lib/zframe/image_db.h"
#include "platform/timer.h"

namespace game_gui {

namespace {

namespace g = platform::graphics;
using zcore::Point;

// Not owned. It has to be cleared before the HUD goes, since nothing here can tell a dead pointer
// from a live one.
GameGui* running_gui = nullptr;

// The timer of the running HUD's views; the shared one when no HUD runs (tests of one effect).
platform::Timer& fx_timer() {
  return running_gui ? running_gui->view_timer() : platform::default_timer();
}

// Removes the view on the effect timer after `delay` (it may have gone before).
void remove_after(zui::ZView& v, double delay) {
  // Weak, so that the pending removal does not keep alive a view that has already left the tree.
  std::weak_ptr<zui::ZObject> weak = v.shared_from_this();
  fx_timer().after(delay, [weak] {
    if (auto o = weak.lock())
      if (zui::ZView* view = o->as_view()) view->destroy();
  });
}

std::shared_ptr<zui::ZImageView> picture(const std::string& name) {
  auto v = std::make_shared<zui::ZImageView>();
  v->initialize({});
  v->set_image(std::optional<std::string>(name));
  return v;
}

}  // namespace

GameGui* current() {
  return running_gui;
}
void set_current(GameGui* gui) {
  running_gui = gui;
}

// --- WorldImageView ---------------------------------------------------------------------------

void WorldImageView::update(double dt) {
  ZImageView::update(dt);
  // Without both coordinates, or without a HUD, the image keeps the position it was given.
  if (hidden || !wx || !wy || !running_gui) return;
  pos = running_gui->w2u({*wx, *wy});
}

// --- SpriteDigits -----------------------------------------------------------------------------

std::shared_ptr<SpriteDigits> SpriteDigits::make(const std::string& prefix,
                                                 const std::string& text) {
  auto d = std::make_shared<SpriteDigits>();
  d->initialize({});
  d->prefix = prefix;
  d->text = text;
  // x is the left edge of the next picture and h the tallest so far. Three pictures 20 wide stand
  // at 0, 14 and 28, and the strip's width becomes 42. An empty text gives a strip of size 0.
  double x = 0, h = 0;
  for (char c : text) {
    int n = c >= '0' && c <= '9' ? c - '0' : (c == '+' || c == '-') ? 11 : c == 's' ? 12 : -1;
    if (n < 0) {
      logger().error("SpriteDigits: no picture for the character %s in %s", std::string(1, c),
                     text);
      // A character without a picture takes no room: its neighbours close up.
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "_%04d", n);
    auto img = picture(prefix + name);
    img->pos = Point{x, 0};
    x += std::floor(0.7 * img->size.x + 0.5);
    h = std::max(h, img->size.y);
    d->add_child(img);
  }
  d->size = Point{x, h};
  return d;
}

// --- VictoryParticles -------------------------------------------------------------------------

platform::TexturePtr frame_texture(const std::string& name, double* ref_scale) {
  // Written before the lookup, so that the caller has a usable factor even when nullptr comes
  // back.
  if (ref_scale) *ref_scale = 1;
  zframe::AtlasFramePtr f = zframe::image_db.s(name, true);
  if (!f) return nullptr;
  if (ref_scale) *ref_scale = f->ref_scale;
  auto page = zframe::image_db.i(f->atlas, true);
  // The frame alone in a canvas of its own size, so that every particle draws whole.
  platform::CanvasPtr c = page && page->image ? g::new_canvas(f->size[0], f->size[1]) : nullptr;
  if (!c) return nullptr;
  // Canvas, colour and transform are shared drawing state. They are saved here and put back at the
  // end; otherwise whatever the caller draws next would land in the small canvas.
  platform::CanvasPtr before = g::get_canvas();
  const platform::Color color = g::get_color();
  g::set_canvas(c);
  g::clear(platform::Color{0, 0, 0, 0});
  g::push();
  g::origin();
  g::set_color(255, 255, 255, 255);
  // The quad holds only the frame's trimmed part; drawn at the trim offset it lies in the
  // full-size canvas where it lay in the untrimmed picture.
  g::draw(*page->image, f->quad, f->trim[0], f->trim[1]);
  g::pop();
  g::set_canvas(before);
  g::set_color(color);
  return c;
}

std::shared_ptr<VictoryParticles> VictoryParticles::make() {
  auto v = std::make_shared<VictoryParticles>();
  v->initialize({});
  double ref_scale = 1;
  platform::TexturePtr tex = frame_texture("victoryStars_star_0001", &ref_scale);
  v->ps = std::make_unique<platform::ParticleSystem>(tex, 500);
  platform::ParticleSystem& ps = *v->ps;
  // Y grows downwards, so minus a quarter turn points up, and the spread is 120 degrees. The
  // downward acceleration of 2000 turns even a star shot straight up at 1000 back within half a
  // second.
  ps.set_direction(-std::numbers::pi / 2);
  ps.set_spread(2 * std::numbers::pi / 3);
  ps.set_sizes({1 * ref_scale, 1.4 * ref_scale});
  ps.set_linear_acceleration(0, 2000, 0, 2000);
  ps.set_particle_lifetime(0, 1.5);
  ps.set_speed(400, 1000);
  ps.set_radial_acceleration(-200, -200);
  ps.set_colors({{255, 255, 255, 255}, {255, 255, 255, 0}});
  // The whole burst is emitted here and no emission rate is set, so update() only moves and ages
  // these stars. The last of them is gone after 1.5 s.
  ps.emit(150);
  v->emitted = 150;
  return v;
}

void VictoryParticles::update(double dt) {
  ZView::update(dt);
  if (ps) ps->update(dt);
}

void VictoryParticles::_draw_self() {
  if (!ps) return;
  // The previous blend mode is restored after the draw, or the views drawn next would be added to
  // the picture too.
  auto blend = g::get_blend_mode();
  g::set_blend_mode(platform::BlendMode::add);
  ps->draw(0, 0);
  g::set_blend_mode(blend.first, blend.second);
}

// --- GemsRewardFx -----------------------------------------------------------------------------

std::shared_ptr<GemsRewardFx> GemsRewardFx::make(int amount, Point world_pos, Point world_offset) {
  auto v = std::make_shared<GemsRewardFx>();
  v->initialize({});
  v->world_pos = world_pos;
  v->world_offset = world_offset;
  auto gem = picture("gemsReward_0001");
  // Gem and digits are both anchored at half their own height on the same line, so they stay
  // centred on each other whatever their heights are.
  gem->anchor = Point{0, gem->size.y / 2};
  auto digits = SpriteDigits::make("waveRewardTimer", std::to_string(amount));
  digits->pos = Point{gem->size.x, 0};
  digits->anchor = Point{0, digits->size.y / 2};
  v->image_h = gem->size.y;
  v->size = Point{digits->size.x + gem->size.x, std::max(gem->size.y, digits->size.y)};
  v->anchor = Point{(digits->size.x + gem->size.x) / 2, gem->size.y + 2};
  v->add_child(gem);
  v->add_child(digits);
  v->scale = {0.3, 0.3};
  // Puts the view on its world point at once; without this it could be drawn at the origin before
  // its first update.
  v->update(0);
  platform::Timer& t = fx_timer();
  std::weak_ptr<zui::ZObject> weak = v->shared_from_this();
  GemsRewardFx* self = v.get();
  // Its tweens end with it: it may be removed before they do (a restart, its own removal).
  self->tween_on(t, 0.21, {{&self->scale.x, 1}, {&self->scale.y, 1}}, platform::Ease("out-back"));
  // The raw pointer is used only after the weak one shows that the view still exists. The second
  // stage fades the view while it rises by half the gem's height.
  t.after(0.21, [weak, self] {
    if (weak.expired() || self->is_destroyed()) return;
    self->tween_on(fx_timer(), 0.4, {{&self->alpha, 0}, {&self->ani_offset, -(self->image_h / 2)}},
                   platform::Ease("linear"));
  });
  // 0.61 is the 0.21 s of scaling in plus the 0.4 s of fading.
  remove_after(*v, 0.61);
  return v;
}

void GemsRewardFx::update(double dt) {
  ZView::update(dt);
  if (!running_gui) return;
  // The offset is added in world units before the conversion, the rise in HUD units after it, so
  // the rise has the same height on the screen at every zoom.
  Point p = running_gui->w2u(world_pos + world_offset);
  pos = Point{p.x, p.y + ani_offset};
}

// --- TimeRewardFx -----------------------------------------------------------------------------

std::shared_ptr<TimeRewardFx> TimeRewardFx::make(int seconds) {
  auto v = std::make_shared<TimeRewardFx>();
  v->initialize({});
  auto digits = SpriteDigits::make("waveRewardTimer", "-" + std::to_string(seconds) + "s");
  v->digits = digits.get();
  v->size = digits->size;
  v->anchor = Point{digits->size.x / 2, 0};
  v->add_child(digits);
  platform::Timer& t = fx_timer();
  // The view fades as a whole, but only the strip inside it rises, by a third of its height. The
  // view's own position stays free for the caller to set.
  v->tween_on(t, 1, {{&v->alpha, 0}, {&v->digits->pos.y, -digits->size.y / 3}},
              platform::Ease("out-quad"));
  remove_after(*v, 1);
  return v;
}

// --- WaveRewardFx -----------------------------------------------------------------------------

std::shared_ptr<WaveRewardFx> WaveRewardFx::make(int reward) {
  auto v = std::make_shared<WaveRewardFx>();
  v->initialize({});
  v->set_image(std::optional<std::string>("nextwave_coin_0001"));
  // The coin spins once and keeps its last picture.
  v->animation = zui::Animation{};
  v->animation->prefix = "nextwave_coin";
  v->animation->from = 1;
  v->animation->to = 14;
  // The coin's width is taken before the digits join: they begin at its right edge, and the anchor
  // lies in the middle of both. A coin 30 wide with digits 56 wide is anchored at 43.
  const double coin_w = v->size.x;
  auto digits = SpriteDigits::make("waveReward", "+" + std::to_string(reward));
  digits->pos = Point{coin_w, 0};
  v->digits = digits.get();
  v->anchor = Point{(coin_w + digits->size.x) / 2, 0};
  v->add_child(digits);
  v->tween_on(fx_timer(), 1.5, {{&v->alpha, 0}}, platform::Ease("out-quad"));
  remove_after(*v, 1.5);
  return v;
}

// --- GenericFX --------------------------------------------------------------------------------

void GenericFX::initialize(const zui::InitArgs& args) {
  ZImageView::initialize(args);
  const zcore::Value& w = props["wait"];
  // The table counts from 1. Unless both entries are numbers there is no wait, and the view shows
  // from the start.
  if (w.is_table() && w[1].is_number() && w[2].is_number()) {
    wait = std::pair{w[1].int_or(0), w[2].int_or(0)};
    hidden = true;
    wait_for = zcore::random(wait->first, wait->second);
  }
  if (props["fade_in_time"].is_number()) fade_in_time = props["fade_in_time"].as_number();
  if (props["fade_out_time"].is_number()) fade_out_time = props["fade_out_time"].as_number();
  fade_in_alpha = props["fade_in_alpha"].number_or(1);
  fade_out_alpha = props["fade_out_alpha"].number_or(0);
  ts = 0;
}

bool GenericFX::animation_over() {
  // Without an animation there is nothing to wait for, so it counts as over at once.
  if (!animation) return true;
  const int last = animation->frames && !animation->frames->empty() ? animation->frames->back()
                                                                    : animation->to.value_or(1);
  // The end is the last frame's number over the frame rate, the animation's own before the view's
  // before the default: frame 24 at 12 frames per second ends at 2 s.
  return ts >= last / animation->fps.value_or(fps.value_or(zui::ZUI_FPS));
}

void GenericFX::update(double dt) {
  ZImageView::update(dt);
  // While a fade runs, neither the wait nor the end of the animation is looked at.
  if (disabled_fx || fading) return;
  if (wait_for) {
    if (ts > *wait_for) {
      wait_for.reset();
      hidden = false;
      // The clock starts again with the showing, since animation_over() measures from it.
      ts = 0;
    }
    return;
  }
  // With the default alphas of 1 and 0 the threshold is 0.5: above it the view fades out, at or
  // below it the view fades in from the low alpha. With both times set the two alternate, each
  // starting once `fading` is cleared by the one before.
  const double half = (fade_in_alpha - fade_out_alpha) / 2;
  if (fade_out_time && alpha > half) {
    fading = true;
    tween_on(fx_timer(), *fade_out_time, {{&alpha, fade_out_alpha}}, platform::Ease("linear"),
             [this] { fading = false; });
  } else if (fade_in_time && alpha <= half) {
    fading = true;
    alpha = fade_out_alpha;
    tween_on(fx_timer(), *fade_in_time, {{&alpha, fade_in_alpha}}, platform::Ease("linear"),
             [this] { fading = false; });
  }
  if (animation_over() && wait) {
    // A view without an animation stays visible through its waits.
    if (animation) hidden = true;
    wait_for = zcore::random(wait->first, wait->second);
    ts = 0;
  }
}

void register_effect_classes() {
  gg::register_like<WorldImageView>("WorldImageView", "ZImageView");
  gg::register_like<GenericFX>("StarShineFX", "ZImageView", {"wait"});
  gg::register_like<GenericFX>("GenericFX", "ZImageView", {"wait"});
  gg::register_like<SpriteDigits>("SpriteDigits", "ZView");
  gg::register_like<VictoryParticles>("VictoryParticles", "ZView");
  gg::register_like<GemsRewardFx>("GemsRewardFx", "ZView");
  gg::register_like<TimeRewardFx>("TimeRewardFx", "ZView");
  gg::register_like<WaveRewardFx>("WaveRewardFx", "ZImageView");
}

}  // namespace game_gui
