// Templates for the level editor and for stages written in its format: the wave-flag marker,
// the shapes the editor draws for spawners and rally points, the multi-point spawner and the
// ambient-sound player. In the editor an entity's editor_script hooks run and its main_script
// hooks do not; in a battle the reverse. An `editor.scaffold` entity is a drawing aid that the
// editor never writes into the stage data.
#include "all/components/background_sounds.h"
#include "all/components/editor_marker.h"
#include "all/templates_parts.h"
#include "lib/zcore/math.h"

namespace templates {

namespace {

Sprite& add_still(File& f, const EntityPtr& e, const char* image) {
  Sprite& s = f.add_sprite(e);
  s.animated = false;
  s.name = image;
  return s;
}

}  // namespace

void register_editor_markers(File& f) {
  // In a battle it adds an entrance and refuses itself; in the editor it draws a dotted line
  // from the flag to the arrow head `len` away along `r`.
  auto flag =
      f.t("editor_wave_flag", {}, {"pos", "editor", "editor_script", "main_script", "render"});
  flag->editor->path_id = 1;
  flag->editor->r = 0;
  flag->editor->len = 240;
  flag->editor->props = {
      editor_prop("editor.path_id", PT_NUMBER),
      editor_prop("editor.r", PT_NUMBER, km::pi / 180),
      editor_prop("editor.len", PT_NUMBER),
  };
  still(flag, "waveFlag_0001");
  add_still(f, flag, "waveFlag_0004");
  {
    Sprite& line = add_still(f, flag, "line_red_dotted");
    line.anchor.x = 0;
    line._width = 128;
    line.z = sprite(flag, 1).z - 1;
  }
  flag->main_script->insert = ScriptInsertFn::named("scripts.editor_wave_flag.insert");
  flag->editor_script->update = ScriptUpdateFn::named("scripts.editor_wave_flag.editor_update");

  auto arrow = f.t("editor_spawner_arrow", {}, {"pos", "render", "editor", "editor_marker"});
  arrow->editor->scaffold = true;
  arrow->get<EditorMarker>()->line_image_width = 128;
  still(arrow, "editor_square_blue").z = Z_OBJECTS_SKY;
  add_still(f, arrow, "line_blue_dotted_thin").anchor.x = 0;
  add_still(f, arrow, "editor_triangle_blue");

  auto square = f.t("editor_shape_square_blue", {}, {"pos", "render", "editor"});
  square->editor->scaffold = true;
  still(square, "editor_square_blue");

  auto triangle = f.t("editor_shape_triangle_blue", {}, {"pos", "render", "editor"});
  triangle->editor->scaffold = true;
  still(triangle, "editor_triangle_blue");

  // Made by the editor for every tower; `tower_id` names it.
  auto rally =
      f.t("editor_rally_point", {}, {"pos", "editor", "editor_script", "render", "editor_marker"});
  rally->editor->scaffold = true;
  rally->get<EditorMarker>()->image_width = 128;
  still(rally, "rally_feedback_0002");
  add_still(f, rally, "line_white_dotted").anchor.x = 0;
  bind(*rally->editor_script, "scripts.editor_rally_point", UPDATE | REMOVE);

  // A stage sets load_file; no stage of this build does.
  auto spawner =
      f.t("mega_spawner", {}, {"main_script", "editor", "editor_script", "mega_spawner"});
  spawner->interrupt = false;
  bind(*spawner->main_script, "scripts.mega_spawner", INSERT | UPDATE);
  bind(*spawner->editor_script, "scripts.editor_mega_spawner", INSERT | REMOVE);

  // The game derives its ambient players with their own delays and sounds.
  auto sounds = f.t("background_sounds", {}, {"main_script", "background_sounds"});
  {
    BackgroundSounds& b = *sounds->get<BackgroundSounds>();
    b.min_delay = 15;
    b.max_delay = 25;
    b.sounds = std::vector<std::string>{};
  }
  sounds->main_script->update = ScriptUpdateFn::named("scripts.background_sounds.update");
}

}  // namespace templates
