// The first endless stage's boss, Xerxes, with its taunt box, its three powers (the teleport
// field and its jump, the obelisk that raises the fallen, the invisibility cloud) and the stage's
// mini-boss. The boss is placed by the stage's data (vh2/bosses/scripts_xerxes.cpp runs it).
#include "all/components/teleport_mod.h"
#include "all/templates_parts.h"
#include "constants.h"
#include "vh2/bosses/endless_boss.h"
#include "vh2/bosses/scripts_xerxes.h"
#include "vh2/bosses/templates_endless_boss.h"
#include "vh2/enemies/templates_enemy_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animation;
using templates::File;
using templates::key;
using templates::prop;
using templates::sprite;
using templates::still;

// Sets only the prefix and the animation name of sprite i, counted from 1, and returns the sprite
// so that the caller can go on setting fields such as loop or z.
Sprite& prefixed(const EntityPtr& e, const char* prefix, const char* name, int i = 1) {
  Sprite& s = sprite(e, i);
  s.prefix = prefix;
  s.name = name;
  return s;
}

// Adds a new track to the tween and leaves those already there. It covers one sprite and runs from
// clear to opaque in a quarter of a second.
TweenProp& fade_in(File& f, const EntityPtr& e, int sprite_id) {
  TweenProp& p = f.add_prop(e);
  p.name = "alpha";
  p.sprite_id = {sprite_id};
  p.keys = {key(0, 0), key(0.25, 255)};
  return p;
}

}  // namespace

EntityPtr endless_shoutbox(File& f, const char* name) {
  auto box = f.t(name, "decal_tween", {"texts"});
  box->tween->remove = false;
  // Drops the tracks inherited from decal_tween, so that the box has just the four added below: a
  // pulse and a fade for the board, and the same for the words.
  box->tween->props.clear();
  still(box, "HalloweenBoss_tauntBox").z = Z_BULLETS;
  // This becomes sprite 2, the one the text is drawn into through sprite_id below. The board has
  // to be made first to stay sprite 1.
  Sprite& words = f.add_sprite(box);
  words.animated = false;
  words.name = "";
  words.z = Z_BULLETS;
  Text& text = box->texts->list.front();
  text.text = "Hello world";
  text.size = v(172, 62);
  text.font_name = "body_bold";
  text.font_size = 20;
  text.line_height = 0.8;
  text.fit_height = true;
  text.sprite_id = 2;
  for (int i = 1; i <= 2; ++i) {
    TweenProp& pulse = f.add_prop(box);
    pulse.name = "scale";
    pulse.loop = true;
    pulse.sprite_id = {i};
    // The first and last keys are equal, so the loop closes without a jump every 0.8 seconds.
    // Board and words get the same keys and therefore swell and shrink in step.
    pulse.keys = {key(0, vv(1.01)), key(0.4, vv(0.99)), key(0.8, vv(1.01))};
  }
  for (int i = 1; i <= 2; ++i) fade_in(f, box, i);
  return box;
}

EntityPtr endless_miniboss(File& f, const EndlessMiniboss& m) {
  auto e =
      enemy_parts::walker(f, enemy_parts::Walker{m.name, 2500, m.speed, 250, m.name, m.portrait,
                                                 std::nullopt, enemy_parts::MEDIUM});
  // The table gives speed per frame, so it is turned into px/s here: 0.6 becomes 0.6 * FPS.
  e->motion->max_speed = m.speed * FPS;
  e->health->armor = 0;
  e->enemy->lives_cost = 20;
  e->enemy->melee_slot = v(m.reach, 0);
  e->unit->size = m.unit_size;
  e->unit->can_explode = false;
  e->vis->flags = F_ENEMY | F_BOSS | F_MINIBOSS;
  e->vis->bans = F_SKELETON | F_POLYMORPH | F_TELEPORT;
  e->health_bar->type = m.health_bar;
  e->ui->click_rect = r(-35, 0, 70, 80);
  e->info->i18n_key = m.i18n_key;
  e->info->portrait = IS_MOBILE ? m.portrait : m.info_portrait;
  e->health->dead_lifetime = fts(50);
  Attack& a = enemy_parts::blow(f, e, 0, 0, 2, 0);
  // The assignment overwrites everything blow() put in the attack, its cooldown included. Fields
  // of the area blow must therefore be set after this line, and the cooldown is given again below.
  a = f.attack("area_attack");
  a.damage_min = m.damage_min;
  a.damage_max = m.damage_max;
  a.damage_type = DAMAGE_PHYSICAL;
  a.count = 10;
  a.damage_radius = 45;
  // The blow is centred on the melee slot and not on the giant. With a reach of 28 and a radius of
  // 45 it covers from 17 px behind him to 73 px ahead.
  a.hit_offset = v(m.reach, 0);
  a.cooldown = 2;
  f.add(e, {"death_spawns"});
  e->death_spawns->fx = "fx_coin_shower";
  // Nothing is spawned at the death. The component is there for its effect, the coin shower, which
  // plays while he is dying.
  e->death_spawns->quantity = 0;
  e->death_spawns->concurrent_with_death = true;
  e->sound_events->death = {m.death_sound};
  return e;
}

void register_xerxes(File& f) {
  vh2_scripts::register_xerxes_components(f.E);

  auto boss = f.t("eb_xerxes", "decal_scripted",
                  {"attacks", "taunts", "endless_boss", "xerxes_boss", "set_piece"});
  prefixed(boss, "eb_xerxes", "idle");
  {
    EndlessBoss& b = *boss->get<EndlessBoss>();
    b.animations = {"cast1", "cast2"};
    b.path_margins = {v(20, 55), v(20, 50), v(20, 45)};
    Attack teleport = f.attack("aura_attack");
    teleport.aura = "xerxes_teleport_aura";
    // The same flag and bans are given again to the aura this attack creates. A change to who can
    // be teleported has to be made in both places.
    teleport.vis_flags = F_TELEPORT;
    teleport.vis_bans = F_FLYING | F_BOSS | F_STUN;
    Attack obelisk = f.attack("spawn_attack");
    obelisk.entity = "xerxes_obelisk";
    Attack invisibility = f.attack("mod_attack");
    invisibility.hit_fx = "fx_xerxes_invisibility";
    invisibility.mod = "mod_xerxes_invisibility";
    invisibility.vis_flags = F_RANGED;
    // These bans are repeated on the modifier below and have to match it, or the cast could pick
    // an enemy that its own modifier refuses.
    invisibility.vis_bans = F_FLYING | F_BOSS;
    invisibility.sound = "EndlessDesertPowerInvisibility";
    boss->attacks->list = {teleport, obelisk, invisibility};
    Taunts& t = *boss->taunts;
    t.delay_min = 15;
    t.delay_max = 20;
    t.duration = 4;
    t.offset = v(0, -75);
    t.decal_name = "decal_xerxes_shoutbox";
    // Builds one group of taunts numbered from 1 to last. The format pads the number to four
    // digits, so index 2 of the welcome group reads ENDLESS_BOSS_DESERT_TAUNT_WELCOME_0002.
    auto set = [](const char* format, int last) {
      TauntSet s;
      s.format = format;
      s.start_idx = 1;
      s.end_idx = last;
      return s;
    };
    // The last number of each group has to match the texts that exist under its key, so adding a
    // line of speech means raising it here.
    t.sets = {{"welcome", set("ENDLESS_BOSS_DESERT_TAUNT_WELCOME_%04d", 2)},
              {"prebattle", set("ENDLESS_BOSS_DESERT_TAUNT_PREBATTLE_%04d", 4)},
              {"battle", set("ENDLESS_BOSS_DESERT_TAUNT_GENERIC_%04d", 11)}};
  }
  boss->main_script->update = ScriptUpdateFn::named("scripts.eb_xerxes.update");
  endless_shoutbox(f, "decal_xerxes_shoutbox");

  // The teleport field and the jump it gives.
  auto field = f.t("xerxes_teleport_aura", "aura", {"render", "nav_path", "xerxes_power"});
  // Only the name is stored, which is why the modifier can be registered further down.
  field->aura->mod = "mod_xerxes_teleport";
  field->aura->vis_flags = F_TELEPORT;
  field->aura->vis_bans = F_FLYING | F_BOSS | F_STUN;
  {
    Sprite& s = prefixed(field, "xerxes_teleport", "start");
    s.alpha = 200;
    s.z = Z_DECALS;
    s.loop = false;
  }
  field->sound_events->insert = {"EndlessDesertPowerTeleport"};
  field->main_script->update = ScriptUpdateFn::named("scripts.xerxes_teleport_aura.update");

  auto jump = f.t("mod_xerxes_teleport", "mod_teleport");
  {
    TeleportMod& tm = *jump->get<TeleportMod>();
    // The two delays are counted in frames, 1 and 11, while the hold between them is given
    // directly in seconds.
    tm.delay_start = fts(1);
    tm.hold_time = 0.1;
    tm.delay_end = fts(11);
    tm.fx_start = "fx_xerxes_teleport_start";
    tm.fx_end = "fx_xerxes_teleport_end";
  }
  jump->modifier->use_mod_offset = false;
  {
    auto start = f.t("fx_xerxes_teleport_start", "fx");
    Sprite& s = prefixed(start, "fx_xerxes_teleport_start", "small");
    // Three sizes share two pictures: the first two use small and only the last uses large.
    s.size_names = std::vector<std::string>{"small", "small", "large"};
    animation(f.t("fx_xerxes_teleport_end", "fx"), "fx_xerxes_teleport_end");
  }

  // The obelisk: its stone, the ground it stands on and its glow; the boss fills its spawner.
  auto obelisk =
      f.t("xerxes_obelisk", "decal_scripted", {"tween", "spawner", "sound_events", "xerxes_power"});
  prefixed(obelisk, "xerxes_obelisk", "start").loop = false;
  templates::still_at(f, obelisk, 2, "cementery_decal", v(0, 0)).z = Z_DECALS;
  {
    Sprite& glow = templates::nth(f, obelisk, 3);
    glow.prefix.reset();
    glow.name = "fx_xerxes_obelisk";
    glow.offset = v(0, 30);
  }
  // Without the inherited tracks only the ground and the glow fade in. The stone, sprite 1, has no
  // track and appears through its own start animation.
  obelisk->tween->props.clear();
  fade_in(f, obelisk, 2);
  fade_in(f, obelisk, 3);
  obelisk->tween->remove = false;
  // The fades are prepared but switched off, so the ground and the glow do not begin to appear
  // until the tween is enabled.
  obelisk->tween->disabled = true;
  obelisk->spawner->entity = "enemy_fallen";
  obelisk->sound_events->insert = {"EndlessDesertPowerObelysk"};
  obelisk->main_script->update = ScriptUpdateFn::named("scripts.xerxes_obelisk.update");

  // The invisibility: the cloud where it is cast and the mark on each hidden enemy.
  auto cloud = f.t("fx_xerxes_invisibility", "fx");
  // Two copies of one cloud stand 10 px to either side of the centre, the right one mirrored so
  // that the pair looks symmetrical.
  for (int i = 1; i <= 2; ++i) {
    Sprite& s = templates::nth(f, cloud, i);
    s.prefix.reset();
    s.name = "xerxes_invisibility_cloud";
    s.loop = false;
    s.offset = v(i == 1 ? -10 : 10, 0);
    s.flip_x = i == 2;
  }
  auto invisible = f.t("mod_xerxes_invisibility", "modifier", {"render"});
  invisible->modifier->vis_flags = F_RANGED;
  invisible->modifier->vis_bans = F_FLYING | F_BOSS;
  {
    Sprite& s = prefixed(invisible, "mod_xerxes_invisibility", "small");
    s.size_names = std::vector<std::string>{"small", "small", "large"};
    s.draw_order = 2;
  }
  invisible->main_script->insert = ScriptInsertFn::named("scripts.mod_xerxes_invisibility.insert");
  // Following the target is left to the shared tracking script. Only the insert and remove
  // handlers belong to this modifier.
  invisible->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");
  invisible->main_script->remove = ScriptInsertFn::named("scripts.mod_xerxes_invisibility.remove");

  // The stage's mini-boss: a jackal-headed giant whose blows strike every soldier about it.
  auto anoobis =
      endless_miniboss(f, {"enemy_anoobis", 0.6, 28, 30, 70, UNIT_SIZE_LARGE, HEALTH_BAR_SIZE_LARGE,
                           "ENEMY_ENDLESS_MINIBOSS_DESERT", "portraits_sc_0097",
                           "info_portraits_endless_0001", "DeathJuggernaut"});
  anoobis->unit->show_blood_pool = false;
  // The shared builder sets no hit time, so the moment in the swing when the blow lands is given
  // here for this giant's own animation.
  templates::melee_attack(anoobis).hit_time = fts(17);
  anoobis->sound_events->death_args = zcore::Value::map({{"delay", 0.5}});
}

}  // namespace vh2_templates
