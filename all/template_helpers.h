// The small functions every template file starts with (all/templates, vh2/game_templates*),
// and the build tests the files branch on.
#pragma once

#include "all/components/core.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/vector.h"

// v(x, y): a point; vv(a): the point {a, a}; r(x, y, w, h): a rectangle {pos = (x, y),
// size = (w, h)}. The shared vector helpers themselves, so they never clash with them.
using zcore::r;
using zcore::v;
using zcore::vv;

// A duration given in frames at 30 a second, in seconds.
constexpr double fts(double n) {
  return n / FPS;
}

// A path node pointer {dir = 1, pi, spi, ni}, as the nav_path component holds one.
NavPath np(int pi, int spi, int ni);

// `ady(y)`: an offset measured in image pixels from the image's bottom, turned into an offset
// from the sprite's anchor: y - anchor_y * image_y. The two numbers run through a template file:
// both 0 at its start, an entry sets them before it uses `ady`, and they keep their values
// until a later entry changes them. A file keeps one of these for its whole run.
struct Ady {
  double anchor_y = 0;
  double image_y = 0;
  constexpr double operator()(double y) const { return y - anchor_y * image_y; }
};

// Read once per file from the build globals.
inline constexpr bool IS_PHONE_OR_TABLET = VH_TARGET == "phone" || VH_TARGET == "tablet";
