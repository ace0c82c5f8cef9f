/*
 * Exercises the template registry: loading modules in order, registering components and templates,
 * and creating, cloning, extending and searching entities. The fixture loads two small modules
 * into a fresh EntityDb before each test, so ids start at 1 and the templates decal, bullet and
 * arrow exist. Failures are checked through both the return value and the newest log message,
 * which must therefore be read before anything else logs. Much of the rest concerns ownership:
 * which records a copy owns and which stay shared with a template, an alias or another entity.
 */
#include "all/entity_db.h"
#include "all/components/build_site.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/store.h"
#include "lib/zcore/log.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

bool shoot(Entity*, Store*, MainScript*) {
  return true;
}

// Two small template modules in the order the game loads them.
void generic_templates(EntityDb& E) {
  auto decal = E.register_t("decal");
  E.add_comps(decal, {"pos", "render"});
  auto bullet = E.register_t("bullet");
  E.add_comps(bullet, {"bullet", "pos", "render", "sound_events", "main_script"});
  // The bound name travels with the function, so tests can tell this script from others by
  // insert.name() as well as by comparing the bindings.
  bullet->main_script->insert = ScriptInsertFn::bind("scripts.test_bullet.insert", &shoot);
  bullet->render->sprites[0].z = Z_BULLETS;
}

void game_templates(EntityDb& E) {
  auto arrow = E.register_t("arrow", "bullet");
  arrow->bullet->flight_time = 22 / FPS;
  arrow->render->sprites[0].name = "arrow";
}

// An installed game's templates, made on a base of the family's.
void probe_templates(EntityDb& E) {
  E.register_t("game_probe", "soldier_militia");
}

// Listed against their loading order on purpose of the ordering test: arrow is made on bullet, so
// running the modules as listed would find no base and leave register_t with nothing to return.
const std::vector<EntityDb::Module> kModules = {
    {EntityDb::ORDER_GAME_TEMPLATES, "game", &game_templates},
    {EntityDb::ORDER_TEMPLATES, "generic", &generic_templates},
};

// Takes the front of the log list as the newest message, and gives an empty string when nothing
// has been logged.
std::string last_error() {
  const auto& msgs = zcore::log::last_log_msgs();
  return msgs.empty() ? std::string() : msgs.front();
}

bool logged(const std::string& text) {
  return last_error().find(text) != std::string::npos;
}

class EntityDbTest : public ::testing::Test {
 protected:
  void SetUp() override { E.load(kModules); }
  EntityDb E;
};

TEST_F(EntityDbTest, LoadRunsComponentsThenModulesInTheirOrder) {
  EXPECT_EQ(E.components.size(), component_kinds().size());
  ASSERT_TRUE(E.get_template("arrow"));
  EXPECT_EQ(E.get_template("arrow")->render->sprites[0].z, Z_BULLETS) << "made on its base";
  EXPECT_EQ(E.search_entity("arr"), std::vector<std::string>{"arrow"});
}

// The fake game lives only in the inner block, so the first load sees its templates and the
// second, after its end, must not. The probe is made on soldier_militia and gets a soldier
// component only if the family's templates ran before it.
TEST_F(EntityDbTest, LoadWithoutArgumentsRunsTheFamilysTemplatesThenTheInstalledGames) {
  {
    game_module_test::FakeGame game;
    game.templates = &probe_templates;
    E.load();
    ASSERT_TRUE(E.get_template("game_probe")) << "the family's base was there first";
    EXPECT_TRUE(E.get_template("game_probe")->soldier);
  }
  E.load();
  EXPECT_TRUE(E.entities.count("soldier_militia"));
  EXPECT_FALSE(E.entities.count("game_probe")) << "no game installed any more";
  // The fixture's own modules do not run (the generic templates may hold a bullet of their own).
  auto bullet = E.entities.find("bullet");
  // The family may define no bullet, one without a script, or one with a script of its own; only
  // the fixture's script would show that its modules had run.
  EXPECT_TRUE(bullet == E.entities.end() || !bullet->second->main_script ||
              std::string(bullet->second->main_script->insert.name()) !=
                  "scripts.test_bullet.insert");
}

TEST_F(EntityDbTest, EntitiesOfOneTemplateShareNothingButTheirScripts) {
  EntityPtr a = E.create_entity("arrow");
  EntityPtr b = E.create_entity("arrow");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_EQ(a->template_name, "arrow");
  // Changes both a value inside an element and the length of the list, since a copy could share
  // either the sprites or the vector holding them.
  a->render->sprites[0].offset.x = 5;
  a->render->sprites.push_back(Sprite{});
  EXPECT_EQ(b->render->sprites.size(), 1u);
  EXPECT_EQ(b->render->sprites[0].offset.x, 0);
  EXPECT_EQ(E.get_template("arrow")->render->sprites[0].offset.x, 0);
  EXPECT_EQ(a->main_script->insert, b->main_script->insert);
  EXPECT_STREQ(b->main_script->insert.name(), "scripts.test_bullet.insert");
}

TEST_F(EntityDbTest, IdsStartAgainAtOneAfterLoad) {
  for (int i = 0; i < 3000; ++i) E.create_entity("decal");
  // last_id holds the next id to give out, not the last one given: after ids 1 to 3000 it stands
  // at 3001.
  EXPECT_EQ(E.last_id, 3001);
  E.load(kModules);
  EXPECT_EQ(E.create_entity("decal")->id, 1);
}

TEST_F(EntityDbTest, CloneGivesTheCopyTheNextIdAndLeavesTheSource) {
  // Six decals take ids 1 to 6, the source gets 7 and four more take 8 to 11, leaving 12 for the
  // clone and 13 for the next entity. The gap shows that the clone's id comes from the counter and
  // not from the source's id.
  for (int i = 0; i < 6; ++i) E.create_entity("decal");
  EntityPtr src = E.create_entity("decal");
  ASSERT_EQ(src->id, 7);
  for (int i = 0; i < 4; ++i) E.create_entity("decal");
  ASSERT_EQ(E.last_id, 12);
  src->pos->x = 3;
  EntityPtr copy = E.clone_entity(*src);
  EXPECT_EQ(copy->id, 12);
  EXPECT_EQ(src->id, 7);
  EXPECT_EQ(copy->pos->x, 3);
  EXPECT_NE(copy->pos.get(), src->pos.get());
  EXPECT_EQ(E.create_entity("decal")->id, 13);
}

TEST_F(EntityDbTest, RegistrationFailuresKeepTheRegistry) {
  test_log::ExpectErrors expected({"entity_db.ERROR"});
  struct Case {
    std::function<bool()> call;
    std::string message;
  };
  // Each call negates its result, so true means that the registry refused. The last case asks for
  // a Render where a Sprite record is registered: a known name is not enough, the record type must
  // match too.
  const Case cases[] = {
      {[&] { return !E.register_t("decal"); }, "template decal already exists"},
      {[&] { return !E.register_t("x", "nope"); }, "template base nope does not exist"},
      {[&] { return !E.register_c("pos"); }, "component pos already exists"},
      {[&] { return !E.clone_c<Sprite>("nope"); }, "component nope does not exist"},
      {[&] { return !E.get_component("nope"); }, "component nope not found"},
      {[&] { return !E.get_template("nope"); }, "template nope not found"},
      {[&] { return !E.add_comps(nullptr, {"pos"}); }, "entity is nil"},
      {[&] { return !E.append_templates(nullptr, {"decal"}); }, "entity is nil"},
      {[&] { return !E.clone_c<Render>("sprite"); }, "component sprite has another record type"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call()) << c.message;
    // Checked straight after the call because only the newest message is looked at; the next case
    // would hide it.
    EXPECT_TRUE(logged(c.message)) << c.message << " / " << last_error();
  }
  EXPECT_EQ(E.entities.count("x"), 0u);
  // A component registered on a missing base registers nothing.
  EntityDb fresh;
  EXPECT_EQ(fresh.register_c("fast", "slow"), nullptr);
  EXPECT_TRUE(logged("component base slow does not exist"));
  EXPECT_TRUE(fresh.components.empty());
  // A record as the base is copied.
  SpeedFactor base;
  base.factor = 2;
  // The returned pointer is the registry's own record, so it carries the factor 2 but has a
  // different address from base.
  SpeedFactor* made = fresh.register_c("slow", base);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->factor, 2);
  EXPECT_NE(made, &base);
}

TEST_F(EntityDbTest, TheScriptNameRegistryHasALoggerOfItsOwn) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  // One name, one logger: a level or a capture set by name reaches the module it names.
  // Both loggers exist once their modules have logged or been asked for.
  zcore::Logger& names_log = script_names::logger();
  // The failed lookup makes the registry log, which ensures that its logger exists before find
  // asks for it by name.
  E.get_template("nope");
  zcore::Logger* db_log = zcore::log::find("entity_db");
  ASSERT_NE(db_log, nullptr);
  EXPECT_NE(db_log, &names_log);
  EXPECT_EQ(zcore::log::find(names_log.effective_name()), &names_log);
}

TEST_F(EntityDbTest, CreatingAnUnknownTemplateLeavesTheCounter) {
  test_log::ExpectErrors expected({"entity_db.ERROR"});
  int before = E.last_id;
  // The lookup has to fail before an id is taken, or a misspelt template name would leave a hole
  // in the numbering.
  EXPECT_EQ(E.create_entity("nope"), nullptr);
  EXPECT_EQ(E.last_id, before);
  EXPECT_TRUE(logged("template nope not found"));
}

TEST_F(EntityDbTest, RegisterOnARecordCopiesIt) {
  // The damage template is registered from a record holding the damage component's defaults.
  Entity record;
  E.add_comps(&record, {"damage"});
  auto t = E.register_t("damage", record);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->template_name, "damage");
  EXPECT_EQ(t->damage->damage_type, DAMAGE_TRUE);
  EXPECT_NE(t->damage.get(), record.damage.get());
  // Changing the record after registration must not reach the template, whose damage value keeps
  // the default 0.
  record.damage->value = 9;
  EXPECT_EQ(t->damage->value, 0);
}

TEST_F(EntityDbTest, AliasesCarryTheAliasedTemplatesName) {
  // Stores the same pointer under a second name without renaming the record, so entities made
  // through the alias report arrow as their template.
  E.set_template("user_power_1", E.get_template("arrow"));
  EntityPtr e = E.create_entity("user_power_1");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->template_name, "arrow");
  // The alias is the same record: patching one patches the other.
  E.get_template("user_power_1")->bullet->damage_max = 40;
  EXPECT_EQ(E.get_template("arrow")->bullet->damage_max.value(), 40);
  // get_component gives the registered record itself.
  E.get_component<Sprite>("sprite")->name = "changed";
  // A clone is taken from the registered record as it stands, so the change made through
  // get_component shows up in clones made later.
  EXPECT_EQ(E.clone_c<Sprite>("sprite")->name, "changed");
}

TEST_F(EntityDbTest, AddCompsStopsAtTheFirstUnknownName) {
  test_log::ExpectErrors expected({"entity_db.ERROR"});
  Entity e;
  // Names are handled from left to right and nothing is undone on failure: pos is already on the
  // entity when nope is refused, and render is never reached.
  EXPECT_FALSE(E.add_comps(&e, {"pos", "nope", "render"}));
  EXPECT_TRUE(logged("component nope does not exist"));
  EXPECT_TRUE(e.pos);
  EXPECT_FALSE(e.render);
  // Element records are not entity components.
  EXPECT_FALSE(E.add_comps(&e, {"sprite"}));
  // add_comps replaces what was there.
  e.pos->x = 4;
  E.add_comps(&e, {"pos"});
  EXPECT_EQ(e.pos->x, 0);
}

TEST_F(EntityDbTest, AppendTemplatesCopiesPresentFieldsAndKeepsTheId) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  auto extra = E.register_t("extra");
  // The arrow entity already has render but neither tower nor build_site, so this template covers
  // both replacing a component and adding new ones.
  E.add_comps(extra, {"tower", "render", "build_site"});
  extra->render->sprites[0].name = "tower_base";
  extra->get<BuildSite>()->build_duration = 0.8;
  EntityPtr e = E.create_entity("arrow");
  e->pop_y_offset = 30;
  const int id = e->id;
  EXPECT_TRUE(E.append_templates(e.get(), {"extra"}));
  EXPECT_EQ(e->id, id);
  // The entity takes the name of the template appended last, while its id stays, so whatever
  // refers to it by id still finds it.
  EXPECT_EQ(e->template_name, "extra");
  EXPECT_TRUE(e->bullet) << "components the template lacks stay";
  EXPECT_TRUE(e->tower);
  EXPECT_EQ(e->render->sprites[0].name, "tower_base");
  EXPECT_NE(e->render.get(), extra->render.get());
  ASSERT_TRUE(e->get<BuildSite>()) << "set components the template holds come too";
  EXPECT_EQ(e->get<BuildSite>()->build_duration, 0.8);
  EXPECT_NE(e->get<BuildSite>(), extra->get<BuildSite>());
  EXPECT_EQ(e->pop_y_offset, 30) << "a field the template does not hold stays";
  // Stops at the first unknown name and keeps what was done before it: decal has been applied,
  // extra has not, hence the name decal below.
  EXPECT_FALSE(E.append_templates(e.get(), {"decal", "nope", "extra"}));
  EXPECT_TRUE(logged("template nope not found"));
  EXPECT_EQ(e->template_name, "decal");
}

TEST_F(EntityDbTest, FilterTakesRecordsWithEveryNamedComponent) {
  std::map<int, EntityPtr> table;
  // With the counter at 1 this makes decal 1, arrow 2, decal 3 and bullet 4, the ids that the
  // checks below rely on.
  for (const char* name : {"decal", "arrow", "decal", "bullet"}) {
    EntityPtr e = E.create_entity(name);
    table[e->id] = e;
  }
  table[2]->render.reset();  // an emptied slot counts as lacking the component
  EXPECT_EQ(EntityDb::filter(table).size(), 4u);
  EXPECT_EQ(EntityDb::filter(table, {"render"}).size(), 3u);
  // Arrow has a bullet component but has just lost its render, so only entity 4 has both.
  EXPECT_EQ(EntityDb::filter(table, {"bullet", "render"}).size(), 1u);
  EXPECT_EQ(EntityDb::filter(table, {"nope"}).size(), 0u);
  std::vector<int> ids;
  for (const auto& [id, e] : filter_iter(table, {"pos", "render"})) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{1, 3, 4}));
  // Looks at the templates and not at the table above, so arrow counts here along with bullet.
  EXPECT_EQ(E.filter_templates({"bullet"}).size(), 2u);
}

// A pattern may match anywhere in a name, the empty one matches every name, and results come in
// alphabetical order. Three dots need at least three characters, and arrows finds nothing because
// the name must contain the whole pattern.
TEST_F(EntityDbTest, SearchMatchesSubstringsWithDotAsAnyCharacter) {
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"ec", {"decal"}},
      {"b.llet", {"bullet"}},
      {"...", {"arrow", "bullet", "decal"}},
      {"arrows", {}},
      {"", {"arrow", "bullet", "decal"}},
  };
  for (const Case& c : cases) EXPECT_EQ(E.search_entity(c.pattern), c.names) << c.pattern;
}

// Every slot of a copy holds its own record; only the fields meant to be shared are.
TEST_F(EntityDbTest, CopiesShareNoNestedRecordExceptTheSharedFields) {
  // Holds one of every component an entity can carry, taken from component_kinds, so a newly added
  // kind is covered without changing this test.
  Entity full;
  for (const ComponentKind& k : component_kinds()) {
    if (k.carried()) {
      ASSERT_TRUE(E.add_comps(&full, {k.name})) << k.name;
    }
  }
  full.spawn_data = zcore::Value::map({{"water_ignore_pi", 2}});
  full.vars = zcore::Value::map({{"a", zcore::Value::list({1, 2})}});
  full.render->sprites[0].shader_args = zcore::Value::map({{"k", 1}});
  full.editor->overrides = zcore::Value::map({{"render.sprites[1].hidden", true}});

  Entity copy = full;
  for (const ComponentKind& k : component_kinds()) {
    if (!k.carried()) continue;
    void* a = k.record_in(full);
    void* b = k.record_in(copy);
    ASSERT_TRUE(a && b) << k.name;
    EXPECT_NE(a, b) << k.name;
  }
  EXPECT_NE(&full.render->sprites[0], &copy.render->sprites[0]);
  EXPECT_NE(full.melee->attacks.data(), copy.melee->attacks.data());
  // Compares table addresses, not contents: equal contents would also be found if both entities
  // still pointed to one table.
  EXPECT_NE(full.vars.value.as_table(), copy.vars.value.as_table());
  EXPECT_NE(full.render->sprites[0].shader_args.value.as_table(),
            copy.render->sprites[0].shader_args.value.as_table());
  EXPECT_NE(full.editor->overrides.value.as_table(), copy.editor->overrides.value.as_table());
  // The wave row's data stays one record.
  EXPECT_EQ(full.spawn_data.as_table(), copy.spawn_data.as_table());

  // A slot shared on purpose (an aura following its source) is its own again in a copy.
  Entity follower;
  E.add_comps(&follower, {"pos"});
  // Sharing makes both slots point to one record, so a move of the source is seen by the follower.
  // Copying the follower ends that for the copy, which gets a record of its own.
  follower.pos.share(full.pos);
  EXPECT_TRUE(follower.pos.shares_with(full.pos));
  Entity follower_copy = follower;
  EXPECT_FALSE(follower_copy.pos.shares_with(full.pos));
}

TEST_F(EntityDbTest, LoadGivesFreshTemplates) {
  E.get_template("arrow")->bullet->damage_max = 99;
  // Loading builds the templates again from the modules, so a patch made to a template at run time
  // does not outlast it.
  E.load(kModules);
  EXPECT_EQ(E.get_template("arrow")->bullet->damage_max.value(), 0);
}

TEST_F(EntityDbTest, ReleaseDestroysTheCoroutinesOfEntitiesMadeSinceLoad) {
  auto t = E.register_t("looper");
  E.add_comps(t, {"main_script"});
  EntityPtr a = E.create_entity("looper");
  EntityPtr b = E.create_entity("looper");
  // Two coroutines holding each other's entity: a cycle only their destruction breaks.
  struct Holder {
    // The entity is taken by value, so the coroutine frame owns a reference for as long as it
    // exists. The loop never ends by itself, since other is never cleared.
    static zcore::Co<void> hold(EntityPtr other) {
      while (other) co_await zcore::yield();
    }
  };
  a->main_script->co.start(Holder::hold(b));
  b->main_script->co.start(Holder::hold(a));
  a->main_script->co.resume();
  b->main_script->co.resume();
  // Weak pointers watch the entities without keeping them alive; once a and b are reset, only the
  // two coroutine frames still own them.
  std::weak_ptr<Entity> wa = a, wb = b;
  a.reset();
  b.reset();
  EXPECT_FALSE(wa.expired()) << "the cycle keeps them";
  EXPECT_EQ(E.live_entities(), 2);
  // Loading destroys the coroutines of entities made since the last load. Their frames then let go
  // of each other's entity, which breaks the cycle and frees both.
  E.load(kModules);
  EXPECT_TRUE(wa.expired());
  EXPECT_TRUE(wb.expired());
}

}  // namespace
