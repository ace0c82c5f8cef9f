// What the generic template files (all/templates*.cpp) share: the state of one run and the
// small writers that keep the entries short. Every entry is written the same way: register the
// name (empty or as a copy of a base registered earlier), add components by name, override
// fields, bind scripts by name.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/template_helpers.h"

namespace templates {

// One run of the template files: the registry they fill and the running numbers of `ady`.
struct File {
  EntityDb& E;
  Ady ady;

  // A new template, empty or a deep copy of `base`, with the named components added in order.
  // Never null: when the registry refuses the name (it logs why), the entry fills a scratch
  // record that is not registered, so the rest of the file still runs.
  EntityPtr t(std::string_view name, std::string_view base = {},
              std::initializer_list<std::string_view> comps = {});
  // Adds (or replaces with fresh defaults) the named components.
  void add(const EntityPtr& e, std::initializer_list<std::string_view> comps);
  // A copy of the sprite defaults appended to the render's sprites.
  Sprite& add_sprite(const EntityPtr& e);
  // A copy of the tween property defaults appended to the tween's properties.
  TweenProp& add_prop(const EntityPtr& e);
  // A copy of an attack kind's defaults ("melee_attack", "aura_attack", ...).
  Attack attack(std::string_view kind);
};

// Sprite, tween property and melee attack number i, counted from 1 as the templates count
// them. A number the entity lacks is logged and answered with a scratch record.
Sprite& sprite(const EntityPtr& e, int i = 1);
TweenProp& prop(const EntityPtr& e, int i = 1);
Attack& melee_attack(const EntityPtr& e, int i = 1);

// Sprite i shows the atlas image `image` (a still sprite).
Sprite& still(const EntityPtr& e, std::string image, int i = 1);
// Sprite i plays the animation `name` itself (no prefix).
Sprite& animation(const EntityPtr& e, std::string name, int i = 1);
// Sprite i, added (from the sprite defaults) when the entity has fewer.
Sprite& nth(File& f, const EntityPtr& e, int i);
// Sprite i, added when missing, as a still picture at an offset.
Sprite& still_at(File& f, const EntityPtr& e, int i, std::string image, Point offset);
// Sprite i, added when missing, playing the animations of `prefix`, starting on `name`, at an
// offset.
Sprite& animated_at(File& f, const EntityPtr& e, int i, std::string prefix, std::string name,
                    Point offset);

// The hooks of a script component, for bind().
enum Hook : unsigned { INSERT = 1u, UPDATE = 2u, REMOVE = 4u, QUEUE = 8u, DEQUEUE = 16u };
// Binds each named hook of `s` to the script function "<module>.<hook>" by name.
void bind(MainScript& s, std::string_view module, unsigned hooks);

// An editor property row: property path, PT_* kind and optional step factor.
EditorProp editor_prop(std::string path, int type, std::optional<double> factor = std::nullopt);

// Tween keys at a fixed time, or at a time computed when the entity is inserted (`fallback`
// is the time the template's own values give).
TweenKey key(double time, TweenValue value);
TweenKey key_at(ExprFn time_fn, double fallback, TweenValue value);

// The parts of the file, in their order.
void register_units(File& f);           // the damage record, unit and tower bases, soldiers
void register_bullets(File& f);         // shared projectiles
void register_decals(File& f);          // decals, flags, markers, range circles
void register_modifiers(File& f);       // modifiers and auras
void register_effects(File& f);         // effects, particle systems, pop texts
void register_powers(File& f);          // the two powers and the shop items
void register_moon_enemies(File& f);    // the moon-stage enemies
void register_editor_markers(File& f);  // editor markers, the spawner, ambient sounds

}  // namespace templates
