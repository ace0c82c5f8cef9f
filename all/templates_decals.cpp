// Decals: the bases that stages and the game derive their scenery from, the exit flags, the
// leftovers of fights, the selection markers and the range circles the HUD shows.
#include "all/components/range_circle.h"
#include "all/components/tunnel_light.h"
#include "all/templates_parts.h"
#include "lib/zcore/math.h"

namespace templates {

namespace {

// What the level editor offers for a placed still or looping decal.
std::vector<EditorProp> decal_editor_props() {
  return {
      editor_prop("render.sprites[1].name", PT_STRING),
      editor_prop("render.sprites[1].scale", PT_COORDS),
      editor_prop("render.sprites[1].r", PT_NUMBER, km::pi / 180),
  };
}

void alpha_keys(const EntityPtr& e, double shown_until, double gone_at) {
  prop(e).keys = {key(shown_until, 255), key(gone_at, 0)};
}

}  // namespace

void register_decals(File& f) {
  // ---- bases and scene props ----------------------------------------------------------------
  f.t("decal", {}, {"pos", "render"});

  auto timed = f.t("decal_timed", "decal", {"timed"});
  sprite(timed).loop = false;  // removed by the timed system after one run

  auto tween = f.t("decal_tween", "decal", {"tween"});
  tween->tween->remove = true;  // removed when its tween ends

  f.t("decal_scripted", "decal", {"main_script"});  // children bind their own update

  auto stat = f.t("decal_static", "decal", {"editor"});
  still(stat, sprite(stat).name).z = Z_DECALS;
  sprite(stat).scale = v(1, 1);
  stat->editor->props = decal_editor_props();

  auto loop = f.t("decal_loop", "decal", {"editor"});
  sprite(loop).random_ts = 1;
  sprite(loop).z = Z_DECALS;
  sprite(loop).scale = v(1, 1);
  loop->editor->props = decal_editor_props();

  auto delayed = f.t("decal_delayed_play", "decal", {"main_script", "delayed_play", "editor"});
  sprite(delayed).loop = false;
  sprite(delayed).scale = v(1, 1);
  delayed->editor->props = {
      editor_prop("render.sprites[1].r", PT_NUMBER, km::pi / 180),
      editor_prop("render.sprites[1].scale", PT_COORDS),
      editor_prop("delayed_play.min_delay", PT_NUMBER),
      editor_prop("delayed_play.max_delay", PT_NUMBER),
  };
  {
    // Visible and looping while a stage is edited.
    zcore::Value o = zcore::Value::table();
    o.set("render.sprites[1].hidden", false);
    o.set("render.sprites[1].loop", true);
    delayed->editor->overrides = o;
  }
  delayed->main_script->update = ScriptUpdateFn::named("scripts.delayed_play.update");

  auto delayed_click =
      f.t("decal_delayed_click_play", "decal", {"main_script", "delayed_play", "ui"});
  sprite(delayed_click).loop = false;
  delayed_click->ui->can_click = true;
  delayed_click->main_script->update = ScriptUpdateFn::named("scripts.delayed_play.update");

  auto click_play = f.t("decal_click_play", "decal", {"main_script", "click_play", "ui"});
  sprite(click_play).loop = false;
  click_play->ui->can_click = true;
  click_play->main_script->update = ScriptUpdateFn::named("scripts.click_play.update");

  auto click_pause = f.t("decal_click_pause", "decal", {"main_script", "ui"});
  click_pause->ui->can_click = true;
  click_pause->main_script->update = ScriptUpdateFn::named("scripts.click_pause.update");

  auto sequence = f.t("decal_sequence", "decal", {"main_script", "sequence"});
  sprite(sequence).loop = false;
  sequence->main_script->update = ScriptUpdateFn::named("scripts.sequence.update");

  auto delayed_seq = f.t("decal_delayed_sequence", "decal", {"main_script", "delayed_sequence"});
  sprite(delayed_seq).loop = false;
  delayed_seq->main_script->update = ScriptUpdateFn::named("scripts.delayed_sequence.update");

  auto background = f.t("decal_background", "decal", {"editor"});
  still(background, sprite(background).name);
  *background->pos = v(REF_W / 2, REF_H / 2);
  background->editor->props = {
      editor_prop("render.sprites[1].name", PT_STRING),
      editor_prop("render.sprites[1].z", PT_NUMBER, 1),
      editor_prop("render.sprites[1].sort_y", PT_NUMBER, 1),
  };

  // ---- stage flags and fight leftovers --------------------------------------------------------
  // One on each exit. The upper flag fades out between 2 s and 5 s of battle time: its sprite
  // time stamp stays 0.
  auto defend = f.t("decal_defend_point", "decal_tween", {"main_script", "editor"});
  still(defend, "defendFlag_0069").z = Z_DECALS;
  Sprite& upper = f.add_sprite(defend);
  upper.animated = false;
  upper.name = "defendFlag_0060";
  upper.z = Z_DECALS;
  prop(defend).sprite_id = {2};
  alpha_keys(defend, 2, 5);
  defend->tween->remove = false;
  defend->editor->exit_id = 1;
  defend->editor->props = {editor_prop("editor.exit_id", PT_NUMBER)};
  defend->main_script->insert = ScriptInsertFn::named("scripts.decal_defend_point.insert");

  auto flag = f.t("decal_defense_flag", "decal", {"editor"});
  still(flag, "DefenseFlag").anchor = v(0.5, 0.17);
  flag->editor->tag = 0;
  flag->editor->props = {editor_prop("editor.tag", PT_NUMBER)};

  auto flag_water = f.t("decal_defense_flag_water", "decal");
  animation(flag_water, "decal_defense_flag_water").anchor = v(0.5, 0.1296296);

  auto crater = f.t("decal_bomb_crater", "decal_tween");
  still(crater, "decal_bomb_crater");
  alpha_keys(crater, 1, 2.5);

  auto ground_hit = f.t("decal_ground_hit", "decal_timed");
  animation(ground_hit, "ground_hit_decal").z = Z_DECALS;

  // Its name becomes the dying unit's blood colour.
  auto blood = f.t("decal_blood_pool", "decal_tween");
  sprite(blood).prefix = "blood_pool";
  sprite(blood).name = "red";
  sprite(blood).z = Z_DECALS;
  alpha_keys(blood, 1, 5);

  auto tombstone = f.t("decal_hero_tombstone", "decal");
  still(tombstone, "hero_death_0039").anchor = v(0.5, 0.16);
  sprite(tombstone).z = Z_OBJECTS;

  // ---- selection markers and controllers ------------------------------------------------------
  auto marker = f.t("decal_entity_marker_small", "decal");
  still(marker, "selected_small").z = Z_DECALS;
  still(f.t("decal_entity_marker_med", "decal_entity_marker_small"), "selected_med");
  still(f.t("decal_entity_marker_big", "decal_entity_marker_small"), "selected_big");
  still(f.t("decal_entity_marker_soldier_small", "decal_entity_marker_small"),
        "selected_soldier_small");

  // `target` and `done` are set by the HUD.
  auto markers = f.t("entity_marker_controller", {}, {"main_script"});
  bind(*markers->main_script, "scripts.entity_marker_controller", INSERT | UPDATE);

  auto hover = f.t("clickable_hover_controller", {}, {"main_script", "render", "tween"});
  sprite(hover).animated = false;
  sprite(hover).z = Z_TOWER_BASES - 1;
  sprite(hover).draw_order = -1;
  prop(hover).keys = {key(0, HOVER_PULSE_ALPHA_MAX_INGAME),
                      key(HOVER_PULSE_PERIOD / 2, HOVER_PULSE_ALPHA_MIN_INGAME),
                      key(HOVER_PULSE_PERIOD, HOVER_PULSE_ALPHA_MAX_INGAME)};
  prop(hover).loop = true;
  hover->tween->remove = false;
  bind(*hover->main_script, "scripts.clickable_hover_controller", INSERT | UPDATE | REMOVE);

  // Over a tunnel's mouth, shown while the tunnels it tracks (`track_ids`, or by name
  // `track_names`) carry enemies; it flickers.
  auto tunnel_light = f.t("decal_tunnel_light", "decal_scripted", {"tween", "tunnel_light"});
  still(tunnel_light, "Stage12_0006").hidden = true;
  prop(tunnel_light).keys = {key(0, 255), key(0.15, 200), key(0.3, 255), key(0.4, 220),
                             key(0.7, 255)};
  prop(tunnel_light).loop = true;
  tunnel_light->tween->remove = false;
  tunnel_light->main_script->update = ScriptUpdateFn::named("scripts.decal_tunnel_light.update");

  // ---- range circles --------------------------------------------------------------------------
  // Four mirrored quarters of a circle of `actual_radius` pixels, centred on the image's anchor
  // corner; the HUD scales them to the range ellipse.
  auto rally = f.t("decal_rally_range", "decal", {"range_circle"});
  rally->get<RangeCircle>()->actual_radius = 137;
  {
    Sprite& q = still(rally, "rally_circle");
    q.anchor = v(1, 0);
    q.scale = v(1, 1);
    q.z = Z_OBJECTS_SKY;
    const Sprite first = q;
    for (Point s : {v(-1, 1), v(1, -1), v(-1, -1)}) {
      rally->render->sprites.push_back(first);
      rally->render->sprites.back().scale = s;
    }
  }

  auto tower_range = f.t("decal_tower_range", "decal_rally_range");
  for (Sprite& q : tower_range->render->sprites) q.name = "range_circle";
}

}  // namespace templates
