#pragma once

#include "tools/assets/manifest.h"
#include "tools/assets/raster.h"
#include "tools/assets/stage_art.h"

namespace assets {

class IconSet;

struct DrawOptions {
  // Debugging aid: frame numbers, panel names and slice cell names stamped on the pictures.
  bool labels = false;
  // The data of a stage background's stage; none: the region's plain ground.
  const StageData* stage = nullptr;
  // The icon set that frames naming an icon take their symbol from.
  const IconSet* icons = nullptr;
};

// The untrimmed picture of a frame (size w x h), transparent where nothing is drawn.
Image draw_frame(const FrameSpec& f, const DrawOptions& options = {});

}  // namespace assets
