// The second endless stage's boss, the alien mother, with her spit and its poison pool, her
// screech, the breeder eggs of her clutches and the stage's mini-boss. The boss is placed by the
// stage's data (vh2/bosses/scripts_alien_mother.cpp runs it).
#include "all/templates_parts.h"
#include "constants.h"
#include "vh2/bosses/endless_boss.h"
#include "vh2/bosses/scripts_alien_mother.h"
#include "vh2/bosses/templates_endless_boss.h"
#include "vh2/enemies/templates_enemy_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animation;
using templates::File;
using templates::key;
using templates::key_at;
using templates::sprite;
using templates::still;

// Prefers the duration worked out for this one aura and falls back to the template's; with no aura
// the answer is 0.
double actual_duration(const Entity* self, const Store*) {
  return self && self->aura ? self->aura->actual_duration.value_or(self->aura->duration) : 0;
}
// The moment the pool starts to fade, 0.6 s before its end: a pool lasting 5 s starts at 4.4 s.
double actual_duration_less_fade(const Entity* self, const Store* store) {
  return actual_duration(self, store) - 0.6;
}

}  // namespace

void register_alien_mother(File& f) {
  // Must come first: the boss template below asks for "alien_mother" by name, and its settings are
  // then dereferenced without a check.
  vh2_scripts::register_alien_mother_components(f.E);

  auto boss =
      f.t("eb_alien", "decal_scripted", {"attacks", "endless_boss", "alien_mother", "set_piece"});
  {
    Sprite& shadow = still(boss, "theBroodmother_shadow");
    shadow.z = Z_OBJECTS_COVERS;
    // Sprite 1 is the shadow, so the body's layers are sprites 2 to 4 with prefixes eb_alien_l1 to
    // eb_alien_l3. The shared group "body" lets them be addressed as one.
    for (int i = 2; i <= 4; ++i) {
      Sprite& layer = templates::nth(f, boss, i);
      layer.prefix = fmt::sprintf("eb_alien_l%d", i - 1);
      layer.name = "idle";
      layer.animated = true;
      layer.z = Z_OBJECTS_COVERS;
      layer.group = "body";
    }
    Attack spit = f.attack("bullet_attack");
    spit.animation = "spit";
    spit.sound = "FarmarchEndlessToeeBossAcidSpit";
    spit.bullet = "alien_spit";
    spit.hit_time = fts(9);
    spit.bullet_start_offset = std::vector<Point>{v(-68, 44)};
    spit.vis_flags = F_RANGED;
    spit.vis_bans = F_FLYING;
    Attack screech = f.attack("mod_attack");
    screech.animation = "screech";
    screech.mod = "mod_alien_screech";
    screech.sound = "FarmarchEndlessToeeBossScreech";
    // With both masks at zero, a flag test finds no bit in common and so excludes no target on the
    // screech's account.
    screech.vis_flags = 0;
    screech.vis_bans = 0;
    Attack egg = f.attack("spawn_attack");
    egg.entity = "enemy_alien_reaper";
    egg.sound = "FarmarchEndlessToeeBossSpawnEgg";
    egg.animation = "lay_egg";
    Attack clutch = f.attack("spawn_attack");
    clutch.entity = "alien_breeder_spawner";
    // The attacks are built as separate values and copied in here, so a change made to one after
    // this line would not reach the boss. The assignment replaces the whole list, and the order
    // sets each attack's position.
    boss->attacks->list = {spit, screech, egg, clutch};
    AlienMother& m = *boss->get<AlienMother>();
    m.egg_pis = {2, 3};
    m.site_paths = {10, 11, 12};
    // The nine points form three tight clusters of three, equal in number to the entries of
    // `site_paths`.
    m.site_points = {v(442, 472), v(418, 468), v(468, 474), v(573, 302), v(551, 309),
                     v(601, 312), v(355, 120), v(336, 131), v(378, 140)};
  }
  boss->main_script->update = ScriptUpdateFn::named("scripts.eb_alien.update");

  // The spit: an enemy bomb that spares enemies, leaving its pool where it lands.
  auto spit = f.t("alien_spit", "bomb");
  // Binds insert and update only, so a remove inherited from "bomb" would stay in force.
  templates::bind(*spit->main_script, "scripts.enemy_bomb", templates::INSERT | templates::UPDATE);
  {
    Sprite& s = animation(spit, "alien_spit_flying");
    s.anchor.x = 0.81;
    Bullet& r = *spit->bullet;
    // The fixed flight time is cleared so that the base and factor below it decide how long the
    // spit flies.
    r.flight_time.reset();
    r.flight_time_base = fts(10);
    r.flight_time_factor = fts(0.04);
    // Gravity is written per frame squared and turned into per second squared by multiplying with
    // FPS twice; at 30 frames a second it would be -720.
    r.g = -0.8 * FPS * FPS;
    r.align_with_trajectory = true;
    r.hide_radius = 3;
    r.damage_bans = F_ENEMY;
    r.damage_flags = F_AREA;
    r.damage_type = DAMAGE_PHYSICAL;
    r.hit_fx = "fx_alien_spit_hit";
    r.hit_decal = "alien_spit_aura";
    // Clears the pop words that come with the bomb, so the spit lands without one.
    r.pop.reset();
    r.pop_chance.reset();
    r.pop_conds.reset();
  }
  // The launch sound already belongs to the boss's spit attack, so the bomb's own insert sounds
  // are dropped.
  spit->sound_events->insert.clear();
  spit->sound_events->hit = {"FarmarchEndlessToeeBossAcidGround"};

  auto pool = f.t("alien_spit_aura", "aura", {"render", "tween"});
  still(pool, "alien_spit_aura").z = Z_DECALS;
  pool->aura->mod = "mod_alien_spit";
  pool->aura->vis_flags = F_MOD | F_POISON;
  // Enemies and flyers are banned, so the poison reaches only targets on the ground that are not
  // enemies.
  pool->aura->vis_bans = F_ENEMY | F_FLYING;
  // The tween only shapes the look; its end does not remove the pool, whose lifetime is left to
  // the aura's script.
  pool->tween->remove = false;
  pool->tween->props.clear();
  {
    TweenProp& grow = f.add_prop(pool);
    grow.name = "scale";
    // The pool spreads from 40 percent to full size over 16 frames.
    grow.keys = {key(0, vv(0.4)), key(fts(16), vv(1))};
    TweenProp& fade = f.add_prop(pool);
    fade.name = "alpha";
    // The last two times are worked out per entity, because a pool's real duration can differ from
    // the template's. A pool lasting 5 s stays opaque until 4.4 s and reaches 0 at 5 s.
    fade.keys = {
        key(0, 255),
        key_at(ExprFn::bind("this.actual_duration-0.6", &actual_duration_less_fade), 0, 255),
        key_at(ExprFn::bind("this.actual_duration", &actual_duration), 0.6, 0)};
  }
  templates::bind(*pool->main_script, "scripts.alien_spit_aura",
                  templates::INSERT | templates::UPDATE);

  // Built without a parent and without a render component: it draws nothing itself and only runs
  // its script at a position.
  auto bubbles = f.t("alien_spit_aura_bubbles", {}, {"pos", "main_script", "alien_power"});
  bubbles->get<AlienPower>()->random_offsets = {v(-14, -5), v(-14, 10), v(17, -5), v(17, 10)};
  bubbles->main_script->update = ScriptUpdateFn::named("scripts.alien_spit_aura_bubbles.update");

  auto poison = f.t("mod_alien_spit", "mod_poison");
  // The poison wears its victim down but does not deal the killing blow.
  poison->dps->kill = false;
  templates::bind(*poison->main_script, "scripts.mod_alien_spit",
                  templates::INSERT | templates::UPDATE);

  {
    Sprite& s = animation(f.t("fx_alien_spit_bubble", "fx"), "fx_alien_spit_bubble");
    s.z = Z_DECALS;
    // Bubbles and pool share the Z_DECALS layer, so the vertical sort offset settles which of them
    // is drawn on top.
    s.sort_y_offset = -20;
    animation(f.t("fx_alien_spit_hit", "fx"), "fx_alien_spit_hit");
  }

  auto egg = f.t("alien_breeder_spawner", "decal_scripted", {"spawner"});
  {
    Sprite& s = sprite(egg);
    s.prefix = "fx_alien_breeder_spawner";
    s.name = "spawn";
    // The egg stays unseen until its script shows it, then plays once and hides again, which needs
    // looping off for the run to end.
    s.hidden = true;
    s.loop = false;
    s.hide_after_runs = 1;
  }
  egg->spawner->entity = "enemy_alien_breeder";
  egg->spawner->count = 3;
  egg->spawner->spi = 1;
  egg->main_script->update = ScriptUpdateFn::named("scripts.alien_breeder_spawner.update");

  auto screech = f.t("mod_alien_screech", "modifier", {"render", "alien_power"});
  {
    Sprite& s = animation(screech, "mod_alien_screech");
    // Varies the start of the animation, so several screeched targets do not pulse together.
    s.random_ts = 0.5;
    s.anchor.y = -0.25;
  }
  screech->main_script->insert = ScriptInsertFn::named("scripts.mod_alien_screech.insert");
  // Following the target is left to the shared tracking script; only the effect's start and end
  // are particular to the screech.
  screech->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");
  screech->main_script->remove = ScriptInsertFn::named("scripts.mod_alien_screech.remove");

  // The stage's mini-boss: a scythe-armed reaper twice the size of the brood about it.
  auto lord = endless_miniboss(
      f, {"enemy_reaper_lord", 0.8, 48, 20, 45, UNIT_SIZE_MEDIUM, HEALTH_BAR_SIZE_MEDIUM,
          "ENEMY_ENDLESS_MINIBOSS_JUNGLE", "portraits_sc_0098", "info_portraits_endless_0002",
          "FarmarchEndlessToeeMiniBossDeath"});
  lord->unit->blood_color = BLOOD_GREEN;
  {
    Attack& a = templates::melee_attack(lord);
    // One swing strikes twice, at frames 7 and 16, and `hit_time` repeats the first of them; move
    // both together.
    a.hit_times = std::vector<double>{fts(7), fts(16)};
    a.hit_time = fts(7);
    a.sound = "FarmarchEndlessToeeMiniBossAttack";
    // The sound is held back 5 frames, so it starts 2 frames before the first blow lands.
    a.sound_args = zcore::Value::map({{"delay", fts(5)}});
    a.pop = std::vector<std::string>{"pop_sok", "pop_pow"};
    a.pop_chance = 0.1;
  }
}

}  // namespace vh2_templates
