// The build spots and the four basic tower lines: holders (plain, styled and blocked), the
// construction sites, the archer, barracks, mage and artillery towers of levels 1 to 3 with
// the arrows and bolts they shoot, the two pops of the towers' shots, and the six tiers of the
// reinforcement soldier in their three looks each.
//
// Levels 2 and 3 of a line are copies of level 1 that change only their numbers and pictures;
// level 1 of the archer and barracks lines is also the base of advanced towers.
#include <fmt/printf.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "all/components/build_site.h"
#include "all/components/mage_sprites.h"
#include "all/templates_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

std::string tower_portrait(int n) {
  return fmt::sprintf(IS_PHONE_OR_TABLET ? "portraits_towers_%04i" : "info_portraits_towers_%04i",
                      n);
}

namespace {

using templates::animated_at;
using templates::bind;
using templates::editor_prop;
using templates::File;
using templates::INSERT;
using templates::key;
using templates::melee_attack;
using templates::nth;
using templates::prop;
using templates::REMOVE;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;

// ---- shared pieces --------------------------------------------------------------------------

// What every tower of a line carries: its menu key (type and level), its price and its
// encyclopedia number. The portrait is set on level 1 and inherited.
void tower_numbers(const EntityPtr& t, const char* type, int level, double price, int enc_icon) {
  t->tower->type = type;
  t->tower->level = level;
  t->tower->price = price;
  t->info->enc_icon = enc_icon;
}

// A shooter that faces its target: idle and shooting, each looking up or down.
Sprite& shooter(File& f, const EntityPtr& t, int i, std::string prefix, Point offset) {
  Sprite& s = animated_at(f, t, i, std::move(prefix), "idleDown", offset);
  s.angles = AngleSets{{"idle", {"idleUp", "idleDown"}}, {"shoot", {"shootingUp", "shootingDown"}}};
  return s;
}

// The tower's one attack, a copy of the bullet attack's defaults.
Attack& bullet_attack(File& f, const EntityPtr& t, const char* bullet, double range,
                      double cooldown, double shoot_time, std::vector<Point> offsets) {
  t->attacks->range = range;
  t->attacks->list = {f.attack("bullet_attack")};
  Attack& a = t->attacks->list.front();
  a.bullet = bullet;
  a.cooldown = cooldown;
  a.shoot_time = shoot_time;
  a.bullet_start_offset = std::move(offsets);
  return a;
}

Attack& first_attack(const EntityPtr& t) {
  return t->attacks->list.front();
}

// ---- holders, construction sites and pops ---------------------------------------------------

void register_holders(File& f) {
  // A free spot: its ground and, hidden, the four build previews the menu shows while a build
  // is selected (sprites 2 to 5, by the menu item's `preview` word).
  auto holder = f.t("tower_holder", {},
                    {"tower", "tower_holder", "pos", "render", "ui", "editor", "editor_script"});
  holder->tower->type = "holder";
  holder->tower->level = 1;
  holder->tower->can_be_mod = false;
  holder->ui->click_rect = r(-40, -12, 80, 46);
  holder->ui->has_nav_mesh = true;
  holder->tower_holder->preview_ids = {{"archer", 2}, {"barrack", 3}, {"mage", 4}, {"engineer", 5}};
  still_at(f, holder, 1, "build_terrain_%04i", v(0, 17)).z = Z_DECALS;
  const std::pair<const char*, double> previews[] = {{"tower_preview_archer", 37},
                                                     {"tower_preview_barrack", 38},
                                                     {"tower_preview_mage", 30},
                                                     {"tower_preview_artillery", 41}};
  int i = 2;
  for (const auto& [frame, y] : previews) {
    Sprite& s = still_at(f, holder, i++, frame, v(0, y));
    s.hidden = true;
    s.alpha = 180;
  }
  holder->editor->props = {
      editor_prop("tower.terrain_style", PT_NUMBER),
      editor_prop("tower.default_rally_pos", PT_COORDS),
      editor_prop("tower.holder_id", PT_STRING),
      editor_prop("ui.nav_mesh_id", PT_STRING),
      editor_prop("editor.game_mode", PT_NUMBER),
  };
  bind(*holder->editor_script, "scripts.editor_tower", INSERT | REMOVE);

  // Complete holders of a fixed style.
  auto desert = f.t("tower_holder_desert", "tower_holder");
  desert->tower->terrain_style = TERRAIN_STYLE_DESERT;
  still(desert, "build_terrain_0004");
  auto jungle = f.t("tower_holder_jungle", "tower_holder");
  jungle->tower->terrain_style = TERRAIN_STYLE_JUNGLE;
  still(jungle, "build_terrain_0005");

  // A spot that must be repaired before anything is built on it; the repair gives a plain
  // holder. No type of its own: only its variants have a menu.
  auto blocked = f.t("tower_holder_blocked", {},
                     {"tower", "tower_holder", "pos", "render", "ui", "sound_events"});
  blocked->tower->level = 1;
  blocked->tower->can_be_mod = false;
  blocked->tower_holder->blocked = true;
  blocked->ui->click_rect = r(-40, -12, 80, 46);
  blocked->sound_events->remove = {"GUITowerSell"};
  still_at(f, blocked, 1, "build_terrain_blocked_%04i", v(0, 17)).z = Z_DECALS;
  auto jungle_blocked = f.t("tower_holder_blocked_jungle", "tower_holder_blocked");
  jungle_blocked->tower->type = "holder_blocked_jungle";
  jungle_blocked->tower_holder->unblock_price = 100;
  auto underground_blocked = f.t("tower_holder_blocked_underground", "tower_holder_blocked");
  underground_blocked->tower->type = "holder_blocked_underground";
  underground_blocked->tower_holder->unblock_price = 200;
}

void register_build_sites(File& f) {
  // Each line's site: the tower it becomes and its construction picture (sprite 2).
  struct Site {
    const char* name;
    const char* base;
    const char* builds;
    const char* picture;
    double y;
  };
  for (const Site& s : {Site{"tower_build_archer", "tower_build", "tower_archer_1",
                             "tower_constructing_4_barracks", 39},
                        Site{"tower_build_barrack", "tower_build_archer", "tower_barrack_1",
                             "tower_constructing_2_archer", 40},
                        Site{"tower_build_mage", "tower_build_archer", "tower_mage_1",
                             "tower_constructing_3_mage", 31},
                        Site{"tower_build_engineer", "tower_build_archer", "tower_engineer_1",
                             "tower_constructing_1_artillery", 41}}) {
    auto site = f.t(s.name, s.base);
    if (BuildSite* b = site->get<BuildSite>()) b->build_name = s.builds;
    still_at(f, site, 2, s.picture, v(0, s.y));
  }
}

void register_pops(File& f) {
  // Critical shots show "pop_crit"; nothing of this game shows the headshot.
  still(f.t("pop_crit", "pop"), "pop_0003");
  still(f.t("pop_headshot", "pop"), "pop_0007");
}

// ---- the shooting lines ---------------------------------------------------------------------

void register_line_bullets(File& f) {
  struct Shot {
    const char* name;
    const char* base;
    double lo, hi;
  };
  for (const Shot& s : {Shot{"arrow_1", "arrow", 4, 6}, Shot{"arrow_2", "arrow", 7, 11},
                        Shot{"arrow_3", "arrow", 10, 16}, Shot{"bolt_1", "bolt", 9, 17},
                        Shot{"bolt_2", "bolt", 23, 43}, Shot{"bolt_3", "bolt", 40, 74}}) {
    auto b = f.t(s.name, s.base);
    b->bullet->damage_min = s.lo;
    b->bullet->damage_max = s.hi;
  }
}

void register_archers(File& f) {
  // Two archers on the tower take turns; the attack gives each its launch point.
  auto a1 = f.t("tower_archer_1", "tower", {"attacks"});
  tower_numbers(a1, "archer", 1, 70, 1);
  a1->info->portrait = tower_portrait(1);
  bind(*a1->main_script, "scripts.tower_archer", INSERT | UPDATE);
  a1->sound_events->insert = {"ArcherTaunt"};
  bullet_attack(f, a1, "arrow_1", 140, 0.8, fts(5), {v(-10, 50), v(10, 50)});
  still_at(f, a1, 1, "terrain_archer_%04i", v(0, 12));
  still_at(f, a1, 2, "archer_tower_0001", v(0, 37));
  shooter(f, a1, 3, "shooterarcherlvl1", v(-9, 51));
  shooter(f, a1, 4, "shooterarcherlvl1", v(9, 51));

  struct Up {
    const char* name;
    int level;
    double price, range, cooldown;
    const char* arrow;
    int enc_icon;
    double shooter_y;
  };
  for (const Up& u : {Up{"tower_archer_2", 2, 110, 160, 0.6, "arrow_2", 5, 52},
                      Up{"tower_archer_3", 3, 160, 180, 0.5, "arrow_3", 9, 57}}) {
    auto t = f.t(u.name, "tower_archer_1");
    tower_numbers(t, "archer", u.level, u.price, u.enc_icon);
    t->attacks->range = u.range;
    first_attack(t).bullet = u.arrow;
    first_attack(t).cooldown = u.cooldown;
    still(t, fmt::sprintf("archer_tower_%04i", u.level), 2);
    const std::string prefix = fmt::sprintf("shooterarcherlvl%d", u.level);
    for (int i : {3, 4}) {
      sprite(t, i).prefix = prefix;
      sprite(t, i).offset.y = u.shooter_y;
    }
  }
}

void register_mages(File& f) {
  auto m1 = f.t("tower_mage_1", "tower", {"attacks", "mage_sprites"});
  tower_numbers(m1, "mage", 1, 100, 3);
  m1->info->portrait = tower_portrait(3);
  m1->info->fn = InfoFn::named("scripts.tower_mage.get_info");
  bind(*m1->main_script, "scripts.tower_mage", INSERT | UPDATE);
  m1->sound_events->insert = {"MageTaunt"};
  // One launch point per aiming direction: up, then down.
  bullet_attack(f, m1, "bolt_1", 140, 1.5, fts(8), {v(8, 66), v(-5, 62)});
  if (MageSprites* s = m1->get<MageSprites>()) *s = MageSprites{2, 3};
  still_at(f, m1, 1, "terrain_mage_%04i", v(0, 15));
  animated_at(f, m1, 2, "towermagelvl1", "idle", v(0, 30));
  shooter(f, m1, 3, "shootermage", v(1, 60));

  struct Up {
    const char* name;
    int level;
    double price, range;
    const char* bolt;
    int enc_icon;
    Point down_offset, shooter;
  };
  for (const Up& u : {Up{"tower_mage_2", 2, 160, 160, "bolt_2", 7, v(-5, 64), v(1, 60)},
                      Up{"tower_mage_3", 3, 240, 180, "bolt_3", 11, v(-5, 69), v(1, 64)}}) {
    auto t = f.t(u.name, "tower_mage_1");
    tower_numbers(t, "mage", u.level, u.price, u.enc_icon);
    t->attacks->range = u.range;
    first_attack(t).bullet = u.bolt;
    first_attack(t).bullet_start_offset =
        std::vector<Point>{u.level == 3 ? v(8, 70) : v(8, 66), u.down_offset};
    sprite(t, 2).prefix = fmt::sprintf("towermagelvl%d", u.level);
    sprite(t, 3).offset = u.shooter;
  }
}

void register_engineers(File& f) {
  // Seven stacked layers (sprites 2 to 8) play "idle" and "shoot" together.
  auto layers = [&](const EntityPtr& t, int level, double y) {
    for (int layer = 1; layer <= 7; ++layer) {
      animated_at(f, t, layer + 1, fmt::sprintf("towerengineerlvl%d_layer%d", level, layer), "idle",
                  v(0, y));
    }
  };
  auto e1 = f.t("tower_engineer_1", "tower", {"attacks"});
  tower_numbers(e1, "engineer", 1, 125, 4);
  e1->info->portrait = tower_portrait(4);
  bind(*e1->main_script, "scripts.tower_engineer", INSERT | UPDATE);
  e1->sound_events->insert = {"EngineerTaunt"};
  {
    Attack& a = bullet_attack(f, e1, "bomb", 160, 3, fts(12), {v(0, 50)});
    a.vis_bans = F_FLYING;
    // Aimed where the enemy will be.
    a.node_prediction = 1;
  }
  still_at(f, e1, 1, "terrain_artillery_%04i", v(0, 15));
  layers(e1, 1, 41);

  struct Up {
    const char* name;
    int level;
    double price, range;
    const char* bomb;
    int enc_icon;
    double start_y, layer_y;
  };
  // Level 2 keeps the range of level 1.
  for (const Up& u : {Up{"tower_engineer_2", 2, 220, 160, "bomb_dynamite", 8, 53, 42},
                      Up{"tower_engineer_3", 3, 320, 179.2, "bomb_black", 12, 57, 43}}) {
    auto t = f.t(u.name, "tower_engineer_1");
    tower_numbers(t, "engineer", u.level, u.price, u.enc_icon);
    t->attacks->range = u.range;
    first_attack(t).bullet = u.bomb;
    first_attack(t).bullet_start_offset = std::vector<Point>{v(0, u.start_y)};
    layers(t, u.level, u.layer_y);
  }
}

void register_barracks(File& f) {
  auto b1 = f.t("tower_barrack_1", "tower", {"barrack"});
  tower_numbers(b1, "barrack", 1, 70, 2);
  b1->info->portrait = tower_portrait(2);
  b1->info->fn = InfoFn::named("scripts.tower_barrack.get_info");
  bind(*b1->main_script, "scripts.tower_barrack", INSERT | UPDATE | REMOVE);
  b1->sound_events->insert = {"BarrackTaunt"};
  b1->sound_events->change_rally_point = {"BarrackTaunt"};
  b1->barrack->soldier_type = "soldier_militia";
  b1->barrack->rally_range = 145;
  b1->barrack->respawn_offset = v(0, 0);
  still_at(f, b1, 1, "terrain_barrack_%04i", v(0, 13));
  still_at(f, b1, 2, "tower_barracks_lvl1_layer1_0001", v(0, 38));
  // The door (sprite 3) opens for every new soldier.
  animated_at(f, b1, 3, "towerbarracklvl1_door", "close", v(0, 38)).loop = false;

  struct Up {
    const char* name;
    int level;
    double price;
    const char* soldier;
    int enc_icon;
  };
  for (const Up& u : {Up{"tower_barrack_2", 2, 110, "soldier_footmen", 6},
                      Up{"tower_barrack_3", 3, 160, "soldier_knight", 10}}) {
    auto t = f.t(u.name, "tower_barrack_1");
    tower_numbers(t, "barrack", u.level, u.price, u.enc_icon);
    t->barrack->soldier_type = u.soldier;
    still(t, fmt::sprintf("tower_barracks_lvl%d_layer1_0001", u.level), 2);
    sprite(t, 3).prefix = fmt::sprintf("towerbarracklvl%d_door", u.level);
  }
}

// ---- reinforcements -------------------------------------------------------------------------

// The tiers in the order their looks are registered, with the portrait numbers of their three
// looks (phone and tablet, then the other targets).
struct Tier {
  const char* name;
  std::array<int, 3> phone, other;
};
constexpr std::array<Tier, 6> TIERS = {{
    {"re_farmer", {10, 11, 9}, {13, 17, 9}},
    {"re_farmer_well_fed", {10, 11, 9}, {13, 17, 9}},
    {"re_conscript", {18, 15, 12}, {14, 18, 10}},
    {"re_warrior", {19, 16, 13}, {15, 19, 11}},
    {"re_legionnaire", {20, 17, 14}, {16, 20, 12}},
    {"re_legionnaire_ranged", {20, 17, 14}, {16, 20, 12}},
}};

void register_reinforcements(File& f) {
  // The farmer: a militia man who serves 20 s, fading in and (run backwards) out.
  auto farmer = f.t("re_farmer", "soldier_militia", {"reinforcement", "tween"});
  farmer->cooldown = 10;  // the power button's recharge, read from re_current_1
  farmer->health->hp_max = 30;
  farmer->health->armor = 0;
  {
    Attack& a = melee_attack(farmer);
    a.damage_min = 1;
    a.damage_max = 2;
    a.cooldown = 1;
    a.hit_time = fts(5);
  }
  farmer->melee->range = 60;
  farmer->motion->max_speed = 60;
  farmer->regen->health = 3;
  farmer->regen->cooldown = 1;
  farmer->reinforcement->duration = 20;
  farmer->unit->level = 0;
  // Effects that raise skeletons, eat or turn their victims never pick one.
  farmer->vis->bans = F_SKELETON | F_CANNIBALIZE | F_LYCAN;
  farmer->info->fn = InfoFn::named("scripts.soldier_reinforcement.get_info");
  bind(*farmer->main_script, "scripts.soldier_reinforcement", INSERT | UPDATE);
  f.ady.image_y = 44;
  f.ady.anchor_y = 7 / f.ady.image_y;
  sprite(farmer).anchor.y = f.ady.anchor_y;
  farmer->health_bar->offset = v(0, f.ady(32));
  farmer->sound_events->insert = {"ReinforcementTaunt"};
  {
    TweenProp& fade = prop(farmer);
    fade.name = "alpha";
    fade.keys = {key(0, 0), key(fts(10), 255)};
    farmer->tween->remove = false;
    farmer->tween->reverse = false;
  }

  struct Numbers {
    const char* name;
    const char* base;
    int level;
    double hp, armor, lo, hi, regen;
    double health_bar_y;  // image pixels over the bottom of the picture
  };
  for (const Numbers& n : {Numbers{"re_farmer_well_fed", "re_farmer", 1, 50, 0, 1, 3, 6, 32},
                           Numbers{"re_conscript", "re_farmer", 2, 70, 0.1, 2, 4, 9, 32},
                           Numbers{"re_warrior", "re_farmer", 3, 90, 0.2, 3, 6, 12, 32},
                           Numbers{"re_legionnaire", "re_farmer", 4, 110, 0.3, 6, 10, 15, 34}}) {
    auto t = f.t(n.name, n.base);
    t->health_bar->offset = v(0, f.ady(n.health_bar_y));
    t->unit->level = n.level;
    t->health->hp_max = n.hp;
    t->health->armor = n.armor;
    melee_attack(t).damage_min = n.lo;
    melee_attack(t).damage_max = n.hi;
    t->regen->health = n.regen;
  }

  // The ranged legionnaire also shoots from afar.
  auto ranged = f.t("re_legionnaire_ranged", "re_legionnaire", {"ranged"});
  ranged->unit->level = 5;
  {
    Attack& a = ranged->ranged->attacks.front();
    a.bullet = "arrow_legionnaire";
    a.shoot_time = fts(5);
    a.animation = "ranged_attack";
    a.cooldown = 1 + fts(12);
    a.min_range = 27;
    a.max_range = 175;
    a.bullet_start_offset = std::vector<Point>{v(6, 10)};
  }

  // Three looks of every tier, look by look: each draws the animations of its own name.
  for (int look = 1; look <= 3; ++look) {
    for (const Tier& tier : TIERS) {
      const std::string name = fmt::sprintf("%s_%d", tier.name, look);
      auto t = f.t(name, tier.name);
      sprite(t).prefix = name;
      const int idx = (IS_PHONE_OR_TABLET ? tier.phone : tier.other)[size_t(look - 1)];
      t->info->portrait = fmt::sprintf(
          IS_PHONE_OR_TABLET ? "portraits_sc_00%02d" : "info_portraits_soldiers_00%02d", idx);
    }
  }
  // The aliases re_current_1 to 3 of the looks in force come with the power aliases, which
  // the game registers after every template.
}

}  // namespace

void register_towers(File& f) {
  register_holders(f);
  register_build_sites(f);
  register_pops(f);
  register_line_bullets(f);
  register_archers(f);
  register_barracks(f);
  register_mages(f);
  register_engineers(f);
  register_reinforcements(f);
}

}  // namespace vh2_templates
