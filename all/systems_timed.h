// timed (fifth in the battle order): removes effects whose animation or time is over.
//
// An entity with `timed` watches one of its sprites: it is queued for removal once that
// sprite's animation has completed `timed.runs` runs (as the render system counted them in the
// previous tick; 0 means no run count), or once more than `timed.duration` seconds have passed
// since the sprite's `ts`. Never in the tick in which the sprite's animation was started.
#pragma once

#include "all/store.h"

System timed_system();
