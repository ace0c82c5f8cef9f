#pragma once

#include "tools/assets/manifest.h"
#include "tools/assets/raster.h"

namespace assets {

// The untrimmed picture of a frame (size w x h), transparent where nothing is drawn, opaque
// throughout for the picture sets of compressed pages (icons, panels, portraits).
Image draw_frame(const FrameSpec& f);

}  // namespace assets
