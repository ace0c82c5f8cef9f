// The developer console's debug tools (development builds only): short commands to look at the
// running battle's entities, spawn and build, force a victory or a defeat, step through the
// HUD's notification pages and achievement pop-ups, send keys, and print flags, hex dumps and
// files. Every command answers with console text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Game;
namespace zframe::zui {
class ZView;
}

namespace debug_tools {

// The names of the damage and unit flags set in v, and its 32 bits from 31 down to 0 in eight
// groups of four, each followed by one blank.
struct FlagDump {
  std::vector<std::string> names;
  std::string bits;
};
FlagDump dump_flags(uint32_t v);

// Lines of 16 bytes from the line holding byte `first` (1-based) to the one holding `last`
// (cut to the text's length): the offset as 8 hexadecimal digits, 16 byte columns (an extra
// blank after the 8th and the 16th), the bytes as characters (control codes as ".").
std::string hex_dump(std::string_view text, int first = 1, std::optional<int> last = std::nullopt);

// A folder's entry names, hidden ones and "." and ".." included, sorted, one a line; nullopt
// when the folder cannot be read.
std::optional<std::string> list_folder(const std::string& path);
// The file's whole text, or "file could not be found".
std::string read_file(const std::string& path);
// Copies the source's content to the destination through a temporary file beside it, renamed
// over the destination once written and flushed: a failure leaves the destination as it was.
// Gives the error text, empty on success.
std::string copy_file(const std::string& from, const std::string& to);

// A coroutine's chain of routine names (`Co::trace`, outermost first), one a line, innermost
// first as a stack reads.
std::string trace_routines(const std::vector<std::string>& chain);
// The current call's stack under "-- " and 44 "+", one frame a line.
std::string trace_current();

// The battle commands, acting on the battle screen `g`. The counters start at 1.
// The ids of the HUD's notification pages, sorted.
std::vector<std::string> notification_ids();
// Shows the next notification page (forced); `number` sets the counter first. Past the last
// the counter goes back to 1 and nothing shows. Gives "(number) id", or "" when none showed.
std::string next_notification(Game& g, std::optional<int> number = std::nullopt);
// The same over the given ids (sorted).
std::string next_notification(Game& g, const std::vector<std::string>& ids,
                              std::optional<int> number);
// Emits "got-achievement" for the next row of the achievement table; past the last the counter
// goes back to 1. Gives the row's name, or "".
std::string next_achievement(std::optional<int> number = std::nullopt);
// Orders every tower holder to build `tpl`, or the build list's towers in turn, and raises
// every unlearnt power of the towers. Gives the number of holders ordered.
int build_all(Game& g, const std::optional<std::string>& tpl = std::nullopt);
// Lives to 0 and no outcome: the battle ends in defeat at the level system's next check.
void defeat(Game& g);
// Hides the HUD and moves holders, defend points, towers, soldiers and the hero away.
void prepare_screenshot(Game& g);
// "(id) template" lines of the battle's entities of that template, or having that component.
std::string entities_of_template(Game& g, const std::string& tpl);
std::string entities_with_component(Game& g, const std::string& component);

// The dump text of the battle entity `id` (`getfulldump` of all its fields and components), or
// of its component of that name; nullopt when the battle has no such entity or it lacks the
// component.
std::optional<std::string> entity_dump(Game& g, int id,
                                       const std::optional<std::string>& component = std::nullopt);
// The table a console argument names: "ID" or "ID.PATH" (a property path into the battle
// entity, "12.render.sprites[1]"), else a data file read as the game reads its tables. Its dump
// (`getdump`, one level, or `getfulldump` with `full`), or why there is none.
std::string dump_named(Game* g, const std::string& what, bool full);

// The view of that id in the director's active screen: in the battle HUD's window during a
// battle, else in the screen's own window; null without an active screen or such a view.
zframe::zui::ZView* find_view(const std::string& id);
// One line a view, depth first: pad, "(" index ")" (empty for the root without one), its text
// form; each child with two more blanks and its index among its parent's children.
std::string view_tree(zframe::zui::ZView& view, const std::string& pad = "",
                      std::optional<int> index = std::nullopt);

// Registers the commands with the console. Development builds only: the release build's
// "help" lists none of them.
void register_commands();

}  // namespace debug_tools
