// The tower menu's tooltip: what the chosen button does, sized to its text, beside the ring.
#include <cmath>
#include <string>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_menu.h"
#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/entity_db.h"
#include "all/gg_label.h"
#include "all/gg_panels.h"
#include "all/gui_utils.h"
#include "all/i18n.h"
#include "constants.h"

namespace game_gui {

namespace {

using tower_menus::Action;
using zcore::Point;
using zcore::Value;

// Each id names a child of bottom_views. show() hides all of them and reveals at most one, so a
// new strip must be listed here or it would stay visible under the next item.
const char* const BOTTOM_GROUPS[] = {"bottom_type_barrack", "bottom_type_tower",
                                     "bottom_type_phrase"};

// Null when the parent is null, the id is unknown or the view is not a label, so callers may pass
// a group that was not found.
gg::GGLabel* label_in(zui::ZView* parent, const std::string& id) {
  return parent ? dynamic_cast<gg::GGLabel*>(parent->get_child_by_id(id)) : nullptr;
}

void set_text(zui::ZView* parent, const std::string& id, const std::string& text) {
  if (gg::GGLabel* l = label_in(parent, id)) l->text = text;
}

// Rounds down, so 45.9 reads "45"; a missing value reads "-".
std::string whole(std::optional<double> v) {
  return v ? std::to_string(static_cast<long long>(std::floor(*v))) : std::string("-");
}

// The template a build or upgrade item makes of the entity: on a holder, the tower its
// construction site becomes.
EntityPtr target_of(const Entity& e, const std::string& name) {
  EntityPtr t = entity_db.get_template(name);
  // Without this step a holder's tooltip would describe the construction site, not the finished
  // tower. If either lookup fails, the item's own template stands.
  if (t && e.tower_holder)
    if (const BuildSite* site = t->get<BuildSite>(); site && site->build_name)
      if (EntityPtr built = entity_db.get_template(*site->build_name)) t = built;
  return t;
}

}  // namespace

// Fills the texts, picks at most one strip of figures, then sizes and places the panel. A null
// entity leaves the tooltip as it was.
void TowerMenuTooltip::show(const EntityPtr& e, const tower_menus::Item& item) {
  if (!e) return;
  hidden = false;
  entity = e;
  zui::ZView* bottom = get_child_by_id("bottom_views");
  // The same views serve every item, so the strip of the previous one has to go first.
  for (const char* id : BOTTOM_GROUPS)
    if (zui::ZView* g = bottom ? bottom->get_child_by_id(id) : nullptr) g->hidden = true;

  std::string title, desc;
  zui::ZView* group = nullptr;
  switch (item.action) {
    case Action::upgrade: {
      title = item.tt_title ? item.tt_title->text : i18n::_(item.arg.value_or(""));
      desc = item.tt_desc ? item.tt_desc->text : "";
      const EntityPtr target = item.arg ? target_of(*e, *item.arg) : nullptr;
      // Leaving here still shows the title and description, only without figures.
      if (!target || !target->info || !target->info->fn || !bottom) break;
      // The figures come from the template, not from the tower standing on the map.
      const Stats st = target->info->fn(target.get());
      if (st.type == STATS_TYPE_TOWER_BARRACK) {
        group = bottom->get_child_by_id("bottom_type_barrack");
        set_text(group, "health", whole(st.hp_max));
        set_text(group, "damage", gui_utils::damage_value_desc(st.damage_min, st.damage_max));
        set_text(group, "armor", gui_utils::armor_value_desc(st.armor, true));
      } else if (st.type == STATS_TYPE_TOWER || st.type == STATS_TYPE_TOWER_MAGE) {
        group = bottom->get_child_by_id("bottom_type_tower");
        if (gg::GGLabel* d = label_in(group, "damage")) {
          d->text = gui_utils::damage_value_desc(st.damage_min, st.damage_max);
          d->set_image(std::optional<std::string>(
              st.type == STATS_TYPE_TOWER_MAGE ? "tooltip_icons_0010" : "tooltip_icons_0007"));
        }
        set_text(group, "cooldown", gui_utils::cooldown_value_desc(st.cooldown));
      }
      break;
    }
    case Action::upgrade_power: {
      const Power* p = nullptr;
      if (e->powers && item.arg)
        if (auto it = e->powers->find(*item.arg); it != e->powers->end()) p = &it->second;
      const tower_menus::Tooltip* tip = p ? tower_menus::power_tooltip(item, *p) : nullptr;
      // An unknown power, or one already at its top level (3 of 3, say), has nothing left to
      // offer.
      if (!p || p->level >= p->max_level) {
        hide();
        return;
      }
      if (tip) {
        title = tip->title.text;
        desc = tip->desc.text;
      }
      if (item.tt_phrase && bottom) {
        group = bottom->get_child_by_id("bottom_type_phrase");
        set_text(group, "phrase", item.tt_phrase->text);
      }
      break;
    }
    case Action::buy_soldier:
    case Action::buy_attack:
    case Action::unblock:
      title = item.tt_title ? item.tt_title->text : "";
      desc = item.tt_desc ? item.tt_desc->text : "";
      break;
    case Action::sell: {
      const Store* s = gui ? gui->store() : nullptr;
      if (!s) {
        hide();
        return;
      }
      const tower_menus::SaleText sale = tower_menus::sale_text(*e, *s);
      title = sale.title;
      desc = sale.desc;
      break;
    }
    default:
      hide();
      return;
  }
  // A null group also tells layout() to reserve no height for a strip.
  if (group) group->hidden = false;
  // The texts go in before layout(), which counts their wrapped lines, and place() comes last
  // because it needs the resulting size.
  set_text(this, "title", title);
  set_text(this, "desc", desc);
  layout(group);
  place();
}

void TowerMenuTooltip::layout(zui::ZView* group) {
  gg::GGLabel* title = label_in(this, "title");
  gg::GGLabel* desc = label_in(this, "desc");
  zui::ZView* bottom = get_child_by_id("bottom_views");
  zui::ZView* bg = get_child_by_id("bg");
  if (!title || !desc || !bottom || !bg) return;
  // The title's offset beyond its own height serves as the margin: a title 20 high at y 30 gives
  // 10.
  const double margin = title->pos.y - title->size.y;
  const double lines = desc->text.empty() ? 0 : desc->get_wrap_lines().count;
  // With that title, three lines of 15, a strip of 25 and two margins of 10, the height is 20 + 45
  // + 25 + 20 = 110.
  const double height = title->size.y + lines * desc->get_font_height() * desc->line_height +
                        (group ? bottom->size.y : 0) + 2 * margin;
  // An unchanged height keeps the present panel.
  if (bg->size.y != height) {
    // A new panel of the new size, rearmost, letting taps through as the old one did.
    const zui::ClassInfo* c = zui::find_class("GG9SlicesView");
    auto* old = dynamic_cast<gg::GG9SlicesView*>(bg);
    const std::string prefix =
        old && old->slices_prefix ? *old->slices_prefix : std::string("tooltip_bg_slices");
    auto fresh = c ? std::dynamic_pointer_cast<zui::ZView>(
                         c->create({{"slices_prefix", Value(prefix)},
                                    {"size", Value::map({{"x", bg->size.x}, {"y", height}})}}))
                   : nullptr;
    if (fresh) {
      fresh->id = "bg";
      fresh->propagate_on_down = bg->propagate_on_down;
      fresh->propagate_on_up = bg->propagate_on_up;
      fresh->propagate_on_click = bg->propagate_on_click;
      // Holds both dimensions, copied while the old panel still exists.
      const Point width{bg->size.x, height};
      // The old panel leaves before the new one joins, so "bg" names a single child.
      bg->destroy();
      add_child(fresh, 1);
      fresh->size = width;
      bg = fresh.get();
    }
  }
  // Taken from the panel actually in place: if no new one could be created, the tooltip keeps the
  // old height.
  size = bg->size;
  // The anchor is the centre, which place() counts on when it adds or subtracts half the width.
  anchor = {size.x / 2, size.y / 2};
  bottom->pos.y = size.y - bottom->size.y - margin;
}

// Needs the size set by layout(). Without an entity position or a HUD the tooltip stays where it
// was.
void TowerMenuTooltip::place() {
  if (!entity || !gui || !entity->pos) return;
  const auto* menu = gui->view_as<TowerMenu>("tower_menu");
  const double ring_w = menu ? menu->size.x : 0;
  const double max_scale = menu ? menu->max_scale : 1;
  const Point at = gui->w2u(Point(*entity->pos) + Point{0, 12});
  const double d = 0.62 * ring_w * max_scale;
  // Right of the ring if the whole width fits, else left. With d 124, width 150 and a screen of
  // 800, a tower at 500 ends at 774 and centres the tooltip at 699; one at 600 would reach 874, so
  // the centre goes to 401.
  const double x = at.x + d + size.x < gui->sw ? at.x + d + size.x / 2 : at.x - d - size.x / 2;
  pos = {std::ceil(x), std::ceil(at.y)};
}

}  // namespace game_gui
