// The HUD's input routing: what an event of the battle screen does, what a tap on the
// battlefield means in each HUD mode, picking and selection, and Escape and focus.
#include <algorithm>
#include <cmath>
#include <string>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all/components/abilities.h"
#include "all/components/core.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/editor/debug_view_editor.h"
#include "all/entity_db.h"
#include "all/screens/fullads_views.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/shop_view.h"
#include "all/store.h"
#include "all/user_casts.h"
#include "all/utils_targets.h"
#include "globals.h"
#include "lib/zframe/simulation.h"

namespace game_gui {

using zcore::Point;

namespace {

// The framework's names of the keys the HUD reads.
constexpr const char* KEYPRESS_ESCAPE = "escape";
constexpr const char* KEYPRESS_RETURN = "return";

// A name lookup may yield null, so a view that is absent counts as not visible.
bool visible(const zui::ZView* v) {
  return v && !v->hidden;
}

}  // namespace

// A key press reports true even when keypressed ignores the key, while key releases and focus
// changes report false. Events not named here get the window's own answer.
bool GameGui::on_input(const platform::Event& e) {
  if (!window) return false;
  using T = platform::EventType;
  switch (e.type) {
    case T::mousepressed:
      // Button 2 cancels in every mode and is not passed to the window, so no view sees that
      // press.
      if (e.button == 2) {
        deselect_all();
        return true;
      }
      return window->on_input(e);
    case T::keypressed:
      keypressed(e.key, e.isrepeat);
      return true;
    case T::keyreleased:
      return false;
    case T::focus:
      focus(e.focus);
      return false;
    default:
      return window->on_input(e);
  }
}

void GameGui::keypressed(const std::string& key, bool isrepeat) {
  // Development builds: the view editor sees the key first (it never takes it).
  if (DEBUG && debug_view_editor::flags().DBG_SLIDE_EDITOR)
    debug_view_editor::keypressed(debug_view_editor::host("game_gui"), key, isrepeat);
  // Holding Escape must act once: without this, repeats would close one layer after another and
  // then toggle the pause page.
  if (isrepeat) return;
  if (key == KEYPRESS_RETURN) {
    // Development builds: the next wave comes now.
    if (DEBUG)
      if (Store* s = store()) s->send_next_wave = true;
    return;
  }
  if (key != KEYPRESS_ESCAPE) return;
  // The first that holds wins: what is on top closes first, then the selection, then pause.
  auto* gems = view_as<shop_views::GemsStoreView>("gems_store_view");
  auto* shop = view_as<shop_views::ShopView>("shop_view");
  auto* advert = view_as<shop_views::FulladsRewardsView>("fullads_rewards_view");
  // The view's mere presence counts here, whereas the advert and the end panels must also not be
  // hidden.
  if (view("notification_view")) {
    close_notification_page();
  } else if (visible(advert)) {
    advert->hide();
  } else if (gems && battle_held_by("gems_store")) {
    gems->hide();
  } else if (shop && battle_held_by("shop")) {
    shop->hide();
  } else if (visible(view("victory_view")) || visible(view("defeat_view"))) {
    go_to_map();
  } else if (pause_shown()) {
    pause_hide();
  } else if (selected_entity_ || mode != GUI_MODE_IDLE) {
    // While a power is being aimed, the first Escape cancels it and a second one opens the pause
    // page. GUI_MODE_FINISHED survives deselect_all, so in that mode Escape gets no further than
    // this branch.
    deselect_all();
  } else if (!keys_disabled) {
    // keys_disabled blocks only the opening of the pause page; everything above can still be
    // closed.
    pause_show();
  }
}

// Losing focus pauses the battle, but regaining it resumes nothing: the player closes the pause
// page.
void GameGui::focus(bool has_focus) {
  const Store* s = store();
  if (has_focus || !s || s->paused || gui_hud_hidden) return;
  if (!pause_shown()) pause_show();
}

EntityPtr GameGui::entity_at_pos(double wx, double wy) const {
  const Store* s = store();
  return s ? utils::find_entity_at_pos(s->entities, wx, wy) : nullptr;
}

// Takes HUD coordinates: feedback is drawn at (x, y), while casts and picking use the battlefield
// point w. A refused cast returns before the mode or selection changes, so the player can tap
// again elsewhere.
void GameGui::select_pos(double x, double y) {
  Store* s = store();
  if (!s || !game) return;
  const Point w = u2w({x, y});
  const EntityPtr e = selected_entity_;

  if (mode == GUI_MODE_RALLY_TOWER && e && e->barrack) {
    const user_casts::CastResult rallied = user_casts::rally_barrack(e, w);
    logger().info("rally of (%d) %s: %s", e->id, e->template_name, user_casts::describe(rallied));
    if (!rallied) {
      show_feedback("error", x, y);
      return;
    }
    show_feedback("rally", x, y, w.x, w.y);
    // deselect_entity does not itself call hide_tower_range, so the rally range is hidden here.
    hide_tower_range("rally");
    deselect_entity();
  } else if (mode == GUI_MODE_RALLY_HERO && e && e->hero && e->nav_rally && e->nav_grid) {
    const user_casts::CastResult moved = user_casts::move_hero(e, w);
    logger().info("move of (%d) %s: %s", e->id, e->template_name, user_casts::describe(moved));
    if (!moved) {
      show_feedback("error", x, y);
      return;
    }
    show_feedback("ok", x, y, w.x, w.y);
    deselect_entity();
  } else if (mode == GUI_MODE_SELECT_POINT && e && e->user_selection) {
    if (!user_casts::choose_point(e, w, s)) {
      show_feedback("error", x, y);
      return;
    }
    // deselect_all would be wrong here: it clears in_progress and new_pos on the entity whose
    // point was just accepted.
    deselect_entity();
  } else if (mode.rfind("POWER_", 0) == 0 && game->sim) {
    // The number starts after the six characters of the prefix, so "POWER_2" gives 2.
    const int n = std::atoi(mode.c_str() + 6);
    // The cast emits "power-used"; the button's recharge starts with the power buttons.
    if (!user_casts::place_power(s, *game->sim, n, w.x, w.y)) {
      show_feedback("error", x, y);
      return;
    }
    set_mode(GUI_MODE_IDLE);
    show_feedback("ok", x, y);
  } else if (mode == GUI_MODE_BAG_ITEM && game->sim) {
    const user_casts::CastResult r = user_casts::fire_item(
        s, *game->sim, selected_bag_item, w.x, w.y, user_casts::hud_link(*game, timer_));
    if (!r) {
      show_feedback("error", x, y);
      return;
    }
    // Copied because the member is cleared before bag_item_fired needs the name.
    const std::string item = selected_bag_item;
    selected_bag_item.clear();
    bag_item_fired(item, x, y, r.entity);
    set_mode(GUI_MODE_IDLE);
  } else if (mode == GUI_MODE_RALLY_TOWER || mode == GUI_MODE_RALLY_HERO ||
             mode == GUI_MODE_SELECT_POINT) {
    // The entity waiting for the point has gone: the choice ends with it.
    deselect_all();
  } else {
    tap_entity(entity_at_pos(w.x, w.y));
  }
}

// True means a clickable entity was hit, even if select_entity then refuses it because can_select
// is false.
bool GameGui::tap_entity(const EntityPtr& picked) {
  if (picked) {
    logger().info("SELECTED ENTITY (%d) %s pos:(%s,%s)", picked->id, picked->template_name,
                  Point(*picked->pos).x, Point(*picked->pos).y);
  }
  // Runs before the checks, so a tap on empty ground or on something unclickable still drops the
  // old selection.
  deselect_all();
  if (!picked || !picked->ui || !picked->ui->can_click) return false;
  picked->ui->clicked = true;
  select_entity(picked);
  return true;
}

void GameGui::select_entity(const EntityPtr& e) {
  if (!e) return;
  if (e->ui && !e->ui->can_select) {
    logger().debug("cannot select: entity %d has ui.can_select = false", e->id);
    return;
  }
  // Must come before the mode is set below, since deselect_entity puts the HUD back to idle.
  if (selected_entity_) deselect_entity();
  selected_entity_ = e;
  if (e->tower) {
    show_tower_menu(e);
  } else if (e->hero) {
    set_mode(GUI_MODE_RALLY_HERO);
    select_hero(e->id);
  }
  infobar_show(e);
  if ((e->enemy || e->soldier || e->barrack) && game && game->sim) {
    EntityPtr marker = entity_db.create_entity("entity_marker_controller");
    if (marker) {
      marker->target = e;
      game->sim->insert_entity(marker);
      // Kept so that deselect_entity can end the marker through its done flag.
      selected_entity_marker = marker;
    }
  }
}

void GameGui::deselect_entity() {
  // Has to read the selection before it is set to null further down.
  if (selected_entity_ && selected_entity_->hero) deselect_heroes();
  hide_tower_menu();
  infobar_hide();
  if (selected_entity_marker) selected_entity_marker->done = true;
  selected_entity_ = nullptr;
  // A finished battle keeps its mode: its panel's buttons read it.
  if (mode != GUI_MODE_FINISHED) set_mode(GUI_MODE_IDLE);
}

void GameGui::deselect_all() {
  // An unfinished point choice is withdrawn first, because deselect_entity below forgets which
  // entity was waiting for it.
  if (selected_entity_ && selected_entity_->user_selection) {
    selected_entity_->user_selection->in_progress = false;
    selected_entity_->user_selection->new_pos.reset();
  }
  selected_bag_item.clear();
  deselect_bag();
  deselect_powers();
  deselect_entity();
  hide_tower_range("all");
  deselect_wave_flags();
  if (mode != GUI_MODE_FINISHED) set_mode(GUI_MODE_IDLE);
}

}  // namespace game_gui
