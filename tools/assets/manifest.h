// The asset manifest: every atlas with its pages and frames, every animation with its frame
// range, every sound and sound group, the fonts. Format: see tools/assets/README.md.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace assets {

struct PageSpec {
  int w = 0, h = 0;
  // Read when one of its frames is first drawn, not with its group: it holds only the frames
  // whose page hint names it.
  bool defer = false;
};

// How a frame is drawn: the family's silhouette, the action and how far into it.
struct Pose {
  std::string shape = "generic";
  std::string kind = "misc";
  std::string family;  // prefix or frame name
  std::string action;  // "idle", "walk...", "attack", "death", ...
  double phase = 0;    // 0..1 through the action
  int number = 0;      // frame number, 0 for a plain name
  int layer = 0;       // layer of a stacked sprite
  std::string region;  // desert, jungle, underground, beach, halloween or empty: the palette
  std::string stage;   // a stage background: the stage whose paths and grid it shows
};

// A pictogram of the icon set laid on a picture: a control's, a stat's or an emblem's symbol.
struct IconUse {
  std::string name;            // the icon's name in the set
  uint32_t colour = 0xfaeecc;  // 0xRRGGBB of the symbol
  std::string plate;           // "round", "square", "none"; empty: round, square on a portrait
  double scale = 0.62;         // the symbol's side over the picture's smaller side
  bool pressed = false;        // the pressed look of a button: a darker plate
  bool left = false;           // at the picture's left end (a button that writes its name)
  std::string kind;            // the plate's colours by this kind instead of the frame's
  int line = 0;                // the manifest line that names it
};

struct FrameSpec {
  std::string name;
  int w = 0, h = 0;
  std::optional<std::array<int, 4>> trim;  // fixed margins; else cut from the drawing
  std::optional<std::pair<int, int>> at;   // fixed position on its page
  int page = 0;                            // 1-based page hint, 0 for any
  std::vector<std::string> alias;
  Pose pose;
  // Battle field units one pixel covers: 1 for pictures sized in pixels; for a picture sized in
  // field units (`units=field`), the battle atlases' load scale, its size and trim converted.
  double units_per_px = 1;
  std::optional<IconUse> icon;
};

struct AtlasSpec {
  std::string name;
  int pad = 6;
  bool defer = false;
  bool etc1 = false;
  std::vector<PageSpec> pages;
  std::vector<FrameSpec> frames;
  int line = 0;
};

struct AnimSpec {
  std::string name;
  std::string prefix;
  std::optional<int> from, to;
  std::vector<std::vector<int>> ranges;  // used when not a single span
  std::optional<int> layer_from, layer_to;
  std::string layer_prefix;
};

struct SoundSpec {
  std::string id;
  std::string group;  // source group
  int files = 1;
  std::string ext = "wav";
  std::map<std::string, std::string> options;  // written as they stand into the definition
};

struct SoundGroupSpec {
  std::string name;
  std::vector<std::string> sounds;
  bool keep = false;
};

struct FontSpec {
  std::string face;
  std::string file;
};

// A picture of its own, outside every atlas (a screen's still image read as a plain file).
struct PictureSpec {
  std::string file;  // relative to the output folder
  FrameSpec frame;
};

struct Manifest {
  std::string texture_size = "iphonehd";
  std::vector<AtlasSpec> atlases;
  std::vector<AnimSpec> anims;
  std::vector<SoundSpec> sounds;
  std::vector<SoundGroupSpec> sound_groups;
  std::vector<FontSpec> fonts;
  std::vector<PictureSpec> pictures;
};

// Reads the manifest; on error prints "file:line: message" and returns nullopt.
std::optional<Manifest> read_manifest(const std::string& path);

}  // namespace assets
