// Modifiers (entities that attach to one unit for a while and change it) and auras (entities
// that act on every unit in a radius for a while): their bases, the shared ones and the bases
// of the game's own. Whoever creates one sets its target, source, level and position.
#include "all/components/damage_mod.h"
#include "all/components/freeze_mod.h"
#include "all/components/teleport_mod.h"
#include "all/templates_parts.h"

namespace templates {

namespace {

void size_sprite(const EntityPtr& e, const char* prefix, std::vector<std::string> size_names,
                 double draw_order) {
  Sprite& s = sprite(e);
  s.prefix = prefix;
  s.size_names = std::move(size_names);  // by the target's unit size, entries 1 to 3
  s.name = "small";
  s.draw_order = draw_order;
}

}  // namespace

void register_modifiers(File& f) {
  f.t("modifier", {}, {"pos", "modifier", "sound_events", "main_script"});
  f.t("aura", {}, {"aura", "pos", "sound_events", "main_script"});

  // ---- damage over time -----------------------------------------------------------------------
  // Each tick deals a whole number between damage_min and damage_max, each raised by
  // modifier.level x damage_inc.

  // The templar's bleeding strike; its effect takes the target's blood colour.
  auto blood = f.t("mod_blood", "modifier", {"dps"});
  blood->modifier->duration = 3;
  blood->modifier->level = 1;
  blood->modifier->vis_flags = F_BLOOD;
  {
    Dps& d = *blood->dps;
    d.damage_min = 10;
    d.damage_max = 10;
    d.damage_inc = 15;
    d.damage_every = 1;
    d.damage_type = DAMAGE_TRUE;
    d.fx = "fx_bleeding";
    d.fx_target_flip = true;
    d.fx_tracks_target = true;
  }
  bind(*blood->main_script, "scripts.mod_dps", INSERT | UPDATE);

  auto poison = f.t("mod_poison", "modifier", {"dps", "render"});
  poison->modifier->duration = 5;
  poison->modifier->vis_flags = F_POISON;
  poison->modifier->type = MOD_TYPE_POISON;
  {
    Dps& d = *poison->dps;
    d.damage_min = 3;
    d.damage_max = 3;
    d.damage_every = fts(3);
    d.damage_type = DAMAGE_POISON;
    d.kill = false;  // never below 1 hit point
  }
  size_sprite(poison, "poison", {"small", "big", "big"}, 2);
  bind(*poison->main_script, "scripts.mod_dps", INSERT | UPDATE);

  // The necromancer tower's pestilence cloud: it can kill.
  auto pestilence = f.t("mod_pestilence", "mod_poison");
  pestilence->modifier->duration = 1;
  pestilence->dps->damage_min = 2;
  pestilence->dps->damage_max = 2;
  pestilence->dps->damage_every = fts(3);
  pestilence->dps->kill = true;

  auto lava = f.t("mod_lava", "modifier", {"dps", "render"});
  lava->modifier->duration = 2;
  {
    Dps& d = *lava->dps;
    d.damage_min = 1;
    d.damage_max = 1;
    d.damage_inc = 3;
    d.damage_every = fts(6);
    d.damage_type = DAMAGE_TRUE;
  }
  size_sprite(lava, "fire", {"small", "medium", "large"}, 2);
  sprite(lava).loop = true;
  bind(*lava->main_script, "scripts.mod_dps", INSERT | UPDATE);

  // ---- other modifiers ------------------------------------------------------------------------
  auto slow = f.t("mod_slow", "modifier", {"slow"});
  slow->modifier->duration = 0.5;
  slow->modifier->type = MOD_TYPE_SLOW;
  slow->slow->factor = 0.5;
  bind(*slow->main_script, "scripts.mod_slow", INSERT | REMOVE);
  slow->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");

  auto oil = f.t("mod_slow_oil", "mod_slow");
  oil->modifier->duration = 1;
  oil->slow->factor = 0.25;

  auto dwaarp = f.t("mod_slow_dwaarp", "mod_slow");
  dwaarp->modifier->duration = fts(10);
  dwaarp->slow->factor = 0.4;

  // Plays "loop" of the prefix and the target's size name over the target.
  auto stun = f.t("mod_stun", "modifier", {"render"});
  stun->modifier->duration = 2;
  stun->modifier->type = MOD_TYPE_STUN;
  size_sprite(stun, "stun", {"small", "big", "big"}, 20);
  bind(*stun->main_script, "scripts.mod_stun", INSERT | UPDATE | REMOVE);

  // The artillery upgrade's stun: the same values under its own name.
  f.t("mod_shock_and_awe", "mod_stun");

  // A base: an effect that follows its target for the duration its child sets.
  auto track = f.t("mod_track_target_fx", "modifier", {"render"});
  bind(*track->main_script, "scripts.mod_track_target", INSERT | UPDATE);

  // A base for one-shot hits: queues one damage record and refuses its own insertion.
  auto damage = f.t("mod_damage", "modifier", {"damage_mod"});
  {
    DamageMod& d = *damage->get<DamageMod>();
    d.damage_min = 0;
    d.damage_max = 0;
    d.damage_type = DAMAGE_PHYSICAL;
  }
  damage->main_script->insert = ScriptInsertFn::named("scripts.mod_damage.insert");

  // A base: a child names fx_start and fx_end. One per target.
  auto teleport = f.t("mod_teleport", "modifier", {"teleport_mod"});
  teleport->modifier->type = MOD_TYPE_TELEPORT;
  teleport->modifier->replaces_lower = false;
  teleport->modifier->resets_same = false;
  teleport->get<TeleportMod>()->max_times_applied = 1;
  teleport->nodeslimit = 10;
  teleport->get<TeleportMod>()->hold_time = 0.3;
  bind(*teleport->main_script, "scripts.mod_teleport", QUEUE | DEQUEUE | INSERT | UPDATE | REMOVE);

  auto freeze = f.t("mod_freeze", "modifier", {"freeze_mod"});
  freeze->modifier->duration = 5;
  freeze->modifier->type = MOD_TYPE_FREEZE;
  freeze->get<FreezeMod>()->freeze_decal_name = "decal_freeze_enemy";
  bind(*freeze->main_script, "scripts.mod_freeze", INSERT | UPDATE | REMOVE);

  // The still copy of a frozen unit, tinted ice blue (159/255, 234/255, 1, 1).
  auto frozen = f.t("decal_freeze_enemy", "decal");
  frozen->shader = "p_tint";
  {
    zcore::Value args = zcore::Value::table();
    args.set("tint_color", zcore::Value::list({159.0 / 255, 234.0 / 255, 1, 1}));
    frozen->shader_args = args;
  }

  // A base: the child's polymorph record names the replacement and the shares passed on.
  auto polymorph = f.t("mod_polymorph", "modifier", {"polymorph"});
  polymorph->modifier->type = MOD_TYPE_POLYMORPH;
  polymorph->main_script->insert = ScriptInsertFn::named("scripts.mod_polymorph.insert");

  // ---- auras ----------------------------------------------------------------------------------
  // The earthquake tower's lava: keeps one mod_lava on every ground unit inside.
  auto lava_aura = f.t("lava", "aura");
  {
    Aura& a = *lava_aura->aura;
    a.mod = "mod_lava";
    a.duration = 3;
    a.cycle_time = 0.3;
    a.radius = 70.4;
    a.vis_bans = F_FRIEND | F_FLYING;
    a.vis_flags = F_MOD | F_LAVA;
  }
  bind(*lava_aura->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);

  // The stage that uses it sets pick_pi and place_pi.
  auto tunnel = f.t("tunnel", "aura", {"tunnel"});
  tunnel->tunnel->speed_factor = 2;
  tunnel->main_script->update = ScriptUpdateFn::named("scripts.tunnel.update");

  // A boss sets the amplitude per hit before inserting it.
  auto shake = f.t("aura_screen_shake", "aura");
  shake->aura->duration = 0.5;
  shake->aura->amplitude = 1;
  shake->aura->freq_factor = 1;
  shake->main_script->update = ScriptUpdateFn::named("scripts.aura_screen_shake.update");
}

}  // namespace templates
