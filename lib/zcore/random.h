// The one random generator of the game. Every random choice of the rules goes through it, so a
// battle replays from its seed. Seeded from the clock at start-up; tests seed it themselves.
#pragma once

#include <cstdint>

namespace zcore {

void random_seed(uint64_t seed);
// A real in [0, 1), as the scripting language's math.random().
double random();
// An integer in [1, m], as math.random(m).
int random(int m);
// An integer in [lo, hi], as math.random(lo, hi). lo > hi gives lo.
int random(int lo, int hi);

}  // namespace zcore
