/*
 * Turns tower and enemy names into the pages of an in-game reference and runs the thumbnails that
 * open them. A name goes through shown_entry(), which finds its template or says what it lacks;
 * tower_page() or enemy_page() then builds a plain record of texts and picture names, and
 * fill_page() writes that record into views found by id. The thumbnails start this path from
 * select(), after set_up() or load_page() has decided whether they are open. The calls of
 * shown_entry() share one set of reports, so a quiet check has to pass false to leave it
 * untouched.
 */
#include "all-phone/map/encyclopedia.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "all-phone/map/map_progress.h"
#include "all-phone/map/map_views.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/entity_db.h"
#include "all/gg_classes.h"
#include "all/gui_utils.h"
#include "all/i18n.h"
#include "all/pending_content.h"
#include "constants.h"
#include "lib/zcore/format.h"
#include "lib/zcore/log.h"

namespace encyclopedia {

namespace {

using zcore::Value;

zcore::Logger& log() {
  return map_progress::logger();
}

std::string upper(std::string s) {
  // toupper needs a value that fits an unsigned char; without the inner cast, bytes above 127
  // could reach it as negative numbers.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A stat as a plain number; the words for "none" when the record has none.
std::string number_text(std::optional<double> v) {
  return v ? zcore::tostring(Value(*v)) : i18n::_("None");
}

std::string attack_text(const Stats& s) {
  // Both ends are needed: a record with a minimum but no maximum gives the word for none, not half
  // a range.
  if (!s.damage_min || !s.damage_max) return i18n::_("None");
  return number_text(s.damage_min) + "-" + number_text(s.damage_max);
}

// The names reported this run: pending ones in one warning, each other one in its error.
struct Reports {
  // Names that already had their error, so a name opened again stays silent.
  std::set<std::string> told;
  bool pending_told = false;
};
Reports& reports() {
  // One instance lasts for the whole process; reset_reports() assigns an empty value to it, so
  // references to it stay valid.
  static Reports r;
  return r;
}

void set_label(zui::ZView& page, const std::string& id, const std::string& text) {
  // Does nothing when the id is absent or belongs to a view that is not a label, so a layout may
  // leave parts out.
  if (auto* l = dynamic_cast<zui::ZLabel*>(page.get_child_by_id(id))) l->text = text;
}

void set_picture(zui::ZView& page, const std::string& id, const std::string& image) {
  if (zui::ZView* v = page.get_child_by_id(id)) v->set_image(image);
}

// The page a thumbnail sits in: the grid's parent.
zui::ZView* page_of(zui::ZView& thumb) {
  // Two steps up: thumbnail, grid, page. A missing parent at either step gives null, which callers
  // have to expect.
  zui::ZView* grid = thumb.parent_view();
  return grid ? grid->parent_view() : nullptr;
}

std::shared_ptr<zui::ZImageView> picture(const std::string& name, bool hidden) {
  const zui::ClassInfo* c = zui::find_class("ZImageView");
  // Made through the class registry by name. An unknown class or an object of another type ends as
  // null, and add_frames() then leaves that frame out.
  auto v = c ? std::dynamic_pointer_cast<zui::ZImageView>(c->create({{"image_name", Value(name)}}))
             : nullptr;
  if (!v) return nullptr;
  v->hidden = hidden;
  // Taps go on to the thumbnail beneath.
  v->propagate_on_down = v->propagate_on_up = v->propagate_on_click = true;
  return v;
}

// The border and the hidden highlight over a thumbnail.
void add_frames(zui::ZImageView& thumb, zui::ZImageView*& border, zui::ZImageView*& highlight) {
  auto b = picture(THUMB_BORDER_IMAGE, false);
  auto h = picture(THUMB_HIGHLIGHT_IMAGE, true);
  if (b) {
    // The child list holds the frame; border and highlight are plain pointers to it and are good
    // only while the child stays there.
    thumb.add_child(b);
    border = b.get();
  }
  if (h) {
    thumb.add_child(h);
    highlight = h.get();
  }
}

// Locked: the lock picture, disabled without the grey tint.
void lock_thumb(zui::ZImageView& thumb, const std::string& image) {
  thumb.set_image(image);
  thumb.disable(false);
}

}  // namespace

std::string tower_thumb_image(int icon) {
  // The icon is padded to two digits: 7 ends the name in 0107, 12 in 0112.
  return fmt::sprintf("encyclopedia_tower_thumbs_01%02i", icon);
}
std::string tower_portrait_image(int icon) {
  return fmt::sprintf("encyclopedia_tower_01%02d", icon);
}
std::string enemy_thumb_image(int icon) {
  return fmt::sprintf("encyclopedia_creep_thumbs_02%02i", icon);
}
std::string enemy_portrait_image(int icon) {
  return fmt::sprintf("encyclopedia_creep_02%02d", icon);
}
std::string tip_key(int tip) {
  return fmt::sprintf("TIP_%i", tip);
}

int page_count(int entries, int slots) {
  if (slots < 1) return 1;
  // Adding slots - 1 rounds the division up: 33 entries at 16 a page give 48 / 16 = 3 pages, 32
  // give 47 / 16 = 2. No entries would give 0, which max() lifts to 1.
  return std::max(1, (entries + slots - 1) / slots);
}

std::optional<Shown> shown_entry(const std::string& name, bool report) {
  auto it = entity_db.entities.find(name);
  const EntityPtr tpl = it == entity_db.entities.end() ? nullptr : it->second;
  // The first missing part gives the reason, and the order matters: each test reads through a
  // pointer that the tests before it have found to be set.
  const char* lacks = !tpl                   ? "has no template"
                      : !tpl->info           ? "has no info"
                      : !tpl->info->fn       ? "has no info.fn"
                      : !tpl->info->enc_icon ? "has no info.enc_icon"
                                             : nullptr;
  if (!lacks) {
    Shown s;
    s.tpl = tpl;
    s.icon = *tpl->info->enc_icon;
    // The template's own text key wins; without one, a name such as tower_x becomes TOWER_X.
    s.key = tpl->info->i18n_key ? *tpl->info->i18n_key : upper(name);
    return s;
  }
  if (!report) return std::nullopt;
  // A quiet call has returned by now, so it does not use up the single report a name gets in a
  // run.
  Reports& r = reports();
  // A template whose stats script comes with later content counts as that content.
  const bool pending_script = tpl && tpl->info && tpl->info->fn.unbuilt() &&
                              pending_content::has("script", tpl->info->fn.name());
  // Pending names share one flag: the first prints the warning and later ones stay silent,
  // whatever their name. The other names go through the set below, where insert() succeeds once
  // per name.
  if (pending_content::has("template", name) || pending_script) {
    if (!r.pending_told) {
      r.pending_told = true;
      log().warning(
          "content this build does not have yet, shown locked in the encyclopedia: "
          "template %s and the others of the pending list",
          name);
    }
  } else if (r.told.insert(name).second) {
    log().error("the encyclopedia lists %s, which %s: shown locked", name, lacks);
  }
  return std::nullopt;
}

void reset_reports() {
  reports() = {};
}

std::string tower_specials(const Entity& tower, const std::string& key) {
  if (!tower.powers || tower.powers->empty()) return i18n::_("None");
  std::string out;
  // With key TOWER_X, a power called burst is looked up as TOWER_X_BURST_NAME. The comma goes in
  // before the second and later names, so none trails at the end.
  for (const auto& [power_key, power] : *tower.powers) {
    const std::string name = power.name ? *power.name : power_key;
    if (!out.empty()) out += ", ";
    out += i18n::_(upper(fmt::sprintf("%s_%s_NAME", key, name)));
  }
  return out;
}

TowerPage tower_page(const Shown& s) {
  TowerPage p;
  // A throwaway copy: the stats hook never sees the template itself.
  const EntityPtr e = entity_db.create_entity(*s.tpl);
  // t may refer to the copy held by e, so e has to stay in scope until the last text is built.
  const Entity& t = e ? *e : *s.tpl;
  // Without a stats function the record is empty, and number_text() turns its absent values into
  // the text for none.
  const Stats st = t.info && t.info->fn ? t.info->fn(&t) : Stats{};
  p.portrait = tower_portrait_image(s.icon);
  p.name = i18n::_(s.key + "_NAME");
  p.desc = i18n::_(s.key + "_DESCRIPTION");
  const std::string attack = attack_text(st);
  // The type picks the panel, and the panel's id is the prefix of the row ids. So the rows land in
  // the one panel that fill_page() leaves visible.
  if (st.type == STATS_TYPE_TOWER_BARRACK) {
    p.panel = "encyclopedia_towers_info_barracks";
    // Whole seconds, the fraction dropped.
    const double respawn = st.respawn ? std::floor(*st.respawn) : 0;
    // A respawn of 10.7 is shown as 10, a missing one as 0.
    p.rows = {{p.panel + "_health", number_text(st.hp_max)},
              {p.panel + "_attack", attack},
              {p.panel + "_armor", gui_utils::armor_value_desc(st.armor, false)},
              {p.panel + "_respawn", zcore::format_values(i18n::_("%i sec."), {Value(respawn)})}};
  } else {
    p.panel = st.type == STATS_TYPE_TOWER_MAGE ? "encyclopedia_towers_info_magical"
                                               : "encyclopedia_towers_info";
    p.rows = {{p.panel + "_attack", attack},
              {p.panel + "_reload", gui_utils::cooldown_value_desc(st.cooldown)},
              {p.panel + "_range", gui_utils::range_value_desc(st.range)}};
  }
  p.specials = tower_specials(t, s.key);
  return p;
}

EnemyPage enemy_page(const Shown& s) {
  EnemyPage p;
  const EntityPtr e = entity_db.create_entity(*s.tpl);
  const Entity& t = e ? *e : *s.tpl;
  const Stats st = t.info && t.info->fn ? t.info->fn(&t) : Stats{};
  p.portrait = enemy_portrait_image(s.icon);
  p.name = i18n::_(s.key + "_NAME");
  p.desc = i18n::_(s.key + "_DESCRIPTION");
  p.specials = i18n::_(s.key + "_SPECIAL", "");
  const std::string row = "encyclopedia_enemies_info_";
  // Speed comes from the motion component, unlike the other rows, which use the stats record. An
  // entity without motion passes an empty optional on.
  std::optional<double> speed;
  if (t.motion) speed = t.motion->max_speed;
  p.rows = {{row + "health", number_text(st.hp_max)},
            {row + "armor", gui_utils::armor_value_desc(st.armor, false)},
            {row + "speed", gui_utils::speed_value_desc(speed)},
            {row + "damage", gui_utils::damage_value_desc(st.damage_min, st.damage_max)},
            {row + "magic_armor", gui_utils::armor_value_desc(st.magic_armor, false)},
            {row + "cost", gui_utils::lives_desc(st.lives)}};
  return p;
}

Names built_names(const std::vector<Shown>& entries, int tips_count) {
  Names n;
  n.frames = {TOWER_LOCK_IMAGE, THUMB_BORDER_IMAGE, THUMB_HIGHLIGHT_IMAGE};
  for (const Shown& s : entries) {
    // Towers and enemies share one list; the tower component on the template decides which pair of
    // picture names an entry gets.
    const bool tower = s.tpl && s.tpl->tower;
    n.frames.push_back(tower ? tower_thumb_image(s.icon) : enemy_thumb_image(s.icon));
    n.frames.push_back(tower ? tower_portrait_image(s.icon) : enemy_portrait_image(s.icon));
    n.texts.push_back(s.key + "_NAME");
    n.texts.push_back(s.key + "_DESCRIPTION");
    // These keys have to be built by the same rule as in tower_specials(), name before key and all
    // in upper case, or the list would differ from what the page looks up.
    if (tower && s.tpl->powers)
      for (const auto& [power_key, power] : *s.tpl->powers)
        n.texts.push_back(upper(s.key + "_" + (power.name ? *power.name : power_key) + "_NAME"));
  }
  // Tips count from 1 with the last included: a count of 3 gives TIP_1 to TIP_3.
  for (int i = 1; i <= tips_count; ++i) n.texts.push_back(tip_key(i));
  for (const char* t : {"None", "%i sec."}) n.texts.push_back(t);
  n.sounds = {"GUIButtonCommon", "GUINotificationPaperOver"};
  return n;
}

void fill_page(zui::ZView& page, const TowerPage& p) {
  set_picture(page, "encyclopedia_towers_portrait", p.portrait);
  set_label(page, "encyclopedia_towers_name_label", p.name);
  set_label(page, "encyclopedia_towers_desc_label", p.desc);
  // One panel stays visible. The others may keep the row texts of an earlier tower, which do not
  // show while they are hidden.
  for (const char* panel : {"encyclopedia_towers_info", "encyclopedia_towers_info_magical",
                            "encyclopedia_towers_info_barracks"})
    if (zui::ZView* v = page.get_child_by_id(panel)) v->hidden = p.panel != panel;
  for (const auto& [id, text] : p.rows) set_label(page, id, text);
  set_label(page, "encyclopedia_towers_specials_label", p.specials);
}

void fill_page(zui::ZView& page, const EnemyPage& p) {
  set_picture(page, "encyclopedia_enemies_portrait", p.portrait);
  set_label(page, "encyclopedia_enemies_name_label", p.name);
  set_label(page, "encyclopedia_enemies_desc_label", p.desc);
  set_label(page, "encyclopedia_enemies_specials_label", p.specials);
  for (const auto& [id, text] : p.rows) set_label(page, id, text);
}

// --- towers ----------------------------------------------------------------------------------

void EncycTowerThumbView::initialize(const zui::InitArgs& args) {
  // Works on a copy of the arguments, so that the lock picture replaces any image name passed in
  // before the base class reads it.
  zui::InitArgs base = args;
  base["image_name"] = Value(TOWER_LOCK_IMAGE);
  zui::ZImageView::initialize(base);
  // A value passed at creation wins over the one in the view's props.
  auto arg = [&](const char* key) -> Value {
    auto it = args.find(key);
    return it != args.end() ? it->second : props[key];
  };
  const Value name = arg("entity");
  entity = name.is_string() ? name.as_string() : "";
  always_shown = arg("always_shown").truthy();
  add_frames(*this, border, highlight);
  // Starts disabled and with locked still true; set_up() is what opens it and gives it the host
  // that plays its sound.
  disable(false);
  on_click = [this](int, double, double, bool, bool) {
    if (locked) return false;
    if (host) host->queue_sound("GUINotificationPaperOver");
    select();
    return false;
  };
}

void EncycTowerThumbView::set_up(map_views::MapHost& h) {
  host = &h;
  // Reset first, so both early returns below leave a locked thumbnail and a second call starts
  // afresh.
  locked = true;
  unshowable = false;
  if (!always_shown && !h.is_seen(entity)) {
    lock_thumb(*this, TOWER_LOCK_IMAGE);
    return;
  }
  // The map's entry stays quiet; the page tells what it cannot show when it opens.
  const std::optional<Shown> s = shown_entry(entity, false);
  if (!s) {
    unshowable = true;
    lock_thumb(*this, TOWER_LOCK_IMAGE);
    return;
  }
  locked = false;
  set_image(tower_thumb_image(s->icon));
  enable(false);
}

void EncycTowerThumbView::select() {
  // The highlights of the whole grid go off before this one goes on, so at most one thumbnail is
  // marked.
  for (EncycTowerThumbView* t : tower_thumbs(page_of(*this)))
    if (t->highlight) t->highlight->hidden = true;
  if (highlight) highlight->hidden = false;
  // Looked up again, this time with reports on. If nothing can be shown, the page keeps its
  // earlier contents.
  const std::optional<Shown> s = shown_entry(entity);
  zui::ZView* page = page_of(*this);
  if (s && page) fill_page(*page, tower_page(*s));
}

std::vector<EncycTowerThumbView*> tower_thumbs(zui::ZView* page) {
  std::vector<EncycTowerThumbView*> out;
  // A null page or a missing grid gives an empty list, so callers can loop without a check.
  zui::ZView* grid = page ? page->get_child_by_id("encyclopedia_towers_thumbs") : nullptr;
  if (grid)
    for (zui::ZView* c : grid->child_views())
      if (auto* t = dynamic_cast<EncycTowerThumbView*>(c)) out.push_back(t);
  return out;
}

// --- enemies ---------------------------------------------------------------------------------

void EncycEnemyThumbView::initialize(const zui::InitArgs& args) {
  zui::InitArgs base = args;
  base["image_name"] = Value(lock_image);
  zui::ZImageView::initialize(base);
  add_frames(*this, border, highlight);
  disable(false);
  on_click = [this](int, double, double, bool, bool) {
    // An empty name marks a slot without an open enemy: set_locked() and load_page() clear it.
    if (entity_name.empty() || is_disabled()) return false;
    if (host) host->queue_sound("GUINotificationPaperOver");
    select();
    return false;
  };
}

void EncycEnemyThumbView::set_locked() {
  // The same slots serve page after page, and this one may have been hidden past the list's end on
  // the page before.
  hidden = false;
  entity_name.clear();
  entity_icon = 0;
  lock_thumb(*this, lock_image);
  if (highlight) highlight->hidden = true;
}

void EncycEnemyThumbView::set_entity(const std::string& name, int icon) {
  hidden = false;
  // Undoes the disabling by set_locked() from an earlier page.
  enable(false);
  set_image(enemy_thumb_image(icon));
  entity_name = name;
  entity_icon = icon;
}

void EncycEnemyThumbView::select() {
  zui::ZView* page = page_of(*this);
  for (EncycEnemyThumbView* t : enemy_slots(page))
    if (t->highlight) t->highlight->hidden = true;
  if (highlight) highlight->hidden = false;
  const std::optional<Shown> s = shown_entry(entity_name);
  if (!s || !page) return;
  EnemyPage p = enemy_page(*s);
  // The portrait uses the icon load_page() stored in the slot, in place of the one enemy_page()
  // took from the template.
  p.portrait = enemy_portrait_image(entity_icon);
  fill_page(*page, p);
  // The log takes its labels from the row ids: encyclopedia_enemies_info_health is cut after
  // "info_" and leaves health.
  std::string stats;
  for (const auto& [id, text] : p.rows)
    stats += (stats.empty() ? "" : ", ") + id.substr(id.rfind("info_") + 5) + " " + text;
  log().info("encyclopedia shows %s: %s", entity_name, stats);
}

void EncycEnemyThumbView::load_page(const std::vector<EncycEnemyThumbView*>& slots, int page,
                                    const std::vector<Entry>& list, map_views::MapHost& h) {
  // Page 2 with 16 slots starts at entry 16, so slot 3 shows entry 19. The subtraction is done on
  // ints and held at 0 before the cast, because a negative page offset would turn into a huge
  // size_t.
  const size_t first = static_cast<size_t>(std::max(0, page - 1)) * slots.size();
  std::string open;
  for (size_t i = 0; i < slots.size(); ++i) {
    EncycEnemyThumbView* slot = slots[i];
    slot->host = &h;
    const size_t at = first + i;
    if (at >= list.size()) {
      slot->hidden = true;
      // Clearing the name as well as hiding keeps the slot from holding an enemy of the page
      // before.
      slot->entity_name.clear();
      continue;
    }
    const Entry& e = list[at];
    std::optional<Shown> s;
    // An enemy not yet seen is not looked up at all, so gaps in its template are reported only
    // once the slot has seen it.
    if (e.always_shown || h.is_seen(e.name)) s = shown_entry(e.name);
    if (s) {
      slot->set_entity(e.name, s->icon);
      open += (open.empty() ? "" : " ") + e.name;
    } else {
      slot->set_locked();
    }
  }
  log().info("encyclopedia enemy page %d open: %s", page, open.empty() ? "none" : open);
}

std::vector<EncycEnemyThumbView*> enemy_slots(zui::ZView* page) {
  std::vector<EncycEnemyThumbView*> out;
  zui::ZView* grid = page ? page->get_child_by_id("encyclopedia_enemies_thumbs") : nullptr;
  if (grid)
    for (zui::ZView* c : grid->child_views())
      if (auto* t = dynamic_cast<EncycEnemyThumbView*>(c)) out.push_back(t);
  return out;
}

void register_classes() {
  gg::register_like<EncycTowerThumbView>("EncycTowerThumbView", "ZImageView",
                                         {"entity", "always_shown"});
  gg::register_like<EncycEnemyThumbView>("EncycEnemyThumbView", "ZImageView");
}

}  // namespace encyclopedia
