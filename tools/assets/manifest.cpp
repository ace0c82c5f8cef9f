/*
 * Reads the line-based asset manifest into one Manifest of atlases, pictures, animations, sounds
 * and fonts. Each line is cut at '#', split at blanks and sorted into positional words and
 * key=value pairs, then handled by its first word. Lines depend on earlier ones: frames join the
 * latest atlas, and alias and icon lines find their frames through an index by name. Errors are
 * printed and reading goes on, so that one run reports many of them, but a single error makes the
 * whole result empty. A last pass over the finished atlases gives greyed frames their icons.
 */
#include "tools/assets/manifest.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "constants.h"

namespace assets {

namespace {

// Where the reader is and whether it has failed. error() does not stop anything: callers skip the
// line or carry on, and read_manifest looks at ok once at the end.
struct Ctx {
  std::string file;
  int line = 0;
  bool ok = true;
  void error(const std::string& msg) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, msg.c_str());
    ok = false;
  }
};

// Takes an optional sign and then digits only, so "12a", "+" and "" are refused. A refusal leaves
// out untouched, which lets callers keep a default.
bool parse_int(const std::string& s, int& out) {
  if (s.empty()) return false;
  size_t i = 0;
  if (s[0] == '-' || s[0] == '+') i = 1;
  if (i >= s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
  out = std::stoi(s);
  return true;
}

// Empty parts are kept: "1,,2" gives three parts and "" gives one, so the number parsers see and
// refuse a doubled or trailing separator.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Both sides must be above zero. w and h may already be changed when this returns false, so
// callers drop the line.
bool parse_size(const std::string& s, int& w, int& h) {
  auto p = split(s, 'x');
  return p.size() == 2 && parse_int(p[0], w) && parse_int(p[1], h) && w > 0 && h > 0;
}

// A frame number spec: "67", "1-22", "22-1", "1-3,7,7,9". Gives the parts: a span {a, b} or
// a single number {a}.
bool parse_numbers(const std::string& s, std::vector<std::vector<int>>& parts) {
  // Since '-' separates a span's ends, a negative number cannot be written: "-5" splits into ""
  // and "5" and is refused. The alias command also uses a refusal here to tell a name from a list
  // of numbers.
  for (const auto& p : split(s, ',')) {
    auto ab = split(p, '-');
    int a, b;
    if (ab.size() == 1 && parse_int(ab[0], a)) {
      parts.push_back({a});
    } else if (ab.size() == 2 && parse_int(ab[0], a) && parse_int(ab[1], b)) {
      parts.push_back({a, b});
    } else {
      return false;
    }
  }
  return !parts.empty();
}

// Keeps order and repeats, as an animation may play backwards or hold a frame: "3-1,7,7" gives 3,
// 2, 1, 7, 7.
std::vector<int> expand(const std::vector<std::vector<int>>& parts) {
  std::vector<int> out;
  for (const auto& p : parts) {
    if (p.size() == 1) {
      out.push_back(p[0]);
    } else if (p[0] <= p[1]) {
      for (int i = p[0]; i <= p[1]; ++i) out.push_back(i);
    } else {
      for (int i = p[0]; i >= p[1]; --i) out.push_back(i);
    }
  }
  return out;
}

// Frame names carry at least four digits: "hero" and 17 give "hero_0017". The alias commands look
// frames up by this form, so it must match the names that frames are stored under.
std::string numbered(const std::string& prefix, int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return prefix + "_" + buf;
}

// The prefix of an animation frame name ("hero_crabman_0017" gives "hero_crabman").
std::string prefix_of(const std::string& name) {
  size_t u = name.rfind('_');
  return u == std::string::npos ? name : name.substr(0, u);
}

struct Attrs {
  std::map<std::string, std::string> kv;
  std::vector<std::string> flags;
  std::vector<std::string> words;  // positional words
};

// Splits at the first '=', so a value may hold further ones; a repeated key keeps its last value.
// kv is a sorted map, so loops over it run in alphabetical order and not in the order of the line.
Attrs attrs_of(const std::vector<std::string>& tok, size_t from) {
  Attrs a;
  for (size_t i = from; i < tok.size(); ++i) {
    size_t eq = tok[i].find('=');
    if (eq == std::string::npos) {
      a.words.push_back(tok[i]);
    } else {
      a.kv[tok[i].substr(0, eq)] = tok[i].substr(eq + 1);
    }
  }
  return a;
}

// The palette of an atlas's pictures, from the region its name tells.
std::string region_of(const std::string& atlas) {
  // Table order decides when a name holds several of these words, and a match here wins over the
  // stage number.
  static const std::pair<const char*, const char*> words[] = {
      {"desert", "desert"},      {"jungle", "jungle"}, {"underground", "underground"},
      {"saltmere", "beach"},     {"pirate", "beach"},  {"halloween", "halloween"},
      {"vampiress", "halloween"}};
  for (const auto& [w, r] : words)
    if (atlas.find(w) != std::string::npos) return r;
  // A stage's own atlas: the campaign's regions by stage number.
  int n = 0;
  // The number is read right after the eight letters of "go_stage" and ends at the first
  // non-digit. The tests run upwards, so each needs only its upper bound; stage 22 is the
  // exception, sent to "underground" ahead of them.
  if (atlas.rfind("go_stage", 0) == 0 && std::sscanf(atlas.c_str() + 8, "%d", &n) == 1) {
    if (n <= 6) return "desert";
    if (n <= 11) return "jungle";
    if (n <= 15 || n == 22) return "underground";
    if (n <= 18) return "beach";
    if (n <= 21) return "halloween";
  }
  return "";
}

// On sprite and layers lines each key outside this list is taken as an action with frame numbers.
// A new option for those lines must be added here, or it would be parsed as an animation.
bool is_action_key(const std::string& k) {
  static const std::set<std::string> reserved = {"shape",  "kind",   "page", "anim",
                                                 "frames", "trim",   "at",   "alias",
                                                 "layers", "region", "stage",
                                                 "units"};
  return !reserved.count(k);
}

}  // namespace

std::optional<Manifest> read_manifest(const std::string& path) {
  std::ifstream in(path);
  Ctx ctx;
  ctx.file = path;
  if (!in) {
    ctx.error("cannot open the manifest");
    return std::nullopt;
  }
  Manifest m;
  // atlas and the index hold pointers into this vector, and growth beyond the reserve would move
  // its elements.
  m.atlases.reserve(1024);
  AtlasSpec* atlas = nullptr;
  // Maps a frame's name to its atlas and its position there. A position is kept because a frame
  // pointer would break when the frames vector grows.
  std::map<std::string, std::pair<AtlasSpec*, size_t>> frame_index;
  std::string line;
  while (std::getline(in, line)) {
    ++ctx.line;
    // The cut applies anywhere in a line, even inside quotes, which is why colours are written
    // without a '#'.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream ls(line);
    std::vector<std::string> tok;
    for (std::string t; ls >> t;) tok.push_back(t);
    if (tok.empty()) continue;
    const std::string& cmd = tok[0];
    Attrs a = attrs_of(tok, 1);

    auto need_atlas = [&]() {
      if (!atlas) ctx.error(cmd + " outside an atlas");
      return atlas != nullptr;
    };
    // Names must be unique across all atlases read so far, not just the current one. The position
    // is taken before the push, so it is that of the new frame.
    auto add_frame = [&](FrameSpec f) {
      if (frame_index.count(f.name)) {
        ctx.error("frame " + f.name + " listed twice");
        return;
      }
      frame_index[f.name] = {atlas, atlas->frames.size()};
      atlas->frames.push_back(std::move(f));
    };
    // A picture laid over the battle field (a stage's ground, its covers) is sized in field
    // units. The battle draws its atlases at the game screen's texture scale (the field's
    // reference height over the texture family's, divided by the family's factor for the game:
    // 768 / 960 / 0.95 on the phone) field units a pixel, so the picture is made in that many
    // times more pixels, its trim likewise, and covers exactly the field units it names.
    auto field_units = [&](FrameSpec& f, const std::string& units) {
      if (units != "field") {
        ctx.error("units=" + units + ": the only unit is field");
        return;
      }
      // The scale depends on texture_size, so that line has to come before any units=field.
      const double alias = texture_size_alias(m.texture_size);
      if (alias <= 0) {
        ctx.error("units=field needs a known texture_size before it");
        return;
      }
      const double s = texture_scale(m.texture_size, "game", REF_H);
      // Dividing by s turns field units into pixels: at 0.842, 100 units become 118.75 and round
      // to 119.
      auto px = [s](int v) { return static_cast<int>(std::lround(v / s)); };
      f.units_per_px = s;
      f.w = px(f.w);
      f.h = px(f.h);
      if (f.trim)
        for (int& t : *f.trim) t = px(t);
    };
    // Applies the options that frame, picture, sprite and layers lines share. A bad value is
    // reported but the rest is still read, since the error alone rejects the manifest.
    auto frame_opts = [&](FrameSpec& f, const Attrs& at) {
      if (at.kv.count("trim")) {
        auto p = split(at.kv.at("trim"), ',');
        std::array<int, 4> t{};
        if (p.size() != 4 || !parse_int(p[0], t[0]) || !parse_int(p[1], t[1]) ||
            !parse_int(p[2], t[2]) || !parse_int(p[3], t[3])) {
          ctx.error("bad trim");
        }
        f.trim = t;
      }
      if (at.kv.count("at")) {
        auto p = split(at.kv.at("at"), ',');
        int x, y;
        if (p.size() != 2 || !parse_int(p[0], x) || !parse_int(p[1], y))
          ctx.error("bad at");
        else
          f.at = std::make_pair(x, y);
      }
      if (at.kv.count("page") && !parse_int(at.kv.at("page"), f.page)) ctx.error("bad page");
      if (at.kv.count("shape")) f.pose.shape = at.kv.at("shape");
      if (at.kv.count("kind")) f.pose.kind = at.kv.at("kind");
      // An explicit region wins; otherwise the current atlas's name decides. A picture line after
      // an atlas takes that atlas's region too, and one before the first atlas gets none.
      f.pose.region = at.kv.count("region") ? at.kv.at("region")
                      : atlas                 ? region_of(atlas->name)
                                              : std::string();
      if (at.kv.count("stage")) f.pose.stage = at.kv.at("stage");
      // Must follow the trim, which field_units converts along with the size.
      if (at.kv.count("units")) field_units(f, at.kv.at("units"));
    };

    if (cmd == "texture_size") {
      if (a.words.size() != 1)
        ctx.error("texture_size NAME");
      else
        m.texture_size = a.words[0];
    } else if (cmd == "atlas") {
      if (a.words.empty()) {
        ctx.error("atlas NAME");
        continue;
      }
      // A repeated name is reported but still opens an atlas, so the lines below it are checked
      // against something.
      for (const auto& other : m.atlases)
        if (other.name == a.words[0]) ctx.error("atlas " + a.words[0] + " listed twice");
      m.atlases.push_back(AtlasSpec{});
      atlas = &m.atlases.back();
      // Pointers into m.atlases stay valid: frame_index is rebuilt below after growth.
      atlas->name = a.words[0];
      atlas->line = ctx.line;
      for (size_t i = 1; i < a.words.size(); ++i) {
        if (a.words[i] == "defer")
          atlas->defer = true;
        else if (a.words[i] == "etc1")
          atlas->etc1 = true;
        else
          ctx.error("unknown atlas flag " + a.words[i]);
      }
      if (a.kv.count("pad") && !parse_int(a.kv["pad"], atlas->pad)) ctx.error("bad pad");
      // The push may have moved the atlases, so the whole index is built again from their present
      // addresses.
      frame_index.clear();
      for (auto& at : m.atlases) {
        for (size_t i = 0; i < at.frames.size(); ++i) frame_index[at.frames[i].name] = {&at, i};
      }
    } else if (cmd == "page") {
      if (!need_atlas()) continue;
      PageSpec p;
      int count = 1;
      // "defer" counts only as the second word; any other second word leaves p.defer false and
      // fails the count of words below.
      p.defer = a.words.size() == 2 && a.words[1] == "defer";
      if (a.words.size() != (p.defer ? 2 : 1) || !parse_size(a.words[0], p.w, p.h)) {
        ctx.error("page WxH [count=N] [defer]");
        continue;
      }
      if (a.kv.count("count") && !parse_int(a.kv["count"], count)) ctx.error("bad count");
      for (int i = 0; i < count; ++i) atlas->pages.push_back(p);
    } else if (cmd == "frame") {
      if (!need_atlas()) continue;
      FrameSpec f;
      if (a.words.size() != 2 || !parse_size(a.words[1], f.w, f.h)) {
        ctx.error("frame NAME WxH [options]");
        continue;
      }
      f.name = a.words[0];
      f.pose.family = f.name;
      size_t u = f.name.rfind('_');
      // Only an underscore with exactly four characters after it counts as a frame number:
      // "hero_0017" gives 17, while "tree_dead" passes the length test but fails parse_int and
      // keeps the default.
      if (u != std::string::npos && u + 5 == f.name.size())
        parse_int(f.name.substr(u + 1), f.pose.number);
      f.pose.action = a.kv.count("action") ? a.kv["action"] : "idle";
      frame_opts(f, a);
      add_frame(f);
    } else if (cmd == "picture") {
      // picture FILE WxH [options]: drawn like a frame, written as FILE.
      PictureSpec p;
      // The word count is tested first, so words[0] exists when the path is checked.
      if (a.words.size() != 2 || !parse_size(a.words[1], p.frame.w, p.frame.h) ||
          a.words[0].find("..") != std::string::npos || a.words[0].front() == '/') {
        ctx.error("picture FILE WxH [options] (FILE relative, without ..)");
        continue;
      }
      p.file = a.words[0];
      const size_t slash = p.file.rfind('/');
      p.frame.name = p.file.substr(slash == std::string::npos ? 0 : slash + 1);
      p.frame.pose.family = p.frame.name;
      p.frame.pose.action = "idle";
      frame_opts(p.frame, a);
      // Pictures do not enter frame_index, so alias and icon lines cannot name them.
      m.pictures.push_back(std::move(p));
    } else if (cmd == "sprite" || cmd == "layers") {
      // sprite PREFIX WxH [options] action=NUMBERS...
      // layers BASE PREFIX_FORMAT FIRST-LAST WxH [options] action=NUMBERS...
      if (!need_atlas()) continue;
      bool layered = cmd == "layers";
      // The size is the last positional word in both forms: the second for sprite, the fourth for
      // layers.
      size_t need = layered ? 4 : 2;
      if (a.words.size() != need) {
        ctx.error(layered ? "layers BASE PREFIX%i FIRST-LAST WxH [options] action=NUMBERS..."
                          : "sprite PREFIX WxH [options] action=NUMBERS...");
        continue;
      }
      int w, h;
      if (!parse_size(a.words[need - 1], w, h)) {
        ctx.error("bad size " + a.words[need - 1]);
        continue;
      }
      std::vector<std::pair<std::string, std::vector<std::vector<int>>>> actions;
      for (const auto& [k, v] : a.kv) {
        if (!is_action_key(k)) continue;
        std::vector<std::vector<int>> parts;
        if (!parse_numbers(v, parts)) {
          ctx.error("bad frame numbers for " + k);
          continue;
        }
        actions.emplace_back(k, parts);
      }
      std::vector<std::vector<int>> extra;
      if (a.kv.count("frames") && !parse_numbers(a.kv["frames"], extra)) ctx.error("bad frames");
      // `page=2-10`: the frames in number order, one page each.
      std::vector<int> page_each;
      // A '-' or ',' marks a list of pages; a plain number stays in kv and frame_opts applies it
      // to every frame of the line.
      if (a.kv.count("page") && a.kv["page"].find_first_of("-,") != std::string::npos) {
        std::vector<std::vector<int>> parts;
        if (layered || !parse_numbers(a.kv["page"], parts))
          ctx.error("bad page list (one page a frame, for a sprite)");
        page_each = expand(parts);
        // Removed so that frame_opts does not try to read the list as a single number.
        a.kv.erase("page");
      }

      std::vector<std::pair<std::string, int>> prefixes;  // (prefix, layer)
      std::string base = a.words[0];
      if (layered) {
        std::vector<std::vector<int>> lr;
        if (!parse_numbers(a.words[2], lr) || lr.size() != 1 || lr[0].size() != 2) {
          ctx.error("bad layer range");
          continue;
        }
        std::string fmt = a.words[1];
        size_t ph = fmt.find("%i");
        if (ph == std::string::npos) {
          ctx.error("layer prefix needs %i");
          continue;
        }
        // "boss_%i" with the range 1-3 gives the prefixes boss_1, boss_2 and boss_3, each with a
        // full set of frames below.
        for (int i = lr[0][0]; i <= lr[0][1]; ++i) {
          prefixes.emplace_back(fmt.substr(0, ph) + std::to_string(i) + fmt.substr(ph + 2), i);
        }
        // A layers line makes one animation per action for the whole range of layers; it keeps the
        // format with its %i and not the single prefixes.
        for (const auto& [act, parts] : actions) {
          AnimSpec an;
          an.name = base + "_" + act;
          an.layer_from = lr[0][0];
          an.layer_to = lr[0][1];
          an.layer_prefix = fmt;
          // One part fits from and to, a single number filling both; several parts, such as
          // "1-3,7", go to ranges.
          if (parts.size() == 1) {
            an.from = parts[0][0];
            an.to = parts[0].size() == 2 ? parts[0][1] : parts[0][0];
          } else {
            an.ranges = parts;
          }
          m.anims.push_back(an);
        }
      } else {
        prefixes.emplace_back(base, 0);
        // A sprite makes animations only when anim= gives them a name, which may differ from the
        // frames' prefix.
        if (a.kv.count("anim")) {
          for (const auto& [act, parts] : actions) {
            AnimSpec an;
            an.name = a.kv["anim"] + "_" + act;
            an.prefix = base;
            if (parts.size() == 1) {
              an.from = parts[0][0];
              an.to = parts[0].size() == 2 ? parts[0][1] : parts[0][0];
            } else {
              an.ranges = parts;
            }
            m.anims.push_back(an);
          }
        }
      }
      // Every number that an action or `frames` names is a frame; the first action that
      // names a number decides how it is drawn.
      for (const auto& [prefix, layer] : prefixes) {
        // Sorted by number, so frames are added in rising order however the actions list them.
        std::map<int, Pose> poses;
        for (const auto& [act, parts] : actions) {
          std::vector<int> nums = expand(parts);
          for (size_t i = 0; i < nums.size(); ++i) {
            // The first use wins, and actions come alphabetically: a frame shared by idle and walk
            // is drawn as idle, wherever the two stand on the line.
            if (poses.count(nums[i])) continue;
            Pose p;
            p.action = act;
            // The place within the action from 0 to 1: in "1-5", frame 3 is at index 2 of 0 to 4
            // and gets 0.5. A lone frame gets 0, which avoids dividing by zero.
            p.phase = nums.size() > 1 ? static_cast<double>(i) / (nums.size() - 1) : 0.0;
            poses[nums[i]] = p;
          }
        }
        for (int n : expand(extra)) {
          if (!poses.count(n)) poses[n] = Pose{};
        }
        if (!page_each.empty() && page_each.size() != poses.size())
          ctx.error("page list of " + std::to_string(page_each.size()) + " pages for " +
                    std::to_string(poses.size()) + " frames");
        // Pages are dealt in number order, not playing order: with walk=5-3 and page=2-4, frame 3
        // goes to page 2 and frame 5 to page 4.
        size_t index = 0;
        for (auto& [n, p] : poses) {
          FrameSpec f;
          f.name = numbered(prefix, n);
          f.w = w;
          f.h = h;
          // The whole pose is copied first; the fields below and the shape, kind and region from
          // frame_opts would be lost if it came later.
          f.pose = p;
          f.pose.family = base;
          f.pose.number = n;
          f.pose.layer = layer;
          // Covers the numbers that only frames= names, whose pose is a default one.
          if (f.pose.action.empty()) f.pose.action = "idle";
          frame_opts(f, a);
          if (index < page_each.size()) f.page = page_each[index];
          ++index;
          add_frame(f);
        }
      }
    } else if (cmd == "alias") {
      // alias NAME N,N-M,...|NAME2 ...: further names of a stored picture.
      if (a.words.size() < 2) {
        ctx.error("alias NAME ALIASES...");
        continue;
      }
      // Only stored names are indexed, not aliases, so an alias line must follow its frame and
      // name it directly.
      auto it = frame_index.find(a.words[0]);
      if (it == frame_index.end()) {
        ctx.error("alias of unknown frame " + a.words[0]);
        continue;
      }
      FrameSpec& f = it->second.first->frames[it->second.second];
      for (size_t i = 1; i < a.words.size(); ++i) {
        std::vector<std::vector<int>> parts;
        // A number list takes the frame's own prefix: "5-6" on hero_0001 gives hero_0005 and
        // hero_0006. Anything else is a full name.
        if (parse_numbers(a.words[i], parts)) {
          for (int n : expand(parts)) f.alias.push_back(numbered(prefix_of(f.name), n));
        } else {
          f.alias.push_back(a.words[i]);
        }
      }
    } else if (cmd == "alias_shift") {
      // alias_shift PREFIX FIRST-LAST +N: frame k carries the alias k + N.
      std::vector<std::vector<int>> parts;
      int shift;
      if (a.words.size() != 3 || !parse_numbers(a.words[1], parts) ||
          !parse_int(a.words[2], shift)) {
        ctx.error("alias_shift PREFIX FIRST-LAST +N");
        continue;
      }
      // With "hero 1-3 +10", hero_0001 gets the alias hero_0011 and so on; every frame of the span
      // must exist already.
      for (int n : expand(parts)) {
        auto it = frame_index.find(numbered(a.words[0], n));
        if (it == frame_index.end()) {
          ctx.error("alias_shift of unknown frame " + numbered(a.words[0], n));
          continue;
        }
        it->second.first->frames[it->second.second].alias.push_back(
            numbered(a.words[0], n + shift));
      }
    } else if (cmd == "icon") {
      // icon ICON [colour=RRGGBB] [plate=round|square|none] [kind=K] [scale=S] [pressed] [left]
      //      FRAMES...
      if (a.words.size() < 2) {
        ctx.error("icon ICON [options] FRAMES...");
        continue;
      }
      IconUse use;
      use.name = a.words[0];
      // Kept so that missing_icons can point back to this line.
      use.line = ctx.line;
      for (const auto& [k, v] : a.kv) {
        char* end = nullptr;
        if (k == "colour") {
          use.colour = static_cast<uint32_t>(std::strtoul(v.c_str(), &end, 16));
          // strtoul stops at the first character that is not hexadecimal, so *end catches it; the
          // length test demands all six digits.
          if (v.size() != 6 || *end) ctx.error("bad colour " + v + " (RRGGBB)");
        } else if (k == "plate") {
          use.plate = v;
          if (v != "round" && v != "square" && v != "none") ctx.error("bad plate " + v);
        } else if (k == "kind") {
          use.kind = v;
        } else if (k == "scale") {
          use.scale = std::strtod(v.c_str(), &end);
          // An empty value reads as 0 and is refused by the range test.
          if (*end || use.scale <= 0 || use.scale > 1) ctx.error("bad scale " + v);
        } else {
          ctx.error("unknown icon option " + k);
        }
      }
      for (size_t i = 1; i < a.words.size(); ++i) {
        // The flags are plain words, read in order with the frames, and each frame copies use when
        // it is reached. A flag therefore holds only for the frames after it.
        if (a.words[i] == "pressed" || a.words[i] == "left") {
          (a.words[i] == "pressed" ? use.pressed : use.left) = true;
          continue;
        }
        auto it = frame_index.find(a.words[i]);
        if (it == frame_index.end()) {
          ctx.error("icon for unknown frame " + a.words[i]);
          continue;
        }
        FrameSpec& f = it->second.first->frames[it->second.second];
        if (f.icon) ctx.error("frame " + f.name + " given two icons");
        f.icon = use;
      }
    } else if (cmd == "anim") {
      // anim NAME PREFIX NUMBERS
      std::vector<std::vector<int>> parts;
      if (a.words.size() != 3 || !parse_numbers(a.words[2], parts)) {
        ctx.error("anim NAME PREFIX NUMBERS");
        continue;
      }
      AnimSpec an;
      an.name = a.words[0];
      an.prefix = a.words[1];
      if (parts.size() == 1) {
        an.from = parts[0][0];
        an.to = parts[0].size() == 2 ? parts[0][1] : parts[0][0];
      } else {
        an.ranges = parts;
      }
      m.anims.push_back(an);
    } else if (cmd == "sound") {
      // sound ID SOURCE_GROUP [files=N] [ext=wav|ogg] [option=value | flag]...
      if (a.words.size() < 2) {
        ctx.error("sound ID SOURCE_GROUP [options]");
        continue;
      }
      SoundSpec s;
      s.id = a.words[0];
      s.group = a.words[1];
      // Words beyond the first two are flags stored as "true". The pairs are read afterwards, so
      // option=value overrides a flag of the same name.
      for (size_t i = 2; i < a.words.size(); ++i) s.options[a.words[i]] = "true";
      for (const auto& [k, v] : a.kv) {
        if (k == "files") {
          if (!parse_int(v, s.files) || s.files < 1) ctx.error("bad files");
        } else if (k == "ext") {
          s.ext = v;
        } else {
          s.options[k] = v;
        }
      }
      for (const auto& other : m.sounds)
        if (other.id == s.id) ctx.error("sound " + s.id + " listed twice");
      m.sounds.push_back(s);
    } else if (cmd == "sound_group") {
      if (a.words.empty()) {
        ctx.error("sound_group NAME [keep] SOUNDS...");
        continue;
      }
      SoundGroupSpec g;
      g.name = a.words[0];
      for (size_t i = 1; i < a.words.size(); ++i) {
        // "keep" is a flag wherever it stands after the name, so no sound in a group can have that
        // id.
        if (a.words[i] == "keep")
          g.keep = true;
        else
          g.sounds.push_back(a.words[i]);
      }
      m.sound_groups.push_back(g);
    } else if (cmd == "font") {
      // font "FACE NAME" FILE: quotes allow blanks in a face name.
      std::string rest = line.substr(line.find("font") + 4);
      size_t q1 = rest.find('"');
      FontSpec f;
      if (q1 != std::string::npos) {
        size_t q2 = rest.find('"', q1 + 1);
        if (q2 == std::string::npos) {
          ctx.error("unclosed face name");
          continue;
        }
        f.face = rest.substr(q1 + 1, q2 - q1 - 1);
        // The first word after the closing quote is the file.
        std::istringstream r(rest.substr(q2 + 1));
        r >> f.file;
      } else if (a.words.size() == 2) {
        f.face = a.words[0];
        f.file = a.words[1];
      }
      if (f.face.empty() || f.file.empty())
        ctx.error("font FACE FILE");
      else
        m.fonts.push_back(f);
    } else {
      ctx.error("unknown line " + cmd);
    }
  }
  // A greyed form ("NAME_disabled") shows the icon of the picture it greys.
  const std::string disabled = "_disabled";
  // Runs after all lines are read, so the icon of the plain picture may be given before or after
  // the greyed frame is listed, and the two may lie in different atlases.
  for (auto& at : m.atlases)
    for (auto& f : at.frames) {
      // A frame's own icon wins. The size test comes before compare because the subtraction would
      // wrap on a shorter name.
      if (f.icon || f.name.size() <= disabled.size() ||
          f.name.compare(f.name.size() - disabled.size(), disabled.size(), disabled) != 0)
        continue;
      auto it = frame_index.find(f.name.substr(0, f.name.size() - disabled.size()));
      if (it != frame_index.end()) f.icon = it->second.first->frames[it->second.second].icon;
    }
  // Any error reported above discards everything, so a caller never gets a partly read manifest.
  if (!ctx.ok) return std::nullopt;
  return m;
}

}  // namespace assets
