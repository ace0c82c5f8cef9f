// The sea's last boss, the leviathan, with its tentacles, the bubbles that announce it, the
// head the stage shows as a foretaste and the water barricade it breaks (their scripts in
// vh2/bosses/scripts_leviathan.cpp).
#include "all/templates_parts.h"
#include "vh2/bosses/scripts_leviathan.h"
#include "vh2/templates.h"

namespace vh2_templates {

using templates::animated_at;
using templates::File;
using templates::key;
using templates::prop;
using templates::sprite;

// Registers the components before the templates that list them by name. Scripts are bound here by
// name only, so a renamed script has to be renamed in these strings too.
void register_leviathan(File& f) {
  vh2_scripts::register_leviathan_components(f.E);

  auto b = f.t("eb_leviathan", "boss", {"attacks", "leviathan_boss"});
  {
    Attack a = f.attack("custom_attack");
    a.cooldown = 12;
    // Replaces the whole attack list with this single entry, which sets only a cooldown on top of
    // the custom_attack defaults.
    b->attacks->list = {a};
  }
  b->enemy->gold = 0;
  b->enemy->lives_cost = 20;
  b->enemy->melee_slot = v(50, 0);
  // One value for each difficulty, in rising order, where Dracula has the same hit points on all
  // of them.
  b->health->hp_max = PerDifficulty::of({10000, 12000, 14000});
  b->health->dead_lifetime = fts(200);
  b->health_bar->type = HEALTH_BAR_SIZE_LARGE;
  b->health_bar->offset = v(0, 110);
  b->info->fn = InfoFn::named("scripts.eb_leviathan.get_info");
  b->info->portrait = IS_PHONE_OR_TABLET ? "portraits_sc_0077" : "info_portraits_enemies_0060";
  b->info->enc_icon = 48;
  templates::bind(*b->main_script, "scripts.eb_leviathan", templates::INSERT | templates::UPDATE);
  b->motion->max_speed = 0.384 * FPS;
  {
    Sprite& water = sprite(b);
    water.prefix = "eb_leviathan_water";
    water.name = "walk";
    // The water is the first sprite and starts hidden. The body is added as the second, so code
    // that picks sprites by number depends on this order.
    water.hidden = true;
    water.angles.reset();
    water.z = Z_DECALS;
    Sprite& body = animated_at(f, b, 2, "eb_leviathan", "spawn", v(0, 0));
    body.angles.reset();
    body.anchor.y = 0.2;
  }
  b->ui->click_rect = r(-50, 0, 100, 80);
  b->unit->blood_color = std::string(BLOOD_GREEN);
  b->unit->hide_after_death = true;
  b->unit->marker_hidden = true;
  b->unit->show_blood_pool = false;
  b->unit->size = UNIT_SIZE_LARGE;
  b->vis->flags = F_ENEMY | F_BOSS;
  // The boss enters refusing every kind of effect. The narrower set is kept apart on its own
  // component, so an immunity meant to last through the fight has to be added there as well.
  b->vis->bans = F_ALL;
  b->get<LeviathanBoss>()->bans_in_battlefield =
      F_STUN | F_BLOOD | F_DRILL | F_LETHAL | F_SKELETON | F_POLYMORPH | F_TELEPORT | F_BLOCK;
  b->sound_events->more["spawn"] = {"SMBossSpawn"};
  b->sound_events->death = {"SMBossDeath"};

  auto t = f.t("leviathan_tentacle", "decal_scripted", {"leviathan_tentacle"});
  t->main_script->update = ScriptUpdateFn::named("scripts.leviathan_tentacle.update");
  sprite(t).prefix = "leviathan_tentacle";
  sprite(t).name = "show";
  sprite(t).anchor.y = 0.1;
  sprite(t).z = Z_OBJECTS;

  auto bubbles = f.t("fx_leviathan_incoming", "decal_tween");
  {
    Sprite& s = sprite(bubbles);
    s.animated = true;
    s.prefix.reset();
    s.name = "fx_leviathan_bubbles";
    s.loop = true;
    s.z = Z_DECALS + 2;
  }
  // Opacity is full after 1 second and is held to 3, so this track ends together with the growth
  // below, which takes the bubbles from 0.35 of their size to full size in the same 3 seconds.
  prop(bubbles).keys = {key(0, 0), key(1, 255), key(3, 255)};
  TweenProp& grow = f.add_prop(bubbles);
  grow.name = "scale";
  grow.keys = {key(0, Point{0.35, 0.35}), key(3, Point{1, 1})};

  auto head = f.t("leviathan_head", "decal");
  sprite(head).prefix = "leviathan_head";
  sprite(head).name = "show";
  sprite(head).animated = true;

  auto barricade = f.t("decal_water_barricade", "decal");
  sprite(barricade).prefix = "decal_water_barricade";
  sprite(barricade).name = "idle";
  sprite(barricade).animated = true;
}

}  // namespace vh2_templates
