// The content checker: every name that content uses and nothing defines.
//
// Loading runs in two passes. The first registers what each registry defines (templates,
// script functions, sounds and sound groups, atlas frames and atlases, animations, translation
// keys, stage files, screen modules); every reader also records the names it meets, with where
// it met them: "file:line field" for data files, "template NAME field.path" for names set by
// the C++ templates. The second pass resolves the uses against the definitions. Names of content
// that is simply not built yet are read from a pending list and reported apart, as one warning;
// the texts of a tower menu type or an enemy page whose template is not built yet wait with it
// in the same way. Every other unresolved use is a miss.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/zcore/value.h"

class EntityDb;
namespace tower_menus {
struct Table;
}

namespace content_check {

enum class Kind {
  template_name,
  script,
  sound,
  sound_group,
  frame,
  atlas,
  animation,
  translation_key,
  stage_file,
  screen,
  service,
  screen_name,  // a screen of the game's list of screens (all/screen_names.h)
  screen_row,   // a row of the screen table
  view_class,   // a class of the game's list of view classes (all-phone/view_classes.h)
};
// The kind's word in reports and in the pending list ("template", "translation_key", ...).
std::string_view kind_word(Kind k);
std::optional<Kind> kind_by_word(std::string_view word);

struct Use {
  Kind kind;
  std::string name;
  std::string where;
};

class Checker {
 public:
  void define(Kind k, const std::string& name);
  void use(Kind k, const std::string& name, const std::string& where);
  // A name of content not built yet: its uses are reported apart and do not fail.
  void pending(Kind k, const std::string& name);
  // A fault of the content that is not an unresolved name (a text's translation): one line.
  void problem(std::string line) { problems_.push_back(std::move(line)); }
  const std::vector<std::string>& problems() const { return problems_; }
  // Reads a pending list ({kind = {names...}, ...}); false (with the reason) when it cannot.
  bool load_pending(const std::string& path, std::string* error);

  bool defined(Kind k, const std::string& name) const;
  const std::set<std::string>& names(Kind k) const;
  // The names of a kind that some content uses.
  std::set<std::string> used(Kind k) const;

  struct Result {
    std::vector<Use> misses;   // sorted by kind, name, place
    std::vector<Use> pending;  // uses of pending names, the same order
    // Pending names that are defined now: the list should drop them.
    std::vector<std::pair<Kind, std::string>> stale;
  };
  Result resolve() const;

 private:
  std::map<Kind, std::set<std::string>> defined_, pending_;
  std::vector<Use> uses_;
  std::vector<std::string> problems_;
};

// One miss a line: "missing KIND NAME used at WHERE".
std::string miss_line(const Use& u);
// The pending uses as one line ("" when there are none).
std::string pending_line(const Checker::Result& r);

// Where the checker finds content; the defaults are the source tree and the build's assets.
struct Sources {
  std::string source_dir;               // paths in reports are relative to it
  std::string assets_dir;               // the generated assets of the build tree
  std::vector<std::string> stage_dirs;  // stage files and wave tables
  // The game's wave tables, read by the stages of the first stage folder (the game's, whose
  // stages also have modules).
  std::string waves_dir;
};
Sources default_sources();

// The readers: each defines what its registry holds and records the names its content uses.
// Every template the game registers, loaded through the one function that installs them.
void load_every_template(EntityDb& db);
void read_templates(Checker& c, EntityDb& db);
void read_scripts(Checker& c);
void read_sounds(Checker& c, const std::string& sounds_dir);
void read_pictures(Checker& c, const std::string& images_dir, const std::string& animation_table);
// Every locale's table against the default one's: the same keys, and each text kept by the
// translation rules below (its problems are the checker's).
void read_strings(Checker& c, const std::string& source_dir);

// How one locale's table is held to the default locale's. Every text has the English text's
// placeholders (%s, %i, %d, %@, %%, the same ones in the same order) and its line breaks. In a
// locale whose table is written (the strings folder's "translated.tbl" lists them), a text equal
// to the English one is a copy, but for the keys the same on purpose ("same-LOCALE.tbl": numbers,
// units, proper names kept, the locale names).
struct TranslationRules {
  std::set<std::string> same;
  bool copies_fail = false;
};
// The placeholders of a text, in order ("%d", "%%", ...).
std::vector<std::string> placeholders(std::string_view text);
// One problem a line, "translation LOCALE KEY: what is wrong", in the order of the keys.
std::vector<std::string> check_translation(std::string_view locale, const zcore::Value& base,
                                           const zcore::Value& table,
                                           const TranslationRules& rules);
// The texts the battle HUD shows: the keys its view templates look up and their labels show,
// the notification pages evaluated with each record of the HUD's data, the tutorial balloons.
void read_hud_texts(Checker& c, const Sources& src);
// The world map's view template under every context the map builds it with (the keys its `_`
// looks up and its labels show, the pictures its views and animations name), with the names
// the map's code builds and the screen's atlas and sound groups.
void read_map_views(Checker& c, const Sources& src);
// The challenge rule grid and its pickers, in edit and in display mode.
void read_challenge_views(Checker& c, const Sources& src);
// The encyclopedia's panels under the map's contexts, and every name of its towers grid and
// enemy list a template with info.fn and info.enc_icon (or pending), with the pictures and
// texts its pages build from them.
void read_encyclopedia(Checker& c, const EntityDb& db, const Sources& src,
                       const std::vector<zcore::Value>& contexts);
// The front-end screens' view templates (the main menu, the consent form) at the checked
// layouts, and the names their code uses.
void read_front_end_views(Checker& c, const Sources& src);
// Stage files and wave tables of one folder: the stages found there, with the templates,
// sounds, atlases and pictures they name.
void read_stage_dir(Checker& c, EntityDb& db, const std::string& dir, const Sources& src);
// The game's list of view classes, which every class a view template names must be on.
void read_view_classes(Checker& c);
void read_screens(Checker& c, const std::string& screen_table, const Sources& src);
// The comic scripts of the phone data: rows the player would skip, the frames their sprites
// show and the texts of their captions; a script for every comic atlas, and the atlas of every
// script. The credits rows' pictures.
void read_comics(Checker& c, const Sources& src);
// Names the game's code builds from the stages and its settings (the battle music of each
// stage, the default hero, the window title).
void read_game_names(Checker& c);
// The battle's debug spawn pages: each name a template.
void read_debug_pages(Checker& c, const Sources& src);

// The names a wave table's rows spawn, with their places (the wave table's two forms).
void read_wave_table(Checker& c, const zcore::Value& table, const std::string& file);

// The tower menu table against the templates it serves: for every type some template has,
// what each item requires of the entity it stands on (its power, barrack, user selection,
// priced attack or soldier, a level for every entry), reported as problems; the templates its
// items become or buy are uses. Types no template has yet are waiting, not problems.
struct MenuReport {
  std::vector<std::string> problems;  // "FILE:LINE TYPE[LEVEL] place P: what is wrong"
  std::vector<std::string> waiting;   // the types without a template, sorted
};
MenuReport read_tower_menus(Checker& c, const EntityDb& db, const tower_menus::Table& table,
                            const std::string& file);

// The info bar's title of every template with an info bar that the content places in a battle
// (a use of it, or the tower a used construction site becomes): its name key, or each numbered
// name of a soldier named at random. Reads the uses the other readers recorded: call it last.
void read_info_names(Checker& c, const EntityDb& db);

// The new-enemy notification rows (the HUD data's `notifications` whose page is "enemy") against
// the templates they name: a registered enemy's row shows the encyclopedia's portrait of it,
// "encyclopedia_creep_02" and its `info.enc_icon` (encyclopedia::enemy_portrait_image). One
// problem a line, "FILE:LINE notifications.ID: ..."; rows of enemies not built yet wait, and a
// creep without a portrait of its own (no `info.enc_icon`) shows another's.
std::vector<std::string> read_enemy_notifications(const EntityDb& db, const zcore::Value& notes,
                                                  const std::string& file);

// All of the above over the given sources; the menu table's and the notification rows'
// problems when asked for.
void check_all(Checker& c, EntityDb& db, const Sources& src, MenuReport* menus = nullptr,
               std::vector<std::string>* notifications = nullptr);

}  // namespace content_check
