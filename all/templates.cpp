// The generic templates: the writers shared by the template files, the damage record, the unit
// and tower bases and the first tower line's barrack soldiers; then the other parts in order.
#include "all/templates.h"

#include "all/components/build_site.h"
#include "all/templates_parts.h"
#include "lib/zcore/log.h"

namespace templates {

namespace {

// The child logger is fetched on the first call and the reference kept, so no logging work runs
// during static initialisation.
zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("templates");
  return l;
}

// Gives the lookups below something writable to return after a failure. There is one object per
// type, wiped on each call, so values written after an earlier failure do not leak into the next.
// Two failed lookups of the same type share it, so don't keep the reference.
template <class T>
T& scratch() {
  static T t;
  t = T{};
  return t;
}

}  // namespace

// An empty base selects the registration without a parent. If registration yields null, a detached
// entity with just the name stands in, so callers get a non-null pointer; comps are added to it,
// but nothing from the base.
EntityPtr File::t(std::string_view name, std::string_view base,
                  std::initializer_list<std::string_view> comps) {
  EntityPtr e = base.empty() ? E.register_t(name) : E.register_t(name, base);
  if (!e) {
    e = std::make_shared<Entity>();
    e->template_name = std::string(name);
  }
  add(e, comps);
  return e;
}

// Also called directly to extend a template that already exists, as the effects do for a splat
// that needs a sound.
void File::add(const EntityPtr& e, std::initializer_list<std::string_view> comps) {
  if (comps.size() > 0) E.add_comps(e, comps);
}

// The reference points into the sprite list, and adding another sprite may move the list's
// contents. Finish writing one sprite before adding the next, or look it up again by index.
Sprite& File::add_sprite(const EntityPtr& e) {
  if (!e->render) {
    log().error("%s has no render to add a sprite to", e->template_name);
    return scratch<Sprite>();
  }
  // The new sprite starts from the registered "sprite" component's defaults; a plain Sprite is
  // used if that clone fails.
  e->render->sprites.push_back(E.clone_c<Sprite>("sprite").value_or(Sprite{}));
  return e->render->sprites.back();
}

// Works like add_sprite, with the same limit on how long the reference stays good.
TweenProp& File::add_prop(const EntityPtr& e) {
  if (!e->tween) {
    log().error("%s has no tween to add a property to", e->template_name);
    return scratch<TweenProp>();
  }
  e->tween->props.push_back(E.clone_c<TweenProp>("tween_prop").value_or(TweenProp{}));
  return e->tween->props.back();
}

// Returns a detached copy, so the caller must store it in an attack list for it to count. A kind
// that cannot be cloned gives a default Attack.
Attack File::attack(std::string_view kind) {
  return E.clone_c<Attack>(kind).value_or(Attack{});
}

// Indices count from 1, as in the editor's property paths: i = 1 reads sprites[0]. With two
// sprites, 0 and 3 are both refused: the error is logged and writes to the result are lost.
Sprite& sprite(const EntityPtr& e, int i) {
  if (!e->render || i < 1 || i > static_cast<int>(e->render->sprites.size())) {
    log().error("%s has no sprite %d", e->template_name, i);
    return scratch<Sprite>();
  }
  return e->render->sprites[i - 1];
}

TweenProp& prop(const EntityPtr& e, int i) {
  if (!e->tween || i < 1 || i > static_cast<int>(e->tween->props.size())) {
    log().error("%s has no tween property %d", e->template_name, i);
    return scratch<TweenProp>();
  }
  return e->tween->props[i - 1];
}

// Counts from 1 like sprite(), and likewise logs and returns the scratch object when there is no
// such attack.
Attack& melee_attack(const EntityPtr& e, int i) {
  if (!e->melee || i < 1 || i > static_cast<int>(e->melee->attacks.size())) {
    log().error("%s has no melee attack %d", e->template_name, i);
    return scratch<Attack>();
  }
  return e->melee->attacks[i - 1];
}

Sprite& still(const EntityPtr& e, std::string image, int i) {
  Sprite& s = sprite(e, i);
  s.animated = false;
  s.name = std::move(image);
  return s;
}

Sprite& animation(const EntityPtr& e, std::string name, int i) {
  Sprite& s = sprite(e, i);
  s.animated = true;
  // A prefix inherited from the base would otherwise be joined to the new name and select a
  // different animation.
  s.prefix.reset();
  s.name = std::move(name);
  return s;
}

// Grows the list until sprite i exists: with one sprite and i = 3 it adds two default ones.
// Without a render component the loop is skipped and sprite() reports the error.
Sprite& nth(File& f, const EntityPtr& e, int i) {
  while (e->render && static_cast<int>(e->render->sprites.size()) < i) f.add_sprite(e);
  return sprite(e, i);
}

Sprite& still_at(File& f, const EntityPtr& e, int i, std::string image, Point offset) {
  // Called just to make the sprite exist; still() then finds it by index.
  nth(f, e, i);
  Sprite& s = still(e, std::move(image), i);
  s.offset = offset;
  return s;
}

Sprite& animated_at(File& f, const EntityPtr& e, int i, std::string prefix, std::string name,
                    Point offset) {
  // Sets the fields directly instead of going through animation(), which would clear the prefix.
  Sprite& s = nth(f, e, i);
  s.animated = true;
  s.prefix = std::move(prefix);
  s.name = std::move(name);
  s.offset = offset;
  return s;
}

// Hooks is a bit mask: "scripts.arrow" with INSERT | UPDATE binds "scripts.arrow.insert" and
// "scripts.arrow.update". A hook whose bit is absent is left untouched, so a child keeps what it
// inherited there.
void bind(MainScript& s, std::string_view module, unsigned hooks) {
  const std::string m(module);
  if (hooks & INSERT) s.insert = ScriptInsertFn::named(m + ".insert");
  if (hooks & UPDATE) s.update = ScriptUpdateFn::named(m + ".update");
  if (hooks & REMOVE) s.remove = ScriptInsertFn::named(m + ".remove");
  if (hooks & QUEUE) s.queue = ScriptQueueFn::named(m + ".queue");
  if (hooks & DEQUEUE) s.dequeue = ScriptQueueFn::named(m + ".dequeue");
}

EditorProp editor_prop(std::string path, int type, std::optional<double> factor) {
  EditorProp p;
  p.path = std::move(path);
  p.type = type;
  p.factor = factor;
  return p;
}

TweenKey key(double time, TweenValue value) {
  TweenKey k;
  k.time = time;
  k.value = value;
  return k;
}

// Stores the fixed fallback time and the time function side by side in one key.
TweenKey key_at(ExprFn time_fn, double fallback, TweenValue value) {
  TweenKey k = key(fallback, value);
  k.time_fn = time_fn;
  return k;
}

// ---- the damage record, unit and tower bases, barrack soldiers ------------------------------

void register_units(File& f) {
  EntityDb& E = f.E;

  // The damage record: a flat copy of the damage component, no other component.
  {
    // Built by hand instead of through File::t, because this registration takes a finished entity
    // and reports success or failure.
    Entity record;
    E.add_comps(&record, {"damage"});
    if (!E.register_t("damage", record)) log().error("the damage record was not registered");
  }

  f.t("spell", {}, {"spell", "main_script"});

  auto unit = f.t("unit", {}, {"unit", "pos", "heading", "health", "health_bar", "render", "ui"});
  unit->ui->click_rect = IS_PHONE_OR_TABLET ? r(-20, -5, 40, 40) : r(-15, 0, 30, 30);

  auto soldier = f.t("soldier", "unit",
                     {"soldier", "motion", "nav_rally", "main_script", "vis", "regen", "idle_flip",
                      "sound_events", "info"});
  soldier->vis->flags = F_FRIEND;
  soldier->sound_events->death_by_explosion = {"DeathEplosion"};

  auto hero = f.t("hero", "soldier", {"hero", "nav_grid"});
  hero->health_bar->hidden = true;
  // This assignment replaces the soldier's flags, so F_FRIEND has to be repeated.
  hero->vis->flags = F_HERO | F_FRIEND;
  hero->vis->bans = F_POLYMORPH | F_DISINTEGRATED | F_CANNIBALIZE | F_SKELETON;
  hero->main_script->insert = ScriptInsertFn::named("scripts.hero_basic.insert");
  hero->regen->last_hit_standoff_time = 1;
  sprite(hero).angles = AngleSets{{"walk", {"running"}}};
  sprite(hero).name = "idle";
  hero->ui->click_rect = IS_PHONE_OR_TABLET ? r(-35, -15, 70, 70) : r(-20, -5, 40, 40);
  // Where click rectangles overlap, the HUD picks the highest z: a hero wins over units.
  hero->ui->z = 2;
  hero->unit->hit_offset = v(0, 12);

  auto stage_hero = f.t("stage_hero", "hero");
  stage_hero->hero->stage_hero = true;

  auto enemy = f.t("enemy", "unit",
                   {"enemy", "motion", "nav_path", "main_script", "sound_events", "vis", "info"});
  enemy->vis->flags = F_ENEMY;
  // Walking has three animations here, for sideways, up and down, where soldiers use a single one.
  // The stickiness below must use the same "walk" key to apply to this group.
  sprite(enemy).angles = AngleSets{{"walk", {"walkingRightLeft", "walkingUp", "walkingDown"}}};
  // 10 degrees of hysteresis at the quadrant borders.
  sprite(enemy).angles_stickiness = GroupDegrees{{"walk", 10}};
  enemy->info->fn = InfoFn::named("scripts.enemy_basic.get_info");
  // Insert and update come from different modules, so a single bind() call cannot set them.
  enemy->main_script->insert = ScriptInsertFn::named("scripts.enemy_basic.insert");
  enemy->main_script->update = ScriptUpdateFn::named("scripts.enemy_mixed.update");
  enemy->ui->click_rect = IS_PHONE_OR_TABLET ? r(-25, -10, 50, 50) : r(-10, -5, 20, 30);
  enemy->sound_events->death = {"DeathHuman"};
  enemy->sound_events->death_by_explosion = {"DeathEplosion"};

  // No script: each boss binds its own.
  auto boss = f.t("boss", "unit",
                  {"enemy", "motion", "nav_path", "main_script", "vis", "info", "sound_events"});
  boss->vis->flags = F_ENEMY | F_BOSS;
  // A boss derives from the unit, not from the enemy, so changes to the enemy's angles, sounds or
  // scripts do not reach it. This line repeats the enemy's info function for that reason.
  boss->info->fn = InfoFn::named("scripts.enemy_basic.get_info");
  boss->ui->click_rect = r(-20, -5, 40, 90);

  auto tower = f.t("tower", {},
                   {"tower", "pos", "render", "main_script", "ui", "info", "sound_events", "editor",
                    "editor_script"});
  tower->tower->level = 1;
  sprite(tower).z = Z_TOWER_BASES;
  tower->ui->click_rect = r(-40, -12, 80, 70);
  tower->ui->has_nav_mesh = true;
  tower->info->fn = InfoFn::named("scripts.tower_common.get_info");
  tower->sound_events->sell = {"GUITowerSell"};
  // This sets the whole list; a derived tower that assigns its own must repeat the entries it
  // wants to keep.
  tower->editor->props = {
      editor_prop("tower.terrain_style", PT_NUMBER),
      editor_prop("tower.default_rally_pos", PT_COORDS),
      editor_prop("tower.holder_id", PT_STRING),
      editor_prop("ui.nav_mesh_id", PT_STRING),
      editor_prop("editor.game_mode", PT_NUMBER),
  };
  bind(*tower->editor_script, "scripts.editor_tower", INSERT | REMOVE);

  // The construction site a holder shows while a tower is built; each tower line derives one
  // that names the tower (`build_name`) and its picture (sprite 2). It has no level.
  auto build =
      f.t("tower_build", {},
          {"pos", "tower", "main_script", "render", "tween", "sound_events", "ui", "build_site"});
  build->tower->type = "build_animation";
  build->tower->can_be_mod = false;
  build->main_script->update = ScriptUpdateFn::named("scripts.tower_build.update");
  build->get<BuildSite>()->build_name = "";
  // The progress bar's last key below uses the same 0.8; change both together or the bar fills too
  // early or too late.
  build->get<BuildSite>()->build_duration = 0.8;
  {
    Sprite& ground = sprite(build, 1);
    ground.animated = false;
    // Terrain style 1, for example, gives "terrain_archer_0001".
    ground.name = "terrain_archer_%04i";  // completed with the terrain style
    ground.offset = v(0, 15);
    Sprite& picture = f.add_sprite(build);
    picture.animated = false;
    picture.name = "";
    picture.offset = v(0, 39);
    Sprite& bar_bg = f.add_sprite(build);
    bar_bg.animated = false;
    bar_bg.name = "buildbar_bg";
    bar_bg.offset = v(0, 50);
    Sprite& bar = f.add_sprite(build);
    bar.animated = false;
    bar.name = "buildbar";
    bar.offset = v(-21, 50);
    // Anchoring at the left edge keeps that end fixed while the x scale grows; a centred anchor
    // would make the bar spread both ways.
    bar.anchor = v(0, 0.5);
  }
  {
    // The bar grows from its left end over the build time.
    TweenProp& grow = prop(build, 1);
    grow.name = "scale";
    // Sprites are numbered in the order added above: ground, picture, bar background, bar.
    // Inserting one before the bar means changing this 4.
    grow.sprite_id = {4};
    grow.keys = {key(0, v(0, 1)), key(0.8, v(1, 1))};
    // The site must outlast its tween, whose end coincides with the build duration; its update
    // script handles completion.
    build->tween->remove = false;
  }
  build->ui->can_click = false;
  build->ui->can_select = false;
  build->sound_events->insert = {"GUITowerBuilding"};

  // The barrack soldiers of the first tower line.
  auto militia = f.t("soldier_militia", "soldier", {"melee"});
  militia->health->hp_max = 50;
  militia->health->armor = 0;
  militia->health->dead_lifetime = 10;  // the respawn wait
  militia->health_bar->offset = v(0, 25.16);
  militia->health_bar->type = HEALTH_BAR_SIZE_SMALL;
  militia->idle_flip->chance = 0.4;
  militia->idle_flip->cooldown = 5;
  militia->info->fn = InfoFn::named("scripts.soldier_barrack.get_info");
  // The phone or tablet test comes first and wins when IS_VH1 holds too.
  militia->info->portrait = IS_PHONE_OR_TABLET ? "portraits_sc_0001"
                            : IS_VH1           ? "info_portraits_sc_0001"
                                               : "info_portraits_soldiers_0001";
  militia->info->random_name_count = 40;
  // Number 7 gives "SOLDIER_RANDOM_7_NAME". Raising the count above needs matching name strings.
  militia->info->random_name_format = "SOLDIER_RANDOM_%i_NAME";
  bind(*militia->main_script, "scripts.soldier_barrack", INSERT | REMOVE | UPDATE);
  {
    Attack& a = melee_attack(militia);
    a.damage_min = 1;
    a.damage_max = 3;
    a.cooldown = 1;
    a.hit_time = fts(5);
    a.sound = "MeleeSword";
    // Strikes only targets that can be blocked and are not on a cliff.
    a.vis_flags = F_BLOCK;
    a.vis_bans = F_CLIFF;
  }
  militia->melee->range = 60;
  militia->motion->max_speed = 75;
  militia->regen->health = 5;
  militia->regen->cooldown = 1;
  sprite(militia).prefix = "soldiermilitia";
  // Must agree with the anchor_y given to f.ady below, or the marker and modifier offsets no
  // longer fit the image.
  sprite(militia).anchor.y = 0.17;
  sprite(militia).angles = AngleSets{{"walk", {"running"}}};
  militia->soldier->melee_slot_offset = v(5, 0);
  militia->ui->click_rect = IS_PHONE_OR_TABLET ? r(-20, -5, 40, 40) : r(-10, -2, 20, 25);
  militia->unit->hit_offset = v(0, 12);
  // A 52-pixel image anchored at 0.17: marker 8 and modifiers 21 image pixels above its bottom.
  f.ady.anchor_y = 0.17;
  // The anchor lies 0.17 * 52 = 8.84 image pixels above the bottom, so height 8 falls 0.84 below
  // it and height 21 falls 12.16 above. These settings live in the shared File, so set both again
  // before using f.ady for another image.
  f.ady.image_y = 52;
  militia->unit->marker_offset = v(0, f.ady(8));
  militia->unit->mod_offset = v(0, f.ady(21));

  // Range, speed, offsets, scripts and random names come from the militia; only the differences
  // are written here.
  auto footmen = f.t("soldier_footmen", "soldier_militia");
  footmen->health->hp_max = 100;
  footmen->health->armor = 0.15;
  footmen->regen->health = 7;
  melee_attack(footmen).damage_min = 3;
  melee_attack(footmen).damage_max = 4;
  // Slower than the militia's 1, but the mean hit rises from 2 to 3.5.
  melee_attack(footmen).cooldown = 1 + fts(11);
  sprite(footmen).prefix = "soldierfootmen";
  footmen->info->portrait = IS_PHONE_OR_TABLET ? "portraits_sc_0002"
                            : IS_VH1           ? "info_portraits_sc_0002"
                                               : "info_portraits_soldiers_0002";

  // Derives from the militia, not the footmen, so a change to the footmen's cooldown must be
  // repeated here.
  auto knight = f.t("soldier_knight", "soldier_militia");
  knight->health->hp_max = 150;
  knight->health->armor = 0.3;
  knight->regen->health = 10;
  melee_attack(knight).damage_min = 6;
  melee_attack(knight).damage_max = 10;
  melee_attack(knight).cooldown = 1 + fts(11);
  sprite(knight).prefix = "soldierknight";
  knight->info->portrait = IS_PHONE_OR_TABLET ? "portraits_sc_0003"
                           : IS_VH1           ? "info_portraits_sc_0003"
                                              : "info_portraits_soldiers_0003";
}

}  // namespace templates

void register_templates(EntityDb& E) {
  // Templates are assembled from components looked up by name, so with none registered this logs
  // an error and registers nothing.
  if (E.components.empty()) {
    templates::log().error("the components must be registered before the templates");
    return;
  }
  // One File serves all the calls below, so its f.ady settings carry over from one to the next.
  templates::File f{E, Ady{}};
  templates::register_units(f);
  templates::register_bullets(f);
  // Must precede the effects: the coin shower there derives from "decal_scripted", which is
  // registered here.
  templates::register_decals(f);
  templates::register_modifiers(f);
  templates::register_effects(f);
  templates::register_powers(f);
  templates::register_moon_enemies(f);
  // The editor templates all start from an empty base, so they derive from nothing registered
  // above.
  templates::register_editor_markers(f);
}
