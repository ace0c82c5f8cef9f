#include "platform/particles.h"

#include <algorithm>
#include <cmath>

namespace platform {

ParticleSystem::ParticleSystem(TexturePtr texture, int capacity)
    : texture_(std::move(texture)), capacity_(std::max(0, capacity)) {
  live_.reserve(size_t(capacity_));
}

double ParticleSystem::uniform(double a, double b) {
  if (!(b > a)) return a;
  return std::uniform_real_distribution<double>(a, b)(rng_);
}

void ParticleSystem::emit(int n) {
  for (int i = 0; i < n && int(live_.size()) < capacity_; ++i) {
    Particle p;
    const double angle = direction_ + uniform(-spread_ / 2, spread_ / 2);
    const double speed = uniform(speed_.first, speed_.second);
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.ax = uniform(linear_.xmin, linear_.xmax);
    p.ay = uniform(linear_.ymin, linear_.ymax);
    p.radial = uniform(radial_.first, radial_.second);
    p.life = uniform(lifetime_.first, lifetime_.second);
    live_.push_back(p);
  }
}

void ParticleSystem::update(double dt) {
  if (!(dt > 0)) return;
  for (Particle& p : live_) {
    p.age += dt;
    double rx = 0, ry = 0;
    const double d = std::hypot(p.x, p.y);
    if (d > 0) {
      rx = p.x / d * p.radial;
      ry = p.y / d * p.radial;
    }
    p.vx += (p.ax + rx) * dt;
    p.vy += (p.ay + ry) * dt;
    p.x += p.vx * dt;
    p.y += p.vy * dt;
  }
  live_.erase(
      std::remove_if(live_.begin(), live_.end(), [](const Particle& p) { return p.age >= p.life; }),
      live_.end());
}

double ParticleSystem::along(const std::vector<double>& v, double t) {
  if (v.empty()) return 1;
  if (v.size() == 1) return v[0];
  const double at = std::clamp(t, 0.0, 1.0) * double(v.size() - 1);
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
  const Color entry = g::get_color();
  const double w = texture_->get_width(), h = texture_->get_height();
  for (const Particle& p : live_) {
    const double t = p.life > 0 ? p.age / p.life : 1;
    const Color c = along(colors_, t);
    g::set_color(c.r * entry.r / 255, c.g * entry.g / 255, c.b * entry.b / 255,
                 c.a * entry.a / 255);
    const double s = along(sizes_, t);
    g::draw(*texture_, x + p.x, y + p.y, 0, s, s, w / 2, h / 2);
  }
  g::set_color(entry);
}

}  // namespace platform
