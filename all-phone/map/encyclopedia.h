// The world map's encyclopedia: an index, the gameplay tips, the towers and the enemy pages,
// four panels of the map's window (templates "encyclopedia_view", "encyclopedia_tips_view",
// "encyclopedia_towers_view", "encyclopedia_enemies_view"), opened and closed by the map screen
// (screen_map_encyclopedia.cpp).
//
// A tower or enemy stays locked (the lock picture, taking no taps) until the active slot's
// `seen` map holds its template name, unless its entry is always shown. Selecting an unlocked
// one shows its portrait, name, description, its stats as words (all/gui_utils) and its
// specials, from the templates as the map loaded them (normal difficulty, no upgrades).
//
// An entry whose template is missing, or lacks `info.fn` or `info.enc_icon`, is shown locked
// and its stats are never read: a name of content not built yet (the pending list) is told in
// one warning per run, any other name in one error per run.
//
// Everything here runs in the map screen's frame update (taps, page turns).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/entity.h"
#include "all/game_module.h"
#include "lib/zframe/zui.h"

namespace map_views {
class MapHost;
}

namespace encyclopedia {

namespace zui = zframe::zui;

// The pictures and texts the pages build from names and numbers.
inline constexpr const char* TOWER_LOCK_IMAGE = "encyclopedia_tower_thumbs_0121";
inline constexpr const char* THUMB_BORDER_IMAGE = "encyclopedia_creep_thumbs_frame_0001";
inline constexpr const char* THUMB_HIGHLIGHT_IMAGE = "encyclopedia_creep_thumbs_frame_0002";
inline constexpr int ENEMY_SLOTS = 16;
std::string tower_thumb_image(int icon);     // "encyclopedia_tower_thumbs_01%02i"
std::string tower_portrait_image(int icon);  // "encyclopedia_tower_01%02d"
std::string enemy_thumb_image(int icon);     // "encyclopedia_creep_thumbs_02%02i"
std::string enemy_portrait_image(int icon);  // "encyclopedia_creep_02%02d"
std::string tip_key(int tip);                // "TIP_%i"

// Pages of `entries` at `slots` a page, rounded up (at least 1).
int page_count(int entries, int slots = ENEMY_SLOTS);

// A listed name whose template can be shown: the template, its picture number, its text key
// (`info.i18n_key`, else the name in upper case).
struct Shown {
  EntityPtr tpl;
  int icon = 0;
  std::string key;
};
// The loaded template of the name, or nullopt (reported once per run, see above, unless
// `report` is false).
std::optional<Shown> shown_entry(const std::string& name, bool report = true);
// Forgets which names were reported (tests).
void reset_reports();

// A label's id and its text.
using Rows = std::vector<std::pair<std::string, std::string>>;

// What the towers page shows for one tower.
struct TowerPage {
  std::string portrait, name, desc;
  // The one stat panel shown ("encyclopedia_towers_info", "_magical" or "_barracks") and its rows.
  std::string panel;
  Rows rows;
  std::string specials;
};
TowerPage tower_page(const Shown& s);
// The specials of a tower: each power's name text ("<KEY>_<POWER>_NAME", the power's `name`
// or else its key in the component, upper-cased), in the component's key order, joined by
// ", "; the text of "None" without powers.
std::string tower_specials(const Entity& tower, const std::string& key);

// What the enemy page shows for one enemy.
struct EnemyPage {
  std::string portrait, name, desc, specials;
  Rows rows;
};
EnemyPage enemy_page(const Shown& s);

// The four panels' view templates, included by the map's.
inline constexpr const char* TEMPLATES[] = {"encyclopedia_view", "encyclopedia_tips_view",
                                            "encyclopedia_towers_view",
                                            "encyclopedia_enemies_view"};

// The names the encyclopedia builds beyond its templates (the content checker lists them).
struct Names {
  std::vector<std::string> frames, texts, sounds;
};
// `towers` and `enemies`: the grid's and the list's names that have templates to show.
Names built_names(const std::vector<Shown>& entries, int tips_count);

// The page's name labels and pictures filled from a record.
void fill_page(zui::ZView& page, const TowerPage& p);
void fill_page(zui::ZView& page, const EnemyPage& p);

// One thumbnail of the towers grid. Template keys `entity` (the tower's template name) and
// `always_shown`. Its lock is decided once, by `set_up`, when the map wires the page.
class EncycTowerThumbView : public zui::ZImageView {
 public:
  std::string entity;
  bool always_shown = false;
  bool locked = true;
  // Open to the slot, yet its template cannot be shown: told when the page first opens.
  bool unshowable = false;
  zui::ZImageView *border = nullptr, *highlight = nullptr;
  map_views::MapHost* host = nullptr;

  void initialize(const zui::InitArgs& args) override;
  // Unlocks the thumbnail when the slot has seen its tower (or it is always shown) and its
  // template can be shown; otherwise it keeps the lock and ignores taps.
  void set_up(map_views::MapHost& h);
  // Makes this tower the selection and fills the towers page.
  void select();
};

// One slot of the enemy pages; its enemy changes with the page.
class EncycEnemyThumbView : public zui::ZImageView {
 public:
  std::string lock_image = TOWER_LOCK_IMAGE;
  std::string entity_name;
  int entity_icon = 0;
  zui::ZImageView *border = nullptr, *highlight = nullptr;
  map_views::MapHost* host = nullptr;

  // An empty, locked, disabled slot.
  void initialize(const zui::InitArgs& args) override;
  void set_locked();
  void set_entity(const std::string& name, int icon);
  void select();

  // Fills the slots with page `page` (from 1) of the enemy list: entry (page - 1) x slots + i
  // in slot i; a slot past the list's end is hidden.
  using Entry = EncyclopediaRules::Enemy;
  static void load_page(const std::vector<EncycEnemyThumbView*>& slots, int page,
                        const std::vector<Entry>& list, map_views::MapHost& h);
};

// The towers grid's thumbnails of a page, in grid order.
std::vector<EncycTowerThumbView*> tower_thumbs(zui::ZView* page);
std::vector<EncycEnemyThumbView*> enemy_slots(zui::ZView* page);

// Registers the thumbnail classes.
void register_classes();

}  // namespace encyclopedia
