// The pictograms of controls, stats and emblems: icons of the Game Icons set (CC BY 3.0), read
// from the Iconify JSON that its npm package publishes and rasterised by librsvg, laid on the
// game's round or square plates.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/assets/manifest.h"
#include "tools/assets/raster.h"

namespace assets {

class IconSet {
 public:
  // Reads the set's JSON ("icons.json"); false with the reason when it cannot.
  bool load(const std::string& path, std::string& why);
  bool has(const std::string& name) const;
  size_t size() const { return bodies_.size(); }
  // The icon's coverage (0-255) on a side x side square, the set's view fitted to it; empty
  // when the set lacks the icon or the drawing fails. Safe from several threads.
  std::vector<uint8_t> mask(const std::string& name, int side) const;

 private:
  std::map<std::string, std::string> bodies_;  // SVG bodies by name, aliases included
  int width_ = 512, height_ = 512;
  mutable std::mutex mutex_;
  mutable std::map<std::pair<std::string, int>, std::vector<uint8_t>> cache_;
};

// The names of the manifest's icons that the set lacks, each with its manifest line.
std::vector<std::pair<std::string, int>> missing_icons(const Manifest& m, const IconSet& set);

// Lays the icon's symbol, outlined in ink, centred on a picture already drawn (a panel, a
// button).
void lay_icon(Image& img, const IconUse& use, const IconSet& set);

// A picture that is an icon: its plate in the colours of the frame's kind and the symbol on it.
Image icon_picture(const FrameSpec& f, const IconSet& set);

}  // namespace assets
