/*
 * Gathers three sets of facts into one Checker: the names content defines, the places that use a
 * name, and the names listed as pending. Each reader loads one kind of source and calls define or
 * use, and resolve sorts the uses into misses and pending ones at the end, so a use may be
 * recorded before its definition. A source that cannot be read usually becomes a use of a
 * parenthesised name, which then prints as a miss. Some readers do ask the Checker what is defined
 * or used so far, so check_all must keep its order: templates, pictures and strings early,
 * read_info_names last.
 */
#include "tools/check/content_check.h"

#include <fmt/printf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "all-phone/map/encyclopedia.h"
#include "all-phone/map/hero_roster.h"
#include "all-phone/map/screen_map.h"
#include "all-phone/screens/screen_slots.h"
#include "all-phone/view_classes.h"
#include "all/battle_request.h"
#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/components/freeze_mod.h"
#include "all/components/shop_item.h"
#include "all/director.h"
#include "all/editor/game_editor_gui.h"
#include "all/entity_db.h"
#include "all/game_debug.h"
#include "all/i18n.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/screen_utils.h"
#include "all/screens/screen_comics.h"
#include "all/screens/screen_consent.h"
#include "all/screens/screen_consent_simple.h"
#include "all/screens/screen_credits.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/tower_menus.h"
#include "all/wave_db.h"
#include "all/screen_names.h"
#include "app/screen_registry.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/format.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/zui_classes.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_expr.h"
#include "platform/filesystem.h"
#include "vh2/game_settings.h"

namespace content_check {

namespace fs = std::filesystem;
using zcore::Value;

namespace {

// One table serves both directions: kind_word prints the word in a miss line and kind_by_word
// reads it back from the pending list. A Kind without a row here prints as "?" and cannot be named
// in the pending list, so a new Kind needs its row. Changing a word also changes which keys
// load_pending accepts.
constexpr std::pair<Kind, std::string_view> kKindWords[] = {
    {Kind::template_name, "template"},
    {Kind::script, "script"},
    {Kind::sound, "sound"},
    {Kind::sound_group, "sound_group"},
    {Kind::frame, "frame"},
    {Kind::atlas, "atlas"},
    {Kind::animation, "animation"},
    {Kind::translation_key, "translation_key"},
    {Kind::stage_file, "stage_file"},
    {Kind::screen, "screen"},
    {Kind::service, "service"},
    {Kind::screen_name, "screen_name"},
    {Kind::screen_row, "screen_row"},
    {Kind::view_class, "view_class"},
};

// Checker::names returns a reference, so a kind with nothing defined needs a set that outlives the
// call. The static one is built once and stays empty.
const std::set<std::string>& empty_set() {
  static const std::set<std::string> s;
  return s;
}

// A path for reports: relative to the source tree when inside it.
std::string shown(const std::string& path, const Sources& src) {
  // Inside or outside is told from the text of the relative path. With the tree at /s, /s/a/b.tbl
  // becomes a/b.tbl, while /t/b.tbl would become ../t/b.tbl and is therefore given back unchanged.
  // An error from the file system also gives back the path as it came.
  std::error_code ec;
  fs::path rel = fs::relative(path, src.source_dir, ec);
  if (ec || rel.empty() || rel.native().rfind("..", 0) == 0) return path;
  return rel.string();
}

// "file:line" of the table a name was read from.
std::string at(const Value& table, const std::string& file, const std::string& field) {
  std::optional<zcore::DataOrigin> o = zcore::data_origin(table);
  return fmt::sprintf("%s:%d %s", file, o ? o->line : 0, field);
}

// Data files may write one name as a plain text or several as a list, and both come out as a
// vector. Positions count from 1, entries that are not texts are dropped, and a value that is
// neither text nor table gives an empty vector, so callers can pass an absent field.
std::vector<std::string> texts_of(const Value& v) {
  std::vector<std::string> out;
  if (v.is_string()) out.push_back(v.as_string());
  for (int i = 1; v.is_table() && i <= v.length(); ++i) {
    if (v[i].is_string()) out.push_back(v[i].as_string());
  }
  return out;
}

// "a.b[2].c": a field's path below a table's.
std::string child_path(const std::string& path, const Value& key) {
  // A text key is joined with a dot and any other key goes in brackets: "a" with "b" gives "a.b",
  // and that with the key 2 gives "a.b[2]". At the top, where the path is empty, a text key stands
  // alone so that no path starts with a dot.
  if (!key.is_string()) return path + "[" + key.describe() + "]";
  return path.empty() ? key.as_string() : path + "." + key.as_string();
}

// The size test comes first because s.size() - end.size() is unsigned: for a text shorter than the
// ending it would wrap round and substr would throw.
bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// ---- what template fields name --------------------------------------------------------------

// The fields whose texts name other templates: by the field's name, by its ending, or by the
// component and field together where the field's name alone says nothing.
const std::set<std::string, std::less<>> kTemplateFields = {"bullet",
                                                            "mod",
                                                            "mods",
                                                            "pop",
                                                            "aura",
                                                            "auras",
                                                            "payload",
                                                            "spell",
                                                            "upgrade_to",
                                                            "excluded_templates",
                                                            "half_time_templates",
                                                            "soldier_type",
                                                            "death_spawns.name",
                                                            "spawner.entity"};
// Each ending starts with an underscore, so "hit_fx" matches and a field called just "fx" does
// not. The bare names that count, such as "mod" or "aura", are listed in kTemplateFields instead.
// A new template field that fits neither list is not checked.
constexpr std::string_view kTemplateEndings[] = {"_fx",   "_decal", "_template", "_templates",
                                                 "_aura", "_mod",   "_payload",  "_bullet"};

// Decides what a text field names from its component and its own name. The tests run from the most
// specific to the loosest, and nullopt means the text names nothing that is checked. In
// sound_events a field is a sound whatever it is called, except the "_args" ones, which hold
// arguments and not names.
std::optional<Kind> kind_of_field(const std::string& component, const std::string& field) {
  if (component == "sound_events") {
    if (ends_with(field, "_args")) return std::nullopt;
    return Kind::sound;
  }
  // Sounds are settled before the template rules. "sound", "sound_hit" and "hit_sound" count as
  // sounds; "sound_hit_args" does not, and since no later rule fits it either it ends as nullopt.
  if (field == "sound" || (field.rfind("sound_", 0) == 0 && !ends_with(field, "_args")) ||
      ends_with(field, "_sound")) {
    return Kind::sound;
  }
  // The joined form keeps common words from matching everywhere: "entity" names a template under
  // spawner, and "name" does under death_spawns, but the same words in another component are left
  // alone.
  if (kTemplateFields.count(field) || kTemplateFields.count(component + "." + field)) {
    return Kind::template_name;
  }
  // The auras an entity makes at its insertion are named by their records' names.
  if (component == "auras" && field == "name") return Kind::template_name;
  // An arrow's miss shows this picture on a fading decal of its own.
  if (component == "bullet" && field == "miss_decal") return Kind::frame;
  // The endings are tried last, after the exact names and the special cases above, so a field
  // those have claimed never gets here. "hit_decal" is a template by its ending, while bullet's
  // "miss_decal" was already taken as a frame.
  for (std::string_view e : kTemplateEndings) {
    if (ends_with(field, e)) return Kind::template_name;
  }
  return std::nullopt;
}

// Walks a record through its reflection: every text leaf with its path, the first record
// field under the entity (the component) and the nearest field name.
struct Leaf {
  // The path is for the report, while component and field decide the kind. For
  // render.sprites[1].name they are "render" and "name". Stepping into a list element changes only
  // the path, so the second text of a list "mods" still has the field "mods".
  std::string path, component, field;
  refl::Cursor cursor;
};
// Goes down depth first and hands fn a Leaf for each value without parts. A null cursor, or one
// without operations, ends the branch. So does a depth above 12, which bounds the recursion;
// anything nested deeper is not reported.
void walk(refl::Cursor c, const Leaf& here, int depth, const std::function<void(const Leaf&)>& fn) {
  if (!c || !c.ops || depth > 12) return;
  Leaf l = here;
  l.cursor = c;
  // A script binding is handed over whole, before the search for parts, so that read_templates can
  // know it by its type name and record the script it binds.
  if (std::string_view(c.ops->name) == script_names::TYPE_NAME) {
    fn(l);
    return;
  }
  // Optional values descend into what they hold, so a leaf is what has no parts.
  bool parts = false;
  // Named parts come first. The component is set only at depth 0, so it stays the first field
  // under the entity however deep the walk goes, while the field is replaced at each named step.
  if (c.ops->field && c.ops->names) {
    for (const std::string& n : c.ops->names(c.ptr)) {
      parts = true;
      Leaf in = l;
      in.path = l.path.empty() ? n : l.path + "." + n;
      if (depth == 0) in.component = n;
      in.field = n;
      walk(c.ops->field(c.ptr, n), in, depth + 1, fn);
    }
  }
  // Elements are asked for from 1 upwards until the cursor comes back empty, so the list's length
  // is never needed. The element's Leaf keeps the field name of the list.
  if (c.ops->index) {
    for (int i = 1; refl::Cursor e = c.ops->index(c.ptr, i); ++i) {
      parts = true;
      Leaf in = l;
      in.path = l.path + "[" + std::to_string(i) + "]";
      walk(e, in, depth + 1, fn);
    }
  }
  // An empty record or an empty list has no parts either and lands here. The reader of the leaf
  // must therefore look at the value's type, as read_templates does when it keeps only texts that
  // are not empty.
  if (!parts) fn(l);
}

// ---- what templates draw --------------------------------------------------------------------

constexpr const char* kBloodColors[] = {"red", "gray", "green", "violet"};

// A base's stand-in sprite, which every drawn child replaces.
bool placeholder(const Sprite& s) {
  return s.name.empty() || (!s.prefix && s.name == "idle");
}

// The frames and animations an entity of the template draws: its sprites, particles and
// portraits, with the names the scripts make from them (sizes, blood colours, actions,
// suffixes).
void pictures_of(Checker& c, const Entity& t, const std::string& where) {
  // Runs for each template in the database, and again for a stage row that changes what its
  // template draws. It does not look pictures up: it records the names the entity would ask for,
  // and resolve compares them with what read_pictures defined.
  if (t.info && t.info->portrait) c.use(Kind::frame, *t.info->portrait, where + " info.portrait");
  if (t.info && t.info->hero_portrait) {
    c.use(Kind::frame, *t.info->hero_portrait, where + " info.hero_portrait");
  }
  // The same field names an animation or a single frame, depending on the animated flag, so the
  // kind has to follow the flag or a valid name would be looked for among the wrong names.
  if (t.particle_system && t.particle_system->name) {
    c.use(t.particle_system->animated ? Kind::animation : Kind::frame, *t.particle_system->name,
          where + " particle_system.name");
  }
  if (!t.render) return;
  for (size_t i = 0; i < t.render->sprites.size(); ++i) {
    const Sprite& s = t.render->sprites[i];
    if (placeholder(s)) continue;
    const std::string w = fmt::sprintf("%s render.sprites[%d]", where, int(i) + 1);
    auto anim = [&](const std::string& n) { c.use(Kind::animation, n, w); };
    if (!s.animated) {
      // The two spellings format alike but mean different things here. "%04i" stands for the
      // terrain style, and a frame must exist for each style from desert to Halloween, both
      // included: for style 2, "x_%04i" asks for "x_0002".
      if (s.name.find("%04i") != std::string::npos) {
        for (int style = TERRAIN_STYLE_DESERT; style <= TERRAIN_STYLE_HALLOWEEN; ++style) {
          c.use(Kind::frame, fmt::sprintf(s.name.str(), style), w);
        }
      } else if (s.name.find("%04d") != std::string::npos) {
        // "%04d" stands for a decal number, counted from 1 to the shop item's decals_count. An
        // entity that is no shop item, or one without a count, needs just the first: "x_%04d" asks
        // for "x_0001".
        const ShopItem* item = t.get<ShopItem>();
        const int decals = item && item->decals_count ? *item->decals_count : 1;
        for (int k = 1; k <= decals; ++k) {
          c.use(Kind::frame, fmt::sprintf(s.name.str(), k), w);
        }
      } else {
        c.use(Kind::frame, s.name, w);
      }
      continue;
    }
    // Without a prefix the sprite's name is already the full animation name. With one, the name is
    // put together below, and the first branch that fits the entity decides how; the order matters
    // because an entity could fit several.
    if (!s.prefix) {
      anim(s.name);
      continue;
    }
    const std::string p = *s.prefix;
    if (t.unit) {
      // Units play their actions and the facings of their walk.
      for (const char* a : {"idle", "attack", "death"}) anim(p + "_" + a);
      // The angle sets map a group to a list of animation names. Only the names go into the
      // picture's name, so the group key is not used. A sprite without angle sets adds nothing
      // beyond the three actions.
      for (const auto& [group, names] : s.angles.value_or(AngleSets{})) {
        for (const std::string& n : names) anim(p + "_" + n);
      }
    } else if (const FreezeMod* freeze = t.get<FreezeMod>(); freeze && freeze->custom_animations) {
      // The freeze: the prefix with "_ground" or a target's suffix, then start and end.
      std::vector<std::string> suffixes = {"_ground"};
      // Only the suffixes are collected; the keys they are stored under play no part in the
      // picture's name. The "_ground" one is always present, so a freeze without custom suffixes
      // still has its ground pictures checked.
      for (const auto& [k, suffix] : freeze->custom_suffixes.value_or(TextsByName{})) {
        suffixes.push_back(suffix);
      }
      for (const auto& suffix : suffixes) {
        // The suffix brings its own underscore and the animation does not: prefix "p", suffix
        // "_ground" and animation "start" give "p_ground_start".
        for (const auto& a : *freeze->custom_animations) anim(p + suffix + "_" + a);
      }
    } else if (t.main_script &&
               std::string_view(t.main_script->insert.name()) == "scripts.mod_stun.insert") {
      // The stun: its prefix and the target's size name, playing "loop".
      for (const auto& size : s.size_names.value_or(std::vector<std::string>{})) {
        // Each size has its own loop: prefix "p" and size "small" give "p_small_loop". A sprite
        // without size names asks for nothing here.
        anim(p + "_" + size + "_loop");
      }
    } else if (t.use_blood_color || t.template_name == "decal_blood_pool") {
      // The colour follows the prefix directly, with no size between: "p_red", "p_gray", "p_green"
      // and "p_violet". All four are asked for, since the template does not say whose blood it
      // will show.
      for (const char* col : kBloodColors) anim(p + "_" + col);
    } else {
      // The general case. Size names replace the sprite's own name when there are any, and
      // otherwise the name serves as the only size. Prefix "p" and size "small" give "p_small", or
      // with blood colours "p_small_red" and its three fellows.
      for (const auto& n : s.size_names.value_or(std::vector<std::string>{s.name})) {
        if (s.use_blood_color) {
          for (const char* col : kBloodColors) anim(p + "_" + n + "_" + col);
        } else {
          anim(p + "_" + n);
        }
      }
    }
  }
}

// Taunt bubbles show the translation of their set's format filled with each index.
void taunt_keys(Checker& c, const Entity& t, const std::string& where) {
  // An explicit index list wins over the range. When it is absent or empty, the range from
  // start_idx to end_idx is used with both ends included, so 1 to 3 gives three keys, and an end
  // below the start gives none.
  if (!t.taunts) return;
  for (const auto& [set_name, set] : t.taunts->sets) {
    if (!set.format) continue;
    std::vector<int> idxs = set.idxs.value_or(std::vector<int>{});
    if (idxs.empty()) {
      for (int i = set.start_idx; i <= set.end_idx; ++i) idxs.push_back(i);
    }
    for (int i : idxs) {
      // If the format cannot be filled with the index, the raw format is used as the key. It then
      // prints as a miss, unless a string table really holds it, instead of being dropped without
      // a word.
      c.use(Kind::translation_key,
            zcore::try_format_values(*set.format, {Value(i)}).value_or(*set.format),
            where + " taunts.sets." + set_name + ".format");
    }
  }
}

// Works byte by byte. The cast to unsigned char is needed because std::toupper has no defined
// result for a negative char, which a byte above 127 can be.
std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

// ---- the registry of names ------------------------------------------------------------------

std::string_view kind_word(Kind k) {
  for (const auto& [kind, word] : kKindWords) {
    if (kind == k) return word;
  }
  return "?";
}

// The word must match exactly, case included. nullopt lets load_pending refuse a misspelled kind,
// whose names would otherwise be ignored and show up as misses.
std::optional<Kind> kind_by_word(std::string_view word) {
  for (const auto& [kind, w] : kKindWords) {
    if (w == word) return kind;
  }
  return std::nullopt;
}

// Names are kept in a set for each kind, so defining one twice, as when two atlases hold the same
// frame, changes nothing.
void Checker::define(Kind k, const std::string& name) {
  defined_[k].insert(name);
}

// Uses go in a list with their place, because one missing name should be reported at each place
// that needs it. Nothing is judged here; the definition may still come.
void Checker::use(Kind k, const std::string& name, const std::string& where) {
  uses_.push_back({k, name, where});
}

void Checker::pending(Kind k, const std::string& name) {
  pending_[k].insert(name);
}

// The file is a table from a kind word to one name or a list of names. An unknown kind makes the
// result false but does not stop the loop, so the names of the other kinds are still added and
// error holds the last bad key. An unreadable file returns before anything is added.
bool Checker::load_pending(const std::string& path, std::string* error) {
  std::string err;
  std::optional<Value> v = zcore::read_data_file(path, nullptr, &err);
  if (!v || !v->is_table()) {
    if (error) *error = path + ": " + (err.empty() ? "not a table" : err);
    return false;
  }
  bool ok = true;
  v->as_table()->for_each([&](const Value& key, const Value& names) {
    // Scripts waiting for a template to bind them: no content uses them yet.
    if (key.is_string() && key.as_string() == "unbound_script") return;
    std::optional<Kind> k = key.is_string() ? kind_by_word(key.as_string()) : std::nullopt;
    if (!k) {
      if (error) *error = path + ": no kind of name called " + key.describe();
      ok = false;
      return;
    }
    for (const std::string& n : texts_of(names)) pending(*k, n);
  });
  return ok;
}

bool Checker::defined(Kind k, const std::string& name) const {
  auto it = defined_.find(k);
  return it != defined_.end() && it->second.count(name);
}

// Takes in every use recorded so far, whether its name is defined or not, and joins repeats into
// one. The answer depends on when it is asked: a reader that runs later is not in it.
std::set<std::string> Checker::used(Kind k) const {
  std::set<std::string> out;
  for (const Use& u : uses_) {
    if (u.kind == k) out.insert(u.name);
  }
  return out;
}

// The reference points into the Checker, so it must not outlive it. A caller may record uses while
// looping over the set, as read_comics does, because use touches a different member.
const std::set<std::string>& Checker::names(Kind k) const {
  auto it = defined_.find(k);
  return it == defined_.end() ? empty_set() : it->second;
}

// Changes nothing in the Checker, so it can be called at any moment and more than once. A use of a
// defined name is dropped even when the name is also pending; the name then appears in stale.
Checker::Result Checker::resolve() const {
  Result r;
  for (const Use& u : uses_) {
    if (defined(u.kind, u.name)) continue;
    auto p = pending_.find(u.kind);
    const bool is_pending = p != pending_.end() && p->second.count(u.name);
    (is_pending ? r.pending : r.misses).push_back(u);
  }
  // Ordering by kind, name and place puts equal entries side by side, which std::unique needs, and
  // makes the report the same whatever order the readers ran in.
  auto order = [](const Use& a, const Use& b) {
    return std::tie(a.kind, a.name, a.where) < std::tie(b.kind, b.name, b.where);
  };
  for (auto* list : {&r.misses, &r.pending}) {
    std::sort(list->begin(), list->end(), order);
    // Only exact repeats go. A name used at two places keeps two entries, so the number of misses
    // counts places and not names.
    list->erase(std::unique(list->begin(), list->end(),
                            [](const Use& a, const Use& b) {
                              return a.kind == b.kind && a.name == b.name && a.where == b.where;
                            }),
                list->end());
  }
  // A name both pending and defined has been built since it was listed. main prints these as
  // warnings, and they do not change the exit code.
  for (const auto& [k, names] : pending_) {
    for (const std::string& n : names) {
      if (defined(k, n)) r.stale.emplace_back(k, n);
    }
  }
  return r;
}

std::string miss_line(const Use& u) {
  return fmt::sprintf("missing %s %s used at %s", kind_word(u.kind), u.name, u.where);
}

// Counts uses and distinct names apart: a template used at two places and a sound used at one give
// "3 uses of 2 names". The kind's word is part of the distinct name, so a sound and a frame called
// the same count as two. With nothing pending the text is empty and main prints no line.
std::string pending_line(const Checker::Result& r) {
  if (r.pending.empty()) return "";
  std::set<std::string> names;
  for (const Use& u : r.pending) names.insert(std::string(kind_word(u.kind)) + " " + u.name);
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return fmt::sprintf("warning: %d uses of %d names not built yet (pending): %s",
                      int(r.pending.size()), int(names.size()), list);
}

// The game's own stage folder must stay first in stage_dirs: read_stage_dir compares its folder
// with the front one to decide whether stage modules, the map's stages and the game's wave tables
// belong to it. --stages in main replaces the whole list, so there the first folder given takes
// that role.
Sources default_sources() {
  const std::string game(VH_GAME);
  Sources s;
  s.source_dir = VH_SOURCE_DIR;
  s.assets_dir = std::string(VH_BINARY_DIR) + "/assets";
  s.stage_dirs = {s.source_dir + "/" + game + "/data/levels", s.source_dir + "/tests/data/levels"};
  s.waves_dir = s.source_dir + "/" + game + "/data/waves";
  return s;
}

// ---- the readers ----------------------------------------------------------------------------

void load_every_template(EntityDb& db) {
  db.load();
}

// The database key is what gets defined, so an alias is a valid name of its own, and its record is
// read again under that name in the reports.
void read_templates(Checker& c, EntityDb& db) {
  for (const auto& [name, t] : db.entities) {
    c.define(Kind::template_name, name);
    const std::string where = "template " + name;
    walk(refl::cursor(t.get()), Leaf{}, 0, [&](const Leaf& l) {
      if (std::string_view(l.cursor.ops->name) == script_names::TYPE_NAME) {
        Value n = l.cursor.ops->get(l.cursor.ptr);
        if (n.is_string()) c.use(Kind::script, n.as_string(), where + " " + l.path);
        return;
      }
      // Most fields name nothing and stop here. For the rest an empty text means that no name was
      // given, so it is not recorded as a use.
      std::optional<Kind> k = kind_of_field(l.component, l.field);
      if (!k) return;
      Value v = l.cursor.ops->get(l.cursor.ptr);
      if (v.is_string() && !v.as_string().empty()) c.use(*k, v.as_string(), where + " " + l.path);
    });
    pictures_of(c, *t, where);
    taunt_keys(c, *t, where);
  }
}

void read_scripts(Checker& c) {
  // Only registered names are defined; a binding by a name alone that nothing registered
  // stays unbuilt and is a use without a definition.
  for (const std::string& n : script_names::registered()) c.define(Kind::script, n);
}

// When the definitions cannot be loaded, one parenthesised use marks the cause. No sound is then
// defined, so every use of a sound that is not pending turns up as a miss too. The marker helps to
// tell that case from many single mistakes.
void read_sounds(Checker& c, const std::string& sounds_dir) {
  sound::SoundDb db;
  if (!db.init(sounds_dir)) {
    c.use(Kind::sound_group, "(sound definitions)", sounds_dir);
    return;
  }
  for (const auto& [id, def] : db.sounds) c.define(Kind::sound, id);
  for (const auto& [name, g] : db.groups) {
    c.define(Kind::sound_group, name);
    for (const std::string& id : g->sounds) c.use(Kind::sound, id, "sound group " + name);
  }
}

// Each catalogue defines one atlas, named by the file's stem, and the frames in it. A catalogue
// that cannot be read is passed over here, so its atlas and frames stay undefined and show as
// misses wherever they are used.
void read_pictures(Checker& c, const std::string& images_dir, const std::string& animation_table) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(images_dir, ec)) {
    if (entry.path().extension() != level_files::EXT) continue;
    std::optional<Value> cat = zcore::read_data_file(entry.path().string());
    if (!cat || !cat->is_table()) continue;
    c.define(Kind::atlas, entry.path().stem().string());
    // A frame can be drawn by its own name or by any of its aliases, so both are defined.
    cat->as_table()->for_each([&](const Value& k, const Value& rec) {
      if (k.is_string()) c.define(Kind::frame, k.as_string());
      for (const std::string& a : texts_of(rec.get("alias"))) c.define(Kind::frame, a);
    });
  }
  // When the folder cannot be opened, the error code form of the iterator gives an empty loop
  // instead of throwing, so the failure has to be recorded from ec.
  if (ec) c.use(Kind::atlas, "(atlas catalogues)", images_dir);
  zframe::AnimationDb anims;
  std::optional<Value> table = zcore::read_data_file(animation_table);
  if (!table) {
    c.use(Kind::animation, "(animation table)", animation_table);
    return;
  }
  anims.load_table(*table);
  for (const auto& [name, def] : anims.db) {
    c.define(Kind::animation, name);
    // An animation is only as good as its frames. For each number in its sequence the frame's name
    // is the prefix and four digits: prefix "p" and number 3 give "p_0003".
    for (int f : def->sequence()) {
      c.use(Kind::frame, fmt::sprintf("%s_%04i", def->prefix, f), "animation " + name);
    }
  }
}

// Keeps the order and the repeats, since arguments are filled in by position. "%%" is taken as a
// pair and skipped over, so "%%s" gives just "%%" and no "%s". A percent sign before any other
// character, as in "50% of", is passed over, and so is one at the very end.
std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> out;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    const char n = text[i + 1];
    if (n == 's' || n == 'i' || n == 'd' || n == '@' || n == '%') {
      out.push_back(std::string{'%', n});
      ++i;
    }
  }
  return out;
}

// Makes up to three findings for a key that both tables hold as text: placeholders, line breaks
// and an untouched copy. It returns messages and records nothing itself, so it can be run on
// tables built by hand. If either value is no table the result is empty.
std::vector<std::string> check_translation(std::string_view locale, const Value& base,
                                           const Value& table, const TranslationRules& rules) {
  std::vector<std::pair<std::string, std::string>> found;  // key, problem
  if (!base.is_table() || !table.is_table()) return {};
  auto joined = [](const std::vector<std::string>& ps) {
    std::string s;
    for (const std::string& p : ps) s += (s.empty() ? "" : " ") + p;
    return s.empty() ? std::string("none") : s;
  };
  base.as_table()->for_each([&](const Value& k, const Value& en) {
    if (!k.is_string() || !en.is_string()) return;
    const Value& text = table[k];
    if (!text.is_string()) return;  // a missing key is the key check's
    const std::string& e = en.as_string();
    const std::string& t = text.as_string();
    const std::vector<std::string> pe = placeholders(e), pt = placeholders(t);
    // The lists are compared in order, so a translation that turns "%s %d" into "%d %s" is
    // reported although it holds the same placeholders: the values would land in the wrong places.
    if (pe != pt) {
      found.emplace_back(k.as_string(), "placeholders " + joined(pt) + ", the English text has " +
                                            joined(pe));
    }
    const auto breaks = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    if (breaks(e) != breaks(t)) {
      found.emplace_back(k.as_string(), fmt::sprintf("%d line breaks, the English text has %d",
                                                      breaks(t), breaks(e)));
    }
    // The same list excuses a text only from the copy test. Placeholders and line breaks are
    // compared for every locale, written or not, and for a listed key too.
    if (rules.copies_fail && t == e && !rules.same.count(k.as_string())) {
      found.emplace_back(k.as_string(), "the English text, untranslated (a text the same on "
                                        "purpose is listed in same-" + std::string(locale) +
                                        ".tbl)");
    }
  });
  // Keeps the list from going stale: once a key leaves the English table, its entry here is
  // reported.
  for (const std::string& k : rules.same) {
    if (!base[Value(k)].is_string())
      found.emplace_back(k, "listed as the same on purpose but no key of the English table");
  }
  // The sort must be stable. It orders by key alone, and the findings of one key should stay in
  // the order of the tests above.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& [k, what] : found)
    out.push_back(fmt::sprintf("translation %s %s: %s", locale, k, what));
  return out;
}

void read_strings(Checker& c, const std::string& source_dir) {
  // Every locale has every text of the default one, and no text the default one lacks.
  std::map<std::string, std::set<std::string>> keys;
  std::map<std::string, Value> tables;
  // The game's own search: the first content folder that holds the locale's table.
  auto table_path = [&](std::string_view loc) {
    // The folders run from the most specific to the most general, and the first file found is used
    // alone. Tables of the same locale in later folders are not merged in, so a key that exists
    // only there counts as missing.
    for (const std::string* folder :
         {&VH_PATH_GAME_TARGET, &VH_PATH_GAME, &VH_PATH_ALL_TARGET, &VH_PATH_ALL}) {
      const std::string p = source_dir + "/" + *folder + "/strings/" + std::string(loc) + ".tbl";
      if (fs::is_regular_file(p)) return p;
    }
    return std::string();
  };
  for (std::string_view loc : i18n::supported_locales) {
    const std::string path = table_path(loc);
    std::optional<Value> t = path.empty() ? std::nullopt : zcore::read_data_file(path);
    // The locale gets its entry even when its table could not be read. Its set is then empty, and
    // the loop below reports each default text as missing from it.
    std::set<std::string>& ks = keys[std::string(loc)];
    if (t && t->is_table()) {
      t->as_table()->for_each([&](const Value& k, const Value&) {
        if (k.is_string()) ks.insert(k.as_string());
      });
      tables[std::string(loc)] = *t;
    }
    if (!t) c.use(Kind::translation_key, "(table of " + std::string(loc) + ")", "strings");
  }
  const std::set<std::string>& base = keys[std::string(i18n::default_locale)];
  for (const std::string& k : base) c.define(Kind::translation_key, k);
  // Only the default locale's keys are defined, which lets one loop check both directions. With A
  // and B in the default table and A and C in "xx", the use of C misses because nothing defines
  // it, and "B (in xx)" misses because no key is called that.
  for (const auto& [loc, ks] : keys) {
    const std::string file = fs::relative(table_path(loc), source_dir).string();
    for (const std::string& k : ks) c.use(Kind::translation_key, k, file);
    for (const std::string& k : base) {
      if (!ks.count(k)) c.use(Kind::translation_key, k + " (in " + loc + ")", file);
    }
  }
  // The translation rules, beside the default table: the written locales, each one's same keys.
  const std::string base_path = table_path(i18n::default_locale);
  auto base_table = tables.find(std::string(i18n::default_locale));
  if (base_path.empty() || base_table == tables.end()) return;
  const fs::path folder = fs::path(base_path).parent_path();
  // The needed flag separates the two lists. Without a same-list a locale simply has no excused
  // texts, but a missing list of translated locales is a problem, because the copy test would then
  // be off for all of them.
  auto names = [&](const std::string& file, bool needed) {
    std::set<std::string> out;
    const std::string path = (folder / file).string();
    if (!fs::is_regular_file(path) && !needed) return out;
    std::optional<Value> t = zcore::read_data_file(path);
    if (!t || !t->is_table()) {
      c.problem("translation: " + fs::relative(path, source_dir).string() +
                " is not a list of names");
      return out;
    }
    for (int i = 1; i <= t->length(); ++i) {
      if ((*t)[i].is_string()) out.insert((*t)[i].as_string());
    }
    return out;
  };
  const std::set<std::string> translated = names("translated.tbl", true);
  for (const auto& [loc, table] : tables) {
    if (loc == i18n::default_locale) continue;
    TranslationRules rules;
    // A locale not listed as translated may still hold English texts as fillers, so copies pass
    // there. Its same-list is not even opened.
    rules.copies_fail = translated.count(loc) > 0;
    if (rules.copies_fail) rules.same = names("same-" + loc + ".tbl", false);
    for (std::string& p : check_translation(loc, base_table->second, table, rules))
      c.problem(std::move(p));
  }
}

namespace {

// Every `text_key` (and a button's `label_text_key`) of an evaluated view tree.
void text_keys(Checker& c, const Value& node, const std::string& where) {
  // Looks at each table in the tree, at any depth. Unlike view_class_names it does not stop at a
  // node that WHEN or UNLESS leaves out, so the keys of such nodes are checked too.
  if (!node.is_table()) return;
  node.as_table()->for_each([&](const Value& k, const Value& v) {
    const bool key =
        k.is_string() && (k.as_string() == "text_key" || k.as_string() == "label_text_key");
    if (key && v.is_string() && !v.as_string().empty()) {
      c.use(Kind::translation_key, v.as_string(), where + " " + k.as_string());
    } else if (v.is_table()) {
      text_keys(c, v, where);
    }
  });
}

// Every view class an evaluated view tree names: its nodes' and their children's `class`,
// but for the nodes its context leaves out (a WHEN that is false, an UNLESS that is true).
void view_class_names(Checker& c, const Value& node, const std::string& where) {
  // Only the exact values false and true leave a node out; a node without either field stays in.
  // Returning here drops the whole subtree, so classes named below a node left out are not asked
  // for.
  if (!node.is_table() || node["WHEN"] == Value(false) || node["UNLESS"] == Value(true)) return;
  if (node["class"].is_string())
    c.use(Kind::view_class, node["class"].as_string(), where + " class");
  node.as_table()->for_each([&](const Value& k, const Value& v) {
    if (v.is_table()) view_class_names(c, v, where);
  });
}

// A view template evaluated with a context: the keys its `_` looks up and its labels show.
// False when it cannot be evaluated with that context.
bool template_texts(Checker& c, const std::string& path, const Value& ctx, const std::string& where,
                    std::string* error, bool waiting = false) {
  // Results go to a Checker of its own first and reach the caller's only once the whole template
  // has been evaluated. A template that throws half way therefore leaves no uses behind, and the
  // caller decides whether the failure matters.
  const std::optional<std::string> text = platform::fs::read_real(path);
  if (!text) {
    if (error) *error = "cannot be read";
    return false;
  }
  try {
    auto program = zframe::zui_expr::compile(*text, path);
    Checker found;
    // The lookup function hands the key back as its own text. Evaluation needs no string table
    // that way, and the keys are recorded even when they end up inside a longer text.
    zframe::zui_expr::Env env{ctx, [&](const std::string& key) {
                                found.use(Kind::translation_key, key, where + " _()");
                                return key;
                              }};
    const Value tree = zframe::zui_expr::run(program, env).value;
    text_keys(found, tree, where);
    view_class_names(found, tree, where);
    // Nothing is ever defined in found, so all its uses come back as misses, sorted and without
    // repeats. This is just a way to get a tidy list; whether a name is truly missing is for c to
    // say.
    for (const Use& u : found.resolve().misses) {
      c.use(u.kind, u.name, u.where);
      // For a page whose enemy is not built yet, the names still undefined become pending, so they
      // warn instead of failing. The test reads the definitions made so far, so the strings and
      // view classes must be read before this.
      if (waiting && !c.defined(u.kind, u.name)) c.pending(u.kind, u.name);
    }
  } catch (const zframe::zui_expr::TemplateError& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

}  // namespace

void read_hud_texts(Checker& c, const Sources& src) {
  const std::string data_dir = src.source_dir + "/" + VH_PATH_GAME_TARGET + "/data";
  const std::string views = data_dir + "/zui_templates";
  const std::string prefix = "game_gui_noti_";
  // The HUD's views: what they show whatever the battle.
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(views, ec)) {
    if (entry.path().extension() == level_files::EXT) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  if (ec) c.use(Kind::translation_key, "(view templates)", shown(views, src));
  // The HUD window's context on the narrowest phone, in a plain battle (the window itself reads
  // its layout); a view that needs the context of another caller says nothing on its own.
  Value hud = screen_utils::layout_context(480, 320, SafeFrame{}, 1);
  // The flags are set to false outright, so that expressions on them find a value and take the
  // plain battle's branch. The advert-funded edition is tried separately below.
  for (const char* flag : {"endless", "fullads", "is_challenge"}) hud.set(flag, false);
  for (const fs::path& f : files) {
    const std::string name = f.stem().string();
    if (name.rfind(prefix, 0) == 0) continue;  // pages: read with their records below
    template_texts(c, f.string(), hud, "view template " + name, nullptr);
  }
  // The advert-funded edition's HUD holds its advert nodes too.
  Value hud_fullads = zcore::deep_copy(hud);
  hud_fullads.set("fullads", true);
  template_texts(c, views + "/game_gui" + std::string(level_files::EXT), hud_fullads,
                 "view template game_gui (advert-funded edition)", nullptr);
  // The notification pages with each record, as the HUD opens them, and the tutorial balloons.
  const std::string file = data_dir + "/game_gui_data.tbl";
  std::optional<Value> data = zcore::read_data_file(file);
  if (!data || !data->is_table()) {
    c.use(Kind::translation_key, "(the HUD's data)", shown(file, src));
    return;
  }
  const std::string shown_file = shown(file, src);
  const Value& notes = data->get("notifications");
  if (notes.is_table()) {
    notes.as_table()->for_each([&](const Value& id, const Value& rec) {
      if (!id.is_string() || !rec.is_table()) return;
      Value ctx = rec;
      ctx.set("id", id);
      // The record picks its page by a short name: template "enemy" opens game_gui_noti_enemy. A
      // record without one gives the bare prefix, which is reported if no such page can be read.
      const std::string tpl = prefix + rec["template"].string_or("");
      const std::string where =
          at(rec, shown_file, "notifications." + id.as_string()) + " (" + tpl + ")";
      // A page of an enemy (its id a template name) not built yet comes with that enemy.
      const std::string& name = id.as_string();
      // A name with no small letters is a tip or another plain notice: "TIP_1" equals its upper
      // form, so its misses stay misses. "enemy_x" differs from "ENEMY_X" and is taken as a
      // template's name; while no such template is defined, its page's texts only wait.
      // read_templates must have run first.
      const bool waiting = name != upper(name) && !c.defined(Kind::template_name, name);
      std::string error;
      // Here a page that fails is a miss, unlike the general views above, because the record
      // supplies the very context the page is made for.
      if (!template_texts(c, views + "/" + tpl + std::string(level_files::EXT), ctx, where, &error,
                          waiting)) {
        c.use(Kind::translation_key, "(page " + tpl + ": " + error + ")", where);
      }
    });
  }
  const Value& balloons = data->get("tutorial_balloons");
  if (balloons.is_table()) {
    balloons.as_table()->for_each([&](const Value& id, const Value& rec) {
      if (!id.is_string() || !rec.is_table()) return;
      for (const char* field : {"text", "title"}) {
        if (rec[field].is_string()) {
          c.use(Kind::translation_key, rec[field].as_string(),
                at(rec, shown_file, "tutorial_balloons." + id.as_string() + "." + field));
        }
      }
    });
  }
}

namespace {

// The frames of an animation record {prefix, from, to} (a single frame without `to`).
void animation_frames(Checker& c, const Value& a, const std::string& where) {
  // Both ends are included: prefix "p" from 2 to 4 asks for p_0002, p_0003 and p_0004. Without
  // from it starts at 1, and without to it is that single frame. A record without a prefix names
  // no picture.
  if (!a.is_table() || !a["prefix"].is_string()) return;
  const int from = a["from"].int_or(1);
  const int to = a["to"].int_or(from);
  for (int f = from; f <= to; ++f)
    c.use(Kind::frame, fmt::sprintf("%s_%04i", a["prefix"].as_string(), f), where + " animation");
}

// Every picture an evaluated view tree names: its image fields and its animations.
void view_pictures(Checker& c, const Value& node, const std::string& where) {
  // The key decides how a value is read, and the branches are tried in order. A table that none of
  // the special cases takes is walked in its turn, so pictures are found at any depth.
  if (!node.is_table()) return;
  node.as_table()->for_each([&](const Value& k, const Value& v) {
    // Keys that are not texts are list positions, such as the entries of children. They carry no
    // meaning of their own, so the entry is simply walked.
    if (!k.is_string()) {
      if (v.is_table()) view_pictures(c, v, where);
      return;
    }
    const std::string& key = k.as_string();
    const bool image = key == "image_name" || key == "default_image_name" ||
                       key == "hover_image_name" || key == "click_image_name" ||
                       key == "true_image_name" || key == "false_image_name" ||
                       key == "rule_image";
    if (image && v.is_string()) {
      c.use(Kind::frame, v.as_string(), where + " " + key);
    } else if (key == "data_values" && v.is_table()) {
      // A value picker's entries: each entry's picture.
      for (int i = 1; i <= v.length(); ++i)
        if (v[i]["image"].is_string())
          c.use(Kind::frame, v[i]["image"].as_string(), where + " data_values");
      view_pictures(c, v, where);
    } else if (key == "animation") {
      animation_frames(c, v, where);
    } else if (key == "path_animations" || key == "path_idx_animations") {
      for (int i = 1; v.is_table() && i <= v.length(); ++i) animation_frames(c, v[i], where);
    } else if (key == "slices_prefix" && v.is_string()) {
      // A slice panel: every set has its top-left cell.
      c.use(Kind::frame, v.as_string() + "_lt", where + " slices");
    } else if (key == "prefix" && v.is_string() && !node["from"].is_number()) {
      // A balloon's slice cells: a column or a row of them has only its edge cells.
      const std::string flags = node["flags"].string_or("");
      // One existing cell stands for the whole set of slices. A balloon that stretches both ways
      // has a centre cell, "_cc", while one that stretches in a single direction has none, so its
      // "_lt" cell is asked for. A node with a number in from is an animation record, and its
      // prefix is not read as slices.
      const bool one_way = flags.find("direction_v") != std::string::npos ||
                           flags.find("direction_h") != std::string::npos;
      c.use(Kind::frame, v.as_string() + (one_way ? "_lt" : "_cc"), where + " slices");
    } else if (v.is_table()) {
      view_pictures(c, v, where);
    }
  });
}

// A view template's text evaluated with each context: the keys its `_` looks up, the keys its
// labels show and the pictures it names, each at the place `where` gives for the context. A
// template that cannot be evaluated is reported as a miss.
void views_with_contexts(Checker& c, const std::string& text, const std::string& file,
                         const std::vector<Value>& contexts,
                         const std::function<std::string(const Value&)>& where_of) {
  // Compiles once and evaluates once for each context, because a branch may be taken in one
  // context only. Uses go straight to c, so what was found before an error stays recorded, and the
  // contexts after it are not tried.
  try {
    auto program = zframe::zui_expr::compile(text, file);
    for (const Value& ctx : contexts) {
      const std::string where = where_of(ctx);
      zframe::zui_expr::Env env{ctx, [&](const std::string& key) {
                                  c.use(Kind::translation_key, key, where + " _()");
                                  return key;
                                }};
      const Value tree = zframe::zui_expr::run(program, env).value;
      text_keys(c, tree, where);
      view_pictures(c, tree, where);
      view_class_names(c, tree, where);
    }
  } catch (const zframe::zui_expr::TemplateError& e) {
    c.use(Kind::translation_key, std::string("(view template: ") + e.what() + ")", file);
  }
}

}  // namespace

// Works in two steps. The view templates are read for their texts, pictures and classes, and the
// towers in their grid are listed with the enemies of the game's rules. Then each listed name must
// have a template the pages can show, and the usable ones are passed on to get the names the page
// code builds.
void read_encyclopedia(Checker& c, const EntityDb& db, const Sources& src,
                       const std::vector<Value>& contexts) {
  const std::string views = src.source_dir + "/" + VH_PATH_GAME_TARGET + "/data/zui_templates/";
  std::vector<std::pair<std::string, std::string>> listed;  // name, where
  for (const char* t : encyclopedia::TEMPLATES) {
    const std::string file = views + t + std::string(level_files::EXT);
    const std::string shown_file = shown(file, src);
    const std::optional<std::string> text_read = platform::fs::read_real(file);
    if (!text_read) {
      c.use(Kind::translation_key, std::string("(the view template ") + t + ")", shown_file);
      continue;
    }
    const std::string& text = *text_read;
    views_with_contexts(c, text, file, contexts, [&](const Value& ctx) {
      return fmt::sprintf("%s (sw %.1f%s)", shown_file, ctx["sw"].number_or(0),
                          ctx["hide_strategy_guide"].truthy() ? ", no strategy guide" : "");
    });
    // The towers grid: each thumbnail's tower.
    try {
      // A second evaluation, just to find the thumbnails. One context is enough for that, and the
      // lookup records nothing because the reading above has already done so. With no contexts
      // given, an empty table serves.
      auto program = zframe::zui_expr::compile(text, file);
      zframe::zui_expr::Env env{contexts.empty() ? Value::table() : contexts.front(),
                                [](const std::string& key) { return key; }};
      // A thumbnail without an entity is listed under an empty name and not skipped, so it comes
      // out as a miss at the towers grid.
      std::function<void(const Value&)> walk_thumbs = [&](const Value& node) {
        if (!node.is_table()) return;
        if (node["class"] == Value("EncycTowerThumbView"))
          listed.emplace_back(node["entity"].is_string() ? node["entity"].as_string() : "",
                              shown_file + " towers grid");
        const Value& kids = node["children"];
        for (int i = 1; kids.is_table() && i <= kids.length(); ++i) walk_thumbs(kids[i]);
      };
      walk_thumbs(zframe::zui_expr::run(program, env).value);
    } catch (const zframe::zui_expr::TemplateError&) {
      // Reported by the reading above.
    }
  }
  const EncyclopediaRules rules = game_module().encyclopedia_rules();
  for (const auto& e : rules.enemies) listed.emplace_back(e.name, "the encyclopedia's enemy list");
  std::vector<encyclopedia::Shown> shown_entries;
  for (const auto& [name, where] : listed) {
    auto it = db.entities.find(name);
    // The tests run from the most basic fault to the finest, so an entry is reported once, with
    // the cause that has to be dealt with first. Only an entry that passes all of them reaches
    // shown_entries.
    const EntityPtr t = it == db.entities.end() ? nullptr : it->second;
    if (!t) {
      c.use(Kind::template_name, name, where);
    } else if (t->info && t->info->fn.unbuilt()) {
      // Its stats script still to come (pending) or missing.
      c.use(Kind::script, t->info->fn.name(), where);
    } else if (!t->info || !t->info->fn || !t->info->enc_icon) {
      // Defined, yet the pages cannot show it: a miss of its own.
      c.use(Kind::template_name, name + " (with info.fn and info.enc_icon)", where);
    } else {
      encyclopedia::Shown s;
      s.tpl = t;
      s.icon = *t->info->enc_icon;
      // The text key is the template's own i18n_key, or else its name in capitals: "goblin" looks
      // for texts under "GOBLIN".
      s.key = t->info->i18n_key ? *t->info->i18n_key : upper(name);
      shown_entries.push_back(std::move(s));
    }
  }
  const encyclopedia::Names n = encyclopedia::built_names(shown_entries, rules.tips_count);
  const std::string code = "the encyclopedia's code";
  for (const std::string& f : n.frames) c.use(Kind::frame, f, code);
  for (const std::string& t : n.texts) c.use(Kind::translation_key, t, code);
  for (const std::string& s : n.sounds) c.use(Kind::sound, s, code);
}

// Starts at the map's template and follows it outwards: included templates, templates and names
// built in code, the hero tables, and last the sounds and atlases the screen requires. If the
// map's template cannot be read nothing else is tried, since all the rest belongs to it.
void read_map_views(Checker& c, const Sources& src) {
  const std::string file = src.source_dir + "/" + VH_PATH_GAME_TARGET +
                           "/data/zui_templates/screen_map" + std::string(level_files::EXT);
  const std::string shown_file = shown(file, src);
  const std::optional<std::string> text_read = platform::fs::read_real(file);
  if (!text_read) {
    c.use(Kind::translation_key, "(the map's view template)", shown_file);
    return;
  }
  const std::string& text = *text_read;
  const MapNames names = built_names(game_module().campaign_rules());
  views_with_contexts(c, text, file, names.template_contexts, [&](const Value& ctx) {
    return fmt::sprintf("%s (sw %.1f%s%s%s)", shown_file, ctx["sw"].number_or(0),
                        ctx["has_challenges"].truthy() ? ", challenges" : "",
                        ctx["hide_strategy_guide"].truthy() ? ", no strategy guide" : "",
                        ctx["hide_leaderboards"].truthy() ? ", no leaderboards" : "");
  });
  // The templates the map includes (`template_name`, and what those include) and those its code
  // builds by name, each read with the map's contexts.
  const std::string views = src.source_dir + "/" + VH_PATH_GAME_TARGET + "/data/zui_templates/";
  // A work list that begins with the templates the code builds by name and grows as templates are
  // read. A name goes in only if it is not there yet, so two templates that include each other do
  // not loop for ever.
  std::vector<std::string> included = names.templates;
  std::function<void(const Value&)> find_included = [&](const Value& node) {
    if (!node.is_table()) return;
    node.as_table()->for_each([&](const Value& k, const Value& v) {
      if (k.is_string() && k.as_string() == "template_name" && v.is_string() &&
          std::find(included.begin(), included.end(), v.as_string()) == included.end())
        included.push_back(v.as_string());
      else if (v.is_table())
        find_included(v);
    });
  };
  auto walk_contexts = [&](const std::string& text, const std::string& path) {
    try {
      auto program = zframe::zui_expr::compile(text, path);
      // Each context is evaluated, because a template may be included in one of them only, for
      // instance when challenges are on.
      for (const Value& ctx : names.template_contexts) {
        zframe::zui_expr::Env env{ctx, [](const std::string& key) { return key; }};
        find_included(zframe::zui_expr::run(program, env).value);
      }
    } catch (const zframe::zui_expr::TemplateError&) {
      // Said by views_with_contexts.
    }
  };
  walk_contexts(text, file);
  // The loop goes by index and copies the name because walk_contexts below may append to the same
  // vector. An append can move the elements, which would break an iterator or a reference held
  // across it.
  for (size_t i = 0; i < included.size(); ++i) {
    const std::string t = included[i];
    if (!zframe::ZuiDb::is_safe_name(t)) continue;
    const std::string tfile = views + t + std::string(level_files::EXT);
    const std::optional<std::string> ttext_read = platform::fs::read_real(tfile);
    if (!ttext_read) {
      c.use(Kind::translation_key, "(the map's view template " + t + ")", shown(tfile, src));
      continue;
    }
    const std::string& ttext = *ttext_read;
    const std::string tshown = shown(tfile, src);
    views_with_contexts(c, ttext, tfile, names.template_contexts, [&](const Value& ctx) {
      return fmt::sprintf("%s (sw %.1f)", tshown, ctx["sw"].number_or(0));
    });
    walk_contexts(ttext, tfile);
  }
  const std::string code = "the map screen's code";
  for (const std::string& f : names.frames) c.use(Kind::frame, f, code);
  for (const std::string& t : names.texts) c.use(Kind::translation_key, t, code);
  for (const std::string& s : names.sounds) c.use(Kind::sound, s, code);
  // The hero room's tables: every hero a template (or one still to come) and what its room
  // shows of it.
  const std::string heroes_file =
      src.source_dir + "/" + VH_PATH_GAME_TARGET + "/data/map_data" + std::string(level_files::EXT);
  const std::optional<Value> map_data = zcore::read_data_file(heroes_file);
  if (!map_data || !map_data->is_table()) {
    c.use(Kind::template_name, "(the map data's hero tables)", shown(heroes_file, src));
  } else {
    const hero_roster::RoomNames room = hero_roster::room_names(*map_data);
    const std::string where = shown(heroes_file, src);
    for (const std::string& h : room.heroes) c.use(Kind::template_name, h, where);
    for (const std::string& f : room.frames) c.use(Kind::frame, f, "the hero room's code");
    for (const std::string& t : room.texts) c.use(Kind::translation_key, t, "the hero room's code");
    for (const std::string& s : room.sounds) c.use(Kind::sound, s, "the hero room's code");
  }
  // The screen is made just to read its two lists and is never shown. Atlas names may hold a place
  // for the locale; they are filled in for "en", so atlases of other languages are not asked for
  // here.
  ScreenMap screen;
  for (const std::string& s : screen.required_sounds) c.use(Kind::sound_group, s, code);
  for (const std::string& a : director::replace_locale(screen.required_textures, "en"))
    c.use(Kind::atlas, a, code);
}

namespace {

// One screen's view templates at its contexts, with its code's names and its groups.
void read_screen_views(Checker& c, const Sources& src, const std::string& screen,
                       const director::Item& item, const screen_utils::ScreenNames& names) {
  // The caller supplies the contexts, because what a screen shows depends on its layout. Each
  // report gives the width and the safe frame it was made with, so that a name used in one layout
  // only can be traced back.
  const std::string views = src.source_dir + "/" + VH_PATH_GAME_TARGET + "/data/zui_templates/";
  for (const std::string& t : names.templates) {
    const std::string file = views + t + std::string(level_files::EXT);
    const std::string shown_file = shown(file, src);
    const std::optional<std::string> text_read = platform::fs::read_real(file);
    if (!text_read) {
      c.use(Kind::translation_key, "(the view template " + t + " of " + screen + ")", shown_file);
      continue;
    }
    const std::string& text = *text_read;
    views_with_contexts(c, text, file, names.template_contexts, [&](const Value& ctx) {
      const Value& safe = ctx["safe_frame"];
      return fmt::sprintf("%s (sw %.1f, safe frame %g %g %g %g)", shown_file,
                          ctx["sw"].number_or(0), safe["t"].number_or(0), safe["b"].number_or(0),
                          safe["l"].number_or(0), safe["r"].number_or(0));
    });
  }
  const std::string code = "the code of " + screen;
  for (const std::string& t : names.texts) c.use(Kind::translation_key, t, code);
  for (const std::string& s : names.sounds) c.use(Kind::sound, s, code);
  for (const std::string& s : item.required_sounds) c.use(Kind::sound_group, s, code);
  for (const std::string& a : director::replace_locale(item.required_textures, "en"))
    c.use(Kind::atlas, a, code);
}

}  // namespace

void read_challenge_views(Checker& c, const Sources& src) {
  const std::string views = src.source_dir + "/" + VH_PATH_GAME_TARGET + "/data/zui_templates/";
  // The rule grid and its pickers, each in both modes at the narrowest and the widest phone.
  std::vector<Value> contexts;
  // Two modes and two widths make four contexts for each template, so branches on editing and on
  // the width are both taken.
  for (bool edit : {true, false})
    for (double sw : {480.0, 692.8}) {
      Value ctx = Value::table();
      ctx.set("edit", edit);
      ctx.set("sw", sw);
      ctx.set("sh", 320.0);
      contexts.push_back(ctx);
    }
  // A picker's name and caption are text keys too.
  std::function<void(const Value&, const std::string&)> picker_keys =
      [&](const Value& node, const std::string& where) {
        // Picks up two fields that text_keys does not know, and then goes on into each child. The
        // node itself needs no particular class; holding one of the fields as text is enough.
        if (!node.is_table()) return;
        for (const char* k : {"name_key", "caption_key"})
          if (node[k].is_string())
            c.use(Kind::translation_key, node[k].as_string(), where + " " + k);
        node.as_table()->for_each([&](const Value&, const Value& v) { picker_keys(v, where); });
      };
  for (const char* t :
       {"challenge_item_contents", "challenge_editor_view", "spinner_challenge_editor",
        "spinner_challenge_editor_count", "spinner_challenge_editor_hero",
        "spinner_challenge_editor_level", "spinner_challenge_editor_tower"}) {
    const std::string file = views + t + std::string(level_files::EXT);
    const std::string shown_file = shown(file, src);
    const std::optional<std::string> text_read = platform::fs::read_real(file);
    if (!text_read) {
      c.use(Kind::translation_key, std::string("(the view template ") + t + ")", shown_file);
      continue;
    }
    const std::string& text = *text_read;
    views_with_contexts(c, text, file, contexts, [&](const Value& ctx) {
      return fmt::sprintf("%s (%s, sw %.1f)", shown_file, ctx["edit"].truthy() ? "edit" : "display",
                          ctx["sw"].number_or(0));
    });
    try {
      // Evaluated again for the picker keys alone. Names that both readings find at the same place
      // are joined when resolve removes the repeats.
      auto program = zframe::zui_expr::compile(text, file);
      for (const Value& ctx : contexts) {
        zframe::zui_expr::Env env{ctx, [](const std::string& key) { return key; }};
        picker_keys(zframe::zui_expr::run(program, env).value, shown_file);
      }
    } catch (const zframe::zui_expr::TemplateError&) {
      // Reported by the reading above.
    }
  }
}

namespace {

// The level editor's window: its template reads, with its texts, pictures and classes.
void read_editor_view(Checker& c, const Sources& src) {
  // The editor's template is read from the folder shared by the games, not from this game's own.
  // It gets an empty context, so it has to evaluate without any outside values.
  const std::string file = src.source_dir + "/" + VH_PATH_ALL_TARGET + "/data/zui_templates/" +
                           game_editor::EditorGui::TEMPLATE + std::string(level_files::EXT);
  const std::string shown_file = shown(file, src);
  const std::optional<std::string> text = platform::fs::read_real(file);
  if (!text) {
    c.use(Kind::translation_key, "(the level editor's view template)", shown_file);
    return;
  }
  views_with_contexts(c, *text, file, {Value::table()}, [&](const Value&) { return shown_file; });
}

}  // namespace

// The screens are built as temporaries only for their lists of required sounds and atlases. A
// further front-end screen is checked once it has a call here with the names its code builds.
void read_front_end_views(Checker& c, const Sources& src) {
  read_screen_views(c, src, "screen_slots", screen_slots::ScreenSlots(),
                    screen_slots::built_names());
  read_screen_views(c, src, "screen_consent", screen_consent::ScreenConsent(),
                    screen_consent::built_names());
  read_screen_views(c, src, "screen_consent_simple", screen_consent_simple::ScreenConsentSimple(),
                    screen_consent_simple::built_names());
  read_editor_view(c, src);
}

// Looks for creep and creep_aux in tables at any depth and does not rely on the layout of waves,
// groups and spawns. The campaign's tables, the endless ones and extra lists can all go through
// it. A report gives the row's line and the path down to the field.
void read_wave_table(Checker& c, const Value& table, const std::string& file) {
  std::function<void(const Value&, const std::string&)> rows = [&](const Value& v,
                                                                   const std::string& path) {
    if (!v.is_table()) return;
    for (const char* f : {"creep", "creep_aux"}) {
      if (v[f].is_string()) {
        c.use(Kind::template_name, v[f].as_string(), at(v, file, child_path(path, Value(f))));
      }
    }
    v.as_table()->for_each([&](const Value& k, const Value& sub) {
      if (sub.is_table()) rows(sub, child_path(path, k));
    });
  };
  rows(table, "");
}

namespace {

// A stage data file: the templates of its entity rows (with the pictures their properties
// give), the towers it locks, the sound groups and atlases it requires.
void read_stage_data(Checker& c, EntityDb& db, const Value& data, const std::string& file) {
  // Walks the whole file, so the fields are found both at the top and inside nested rows. The
  // lists may also be written as a single text, which texts_of accepts.
  std::function<void(const Value&, const std::string&)> visit = [&](const Value& v,
                                                                    const std::string& path) {
    if (!v.is_table()) return;
    for (const std::string& s : texts_of(v["required_sounds"])) {
      c.use(Kind::sound_group, s, at(v, file, child_path(path, Value("required_sounds"))));
    }
    for (const std::string& s : texts_of(v["required_textures"])) {
      c.use(Kind::atlas, s, at(v, file, child_path(path, Value("required_textures"))));
    }
    for (const std::string& s : texts_of(v["locked_towers"])) {
      c.use(Kind::template_name, s, at(v, file, child_path(path, Value("locked_towers"))));
    }
    if (v["template"].is_string()) {
      const std::string name = v["template"].as_string();
      const std::string where = at(v, file, child_path(path, Value("template")));
      c.use(Kind::template_name, name, where);
      // The row's properties over a copy of its template: what it draws.
      if (auto t = db.entities.find(name); t != db.entities.end() && t->second) {
        // The template's own pictures were recorded by read_templates, so a row matters here only
        // if it changes the drawing. Just the keys that start with "render." are applied, and
        // pictures_of runs when at least one of them could be set. Its reports then point to the
        // stage's row.
        Entity e = *t->second;
        bool drawn = false;
        v.as_table()->for_each([&](const Value& k, const Value& val) {
          if (!k.is_string() || k.as_string().rfind("render.", 0) != 0) return;
          drawn |= refl::set(refl::cursor(&e), k.as_string(), val, nullptr);
        });
        if (drawn) pictures_of(c, e, where);
      }
    }
    v.as_table()->for_each([&](const Value& k, const Value& sub) {
      if (sub.is_table()) visit(sub, child_path(path, k));
    });
  };
  visit(data, "");
}

// The stages the world map offers: its campaign flags and its endless flags, by stage name.
struct MapStages {
  std::set<std::string> campaign, endless;
};

// Evaluates the map with its first context only and collects the flags it places. The result is
// empty when the map cannot be read, has no contexts or does not evaluate; the stage check then
// goes by the files and modules alone.
MapStages map_stages(const Sources& src) {
  MapStages out;
  const std::string file = src.source_dir + "/" + VH_PATH_GAME_TARGET +
                           "/data/zui_templates/screen_map" + std::string(level_files::EXT);
  const std::optional<std::string> text = platform::fs::read_real(file);
  const MapNames names = built_names(game_module().campaign_rules());
  if (!text || names.template_contexts.empty()) return out;  // said by the map's own reader
  std::function<void(const Value&)> visit = [&](const Value& node) {
    if (!node.is_table()) return;
    const std::string cls = node["class"].string_or("");
    if ((cls == "LevelFlagView" || cls == "EndlessLevelFlagView") &&
        node["level_idx"].is_integer()) {
      // The flag's number is padded to two digits, so 7 becomes "level07", the form that stage
      // files and stage modules use.
      const std::string stage = fmt::sprintf("level%02d", node["level_idx"].int_or(0));
      (cls == "LevelFlagView" ? out.campaign : out.endless).insert(stage);
    }
    node.as_table()->for_each([&](const Value&, const Value& v) { visit(v); });
  };
  try {
    auto program = zframe::zui_expr::compile(*text, file);
    zframe::zui_expr::Env env{names.template_contexts.front(),
                              [](const std::string& key) { return key; }};
    visit(zframe::zui_expr::run(program, env).value);
  } catch (const zframe::zui_expr::TemplateError&) {
    // Said by the map's own reader.
  }
  return out;
}

}  // namespace

// Collects the stages first, then checks that each one has its files and reads them, and last
// reads all the wave tables. A folder that does not exist is passed over without a report.
void read_stage_dir(Checker& c, EntityDb& db, const std::string& dir, const Sources& src) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  std::set<std::string> stages, files;
  std::map<std::string, std::string> wave_tables;  // stem -> path
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != level_files::EXT) continue;
    const std::string stem = entry.path().stem().string();
    files.insert(stem);
    wave_tables[stem] = entry.path().string();
    c.define(Kind::stage_file, stem);
    size_t cut = stem.find('_');
    // The stage is what stands before the first underscore, so level01_paths and level01_grid both
    // give level01. One file is therefore enough to make the stage known and to ask for all its
    // others. A file without an underscore is defined but starts no stage.
    if (cut != std::string::npos) stages.insert(stem.substr(0, cut));
  }
  // The game's folder: its stages have modules and read the game's wave tables, every one of
  // which is checked, also those of stages whose files are still to come.
  const bool game_dir = !src.stage_dirs.empty() && dir == src.stage_dirs.front();
  // Every stage the world map offers is played from the game's folder: its files are there or
  // on the list of content still to come.
  const MapStages offered = game_dir ? map_stages(src) : MapStages{};
  // Only the game's folder gets these additions. A stage known just from a module or from the map
  // has its files asked for all the same, which is how one that was never started is noticed.
  if (game_dir) {
    for (const std::string& m : stage_modules::names()) stages.insert(m);
    stages.insert(offered.campaign.begin(), offered.campaign.end());
    stages.insert(offered.endless.begin(), offered.endless.end());
    for (const auto& entry : fs::directory_iterator(src.waves_dir, ec)) {
      const std::string stem = entry.path().stem().string();
      if (entry.path().extension() != level_files::EXT) continue;
      files.insert(stem);
      // Replaces the path when the stage folder held a table with the same stem, so each stem is
      // read once, from the waves folder.
      wave_tables[stem] = entry.path().string();
      c.define(Kind::stage_file, stem);
    }
  }
  const std::string shown_dir = shown(dir, src);
  for (const std::string& stage : stages) {
    const std::string where = "stage " + stage + " in " + shown_dir;
    // What the battle reads: paths, grid, locations from a data or a locations file, and the
    // campaign waves; an endless stage its data file and its endless generator instead.
    const bool endless = offered.endless.count(stage) > 0;
    for (const char* need : {"_paths", "_grid"}) c.use(Kind::stage_file, stage + need, where);
    if (endless) {
      c.use(Kind::stage_file, stage + "_data", where);
      c.use(Kind::stage_file, stage + "_waves_endless", where);
    } else {
      // Locations come from either of two files: the _loc file is asked for only when the stage
      // has no _data file. A campaign stage with neither is therefore reported for the missing
      // _loc.
      c.use(Kind::stage_file, stage + "_waves_campaign", where);
      if (!files.count(stage + "_data")) c.use(Kind::stage_file, stage + "_loc", where);
    }
    const std::string data_file = dir + "/" + stage + "_data.tbl";
    if (files.count(stage + "_data")) {
      level_utils::EvalResult d = level_utils::eval_file(data_file);
      if (d.data) read_stage_data(c, db, *d.data, shown(data_file, src));
    }
    // The battle's music: the game queues the stage's own.
    c.use(Kind::sound, fmt::sprintf("MusicBattlePrep_%02d", battle_request::stage_index(stage)),
          where + " (battle music)");
  }
  // Every wave table of every stage and mode, with its extra lists.
  for (const auto& [stem, path] : wave_tables) {
    // The stem tells a wave table: "level01_waves_campaign" and "level01_waves_endless" both hold
    // "_waves_", while the grid and path files do not.
    if (stem.find("_waves_") == std::string::npos) continue;
    level_files::ReadResult r = level_files::read(path);
    if (r.ok()) {
      read_wave_table(c, r.value, shown(path, src));
    } else {
      // The reader's error becomes part of the name, so the report shows the cause and the entry
      // does not match the stem that was defined for the same file.
      c.use(Kind::stage_file, stem + " (" + r.error + ")", shown(path, src));
    }
  }
}

// Registration has to come before the list is read, since class_names can only give the classes
// that are registered by then.
void read_view_classes(Checker& c) {
  view_classes::register_all();
  for (const std::string& name : zframe::zui::class_names()) c.define(Kind::view_class, name);
}

void read_screens(Checker& c, const std::string& screen_table, const Sources& src) {
  // The game's list of screens.
  screen_registry::register_all();
  for (const std::string& m : director::screen_names()) c.define(Kind::screen, m);
  // A release build registers no development screen; the screen table naming it is the same in
  // both.
  if constexpr (!DEBUG) {
    for (const screen_names::Entry& e : screen_names::LIST)
      if (e.development_only) c.define(Kind::screen, std::string(e.name));
  }
  const std::string file = shown(screen_table, src);
  std::optional<Value> t = zcore::read_data_file(screen_table);
  // Without the item_props rows there is nothing to compare, so one marker is recorded. The
  // screens registered above stay defined for other uses.
  if (!t || !t->get("item_props").is_table()) {
    c.use(Kind::screen, "(screen table)", file);
    return;
  }
  const Value& rows = t->get("item_props");
  // The table and the game's list of screen names hold the same screens: each row is on the
  // list, and each name on the list has its row.
  for (const screen_names::Entry& e : screen_names::LIST) {
    // Two kinds make the comparison work both ways. The list defines screen_name and uses
    // screen_row; each row below does the opposite. A screen in the list without a row misses as a
    // screen_row, and a row that is not in the list misses as a screen_name.
    const std::string name(e.name);
    c.define(Kind::screen_name, name);
    c.use(Kind::screen_row, name, "all/screen_names.h LIST");
  }
  rows.as_table()->for_each([&](const Value& k, const Value& row) {
    if (!k.is_string() || !row.is_table()) return;
    const std::string name = k.as_string();
    c.define(Kind::screen_row, name);
    c.use(Kind::screen_name, name, at(row, file, "item_props." + name));
    const std::string type = row["type"].string_or("");
    // A screen row names its module; the battle and the comics have modules of their own.
    const std::string module = type == "screen"  ? row["src"].string_or("")
                               : type == "game"  ? "game"
                               : type == "comic" ? "screen_comics"
                                                 : "";
    // A type other than the three above leaves the module empty, and then no module is asked for.
    if (!module.empty()) c.use(Kind::screen, module, at(row, file, "item_props." + name + ".src"));
    const std::string next = row["next"].string_or("");
    if (!next.empty()) c.use(Kind::screen_name, next, at(row, file, "item_props." + name + ".next"));
    // A next screen has to be in the list and also have a row. Without the row it is asked for as
    // a screen, which misses unless a module of that very name is registered.
    if (!next.empty() && !rows[next].is_table()) {
      c.use(Kind::screen, next, at(row, file, "item_props." + name + ".next"));
    }
  });
}

void read_comics(Checker& c, const Sources& src) {
  const std::string dir = src.source_dir + "/" + VH_PATH_GAME_TARGET + "/data/comics";
  // Captions are stored under a shared key, and the game's own text is found by adding an
  // underscore and the game's name in capitals. The suffix is added here because the script holds
  // only the first part.
  const std::string suffix = "_" + upper(std::string(VH_GAME));
  std::set<int> scripts;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() != ".csv" || stem.empty() ||
        stem.find_first_not_of("0123456789") != std::string::npos)
      continue;
    // Turning the stem into a number drops leading zeros, so the script 07 belongs to the atlas
    // "comic_7". The test above lets only digits through, which std::stoi needs in order not to
    // throw.
    const int number = std::stoi(stem);
    scripts.insert(number);
    const std::string file = shown(entry.path().string(), src);
    const screen_comics::Script s = screen_comics::read_script(
        platform::fs::read_real(entry.path().string()).value_or(std::string()));
    // A row the player skips is reported as a script that cannot be read whole.
    for (const std::string& p : s.problems)
      c.use(Kind::stage_file, "comic script " + stem + " (" + p + ")", file);
    if (s.page_ends.empty()) c.use(Kind::stage_file, "comic script " + stem + " (no page)", file);
    c.use(Kind::atlas, "comic_" + std::to_string(number), file);
    for (const screen_comics::SpriteScript& sp : s.sprites) {
      c.use(Kind::frame, sp.image, fmt::sprintf("%s:%d", file, sp.line));
      for (const screen_comics::Caption& cap : sp.captions)
        c.use(Kind::translation_key, cap.key + suffix, fmt::sprintf("%s:%d", file, cap.line));
    }
  }
  // Every comic atlas has its script ("comic_N": comic N).
  for (const std::string& a : c.names(Kind::atlas)) {
    // The prefix is six characters long, so a name of exactly six has no number and must be left
    // out before std::stoi sees an empty text. The loop reads the atlases defined so far, so
    // read_pictures has to run before this reader.
    if (a.rfind("comic_", 0) != 0 || a.size() == 6 ||
        a.find_first_not_of("0123456789", 6) != std::string::npos)
      continue;
    const int number = std::stoi(a.substr(6));
    if (!scripts.count(number))
      c.use(Kind::stage_file, fmt::sprintf("comic script %02d", number), "the atlas " + a);
  }
  for (const screen_credits::CreditsRow& row : screen_credits::credits_data()) {
    if (row.style == "image") c.use(Kind::frame, row.text, "the credits rows");
  }
}

// These names come from the settings and the code, not from a content table, so no other reader
// here would meet them.
void read_game_names(Checker& c) {
  c.use(Kind::template_name, GS().default_hero, "game settings default_hero");
  c.use(Kind::translation_key, "GAME_TITLE_" + upper(std::string(VH_GAME)), "the window title");
}

// The battle's debug spawn pages: every name on them is a template the keys spawn.
void read_debug_pages(Checker& c, const Sources& src) {
  const std::string file =
      src.source_dir + "/" + std::string(VH_GAME) + "/data/game_debug_data.tbl";
  // The file is evaluated in the environment that stage data uses, not as a plain table. If either
  // the reading or the extraction of the pages fails, the result is a single miss for the whole
  // file.
  const level_files::ReadResult r = level_files::read(file, &level_utils::stage_data_env());
  const std::optional<game_debug::SpawnPages> pages =
      r.ok() ? game_debug::read_spawn_pages(r.value, shown(file, src)) : std::nullopt;
  if (!pages) {
    c.use(Kind::stage_file, "(debug spawn pages)", shown(file, src));
    return;
  }
  // The report counts pages and places from 1, as the data's own lists do, while the vectors count
  // from 0.
  for (size_t i = 0; i < pages->enemy_pages.size(); ++i) {
    for (size_t k = 0; k < pages->enemy_pages[i].size(); ++k) {
      c.use(Kind::template_name, pages->enemy_pages[i][k],
            fmt::sprintf("%s enemy_pages[%d][%d]", shown(file, src), int(i + 1), int(k + 1)));
    }
  }
}

namespace {

// The tooltip texts of one type's items are translation keys the HUD shows. The texts of a type
// still waiting for its template come with that template: until then they are pending.
void menu_texts(Checker& c, const std::string& type, const std::vector<tower_menus::Entry>& levels,
                const std::string& file, bool waiting) {
  for (size_t l = 0; l < levels.size(); ++l) {
    for (const tower_menus::Item& it : levels[l]) {
      const std::string where =
          fmt::sprintf("%s:%d %s[%d] place %d ", file, it.line, type, int(l) + 1, it.place);
      // Texts without a key are skipped. The where text ends in a space so that the field can be
      // added straight after it.
      auto text = [&](const tower_menus::Text* t, const std::string& field) {
        if (!t || t->key.empty()) return;
        c.use(Kind::translation_key, t->key, where + field);
        // Only a key that is still undefined is made pending. Marking one that exists would make
        // resolve list it as stale and ask for it to be dropped from a file it was never in. The
        // strings must have been read by now.
        if (waiting && !c.defined(Kind::translation_key, t->key)) {
          c.pending(Kind::translation_key, t->key);
        }
      };
      for (const auto& [t, field] :
           {std::pair{&it.tt_title, "tt_title"}, std::pair{&it.tt_desc, "tt_desc"},
            std::pair{&it.tt_phrase, "tt_phrase"}}) {
        if (*t) text(&**t, field);
      }
      // List entries have a title and a description of their own, reported with a position from 1,
      // as in "tt_list[1].tt_title".
      for (size_t i = 0; i < it.tt_list.size(); ++i) {
        const std::string at = fmt::sprintf("tt_list[%d].", int(i) + 1);
        text(&it.tt_list[i].title, at + "tt_title");
        text(&it.tt_list[i].desc, at + "tt_desc");
      }
    }
  }
}

}  // namespace

MenuReport read_tower_menus(Checker& c, const EntityDb& db, const tower_menus::Table& table,
                            const std::string& file) {
  using tower_menus::Action;
  // Compares the menu table with the templates in both directions: each template needs an entry
  // for its level, and each entry needs a template of that level. Names that do not exist are
  // recorded in c, while requirements that are not met go to problems as finished lines.
  MenuReport r;
  std::map<std::string, std::vector<EntityPtr>> by_type;
  for (const auto& [name, t] : db.entities) {
    // An alias is the record of another name: each template is checked once.
    if (t && t->tower && t->tower->type && t->template_name == name) {
      by_type[*t->tower->type].push_back(t);
    }
  }
  auto defined = [&](const std::string& name) -> EntityPtr {
    auto it = db.entities.find(name);
    return it == db.entities.end() ? nullptr : it->second;
  };
  for (const auto& [type, levels] : table.types) {
    auto found = by_type.find(type);
    menu_texts(c, type, levels, file, found == by_type.end());
    if (found == by_type.end()) {
      // A type that no template has yet is a warning and not a problem. The rest of the loop is
      // skipped, since without templates there is nothing to hold its items against.
      r.waiting.push_back(type);
      continue;
    }
    for (const EntityPtr& t : found->second) {
      // A tower without a level counts as level 1. A template of level 4 in a type with three
      // entries is reported; a type whose entry list is empty is not held to this.
      const int level = t->tower->level.value_or(1);
      if (!levels.empty() && level > static_cast<int>(levels.size())) {
        r.problems.push_back(fmt::sprintf("%s %s: template %s has level %d, which has no entry",
                                          file, type, t->template_name, level));
      }
    }
    for (size_t l = 0; l < levels.size(); ++l) {
      const int level = static_cast<int>(l) + 1;
      std::vector<EntityPtr> own;
      for (const EntityPtr& t : found->second) {
        if (t->tower->level.value_or(1) == level) own.push_back(t);
      }
      if (own.empty()) {
        r.problems.push_back(
            fmt::sprintf("%s %s[%d]: no template of this type has this level", file, type, level));
        continue;
      }
      for (const tower_menus::Item& it : levels[l]) {
        const std::string where =
            fmt::sprintf("%s:%d %s[%d] place %d", file, it.line, type, level, it.place);
        // An item without an argument gets an empty one. If its action needs a name, the empty
        // text is looked up and reported like any other unknown name.
        const std::string arg = it.arg.value_or("");
        if (it.action == Action::upgrade || it.action == Action::unblock ||
            it.action == Action::buy_soldier) {
          c.use(Kind::template_name, arg, where + " action_arg");
        }
        if (it.action == Action::upgrade) {
          // A target that does not exist was recorded as a use just above, so only a defined one
          // is examined. A construction site must lead on to a defined template, and anything else
          // must itself be a tower.
          if (EntityPtr to = defined(arg)) {
            const BuildSite* site = to->get<BuildSite>();
            if (site && (!site->build_name || !defined(*site->build_name))) {
              r.problems.push_back(where + ": construction site " + arg + " builds no template");
            } else if (!site && !to->tower) {
              r.problems.push_back(where + ": " + arg + " is neither a tower nor a site");
            }
          }
        }
        if (it.action == Action::buy_soldier) {
          // An unknown soldier is passed over here for the same reason. A known one needs a price
          // above zero, so a price of 0 is reported just like a missing unit.
          if (EntityPtr s = defined(arg); s && (!s->unit || !(s->unit->price > 0))) {
            r.problems.push_back(where + ": soldier " + arg + " has no price");
          }
        }
        // Several templates can share a type and a level, and the same menu serves them all. Each
        // is therefore tested by itself, and its name is put in the report.
        for (const EntityPtr& t : own) {
          const std::string at = where + " (" + t->template_name + ")";
          auto need = [&](bool ok, const std::string& what) {
            if (!ok) r.problems.push_back(at + ": " + what);
          };
          switch (it.action) {
            case Action::upgrade_power:
              need(t->powers && t->powers->count(arg), "no power " + arg);
              break;
            case Action::rally:
              need(static_cast<bool>(t->barrack), "a rally point without a barrack");
              break;
            case Action::buy_soldier:
              need(static_cast<bool>(t->barrack), "soldiers bought without a barrack");
              break;
            case Action::point:
              need(static_cast<bool>(t->user_selection), "a point without a user selection");
              break;
            case Action::buy_attack: {
              // Attacks are numbered from 1 in the table, so number 2 is list[1]. A missing number
              // becomes 0 and fails the range test, which must come before the list is indexed.
              const int n = it.attack.value_or(0);
              const bool priced = t->attacks && n >= 1 &&
                                  n <= static_cast<int>(t->attacks->list.size()) &&
                                  t->attacks->list[size_t(n - 1)].price;
              // Two separate calls, so an item lacking both the price and the selection gives two
              // lines.
              need(priced, fmt::sprintf("attack %d has no price", n));
              need(static_cast<bool>(t->user_selection),
                   "an attack bought without a user selection");
              break;
            }
            default:
              break;
          }
        }
      }
    }
  }
  return r;
}

// Asks for titles only for templates that some content uses, because a template that nothing
// places is never shown in the info bar. It relies on the uses the other readers recorded, so a
// use added after this call is not covered.
void read_info_names(Checker& c, const EntityDb& db) {
  auto find = [&](const std::string& name) -> EntityPtr {
    auto it = db.entities.find(name);
    return it == db.entities.end() ? nullptr : it->second;
  };
  // What the content places in a battle, with the towers its construction sites become.
  std::set<std::string> placed = c.used(Kind::template_name);
  // Loops over a copy, because the towers found are added to the set itself. It takes one step,
  // from a construction site to what it builds; a tower added here is not followed any further.
  for (const std::string& name : std::set<std::string>(placed)) {
    if (EntityPtr t = find(name))
      if (const BuildSite* site = t->get<BuildSite>(); site && site->build_name)
        placed.insert(*site->build_name);
  }
  for (const std::string& name : placed) {
    const EntityPtr t = find(name);
    if (!t || !t->info || !t->info->fn) continue;
    const std::string where = "template " + name + " (the info bar's title)";
    const Info& info = *t->info;
    if (info.random_name_format) {
      // A soldier named at random: one of the numbered names of its format.
      std::string format = *info.random_name_format;
      // Removes every "_NAME" from the format, since the ending is put back after the number.
      // "GUARD_%i_NAME" with a count of 3 becomes "GUARD_%i" and asks for GUARD_1_NAME,
      // GUARD_2_NAME and GUARD_3_NAME.
      for (size_t at = format.find("_NAME"); at != std::string::npos; at = format.find("_NAME")) {
        format.erase(at, 5);
      }
      // At least one name is asked for, even when the count is absent or zero.
      for (int n = 1; n <= std::max(1, info.random_name_count.value_or(1)); ++n) {
        std::string key = format;
        for (const char* ph : {"%i", "%d"}) {
          if (const size_t at = key.find(ph); at != std::string::npos) {
            key.replace(at, 2, std::to_string(n));
            break;
          }
        }
        c.use(Kind::translation_key, key + "_NAME", where);
      }
      continue;
    }
    // Without a key of its own the template's name in capitals is used, so "footman" needs the
    // text FOOTMAN_NAME.
    c.use(Kind::translation_key, info.i18n_key ? *info.i18n_key + "_NAME" : upper(name) + "_NAME",
          where);
  }
}

// Returns finished lines instead of recording uses, since the pictures may well exist and still be
// the wrong ones. Rows whose page is not the enemy page are passed over, as are rows whose enemy
// has no template yet.
std::vector<std::string> read_enemy_notifications(const EntityDb& db, const Value& notes,
                                                  const std::string& file) {
  std::vector<std::string> problems;
  if (!notes.is_table()) return problems;
  std::map<std::string, std::pair<std::string, std::string>> icons;  // icon -> row, picture
  notes.as_table()->for_each([&](const Value& id, const Value& rec) {
    if (!id.is_string() || !rec.is_table() || rec["template"] != Value("enemy")) return;
    auto it = db.entities.find(id.as_string());
    if (it == db.entities.end() || !it->second) return;  // its enemy is not built yet
    const std::string where = at(rec, file, "notifications." + id.as_string());
    const Entity& e = *it->second;
    const std::string image = rec["image"].string_or("");
    // One queued icon stands for one picture: a hatchling's row shows its parent's picture
    // and icon, never another enemy's icon.
    if (const std::string icon = rec["icon"].string_or(""); !icon.empty()) {
      // The first row with an icon is kept and later ones are measured against it. If one row
      // pairs icon "a" with picture "p1", a second row with "a" and "p1" passes, and a third with
      // "a" and "p2" is reported along with the first row's place.
      auto [first, added] = icons.try_emplace(icon, std::pair{where, image});
      if (!added && first->second.second != image)
        problems.push_back(fmt::sprintf("%s: icon %s, the icon of %s (%s), with the picture %s",
                                        where, icon, first->second.first,
                                        first->second.second, image));
    }
    // A creep the encyclopedia does not show (a spider's hatchling, a rider's bird) has no
    // portrait of its own; its row shows its parent's.
    if (!e.info || !e.info->enc_icon) return;
    // The expected picture is worked out from the enemy's enc_icon, the same number the
    // encyclopedia goes by, so the notification and the encyclopedia page show the same portrait.
    const std::string want = encyclopedia::enemy_portrait_image(*e.info->enc_icon);
    if (image != want) {
      problems.push_back(fmt::sprintf("%s: image %s, not the enemy's portrait %s (enc_icon %d)",
                                      where, image.empty() ? "(none)" : image, want,
                                      *e.info->enc_icon));
    }
  });
  std::sort(problems.begin(), problems.end());
  return problems;
}

// The one place that fixes the order of the readers. The early calls define templates, view
// classes, pictures and strings; read_hud_texts, read_comics and the menu reader look at those
// definitions while they run, so moving them up would change their results.
void check_all(Checker& c, EntityDb& db, const Sources& src, MenuReport* menus,
               std::vector<std::string>* notifications) {
  const std::string game(VH_GAME);
  load_every_template(db);
  read_templates(c, db);
  read_scripts(c);
  read_view_classes(c);
  read_sounds(c, src.assets_dir + "/" + game + "-phone/sounds");
  read_pictures(c, src.assets_dir + "/" + game + "-phone/images/iphonehd",
                src.assets_dir + "/" + game + "/data/game_animations.tbl");
  read_strings(c, src.source_dir);
  read_hud_texts(c, src);
  read_map_views(c, src);
  read_challenge_views(c, src);
  // The encyclopedia is evaluated with the contexts of the map screen, so its layouts are checked
  // at the same widths and with the same options.
  read_encyclopedia(c, db, src, built_names(game_module().campaign_rules()).template_contexts);
  read_front_end_views(c, src);
  for (const std::string& d : src.stage_dirs) read_stage_dir(c, db, d, src);
  read_screens(c, src.source_dir + "/" + game + "-phone/data/screens.tbl", src);
  read_comics(c, src);
  read_game_names(c);
  read_debug_pages(c, src);
  const std::string menu_file = src.source_dir + "/" + game + "/data/tower_menus_data.tbl";
  std::optional<Value> menu_data = zcore::read_data_file(menu_file);
  // A missing table is recorded once, and an empty one takes its place below, so the remaining
  // checks still run.
  if (!menu_data) c.use(Kind::stage_file, "(tower menu table)", shown(menu_file, src));
  MenuReport r = read_tower_menus(
      c, db, tower_menus::read(menu_data.value_or(Value::table()), shown(menu_file, src)),
      shown(menu_file, src));
  const std::string hud_file = src.source_dir + "/" + game + "-phone/data/game_gui_data.tbl";
  const std::optional<Value> hud_data = zcore::read_data_file(hud_file);
  std::vector<std::string> rows = read_enemy_notifications(
      db, hud_data ? hud_data->get("notifications") : Value(), shown(hud_file, src));
  // Last: what every other reader found placed in a battle.
  read_info_names(c, db);
  // Both outputs may be null, for a caller that wants only the names. They are filled at the very
  // end, after all the readers have run.
  if (menus) *menus = std::move(r);
  if (notifications) *notifications = std::move(rows);
}

}  // namespace content_check
