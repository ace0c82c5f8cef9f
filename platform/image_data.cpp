// Pixel data in memory: decoding, PNG encoding, compressed page parsing, UTF-8.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/zcore/log.h"
#include "platform/filesystem.h"
#include "platform/graphics.h"

namespace platform {

ImageData::ImageData(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(size_t(width_) * size_t(height_) * 4, 0) {}

// Takes over the given buffer and then makes it fit the stated size. A short buffer is padded with
// zeros (transparent black) and a long one is cut, so pixels_ holds width * height * 4 bytes,
// which the pixel arithmetic in the other methods relies on.
ImageData::ImageData(int width, int height, std::vector<uint8_t> rgba)
    : width_(std::max(0, width)), height_(std::max(0, height)), pixels_(std::move(rgba)) {
  pixels_.resize(size_t(width_) * size_t(height_) * 4, 0);
}

namespace {

// Takes ownership of `loaded` and frees it on success and on failure alike, so the caller must not
// touch it afterwards. The conversion gives R, G, B, A byte order in memory on a little-endian
// machine, the order get_pixel and set_pixel index by.
ImageDataPtr from_surface(SDL_Surface* loaded, std::string* error) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    if (error) *error = std::string("cannot convert image: ") + SDL_GetError();
    return nullptr;
  }
  auto data = std::make_shared<ImageData>(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  const size_t row = size_t(rgba->w) * 4;
  // Rows are copied one at a time because SDL may pad them: pitch can be larger than width * 4,
  // while the destination is packed without gaps.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(data->data() + size_t(y) * row,
                static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch), row);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return data;
}

}  // namespace

ImageDataPtr ImageData::from_memory(std::string_view bytes, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "empty image data";
    return nullptr;
  }
  // The stream reads straight from the caller's bytes, which must therefore outlive the decoding.
  // The 1 passed to IMG_Load_RW makes it close the stream, also when decoding fails.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!s) {
    if (error) *error = std::string("cannot decode image: ") + IMG_GetError();
    return nullptr;
  }
  return from_surface(s, error);
}

ImageDataPtr ImageData::from_file(const std::string& path, std::string* error) {
  std::string err;
  auto bytes = fs::read(path, &err);
  if (!bytes) {
    if (error) *error = err;
    return nullptr;
  }
  auto d = from_memory(*bytes, &err);
  // Only a decoding failure gets the path put in front here; the message of a failed read is
  // handed on as fs::read wrote it.
  if (!d && error) *error = path + ": " + err;
  return d;
}

Color ImageData::get_pixel(int x, int y) const {
  // Reading outside the image gives transparent black, so callers may sample past the edges
  // without checking bounds first.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color{0, 0, 0, 0};
  const uint8_t* p = pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
  return Color{double(p[0]), double(p[1]), double(p[2]), double(p[3])};
}

void ImageData::set_pixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
  // Clamping comes before the rounding half is added: 127.5 becomes 128, and 300 becomes 255, then
  // 255.5, which the cast cuts to 255. Adding first and casting unclamped would leave the byte's
  // range.
  auto b = [](double v) { return uint8_t(std::clamp(v, 0.0, 255.0) + 0.5); };
  p[0] = b(c.r);
  p[1] = b(c.g);
  p[2] = b(c.b);
  p[3] = b(c.a);
}

void ImageData::paste(const ImageData& src, int dx, int dy, int sx, int sy, int sw, int sh) {
  // Clip the source rectangle to the source, then to the destination.
  if (sx < 0) {
    dx -= sx;
    sw += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    sh += sy;
    sy = 0;
  }
  // The same in the other direction: dx = -3 skips three source columns. This step only raises sx,
  // so it cannot make the source start negative again.
  if (dx < 0) {
    sx -= dx;
    sw += dx;
    dx = 0;
  }
  if (dy < 0) {
    sy -= dy;
    sh += dy;
    dy = 0;
  }
  // With both starts at zero or above, the width left is the smallest of the request and what
  // remains on either side. It turns negative when a start lies past an edge, and the test below
  // then makes the call do nothing.
  sw = std::min({sw, src.width_ - sx, width_ - dx});
  sh = std::min({sh, src.height_ - sy, height_ - dy});
  if (sw <= 0 || sh <= 0) return;
  for (int y = 0; y < sh; ++y)
    std::memcpy(pixels_.data() + (size_t(dy + y) * size_t(width_) + size_t(dx)) * 4,
                src.pixels_.data() + (size_t(sy + y) * size_t(src.width_) + size_t(sx)) * 4,
                size_t(sw) * 4);
}

namespace {

// An SDL_RWops that appends to a std::string.
struct StringSink {
  std::string* out;
  // Write position in bytes. It may lie before or after the end of the string, since seeking does
  // not resize it.
  Sint64 pos = 0;
};

Sint64 sink_size(SDL_RWops* rw) {
  return Sint64(static_cast<StringSink*>(rw->hidden.unknown.data1)->out->size());
}
// Positions before the start are clamped to 0. Seeking past the end is allowed and leaves the
// string as it is; a later write fills the gap with zero bytes.
Sint64 sink_seek(SDL_RWops* rw, Sint64 off, int whence) {
  auto* s = static_cast<StringSink*>(rw->hidden.unknown.data1);
  Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s->pos : Sint64(s->out->size());
  s->pos = std::max<Sint64>(0, base + off);
  return s->pos;
}
// The sink is write-only, so a read reports that nothing was read.
size_t sink_read(SDL_RWops*, void*, size_t, size_t) {
  return 0;
}
size_t sink_write(SDL_RWops* rw, const void* p, size_t size, size_t n) {
  auto* s = static_cast<StringSink*>(rw->hidden.unknown.data1);
  size_t bytes = size * n;
  // Grows the string only when the write passes its end, so going back to overwrite earlier bytes
  // keeps what follows them.
  if (size_t(s->pos) + bytes > s->out->size()) s->out->resize(size_t(s->pos) + bytes);
  std::memcpy(s->out->data() + s->pos, p, bytes);
  s->pos += Sint64(bytes);
  return n;
}
// Frees the SDL handle only; the sink and its string belong to encode_png.
int sink_close(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

std::optional<std::string> ImageData::encode_png() const {
  if (width_ <= 0 || height_ <= 0) return std::nullopt;
  // The surface borrows pixels_ without copying, hence the const_cast. SDL does not free pixels
  // supplied this way, so the surface can be released while the image keeps its buffer.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels_.data()), width_, height_, 32,
                                         width_ * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return std::nullopt;
  std::string out;
  StringSink sink{&out};
  SDL_RWops* rw = SDL_AllocRW();
  rw->size = sink_size;
  rw->seek = sink_seek;
  rw->read = sink_read;
  rw->write = sink_write;
  rw->close = sink_close;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &sink;
  // The last argument makes the save close `rw` through sink_close, so it must not be freed again
  // here. `sink` is a local, which works because the handle is finished with once this call
  // returns.
  int rc = IMG_SavePNG_RW(s, rw, 1);
  SDL_FreeSurface(s);
  if (rc != 0) return std::nullopt;
  return out;
}

bool ImageData::write_png(const std::string& path, std::string* error) const {
  auto png = encode_png();
  if (!png) {
    if (error) *error = std::string("cannot encode PNG: ") + IMG_GetError();
    return false;
  }
  std::string save_dir = fs::get_save_directory();
  // The slash is part of the prefix so that a sibling directory does not match: with a save
  // directory /data/save, /data/save/a.png is inside and /data/save2/a.png is not.
  bool inside_save = !save_dir.empty() && path.rfind(save_dir + "/", 0) == 0;
  // Absolute paths outside the save directory are written directly, and their parent directory
  // must already exist. The rest goes through fs::write with a path relative to the save
  // directory: /data/save/shots/a.png becomes shots/a.png.
  if (!path.empty() && path[0] == '/' && !inside_save) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png->data(), std::streamsize(png->size()));
    // One test covers both opening and writing, because writing to a stream that failed to open
    // leaves it failed.
    if (!out) {
      if (error) *error = "cannot write " + path;
      return false;
    }
    return true;
  }
  std::string rel = inside_save ? path.substr(save_dir.size() + 1) : path;
  return fs::write(rel, *png, error);
}

// --- compressed pages
// ------------------------------------------------------------------------------

const char* compressed_format_name(CompressedFormat f) {
  switch (f) {
    case CompressedFormat::ETC1:
      return "ETC1";
    case CompressedFormat::ETC2_RGB:
      return "ETC2rgb";
    case CompressedFormat::ETC2_RGBA:
      return "ETC2rgba";
    case CompressedFormat::ASTC_4x4:
      return "ASTC4x4";
    case CompressedFormat::DXT3:
      return "DXT3";
  }
  // Reached only by a value outside the cases above; a new format needs its own case or it shows
  // up as a question mark.
  return "?";
}

namespace {

uint32_t be16(const unsigned char* p) {
  return uint32_t(p[0]) << 8 | p[1];
}
uint32_t le32(const unsigned char* p) {
  // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more shifted by 24 as
  // a plain int would overflow.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool fail(std::string* error, const char* msg) {
  if (error) *error = msg;
  return false;
}

}  // namespace

std::optional<CompressedImageData> parse_pkm(std::string_view bytes, std::string* error) {
  // "PKM " version(2) type(2) ext_w ext_h (padded to 4) w h, big endian; 16 bytes, then blocks.
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  // The size test must come first: it guards the header reads below and keeps `bytes.size() - 16`
  // from wrapping around.
  if (bytes.size() < 16 || std::memcmp(p, "PKM ", 4) != 0) {
    fail(error, "not a PKM file");
    return std::nullopt;
  }
  uint32_t type = be16(p + 6);
  CompressedImageData d;
  switch (type) {
    case 0:
      d.format = CompressedFormat::ETC1;
      break;
    case 1:
      d.format = CompressedFormat::ETC2_RGB;
      break;
    case 3:
      d.format = CompressedFormat::ETC2_RGBA;
      break;
    default:
      fail(error, "unsupported PKM texture type");
      return std::nullopt;
  }
  uint32_t ext_w = be16(p + 8), ext_h = be16(p + 10);
  d.width = int(be16(p + 12));
  d.height = int(be16(p + 14));
  // A block covers 4x4 pixels and takes 8 bytes, or 16 with alpha. A 100x50 picture padded to
  // 100x52 has 25 * 13 = 325 blocks, so it needs 2600 bytes, or 5200 with alpha.
  size_t block = d.format == CompressedFormat::ETC2_RGBA ? 16 : 8;
  size_t need = size_t(ext_w / 4) * size_t(ext_h / 4) * block;
  if (d.width <= 0 || d.height <= 0 || ext_w < uint32_t(d.width) || ext_h < uint32_t(d.height) ||
      ext_w % 4 || ext_h % 4 || bytes.size() - 16 < need) {
    fail(error, "PKM file is truncated or has bad sizes");
    return std::nullopt;
  }
  // Copies exactly the blocks counted above; anything after them is dropped.
  d.bytes.assign(bytes.data() + 16, need);
  return d;
}

std::optional<CompressedImageData> parse_astc(std::string_view bytes, std::string* error) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 16 || le32(p) != 0x5CA1AB13u) {
    fail(error, "not an ASTC file");
    return std::nullopt;
  }
  if (p[4] != 4 || p[5] != 4 || p[6] != 1) {
    fail(error, "only 4x4 ASTC blocks are supported");
    return std::nullopt;
  }
  CompressedImageData d;
  d.format = CompressedFormat::ASTC_4x4;
  // Sizes are 24-bit little-endian numbers, so they fit an int and adding 3 below cannot overflow.
  d.width = int(uint32_t(p[7]) | uint32_t(p[8]) << 8 | uint32_t(p[9]) << 16);
  d.height = int(uint32_t(p[10]) | uint32_t(p[11]) << 8 | uint32_t(p[12]) << 16);
  // Partial blocks count as whole ones: a width of 5 gives (5 + 3) / 4 = 2 blocks. A zero size
  // would need 0 bytes and pass the length test, which is why width and height are checked
  // separately.
  size_t need = size_t((d.width + 3) / 4) * size_t((d.height + 3) / 4) * 16;
  if (d.width <= 0 || d.height <= 0 || bytes.size() - 16 < need) {
    fail(error, "ASTC file is truncated or has bad sizes");
    return std::nullopt;
  }
  d.bytes.assign(bytes.data() + 16, need);
  return d;
}

std::optional<CompressedImageData> parse_dds(std::string_view bytes, std::string* error) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  // The 4 magic bytes and a 124-byte header make up the 128 bytes skipped before the blocks.
  if (bytes.size() < 128 || std::memcmp(p, "DDS ", 4) != 0 || le32(p + 4) != 124) {
    fail(error, "not a DDS file");
    return std::nullopt;
  }
  if (std::memcmp(p + 84, "DXT3", 4) != 0) {
    fail(error, "only DXT3 DDS files are supported");
    return std::nullopt;
  }
  CompressedImageData d;
  d.format = CompressedFormat::DXT3;
  // The header stores height before width.
  d.height = int(le32(p + 12));
  d.width = int(le32(p + 16));
  size_t need = size_t((d.width + 3) / 4) * size_t((d.height + 3) / 4) * 16;
  if (d.width <= 0 || d.height <= 0 || bytes.size() - 128 < need) {
    fail(error, "DDS file is truncated or has bad sizes");
    return std::nullopt;
  }
  // Takes the first, full-size level alone; a 256x128 picture gives 64 * 32 * 16 = 32768 bytes,
  // and smaller levels that follow are left out.
  d.bytes.assign(bytes.data() + 128, need);
  return d;
}

CompressedImageDataPtr load_compressed_image_data(const std::string& path, std::string* error) {
  auto bytes = fs::read(path, error);
  if (!bytes) return nullptr;
  // The extension alone picks the parser, in upper or lower case; the chosen parser then checks
  // the content, so a misnamed file fails there.
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  std::optional<CompressedImageData> d;
  std::string err;
  if (ext == ".pkm")
    d = parse_pkm(*bytes, &err);
  else if (ext == ".astc")
    d = parse_astc(*bytes, &err);
  else if (ext == ".dds")
    d = parse_dds(*bytes, &err);
  else
    err = "unknown compressed image extension";
  if (!d) {
    if (error) *error = path + ": " + err;
    return nullptr;
  }
  return std::make_shared<CompressedImageData>(std::move(*d));
}

AlignMode align_mode_from_name(std::string_view name) {
  if (name == "center") return AlignMode::center;
  if (name == "right") return AlignMode::right;
  if (name == "justify") return AlignMode::justify;
  // Unknown names fall back to left, as does "left" itself.
  return AlignMode::left;
}

// --- UTF-8
// ------------------------------------------------------------------------------------------

namespace utf8 {

// Decodes the code point at `i` and moves `i` past it. `i` must be below s.size(). Malformed input
// yields U+FFFD and still advances by at least one byte, so loops such as the one in length() end.
char32_t next(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // A stray continuation byte, an invalid lead byte or a sequence cut off by the end of the text
  // uses up one byte.
  if (extra < 0 || i + size_t(extra) >= s.size()) {
    ++i;
    return U'\uFFFD';
  }
  // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For E2 82 AC
  // the value goes 0x2, 0x82, 0x20AC.
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char cc = byte(i + size_t(k));
    if ((cc & 0xC0) != 0x80) {
      // Stops at the offending byte without consuming it, so in E2 82 41 the letter A is still
      // decoded by the next call.
      i += size_t(k);
      return U'\uFFFD';
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += size_t(extra) + 1;
  return cp;
}

size_t length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    next(s, i);
    ++n;
  }
  return n;
}

// The reverse of next(): 0x20AC gives E2 82 AC. Values from 0x110000 up match no branch and give
// an empty string.
std::string encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace utf8

}  // namespace platform
