/*
 * Turns an entity's texts into images before it is drawn and frees them when it leaves. Insertion
 * finds the sprite a text names, renders the text, registers the image and records its name in the
 * text; removal reads that name back. At battle start the same renderer runs once per font and
 * size found in the templates.
 */
#include "all/systems_texts.h"

#include <set>
#include <string>
#include <utility>

#include "all/components/render.h"
#include "all/entity_db.h"
#include "all/systems.h"
#include "lib/zcore/log.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"

namespace {

constexpr const char* kGroup = "temp_game_texts";

// Components the list lacks keep the default of platform::Color, so three numbers set r, g and b
// and leave a alone.
platform::Color text_color(const Color& c) {
  platform::Color out;
  if (c.size() > 0) out.r = c[0];
  if (c.size() > 1) out.g = c[1];
  if (c.size() > 2) out.b = c[2];
  if (c.size() > 3) out.a = c[3];
  return out;
}

bool texts_insert(const EntityPtr& e, Store* store) {
  if (!e->texts) return true;
  for (Text& t : e->texts->list) {
    // Sprite ids count from 1: id 1 is sprites[0]. An unset id becomes 0, fails the range test
    // below and is reported.
    const int sid = t.sprite_id.value_or(0);
    Sprite* sprite = nullptr;
    if (e->render && sid >= 1 && sid <= static_cast<int>(e->render->sprites.size())) {
      sprite = &e->render->sprites[static_cast<size_t>(sid - 1)];
    }
    if (!sprite) {
      systems_log().error("text of entity (%s) %s names no sprite (%s)", e->id, e->template_name,
                          sid);
      // A text that cannot be shown is skipped; the others are still made and the entity is still
      // admitted.
      continue;
    }
    // Unique per insertion: an entity inserted again gets new images.
    const std::string name = "text_" + std::to_string(e->id) + "_" + std::to_string(sid) + "_" +
                             std::to_string(store->tick);
    platform::ImagePtr image = zframe::font_db.create_text_image(
        t.text, {t.size.x, t.size.y}, t.alignment, t.font_name.value_or(""),
        t.font_size.value_or(13), text_color(t.color), t.line_height.value_or(1),
        store->screen_scale, t.fit_height, t.debug_bg);
    if (!image) {
      systems_log().error("text image %s of entity (%s) %s could not be made", name, e->id,
                          e->template_name);
      continue;
    }
    zframe::image_db.add_image(name, image, kGroup, store->screen_scale);
    // Removal frees the image by this name.
    t.image_name = name;
    sprite->name = name;
    sprite->animated = false;
  }
  return true;
}

bool texts_remove(const EntityPtr& e, Store*) {
  if (!e->texts) return true;
  for (const Text& t : e->texts->list) {
    if (t.image_name) zframe::image_db.remove_image(*t.image_name);
  }
  return true;
}

// Opens every font size the text templates use and renders a line in each while the battle
// starts, so the first text of a style (a stage's closing shouts) never stalls a frame.
void warm_text_styles(Store* store) {
  std::set<std::pair<std::string, double>> done;
  for (const auto& [name, tpl] : entity_db.entities) {
    if (!tpl || !tpl->texts) continue;
    for (const Text& t : tpl->texts->list) {
      const std::string font = t.font_name.value_or("");
      const double size = t.font_size.value_or(13);
      // The key is font and size alone, with an unset size counting as 13; texts differing in
      // colour or alignment are rendered once.
      if (!done.emplace(font, size).second) continue;
      // Only faces the game has: a template naming another reports it when it is used.
      auto sub = zframe::font_db.font_subst.find(font);
      const std::string& face = sub == zframe::font_db.font_subst.end() ? font : sub->second;
      if (!zframe::font_db.font_files.count(face)) continue;
      // The returned image is dropped. The call passes the font name before substitution, as
      // insertion does.
      zframe::font_db.create_text_image("Ag", {t.size.x, t.size.y}, t.alignment, font, size,
                                        text_color(t.color), t.line_height.value_or(1),
                                        store->screen_scale, t.fit_height, false);
    }
  }
}

}  // namespace

System texts_system() {
  System s;
  s.name = "texts";
  s.init = warm_text_styles;
  s.on_insert = texts_insert;
  s.on_remove = texts_remove;
  return s;
}
