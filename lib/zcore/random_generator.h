// A random generator object, with the same draws as the game's one (random.h), for choices that
// are no rule of the battle: drawn from the game's generator, they would make a battle depend on
// more than its seed.
#pragma once

#include <cstdint>
#include <random>

namespace zcore {

class RandomGenerator {
 public:
  explicit RandomGenerator(uint64_t seed = 0x5eed) : engine_(seed) {}
  void seed(uint64_t s) { engine_.seed(s); }
  // A real in [0, 1).
  double real();
  // An integer in [lo, hi]; lo > hi gives lo.
  int between(int lo, int hi);

 private:
  std::mt19937_64 engine_;
};

}  // namespace zcore
