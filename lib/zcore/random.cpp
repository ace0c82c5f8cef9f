#include "lib/zcore/random.h"

#include "lib/zcore/random_generator.h"

namespace zcore {

namespace {
RandomGenerator& engine() {
  static RandomGenerator e;
  return e;
}
}  // namespace

double RandomGenerator::real() {
  // 53 random bits give every double in [0, 1) the same chance, on every platform.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

int RandomGenerator::between(int lo, int hi) {
  if (hi <= lo) return lo;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  // In 64 bits: the offset of a range wider than INT_MAX does not fit an int.
  auto offset = static_cast<int64_t>(real() * static_cast<double>(span));
  return static_cast<int>(lo + offset);
}

void random_seed(uint64_t seed) {
  engine().seed(seed);
}

double random() {
  return engine().real();
}

int random(int m) {
  return random(1, m);
}

int random(int lo, int hi) {
  return engine().between(lo, hi);
}

}  // namespace zcore
