/*
 * Runs the tower upgrade and game upgrade systems on a small battle and checks what happens when a
 * tower is bought, upgraded, sold, destroyed or unblocked. Templates are registered first, then
 * the fixtures place a holder, set a request field on its tower (upgrade_to, sell or destroy) and
 * tick the battle, after which the replacement entity is looked up in the store. The barrack tests
 * add soldiers and enemies that refer to each other by id and check how those links survive the
 * swap. The mage tests read bolt damage from the shared templates, where the scaling shows up, not
 * from entities.
 */
#include "all/systems_tower_upgrade.h"
#include "all/components/build_site.h"

#include <gtest/gtest.h>

#include "rules_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using rules_test::RulesBattle;
using rules_test::data;
using rules_test::Signals;

// Registers a tower template. Without a base it gets its components and one sprite here; with a
// base it relies on inheriting them, so the base must be registered earlier and must already have
// a sprite.
void tower(EntityDb& db, const char* name, const char* type, double price,
           const char* base = nullptr) {
  auto t = base ? db.register_t(name, base) : db.register_t(name);
  if (!base) {
    db.add_comps(t, {"pos", "tower", "render", "ui"});
    t->render->sprites.emplace_back();
  }
  t->tower->type = type;
  t->tower->price = price;
  // The name is a pattern, not a finished sprite name. With terrain style 4, "tower_archer_1_%04i"
  // ends up as "tower_archer_1_0004" on the placed tower.
  t->render->sprites[0].name = std::string(name) + "_%04i";
}

void upgrade_templates(EntityDb& db) {
  tower(db, "tower_holder", "holder", 0);
  db.add_comps(db.get_template("tower_holder"), {"tower_holder"});
  tower(db, "tower_holder_blocked", "holder", 0, "tower_holder");
  auto blocked = db.get_template("tower_holder_blocked");
  blocked->tower_holder->blocked = true;
  // Kept apart from the tower price, which is 0 for this template, so a charge of 100 can come
  // only from unblocking.
  blocked->tower_holder->unblock_price = 100;

  tower(db, "tower_archer_1", "archer", 70);
  tower(db, "tower_archer_2", "archer", 110, "tower_archer_1");
  tower(db, "tower_build_archer", "build_animation", 0);
  // The site itself costs 0. The 70 gold charged when construction starts is the price of the
  // tower named here.
  db.get_template("tower_build_archer")->ensure<BuildSite>().build_name = "tower_archer_1";

  tower(db, "tower_barrack_1", "barrack", 70);
  db.add_comps(db.get_template("tower_barrack_1"), {"barrack"});
  db.get_template("tower_barrack_1")->barrack->soldier_type = "soldier_militia";
  tower(db, "tower_barrack_2", "barrack", 110, "tower_barrack_1");
  db.get_template("tower_barrack_2")->barrack->soldier_type = "soldier_footmen";
  db.get_template("tower_barrack_2")->barrack->max_soldiers = 2;
  // Inherits soldier_footmen from level 2 and raises only the room, so levels 2 and 3 differ in
  // how many soldiers they can take over.
  tower(db, "tower_barrack_3", "barrack", 160, "tower_barrack_2");
  db.get_template("tower_barrack_3")->barrack->max_soldiers = 3;

  auto militia = db.register_t("soldier_militia");
  db.add_comps(militia,
               {"pos", "health", "soldier", "motion", "render", "nav_rally", "melee", "info"});
  militia->render->sprites.emplace_back();
  militia->melee->attacks = {Attack{}, Attack{}};
  auto footmen = db.register_t("soldier_footmen", "soldier_militia");
  // One attack against the militia's two, so a handover between these types meets attack lists of
  // different lengths.
  footmen->melee->attacks = {Attack{}};

  auto enemy = db.register_t("enemy_test");
  db.add_comps(enemy, {"pos", "health", "enemy"});

  for (const char* fx : {"fx_tower_sell_dust", "fx_tower_buy_dust"}) {
    auto f = db.register_t(fx);
    db.add_comps(f, {"pos", "render"});
    f->render->sprites.emplace_back();
  }
  auto mod = db.register_t("mod_test");
  db.add_comps(mod, {"modifier"});

  tower(db, "tower_mage_1", "mage", 100);
  tower(db, "tower_mage_2", "mage", 160, "tower_mage_1");
  // Has its own type, "archmage", yet the scaling test expects it to raise the mage tower count
  // like the others.
  tower(db, "tower_archmage", "archmage", 230, "tower_mage_1");
  for (const char* b : {"bolt_1", "bolt_archmage"}) {
    auto bolt = db.register_t(b);
    db.add_comps(bolt, {"bullet"});
    bolt->bullet->damage_min = 10;
    bolt->bullet->damage_max = 20;
  }
}

// Gives each test freshly loaded templates, 1000 gold and helpers that drive one tower site
// through its changes.
class TowerUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rules_test::load_templates(upgrade_templates);
    battle.start({"tower_upgrade", "game_upgrades"});
    store().player_gold = 1000;
  }
  Store& store() { return *battle.store; }

  // A holder at (100, 200) of holder "7", terrain style 4.
  EntityPtr holder(const char* tpl = "tower_holder") {
    EntityPtr h = entity_db.create_entity(tpl);
    h->pos->x = 100;
    h->pos->y = 200;
    h->tower->holder_id = "7";
    h->tower->flip_x = true;
    // Differs from the position (100, 200), so a replacement that fell back to its own position
    // would be noticed.
    h->tower->default_rally_pos = Point{100, 150};
    h->tower->terrain_style = 4;
    h->ui->nav_mesh_id = "7";
    // Insertion is queued, so the tick that follows is needed before the holder can be found in
    // the store.
    simulation.queue_insert_entity(h);
    battle.tick();
    return h;
  }
  // Requests an upgrade and returns what replaced the entity once the old one has left.
  EntityPtr request(const EntityPtr& e, const std::string& to) {
    e->tower->upgrade_to = to;
    battle.tick();
    battle.tick();
    return only_tower();
  }
  // Works only while a single tower stands in the store. A wrong count is reported but does not
  // stop the test, so with no tower the caller receives a null pointer.
  EntityPtr only_tower() {
    EntityPtr t;
    int n = 0;
    for (const auto& [id, e] : store().entities) {
      if (e->tower) {
        t = e;
        ++n;
      }
    }
    EXPECT_EQ(n, 1);
    return t;
  }

  // Declared before the battle, so it is constructed first and destroyed after it.
  game_module_test::FakeGame fake;
  RulesBattle battle;
};

TEST_F(TowerUpgradeTest, BuildingChargesWhenTheConstructionStarts) {
  Signals sig(SGN_TOWER_UPGRADED);
  std::vector<int> gold_seen;
  signals::Handle h = signals::register_handler(SGN_TOWER_UPGRADED,
                                                [&] { gold_seen.push_back(store().player_gold); });
  EntityPtr site = holder();
  EntityPtr build = request(site, "tower_build_archer");
  EXPECT_EQ(build->template_name, "tower_build_archer");
  // 1000 - 70: the price of the finished tower is taken at this point.
  EXPECT_EQ(store().player_gold, 930);
  EXPECT_EQ(build->tower->spent, 70);
  EXPECT_TRUE(battle.inserted("fx_tower_buy_dust").empty());  // none for a construction site

  EntityPtr archer = request(build, "tower_archer_1");
  EXPECT_EQ(store().player_gold, 930);  // the construction was paid already
  EXPECT_EQ(archer->tower->spent, 70);
  // The site's identity carries over.
  EXPECT_EQ(archer->pos->x, 100);
  EXPECT_EQ(archer->pos->y, 200);
  EXPECT_EQ(archer->tower->holder_id.as_string(), "7");
  EXPECT_TRUE(archer->tower->flip_x);
  EXPECT_EQ(archer->tower->default_rally_pos, (Point{100, 150}));
  EXPECT_EQ(archer->tower->terrain_style, 4);
  EXPECT_EQ(archer->render->sprites[0].name, "tower_archer_1_0004");
  EXPECT_EQ(archer->ui->nav_mesh_id.as_string(), "7");
  auto dust = battle.inserted("fx_tower_buy_dust");
  ASSERT_EQ(dust.size(), 1u);
  // The dust sits at an offset of 10 from the site's y of 200; the sale dust further down uses 35.
  EXPECT_EQ(dust[0]->pos->y, 210);

  EntityPtr archer2 = request(archer, "tower_archer_2");
  EXPECT_EQ(store().player_gold, 820);
  // Spending adds up over the levels, 70 + 110, and is what a later sale is based on.
  EXPECT_EQ(archer2->tower->spent, 180);
  // Handlers of the signal see the gold before each price was taken.
  EXPECT_EQ(gold_seen, (std::vector<int>{1000, 930, 930}));
  EXPECT_EQ(sig.count(SGN_TOWER_UPGRADED), 3);
  signals::remove(h);
}

TEST_F(TowerUpgradeTest, SellingRefundsAllBeforeTheFirstWaveAndAShareAfter) {
  struct Case {
    double spent;
    int wave_group_number;
    int refund;
  };
  // At wave group 0 the whole sum comes back; from group 1 on it is 60 percent, so 125 gives 75
  // and 115 gives 69. Later groups do not lower the share further.
  const Case cases[] = {{300, 0, 300}, {300, 1, 180}, {125, 2, 75}, {115, 1, 69}, {0, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.spent) + " at wave " + std::to_string(c.wave_group_number));
    battle.start({"tower_upgrade", "game_upgrades"});
    store().player_gold = 0;
    store().wave_group_number = c.wave_group_number;
    EntityPtr t = request(holder(), "tower_archer_1");
    store().player_gold = 0;
    t->tower->spent = c.spent;
    t->tower->sell = true;
    battle.tick();
    battle.tick();
    EntityPtr site = only_tower();
    EXPECT_EQ(store().player_gold, c.refund);
    EXPECT_EQ(site->template_name, "tower_holder");
  }
}

TEST_F(TowerUpgradeTest, ASoldTowerBecomesTheSiteItStoodOn) {
  Signals sig(SGN_TOWER_REMOVED);
  EntityPtr t = request(holder(), "tower_archer_1");
  EntityPtr mod = entity_db.create_entity("mod_test");
  // Ties the modifier to the tower by id. Selling must take it away together with its target.
  mod->modifier->target_id = t->id;
  simulation.queue_insert_entity(mod);
  battle.tick();
  t->tower->sell = true;
  battle.tick();
  battle.tick();
  EntityPtr site = only_tower();
  EXPECT_EQ(site->template_name, "tower_holder");
  EXPECT_EQ(site->tower->holder_id.as_string(), "7");
  EXPECT_EQ(site->tower->default_rally_pos, (Point{100, 150}));
  EXPECT_EQ(site->render->sprites[0].name, "tower_holder_0004");
  EXPECT_FALSE(store().entities.count(mod->id));
  auto dust = battle.inserted("fx_tower_sell_dust");
  ASSERT_EQ(dust.size(), 1u);
  EXPECT_EQ(dust[0]->pos->y, 235);
  // Two ticks have passed since the sale was requested, and the dust carries the time of the
  // first, the one that handled the sale.
  EXPECT_EQ(dust[0]->render->sprites[0].ts, (store().tick - 1) * store().tick_length);
  EXPECT_EQ(sig.count(SGN_TOWER_REMOVED), 1);
}

TEST_F(TowerUpgradeTest, ADestroyedTowerRefundsNothingAndKeepsItsModifiers) {
  EntityPtr t = request(holder(), "tower_archer_1");
  // Read after the purchase, so the later comparison shows that destruction gives back none of the
  // 70 spent.
  const int gold = store().player_gold;
  EntityPtr mod = entity_db.create_entity("mod_test");
  mod->modifier->target_id = t->id;
  simulation.queue_insert_entity(mod);
  battle.tick();
  t->tower->destroy = true;
  battle.tick();
  battle.tick();
  EXPECT_EQ(only_tower()->template_name, "tower_holder");
  EXPECT_EQ(store().player_gold, gold);
  EXPECT_TRUE(battle.inserted("fx_tower_sell_dust").empty());
  // Unlike a sale, destruction leaves the modifier in the store even though its target has been
  // replaced.
  EXPECT_TRUE(store().entities.count(mod->id));
}

TEST_F(TowerUpgradeTest, UnblockingChargesItsPriceAndLeavesNothingToRefund) {
  EntityPtr site = request(holder("tower_holder_blocked"), "tower_holder");
  EXPECT_EQ(store().player_gold, 900);
  // The 100 paid for unblocking is not recorded as spent. Otherwise it would be carried into the
  // next tower and come back on a sale.
  EXPECT_EQ(site->tower->spent, 0);
  store().wave_group_number = 0;
  EntityPtr t = request(site, "tower_archer_1");
  EXPECT_EQ(t->tower->spent, 70);
  t->tower->sell = true;
  battle.tick();
  battle.tick();
  // 900 - 70 + 70: before the first wave the tower is refunded in full, and the total stays at
  // 900, not 1000.
  EXPECT_EQ(store().player_gold, 900);
}

TEST_F(TowerUpgradeTest, AnUpgradeTheGoldNoLongerCoversIsDropped) {
  EntityPtr t = request(holder(), "tower_archer_1");
  // Affordable when the button was pressed; the gold went before the next tick.
  t->tower->upgrade_to = "tower_archer_2";
  // Ten short of the 110 that the second level costs.
  store().player_gold = 100;
  battle.tick();
  battle.tick();
  // Compares the entity itself, not its template name, so a rebuilt tower of the same kind would
  // fail.
  EXPECT_EQ(only_tower(), t);
  EXPECT_EQ(store().player_gold, 100);
  // The dropped request is cleared, so it cannot go through by itself once the gold is there
  // again.
  EXPECT_FALSE(t->tower->upgrade_to);
}

TEST_F(TowerUpgradeTest, PayingGoldNeverGoesBelowZero) {
  struct Case {
    int gold;
    double price;
    bool paid;
    int left;
  };
  // A price equal to the gold is accepted and leaves 0. A fractional price leaves whole gold: 100
  // - 69.5 gives 30. A price of 0 succeeds even when the gold is already negative, while any real
  // price is then refused and changes nothing.
  const Case cases[] = {{50, 70, false, 50}, {70, 70, true, 0},   {100, 69.5, true, 30},
                        {0, 0, true, 0},     {-5, 10, false, -5}, {-5, 0, true, -5}};
  for (const Case& c : cases) {
    store().player_gold = c.gold;
    EXPECT_EQ(pay_gold(&store(), c.price, "test purchase"), c.paid) << c.gold << " " << c.price;
    EXPECT_EQ(store().player_gold, c.left);
  }
}

// Three soldiers of a level-1 barrack, each blocking its own enemy.
struct Squad {
  // Soldiers and enemies share an index: soldiers[i] is blocked with enemies[i], and i is also the
  // soldier's slot in the barrack.
  EntityPtr barrack;
  std::vector<EntityPtr> soldiers, enemies;
};

class BarrackUpgradeTest : public TowerUpgradeTest {
 protected:
  Squad squad() {
    Squad s;
    s.barrack = request(holder(), "tower_barrack_1");
    // Moved away from the default rally point (100, 150), so a test can tell a carried-over point
    // from a newly set one.
    s.barrack->barrack->rally_pos = Point{120, 160};
    for (int i = 0; i < 3; ++i) {
      EntityPtr sol = entity_db.create_entity("soldier_militia");
      // Soldiers stand at x 110 to 112 but rally at 120 to 122, which separates keeping their
      // place from being put at the rally point.
      sol->pos->x = 110 + i;
      sol->pos->y = 150;
      sol->soldier->tower_id = s.barrack->id;
      sol->nav_rally->pos = Point{120.0 + i, 160};
      sol->nav_rally->center = Point{120, 160};
      sol->melee->attacks[0].ts = 5.0 + i;
      sol->render->sprites[0].name = "fight";
      sol->render->sprites[0].flip_x = i == 1;
      sol->info->i18n_key = "SOLDIER_NAME_" + std::to_string(i);
      EntityPtr en = entity_db.create_entity("enemy_test");
      // The link is held on both sides by id: the enemy lists its blocker and the soldier names
      // its target. A handover has to update both, since the new soldier has a new id.
      en->enemy->blockers = {sol->id};
      sol->soldier->target_id = en->id;
      s.barrack->barrack->soldiers.push_back(sol);
      s.soldiers.push_back(sol);
      s.enemies.push_back(en);
      simulation.queue_insert_entity(sol);
      simulation.queue_insert_entity(en);
    }
    battle.tick();
    return s;
  }
};

TEST_F(BarrackUpgradeTest, SoldiersAreHandedOverWhereTheyStand) {
  Squad s = squad();
  EntityPtr b3 = request(s.barrack, "tower_barrack_3");
  EXPECT_EQ(b3->barrack->rally_pos, (Point{120, 160}));
  ASSERT_EQ(b3->barrack->soldiers.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const EntityPtr& n = b3->barrack->soldiers[static_cast<size_t>(i)];
    const EntityPtr& old = s.soldiers[static_cast<size_t>(i)];
    ASSERT_TRUE(n);
    EXPECT_EQ(n->template_name, "soldier_footmen");
    EXPECT_TRUE(store().entities.count(n->id));
    EXPECT_FALSE(store().entities.count(old->id));
    // The replaced soldier is marked dead as well as removed, so whoever still holds a pointer to
    // it can see it is gone.
    EXPECT_TRUE(old->health->dead);
    EXPECT_EQ(n->pos->x, 110 + i);
    EXPECT_EQ(n->soldier->tower_id, b3->id);
    EXPECT_EQ(n->soldier->target_id, s.enemies[static_cast<size_t>(i)]->id);
    // The new id takes the place of the old one. An extra entry would leave the enemy blocked by a
    // soldier that no longer exists.
    EXPECT_EQ(s.enemies[static_cast<size_t>(i)]->enemy->blockers, std::vector<int>{n->id});
    EXPECT_EQ(n->nav_rally->pos, (Point{120.0 + i, 160}));
    // Attack times of 5, 6 and 7 carry over, so an upgrade does not reset the cooldown of the
    // first attack.
    EXPECT_EQ(n->melee->attacks[0].ts, 5.0 + i);
    EXPECT_EQ(n->render->sprites[0].name, "fight");
    EXPECT_EQ(n->render->sprites[0].flip_x, i == 1);
    EXPECT_EQ(n->info->i18n_key, "SOLDIER_NAME_" + std::to_string(i));
  }
}

TEST_F(BarrackUpgradeTest, SurplusSoldiersLetGoOfTheirEnemies) {
  Squad s = squad();
  // Leaves living soldiers in slots 0 and 2 only, while the new barrack has slots 0 and 1.
  s.soldiers[1]->health->dead = true;
  EntityPtr b2 = request(s.barrack, "tower_barrack_2");  // room for two
  // Slots are not packed: the dead soldier's slot 1 is not given to the third soldier, and no
  // empty entry is added at the end of the list.
  ASSERT_EQ(b2->barrack->soldiers.size(), 1u);
  EXPECT_EQ(b2->barrack->soldiers[0]->soldier->target_id, s.enemies[0]->id);
  // The third soldier does not fit: its enemy is free again.
  EXPECT_TRUE(s.enemies[2]->enemy->blockers.empty());
  EXPECT_FALSE(s.soldiers[2]->soldier->target_id);
  EXPECT_FALSE(store().entities.count(s.soldiers[2]->id));
}

TEST_F(BarrackUpgradeTest, ADeadSoldierLeavesItsSlotEmpty) {
  Squad s = squad();
  s.soldiers[1]->health->dead = true;
  EntityPtr b3 = request(s.barrack, "tower_barrack_3");
  ASSERT_EQ(b3->barrack->soldiers.size(), 3u);
  EXPECT_TRUE(b3->barrack->soldiers[0]);
  // The gap is a null pointer that keeps soldier 2 at index 2, so code walking this list must
  // check each entry.
  EXPECT_FALSE(b3->barrack->soldiers[1]);
  EXPECT_TRUE(b3->barrack->soldiers[2]);
  // The body is the old barrack's to clear away, not handed over.
  EXPECT_TRUE(store().entities.count(s.soldiers[1]->id));
}

TEST_F(BarrackUpgradeTest, ANewBarrackRalliesAtItsDefaultPoint) {
  EntityPtr b = request(holder(), "tower_barrack_1");
  EXPECT_EQ(b->barrack->rally_pos, (Point{100, 150}));
}

class MageUpgradeTest : public TowerUpgradeTest {
 protected:
  void grant(bool granted) {
    fake.granted.clear();
    if (!granted) return;
    UpgradeRecord& u = fake.granted["mage_brilliance"];
    u.name = "mage_brilliance";
    // Indexed by the number of mage towers, starting at one: one tower gives 1, two give 1.05,
    // three give 1.1, and nine reach 1.3.
    u.damage_factors = {1, 1.05, 1.1, 1.14, 1.18, 1.21, 1.24, 1.27, 1.3};
  }
  // Inserts the tower directly, without a holder or a price, because only the number of towers
  // matters here.
  EntityPtr mage(const char* tpl = "tower_mage_1") {
    EntityPtr m = battle.insert(tpl);
    battle.tick();
    return m;
  }
  // Reads the template, so the result covers every bolt created from it later. Both damage values
  // must be set, or value() throws.
  std::pair<double, double> bolt(const char* name = "bolt_1") {
    const Bullet& b = *entity_db.get_template(name)->bullet;
    return {b.damage_min.value(), b.damage_max.value()};
  }
  using Dmg = std::pair<double, double>;
};

TEST_F(MageUpgradeTest, BoltsGrowWithTheNumberOfMageTowers) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  grant(true);
  EntityPtr m1 = mage();
  EXPECT_EQ(bolt(), (Dmg{10, 20}));
  EntityPtr m2 = mage();
  EXPECT_EQ(bolt(), (Dmg{11, 21}));  // 10.5 and 21 rounded up
  EXPECT_EQ(bolt("bolt_archmage"), (Dmg{11, 21}));
  mage("tower_archmage");
  EXPECT_EQ(bolt(), (Dmg{11, 22}));  // x 1.1

  // An upgrade inserts before it removes: the count passes 4 and settles at 3.
  m2->tower->upgrade_to = "tower_mage_2";
  battle.tick();
  battle.tick();
  EXPECT_EQ(bolt(), (Dmg{11, 22}));

  simulation.queue_remove_entity(m1);
  battle.tick();
  // Two towers are left, the upgraded one and the archmage. Damage is worked out from the original
  // 10 to 20 each time, so it falls back exactly when the count drops.
  EXPECT_EQ(bolt(), (Dmg{11, 21}));
  for (const auto& [id, e] : store().entities) {
    if (e->tower) simulation.queue_remove_entity(e);
  }
  battle.tick();
  EXPECT_EQ(bolt(), (Dmg{10, 20}));
}

TEST_F(MageUpgradeTest, TheFactorStopsAtTheLastEntry) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  grant(true);
  // Three towers more than the table has entries, so the last factor must hold: 10 x 1.3 and 20 x
  // 1.3.
  for (int i = 0; i < 12; ++i) mage();
  EXPECT_EQ(bolt(), (Dmg{13, 26}));  // x 1.3
}

TEST_F(MageUpgradeTest, WithoutTheUpgradeNothingScales) {
  grant(false);
  mage();
  mage();
  // With the upgrade granted, two towers would have given 11 to 21.
  EXPECT_EQ(bolt(), (Dmg{10, 20}));
}

}  // namespace
