#include "lib/zframe/font_db.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <limits>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zframe/asset_files.h"

namespace zframe {

FontDb font_db;

const char* const FontDb::kImageFontGlyphs =
    "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?-+/():;%&`'*#=[]\\\""
    "ÁÉÍÓÚÑáéíóúñ¿¡_<>$";

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("font_db");
  return l;
}

bool ends_with(const std::string& s, const std::string& e) {
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

std::string strip(const std::string& n, std::initializer_list<const char*> exts) {
  for (const char* e : exts)
    if (ends_with(n, e)) return n.substr(0, n.size() - std::char_traits<char>::length(e));
  return {};
}

}  // namespace

std::string font_key(const std::string& face, double size) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14g", size);
  return face + "-" + buf;
}

void FontDb::init(const std::string& fonts_path) {
  path = fonts_path;
}

void FontDb::load() {
  fonts.clear();
  made_fonts.clear();
  ascents.clear();
  font_files.clear();
  font_subst.clear();
  font_adj.clear();
  settings.reset();
  std::string sfile = path + "/font_settings.tbl";
  if (asset_files::is_file(sfile)) {
    auto text = asset_files::read(sfile);
    auto v = text ? zcore::read_data_text(*text, sfile) : std::nullopt;
    if (!v) {
      log().error("Error loading settings file %s", sfile);
    } else {
      settings = *v;
      log().paranoid("font settings: %s", v->describe());
    }
  } else {
    log().info("Font settings file could not be found at %s", sfile);
  }
  auto cached = [&](const std::string& face) {
    if (!settings) return false;
    const zcore::Value& c = (*settings)["cache"];
    for (int k = 1; k <= c.length(); ++k)
      if (c[k].is_string() && c[k].as_string() == face) return true;
    return false;
  };
  for (const auto& n : asset_files::list(path)) {
    std::string file = path + "/" + n;
    if (!asset_files::is_file(file)) continue;
    if (std::string key = strip(n, {".PNG", ".png"}); !key.empty()) {
      auto text = asset_files::read(file);
      auto data = text ? platform::ImageData::from_memory(*text) : nullptr;
      if (!data) continue;
      if (auto font = platform::graphics::new_image_font(*data, kImageFontGlyphs))
        fonts[key] = font;
      platform::Color top = data->get_pixel(0, 0);
      for (int y = 1; y < data->get_height(); ++y) {
        if (!(data->get_pixel(0, y) == top)) {
          ascents[key] = y;
          break;
        }
      }
    } else if (std::string face = strip(n, {".TTF", ".ttf", ".otf"}); !face.empty()) {
      if (cached(face)) {
        if (auto bytes = asset_files::map(file)) {
          log().debug("preloading font file data %s", file);
          font_files[face] = std::move(bytes);
          continue;
        }
      }
      font_files[face] = file;
    }
  }
  if (log().enabled(zcore::log::DEBUG_LEVEL)) {
    std::string loaded, measured;
    for (const auto& [key, font] : fonts) loaded += "  " + key + "\n";
    for (const auto& [key, ascent] : ascents) {
      measured += fmt::format("  {} = {}\n", key, ascent);
    }
    log().debug("Fonts loaded\n%s", loaded);
    log().debug("Font ascents\n%s", measured);
  }
}

double FontDb::get_ascent(const std::string& key) const {
  auto a = ascents.find(key);
  if (a != ascents.end()) return a->second;
  auto f = fonts.find(key);
  return f == fonts.end() ? 0 : f->second->get_height();
}

std::optional<FontRef> FontDb::f(const std::string& alias, double size) {
  auto sub = font_subst.find(alias);
  std::string face = sub == font_subst.end() ? alias : sub->second;
  double real = size;
  auto adj = font_adj.find(alias);
  if (adj != font_adj.end()) {
    auto s = adj->second.find("size");
    real = size * (s == adj->second.end() ? 1.0 : s->second);
  }
  if (real > 6) real = std::floor(real + 0.5);
  std::string key = font_key(face, real);
  if (auto it = fonts.find(key); it != fonts.end()) {
    return FontRef{it->second, it->second->get_height(), get_ascent(key)};
  }
  auto file = font_files.find(face);
  if (file == font_files.end()) {
    log().error("Font %s not found", face);
    return std::nullopt;
  }
  // The file is mapped once and kept: every later size of the face opens from the same bytes,
  // never opening the file again mid-battle. Only the pages its glyphs touch become resident
  // (a CJK face of 16 MB costs a few megabytes for a Latin text).
  if (std::holds_alternative<std::string>(file->second)) {
    std::string p = std::get<std::string>(file->second);
    if (auto bytes = asset_files::map(p)) {
      file->second = std::move(bytes);
      log().debug("caching font file data for %s", p);
    }
  }
  std::string err;
  platform::FontPtr font;
  if (auto* p = std::get_if<std::string>(&file->second)) {
    log().debug("creating font %s-%s (orig size:%s) from file %s ", face, real, size, *p);
    font = platform::graphics::new_font(*p, real, platform::Hinting::light, &err);
  } else {
    log().debug("creating font %s-%s (orig size:%s) from file %s ", face, real, size, "data");
    font = platform::graphics::new_font(
        std::get<std::shared_ptr<const std::string_view>>(file->second), real,
        platform::Hinting::light, &err);
  }
  if (!font) {
    log().error("Font %s could not be made: %s", face, err);
    return std::nullopt;
  }
  fonts[key] = font;
  made_fonts.insert(key);
  return FontRef{font, font->get_height(), get_ascent(key)};
}

int FontDb::give_back_unused() {
  int dropped = 0;
  for (auto it = made_fonts.begin(); it != made_fonts.end();) {
    auto font = fonts.find(*it);
    // Held by nothing but this cache: a size a fit tried and left, or the font of views gone.
    if (font == fonts.end() || font->second.use_count() == 1) {
      if (font != fonts.end()) {
        fonts.erase(font);
        ++dropped;
      }
      it = made_fonts.erase(it);
    } else {
      ++it;
    }
  }
  if (dropped > 0) log().debug("%d fonts no view holds given back", dropped);
  return dropped;
}

FontAdjust FontDb::f_adj(const std::string& alias, double s) {
  FontAdjust out;
  auto it = font_adj.find(alias);
  if (it == font_adj.end()) return out;
  const FontAdjust& r = it->second;
  double fs = r.count("size") ? r.at("size") : 1.0;
  double D = 0.3, H = 1;
  bool need_font = r.count("bottom") || r.count("bottom-caps");
  if (need_font) {
    if (auto font = f(alias, s)) {
      D = font->font->get_descent();
      H = font->font->get_height();
    }
  }
  for (const auto& [k, v] : r) {
    if (k == "top")
      out[k] = (0.5 * (1 - fs) + v * fs) * s;
    else if (k == "middle" || k == "middle-caps" || k == "base")
      out[k] = v * s * fs;
    else if (k == "bottom")
      out[k] = (-D / H * (fs - 1) + v) * s;
    else if (k == "bottom-caps")
      out[k] = (-D / H * (fs - 1) + v * fs) * s;
  }
  return out;
}

void FontDb::set_font_subst(const std::string& orig, const std::string& subst,
                            std::optional<FontAdjust> adj) {
  log().paranoid("------------------------- orig:%s subst:%s %s", orig, subst, adj ? "adj" : "nil");
  font_subst[orig] = subst;
  font_adj[orig] = adj ? *adj : FontAdjust{{"size", 1.0}};
  for (auto it = fonts.begin(); it != fonts.end();) {
    if (it->first.find(subst) != std::string::npos)
      it = fonts.erase(it);
    else
      ++it;
  }
}

platform::ImagePtr FontDb::create_text_image(const std::string& text, std::array<double, 2> size,
                                             const std::string& alignment,
                                             const std::string& font_name, double font_size,
                                             platform::Color color, double line_height,
                                             std::optional<double> scale, bool fit_height,
                                             bool debug_bg) {
  if (scale && *scale != 1 && *scale > 0) {
    font_size = std::floor(font_size / *scale);
    size[0] = std::ceil(size[0] / *scale);
    size[1] = std::ceil(size[1] / *scale);
  }
  double L = line_height;
  std::optional<FontRef> font;
  double W = 0, H = 0;
  // The words a line may not break inside: those written in scripts that put spaces between
  // words (a CJK text breaks between any two characters).
  std::vector<std::string_view> words;
  if (fit_height) {
    const std::string_view all(text);
    size_t at = 0;
    while (at < all.size()) {
      const size_t end = std::min(all.find_first_of(" \n", at), all.size());
      const std::string_view word = all.substr(at, end - at);
      const bool wide_script = std::any_of(word.begin(), word.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0xE0;  // a lead byte of U+0800 and above
      });
      if (!word.empty() && !wide_script) words.push_back(word);
      at = end + 1;
    }
  }
  // The font of the last size tried, which the text did not fit.
  platform::FontPtr failed;
  while (0.5 < font_size) {
    font = f(font_name, font_size);
    if (!font) return nullptr;
    const bool last = !(0.5 < font_size - 0.5);
    // A half step that rounds to the font just tried fits no better.
    if (font->font == failed && !last) {
      font_size -= 0.5;
      continue;
    }
    // A text fitted to its box shrinks until it is low enough and no word of it is cut. A size
    // that cuts a word is passed over without breaking the text into lines (the costly part,
    // each candidate line measured at the new size), unless it is the last size tried.
    const bool word_cut = std::any_of(words.begin(), words.end(), [&](std::string_view word) {
      return font->font->get_width(word) > size[0];
    });
    if (fit_height && word_cut && !last) {
      failed = font->font;
      font_size -= 0.5;
      continue;
    }
    // The height of `n` lines at this size.
    const double line_h = font->font->get_height();
    auto height_of = [&](size_t n) {
      return line_h * (1 + std::max<double>(static_cast<double>(n) - 1, 0) * L);
    };
    // A size tried on the way down needs only to know whether the text is low enough: its
    // wrap stops at the first line too many (the height grows with the lines unless the line
    // height is negative), leaving the rest of the text unmeasured.
    size_t most = std::numeric_limits<size_t>::max();
    if (fit_height && !last && L >= 0 && line_h >= 0) {
      const size_t any = text.size() + 2;  // more lines than any wrap of the text makes
      size_t fit = 0;
      while (fit < any && height_of(fit + 1) <= size[1]) ++fit;
      if (fit < any) most = fit;
    }
    const auto wrapped = font->font->get_wrap_within(text, size[0], most);
    if (!wrapped) {
      failed = font->font;
      font_size -= 0.5;
      continue;
    }
    W = wrapped->first;
    H = height_of(wrapped->second.size());
    if (!fit_height || (H <= size[1] && !word_cut)) break;
    failed = font->font;
    font_size -= 0.5;
  }
  if (!font) return nullptr;
  font->font->set_line_height(L);
  int cw = static_cast<int>(std::ceil(W)) + 8, ch = static_cast<int>(std::ceil(H)) + 8;
  auto canvas = platform::graphics::new_canvas(cw, ch);
  if (!canvas) return nullptr;
  auto prev_canvas = platform::graphics::get_canvas();
  auto prev_color = platform::graphics::get_color();
  auto prev_font = platform::graphics::get_font();
  platform::graphics::push();
  platform::graphics::origin();
  platform::graphics::set_canvas(canvas);
  platform::graphics::clear(platform::Color{0, 0, 0, 0});
  if (debug_bg) {
    platform::graphics::set_color(200, 200, 200, 100);
    platform::graphics::rectangle(platform::DrawMode::fill, 0, 0, cw, ch);
  }
  platform::graphics::set_font(font->font);
  platform::graphics::set_color(color);
  auto adj = f_adj(font_name, font_size);
  double dy = adj.count("middle-caps") ? adj["middle-caps"] : 0;
  platform::graphics::printf(text, 4, 4 + dy, std::max(W, 1.0),
                             platform::align_mode_from_name(alignment));
  platform::graphics::set_canvas(prev_canvas);
  platform::graphics::set_font(prev_font);
  platform::graphics::set_color(prev_color);
  platform::graphics::pop();
  auto pixels = canvas->new_image_data();
  return pixels ? platform::graphics::new_image(*pixels) : nullptr;
}

}  // namespace zframe
