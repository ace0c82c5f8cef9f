// This game's achievement triggers, each driven by its signals, over the real achievement table.
#include "vh2/achievement_triggers.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/level_files.h"
#include "all/store.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zframe/image_db.h"
#include "platform/frame_rate.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"
#include "vh2/achievements_data.h"
#include "vh2/enemies/scripts_enemies_halloween.h"
#include "vh2/game_module.h"

using zcore::Value;

namespace {

using Counts = std::map<std::string, double>;
using Names = std::vector<std::string>;

// Drives the triggers with hand-made signals and reads the results back two ways: count() and
// earned() ask the achievements object, while awards lists the names announced by
// SGN_GOT_ACHIEVEMENT in the order they came. Two resets matter: fresh() gives a new slot and a
// new battle, start_battle() a new battle in the same slot, so a test can tell per-battle counts
// from lifetime ones.
class Triggers : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    entity_db.load(std::vector<EntityDb::Module>{});  // the components only
    // The phantom warrior's own, whatever the tests before loaded.
    vh2_scripts::register_halloween_components(entity_db);
    // The small slot template with this game's own triggers.
    game.on_triggers = [](Achievements& a) { vh2_game().register_achievement_triggers(a); };
    achievements.init(achievements_data::load(), true);
    // Points the achievements at the fixture's own store, so a test that sets store.lives or
    // store.tick_ts changes the very battle the triggers read. The lambda holds `this`, which is
    // why TearDown has to clear it before the fixture is gone.
    achievements.running_store = [this] { return &store; };
    // The handler also captures `this`, so its handle is kept and TearDown removes it; left
    // registered, it would write to a destroyed awards list when a later test earns something.
    awards_h = signals::register_handler(SGN_GOT_ACHIEVEMENT,
                                         [this](std::string name) { awards.push_back(name); });
    fresh();
  }
  void TearDown() override {
    signals::remove(awards_h);
    achievements.running_store = nullptr;
    StorageTest::TearDown();
  }

  // A new slot and a new battle.
  void fresh() {
    // Runs once from SetUp and again before each row of the table tests. The new slot drops the
    // counts earned so far, and the fields below go back to stage 1, campaign, normal and 20
    // lives. A test that needs another stage or other lives must therefore set them after this
    // call, not before.
    storage.create_slot(1);
    storage.set_active_slot(1);
    store.level_idx = 1;
    store.level_mode = GAME_MODE_CAMPAIGN;
    store.level_difficulty = DIFFICULTY_NORMAL;
    store.level_terrain_type = 0;
    store.lives = 20;
    store.wave_group_total = 0;
    store.tick_ts = 0;
    store.game_outcome.reset();
    // The battle starts before the list is cleared, so a name announced while the battle starts is
    // not taken for a result of the test's own signals.
    start_battle();
    awards.clear();
  }
  // Changes nothing but the entities and the battle the triggers believe they are in. The slot,
  // awards, lives, tick_ts and stage number stay as they were, so callers that need other values
  // set them themselves.
  void start_battle() {
    store.entities.clear();
    signals::emit(SGN_GAME_START, &store);
  }
  // An entity of a template with the named components, among the battle's entities when
  // `in_battle`.
  EntityPtr make(std::string tpl, std::initializer_list<std::string_view> comps = {},
                 bool in_battle = false) {
    // The id comes from next_id whether or not the entity joins the battle, so an entity outside
    // store.entities can still be named as a source or target without clashing with one inside it.
    auto e = std::make_shared<Entity>();
    e->id = next_id++;
    e->template_name = std::move(tpl);
    // A component name the database does not accept fails the test here. EXPECT is used because
    // GoogleTest's ASSERT macros return without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(entity_db.add_comps(e, comps));
    if (in_battle) store.entities[e->id] = e;
    return e;
  }
  // A damage record from a source (in the battle, or gone from it).
  EntityPtr damage_from(const std::string& source_tpl, bool source_in_battle = true,
                        double value = 0) {
    // With source_in_battle false the source is made but not put in store.entities, so the record
    // carries an id that finds nothing in the battle. With an empty template name source_id keeps
    // the component's default. The tests use both to check damage whose origin cannot be looked
    // up.
    EntityPtr d = make("damage", {"damage"});
    if (!source_tpl.empty()) {
      EntityPtr s = make(source_tpl, {}, source_in_battle);
      d->damage->source_id = s->id;
    }
    d->damage->value = value;
    return d;
  }
  double count(const std::string& id) { return achievements.get_count(id); }
  bool earned(const std::string& id) { return achievements.have(id); }
  void expect_counts(const Counts& c, const std::string& what) {
    // Looks at the listed ids and no others, so an empty map checks no counts at all; such cases
    // rest on their list of awards.
    for (const auto& [id, n] : c) EXPECT_EQ(count(id), n) << what << ": " << id;
  }

  Store store;
  Names awards;
  signals::Handle awards_h;
  // Not reset by fresh() or start_battle(), so ids stay unique through a whole test, across its
  // battles. GoogleTest builds a new fixture for each test, which starts again from 1.
  int next_id = 1;
};

// ---------------------------------------------------------------------------------------------
// Handlers of single conditions

TEST_F(Triggers, SingleConditionSignals) {
  // One row per rule: act emits the signals in a fresh battle, then counts and awarded are
  // compared. Rows mix signals that should count with near misses. For bolt blasts, 120 + 29880
  // gives exactly 30000, so the 50 from a source gone from battle, the 50 from another bolt and
  // the 50 without a source must all have been left out.
  struct Case {
    const char* what;
    std::function<void()> act;
    Counts counts;
    // Compared as a whole vector, so order matters, a repeated name fails, and an empty list means
    // that no achievement at all may be announced.
    Names awarded;
  } cases[] = {
      {"each story boss",
       [&] {
         // The last name is no story boss: seven kills must give six awards, in the order of the
         // first six names.
         for (const char* b : {"eb_efreeti", "eb_gorilla", "eb_umbra", "eb_leviathan", "eb_dracula",
                               "eb_saurian_king", "eb_other"}) {
           signals::emit(SGN_BOSS_KILLED, make(b));
         }
       },
       {},
       {"GENIEINABOTTLE", "KONGICIDE", "YOUSHALLNOTPASS", "SQUIDINITSINK", "DEAD_AND_LOVING_IT",
        "LIZARD_KING"}},
      {"bolt blast damage",
       [&] {
         signals::emit(SGN_ENTITY_DAMAGED, make("enemy_x"), damage_from("bolt_blast", true, 120));
         signals::emit(SGN_ENTITY_DAMAGED, make("enemy_x"), damage_from("bolt_blast", false, 50));
         signals::emit(SGN_ENTITY_DAMAGED, make("enemy_x"), damage_from("bolt_1", true, 50));
         signals::emit(SGN_ENTITY_DAMAGED, make("enemy_x"), damage_from("", true, 50));
         signals::emit(SGN_ENTITY_DAMAGED, make("enemy_x"), damage_from("bolt_blast", true, 29880));
       },
       {{"OVERCHARGED", 30000}},
       {"OVERCHARGED"}},
      {"dwarf healed",
       [&] {
         EntityPtr dwarf = make("soldier_dwarf", {"health"});
         dwarf->health->hp_healed = 300;
         signals::emit(SGN_ENTITY_HEALED, make("mod_heal"), dwarf, 10);
         EntityPtr other = make("soldier_militia", {"health"});
         other->health->hp_healed = 900;
         signals::emit(SGN_ENTITY_HEALED, make("mod_heal"), other, 10);
         // The dwarf's own running total goes from 300 to 500 and the count ends at 500, not 800:
         // it follows hp_healed instead of adding up. The 10 passed with the signal plays no part,
         // and the militia's 900 is ignored.
         dwarf->health->hp_healed = 500;
         signals::emit(SGN_ENTITY_HEALED, make("mod_heal"), dwarf, 10);
       },
       {{"OAKENSHIELD", 500}},
       {"OAKENSHIELD"}},
      {"templar revived",
       [&] {
         EntityPtr t = make("soldier_templar");
         // Four revivals stay below the goal. The footman's 9 that follows would pass it if the
         // soldier's template were not checked; the templar's fifth then earns the award.
         for (int i = 1; i <= 4; ++i) signals::emit(SGN_ENTITY_REVIVED, t, i);
         signals::emit(SGN_ENTITY_REVIVED, make("soldier_footmen"), 9);
         signals::emit(SGN_ENTITY_REVIVED, t, 5);
       },
       {{"HIGHLANDER", 5}},
       {"HIGHLANDER"}},
      {"soldiers regenerate",
       [&] {
         signals::emit(SGN_HEALTH_REGEN, make("soldier_militia", {"soldier"}), 25);
         signals::emit(SGN_HEALTH_REGEN, make("enemy_troll", {"enemy"}), 25);
       },
       {{"DIE_HARD", 25}},
       {}},
      {"hero levels",
       [&] {
         EntityPtr h = make("hero_alric", {"hero", "soldier"});
         // Levels 2 to 10 make nine signals, yet the expected count is 10: what is recorded is the
         // hero's level, not the number of level-ups. HEROLEVELUP comes with the first signal and
         // is not announced again by the other eight.
         for (int level = 2; level <= 10; ++level) {
           h->hero->level = level;
           signals::emit(SGN_HERO_LEVEL_INCREASED, h);
         }
       },
       {{"HERO_OF_THE_DAY", 10}, {"LEGENDARY", 10}},
       {"HEROLEVELUP", "HERO_OF_THE_DAY", "LEGENDARY"}},
      {"a level-up without a hero component",
       [&] { signals::emit(SGN_HERO_LEVEL_INCREASED, make("summon")); },
       {{"HERO_OF_THE_DAY", 0}},
       {"HEROLEVELUP"}},
      {"enemy notification pages",
       [&] {
         // Two of the four pages have the template "enemy", hence the expected 2; tips and towers
         // do not count.
         for (const char* t : {"enemy", "tip", "enemy", "tower"}) {
           signals::emit(SGN_NOTIFICATION_SHOWN, Value::map({{"template", t}}));
         }
       },
       {{"WHATS_THAT", 2}},
       {}},
      {"rain of fire",
       [&] {
         // Power 1 is used five times among seven uses, so powers 2 and 3 must be skipped for the
         // count to end at 5.
         for (int p : {1, 2, 3, 1, 1, 1, 1}) signals::emit(SGN_POWER_USED, p);
       },
       {{"ARMAGGEDON", 5}},
       {"ARMAGGEDON"}},
      {"rally points",
       [&] {
         for (int i = 0; i < 3; ++i)
           signals::emit(SGN_RALLY_POINT_CHANGED, make("tower_barrack_1"));
       },
       {{"TACTICIAN", 3}},
       {}},
      {"whirlwind attacks",
       [&] {
         signals::emit(SGN_SOLDIER_ATTACK, make("soldier_amazona").get(), nullptr,
                       Value("whirlwind"));
         signals::emit(SGN_SOLDIER_ATTACK, make("soldier_amazona").get(), nullptr, Value("slash"));
         signals::emit(SGN_SOLDIER_ATTACK, make("soldier_amazona").get(), nullptr, Value());
       },
       {{"TWISTANDSHOUT", 1}},
       {}},
      {"dodges",
       [&] {
         signals::emit(SGN_SOLDIER_DODGE, make("soldier_assassin").get());
         signals::emit(SGN_SOLDIER_DODGE, make("soldier_templar").get());
       },
       {{"DODGETHIS", 2}},
       {}},
      {"stolen gold",
       [&] {
         signals::emit(SGN_SOLDIER_PICKPOCKET, make("soldier_assassin").get(), 7);
         signals::emit(SGN_SOLDIER_PICKPOCKET, make("hero_mirage").get(), 7);
       },
       {{"ALIBABA", 7}},
       {}},
      {"barracks send soldiers, mercenaries units",
       [&] {
         EntityPtr barrack = make("tower_barrack_1", {"tower"});
         EntityPtr merc = make("tower_mercenaries", {"tower"});
         // The tower's type, not its template name, marks it as a mercenary camp. The militia and
         // the djinn carry the soldier component and give GI_JOE 2; the decal does not and adds
         // nothing. Of the three spawns, the one from the camp gives MONEYTALKS 1.
         merc->tower->type = "mercenaries_desert";
         signals::emit(SGN_TOWER_SPAWN, barrack, make("soldier_militia", {"soldier"}));
         signals::emit(SGN_TOWER_SPAWN, barrack, make("decal"));
         signals::emit(SGN_TOWER_SPAWN, merc, make("soldier_djinn", {"soldier"}));
       },
       {{"GI_JOE", 2}, {"MONEYTALKS", 1}},
       {}},
      {"ghosts through",
       [&] {
         signals::emit(SGN_ENEMY_REACHED_GOAL, make("enemy_ghost"));
         signals::emit(SGN_ENEMY_REACHED_GOAL, make("enemy_ghost"));
         signals::emit(SGN_ENEMY_REACHED_GOAL, make("enemy_skeleton"));
       },
       {{"GHOSTBUSTERS", 2}},
       {}},
      {"a sold tower counts for nothing",
       [&] {
         signals::emit(SGN_TOWER_REMOVED, make("tower_archer_1", {"tower"}),
                       make("holder", {"tower_holder"}));
       },
       {},
       {}},
  };
  for (const Case& c : cases) {
    // A new slot for each row keeps one row's counts and awards out of the next, so rows can be
    // added or reordered freely.
    fresh();
    c.act();
    expect_counts(c.counts, c.what);
    EXPECT_EQ(awards, c.awarded) << c.what;
  }
}

// Goes past the goals on purpose: 55 whirlwinds leave the count at 50 with a single announcement,
// and 12 mercenaries leave it at 10. The units sent here have no soldier component, so MONEYTALKS,
// unlike GI_JOE, does not ask for one.
TEST_F(Triggers, LifetimeCountsStopOnceEarned) {
  for (int i = 0; i < 55; ++i) {
    signals::emit(SGN_SOLDIER_ATTACK, make("soldier_amazona").get(), nullptr, Value("whirlwind"));
  }
  EXPECT_EQ(count("TWISTANDSHOUT"), 50);
  EXPECT_EQ(awards, Names{"TWISTANDSHOUT"});
  EntityPtr merc = make("tower_mercenaries", {"tower"});
  merc->tower->type = "mercenaries_jungle";
  for (int i = 0; i < 12; ++i) signals::emit(SGN_TOWER_SPAWN, merc, make("x"));
  EXPECT_EQ(count("MONEYTALKS"), 10);
}

TEST_F(Triggers, SkeletonsAliveAtOnce) {
  // Builds a member of the "skeletons" group. The group name ties the two templates together, and
  // a dead one can be left in the battle to check that it is passed over.
  auto skeleton = [&](const char* tpl, bool in_battle, bool dead = false) {
    EntityPtr s = make(tpl, {"health", "count_group"}, in_battle);
    s->count_group->name = "skeletons";
    s->health->dead = dead;
    return s;
  };
  for (int i = 0; i < 10; ++i) skeleton("soldier_skeleton", true);
  // Ten skeletons and eight knights make 18 alive in the battle. The signalled one is not in
  // store.entities yet and makes 19, while the dead skeleton and the militia below do not count.
  for (int i = 0; i < 8; ++i) skeleton("soldier_skeleton_knight", true);
  skeleton("soldier_skeleton", true, true);  // dead
  make("soldier_militia", {"health"}, true);
  signals::emit(SGN_COUNT_GROUP_CHANGED, skeleton("soldier_skeleton", false), 19, -1);
  // A change of -1 means that the group shrank; it must not record anything, even with 18 alive
  // and 19 in the signal.
  EXPECT_EQ(count("NECROPOLIS"), 0);
  signals::emit(SGN_COUNT_GROUP_CHANGED, skeleton("soldier_skeleton", false), 19, 1);
  EXPECT_EQ(count("NECROPOLIS"), 19);
  EntityPtr other = make("soldier_x", {"health", "count_group"});
  other->count_group->name = "zombies";
  // Now 19 are alive in the battle, so a recount including one more would reach 20 and give the
  // award. The signal below belongs to the group "zombies" and must leave the count at 19.
  skeleton("soldier_skeleton", true);
  signals::emit(SGN_COUNT_GROUP_CHANGED, other, 1, 1);
  EXPECT_EQ(count("NECROPOLIS"), 19);
  EXPECT_TRUE(awards.empty());
  signals::emit(SGN_COUNT_GROUP_CHANGED, skeleton("soldier_skeleton_knight", false), 20, 1);
  // The 19 in the battle and the knight just signalled make 20, which earns it.
  EXPECT_EQ(count("NECROPOLIS"), 20);
  EXPECT_EQ(awards, Names{"NECROPOLIS"});
}

// ---------------------------------------------------------------------------------------------
// Waves

TEST_F(Triggers, EarlyCallsOfEveryGroupButTheFirst) {
  // FEARLESS asks for total - 1 early calls, as the first group is left out: with 15 groups, 13
  // calls fall short and 14 are enough; with 2 groups one call does. Battles of 1 or 0 groups give
  // nothing however many calls are made, although a plain total - 1 would be met at once.
  struct Case {
    int total;
    int calls;
    bool fearless;
  } cases[] = {{15, 13, false}, {15, 14, true}, {1, 1, false}, {0, 5, false}, {2, 1, true}};
  for (const Case& c : cases) {
    fresh();
    store.wave_group_total = c.total;
    // The group is null here, so counting an early call must not depend on having one.
    for (int i = 0; i < c.calls; ++i) signals::emit(SGN_EARLY_WAVE_CALLED, nullptr, 10, 5, Value());
    EXPECT_EQ(earned("FEARLESS"), c.fearless) << c.total << " " << c.calls;
    // The calls are counted even where the award is ruled out: the row with 0 groups still ends at
    // 5.
    EXPECT_EQ(count("FEARLESS"), c.calls);
    EXPECT_EQ(count("DARING"), c.calls);
  }
  // DARING is per battle: 10 early calls in one battle.
  fresh();
  for (int i = 0; i < 9; ++i) signals::emit(SGN_EARLY_WAVE_CALLED, nullptr, 10, 5, Value());
  // Nine calls before the new battle and one after it make ten in all but one in this battle, so
  // DARING is still unearned. The nine calls that follow bring this battle alone to ten.
  start_battle();
  signals::emit(SGN_EARLY_WAVE_CALLED, nullptr, 10, 5, Value());
  EXPECT_FALSE(earned("DARING"));
  for (int i = 0; i < 9; ++i) signals::emit(SGN_EARLY_WAVE_CALLED, nullptr, 10, 5, Value());
  EXPECT_TRUE(earned("DARING"));
}

TEST_F(Triggers, ImpatientWithinThreeSecondsOfReady) {
  // The limit is strict: ready at 10, a call at 12.9 earns it and one at 13 does not. Group 1 is
  // refused though only half a second has passed. The last row has both times at 0, so a start
  // time of 0 must not be taken for no start time.
  struct Case {
    int group;
    double ready_at, called_at;
    bool earned;
  } cases[] = {
      {2, 10, 12.9, true},
      {2, 10, 13, false},
      {1, 10, 10.5, false},
      {5, 0, 0, true},
  };
  for (const Case& c : cases) {
    fresh();
    auto group = std::make_shared<WaveGroup>();
    group->group_idx = c.group;
    store.tick_ts = c.ready_at;
    signals::emit(SGN_NEXT_WAVE_READY, group);
    // Moves the battle's clock by hand between the signals, as no frames run here. The call has to
    // be emitted before the group is sent, because sending ends the timing.
    store.tick_ts = c.called_at;
    signals::emit(SGN_EARLY_WAVE_CALLED, group, 10, 5, Value());
    signals::emit(SGN_NEXT_WAVE_SENT, group);
    EXPECT_EQ(earned("IMPATIENT"), c.earned) << c.group << " " << c.called_at;
  }
  // The start time is dropped when the group is sent.
  fresh();
  // Ready, sent and then called, all at the same tick: by time alone this would be well inside
  // three seconds, so a refusal shows that sending the group dropped its start.
  auto g = std::make_shared<WaveGroup>();
  g->group_idx = 2;
  signals::emit(SGN_NEXT_WAVE_READY, g);
  signals::emit(SGN_NEXT_WAVE_SENT, g);
  signals::emit(SGN_EARLY_WAVE_CALLED, g, 10, 5, Value());
  EXPECT_FALSE(earned("IMPATIENT"));
}

TEST_F(Triggers, WavesSentOnTheEndlessAlienStage) {
  store.level_idx = 82;
  // The 29 waves stop one short; the next makes 30 and earns it.
  for (int i = 0; i < 29; ++i) signals::emit(SGN_NEXT_WAVE_SENT, std::make_shared<WaveGroup>());
  EXPECT_FALSE(earned("COME_ON_YOU_APES"));
  signals::emit(SGN_NEXT_WAVE_SENT, std::make_shared<WaveGroup>());
  EXPECT_TRUE(earned("COME_ON_YOU_APES"));
  fresh();
  // Set after fresh(), which puts the stage back to 1. On stage 81 a sent wave must not be counted
  // at all.
  store.level_idx = 81;
  signals::emit(SGN_NEXT_WAVE_SENT, std::make_shared<WaveGroup>());
  EXPECT_EQ(count("COME_ON_YOU_APES"), 0);
}

// ---------------------------------------------------------------------------------------------
// Moon phases

TEST_F(Triggers, MoonPhasesWithoutLosingALife) {
  enum Op { BEGIN, END, LIVES, NEW_BATTLE };
  struct Step {
    // The lives field is read for LIVES steps alone; the other operations leave it at its default.
    Op op;
    int lives = 0;
  };
  // A phase counts when the lives at its end equal those at its beginning and are above 0. Lives
  // lost and regained in between therefore still count, and in "two phases" the second is measured
  // from its own 18, not from 20. An END without its own BEGIN counts nothing, so a second END in
  // a row leaves the count at 1.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    double count;
  } cases[] = {
      {"lives kept", {{BEGIN}, {END}}, 1},
      {"a life lost", {{BEGIN}, {LIVES, 19}, {END}}, 0},
      {"lost and regained", {{BEGIN}, {LIVES, 19}, {LIVES, 20}, {END}}, 1},
      {"unchanged but at 0", {{LIVES, 0}, {BEGIN}, {END}}, 0},
      {"an approach cut short before any phase", {{END}}, 0},
      {"an approach cut short after a phase", {{BEGIN}, {END}, {END}}, 1},
      {"a phase begun in an earlier battle", {{BEGIN}, {NEW_BATTLE}, {END}}, 0},
      {"begun in an earlier battle with other lives",
       {{LIVES, 1}, {BEGIN}, {NEW_BATTLE}, {LIVES, 1}, {END}},
       0},
      {"two phases", {{BEGIN}, {END}, {LIVES, 18}, {BEGIN}, {END}}, 2},
  };
  for (const Case& c : cases) {
    fresh();
    for (const Step& s : c.steps) {
      if (s.op == BEGIN) signals::emit(SGN_MOON_CHANGED, true, &store);
      if (s.op == END) signals::emit(SGN_MOON_CHANGED, false, &store);
      if (s.op == LIVES) store.lives = s.lives;
      if (s.op == NEW_BATTLE) {
        // start_battle() does not touch the lives, so they are put back here. That is why the row
        // with other lives sets them to 1 again after the new battle: the two ends then match, and
        // the phase must be refused because it began in an earlier battle, not because the lives
        // differ.
        store.lives = 20;
        start_battle();
      }
    }
    EXPECT_EQ(count("MOONWALKER"), c.count) << c.what;
  }
  fresh();
  // Thirteen full phases are enough to earn the award, and it is announced once.
  for (int i = 0; i < 13; ++i) {
    signals::emit(SGN_MOON_CHANGED, true, &store);
    signals::emit(SGN_MOON_CHANGED, false, &store);
  }
  EXPECT_EQ(awards, Names{"MOONWALKER"});
}

// ---------------------------------------------------------------------------------------------
// Kills

TEST_F(Triggers, KillLines) {
  // Every id here is checked after each kill, with 0 expected where the row does not list it, so a
  // kill that also advances an unrelated line fails. An id that a row lists but this list lacks
  // would go unchecked: add new ones in both places.
  const Names watched = {"COLONIALMARINE", "THEWALKINGDEAD",   "INTHENAVY",     "PERFECTSTORM",
                         "JAWS",           "WATERWORLD",       "ISTHATWILHELM", "FIRST_BLOOD",
                         "BLOODLUST",      "SLAYER",           "MULTIKILL",     "CANNON_FODDER",
                         "SANDWARRIOR",    "TARZANBOY",        "CAVEMAN",       "DEAD_PEOPLE",
                         "MUADIB",         "DEATH_FROM_ABOVE", "THEBLACKPEARL", "DEADFROMBELOW",
                         "GRIMREAPER",     "OPTIMUSPRIME",     "FEEDMESEYMOUR", "LETITBLEED",
                         "ZOMBIE_WALK",    "WANT_PIECE_OF_ME"};
  // What the death of an enemy adds whatever killed it; the enemy rows build on this and name just
  // their extra line.
  const Counts enemy = {{"FIRST_BLOOD", 1}, {"BLOODLUST", 1}, {"SLAYER", 1}, {"MULTIKILL", 1}};
  // Takes the base by value and returns the changed copy, so `enemy` itself stays as it is for the
  // other rows. On a shared id the second map wins.
  auto with = [](Counts base, Counts more) {
    for (auto& [k, v] : more) base[k] = v;
    return base;
  };
  struct Case {
    const char* what;
    std::string tpl;
    std::vector<std::string_view> comps;
    // Runs after the row's components are attached, because it writes into them; a row that
    // touches e.water has to list "water". Rows without a setup pass nullptr.
    std::function<void(Entity&)> setup;
    std::string source;  // template of the damage's source ("" for none)
    // The killer is looked up among the battle's entities, so a fireball or sand worm that is gone
    // gives nothing beyond the ordinary kill. Rows are filled in by position, so even those
    // without a source spell out this value and the stage to reach the counts.
    bool source_in_battle = true;
    // Matters for two rules here: the alien reaper adds WANT_PIECE_OF_ME on stage 82, and the sand
    // worm's meal is counted for MUADIB on stage 4.
    int stage = 1;
    // Some rows check what must stay out: cannibals and hunters killed in water give no
    // WATERWORLD, a hero gives no CANNON_FODDER although it has the soldier component, and a
    // soldier killed by a drill gives no DEADFROMBELOW.
    Counts counts;
  } cases[] = {
      {"a plain enemy", "enemy_goblin", {"enemy"}, nullptr, "", true, 1, enemy},
      {"an alien breeder",
       "enemy_alien_breeder",
       {"enemy"},
       nullptr,
       "",
       true,
       1,
       with(enemy, {{"COLONIALMARINE", 1}})},
      {"an alien reaper on stage 82",
       "enemy_alien_reaper",
       {"enemy"},
       nullptr,
       "",
       true,
       82,
       with(enemy, {{"COLONIALMARINE", 1}, {"WANT_PIECE_OF_ME", 1}})},
      {"a cannibal zombie",
       "enemy_cannibal_zombie",
       {"enemy"},
       nullptr,
       "",
       true,
       1,
       with(enemy, {{"THEWALKINGDEAD", 1}})},
      {"a gunboat",
       "enemy_gunboat",
       {"enemy"},
       nullptr,
       "",
       true,
       1,
       with(enemy, {{"INTHENAVY", 1}})},
      {"a shark",
       "enemy_deviltide_shark",
       {"enemy"},
       nullptr,
       "",
       true,
       1,
       with(enemy, {{"JAWS", 1}})},
      {"in water",
       "enemy_goblin",
       {"enemy", "water"},
       [](Entity& e) { e.water->last_terrain_type = TERRAIN_WATER; },
       "",
       true,
       1,
       with(enemy, {{"WATERWORLD", 1}})},
      {"on land with a water component",
       "enemy_goblin",
       {"enemy", "water"},
       [](Entity& e) { e.water->last_terrain_type = TERRAIN_LAND; },
       "",
       true,
       1,
       enemy},
      {"a cannibal in water",
       "enemy_cannibal",
       {"enemy", "water"},
       [](Entity& e) { e.water->last_terrain_type = TERRAIN_WATER; },
       "",
       true,
       1,
       enemy},
      {"a hunter in water",
       "enemy_hunter",
       {"enemy", "water"},
       [](Entity& e) { e.water->last_terrain_type = TERRAIN_WATER; },
       "",
       true,
       1,
       enemy},
      {"a soldier on a cliff",
       "soldier_militia",
       {"soldier", "cliff"},
       [](Entity& e) { e.cliff->last_terrain_type = TERRAIN_CLIFF; },
       "",
       true,
       1,
       {{"ISTHATWILHELM", 1}, {"CANNON_FODDER", 1}}},
      {"a soldier", "soldier_militia", {"soldier"}, nullptr, "", true, 1, {{"CANNON_FODDER", 1}}},
      {"a hero",
       "hero_alric",
       {"soldier", "hero"},
       nullptr,
       "",
       true,
       1,
       {{"SANDWARRIOR", 1}, {"TARZANBOY", 1}, {"CAVEMAN", 1}}},
      {"a phantom warrior",
       "enemy_phantom_warrior",
       {"enemy", "phantom_warrior"},
       nullptr,
       "",
       true,
       1,
       with(enemy, {{"DEAD_PEOPLE", 1}})},
      {"a phantom warrior whose aura hurt a soldier",
       "enemy_phantom_warrior",
       {"enemy", "phantom_warrior"},
       [](Entity& e) { e.get<PhantomWarrior>()->aura_applied = true; },
       "",
       true,
       1,
       enemy},
      {"a soldier eaten by the sand worm",
       "soldier_militia",
       {"soldier"},
       nullptr,
       "sand_worm",
       true,
       4,
       {{"CANNON_FODDER", 1}, {"MUADIB", 1}}},
      {"the sand worm gone",
       "soldier_militia",
       {"soldier"},
       nullptr,
       "sand_worm",
       false,
       4,
       {{"CANNON_FODDER", 1}}},
      {"a fireball",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "power_fireball",
       true,
       1,
       with(enemy, {{"DEATH_FROM_ABOVE", 1}})},
      {"a fireball no longer in battle",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "power_fireball",
       false,
       1,
       enemy},
      {"a pirate camp bomb",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "bomb_pirate_camp",
       true,
       1,
       with(enemy, {{"THEBLACKPEARL", 1}})},
      {"a drill",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "drill",
       true,
       1,
       with(enemy, {{"DEADFROMBELOW", 1}})},
      {"a death rider",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "soldier_death_rider",
       true,
       1,
       with(enemy, {{"GRIMREAPER", 1}})},
      {"a mecha bomb",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "bomb_mecha",
       true,
       1,
       with(enemy, {{"OPTIMUSPRIME", 1}})},
      {"a mecha missile",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "missile_mecha",
       true,
       1,
       with(enemy, {{"OPTIMUSPRIME", 1}})},
      {"a carnivorous plant",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "carnivorous_plant",
       true,
       1,
       with(enemy, {{"FEEDMESEYMOUR", 1}})},
      {"bleeding",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "mod_blood",
       true,
       1,
       with(enemy, {{"LETITBLEED", 1}})},
      {"a beastmaster lash",
       "enemy_goblin",
       {"enemy"},
       nullptr,
       "mod_beastmaster_lash",
       true,
       1,
       with(enemy, {{"LETITBLEED", 1}})},
      {"a soldier killed by a drill",
       "soldier_militia",
       {"soldier"},
       nullptr,
       "drill",
       true,
       1,
       {{"CANNON_FODDER", 1}}},
      {"a zombie under the moon",
       "enemy_halloween_zombie",
       {"enemy", "moon"},
       [](Entity& e) { e.moon->active = true; },
       "",
       true,
       1,
       with(enemy, {{"ZOMBIE_WALK", 1}})},
      {"a zombie without the moon",
       "enemy_halloween_zombie",
       {"enemy", "moon"},
       nullptr,
       "",
       true,
       1,
       enemy},
  };
  for (const Case& c : cases) {
    fresh();
    store.level_idx = c.stage;
    EntityPtr dead = make(c.tpl);
    // Components are added one at a time because make() takes an initializer list, which cannot be
    // built from a vector at run time.
    for (std::string_view comp : c.comps) ASSERT_TRUE(entity_db.add_comps(dead, {comp}));
    if (c.setup) c.setup(*dead);
    EntityPtr damage =
        c.source.empty() ? make("damage", {"damage"}) : damage_from(c.source, c.source_in_battle);
    signals::emit(SGN_ENTITY_KILLED, dead, damage);
    for (const std::string& id : watched) {
      auto it = c.counts.find(id);
      // An id missing from the row means 0, not "unchecked".
      EXPECT_EQ(count(id), it == c.counts.end() ? 0 : it->second) << c.what << ": " << id;
    }
  }
  // No entity: nothing.
  fresh();
  signals::emit(SGN_ENTITY_KILLED, nullptr, nullptr);
  EXPECT_EQ(count("FIRST_BLOOD"), 0);
}

// The death counts when a healing modifier in the battle targets the dying entity, matched by id.
// Two such modifiers on the same bluegale still give 1, and the second bluegale, which none of
// them targets, adds nothing.
TEST_F(Triggers, BluegaleKilledWhileHealing) {
  EntityPtr gale = make("enemy_bluegale", {"enemy"});
  EntityPtr heal = make("mod_bluegale_heal", {"modifier"}, true);
  heal->modifier->target_id = gale->id;
  EntityPtr heal2 = make("mod_bluegale_heal", {"modifier"}, true);
  heal2->modifier->target_id = gale->id;
  signals::emit(SGN_ENTITY_KILLED, gale, make("damage", {"damage"}));
  EXPECT_EQ(count("PERFECTSTORM"), 1);  // once per death
  EntityPtr other = make("enemy_bluegale", {"enemy"});
  signals::emit(SGN_ENTITY_KILLED, other, make("damage", {"damage"}));
  EXPECT_EQ(count("PERFECTSTORM"), 1);
}

// ---------------------------------------------------------------------------------------------
// Modifiers

TEST_F(Triggers, ModifiersApplied) {
  // Weakness totem on anything; silence only on the listed casters.
  signals::emit(SGN_MOD_APPLIED, make("mod_weakness_totem", {"modifier"}), make("enemy_goblin"));
  // Nine targets are silenced and eight count: the goblin is not one of the casters. The signal
  // with a null target after the loop must neither count nor crash.
  for (const char* t :
       {"enemy_munra", "enemy_shaman_shield", "enemy_shaman_magic", "enemy_shaman_priest",
        "enemy_shaman_necro", "enemy_darter", "enemy_nightscale", "enemy_savant", "enemy_goblin"}) {
    signals::emit(SGN_MOD_APPLIED, make("mod_silence_totem", {"modifier"}), make(t));
  }
  signals::emit(SGN_MOD_APPLIED, make("mod_silence_totem", {"modifier"}), nullptr);
  EXPECT_EQ(count("NOCOUNTRYFORWEAKMAN"), 1);
  EXPECT_EQ(count("SILENCEPLEASE"), 8);
}

TEST_F(Triggers, HawkeyeCountsTowersBoostedByTheSameEagle) {
  // Puts a modifier from one eagle on one tower. Plain numbers serve as ids, since the rule
  // compares source_id and target_id and needs no such entities in the battle.
  auto boost = [&](int eagle, int tower, bool in_battle) {
    EntityPtr m = make("mod_crossbow_eagle", {"modifier"}, in_battle);
    m->modifier->source_id = eagle;
    m->modifier->target_id = tower;
    return m;
  };
  for (int t = 1; t <= 3; ++t) boost(500, 600 + t, true);
  boost(501, 700, true);  // another eagle
  boost(500, 601, true);  // the same tower twice
  signals::emit(SGN_MOD_APPLIED, boost(500, 604, false), make("tower_crossbow"));
  // Towers 601, 602 and 603 give 3. The repeat on 601 is not counted twice, eagle 501's tower
  // belongs to another source, and the modifier being signalled, on 604, is not in the battle and
  // is not part of the count.
  EXPECT_EQ(count("HAWKEYE"), 3);
  EXPECT_FALSE(earned("HAWKEYE"));
  // With 604 in the battle, eagle 500 has four different towers besides the one being signalled,
  // which is enough.
  boost(500, 604, true);
  signals::emit(SGN_MOD_APPLIED, boost(500, 605, false), make("tower_crossbow"));
  EXPECT_TRUE(earned("HAWKEYE"));  // a fifth tower while four others carry one
}

TEST_F(Triggers, LavaBurnsManyAtOnce) {
  for (int i = 0; i < 18; ++i) {
    EntityPtr m = make("mod_lava", {"modifier"}, true);
    m->modifier->target_id = 900 + i;
  }
  signals::emit(SGN_MOD_APPLIED, make("mod_lava", {"modifier"}), make("enemy_goblin"));
  // The 18 burning targets in the battle and the one just signalled make 19. Here the new modifier
  // is included, unlike in the eagle's count. One more target in the battle brings the next signal
  // to 20 and earns the award.
  EXPECT_EQ(count("POPULARBBQ"), 19);
  EntityPtr m = make("mod_lava", {"modifier"}, true);
  m->modifier->target_id = 999;
  signals::emit(SGN_MOD_APPLIED, make("mod_lava", {"modifier"}), make("enemy_goblin"));
  EXPECT_EQ(awards, Names{"POPULARBBQ"});
}

// ---------------------------------------------------------------------------------------------
// Towers

TEST_F(Triggers, TowersBuiltAndUpgraded) {
  // Makes a building site. A blocked one has to be cleared before it is free, and the two kinds
  // are told apart by tower_holder->blocked.
  auto site = [&](bool in_battle, bool blocked = false) {
    EntityPtr h = make("tower_holder_grass", {"tower", "tower_holder"}, in_battle);
    h->tower_holder->blocked = blocked;
    return h;
  };
  // The signal carries the new tower first and the replaced one second; this helper takes them the
  // other way round, old before new.
  auto upgrade = [&](const EntityPtr& old, const char* tpl) {
    signals::emit(SGN_TOWER_UPGRADED, make(tpl, {"tower"}), old);
  };

  // Building through a construction entity counts once.
  EntityPtr s1 = site(true);
  // A second free site, there so that building on the first does not use up the last one and earn
  // LANDOWNER.
  site(true);
  EntityPtr construction = make("tower_build_archer", {"tower"}, true);
  signals::emit(SGN_TOWER_UPGRADED, construction, s1);
  // The site became a construction entity and that became the archer tower: two upgrade signals
  // for one building. The builder counts must end at 1, so just one of the two steps may be
  // counted.
  upgrade(construction, "tower_archer_1");
  EXPECT_EQ(count("EASY_TOWER_BUILDER"), 1);
  EXPECT_EQ(count("MEDIUM_TOWER_BUILDER"), 1);
  EXPECT_EQ(count("HARD_TOWER_BUILDER"), 1);
  EXPECT_FALSE(earned("LANDOWNER"));  // another free site is left

  // The last free site.
  store.entities.clear();
  EntityPtr last = site(true);
  // The site is still in store.entities while the signal is sent, so the check must not take the
  // site being built on for a free one left over.
  upgrade(last, "tower_mage_1");
  EXPECT_TRUE(earned("LANDOWNER"));

  // Clearing blocked sites.
  upgrade(site(false, true), "tower_holder_grass");
  // Both go from holder to holder, but this one was not blocked, so nothing was cleared and
  // LANDMANAGER stays at 1.
  upgrade(site(false, false), "tower_holder_grass");
  EXPECT_EQ(count("LANDMANAGER"), 1);

  // Mechs in one battle.
  for (int i = 0; i < 2; ++i) upgrade(make("tower_engineer_3", {"tower"}), "tower_mech");
  start_battle();
  upgrade(make("tower_engineer_3", {"tower"}), "tower_mech");
  // Two mechs in the earlier battle and one in this one give 1, not 3, so the count starts again
  // with the battle. Two more reach three within it.
  EXPECT_EQ(count("MECHWARRIOR"), 1);
  EXPECT_FALSE(earned("MECHWARRIOR"));
  for (int i = 0; i < 2; ++i) upgrade(make("tower_engineer_3", {"tower"}), "tower_mech");
  EXPECT_TRUE(earned("MECHWARRIOR"));
}

TEST_F(Triggers, TowerLevelBits) {
  auto upgrade = [&](const char* tpl) {
    signals::emit(SGN_TOWER_UPGRADED, make(tpl, {"tower"}), make("tower_x", {"tower"}));
  };
  for (const char* t : {"tower_mage_3", "tower_archer_3", "tower_mage_3", "tower_archer_1"}) {
    upgrade(t);
  }
  // The count is a set of bits, one for each kind of tower. The mage and the archer give 1 + 8 =
  // 9, the second mage sets a bit that is already there, and the level 1 archer sets none. All
  // four kinds make 15.
  EXPECT_EQ(count("UPGRADE_LEVEL3"), 1 | 8);
  upgrade("tower_engineer_3");
  EXPECT_FALSE(earned("UPGRADE_LEVEL3"));
  upgrade("tower_barrack_3");
  EXPECT_TRUE(earned("UPGRADE_LEVEL3"));
  EXPECT_EQ(count("UPGRADE_LEVEL3"), 15);

  // The eight advanced towers: four in one battle, four in the next.
  const char* first[] = {"tower_archmage", "tower_assassin", "tower_crossbow", "tower_dwaarp"};
  // These four hold the upper bits, 16 + 32 + 64 + 128 = 240, and the first four hold 15.
  // SPECIALIZATION keeps its bits through the new battle and is complete here. DIVIDEANDCONQUER
  // loses its 15 and shows 240, so the first four must be built again in this battle.
  const char* second[] = {"tower_mech", "tower_necromancer", "tower_templar", "tower_totem"};
  for (const char* t : first) upgrade(t);
  EXPECT_EQ(count("SPECIALIZATION"), 15);
  EXPECT_EQ(count("DIVIDEANDCONQUER"), 15);
  start_battle();
  for (const char* t : second) upgrade(t);
  EXPECT_TRUE(earned("SPECIALIZATION"));
  EXPECT_FALSE(earned("DIVIDEANDCONQUER"));
  EXPECT_EQ(count("DIVIDEANDCONQUER"), 240);
  for (const char* t : first) upgrade(t);
  EXPECT_TRUE(earned("DIVIDEANDCONQUER"));
}

// ---------------------------------------------------------------------------------------------
// Victory

class Victory : public Triggers {
 protected:
  // Stage records: stage -> {stars, mode -> difficulty}.
  void set_levels(const std::map<int, Value>& levels) {
    // Replaces the whole levels table of the active slot, so stages left out of the map have no
    // record at all. It must run after fresh(), which makes a new slot, and before win().
    Value slot = storage.load_slot();
    Value l = Value::table();
    for (const auto& [i, rec] : levels) l.set(i, rec);
    slot.set("levels", l);
    storage.save_slot(slot);
  }
  static Value rec(std::optional<int> stars, std::optional<int> campaign,
                   std::optional<int> heroic = std::nullopt,
                   std::optional<int> iron = std::nullopt) {
    // Fields that are not given stay absent instead of being set to 0; an absent mode stands for
    // one not won yet, and the completion tests depend on that difference.
    Value r = Value::table();
    if (stars) r.set("stars", *stars);
    if (campaign) r.set(GAME_MODE_CAMPAIGN, *campaign);
    if (heroic) r.set(GAME_MODE_HEROIC, *heroic);
    if (iron) r.set(GAME_MODE_IRON, *iron);
    return r;
  }
  // Writes the same stage, mode and difficulty into the store and into its outcome so that they
  // agree, then announces the victory. Nothing is saved to the slot here, so the triggers meet the
  // records as they were before this win.
  void win(int stage, int mode, int difficulty, int stars, int terrain = 0) {
    store.level_idx = stage;
    store.level_mode = mode;
    store.level_difficulty = difficulty;
    store.level_terrain_type = terrain;
    GameOutcome o;
    o.victory = true;
    o.level_idx = stage;
    o.level_mode = mode;
    o.level_difficulty = difficulty;
    o.stars = stars;
    store.game_outcome = o;
    signals::emit(SGN_GAME_VICTORY, &store);
  }
  // All fifteen main stages won in campaign at `difficulty`, with heroic and iron as given.
  std::map<int, Value> campaign(int difficulty, bool heroic = false, bool iron = false) {
    std::map<int, Value> l;
    // Stars are 3 on all fifteen stages, and heroic and iron, when asked for, are stored with
    // difficulty 1 whatever the campaign's is.
    for (int i = 1; i <= 15; ++i) {
      l[i] = rec(3, difficulty, heroic ? std::optional<int>(1) : std::nullopt,
                 iron ? std::optional<int>(1) : std::nullopt);
    }
    return l;
  }
};

TEST_F(Victory, StageAwards) {
  // `before` acts in the same battle as the win, which is how an earlier death or a ghost let
  // through can spoil the award. At that moment the store is still on stage 1, as win() sets the
  // stage afterwards. The heroic rows show that stage 4's award needs campaign mode while the
  // jungle's does not.
  struct Case {
    const char* what;
    std::function<void()> before;
    int stage, mode, terrain;
    Names awarded;
  } cases[] = {
      {"the first stage in any mode", nullptr, 1, GAME_MODE_IRON, 0, {"ANDSOITBEGINS"}},
      {"stage 4, no soldier eaten", nullptr, 4, GAME_MODE_CAMPAIGN, 0, {"MUADIB"}},
      {"stage 4, a soldier eaten",
       [&] {
         signals::emit(SGN_ENTITY_KILLED, make("soldier_militia", {"soldier"}),
                       damage_from("sand_worm"));
       },
       4,
       GAME_MODE_CAMPAIGN,
       0,
       {}},
      {"stage 4 in heroic", nullptr, 4, GAME_MODE_HEROIC, 0, {}},
      {"stage 20, no ghost through", nullptr, 20, GAME_MODE_CAMPAIGN, 0, {"GHOSTBUSTERS"}},
      {"stage 20, a ghost through",
       [&] { signals::emit(SGN_ENEMY_REACHED_GOAL, make("enemy_ghost")); },
       20,
       GAME_MODE_CAMPAIGN,
       0,
       {}},
      {"desert, the hero alive",
       nullptr,
       2,
       GAME_MODE_CAMPAIGN,
       TERRAIN_STYLE_DESERT,
       {"SANDWARRIOR"}},
      {"desert, the hero died once",
       [&] {
         signals::emit(SGN_ENTITY_KILLED, make("hero_alric", {"soldier", "hero"}), nullptr);
       },
       2,
       GAME_MODE_CAMPAIGN,
       TERRAIN_STYLE_DESERT,
       {}},
      {"jungle", nullptr, 2, GAME_MODE_HEROIC, TERRAIN_STYLE_JUNGLE, {"TARZANBOY"}},
      {"underground", nullptr, 2, GAME_MODE_CAMPAIGN, TERRAIN_STYLE_UNDERGROUND, {"CAVEMAN"}},
      {"another style", nullptr, 2, GAME_MODE_CAMPAIGN, TERRAIN_STYLE_BEACH, {}},
  };
  for (const Case& c : cases) {
    fresh();
    if (c.before) c.before();
    win(c.stage, c.mode, DIFFICULTY_NORMAL, 3, c.terrain);
    EXPECT_EQ(awards, c.awarded) << c.what;
  }
  // The hero's deaths are counted per battle.
  fresh();
  signals::emit(SGN_ENTITY_KILLED, make("hero_alric", {"soldier", "hero"}), nullptr);
  // The hero died in the previous battle, so this win in the desert must still give the award.
  start_battle();
  win(2, GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, 3, TERRAIN_STYLE_DESERT);
  EXPECT_EQ(awards, Names{"SANDWARRIOR"});
}

TEST_F(Victory, StarsOfTheSlotWithThisVictory) {
  struct Case {
    const char* what;
    // An empty record and a missing one differ. With stages 1 to 4 at 3 stars and an empty record
    // for stage 5, winning it gives 12 + 3 = 15; with no record for the stage won, its stars are
    // left out and the sum stays at 3.
    std::map<int, Value> levels;
    int stage, mode, stars;
    // A campaign win takes the better of the old and new stars: 3 stored against 1 won stays 3,
    // and with 2 from the other stage that makes 5. A heroic or iron entry adds 1 whatever its
    // difficulty, and winning a mode already on record adds nothing more: 3 + 1 = 4, not 5.
    double sum;
  } cases[] = {
      {"a first victory on an empty record adds its stars",
       {{1, rec(3, 1)}, {2, rec(3, 1)}, {3, rec(3, 1)}, {4, rec(3, 1)}, {5, Value::table()}},
       5,
       GAME_MODE_CAMPAIGN,
       3,
       15},
      {"a stage without a record adds nothing, the stage won too",
       {{1, rec(3, 1)}},
       2,
       GAME_MODE_CAMPAIGN,
       3,
       3},
      {"a worse campaign result keeps the stored stars",
       {{1, rec(3, 1)}, {2, rec(2, 1)}},
       1,
       GAME_MODE_CAMPAIGN,
       1,
       5},
      {"heroic and iron entries add one each",
       {{1, rec(3, 1, 1, 2)}, {2, rec(2, 1, 1)}, {3, rec(1, 1, std::nullopt, 3)}},
       2,
       GAME_MODE_CAMPAIGN,
       3,
       3 + 2 + 3 + 1 + 1 + 1},
      {"a heroic victory adds its point",
       {{1, rec(3, 1)}, {2, rec(2, 1)}},
       2,
       GAME_MODE_HEROIC,
       1,
       3 + 2 + 1},
      {"an iron victory on a record that has one",
       {{1, rec(3, 1, std::nullopt, 1)}},
       1,
       GAME_MODE_IRON,
       1,
       4},
      {"stages beyond the last campaign stage do not count",
       {{1, rec(3, 1)}, {23, rec(3, 1, 1, 1)}, {81, rec(3, 1)}},
       1,
       GAME_MODE_CAMPAIGN,
       3,
       3},
  };
  for (const Case& c : cases) {
    fresh();
    set_levels(c.levels);
    win(c.stage, c.mode, DIFFICULTY_NORMAL, c.stars);
    EXPECT_EQ(count("EARN15_STARS"), c.sum) << c.what;
    EXPECT_EQ(earned("EARN15_STARS"), c.sum >= 15) << c.what;
  }
  fresh();
  std::map<int, Value> all;
  // Fifteen stages with 3 stars make 45. Stage 16 has no record and adds nothing, so one victory
  // reaches the 15, 30 and 45 star goals together.
  for (int i = 1; i <= 15; ++i) all[i] = rec(3, 1);
  set_levels(all);
  win(16, GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, 3);
  EXPECT_TRUE(earned("EARN15_STARS") && earned("EARN30_STARS") && earned("EARN45_STARS"));
}

TEST_F(Victory, CompletionOfTheMainCampaign) {
  std::map<int, Value> hard = campaign(DIFFICULTY_HARD);
  std::map<int, Value> hard_but_15 = hard;
  // An empty record, not a removed one: the stage is there but unwon, so this victory can complete
  // the campaign. Removing stage 7 below is the opposite case, where a win elsewhere must not
  // complete anything.
  hard_but_15[15] = Value::table();
  std::map<int, Value> missing_7 = hard;
  missing_7.erase(7);
  std::map<int, Value> heroic_but_3 = campaign(DIFFICULTY_NORMAL, true, true);
  // Replaces stage 3's record with one holding a campaign result alone, so heroic and iron are
  // both open there. A heroic win on stage 3 then completes heroic and leaves iron short by that
  // stage.
  heroic_but_3[3] = rec(3, 2);
  std::map<int, Value> iron_but_3 = campaign(DIFFICULTY_NORMAL, false, true);
  // No stage has a heroic entry here and iron lacks stage 3, so a heroic win on stage 4 completes
  // nothing while an iron win on stage 3 completes iron.
  iron_but_3[3] = rec(3, 2);
  struct Row {
    const char* what;
    std::map<int, Value> levels;
    int stage, mode, difficulty;
    // The victory's difficulty stands in for the stored one: with all stages on hard, winning
    // stage 5 again on easy still gives GREAT_DEFENDER but not DEFEAT_COMPLETE_HARD. Awards also
    // follow the mode just won, so a heroic win does not give GREAT_DEFENDER even where the
    // campaign is complete.
    Names awarded;
  } rows[] = {
      {"the last main stage won on hard",
       hard_but_15,
       15,
       GAME_MODE_CAMPAIGN,
       DIFFICULTY_HARD,
       {"GREAT_DEFENDER", "DEFEAT_COMPLETE_HARD"}},
      {"the last main stage won on normal",
       hard_but_15,
       15,
       GAME_MODE_CAMPAIGN,
       DIFFICULTY_NORMAL,
       {"GREAT_DEFENDER"}},
      {"stage 5 won again on an easier difficulty",
       hard,
       5,
       GAME_MODE_CAMPAIGN,
       DIFFICULTY_EASY,
       {"GREAT_DEFENDER"}},
      {"a missing record", missing_7, 5, GAME_MODE_CAMPAIGN, DIFFICULTY_HARD, {}},
      {"heroic completes heroic only",
       heroic_but_3,
       3,
       GAME_MODE_HEROIC,
       DIFFICULTY_EASY,
       {"HEROIC_DEFENDER"}},
      {"heroic not complete", iron_but_3, 4, GAME_MODE_HEROIC, DIFFICULTY_EASY, {}},
      {"iron completes iron", iron_but_3, 3, GAME_MODE_IRON, DIFFICULTY_EASY, {"IRON_DEFENDER"}},
      {"a campaign win does not award heroic",
       campaign(DIFFICULTY_NORMAL, true, true),
       2,
       GAME_MODE_CAMPAIGN,
       DIFFICULTY_NORMAL,
       {"GREAT_DEFENDER"}},
  };
  for (const Row& r : rows) {
    fresh();
    set_levels(r.levels);
    // A deep copy, so that a change made to the slot's own table during the win could not reach
    // this value too and hide itself from the comparison at the end.
    const Value before = zcore::deep_copy(storage.load_slot()["levels"]);
    win(r.stage, r.mode, r.difficulty, 3);
    Names got;
    // Keeps the completion awards and drops the rest, because these wins, with fourteen or fifteen
    // stages at 3 stars, can also earn star awards that this test is not about.
    for (const std::string& a : awards) {
      if (a == "GREAT_DEFENDER" || a == "HEROIC_DEFENDER" || a == "IRON_DEFENDER" ||
          a == "DEFEAT_COMPLETE_HARD") {
        got.push_back(a);
      }
    }
    EXPECT_EQ(got, r.awarded) << r.what;
    // The check works on copies: the slot's records are untouched.
    EXPECT_TRUE(zcore::deep_equal(storage.load_slot(1, true)["levels"], before)) << r.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Whole battles through the battle screen, which hands the triggers the battle they read

// This game with the few units the triggers name that its content does not have yet.
class GameWithTriggerUnits : public Vh2Game {
 public:
  void register_templates(EntityDb& db) override {
    // The game's own templates are registered first, then the test's units are added to the same
    // database.
    Vh2Game::register_templates(db);
    const std::pair<const char*, const char*> units[] = {
        {"soldier_skeleton", "{count_group = {name = 'skeletons'}, health = {hp_max = 30}}"},
        {"soldier_test", "{pos = v(10, 10), soldier = {}, health = {hp_max = 30}}"},
    };
    for (const auto& [name, text] : units) {
      if (EntityPtr t = db.register_t(name)) battle_test::write(*t, text);
    }
  }
};

// Lets a real battle send the signals: start() builds the screen over a test stage, frame() steps
// it, and insert() queues units. Unlike the fixture above, it does not set running_store, so the
// achievements have to get their battle from the screen.
class TriggersInBattle : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string dir = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
    level_files::set_dirs(dir, dir);
    // The battle's catalogues are its own (start loads them): none a test before it read
    // stands in for them.
    zframe::image_db.reset();
    achievements.init(achievements_data::load(), true);
    achievements.load();
    awards_h = signals::register_handler(SGN_GOT_ACHIEVEMENT,
                                         [this](std::string name) { awards.push_back(name); });
  }
  void TearDown() override {
    signals::remove(awards_h);
    // A test may already have destroyed and released its screen, so there can be nothing left to
    // take down here.
    if (screen) screen->destroy();
    level_files::set_dirs("", "");
  }

  // The battle screen over a stage, started; `stage_idx` is the number the battle is counted
  // under (the test stages stand in for the stages the rules name).
  Store* start(const std::string& stage, int stage_idx) {
    battle_setup::Options o;
    o.request = battle_request::for_stage(stage);
    std::string error;
    store = battle_setup::load_stage(o, &error);
    EXPECT_TRUE(store) << error;
    // Returns null after the failed expectation instead of going on; callers check the pointer
    // with ASSERT_TRUE before using it.
    if (!store) return nullptr;
    // Set before the screen is made and initialised, so the battle is already counted under this
    // number when it begins.
    store->level_idx = stage_idx;
    screen = battle_setup::make_game(store, o);
    // Stage 98 names no atlases of its own: its desert creeps' catalogue comes beside the
    // battle's, as the battle runner loads it.
    std::vector<std::string> atlases = battle_setup::battle_atlases(*screen);
    atlases.push_back("go_enemies_desert");
    battle_setup::load_assets(atlases, false);
    // The outcome callback does nothing; the tests read store->game_outcome instead.
    screen->init(o.screen_w, o.screen_h, [](const BattleOutcome&) {});
    return store.get();
  }
  // One frame of the battle (one tick).
  void frame() { screen->update(TICK_LENGTH * 1.0001); }
  // Frames until the battle ends or `until` holds (at most two minutes of battle).
  template <class F>
  void run(F until) {
    // At most 7200 frames. The condition is tested before each frame, so none is run if it already
    // holds. The loop can also stop at the limit without an outcome, so callers check afterwards
    // what ended it.
    for (int i = 0; i < 120 * 60 && !store->game_outcome && !until(); ++i) frame();
  }
  void insert(const std::string& tpl) {
    // The entity is only queued, so a frame has to run before the battle contains it.
    screen->sim->queue_insert_entity(entity_db.create_entity(tpl));
  }
  bool awarded(const std::string& name) const {
    return std::find(awards.begin(), awards.end(), name) != awards.end();
  }

  // Must stay above `save`: members are built in the order they are declared, and the scratch save
  // is constructed with this object.
  GameWithTriggerUnits content;
  battle_setup::ScratchSave save{"vh_triggers_in_battle", content};
  std::shared_ptr<Store> store;
  std::shared_ptr<Game> screen;
  Names awards;
  signals::Handle awards_h;
};

TEST_F(TriggersInBattle, SkeletonsAreCountedAndTheWormsKillsCostMuadib) {
  test_log::FixtureGap gap(
      {"animation_db.ERROR", "entity_db.ERROR", "image_db.ERROR", "sound_db.ERROR"});
  for (bool worm_kills : {true, false}) {
    SCOPED_TRACE(worm_kills ? "the worm kills a soldier" : "no soldier killed");
    awards.clear();
    Store* s = start("level97", 4);  // won without a tower, counted as the worm's stage
    ASSERT_TRUE(s);
    EXPECT_EQ(achievements.store(), s);
    s->send_next_wave = true;
    // Three skeletons rise one after another: the living ones are counted in the battle.
    for (int i = 0; i < 3; ++i) {
      // A frame follows each insertion, so the skeletons enter one at a time and each count finds
      // the earlier ones already in the battle.
      insert("soldier_skeleton");
      frame();
    }
    EXPECT_EQ(achievements.get_count("NECROPOLIS"), 3);
    if (worm_kills) {
      EntityPtr worm = entity_db.create_entity("sand_worm");
      EntityPtr soldier = entity_db.create_entity("soldier_test");
      screen->sim->queue_insert_entity(worm);
      screen->sim->queue_insert_entity(soldier);
      // Worm and soldier have to be in the battle before the damage is queued, because the record
      // refers to both by id and the kill is credited to the worm by looking it up.
      frame();
      EntityPtr d = entity_db.create_entity("damage");
      d->damage->source_id = worm->id;
      d->damage->target_id = soldier->id;
      d->damage->damage_type = DAMAGE_INSTAKILL;
      s->damage_queue.push_back(d);
      // Handles the queued hit, so the death and its signal have happened before the checks below.
      frame();
      ASSERT_TRUE(soldier->health->dead);
    }
    EXPECT_EQ(achievements.get_count("MUADIB"), worm_kills ? 1 : 0);
    // The condition is never true, so this plays on until the battle has an outcome or the frame
    // limit is reached; the next line tells the two apart.
    run([] { return false; });
    ASSERT_TRUE(s->game_outcome);
    EXPECT_TRUE(s->game_outcome->victory);
    // The same victory gives MUADIB in the pass without a kill and withholds it in the other.
    EXPECT_EQ(awarded("MUADIB"), !worm_kills);
    // The screen takes the battle back when it goes.
    screen->destroy();
    // Released before the second pass, so that its start() builds a new battle and the teardown
    // does not destroy this screen a second time.
    screen.reset();
    EXPECT_EQ(achievements.store(), nullptr);
  }
}

TEST_F(TriggersInBattle, ALaterWaveCalledAtOnceIsImpatientAndLogsNothing) {
  test_log::FixtureGap gap({"animation_db.ERROR", "entity_db.ERROR", "sound_db.ERROR"});
  // Opened before the battle starts and at the most detailed level, because the line looked for
  // below is logged at PARANOID.
  LogCapture log(*zcore::log::find("achievements"), zcore::log::PARANOID_LEVEL);
  Store* s = start("level98", 98);
  ASSERT_TRUE(s);
  s->send_next_wave = true;
  // The second group is called the moment it is offered.
  run([&] { return s->next_wave_group_ready && s->next_wave_group_ready->group_idx > 1; });
  // The wait also ends when the battle does; this makes sure it is still running, so that there is
  // a group left to call.
  ASSERT_FALSE(s->game_outcome);
  EXPECT_GE(log.count("lap_start IMPATIENT", "PARANOID"), 1u);
  // Set before another frame runs, so the second group is called with almost no time gone since it
  // was offered, well inside the three seconds. The first group would not do, as it does not count
  // for IMPATIENT.
  s->send_next_wave = true;
  frame();
  frame();
  EXPECT_TRUE(awarded("IMPATIENT"));
  EXPECT_EQ(log.count("", "ERROR"), 0u);
  EXPECT_EQ(log.count("", "WARNING"), 0u);
}

}  // namespace
