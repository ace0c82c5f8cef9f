/*
 * Backs a set of console commands with plain functions that return text, a count or a view, and
 * binds them to their names in register_commands. A command checks its arguments and the global
 * battle screen, calls one of the functions and turns a missing result into words such as "nil",
 * "no battle" or a usage line. The battle functions reach entities through the screen's battle
 * store, which may be null, and change them in place. Component and property dumps go through the
 * reflection tables of Entity. Two counters outlive the calls, so the notification and achievement
 * commands can step through their lists.
 */
#include "all/editor/debug_tools.h"

#include <fmt/printf.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "all-phone/hud/game_gui.h"
#include "all-phone/map/screen_map.h"
#include "all/achievements.h"
#include "all/components/all.h"
#include "all/director.h"
#include "all/editor/debug_view_editor.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/game_debug.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/window_screen.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/dump.h"
#include "platform/console.h"
#include "platform/crash_trace.h"
#include "platform/event.h"

namespace debug_tools {

namespace {

// The flags' names by bit; bit 4 has none.
constexpr std::array<const char*, 32> kFlagNames = {
    "F_BLOCK",          "F_RANGED",      "F_MOD",           "F_AREA",     nullptr,
    "F_HERO",           "F_BOSS",        "F_FLYING",        "F_CLIFF",    "F_WATER",
    "F_FRIEND",         "F_ENEMY",       "F_CUSTOM",        "F_LETHAL",   "F_LAVA_BURN",
    "F_CANNIBALIZE",    "F_BLOOD",       "F_DRILL_DRIDER",  "F_EAT",      "F_INSTAKILL",
    "F_POISON",         "F_POLYMORPH",   "F_STUN",          "F_TELEPORT", "F_TWISTER_RAGGIFY",
    "F_SKELETON",       "F_NET",         "F_DISINTEGRATED", "F_FREEZE",   "F_ZOMBIE_SERVANT",
    "F_LYCAN_DARK_ELF", "F_SPELLCASTER",
};

// The towers `build` orders in turn.
constexpr std::array<const char*, 8> kBuildList = {
    "tower_totem",  "tower_crossbow", "tower_assassin", "tower_templar",
    "tower_dwaarp", "tower_mech",     "tower_archmage", "tower_necromancer",
};

// Handed out by reference so next_notification can both set and advance it. The value lasts as
// long as the program, so a new battle goes on from where the last one stopped.
int& notification_counter() {
  static int n = 1;
  return n;
}
// Kept apart from the notification counter, so stepping through one list does not move the other.
int& achievement_counter() {
  static int n = 1;
  return n;
}

// Null while the screen has no store; the functions below test for that before they touch an
// entity.
Store* battle(Game& g) {
  return g.battle_store.get();
}

// The battle's entity with that id, or nullptr.
Entity* battle_entity(Game& g, int id) {
  Store* s = battle(g);
  if (!s) return nullptr;
  auto it = s->entities.find(id);
  return it == s->entities.end() ? nullptr : it->second.get();
}

// Ends with a line break, so the listing functions can join these lines as they are.
std::string entity_line(const Entity& e) {
  return fmt::sprintf("(%d) %s\n", e.id, e.template_name);
}

// Reads a whole argument as a number. Base 0 lets the prefix choose: "0x10" is 16 and "010" is 8.
// The range runs from the lowest signed to the highest unsigned 32-bit value, so a flag word with
// bit 31 set is accepted: "0xFFFFFFFF" comes back as -1, and a cast to uint32_t restores the bits.
std::optional<int> read_int(const std::string& s) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 0);
  // An empty text leaves end at its closing zero, just as a full read does, so it needs its own
  // test. Text after the digits, as in "12x", is refused.
  if (s.empty() || *end) return std::nullopt;
  // A number too long for long long is clamped by strtoll to its limit, which also falls outside
  // this range.
  if (v < INT32_MIN || v > UINT32_MAX) return std::nullopt;
  return int(v);
}

}  // namespace

// For v = 5 the names are F_BLOCK and F_MOD, and the bits end in "0101 ".
FlagDump dump_flags(uint32_t v) {
  FlagDump out;
  for (int bit = 0; bit < 32; ++bit) {
    // A set bit without a name is left out of the names and shows in the bits only.
    if ((v >> bit & 1u) && kFlagNames[size_t(bit)]) out.names.emplace_back(kFlagNames[size_t(bit)]);
  }
  for (int bit = 31; bit >= 0; --bit) {
    out.bits += (v >> bit & 1u) ? '1' : '0';
    // A blank follows bits 28, 24 and so on down to 0, so the text is 40 characters long with a
    // blank at its end.
    if (bit % 4 == 0) out.bits += ' ';
  }
  return out;
}

std::string hex_dump(std::string_view text, int first, std::optional<int> last) {
  const int size = int(text.size());
  // Without last the dump runs to the end of the text, and a last beyond the end is cut back to
  // it.
  const int to = std::min(last.value_or(size), size);
  first = std::max(first, 1);
  // Covers an empty text, where to is 0 and first at least 1, and a first that lies past the end
  // or past last.
  if (to < first) return "";
  std::string out;
  // Byte numbers start at 1 and lines at 0. Bytes 17 to 20 give 16 / 16 = 1 and 19 / 16 = 1, so
  // one line is printed, with offset 00000010. Lines are printed whole, even when first or last
  // falls inside one.
  const int from_line = (first - 1) / 16, to_line = (to - 1) / 16;
  for (int line = from_line; line <= to_line; ++line) {
    const int base = line * 16;
    out += fmt::sprintf("%08X  ", base);
    std::string chars;
    for (int i = 0; i < 16; ++i) {
      const int at = base + i;
      if (at < size) {
        // Taken as unsigned, so a byte from 80 up prints as two digits and is not mistaken for a
        // control code by the test below.
        const auto c = static_cast<unsigned char>(text[size_t(at)]);
        out += fmt::sprintf("%02X ", c);
        chars += (c < 32 || c == 127) ? '.' : char(c);
      } else {
        // Three blanks stand in for a missing byte, which keeps the character column of a short
        // last line in place.
        out += "   ";
      }
      if (i == 7 || i == 15) out += ' ';
    }
    out += chars + "\n";
  }
  return out;
}

std::optional<std::string> list_folder(const std::string& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  if (ec) return std::nullopt;
  // The directory iterator skips these two names, so they are put in by hand and then sorted with
  // the rest.
  std::vector<std::string> names = {".", ".."};
  for (const auto& entry : it) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  // On some platforms a folder opens as a stream without an error, so it is tested for separately.
  if (!in || std::filesystem::is_directory(path, ec)) return "file could not be found";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The source is read whole into memory before anything is written, so both names may be the same
// file.
std::string copy_file(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(from, ec)) return "cannot read " + from;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return "cannot read " + from;
  // Beside the destination, the temporary file is on the same file system, which a rename needs.
  // The process id keeps two running programs from writing to the same temporary name.
  const std::string tmp = to + fmt::sprintf(".tmp%d", int(::getpid()));
  {
    // The stream lives in its own block so that it is closed before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + to;
    out << content.str();
    // Pushes the buffered bytes out now, so that a full disk shows in the test below, while the
    // destination is still untouched.
    out.flush();
    if (!out) {
      out.close();
      std::filesystem::remove(tmp, ec);
      return "cannot write " + to;
    }
  }
  // Up to here only the temporary file has changed; this one step puts the finished copy in place
  // of an old destination.
  std::filesystem::rename(tmp, to, ec);
  if (ec) {
    // A second error code, because the clean-up would overwrite ec, whose message is still needed
    // for the answer.
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return "cannot write " + to + ": " + ec.message();
  }
  return "";
}

// Walks the chain backwards: "a", "b" gives "b" on the first line and "a" on the second.
std::string trace_routines(const std::vector<std::string>& chain) {
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += *it + "\n";
  return out;
}

std::string trace_current() {
  std::string out = "-- " + std::string(44, '+') + "\n";
  for (const std::string& f : platform::crash_trace::current_frames(1)) out += f + "\n";
  return out;
}

std::vector<std::string> notification_ids() {
  std::vector<std::string> ids;
  const zcore::Value& table = game_gui::data().notifications;
  if (!table.is_table()) return ids;
  for (const zcore::Value& k : table.as_table()->keys()) {
    // Keys that are not text are passed over, since a page is asked for by its text id.
    if (k.is_string()) ids.push_back(k.as_string());
  }
  // The sorted order gives a page its number in next_notification, so adding an id shifts the
  // numbers of those after it.
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string next_notification(Game& g, std::optional<int> number) {
  return next_notification(g, notification_ids(), number);
}

std::string next_notification(Game& g, const std::vector<std::string>& ids,
                              std::optional<int> number) {
  // An open page is closed even when the counter turns out to be past the end and no new page
  // follows.
  if (auto* gui = dynamic_cast<game_gui::GameGui*>(g.game_gui.get()))
    gui->close_notification_page();
  int& n = notification_counter();
  if (number) n = *number;
  // With three ids, a counter of 4 gives "" and goes back to 1, so the next call starts over. A
  // number given as 0 or less ends the same way, as does an empty list.
  if (n < 1 || n > int(ids.size())) {
    n = 1;
    return "";
  }
  const std::string& id = ids[size_t(n - 1)];
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), id, true);
  // The text holds the number just shown and the counter moves on after it: at 2 the answer starts
  // with "(2)" and the counter becomes 3.
  return fmt::sprintf("(%d) %s", n++, id);
}

std::string next_achievement(std::optional<int> number) {
  int& n = achievement_counter();
  if (number) n = *number;
  const std::vector<AchievementRow>& rows = achievements.rows();
  // The same wrap as for the notifications: one call past the end gives "" and the call after it
  // starts at the first row.
  if (n < 1 || n > int(rows.size())) {
    n = 1;
    return "";
  }
  // A copy of the name, which both the signal and the answer use after the counter has moved on.
  const std::string name = rows[size_t(n - 1)].name;
  ++n;
  signals::emit(SGN_GOT_ACHIEVEMENT, name);
  return name;
}

// Only writes the orders into the entities; no tower is replaced here. Without a battle it gives
// 0, the same as for a battle without holders.
int build_all(Game& g, const std::optional<std::string>& tpl) {
  Store* s = battle(g);
  if (!s) return 0;
  int holders = 0;
  for_each_entity(s, [&](const EntityPtr& e) {
    if (e->tower_holder && e->tower) {
      // The count of holders so far picks the tower: the first takes entry 0, and the ninth takes
      // 8 % 8 = 0 again, tower_totem. A given template goes to them all.
      e->tower->upgrade_to =
          tpl ? *tpl : std::string(kBuildList[size_t(holders) % kBuildList.size()]);
      ++holders;
    }
    // Apart from the holder test, so that standing towers get their powers too. A power already at
    // level 1 or above keeps its level.
    if (e->tower && e->powers) {
      for (auto& [name, p] : *e->powers) {
        if (p.level == 0) {
          // The power goes straight to its top level, and changed marks it as altered.
          p.level = p.max_level;
          p.changed = true;
        }
      }
    }
  });
  return holders;
}

void defeat(Game& g) {
  if (Store* s = battle(g)) {
    s->lives = 0;
    // An outcome already set is dropped, so a battle that was decided before is open again for the
    // level check.
    s->game_outcome.reset();
  }
}

// Works in passes over the entities: holders, defend points and soldier sprites, then the hero,
// then towers and soldiers. Nothing here puts the positions back.
void prepare_screenshot(Game& g) {
  Store* s = battle(g);
  if (!s) return;
  signals::emit(SGN_HIDE_GUI, false);
  // Shifts x only and leaves y; an entity without a position is passed over.
  auto move_x = [](Entity& e, double x) {
    if (e.pos) e.pos->x = x;
  };
  for_each_entity(s, [&](const EntityPtr& e) {
    if (e->tower_holder || e->template_name == "decal_defend_point") move_x(*e, 10000);
    // Hides the first sprite alone; a soldier without sprites must be skipped, as there is no
    // entry 0 to write to.
    if (e->soldier && e->render && !e->render->sprites.empty()) e->render->sprites[0].hidden = true;
  });
  // A battle may have no hero. His rally point, when he has one, is moved along with him.
  if (const EntityPtr& hero = s->main_hero) {
    move_x(*hero, -1000);
    if (hero->nav_rally) hero->nav_rally->pos.x = -1000;
  }
  for_each_entity(s, [&](const EntityPtr& e) {
    // Holders have a tower component as well, but the first pass has moved them already.
    if ((e->tower && !e->tower_holder) || e->soldier) move_x(*e, 10000);
  });
}

std::string entities_of_template(Game& g, const std::string& tpl) {
  std::string out;
  if (Store* s = battle(g)) {
    for_each_entity(s, [&](const EntityPtr& e) {
      if (e->template_name == tpl) out += entity_line(*e);
    });
  }
  return out;
}

std::string entities_with_component(Game& g, const std::string& component) {
  std::string out;
  if (Store* s = battle(g)) {
    for_each_entity(s, [&](const EntityPtr& e) {
      if (has_component(*e, component)) out += entity_line(*e);
    });
  }
  return out;
}

// Without a component name the whole entity is read through its reflection table. With one, the
// component must be present before its field is read by name.
std::optional<std::string> entity_dump(Game& g, int id,
                                       const std::optional<std::string>& component) {
  Entity* found = battle_entity(g, id);
  if (!found) return std::nullopt;
  Entity& e = *found;
  if (!component) return zcore::getfulldump(refl::ops_of<Entity>()->get(&e));
  if (!has_component(e, *component)) return std::nullopt;
  std::optional<zcore::Value> v = refl::get(refl::Cursor{&e, refl::ops_of<Entity>()}, *component);
  if (!v) return std::nullopt;
  // A component may be held as a plain value instead of a table; it is then printed as it is, with
  // a line break.
  return v->is_table() ? zcore::getfulldump(*v) : zcore::rawtostring(*v) + "\n";
}

std::string dump_named(Game* g, const std::string& what, bool full) {
  std::optional<zcore::Value> v;
  const size_t dot = what.find('.');
  // The part before the first dot decides: "12.render.sprites[1]" gives id 12 and the path
  // "render.sprites[1]". Without a dot the whole text is tried. A file whose name starts with a
  // number and a dot, or is just a number, is therefore taken as an entity.
  const std::optional<int> id = read_int(what.substr(0, dot));
  if (id) {
    // The screen may be null here, because a data file can be dumped without a battle; only an id
    // needs one.
    if (!g || !battle(*g)) return "no battle";
    Entity* e = battle_entity(*g, *id);
    if (!e) return "nil";
    refl::Cursor root{e, refl::ops_of<Entity>()};
    std::string err;
    // Without a dot the entity itself is the value; with one, the rest of the text is followed as
    // a property path and err takes the reason when it leads nowhere.
    v = dot == std::string::npos ? root.ops->get(root.ptr)
                                 : refl::get(root, what.substr(dot + 1), &err);
    if (!v) return "error: " + err;
  } else {
    std::error_code ec;
    // Turns away folders and missing names before the reader is called.
    if (!std::filesystem::is_regular_file(what, ec)) return "file could not be found";
    std::string err;
    v = zcore::read_data_file(what, nullptr, &err);
    if (!v) return "error: " + err;
  }
  // A path may end on a plain value, which has no levels to dump, so full makes no difference to
  // it.
  if (!v->is_table()) return zcore::rawtostring(*v);
  return full ? zcore::getfulldump(*v) : zcore::getdump(*v);
}

// The kind of the active screen is found by casts, tried in turn. A battle answers from its HUD
// alone: when that is missing or of another type, the result is null and the other kinds are not
// tried.
zframe::zui::ZView* find_view(const std::string& id) {
  director::Director* d = director::get();
  director::Item* item = d ? d->active_item.get() : nullptr;
  if (!item) return nullptr;
  if (auto* battle = dynamic_cast<Game*>(item)) {
    auto* gui = dynamic_cast<game_gui::GameGui*>(battle->game_gui.get());
    return gui ? gui->view(id) : nullptr;
  }
  if (auto* screen = dynamic_cast<screen_utils::WindowScreen*>(item)) return screen->view(id);
  if (auto* map = dynamic_cast<ScreenMap*>(item)) return map->find_view(id);
  return nullptr;
}

std::string view_tree(zframe::zui::ZView& view, const std::string& pad, std::optional<int> index) {
  std::string out = pad + "(" + (index ? std::to_string(*index) : std::string()) + ") " +
                    view.class_name() + (view.id.empty() ? "" : " " + view.id) +
                    fmt::sprintf(" pos=(%g,%g) size=(%g,%g)%s\n", view.pos.x, view.pos.y,
                                 view.size.x, view.size.y, view.hidden ? " hidden" : "");
  // The count starts again under each parent, so two views may show the same number; the indent
  // tells them apart.
  int i = 0;
  for (zframe::zui::ZView* child : view.child_views()) out += view_tree(*child, pad + "  ", ++i);
  return out;
}

void register_commands() {
  // Leaves before the first registration when DEBUG is false. The code below must still compile in
  // that case, as this is not a template.
  if constexpr (!DEBUG) return;
  namespace c = platform::console;
  using Args = std::vector<std::string>;
  // The commands copy this helper into themselves, since they run long after this function has
  // returned; a capture by reference would dangle.
  auto no_battle = [] { return std::string("no battle"); };
  // A missing argument and one that is no number both give nothing, so "nn abc" acts like plain
  // "nn".
  auto optional_number = [](const Args& a) -> std::optional<int> {
    return a.empty() ? std::nullopt : read_int(a[0]);
  };
  c::register_command("dump_flags", "dump_flags N: the flag names set in N and its 32 bits",
                      [](const Args& a) {
                        const std::optional<int> v = a.size() == 1 ? read_int(a[0]) : std::nullopt;
                        if (!v) return std::string("usage: dump_flags N");
                        // The cast brings back the unsigned word: 0x80000000 was read as a
                        // negative int, and bit 31 is set again here.
                        const FlagDump d = dump_flags(uint32_t(*v));
                        std::string names;
                        for (const std::string& n : d.names)
                          names += (names.empty() ? "" : " ") + n;
                        return "{" + names + "} " + d.bits;
                      });
  c::register_command(
      "hex_dump", "hex_dump TEXT [FIRST [LAST]]: the text's bytes in lines of 16",
      [](const Args& a) {
        if (a.empty()) return std::string("usage: hex_dump TEXT [FIRST [LAST]]");
        const std::optional<int> first = a.size() > 1 ? read_int(a[1]) : std::optional<int>(1);
        const std::optional<int> last = a.size() > 2 ? read_int(a[2]) : std::nullopt;
        // A last that was given but cannot be read has to be caught here, as hex_dump would take
        // the empty value for "to the end".
        if (!first || (a.size() > 2 && !last))
          return std::string("usage: hex_dump TEXT [FIRST [LAST]]");
        return hex_dump(a[0], *first, last);
      });
  c::register_command("ls", "ls FOLDER: the folder's entries, sorted", [](const Args& a) {
    if (a.size() != 1) return std::string("usage: ls FOLDER");
    return list_folder(a[0]).value_or("folder could not be read");
  });
  c::register_command("cat", "cat FILE: the file's whole text", [](const Args& a) {
    return a.size() == 1 ? read_file(a[0]) : std::string("usage: cat FILE");
  });
  c::register_command("copy_file", "copy_file FROM TO: copies a file whole (never a partial one)",
                      [](const Args& a) {
                        if (a.size() != 2) return std::string("usage: copy_file FROM TO");
                        const std::string error = copy_file(a[0], a[1]);
                        return error.empty() ? std::string("ok") : "error: " + error;
                      });
  c::register_command(
      "get_local",
      "get_local NAME [OFFSET]: not found (compiled code keeps no locals a console could read)",
      [](const Args&) { return std::string("not found"); });
  c::register_command("sk", "sk KEY...: one key press per name, to the active screen",
                      [](const Args& a) {
                        if (a.empty()) return std::string("usage: sk KEY...");
                        // A press is followed by its release for each name, so "sk a b" pushes
                        // four events and leaves neither key held.
                        for (const std::string& k : a) {
                          platform::Event p, r;
                          p.type = platform::EventType::keypressed;
                          r.type = platform::EventType::keyreleased;
                          p.key = r.key = k;
                          platform::event::push(p);
                          platform::event::push(r);
                        }
                        return std::string("ok");
                      });
  c::register_command("sid", "sid: the id of the entity selected in the battle HUD",
                      [no_battle](const Args&) {
                        if (!game) return no_battle();
                        // The battle screen can exist without its HUD, which is answered like an
                        // empty selection.
                        EntityPtr e = game->game_gui ? game->game_gui->selected_entity() : nullptr;
                        return e ? std::to_string(e->id) : std::string("nil");
                      });
  c::register_command("se", "se: the entity selected in the battle HUD, as \"(id) template\"",
                      [no_battle](const Args&) {
                        if (!game) return no_battle();
                        EntityPtr e = game->game_gui ? game->game_gui->selected_entity() : nullptr;
                        return e ? entity_line(*e) : std::string("nil");
                      });
  c::register_command(
      "ft", "ft TEMPLATE: the battle's entities of that template, \"(id) template\" lines",
      [no_battle](const Args& a) {
        if (!game) return no_battle();
        return a.size() == 1 ? entities_of_template(*game, a[0])
                             : std::string("usage: ft TEMPLATE");
      });
  c::register_command("f", "f COMPONENT: the battle's entities having that component",
                      [no_battle](const Args& a) {
                        if (!game) return no_battle();
                        return a.size() == 1 ? entities_with_component(*game, a[0])
                                             : std::string("usage: f COMPONENT");
                      });
  c::register_command("e", "e ID: the battle's entity with that id", [no_battle](const Args& a) {
    // The store is tested too, so that "nil" is left to mean an id the battle does not have.
    if (!game || !game->battle_store) return no_battle();
    const std::optional<int> id = a.size() == 1 ? read_int(a[0]) : std::nullopt;
    if (!id) return std::string("usage: e ID");
    const Entity* e = battle_entity(*game, *id);
    return e ? entity_line(*e) : std::string("nil");
  });
  c::register_command("d", "d ID[.PATH]|FILE: one level of the entity's (or data file's) table",
                      [](const Args& a) {
                        if (a.size() != 1) return std::string("usage: d ID[.PATH]|FILE");
                        // The battle screen is passed on unchecked, since dump_named accepts null
                        // and only needs it for an id.
                        return dump_named(game, a[0], false);
                      });
  c::register_command("fd", "fd ID[.PATH]|FILE: the entity's (or data file's) table, all levels",
                      [](const Args& a) {
                        if (a.size() != 1) return std::string("usage: fd ID[.PATH]|FILE");
                        return dump_named(game, a[0], true);
                      });
  c::register_command(
      "ed", "ed ID [COMPONENT]: the dump of the battle's entity, or of that component of it",
      [no_battle](const Args& a) {
        if (!game || !game->battle_store) return no_battle();
        // A wrong number of arguments and an unreadable id both end as an empty id, so one test
        // covers both.
        const std::optional<int> id = !a.empty() && a.size() <= 2 ? read_int(a[0]) : std::nullopt;
        if (!id) return std::string("usage: ed ID [COMPONENT]");
        return entity_dump(*game, *id,
                           a.size() == 2 ? std::optional<std::string>(a[1]) : std::nullopt)
            .value_or("nil");
      });
  c::register_command(
      "ne", "ne TEMPLATE: an entity of the template on the active debug path (a random sub-path)",
      [no_battle](const Args& a) {
        if (!game) return no_battle();
        if (a.size() != 1) return std::string("usage: ne TEMPLATE");
        EntityPtr e = game_debug::spawn_on_active_path(*game, a[0]);
        return e ? entity_line(*e) : std::string("nil");
      });
  c::register_command(
      "build", "build [TEMPLATE]: every holder builds, unlearnt tower powers raised",
      [no_battle](const Args& a) {
        if (!game) return no_battle();
        return fmt::sprintf(
            "%d holders",
            build_all(*game, a.empty() ? std::nullopt : std::optional<std::string>(a[0])));
      });
  c::register_command("victory", "victory: the battle is won (as ctrl+l)",
                      [no_battle](const Args&) {
                        // The store is handed on by reference, so it must exist; defeat below
                        // tests for it by itself.
                        if (!game || !game->battle_store) return no_battle();
                        game_debug::force_victory(*game->battle_store);
                        return std::string("ok");
                      });
  c::register_command("defeat", "defeat: the battle is lost at its next check",
                      [no_battle](const Args&) {
                        if (!game) return no_battle();
                        defeat(*game);
                        return std::string("ok");
                      });
  c::register_command("sshot", "sshot: the battlefield cleared for a screenshot",
                      [no_battle](const Args&) {
                        if (!game) return no_battle();
                        prepare_screenshot(*game);
                        return std::string("ok");
                      });
  c::register_command("nn", "nn [N]: the next notification page of the HUD, forced",
                      [no_battle, optional_number](const Args& a) {
                        if (!game) return no_battle();
                        return next_notification(*game, optional_number(a));
                      });
  c::register_command("wid", "wid ID: the view of that id in the active screen", [](const Args& a) {
    if (a.size() != 1) return std::string("usage: wid ID");
    zframe::zui::ZView* v = find_view(a[0]);
    // The first line of the tree is the view itself; the lines after it belong to its children.
    return v ? view_tree(*v).substr(0, view_tree(*v).find('\n')) : std::string("nil");
  });
  c::register_command("dh", "dh ID: the view tree under the view of that id", [](const Args& a) {
    if (a.size() != 1) return std::string("usage: dh ID");
    zframe::zui::ZView* v = find_view(a[0]);
    return v ? view_tree(*v) : std::string("nil");
  });
  c::register_command("trace", "trace: the stack of the current call",
                      [](const Args&) { return trace_current(); });
  c::register_command(
      "hook_count",
      "hook_count N: the main loop's stack printed once a frame runs over N ms (0: off)",
      [](const Args& a) {
        // The number is required: 0 switches the watching off, so a missing one cannot stand for
        // it.
        const std::optional<int> n = a.size() == 1 ? read_int(a[0]) : std::nullopt;
        if (!n) return std::string("usage: hook_count N");
        platform::crash_trace::watch_frames(*n, [](const std::string& text) {
          // From the watchdog's thread: the standard error takes whole writes.
          std::fputs(text.c_str(), stderr);
        });
        return *n > 0 ? fmt::sprintf("watching frames over %d ms", *n) : std::string("off");
      });
  c::register_command("dbg_flags",
                      "dbg_flags NAME,...: sets the view editor's flags (DBG_SLIDE_EDITOR, ...)",
                      [](const Args& a) {
                        if (a.size() != 1) return std::string("usage: dbg_flags NAME,...");
                        const std::vector<std::string> unknown = debug_view_editor::set_flags(a[0]);
                        std::string out;
                        for (const std::string& n : unknown) out += (out.empty() ? "" : ", ") + n;
                        return unknown.empty() ? std::string("ok") : "unknown: " + out;
                      });
  // Asks for no battle, because the achievement rows and the signal do not depend on one.
  c::register_command(
      "aa", "aa [N]: the next achievement pop-up (\"got-achievement\")",
      [optional_number](const Args& a) { return next_achievement(optional_number(a)); });
}

}  // namespace debug_tools
