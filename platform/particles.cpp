/*
 * Moves an emitter's particles through their life in one list, live_. emit appends particles with
 * all their random values drawn up front, update adds the continuous emission, integrates the
 * motion and erases the expired, and draw only reads the list. Size and colour are not stored per
 * particle but worked out at drawing time from age and the shared lists, so changing those lists
 * also affects particles already flying. set reaches the same setters by name for callers that
 * hold plain numbers.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace platform {

ParticleSystem::ParticleSystem(TexturePtr texture, int capacity)
    : texture_(std::move(texture)), capacity_(std::max(0, capacity)) {
  // Room for the full capacity is taken once; emit stops at that count, so adding particles does
  // not reallocate.
  live_.reserve(size_t(capacity_));
}

double ParticleSystem::uniform(double a, double b) {
  // An empty or reversed range gives its first value and takes no draw from the generator. Which
  // ranges are open therefore affects the values later draws get, even with the same seed.
  if (!(b > a)) return a;
  return std::uniform_real_distribution<double>(a, b)(rng_);
}

void ParticleSystem::emit(int n) {
  for (int i = 0; i < n && int(live_.size()) < capacity_; ++i) {
    Particle p;
    if (area_.first > 0 || area_.second > 0) {
      // Uniform over the ellipse's area: the radius goes with the square root of a draw.
      const double a = uniform(0, 2 * std::numbers::pi), r = std::sqrt(uniform(0, 1));
      p.x = std::cos(a) * r * area_.first;
      p.y = std::sin(a) * r * area_.second;
    }
    const double angle = direction_ + uniform(-spread_ / 2, spread_ / 2);
    const double speed = uniform(speed_.first, speed_.second);
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.ax = uniform(linear_.xmin, linear_.xmax);
    p.ay = uniform(linear_.ymin, linear_.ymax);
    p.radial = uniform(radial_.first, radial_.second);
    p.life = uniform(lifetime_.first, lifetime_.second);
    p.rotation = uniform(rotation_.first, rotation_.second);
    p.spin = spin_.first + uniform(-spin_.second / 2, spin_.second / 2);
    live_.push_back(p);
  }
}

void ParticleSystem::update(double dt) {
  if (!(dt > 0)) return;
  if (active_ && rate_ > 0) {
    // The fraction of a particle is carried over. At 25 a second and dt = 0.1 the first update has
    // 2.5, emits 2 and keeps 0.5; the next reaches 3.0 and emits 3. Particles refused by a full
    // system are not owed later.
    pending_ += rate_ * dt;
    const int n = int(pending_);
    pending_ -= n;
    emit(n);
  }
  for (Particle& p : live_) {
    p.rotation += p.spin * dt;
    p.age += dt;
    double rx = 0, ry = 0;
    const double d = std::hypot(p.x, p.y);
    // At the exact origin there is no direction to push along, and dividing by d would give NaN
    // that spreads into the position.
    if (d > 0) {
      rx = p.x / d * p.radial;
      ry = p.y / d * p.radial;
    }
    // Velocity changes before position, so the new speed already counts in this step. Particles
    // emitted just above go through this loop too and age by the full dt.
    p.vx += (p.ax + rx) * dt;
    p.vy += (p.ay + ry) * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
  }
  // Erasing keeps the order of the survivors, and with it the order they are drawn in.
  live_.erase(
      std::remove_if(live_.begin(), live_.end(), [](const Particle& p) { return p.age >= p.life; }),
      live_.end());
}

double ParticleSystem::along(const std::vector<double>& v, double t) {
  if (v.empty()) return 1;
  if (v.size() == 1) return v[0];
  const double at = std::clamp(t, 0.0, 1.0) * double(v.size() - 1);
  // The cap matters at t = 1, where i + 1 would pass the end. With three values, t = 0.75 gives at
  // = 1.5 and i = 1, halfway from the second to the third; t = 1 gives i = 1 and a fraction of 1,
  // the last value.
  const size_t i = std::min(size_t(at), v.size() - 2);
  return v[i] + (v[i + 1] - v[i]) * (at - double(i));
}

Color ParticleSystem::along(const std::vector<Color>& v, double t) {
  if (v.empty()) return Color{};
  if (v.size() == 1) return v[0];
  const double at = std::clamp(t, 0.0, 1.0) * double(v.size() - 1);
  const size_t i = std::min(size_t(at), v.size() - 2);
  const double f = at - double(i);
  auto mix = [f](double a, double b) { return a + (b - a) * f; };
  return {mix(v[i].r, v[i + 1].r), mix(v[i].g, v[i + 1].g), mix(v[i].b, v[i + 1].b),
          mix(v[i].a, v[i + 1].a)};
}

void ParticleSystem::draw(double x, double y) const {
  if (!texture_ || live_.empty()) return;
  namespace g = graphics;
  // The caller's colour tints each particle (a channel of 200 under an entry of 128 gives about
  // 100) and is put back after the loop.
  const Color entry = g::get_color();
  const double w = texture_->get_width(), h = texture_->get_height();
  for (const Particle& p : live_) {
    // A particle without a lifetime can be drawn if it was emitted after the last update; it shows
    // the end of its lists, and the division by zero is avoided.
    const double t = p.life > 0 ? p.age / p.life : 1;
    const Color c = along(colors_, t);
    g::set_color(c.r * entry.r / 255, c.g * entry.g / 255, c.b * entry.b / 255,
                 c.a * entry.a / 255);
    const double s = along(sizes_, t);
    g::draw(*texture_, x + p.x, y + p.y, p.rotation, s, s, w / 2, h / 2);
  }
  g::set_color(entry);
}

bool ParticleSystem::set(const std::string& name, const std::vector<double>& a) {
  using Setter = std::function<bool(ParticleSystem&, const std::vector<double>&)>;
  auto fixed = [](size_t n, std::function<void(ParticleSystem&, const double*)> f) {
    // `n` and `f` are captured by value because they are parameters of `fixed`, gone by the time
    // the setter runs. The count must match exactly, so Spin needs both numbers here.
    return Setter([n, f](ParticleSystem& ps, const std::vector<double>& v) {
      if (v.size() != n) return false;
      f(ps, v.data());
      return true;
    });
  };
  // Built once and shared by all systems, which is why each entry takes the system as an argument
  // and captures none.
  static const std::map<std::string, Setter> setters{
      {"EmissionRate",
       fixed(1, [](ParticleSystem& ps, const double* v) { ps.set_emission_rate(v[0]); })},
      {"Direction", fixed(1, [](ParticleSystem& ps, const double* v) { ps.set_direction(v[0]); })},
      {"Spread", fixed(1, [](ParticleSystem& ps, const double* v) { ps.set_spread(v[0]); })},
      {"Speed", fixed(2, [](ParticleSystem& ps, const double* v) { ps.set_speed(v[0], v[1]); })},
      {"ParticleLifetime",
       fixed(2, [](ParticleSystem& ps, const double* v) { ps.set_particle_lifetime(v[0], v[1]); })},
      {"RadialAcceleration",
       fixed(2,
             [](ParticleSystem& ps, const double* v) { ps.set_radial_acceleration(v[0], v[1]); })},
      {"LinearAcceleration",
       fixed(4, [](ParticleSystem& ps,
                   const double* v) { ps.set_linear_acceleration(v[0], v[1], v[2], v[3]); })},
      {"Spin", fixed(2, [](ParticleSystem& ps, const double* v) { ps.set_spin(v[0], v[1]); })},
      {"Rotation",
       fixed(2, [](ParticleSystem& ps, const double* v) { ps.set_rotation(v[0], v[1]); })},
      {"AreaEllipse",
       fixed(2, [](ParticleSystem& ps, const double* v) { ps.set_area_ellipse(v[0], v[1]); })},
      {"Sizes",
       [](ParticleSystem& ps, const std::vector<double>& v) {
         if (v.empty()) return false;
         ps.set_sizes(v);
         return true;
       }},
      {"Colors",
       [](ParticleSystem& ps, const std::vector<double>& v) {
         if (v.empty() || v.size() % 4 != 0) return false;
         std::vector<Color> colors;
         for (size_t i = 0; i < v.size(); i += 4)
           colors.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
         ps.set_colors(std::move(colors));
         return true;
       }},
  };
  const auto it = setters.find(name);
  return it != setters.end() && it->second(*this, a);
}

}  // namespace platform
