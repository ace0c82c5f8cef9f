// Fonts and text: vector fonts through SDL2_ttf (each line rendered once and cached as a
// texture, so kerning and shaping are SDL2_ttf's), image fonts from glyph strips, wrapping.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <unordered_map>

#include "lib/zcore/log.h"
#include "platform/filesystem.h"
#include "platform/graphics.h"
#include "platform/graphics_internal.h"

namespace platform {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("graphics");
  return l;
}

// The lambda runs once per process, so a failed start is remembered: later calls return false
// without another try, and the error is logged a single time.
bool ttf_ready() {
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    log().error("SDL_ttf failed to start: %s", TTF_GetError());
    return false;
  }();
  return ok;
}

// Breaks are allowed before and after these (no spaces between words in these scripts).
bool is_cjk(char32_t c) {
  // Full-width forms count too, so '，' is a CJK character here as well as punctuation for
  // no_line_start(). Hangul syllables lie outside the ranges: Korean text breaks at its spaces.
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Punctuation that must not begin a line.
bool no_line_start(char32_t c) {
  switch (c) {
    case U'。':
    case U'、':
    case U'，':
    case U'．':
    case U'！':
    case U'？':
    case U'：':
    case U'；':
    case U'」':
    case U'』':
    case U'）':
    case U'〉':
    case U'》':
    case U'ー':
    case U'…':
    case U'〕':
    case U'】':
      return true;
    default:
      return false;
  }
}

// A cached rendered line of a vector font.
struct LineTexture {
  unsigned texture = 0;
  int w = 0, h = 0;
  uint64_t last_used = 0;
};

// Keeps two caches keyed by the exact text of a line: widths, which need no GL context, and
// textures, which do. Both are filled from const methods, hence mutable. The object registers its
// own address for trimming, so it must stay where it was built.
class TtfFont final : public Font {
 public:
  TtfFont(TTF_Font* f, std::shared_ptr<const std::string_view> data)
      : font_(f), data_(std::move(data)) {
    graphics::detail::count_font(+1);
    graphics::detail::register_font_cache_trim(this, &TtfFont::trim_cb);
  }
  // The order matters: unregistering first keeps trim_cb() from being called on a dying font, and
  // the font is closed before the member data_ is released, since SDL_ttf may read those bytes
  // until then.
  ~TtfFont() override {
    graphics::detail::unregister_font_cache_trim(this);
    graphics::detail::count_font(-1);
    drop_textures();
    TTF_CloseFont(font_);
  }

  double get_height() const override { return TTF_FontHeight(font_); }
  double get_ascent() const override { return TTF_FontAscent(font_); }
  double get_descent() const override { return TTF_FontDescent(font_); }

  double get_width(std::string_view text) const override {
    double widest = 0;
    size_t start = 0;
    // The test is <= so that text ending in a line break still yields its last, empty line.
    while (start <= text.size()) {
      size_t nl = text.find('\n', start);
      if (nl == std::string_view::npos) nl = text.size();
      widest = std::max(widest, line_width(text.substr(start, nl - start)));
      start = nl + 1;
    }
    return widest;
  }

  bool has_glyphs(std::string_view text) const override {
    for (size_t i = 0; i < text.size();) {
      char32_t c = utf8::next(text, i);
      if (c == '\n' || c == '\r' || c == '\t') continue;
      if (!TTF_GlyphIsProvided32(font_, Uint32(c))) return false;
    }
    return true;
  }

  // Draws one line (no line breaks) with its top-left at (x, y) in the placement's space.
  void draw_line(std::string_view text, const Transform& placement, double x, double y) const {
    if (text.empty()) return;
    const LineTexture* lt = texture_for(text);
    if (!lt || !lt->texture) return;
    graphics::detail::add_quad(lt->texture, placement, x, y, lt->w, lt->h, 0, 0, 1, 1);
  }

 private:
  double line_width(std::string_view line) const {
    if (line.empty()) return 0;
    std::string key(line);
    if (auto it = widths_.find(key); it != widths_.end()) return it->second;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font_, key.c_str(), &w, &h) != 0) w = 0;
    // Wrapping measures one candidate line after another, so this map fills fast. It is emptied
    // whole once it holds more than 4096 entries; nothing refers into it, so the only cost is
    // measuring again.
    if (widths_.size() > 4096) widths_.clear();
    widths_.emplace(std::move(key), double(w));
    return double(w);
  }

  // The pointer leads into lines_; unordered_map keeps its elements in place when it grows, so it
  // holds until trim() or drop_textures() removes the entry.
  const LineTexture* texture_for(std::string_view text) const {
    std::string key(text);
    auto it = lines_.find(key);
    uint64_t frame = graphics::detail::frame_index();
    if (it != lines_.end()) {
      it->second.last_used = frame;
      return &it->second;
    }
    // Returns before anything is cached, so the same line can still be rendered once a context
    // exists.
    if (!graphics::detail::has_context()) return nullptr;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font_, key.c_str(), white);
    LineTexture lt;
    lt.last_used = frame;
    if (s) {
      SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
      SDL_FreeSurface(s);
      if (rgba) {
        std::vector<uint8_t> px(size_t(rgba->w) * size_t(rgba->h) * 4);
        SDL_LockSurface(rgba);
        // Copied row by row because the surface's pitch may be larger than w * 4, while the upload
        // buffer has no padding.
        for (int y = 0; y < rgba->h; ++y)
          std::memcpy(px.data() + size_t(y) * size_t(rgba->w) * 4,
                      static_cast<uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                      size_t(rgba->w) * 4);
        SDL_UnlockSurface(rgba);
        graphics::flush();
        auto [mn, mg] = GraphicsAccess::font_filter(*this);
        lt.texture = graphics::detail::upload_rgba(px.data(), rgba->w, rgba->h, mn, mg);
        lt.w = rgba->w;
        lt.h = rgba->h;
        SDL_FreeSurface(rgba);
      }
    }
    // Stored even when rendering failed, with texture 0, so that a bad line is not tried again on
    // each frame; draw_line() skips it.
    return &lines_.emplace(std::move(key), lt).first->second;
  }

  static void trim_cb(void* self, uint64_t frame) { static_cast<TtfFont*>(self)->trim(frame); }

  // Lines not drawn for a few seconds are dropped; texts that change every frame (counters)
  // thus cost one small texture each while they show.
  void trim(uint64_t frame) {
    if (lines_.empty()) return;
    // Up to 512 lines, an entry lasts 240 frames (four seconds at 60 a second); above that, 2. A
    // line last drawn at frame 100 is kept at frame 340, where the difference is 240, and goes at
    // 341.
    const uint64_t keep = lines_.size() > 512 ? 2 : 240;
    std::vector<unsigned> dead;
    for (auto it = lines_.begin(); it != lines_.end();) {
      if (frame - it->second.last_used > keep) {
        if (it->second.texture) dead.push_back(it->second.texture);
        it = lines_.erase(it);
      } else {
        ++it;
      }
    }
    // Quads waiting in the batch may still use these textures, so they are flushed before the
    // deletion. Without a context no GL call can be made and only the entries go.
    if (!dead.empty() && graphics::detail::has_context()) {
      graphics::flush();
      glDeleteTextures(GLsizei(dead.size()), dead.data());
    }
  }

  void drop_textures() {
    std::vector<unsigned> dead;
    for (auto& [k, v] : lines_)
      if (v.texture) dead.push_back(v.texture);
    lines_.clear();
    if (!dead.empty() && graphics::detail::has_context()) {
      graphics::flush();
      glDeleteTextures(GLsizei(dead.size()), dead.data());
    }
  }

  TTF_Font* font_;
  std::shared_ptr<const std::string_view> data_;  // SDL_ttf reads the file data lazily
  mutable std::unordered_map<std::string, LineTexture> lines_;
  mutable std::unordered_map<std::string, double> widths_;
};

// Draws one quad per character from a single strip, with no kerning. A character without a glyph
// takes no width and is skipped in both get_width() and draw_line(), which must agree for
// alignment to hold.
class ImageFont final : public Font {
 public:
  struct Glyph {
    int x = 0, w = 0;
  };
  ImageFont(ImagePtr image, std::unordered_map<char32_t, Glyph> glyphs, double spacing)
      : image_(std::move(image)), glyphs_(std::move(glyphs)), spacing_(spacing) {
    graphics::detail::count_font(+1);
  }
  ~ImageFont() override { graphics::detail::count_font(-1); }

  double get_height() const override { return image_->get_height(); }
  double get_ascent() const override { return image_->get_height(); }
  double get_descent() const override { return 0; }

  double get_width(std::string_view text) const override {
    double widest = 0, w = 0;
    for (size_t i = 0; i < text.size();) {
      char32_t c = utf8::next(text, i);
      if (c == '\n') {
        widest = std::max(widest, w);
        w = 0;
        continue;
      }
      auto it = glyphs_.find(c);
      // Spacing follows each glyph, the last included: widths 5 and 6 with a spacing of 1 give 13.
      if (it != glyphs_.end()) w += it->second.w + spacing_;
    }
    return std::max(widest, w);
  }

  bool has_glyphs(std::string_view text) const override {
    for (size_t i = 0; i < text.size();) {
      char32_t c = utf8::next(text, i);
      if (c != '\n' && !glyphs_.count(c)) return false;
    }
    return true;
  }

  void draw_line(std::string_view text, const Transform& placement, double x, double y) const {
    double iw = image_->get_width(), ih = image_->get_height();
    for (size_t i = 0; i < text.size();) {
      char32_t c = utf8::next(text, i);
      auto it = glyphs_.find(c);
      if (it == glyphs_.end()) continue;
      const Glyph& g = it->second;
      // Texture coordinates are fractions of the strip: in a strip 100 wide, a glyph at 10 with
      // width 5 spans 0.10 to 0.15. iw is a double, so the division keeps its fraction.
      graphics::detail::add_quad(image_->gl_texture(), placement, x, y, g.w, ih, g.x / iw, 0,
                                 (g.x + g.w) / iw, 1, image_);
      x += g.w + spacing_;
    }
  }

 private:
  ImagePtr image_;
  std::unordered_map<char32_t, Glyph> glyphs_;
  double spacing_;
};

FontPtr open_ttf(std::shared_ptr<const std::string_view> data, double size, Hinting hinting,
                 std::string* error) {
  if (!ttf_ready()) {
    if (error) *error = "SDL_ttf not available";
    return nullptr;
  }
  // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
  if (!data || data->empty() || !(size > 0)) {
    if (error) *error = "no font data or bad size";
    return nullptr;
  }
  // The bytes are not copied: the font reads from this memory for as long as it is open, which is
  // why TtfFont takes a share of data.
  SDL_RWops* rw = SDL_RWFromConstMem(data->data(), int(data->size()));
  // Quarter points at 18 dpi: the pixel size is `size`, fractions included.
  int pt = std::max(1, int(std::lround(size * 4)));
  // A point is 1/72 inch, so at 18 dpi four of them make one pixel: size 12.5 becomes pt 50, and
  // 50 * 18 / 72 = 12.5 pixels. Sizes land on the nearest quarter pixel, 12.1 on 12. The 1 hands
  // rw to SDL_ttf, which closes it even when opening fails.
  TTF_Font* f = rw ? TTF_OpenFontDPIRW(rw, 1, pt, 18, 18) : nullptr;
  if (!f) {
    if (error) *error = std::string("cannot open font: ") + TTF_GetError();
    return nullptr;
  }
  switch (hinting) {
    case Hinting::light:
      TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
      break;
    case Hinting::mono:
      TTF_SetFontHinting(f, TTF_HINTING_MONO);
      break;
    case Hinting::none:
      TTF_SetFontHinting(f, TTF_HINTING_NONE);
      break;
    default:
      TTF_SetFontHinting(f, TTF_HINTING_NORMAL);
  }
  auto font = std::make_shared<TtfFont>(f, std::move(data));
  GraphicsAccess::font_size(*font) = size;
  return font;
}

// The concrete type is looked up here to reach its draw_line(); a Font of another kind draws
// nothing.
void draw_font_line(const Font& font, std::string_view text, const Transform& placement, double x,
                    double y) {
  if (auto* t = dynamic_cast<const TtfFont*>(&font))
    t->draw_line(text, placement, x, y);
  else if (auto* i = dynamic_cast<const ImageFont*>(&font))
    i->draw_line(text, placement, x, y);
}

// n line feeds give n + 1 lines, so empty text gives one empty line. The views point into text,
// which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  for (auto& l : out)
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return out;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Places lines one step apart from y = 0 in the space before t is applied, so rotation and scale
// act on the whole block. limit matters only for alignments other than left.
// wrapped_paragraph_ends holds one flag per line; when null, each line counts as a paragraph's
// last and justify draws it from the left.
void print_lines(const Font& font, const std::vector<std::string>& lines, const Transform& t,
                 double limit, AlignMode align, bool wrapped_paragraph_ends[] = nullptr) {
  double step = font.get_height() * font.get_line_height();
  double y = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    double w = font.get_width(line);
    double x = 0;
    // Centred lines start on a whole unit: limit 100 and width 45 give 27, not 27.5. A line wider
    // than the limit gets a negative x.
    if (align == AlignMode::center)
      x = std::floor((limit - w) / 2);
    else if (align == AlignMode::right)
      x = limit - w;
    bool last_of_paragraph = !wrapped_paragraph_ends || wrapped_paragraph_ends[i];
    if (align == AlignMode::justify && !last_of_paragraph) {
      // Spread the words over the limit.
      std::vector<std::string_view> words;
      std::string_view rest = line;
      while (!rest.empty()) {
        size_t sp = rest.find(' ');
        std::string_view word = rest.substr(0, sp);
        if (!word.empty()) words.push_back(word);
        if (sp == std::string_view::npos) break;
        rest = rest.substr(sp + 1);
      }
      // A single word has no gap to widen and falls through to the plain draw at x = 0.
      if (words.size() > 1) {
        double total = 0;
        for (auto wd : words) total += font.get_width(wd);
        // What the words leave of the limit is shared among the gaps: words of 50, 40 and 30 in a
        // limit of 200 leave 80, so two gaps of 40. They start at 0, 90 and 170, and the last ends
        // at 200.
        double gap = (limit - total) / double(words.size() - 1);
        double wx = 0;
        for (auto wd : words) {
          draw_font_line(font, wd, t, wx, y);
          wx += font.get_width(wd) + gap;
        }
        y += step;
        continue;
      }
    }
    draw_font_line(font, line, t, x, y);
    y += step;
  }
}

// Lines of a wrap, with which of them end a paragraph (for justified text).
struct Wrapped {
  double widest = 0;
  std::vector<std::string> lines;
  std::vector<char> paragraph_end;
  bool cut_short = false;  // stopped at more lines than the wrap was allowed
};

// The lines are made in order, so a wrap stopped as soon as it has more than `most_lines` lines
// has the same first lines as the whole wrap, and says that the whole has more.
Wrapped wrap(const Font& font, std::string_view text, double limit,
             size_t most_lines = std::numeric_limits<size_t>::max()) {
  // Each paragraph is cut into units, which fill the lines greedily; a unit is split by characters
  // only when it is too wide by itself. The font measures the whole candidate line, so kerning
  // between units counts.
  Wrapped out;
  for (std::string_view para : split_lines(text)) {
    // Units: a word with its following spaces, or one CJK character (with following
    // punctuation that may not start a line).
    std::vector<std::string_view> units;
    size_t i = 0, unit_start = 0;
    bool in_spaces = false;
    while (i < para.size()) {
      size_t at = i;
      char32_t c = utf8::next(para, i);
      if (c == ' ' || c == '\t') {
        in_spaces = true;
        continue;
      }
      bool cjk = is_cjk(c);
      // A new unit starts at the first character after blanks, so "ab cd" gives "ab " and "cd",
      // and before a CJK character that may begin a line. Leading blanks become a unit of their
      // own.
      if (in_spaces || (cjk && !no_line_start(c))) {
        if (at > unit_start) units.push_back(para.substr(unit_start, at - unit_start));
        unit_start = at;
      }
      in_spaces = false;
      if (cjk) {
        // A break is allowed after a CJK character unless punctuation that must not start a line
        // follows.
        size_t peek = i;
        if (peek < para.size()) {
          char32_t nx = utf8::next(para, peek);
          // In "日。本" the unit stays open after 日 because 。 follows and closes after 。, which gives
          // "日。" and "本". A following space also keeps it open, so that this unit carries the
          // space.
          if (!no_line_start(nx) && nx != ' ') {
            units.push_back(para.substr(unit_start, i - unit_start));
            unit_start = i;
          }
        }
      }
    }
    // A blank paragraph still gets one empty unit, and through it an empty line.
    if (unit_start < para.size() || units.empty()) units.push_back(para.substr(unit_start));

    std::string line;
    // False once the lines are more than allowed.
    auto push_line = [&](std::string_view l) {
      l = trim_right(l);
      out.widest = std::max(out.widest, font.get_width(l));
      out.lines.emplace_back(l);
      out.paragraph_end.push_back(0);
      // The line over the allowance is already stored when this turns true: with most_lines 3 the
      // wrap stops holding 4 lines.
      out.cut_short = out.lines.size() > most_lines;
      return !out.cut_short;
    };
    for (std::string_view u : units) {
      std::string candidate = line + std::string(u);
      // An empty line takes any unit, even one too wide, which the loop below then breaks up.
      // Trailing blanks do not count against the limit, so a word fits even when the space after
      // it does not.
      if (line.empty() || font.get_width(trim_right(candidate)) <= limit) {
        line = std::move(candidate);
      } else {
        if (!push_line(line)) return out;
        line = std::string(u);
      }
      // A single unit wider than the limit is broken by characters.
      while (font.get_width(trim_right(line)) > limit && utf8::length(trim_right(line)) > 1) {
        std::string_view l = line;
        size_t cut = 0, k = 0;
        std::string_view trimmed = trim_right(l);
        while (k < trimmed.size()) {
          size_t nk = k;
          utf8::next(trimmed, nk);
          // cut > 0 lets one character through even if it is wider than the limit, so the loop
          // moves on. With characters 10 wide and a limit of 35, "abcdefgh" gives "abc" and "def",
          // and "gh" stays in line for the next unit to join.
          if (cut > 0 && font.get_width(trimmed.substr(0, nk)) > limit) break;
          cut = nk;
          k = nk;
        }
        if (cut >= trimmed.size()) break;
        if (!push_line(l.substr(0, cut))) return out;
        // Taken from l rather than trimmed, to keep the blanks before the next word. l views line
        // itself, so the rest is copied into a new string before line is replaced.
        line = std::string(l.substr(cut));
      }
    }
    if (!push_line(line)) return out;
    out.paragraph_end.back() = 1;
  }
  return out;
}

}  // namespace

Font::~Font() = default;

// Only stores the modes. TtfFont reads them as it uploads a line, so textures already cached keep
// the filter they were made with.
void Font::set_filter(FilterMode min, FilterMode mag) {
  min_ = min;
  mag_ = mag;
}

std::pair<double, std::vector<std::string>> Font::get_wrap(std::string_view text,
                                                           double limit) const {
  Wrapped w = wrap(*this, text, limit);
  return {w.widest, std::move(w.lines)};
}

// Gives nullopt, not a shortened list, when the text needs more than most_lines. The wrap stops at
// the first line too many, so the rest of a long text is not measured.
std::optional<std::pair<double, std::vector<std::string>>> Font::get_wrap_within(
    std::string_view text, double limit, size_t most_lines) const {
  Wrapped w = wrap(*this, text, limit, most_lines);
  if (w.cut_short) return std::nullopt;
  return std::pair{w.widest, std::move(w.lines)};
}

namespace graphics {

FontPtr new_font(const std::string& path, double size, Hinting hinting, std::string* error) {
  std::string err;
  auto bytes = fs::read(path, &err);
  if (!bytes) {
    if (error) *error = err;
    return nullptr;
  }
  return new_font(std::make_shared<const std::string>(std::move(*bytes)), size, hinting, error);
}

FontPtr new_font(std::shared_ptr<const std::string> data, double size, Hinting hinting,
                 std::string* error) {
  if (!data) return open_ttf(nullptr, size, hinting, error);
  // A view of the text that keeps the text alive.
  struct Owned {
    std::shared_ptr<const std::string> text;
    std::string_view bytes;
  };
  auto o = std::make_shared<Owned>(Owned{data, *data});
  // The pointer aims at o->bytes but shares ownership of o, which holds the text: while the font
  // keeps it, the viewed characters live.
  return open_ttf(std::shared_ptr<const std::string_view>(o, &o->bytes), size, hinting, error);
}

FontPtr new_font(std::shared_ptr<const std::string_view> data, double size, Hinting hinting,
                 std::string* error) {
  return open_ttf(std::move(data), size, hinting, error);
}

// Reads glyph bounds from the strip: the top-left pixel sets the separator colour, and each run of
// columns not wholly of that colour is the glyph of the next character in glyphs.
FontPtr new_image_font(const ImageData& strip, std::string_view glyphs, double extra_spacing,
                       std::string* error) {
  if (strip.get_width() <= 0 || strip.get_height() <= 0) {
    if (error) *error = "empty glyph strip";
    return nullptr;
  }
  Color sep = strip.get_pixel(0, 0);
  auto is_sep_column = [&](int x) {
    for (int y = 0; y < strip.get_height(); ++y)
      if (!(strip.get_pixel(x, y) == sep)) return false;
    return true;
  };
  std::unordered_map<char32_t, ImageFont::Glyph> map;
  int x = 0, w = strip.get_width();
  size_t gi = 0;
  while (gi < glyphs.size()) {
    while (x < w && is_sep_column(x)) ++x;
    // gi has not moved on yet, so running out of strip here leaves names over and brings the
    // warning below. Glyphs beyond the named ones are ignored without one.
    if (x >= w) break;
    int start = x;
    while (x < w && !is_sep_column(x)) ++x;
    char32_t c = utf8::next(glyphs, gi);
    // With S as separator, columns S A A S B give {1, 2} and {4, 1}. A character named twice keeps
    // its later glyph.
    map[c] = ImageFont::Glyph{start, x - start};
  }
  if (gi < glyphs.size())
    log().warning("glyph strip holds fewer glyphs than named (%d named)",
                  int(utf8::length(glyphs)));
  // The separator columns are made transparent so they never show at the glyphs' edges.
  ImageData clean = strip;
  for (int cx = 0; cx < w; ++cx)
    if (is_sep_column(cx))
      for (int y = 0; y < strip.get_height(); ++y) clean.set_pixel(cx, y, Color{0, 0, 0, 0});
  std::string err;
  ImagePtr img = new_image(clean, &err);
  if (!img) {
    if (error) *error = err;
    return nullptr;
  }
  auto font = std::make_shared<ImageFont>(img, std::move(map), extra_spacing);
  GraphicsAccess::font_size(*font) = strip.get_height();
  return font;
}

// The file is read once and its bytes are shared by default fonts of every size. A failed search
// is remembered too, so a font file installed later is not seen until the program restarts.
FontPtr new_default_font(double size) {
  static std::shared_ptr<const std::string> data = []() -> std::shared_ptr<const std::string> {
    for (const char* p :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
          "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}) {
      if (auto d = fs::read(p)) return std::make_shared<const std::string>(std::move(*d));
    }
    log().error("no default font file found (install fonts-dejavu-core)");
    return nullptr;
  }();
  if (!data) return nullptr;
  return new_font(data, size, Hinting::normal, nullptr);
}

void print(std::string_view text, double x, double y, double r, double sx, double sy, double ox,
           double oy, double kx, double ky) {
  FontPtr f = get_font();
  if (!f) return;
  Transform t = Transform::placement(x, y, r, sx, sy, ox, oy, kx, ky);
  std::vector<std::string> lines;
  for (auto l : split_lines(text)) lines.emplace_back(l);
  print_lines(*f, lines, t, 0, AlignMode::left);
}

void printf(std::string_view text, double x, double y, double limit, AlignMode align, double r,
            double sx, double sy, double ox, double oy, double kx, double ky) {
  FontPtr f = get_font();
  if (!f) return;
  Transform t = Transform::placement(x, y, r, sx, sy, ox, oy, kx, ky);
  Wrapped w = wrap(*f, text, limit);
  // print_lines() takes a bool array, so the char flags are converted into one that lives until
  // the call returns.
  std::unique_ptr<bool[]> ends(new bool[w.lines.size() + 1]);
  for (size_t i = 0; i < w.lines.size(); ++i) ends[i] = w.paragraph_end[i] != 0;
  print_lines(*f, w.lines, t, limit, align, ends.get());
}

void print(const Font& font, std::string_view text, double x, double y) {
  std::vector<std::string> lines;
  for (auto l : split_lines(text)) lines.emplace_back(l);
  print_lines(font, lines, Transform::placement(x, y), 0, AlignMode::left);
}

void printf(const Font& font, std::string_view text, double x, double y, double limit,
            AlignMode align) {
  Wrapped w = wrap(font, text, limit);
  std::unique_ptr<bool[]> ends(new bool[w.lines.size() + 1]);
  for (size_t i = 0; i < w.lines.size(); ++i) ends[i] = w.paragraph_end[i] != 0;
  print_lines(font, w.lines, Transform::placement(x, y), limit, align, ends.get());
}

}  // namespace graphics

}  // namespace platform
