// A small particle system for interface effects (the HUD's victory stars and item sparks, the
// advert pop-ups' glows): one emitter of up to `capacity` particles of one texture, each
// starting at the emitter's origin or uniformly inside an ellipse around it, flying with a
// random direction inside the spread, a random speed and lifetime, pulled by a linear and a
// radial acceleration, turning by its spin, its size and colour running through the given lists
// over its life. Bursts come from `emit`; with an emission rate the system also emits that many
// a second while it is active (`start`, `stop`; live particles run out their life).
// The battle's particle system is another thing (all/systems_particles).
//
//   platform::ParticleSystem ps(texture, 500);
//   ps.set_direction(-pi / 2); ps.set_spread(2 * pi / 3); ps.set_speed(400, 1000);
//   ps.emit(150);
//   ps.update(dt);                       // every frame (frame time)
//   ps.draw(x, y);                       // in the current blend mode, transform and colour
//
// Its random draws come from a generator of its own, so a burst never shifts the game's random
// sequence (battles replay with their seed). Main thread only.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace platform {

class ParticleSystem {
 public:
  explicit ParticleSystem(TexturePtr texture, int capacity = 500);

  // Radians, counter-clockwise in screen terms of the drawing transform (y down: -pi/2 is up).
  void set_direction(double radians) { direction_ = radians; }
  // The directions spread evenly over this angle around the direction.
  void set_spread(double radians) { spread_ = radians; }
  void set_speed(double min, double max) { speed_ = {min, max}; }
  void set_particle_lifetime(double min, double max) { lifetime_ = {min, max}; }
  void set_linear_acceleration(double xmin, double ymin, double xmax, double ymax) {
    linear_ = {xmin, ymin, xmax, ymax};
  }
  // Along the line from the origin to the particle (negative pulls it back).
  void set_radial_acceleration(double min, double max) { radial_ = {min, max}; }
  // Scale factors of the texture at evenly spaced points of a particle's life.
  void set_sizes(std::vector<double> sizes) { sizes_ = std::move(sizes); }
  // Colours (0..255) at evenly spaced points of a particle's life.
  void set_colors(std::vector<Color> colors) { colors_ = std::move(colors); }
  void set_seed(uint32_t seed) { rng_.seed(seed); }
  // Particles a second while active (0: bursts only).
  void set_emission_rate(double per_second) { rate_ = per_second > 0 ? per_second : 0; }
  // New particles start uniformly inside this ellipse around the origin (0, 0: at the origin).
  void set_area_ellipse(double rx, double ry) { area_ = {rx, ry}; }
  // Radians a second: each particle turns at spin plus a draw in [-variation/2, variation/2].
  void set_spin(double spin, double variation = 0) { spin_ = {spin, variation}; }
  // The rotation a particle starts with, drawn in [min, max].
  void set_rotation(double min, double max) { rotation_ = {min, max}; }
  // Calls the setter "set" + name with the numbers of `args` (a colour list is read four by
  // four); false for a name without a setter or arguments that do not fit it.
  bool set(const std::string& name, const std::vector<double>& args);

  // Continuous emission on and off (a new system is active).
  void start() { active_ = true; }
  void stop() {
    active_ = false;
    pending_ = 0;
  }
  bool is_active() const { return active_; }

  // Starts up to n particles at the origin at once (fewer when the system is full).
  void emit(int n);
  // Frame time: emits at the rate while active, then ages, accelerates, moves and turns every
  // particle; drops the ones whose life ended.
  void update(double dt);
  // Each particle centred on its place, offset by (x, y).
  void draw(double x = 0, double y = 0) const;

  int get_count() const { return int(live_.size()); }
  int get_capacity() const { return capacity_; }

  struct Particle {
    double x = 0, y = 0, vx = 0, vy = 0, ax = 0, ay = 0, radial = 0;
    double age = 0, life = 0;
    double rotation = 0, spin = 0;
  };
  const std::vector<Particle>& particles() const { return live_; }

 private:
  double uniform(double a, double b);
  // A value of the list at a point t (0..1) of the life, linear between its entries.
  static double along(const std::vector<double>& v, double t);
  static Color along(const std::vector<Color>& v, double t);

  TexturePtr texture_;
  int capacity_;
  std::vector<Particle> live_;
  double direction_ = 0, spread_ = 0;
  std::pair<double, double> speed_{0, 0}, lifetime_{1, 1}, radial_{0, 0};
  std::pair<double, double> area_{0, 0}, spin_{0, 0}, rotation_{0, 0};
  double rate_ = 0, pending_ = 0;
  bool active_ = true;
  struct {
    double xmin, ymin, xmax, ymax;
  } linear_{0, 0, 0, 0};
  std::vector<double> sizes_{1};
  std::vector<Color> colors_{Color{255, 255, 255, 255}};
  std::minstd_rand rng_{12345};
};

}  // namespace platform
