/*
 * Draws one random number and turns it into a sign.
 */
#include "lib/zcore/math.h"

#include "lib/zcore/random.h"

namespace km {

double rand_sign(double p) {
  return zcore::random() >= p ? 1 : -1;
}

}  // namespace km
