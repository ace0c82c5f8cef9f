#include "all/director_pages.h"

#include <deque>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "all/components/reflect.h"
#include "all/components/render.h"
#include "all/entity_db.h"
#include "all/stage.h"
#include "all/store.h"
#include "all/tower_menus.h"
#include "all/user_casts.h"
#include "all/wave_db.h"
#include "lib/zframe/animation_db.h"

namespace director_pages {

namespace {

bool is_prefix_field(const zcore::Value& key) {
  return key.is_string() && std::string_view(key.as_string()).ends_with("prefix");
}

// Gathers names: every text of a value (tables walked once each, cycles allowed), and apart
// the texts of fields named "...prefix" (a sprite's animation prefix). The texts naming
// templates go on to be walked themselves; a tower's ring adds the towers it can become (less
// the ones the stage locks) and the pictures its buttons show.
class Gatherer {
 public:
  Gatherer(const Store& store, const tower_menus::Table& table) : store_(store), table_(table) {}

  std::set<std::string> texts, prefixes;

  void value(const zcore::Value& v, bool prefix = false) {
    if (v.is_string()) {
      text(v.as_string());
      if (prefix) prefixes.insert(v.as_string());
      return;
    }
    if (!v.is_table()) return;
    const void* t = v.as_table().get();
    if (!tables_.insert(t).second) return;
    v.as_table()->for_each([this, prefix](const zcore::Value& k, const zcore::Value& x) {
      value(x, prefix || is_prefix_field(k));
    });
  }

  void text(const std::string& s) {
    if (s.empty() || !texts.insert(s).second) return;
    if (entity_db.entities.count(s)) todo_.push_back(s);
  }

  void entity(const Entity& e) {
    // Kept: the tables walked are known by address, which a freed table would hand on.
    kept_.push_back(refl::ops_of<Entity>()->get(&e));
    value(kept_.back());
    text(e.template_name);
    if (e.tower) ring(e);
  }

  // Walks the templates named so far, and those they name, once each.
  void templates() {
    while (!todo_.empty()) {
      const std::string name = todo_.front();
      todo_.pop_front();
      if (!walked_.insert(name).second) continue;
      auto it = entity_db.entities.find(name);
      if (it != entity_db.entities.end() && it->second) entity(*it->second);
    }
  }

 private:
  void ring(const Entity& e) {
    std::optional<std::vector<tower_menus::Button>> buttons = tower_menus::ring(table_, e, store_);
    if (!buttons) return;
    for (const tower_menus::Button& b : *buttons) {
      if (!b.item || b.locked) continue;
      const tower_menus::Item& item = *b.item;
      for (const std::string* s : {&item.image, &item.check, &item.halo}) text(*s);
      if (item.preview) text(*item.preview);
      if (item.arg) text(*item.arg);
    }
  }

  const Store& store_;
  const tower_menus::Table& table_;
  std::unordered_set<const void*> tables_;
  std::vector<zcore::Value> kept_;
  std::deque<std::string> todo_;
  std::set<std::string> walked_;
};

}  // namespace

std::set<std::string> battle_frames(const Store& store) {
  Gatherer g(store, tower_menus::current());
  for (const auto& [id, e] : store.entities) {
    if (e) g.entity(*e);
  }
  for (const EntityPtr& e : store.pending_inserts) {
    if (e) g.entity(*e);
  }
  g.value(wave_db.db);
  if (store.level) {
    g.value(store.level->data);
    if (store.level->scripted_templates) {
      for (const std::string& t : *store.level->scripted_templates) g.text(t);
    }
  }
  if (store.selected_hero) g.text(*store.selected_hero);
  for (int n = 1; n <= 3; ++n) {
    if (!user_casts::stage_locks_power(store, n)) g.text(user_casts::power_template(n));
  }
  g.templates();

  // A text is a frame name, a still picture's first frame or an animation's name; a prefix
  // names every animation "<prefix>_<name>".
  std::set<std::string> frames;
  auto& anims = zframe::animation_db.db;
  auto add_animation = [&frames](zframe::AnimationDef* def) {
    if (!def) return;
    for (int n : def->sequence()) frames.insert(zframe::frame_name(def->prefix, n));
  };
  for (const std::string& s : g.texts) {
    frames.insert(s);
    frames.insert(zframe::frame_name(s, 1));
    auto it = anims.find(s);
    if (it != anims.end()) add_animation(it->second.get());
  }
  // "<prefix>_<name>" of another template's longer prefix is that template's ("bolt" does not
  // take "bolt_archmage_flying").
  std::set<std::string> every_prefix;
  for (const auto& [name, t] : entity_db.entities) {
    if (!t || !t->render) continue;
    for (const Sprite& sp : t->render->sprites) {
      if (sp.prefix) every_prefix.insert(sp.prefix->str());
    }
  }
  for (const std::string& s : g.prefixes) {
    const std::string head = s + "_";
    std::vector<std::string> longer;
    for (auto it = every_prefix.lower_bound(head); it != every_prefix.end(); ++it) {
      if (it->compare(0, head.size(), head) != 0) break;
      longer.push_back(*it + "_");
    }
    for (auto it = anims.lower_bound(head); it != anims.end(); ++it) {
      const std::string& k = it->first;
      if (k.compare(0, head.size(), head) != 0) break;
      bool other = false;
      for (const std::string& l : longer) other = other || k.compare(0, l.size(), l) == 0;
      if (!other) add_animation(it->second.get());
    }
  }
  return frames;
}

bool unit_group(const std::string& name) {
  const std::string_view n = name;
  return n == "go_towers" || n == "go_special_towers" || n.starts_with("go_enemies_") ||
         n.starts_with("go_hero_");
}

bool held_group(const std::string& name, const Stage* stage) {
  if (unit_group(name)) return true;
  return stage && stage->scripted_templates && std::string_view(name).starts_with("go_stages_");
}

}  // namespace director_pages
