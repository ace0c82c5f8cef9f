/*
 * Turns a stage's spawner file into queued entities and offers small helpers for the stage's
 * script and scenery. The file is read once into a value, from which the moon controller and the
 * points spawner each take their part, with the wave rows picked by the store's level mode. Both
 * are filled in before they are queued. The scenery helpers work the other way round: they insert
 * an entity through stage_module and then adjust its sprites.
 */
#include "vh2/stages/halloween_stage.h"

#include "all/components/all.h"
#include "all/components/moon_controller.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "vh2/scenery/scripts_points_spawner.h"
#include "vh2/stages/stage_module.h"

namespace halloween_stage {

namespace {
// The rows of the battle's mode in a table keyed by mode (an empty table when it has none).
zcore::Value of_mode(const zcore::Value& by_mode, int mode) {
  const zcore::Value& rows = by_mode[mode];
  // The empty table lets callers use the result unchecked: its length is 0, so the moon's row loop
  // does not run.
  return rows.is_table() ? rows : zcore::Value::table();
}
}  // namespace

zcore::Value read_spawner_file(const std::string& stage) {
  const std::string path = level_files::level_file(stage, "_spawner");
  level_files::ReadResult r = level_files::read(path, &level_utils::stage_data_env());
  if (!r.ok()) {
    stage_module::logger(stage).error("spawner file %s: %s", path, r.error);
    return zcore::Value();
  }
  return r.value;
}

EntityPtr insert_moon(Store* store, Stage& stage, const zcore::Value& file, double transit_time) {
  EntityPtr controller = entity_db.create_entity("moon_controller");
  MoonController* mc = controller ? controller->get<MoonController>() : nullptr;
  // Leaves before anything is queued, so a failed controller puts no overlay or decals on the
  // field and the stage's moon_controller stays as it was.
  if (!mc) return nullptr;
  mc->moon_overlay = stage_module::insert_at(store, "decal_moon_overlay", {512, 384});
  mc->decal_moon_dark = entity_db.create_entity("decal_moon_dark");
  mc->decal_moon_light = entity_db.create_entity("decal_moon_light");
  // The overlay was already queued by insert_at; these two were only created, so they are queued
  // here, and one that could not be made is skipped.
  for (const EntityPtr& e : {mc->decal_moon_dark, mc->decal_moon_light}) {
    if (e) level_utils::queue_insert(store, e);
  }
  mc->transit_time = transit_time;
  // Drops any waves the template brought, so that only the file's rows count.
  mc->waves.clear();
  const zcore::Value rows = of_mode(file["moon"], store->level_mode);
  // Rows and their columns count from 1. A row {2, 5, 30} gives a wave for group 2 with delay 5
  // and duration 30; a column that is not a number becomes 0, and a fractional group is cut to a
  // whole one.
  for (int i = 1; i <= rows.length(); ++i) {
    const zcore::Value& row = rows[i];
    mc->waves.push_back(MoonWave{static_cast<int>(row[1].number_or(0)), row[2].number_or(0),
                                 row[3].number_or(0)});
  }
  level_utils::queue_insert(store, controller);
  stage.moon_controller = controller;
  return controller;
}

EntityPtr insert_points_spawner(Store* store, const zcore::Value& file) {
  EntityPtr spawner = entity_db.create_entity("points_spawner");
  PointsSpawner* ps = spawner ? spawner->get<PointsSpawner>() : nullptr;
  if (!ps) return nullptr;
  ps->spawner_points = file["points"];
  ps->spawner_groups = file["groups"];
  // Points and groups are shared by all modes; only the waves are chosen by mode.
  ps->spawner_waves = of_mode(file["waves"], store->level_mode);
  level_utils::queue_insert(store, spawner);
  return spawner;
}

EntityPtr insert_moon_and_spawner(Store* store, Stage& stage, const std::string& module_name) {
  const zcore::Value file = read_spawner_file(module_name);
  // The returned controller is not checked, so the spawner is still made when the moon is not.
  insert_moon(store, stage, file, stage_module::frames(550));
  return insert_points_spawner(store, file);
}

zcore::Co<void> y_hero_and_end(Store* store) {
  level_utils::insert_hero(store);
  co_await stage_module::y_wait_for_group(store, 1);
  co_await stage_module::y_wait_for_end(store);
}

std::vector<std::string> scripted_templates(const std::vector<std::string>& extra) {
  std::vector<std::string> out = {"decal_moon_overlay", "decal_moon_dark", "decal_moon_light",
                                  "moon_controller", "points_spawner"};
  // Names are appended as given, so one already in the list appears twice.
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

EntityPtr insert_standing(Store* store, const std::string& picture, zcore::Point pos,
                          zcore::Point anchor) {
  EntityPtr e = stage_module::insert_still(store, picture, pos);
  if (Sprite* s = e ? utils::first_sprite(*e) : nullptr) {
    s->anchor = anchor;
    s->z = Z_OBJECTS;
  }
  return e;
}

EntityPtr insert_lit(Store* store, const std::string& unlit, const std::string& lit,
                     zcore::Point pos, double anchor_y, bool flip) {
  EntityPtr e = stage_module::insert_at(store, "decal_moon_activated", pos);
  // Both pictures need a sprite of their own; with fewer than two the entity is returned
  // unchanged, though it has been inserted.
  if (!e || !e->render || e->render->sprites.size() < 2) return e;
  const std::string names[] = {unlit, lit};
  // Sprite 0 takes the unlit picture and sprite 1 the lit one. Only the anchor's height is set, so
  // its x stays the template's.
  for (int i = 0; i < 2; ++i) {
    Sprite& s = e->render->sprites[i];
    s.prefix.reset();
    s.name = names[i];
    s.anchor.y = anchor_y;
    s.flip_x = flip;
  }
  return e;
}

EntityPtr insert_lit_stone(Store* store, int n, zcore::Point pos, double anchor_y, bool flip) {
  // The number follows three fixed zeros without padding: 7 ends in "0007", but 12 would end in
  // "00012", so four-digit names are met only by 0 to 9.
  const std::string number = std::to_string(n);
  return insert_lit(store, "Halloween_stg20_stones_000" + number,
                    "Halloween_stg20_stone_lights_000" + number, pos, anchor_y, flip);
}

}  // namespace halloween_stage
