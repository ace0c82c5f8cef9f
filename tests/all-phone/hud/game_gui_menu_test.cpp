// The tower menu over a battle screen whose systems only count: the ring's buttons, locks and
// looks, the two taps, the power purchases, the rally and point modes, the previews (the
// crossbow's eagle too), the camera fit and the tooltip's texts, size and place. The test
// towers and the menu table (tests/data/menus) are the tests' own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_camera.h"
#include "all-phone/hud/game_gui_menu.h"
#include "all/components/all.h"
#include "all/components/build_site.h"
#include "all/components/mod_values.h"
#include "all/components/range_circle.h"
#include "all/entity_db.h"
#include "all/gg_label.h"
#include "all/signals.h"
#include "all/systems_tower_upgrade.h"
#include "all/tower_menus.h"
#include "globals.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"

namespace {

using game_gui::TowerMenu;
using game_gui::TowerMenuButton;
using game_gui::TowerMenuTooltip;
using tower_menus::Action;
using zcore::Point;
namespace ui = game_gui;
namespace zui = zframe::zui;

Stats archer_stats(const Entity*) {
  Stats s;
  s.type = STATS_TYPE_TOWER;
  s.damage_min = 4;
  s.damage_max = 6;
  s.cooldown = 0.8;
  return s;
}
Stats barrack_stats(const Entity*) {
  Stats s;
  s.type = STATS_TYPE_TOWER_BARRACK;
  s.hp_max = 50;
  s.damage_min = 1;
  s.damage_max = 3;
  s.armor = 0;
  return s;
}
Stats mage_stats(const Entity*) {
  Stats s;
  s.type = STATS_TYPE_TOWER_MAGE;
  s.damage_min = 9;
  s.damage_max = 17;
  s.cooldown = 1.5;
  return s;
}

EntityPtr tower_t(EntityDb& db, const char* name, const char* type, double price,
                  std::initializer_list<std::string_view> more = {}) {
  EntityPtr t = db.register_t(name);
  db.add_comps(t, {"pos", "tower", "ui", "render", "info"});
  db.add_comps(t, more);
  t->tower->type = type;
  t->tower->level = 1;
  t->tower->price = price;
  t->ui->click_rect = {{-20, -10}, {40, 40}};
  return t;
}

void register_menu_templates(EntityDb& db) {
  EntityPtr holder = db.register_t("tower_holder");
  db.add_comps(holder, {"pos", "tower", "tower_holder", "render", "ui"});
  holder->tower->type = "holder";
  holder->tower->level = 1;
  holder->tower_holder->preview_ids = {{"archer", 2}, {"barrack", 3}, {"mage", 4}};
  holder->ui->click_rect = {{-40, -12}, {80, 46}};
  holder->render->sprites.resize(4);
  for (size_t i = 1; i < 4; ++i) holder->render->sprites[i].hidden = true;
  EntityPtr blocked = db.register_t("tower_holder_blocked", "tower_holder");
  blocked->tower->type = "holder_blocked";
  blocked->tower_holder->unblock_price = 100;

  for (auto [site, builds] : {std::pair{"tower_build_archer", "tower_archer_1"},
                              std::pair{"tower_build_barrack", "tower_barrack_1"},
                              std::pair{"tower_build_mage", "tower_mage_1"}}) {
    EntityPtr s = db.register_t(site);
    db.add_comps(s, {"pos", "tower"});
    s->tower->type = "build_animation";
    s->add<BuildSite>().build_name = builds;
  }
  EntityPtr archer = tower_t(db, "tower_archer_1", "archer", 70, {"attacks"});
  archer->attacks->range = 160;
  archer->info->fn = InfoFn::bind("tests.menu.archer", &archer_stats);
  EntityPtr archer2 = tower_t(db, "tower_archer_2", "archer", 110, {"attacks"});
  archer2->tower->level = 2;
  archer2->attacks->range = 180;
  archer2->info->fn = InfoFn::bind("tests.menu.archer", &archer_stats);
  EntityPtr barrack = tower_t(db, "tower_barrack_1", "barrack", 70, {"barrack"});
  barrack->barrack->rally_range = 145;
  barrack->info->fn = InfoFn::bind("tests.menu.barrack", &barrack_stats);
  EntityPtr mage = tower_t(db, "tower_mage_1", "mage", 100, {"attacks"});
  mage->attacks->range = 140;
  mage->info->fn = InfoFn::bind("tests.menu.mage", &mage_stats);

  EntityPtr camp = tower_t(db, "tower_camp", "camp", 0, {"barrack"});
  camp->barrack->max_soldiers = 2;
  EntityPtr soldier = db.register_t("soldier_test");
  db.add_comps(soldier, {"pos", "unit"});
  soldier->unit->price = 50;

  EntityPtr power = tower_t(db, "tower_power", "power", 0, {"attacks", "powers"});
  power->attacks->range = 150;
  Power ray;
  ray.max_level = 3;
  ray.price_base = 100;
  ray.price_inc = 60;
  (*power->powers)["ray"] = ray;
  Power one = ray;
  (*power->powers)["one"] = one;

  EntityPtr crossbow = tower_t(db, "tower_crossbow", "crossbow", 0, {"attacks", "powers"});
  crossbow->attacks->range = 200;
  Power eagle;
  eagle.max_level = 3;
  eagle.price_base = 250;
  eagle.price_inc = 250;
  (*crossbow->powers)["eagle"] = eagle;
  EntityPtr mod = db.register_t("mod_crossbow_eagle");
  db.add_comps(mod, {"pos", "modifier"});
  FactorsMod& f = mod->add<FactorsMod>();
  f.range_factor = 1.05;
  f.range_factor_inc = 0.05;

  EntityPtr pointer = tower_t(db, "tower_pointer", "pointer", 0, {"user_selection"});
  pointer->user_selection->allowed = true;
}

class HudMenu : public hud_fixture::HudBattle {
 protected:
  HudMenu() { fake_.templates = &register_menu_templates; }
  void prepare(Store& s) override {
    tower_menus::set_path(std::string(VH_SOURCE_DIR) + "/tests/data/menus/tower_menus_data.tbl");
    s.player_gold = 1000;
  }
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    menu = hud->view_as<TowerMenu>("tower_menu");
    tooltip = hud->view_as<TowerMenuTooltip>("tower_menu_tooltip");
    ASSERT_TRUE(menu && tooltip);
    handles_ = {
        signals::register_handler(SGN_TOWER_BUILT, [this] { ++built; }),
        signals::register_handler(SGN_TOWER_MENU_SHOWING, [this] { ++showing; }),
        signals::register_handler(SGN_TOWER_POWER_UPGRADED, [this](const EntityPtr& t, Power* p) {
          upgraded.push_back({t, p});
        })};
  }
  void TearDown() override {
    for (signals::Handle h : handles_) signals::remove(h);
    tower_menus::set_path("");
    HudBattle::TearDown();
  }
  EntityPtr make(const std::string& name, Point at) {
    EntityPtr e = entity_db.create_entity(name);
    EXPECT_TRUE(e) << name;
    if (!e) return nullptr;
    e->id = next_id_++;
    *e->pos = at;
    game->sim->insert_entity(e);
    return e;
  }
  // A holder at a world point, with the camera at a zoom whose centre lies `below` camera
  // pixels under it and the holder 200 pixels from the screen's left edge, where the camera
  // allows it; the HUD has nothing selected.
  EntityPtr holder_in_view(Point at, double zoom, double below) {
    hud->deselect_all();
    frames(0.5);
    GameCamera& cam = *game->camera;
    EntityPtr holder = make("tower_holder", at);
    cam.zoom = zoom;
    cam.x = at.x * game->game_scale + (game->screen_w / 2 - 200) / zoom;
    cam.y = (768 - at.y) * game->game_scale + below;
    cam.clamp();
    return holder;
  }
  // Selects the entity and lets the ring open.
  void open(const EntityPtr& e) {
    hud->select_entity(e);
    frames(0.2);
  }
  TowerMenuButton* button(Action a, int nth = 0) {
    for (TowerMenuButton* b : menu->buttons())
      if (b->item.action == a && nth-- == 0) return b;
    return nullptr;
  }
  std::vector<zui::ZView*> locks() {
    std::vector<zui::ZView*> out;
    for (zui::ZView* c : menu->child_views())
      if (c->image_name == std::string(tower_menus::LOCKED_IMAGE)) out.push_back(c);
    return out;
  }
  std::optional<double> range(const std::string& style) {
    auto it = hud->tower_ranges.find(style);
    if (it == hud->tower_ranges.end()) return std::nullopt;
    const RangeCircle* rc = it->second->get<RangeCircle>();
    return rc ? rc->range_shown : std::nullopt;
  }
  std::string text(const std::string& id) { return HudBattle::text(tooltip, id); }
  bool shown(zui::ZView* v) { return v && !v->hidden; }
  zui::ZView* tip(const std::string& id) { return tooltip->get_child_by_id(id); }

  TowerMenu* menu = nullptr;
  TowerMenuTooltip* tooltip = nullptr;
  int built = 0, showing = 0;
  std::vector<std::pair<EntityPtr, Power*>> upgraded;
  std::vector<signals::Handle> handles_;
  int next_id_ = 90000;
};

TEST_F(HudMenu, TheRingOpensAroundTheHolderAndABuildTakesTwoTaps) {
  EntityPtr holder = make("tower_holder", {400, 400});
  hud->select_entity(holder);
  EXPECT_TRUE(menu->tweening);
  EXPECT_DOUBLE_EQ(menu->scale.x, 0.6);
  EXPECT_EQ(showing, 1);
  frames(0.13);
  EXPECT_FALSE(menu->tweening) << "open after 0.12 s";
  EXPECT_NEAR(menu->scale.x, menu->max_scale, 1e-9);
  frames(0.2);  // the camera's fit
  EXPECT_TRUE(hud->tower_menu_shown());
  ASSERT_EQ(menu->buttons().size(), 3u);
  const Point ring_at = hud->w2u({400, 412});
  EXPECT_NEAR(menu->pos.x, ring_at.x, 1e-6);
  EXPECT_NEAR(menu->pos.y, ring_at.y, 1e-6);

  TowerMenuButton* archer = button(Action::upgrade, 0);
  ASSERT_TRUE(archer);
  // A tap on the button itself, through the window: it stops there.
  tap_view(*archer);
  EXPECT_EQ(menu->selected_button, archer);
  EXPECT_EQ(hud->selected_entity(), holder) << "the tap did not reach the battlefield";
  EXPECT_TRUE(shown(archer->check));
  EXPECT_TRUE(shown(tooltip));
  EXPECT_EQ(text("title"), "T_ARCHER");
  EXPECT_EQ(range("upgrade"), 160) << "the level-1 tower's range";
  EXPECT_FALSE(holder->render->sprites[1].hidden) << "the archer's ghost";
  EXPECT_TRUE(holder->ui->hover_active);
  EXPECT_EQ(built, 0);

  tap_view(*archer);
  EXPECT_EQ(holder->tower->upgrade_to, "tower_build_archer");
  EXPECT_EQ(built, 1);
  EXPECT_EQ(store().player_gold, 1000) << "the tower-upgrade system takes the price";
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_FALSE(hud->tower_menu_shown());
  EXPECT_FALSE(shown(tooltip));
}

TEST_F(HudMenu, LocksOfTheTowerLimitAndTheStageAndTheSale) {
  store().level->tower_count = 1;
  make("tower_archer_1", {700, 500});
  EntityPtr holder = make("tower_holder", {400, 400});
  open(holder);
  EXPECT_EQ(menu->buttons().size(), 0u);
  ASSERT_EQ(locks().size(), 3u) << "every build is a padlock";
  // A tap on a padlock passes to the battlefield, which closes the menu (or opens it again
  // when the holder lies under the finger); never a build.
  frames(0.2);
  const int before = showing;
  const zui::ZView* lock = locks().front();
  tap_view(*lock);
  EXPECT_TRUE(hud->selected_entity() == nullptr || showing > before);
  EXPECT_FALSE(holder->tower->upgrade_to);

  hud->deselect_all();
  EntityPtr blocked = make("tower_holder_blocked", {200, 300});
  open(blocked);
  ASSERT_TRUE(button(Action::unblock)) << "the repair stays";

  hud->deselect_all();
  store().level->tower_count.reset();
  store().level->locked_towers = std::vector<std::string>{"tower_archer_2"};
  EntityPtr archer = make("tower_archer_1", {300, 300});
  open(archer);
  EXPECT_EQ(locks().size(), 1u);
  EXPECT_TRUE(button(Action::sell)) << "the sale stays";

  hud->deselect_all();
  archer->tower->can_be_sold = false;
  open(archer);
  EXPECT_FALSE(button(Action::sell));
}

TEST_F(HudMenu, ATooDearButtonShowsItsPreviewsAndASecondTapOnlyChoosesItAgain) {
  store().player_gold = 60;
  EntityPtr holder = make("tower_holder", {400, 400});
  open(holder);
  TowerMenuButton* mage = button(Action::upgrade, 2);
  ASSERT_TRUE(mage);
  EXPECT_TRUE(mage->looks_disabled());
  EXPECT_TRUE(mage->click_disabled);
  mage->on_tap();
  EXPECT_TRUE(shown(tooltip));
  EXPECT_EQ(range("upgrade"), 140);
  mage->on_tap();
  EXPECT_EQ(menu->selected_button, mage);
  EXPECT_FALSE(holder->tower->upgrade_to);
  EXPECT_TRUE(shown(tooltip));
  EXPECT_EQ(built, 0);

  // Another button: the first is let go, its ghost hidden.
  TowerMenuButton* archer = button(Action::upgrade, 0);
  archer->on_tap();
  EXPECT_EQ(menu->selected_button, archer);
  EXPECT_TRUE(mage->check->hidden);
  EXPECT_TRUE(holder->render->sprites[3].hidden);
  EXPECT_FALSE(holder->render->sprites[1].hidden);
}

TEST_F(HudMenu, PowerLevelsCostTheBaseThenTheIncrementAndLightALamp) {
  EntityPtr tower = make("tower_power", {400, 400});
  store().player_gold = 230;
  open(tower);
  TowerMenuButton* ray = button(Action::upgrade_power, 0);
  ASSERT_TRUE(ray);
  ASSERT_EQ(ray->power_buttons.size(), 3u);
  EXPECT_EQ(ray->price_tag->text, "100");
  ray->on_tap();
  ray->on_tap();
  EXPECT_EQ(store().player_gold, 130);
  EXPECT_EQ(tower->tower->spent, 100);
  EXPECT_EQ((*tower->powers)["ray"].level, 1);
  EXPECT_TRUE((*tower->powers)["ray"].changed);
  EXPECT_TRUE(hud->tower_menu_shown()) << "the menu stays open";
  EXPECT_EQ(menu->selected_button, nullptr);
  EXPECT_EQ(ray->power_buttons[0]->image_name, "power_rank_0001");
  EXPECT_EQ(ray->power_buttons[1]->image_name, "power_rank_0002");
  EXPECT_TRUE(shown(ray->ufx));
  ASSERT_EQ(upgraded.size(), 1u);
  EXPECT_EQ(upgraded[0].first, tower);
  EXPECT_EQ(upgraded[0].second, &(*tower->powers)["ray"]);
  frames(1.0 / 30);
  EXPECT_EQ(ray->price_tag->text, "60");

  ray->on_tap();
  ray->on_tap();
  EXPECT_EQ(store().player_gold, 70);
  EXPECT_EQ(ray->power_buttons[1]->image_name, "power_rank_0001");
  frames(1.0 / 30);
  ray->on_tap();
  ray->on_tap();
  EXPECT_EQ(store().player_gold, 10);
  EXPECT_EQ(tower->tower->spent, 220);
  frames(1.0 / 30);
  EXPECT_TRUE(ray->price_tag->hidden) << "no price at the top level";
  EXPECT_FALSE(ray->looks_disabled());
  EXPECT_TRUE(ray->click_disabled);

  ray->on_tap();
  EXPECT_FALSE(hud->tower_menu_shown()) << "a power at its top closes the menu";
  EXPECT_EQ(hud->selected_entity(), nullptr);
}

TEST_F(HudMenu, TwoConfirmsInOneFrameNeverOverspend) {
  EntityPtr tower = make("tower_power", {400, 400});
  store().player_gold = 150;
  open(tower);
  TowerMenuButton* ray = button(Action::upgrade_power, 0);
  TowerMenuButton* one = button(Action::upgrade_power, 1);
  ray->on_tap();
  frames(1.0 / 30);
  // One frame: the first purchase, then a second button chosen and confirmed on the strength
  // of the last frame's look (150 gold then).
  ray->on_tap();
  EXPECT_EQ(store().player_gold, 50);
  one->on_tap();
  EXPECT_FALSE(one->click_disabled);
  one->on_tap();
  EXPECT_EQ(store().player_gold, 50) << "100 more is refused";
  EXPECT_EQ((*tower->powers)["one"].level, 0);
  EXPECT_EQ(menu->selected_button, one) << "it stays chosen";
  EXPECT_EQ(upgraded.size(), 1u);
  frames(1.0 / 30);
  EXPECT_TRUE(one->looks_disabled());
}

// The one road of the HUD and the battle runner: confirms given before the tower-upgrade
// system's next pass are paid one after another out of the gold the earlier ones leave, each
// sends its signal and sounds, and a tower with an order on its way takes no other.
TEST_F(HudMenu, OrdersOfOneTickArePaidFromTheGoldTheEarlierOnesLeave) {
  EntityPtr a = make("tower_holder", {300, 400});
  EntityPtr b = make("tower_holder", {500, 400});
  store().player_gold = 120;
  const tower_menus::Entry* entry = tower_menus::current().find("holder", 1);
  ASSERT_TRUE(entry);
  const tower_menus::Item& archer = entry->at(0);
  const tower_menus::Item& mage = entry->at(2);
  ASSERT_EQ(archer.arg, "tower_build_archer");

  ASSERT_TRUE(tower_menus::confirm(archer, a, store()));
  EXPECT_EQ(built, 1) << "sent whoever confirms";
  EXPECT_EQ(sounds("GUITowerBuilding"), 1);
  EXPECT_EQ(tower_menus::gold_left(store()), 50);
  EXPECT_EQ(tower_menus::disabled_reason(archer, *b, store()), "not enough gold");
  EXPECT_FALSE(tower_menus::confirm(archer, b, store()));
  EXPECT_EQ(tower_menus::disabled_reason(mage, *a, store()),
            "its last order is not carried out yet");
  EXPECT_FALSE(tower_menus::confirm(mage, a, store()));
  EXPECT_EQ(built, 1);
  EXPECT_EQ(a->tower->upgrade_to, "tower_build_archer") << "the first order stands";

  // The HUD's ring shows the same: the second holder's archer is too dear now.
  open(b);
  TowerMenuButton* b_archer = button(Action::upgrade, 0);
  ASSERT_TRUE(b_archer);
  frames(1.0 / 30);
  EXPECT_TRUE(b_archer->looks_disabled());
}

// The gold of one tick is spent once, whatever the orders: a soldier bought at a camp (paid when
// it comes out) takes its price from the gold the next order sees, a camp takes one purchase at
// a time, and a sale's refund is not there to spend until the sale is carried out.
TEST_F(HudMenu, TheGoldOfOneTickIsSpentOnce) {
  EntityPtr camp = make("tower_camp", {300, 400});
  EntityPtr holder = make("tower_holder", {500, 400});
  const tower_menus::Item* buy =
      tower_menus::ring_item(tower_menus::current(), *camp, store(), {Action::buy_soldier}, {});
  const tower_menus::Item* archer = tower_menus::ring_item(tower_menus::current(), *holder, store(),
                                                           {Action::upgrade}, "tower_build_archer");
  ASSERT_TRUE(buy && archer);

  // 100 gold: the soldier (50) first, then the archer (70) is refused, in both orders.
  store().player_gold = 100;
  ASSERT_TRUE(tower_menus::confirm(*buy, camp, store()));
  EXPECT_EQ(tower_menus::gold_left(store()), 50);
  EXPECT_EQ(tower_menus::disabled_reason(*archer, *holder, store()), "not enough gold");
  EXPECT_FALSE(tower_menus::confirm(*archer, holder, store()));
  EXPECT_FALSE(holder->tower->upgrade_to);
  // A second soldier at the same camp would replace the first: one purchase at a time.
  EXPECT_EQ(tower_menus::disabled_reason(*buy, *camp, store()),
            "its last purchase is not carried out yet");
  EXPECT_FALSE(tower_menus::confirm(*buy, camp, store()));
  open(camp);
  frames(1.0 / 30);
  EXPECT_TRUE(button(Action::buy_soldier, 0)->looks_disabled()) << "the ring shows it";
  hud->deselect_all();
  camp->barrack->unit_bought.reset();  // the camp's script took it and paid
  store().player_gold = 100;
  ASSERT_TRUE(tower_menus::confirm(*archer, holder, store()));
  EXPECT_EQ(tower_menus::gold_left(store()), 30);
  EXPECT_EQ(tower_menus::disabled_reason(*buy, *camp, store()), "not enough gold");

  // A sale and a purchase in one tick: the refund comes with the sale, on the next tick.
  EntityPtr tower = make("tower_archer_1", {700, 400});
  tower->tower->spent = 70;
  holder->tower->upgrade_to.reset();
  store().player_gold = 30;
  const tower_menus::Item* sell =
      tower_menus::ring_item(tower_menus::current(), *tower, store(), {Action::sell}, {});
  ASSERT_TRUE(sell);
  ASSERT_TRUE(tower_menus::confirm(*sell, tower, store()));
  EXPECT_EQ(tower_menus::gold_left(store()), 30);
  EXPECT_EQ(tower_menus::disabled_reason(*archer, *holder, store()), "not enough gold");
  store().player_gold += refund_of(&store(), *tower);  // what the tower-upgrade system pays
  EXPECT_FALSE(tower_menus::disabled_reason(*archer, *holder, store()));
}

// What a HUD frame costs: a hidden subtree is not updated (but for the views leading to one below
// it that runs while hidden), the views shown are, once each, and the open ring adds its own
// shown views and no others.
TEST_F(HudMenu, AFrameUpdatesTheShownViewsOnlyWithTheRingClosedOrOpen) {
  // The views a frame should update from a view on: the shown ones, and below a hidden one only
  // those leading to an update that runs while hidden.
  std::function<uint64_t(zui::ZView&, bool)> updated_below = [&](zui::ZView& v,
                                                                  bool below_hidden) {
    uint64_t n = 1;
    below_hidden = below_hidden || v.hidden;
    for (zui::ZView* c : v.child_views())
      if ((!c->hidden && !below_hidden) || c->hidden_updaters() > 0)
        n += updated_below(*c, below_hidden);
    return n;
  };
  auto shown_below = [&](zui::ZView& v) { return updated_below(v, false); };
  std::function<uint64_t(zui::ZView&)> all = [&](zui::ZView& v) {
    uint64_t n = 1;
    for (zui::ZView* c : v.child_views()) n += all(*c);
    return n;
  };
  // A hidden page of the HUD with nothing below it that runs while hidden.
  std::function<zui::ZView*(zui::ZView&)> hidden_page = [&](zui::ZView& v) -> zui::ZView* {
    for (zui::ZView* c : v.child_views()) {
      if (c->hidden && c->hidden_updaters() == 0 && !c->child_views().empty()) return c;
      if (zui::ZView* p = hidden_page(*c)) return p;
    }
    return nullptr;
  };
  auto one_frame = [&] {
    const uint64_t before = zui::views_updated();
    frames(1.0 / 30);
    return zui::views_updated() - before;
  };
  EntityPtr tower = make("tower_power", {400, 400});
  frames(0.2);
  zui::ZView* page = hidden_page(*hud->window);
  ASSERT_TRUE(page);
  const double page_clock = page->ts;
  const uint64_t closed = one_frame();
  EXPECT_LT(closed, all(*hud->window)) << "the hidden pages are not updated";
  // At most those: a view that runs while hidden may leave its own children alone.
  EXPECT_LE(closed, shown_below(*hud->window));
  EXPECT_EQ(page->ts, page_clock) << page->id << ": a hidden view's clock stands still";
  EXPECT_TRUE(menu->hidden);

  open(tower);
  ASSERT_TRUE(hud->tower_menu_shown());
  const uint64_t ring = shown_below(*menu);
  EXPECT_GE(ring, 1 + menu->buttons().size());
  EXPECT_EQ(one_frame(), closed + ring) << "the ring and its shown parts, nothing else";

  hud->deselect_all();
  frames(0.5);
  EXPECT_EQ(one_frame(), closed);
}

TEST_F(HudMenu, AFullCampDisablesItsPurchases) {
  EntityPtr camp = make("tower_camp", {400, 400});
  open(camp);
  TowerMenuButton* buy = button(Action::buy_soldier, 0);
  ASSERT_TRUE(buy);
  EXPECT_EQ(buy->price_tag->text, "50");
  EXPECT_FALSE(buy->looks_disabled());
  camp->barrack->soldiers = {std::make_shared<Entity>(), std::make_shared<Entity>()};
  frames(1.0 / 30);
  EXPECT_TRUE(buy->looks_disabled());
  EXPECT_TRUE(button(Action::buy_soldier, 1)->looks_disabled());
  EXPECT_EQ(buy->button->image_name, "special_icons_0022_disabled");

  camp->barrack->soldiers.clear();
  frames(1.0 / 30);
  buy->on_tap();
  buy->on_tap();
  EXPECT_EQ(camp->barrack->unit_bought, "soldier_test");
  EXPECT_EQ(hud->selected_entity(), nullptr);
}

TEST_F(HudMenu, RallyAndPointActOnTheFirstTap) {
  EntityPtr barrack = make("tower_barrack_1", {400, 400});
  open(barrack);
  TowerMenuButton* rally = button(Action::rally);
  ASSERT_TRUE(rally);
  rally->on_tap();
  EXPECT_EQ(hud->mode, ui::GUI_MODE_RALLY_TOWER);
  EXPECT_EQ(hud->selected_entity(), barrack) << "it stays selected";
  EXPECT_FALSE(hud->tower_menu_shown());
  EXPECT_EQ(range("rally"), 145);

  hud->deselect_all();
  EntityPtr pointer = make("tower_pointer", {600, 400});
  open(pointer);
  EXPECT_TRUE(pointer->user_selection->menu_shown);
  TowerMenuButton* point = button(Action::point);
  ASSERT_TRUE(point);
  EXPECT_TRUE(button(Action::none)->looks_disabled());
  pointer->user_selection->allowed = false;
  frames(1.0 / 30);
  EXPECT_TRUE(point->looks_disabled());
  point->on_tap();
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE) << "not allowed: the tap does nothing";
  pointer->user_selection->allowed = true;
  frames(1.0 / 30);
  point->on_tap();
  EXPECT_EQ(hud->mode, ui::GUI_MODE_SELECT_POINT);
  EXPECT_TRUE(pointer->user_selection->in_progress);
  EXPECT_FALSE(pointer->user_selection->menu_shown);
  EXPECT_EQ(hud->selected_entity(), pointer);
}

TEST_F(HudMenu, ATowerThatIsBlockedClosesItsMenu) {
  EntityPtr archer = make("tower_archer_1", {400, 400});
  open(archer);
  ASSERT_TRUE(hud->tower_menu_shown());
  EXPECT_EQ(range("tower"), 160);
  archer->tower->blocked = true;
  frames(1.0 / 30);
  EXPECT_FALSE(hud->tower_menu_shown());
  EXPECT_EQ(hud->selected_entity(), nullptr);
}

TEST_F(HudMenu, EscapeAndATapThroughTheTooltipCloseTheRing) {
  EntityPtr archer = make("tower_archer_1", {300, 400});
  open(archer);
  key("escape");
  EXPECT_FALSE(hud->tower_menu_shown());
  EXPECT_FALSE(hud->pause_shown());

  open(archer);
  button(Action::sell)->on_tap();
  ASSERT_TRUE(shown(tooltip));
  // The tooltip lets the tap through to the battlefield, where nothing lies.
  tap_view(*tooltip, {tooltip->size.x - 8, tooltip->size.y / 2});
  EXPECT_FALSE(archer->tower->sell);
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_FALSE(hud->tower_menu_shown());
}

TEST_F(HudMenu, TheCrossbowPreviewsItsEagle) {
  EntityPtr crossbow = make("tower_crossbow", {400, 400});
  open(crossbow);
  TowerMenuButton* eagle = button(Action::upgrade_power);
  ASSERT_TRUE(eagle);
  Power& p = (*crossbow->powers)["eagle"];
  for (auto [level, factor] : {std::pair{0, 1.10}, std::pair{1, 1.05}, std::pair{2, 1.05}}) {
    p.level = level;
    eagle->deselect();
    eagle->select();
    ASSERT_TRUE(range("upgrade")) << level;
    EXPECT_NEAR(*range("upgrade"), 200 * factor, 1e-9) << level;
  }
  p.level = 3;
  eagle->deselect();
  crossbow->attacks->range = 210;  // the next frame shows the changed range, without preview
  frames(1.0 / 30);
  EXPECT_EQ(range("tower"), 210);
  EXPECT_FALSE(range("upgrade"));

  // An archer under one eagle modifier of level 2 previews its upgrade by 1.05 + 0.05 x 2.
  hud->deselect_all();
  EntityPtr archer = make("tower_archer_1", {300, 300});
  EntityPtr mod = make("mod_crossbow_eagle", {300, 300});
  mod->modifier->target_id = archer->id;
  mod->modifier->level = 2;
  open(archer);
  button(Action::upgrade)->on_tap();
  ASSERT_TRUE(range("upgrade"));
  EXPECT_NEAR(*range("upgrade"), 180 * 1.15, 1e-9);
}

TEST_F(HudMenu, TheReturnKeyCallsTheNextWaveInDevelopmentBuilds) {
  key("return");
  EXPECT_EQ(store().send_next_wave, DEBUG);
  EXPECT_FALSE(hud->pause_shown()) << "not the Escape cascade";
}

// A holder near the top of the screen, under the top bar (which covers the left part of the
// top): the camera's fit shows its whole ring below the bar, by moving when the stage has room
// above, by zooming in when the camera is at its limit. Beside the bar only the screen's edge
// counts.
TEST_F(HudMenu, TheRingOfAHolderNearTheTopIsFittedBelowTheTopBar) {
  struct Case {
    const char* how;
    Point holder;        // world units
    double zoom, below;  // the camera's zoom, and how far its centre lies below the holder
    bool under_bar, zooms_in;
  };
  for (const Case& c : {Case{"moves up", {200, 450}, 2, 100, true, false},
                        Case{"zooms in", {200, 600}, 1, 0, true, true},
                        Case{"beside the bar", {600, 600}, 1, 0, false, false}}) {
    SCOPED_TRACE(c.how);
    EntityPtr holder = holder_in_view(c.holder, c.zoom, c.below);
    GameCamera& cam = *game->camera;
    const double y_before = cam.y;
    open(holder);
    frames(0.5);  // the camera's fit
    ASSERT_TRUE(hud->tower_menu_shown());
    EXPECT_EQ(cam.zoom > c.zoom, c.zooms_in);
    const std::optional<zcore::Rect> bar = hud->top_bar_box();
    ASSERT_TRUE(bar);
    const Point ring_top_left = game_gui::GameGui::to_window(*menu, {0, 0});
    const Point ring_bottom_right = game_gui::GameGui::to_window(*menu, menu->size);
    const bool under =
        ring_top_left.x < bar->pos.x + bar->size.x && ring_bottom_right.x > bar->pos.x;
    EXPECT_EQ(under, c.under_bar);
    if (c.under_bar)
      EXPECT_GE(ring_top_left.y, bar->pos.y + bar->size.y) << "the ring's top lies under the bar";
    else
      EXPECT_EQ(cam.y, y_before) << "the ring fits the screen: the camera stays";
  }
}

// Where the fit zoomed in, closing the ring gives the camera back to the player's framing; a
// fit that only moved the camera, or a camera the player moved meanwhile, stays where it is. A
// ring opened while the camera returns fits from the player's framing.
TEST_F(HudMenu, ARingWhoseFitZoomedInGivesTheCameraBackWhenItCloses) {
  enum class Then { close, player_zooms, other_holder };
  struct Case {
    const char* how;
    Point holder;        // world units
    double zoom, below;  // the camera's zoom, and how far its centre lies below the holder
    Then then;
    bool returns;
  };
  for (const Case& c : {Case{"zoomed in, closed", {200, 600}, 1, 0, Then::close, true},
                        Case{"moved up, closed", {200, 450}, 2, 100, Then::close, false},
                        Case{"the player zooms", {200, 600}, 1, 0, Then::player_zooms, false},
                        Case{"another holder", {200, 600}, 1, 0, Then::other_holder, true}}) {
    SCOPED_TRACE(c.how);
    EntityPtr holder = holder_in_view(c.holder, c.zoom, c.below);
    GameCamera& cam = *game->camera;
    const GameCamera before = cam;
    open(holder);
    frames(0.5);
    ASSERT_TRUE(hud->tower_menu_shown());
    ASSERT_TRUE(cam.x != before.x || cam.y != before.y || cam.zoom != before.zoom);
    EXPECT_EQ(cam.zoom > before.zoom, c.returns || c.then == Then::player_zooms);
    if (c.then == Then::player_zooms) {
      hud->touch_view->on_exit(nullptr);  // the pointer goes from the ring to the field
      if (auto* tv = dynamic_cast<ui::TouchView*>(hud->touch_view)) tv->wheel(true);
    }
    const GameCamera fitted = cam;
    if (c.then == Then::other_holder) {
      // Mid-screen: from the player's framing its ring needs no fit.
      EntityPtr other = make("tower_holder", hud->u2w({320, 180}));
      hud->select_entity(other);
      frames(0.5);
      ASSERT_TRUE(hud->tower_menu_shown());
      EXPECT_NEAR(cam.zoom, before.zoom, 1e-9) << "the second ring fits the player's framing";
    }
    hud->deselect_all();
    frames(0.5);
    const GameCamera& want = c.returns ? before : fitted;
    EXPECT_NEAR(cam.x, want.x, 1e-6);
    EXPECT_NEAR(cam.y, want.y, 1e-6);
    EXPECT_NEAR(cam.zoom, want.zoom, 1e-9);
  }
}

TEST(TowerMenuCameraFit, ATowerNearTheTopZoomsInUntilTheRingFits) {
  ui::CameraFitInput in;
  in.ex = 160;
  in.ey = 180;
  in.w = 1136;
  in.h = 640;
  in.zoom = 1;
  in.x = 568;
  in.y = 320;  // at its top limit: H / 2
  in.cx = 568;
  in.cy = 40;  // near the stage's top
  in.game_scale = 1;
  const ui::CameraFit fit = ui::fit_camera(in);
  EXPECT_GT(fit.zoom, 1);
  EXPECT_NEAR(fit.zoom, 180.0 / 80, 1e-9);
  // The extent's top touches the stage's top with the camera at its new limit (before the
  // 12-unit lift).
  const double lifted = fit.y + 12 / in.zoom;
  EXPECT_NEAR(lifted - in.h / (2 * fit.zoom), in.cy - in.ey / (2 * fit.zoom), 1e-9);
  EXPECT_DOUBLE_EQ(fit.x, 568);

  // A tower on the very edge of the stage: no infinite or negative zoom.
  for (double cy : {0.0, -5.0}) {
    in.cy = cy;
    const ui::CameraFit edge = ui::fit_camera(in);
    EXPECT_DOUBLE_EQ(edge.zoom, 1) << cy;
    EXPECT_TRUE(std::isfinite(edge.y)) << cy;
  }
  in.cy = 320;
  in.cx = 0;
  in.x = 568;
  EXPECT_DOUBLE_EQ(ui::fit_camera(in).zoom, 1) << "the left edge";
}

// ---- the tooltip ------------------------------------------------------------------------------

TEST_F(HudMenu, TheSaleNamesTheRefund) {
  EntityPtr archer = make("tower_archer_1", {400, 400});
  open(archer);
  TowerMenuButton* sell = button(Action::sell);
  ASSERT_TRUE(sell);
  for (auto [spent, wave, refund] :
       {std::tuple{125.0, 0, "125"}, std::tuple{125.0, 1, "75"}, std::tuple{113.0, 1, "68"}}) {
    archer->tower->spent = spent;
    store().wave_group_number = wave;
    tooltip->show(archer, sell->item);
    EXPECT_EQ(text("title"), "Sell Tower");
    EXPECT_NE(text("desc").find(std::string(" ") + refund + " "), std::string::npos)
        << text("desc");
  }
  sell->on_tap();
  sell->on_tap();
  EXPECT_TRUE(archer->tower->sell);
}

TEST_F(HudMenu, ABuildDescribesTheTowerItBecomes) {
  EntityPtr holder = make("tower_holder", {400, 400});
  open(holder);
  TowerMenuButton* archer = button(Action::upgrade, 0);
  TowerMenuButton* barrack = button(Action::upgrade, 1);
  TowerMenuButton* mage = button(Action::upgrade, 2);
  tooltip->show(holder, barrack->item);
  EXPECT_TRUE(shown(tip("bottom_type_barrack")));
  EXPECT_FALSE(shown(tip("bottom_type_tower")));
  auto* group = tip("bottom_type_barrack");
  EXPECT_EQ(dynamic_cast<gg::GGLabel*>(group->get_child_by_id("health"))->text, "50");
  EXPECT_EQ(dynamic_cast<gg::GGLabel*>(group->get_child_by_id("damage"))->text, "1-3");
  EXPECT_EQ(text("title"), "T_BARRACK");

  tooltip->show(holder, archer->item);
  group = tip("bottom_type_tower");
  EXPECT_TRUE(shown(group));
  EXPECT_FALSE(shown(tip("bottom_type_barrack")));
  EXPECT_EQ(dynamic_cast<gg::GGLabel*>(group->get_child_by_id("damage"))->text, "4-6");
  EXPECT_EQ(group->get_child_by_id("damage")->image_name, "tooltip_icons_0007");

  tooltip->show(holder, mage->item);
  EXPECT_EQ(group->get_child_by_id("damage")->image_name, "tooltip_icons_0010");
  EXPECT_EQ(dynamic_cast<gg::GGLabel*>(group->get_child_by_id("damage"))->text, "9-17");
}

TEST_F(HudMenu, APowerDescribesItsNextLevel) {
  EntityPtr tower = make("tower_power", {400, 400});
  open(tower);
  TowerMenuButton* ray = button(Action::upgrade_power, 0);
  TowerMenuButton* one = button(Action::upgrade_power, 1);
  (*tower->powers)["ray"].level = 1;
  tooltip->show(tower, ray->item);
  EXPECT_EQ(text("title"), "RAY_2");
  EXPECT_TRUE(shown(tip("bottom_type_phrase")));
  EXPECT_EQ(text("phrase"), "P_RAY");
  for (int level : {0, 1, 2}) {
    (*tower->powers)["one"].level = level;
    tooltip->show(tower, one->item);
    EXPECT_EQ(text("title"), "ONE") << level;
    EXPECT_FALSE(shown(tip("bottom_type_phrase")));
  }
  (*tower->powers)["one"].level = 3;
  tooltip->show(tower, one->item);
  EXPECT_FALSE(shown(tooltip)) << "nothing more to buy";
}

TEST_F(HudMenu, TheTooltipGrowsWithItsTextAndKeepsItsStatsAtTheFoot) {
  EntityPtr holder = make("tower_holder", {400, 400});
  open(holder);
  tower_menus::Item item = button(Action::upgrade, 0)->item;
  item.tt_desc = tower_menus::Text{"", "One line."};
  tooltip->show(holder, item);
  auto* desc = dynamic_cast<gg::GGLabel*>(tip("desc"));
  ASSERT_TRUE(desc);
  ASSERT_EQ(desc->get_wrap_lines().count, 1);
  const double one_line = tooltip->size.y;
  item.tt_desc = tower_menus::Text{
      "",
      "A long description that wraps over more than one line of the panel and on to a "
      "third line."};
  tooltip->show(holder, item);
  const int lines = desc->get_wrap_lines().count;
  ASSERT_GE(lines, 2);
  EXPECT_NEAR(tooltip->size.y - one_line, (lines - 1) * desc->get_font_height() * 0.9, 1e-6);
  const zui::ZView* bottom = tip("bottom_views");
  EXPECT_NEAR(bottom->pos.y + bottom->size.y, tooltip->size.y - 10, 1e-6);
  EXPECT_EQ(tip("bg")->size.y, tooltip->size.y);
  EXPECT_EQ(tooltip->child_views().front(), tip("bg")) << "the panel stays rearmost";
}

TEST_F(HudMenu, ATowerNearTheRightEdgeHasItsTooltipOnTheLeft) {
  const double d = 0.62 * menu->size.x * menu->max_scale;
  EntityPtr left = make("tower_archer_1", {300, 400});
  open(left);
  button(Action::sell)->on_tap();
  Point at = hud->w2u({300, 412});
  ASSERT_LT(at.x + d + tooltip->size.x, hud->sw);
  EXPECT_EQ(tooltip->pos.x, std::ceil(at.x + d + tooltip->size.x / 2));
  EXPECT_EQ(tooltip->pos.y, std::ceil(at.y));
  hud->deselect_all();

  const Point edge = hud->u2w({hud->sw - 60, 160});
  EntityPtr right = make("tower_archer_1", {edge.x, 400});
  open(right);
  button(Action::sell)->on_tap();
  at = hud->w2u({edge.x, 412});
  ASSERT_GE(at.x + d + tooltip->size.x, hud->sw);
  EXPECT_EQ(tooltip->pos.x, std::ceil(at.x - d - tooltip->size.x / 2));
}

}  // namespace
