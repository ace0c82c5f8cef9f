// zframe::font_db: fonts by alias and size.
//
// Views ask for a font by alias ("body" at 14); the alias resolves to a face through the
// substitution set for the current locale, the size is scaled by the face's factor and rounded
// above 6, and the font is made from the face's file on first use and cached under its key
// (face, "-", size). Also image fonts (glyph strips), ascents, vertical adjustments of
// substituted faces, and texts rendered into images. Main loop only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "lib/zcore/value.h"
#include "platform/graphics.h"

namespace zframe {

struct FontRef {
  platform::FontPtr font;
  double height = 0;
  double ascent = 0;
};

// Adjustment record: `size` (factor) and the vertical offsets "top", "middle", "middle-caps",
// "bottom", "bottom-caps", "base" as fractions of the size.
using FontAdjust = std::map<std::string, double>;

// "face-size" with the size as up to 14 significant digits (5.5, 15).
std::string font_key(const std::string& face, double size);

class FontDb {
 public:
  void init(const std::string& fonts_path);
  void load();
  std::optional<FontRef> f(const std::string& alias, double size);
  double get_ascent(const std::string& key) const;
  FontAdjust f_adj(const std::string& alias, double size);
  void set_font_subst(const std::string& orig, const std::string& subst,
                      std::optional<FontAdjust> adj = std::nullopt);
  // An image of `text` wrapped in a box of size[0] pixels (see the module's rules);
  // nullptr when the font cannot be found.
  platform::ImagePtr create_text_image(const std::string& text, std::array<double, 2> size,
                                       const std::string& alignment, const std::string& font_name,
                                       double font_size, platform::Color color,
                                       double line_height = 1, std::optional<double> scale = {},
                                       bool fit_height = false, bool debug_bg = false);
  void reset() { *this = FontDb(); }
  // Drops the fonts made from face files that nothing but this cache holds any more (the
  // sizes a text fit tried and left, the fonts of views gone); the number dropped. A later
  // ask makes such a font again.
  int give_back_unused();

  static const char* const kImageFontGlyphs;

  std::string path = "fonts";
  std::optional<zcore::Value> settings;
  std::map<std::string, platform::FontPtr> fonts;
  // The keys of `fonts` made from face files on demand (image fonts are read once, with load).
  std::set<std::string> made_fonts;
  std::map<std::string, double> ascents;
  // Face name to its file path, or to the file's bytes once mapped (or read, from an archive).
  std::map<std::string, std::variant<std::string, std::shared_ptr<const std::string_view>>>
      font_files;
  std::map<std::string, std::string> font_subst;
  std::map<std::string, FontAdjust> font_adj;
};

extern FontDb font_db;

}  // namespace zframe
