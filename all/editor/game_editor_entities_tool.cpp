// The entities tool of the editor's tool panels (see game_editor_gui.h).
#include <algorithm>
#include <numbers>

#include <fmt/printf.h>
#include "all/components/all.h"
#include "all/editor/game_editor.h"
#include "all/editor/game_editor_gui.h"
#include "all/editor/game_editor_widgets.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/stage.h"
#include "all/utils.h"
#include "constants.h"
#include "lib/zframe/zui_list.h"

namespace game_editor {

using zcore::Value;
using zframe::zui::ZView;


// The text field wins while the window exists. The stored insert_template_ stands in without it,
// so inserting and searching work with no window built.
std::string EditorGui::insert_template() const {
  if (auto* f = dynamic_cast<ZEProp*>(view("entities_insert_template"))) return f->value;
  return insert_template_;
}

// The selection is kept as an id and looked up again on each call, so an entity that has left the
// store gives null and not a dangling pointer. A copy that is only queued for insertion gives null
// as well, until the store holds it.
EntityPtr EditorGui::selected_entity() const {
  if (!entity_selected_ || !editor_.has_stage()) return nullptr;
  const auto it = editor_.store->entities.find(*entity_selected_);
  return it == editor_.store->entities.end() ? nullptr : it->second;
}

// With an entity, the answer depends on whether the stage's module made that entity. With null, as
// for inserting and duplicating, a stage that has a module is refused outright. An entity outside
// module_entities can therefore be edited on a module stage, though no new one can be added there.
bool EditorGui::editable(const Entity* e, const char* what) const {
  const bool module_stage = editor_.has_stage() && stage_modules::find(editor_.store->level_name);
  if ((e && editor_.module_entities.count(e->id)) || (!e && module_stage)) {
    gui_log().info("%s refused: stage %s's entities live in its module", what,
                   editor_.has_stage() ? editor_.store->level_name : std::string());
    return false;
  }
  return true;
}

// Repeated clicks on a pile step through it. With ids 3, 7 and 9 under the pointer and 7 selected,
// the result is 9; with 9 selected, (2 + 1) % 3 = 0 gives 3 again. If the selected entity is not
// among the hits, the lowest id is taken.
EntityPtr EditorGui::entities_select(double wx, double wy, double half) {
  const std::vector<EntityPtr> found = editor_.entities_at_pos(wx, wy, half);
  if (found.empty()) return nullptr;
  if (entity_selected_) {
    for (size_t k = 0; k < found.size(); ++k) {
      if (found[k]->id == *entity_selected_) return found[(k + 1) % found.size()];
    }
  }
  return found.front();
}

// Null clears the selection. The id is stored before the fields are filled, because the position
// field's handler finds its entity through selected_entity. The id and template fields are set
// quietly, with true as the second argument.
void EditorGui::select_entity(const EntityPtr& e) {
  ZView* selected = view("entities_selected");
  ZView* deselected = view("entities_deselected");
  if (e) {
    entity_selected_ = e->id;
    if (selected) selected->hidden = false;
    if (deselected) deselected->hidden = true;
    if (auto* f = dynamic_cast<ZEProp*>(view("entities_id"))) f->set_value(std::to_string(e->id), true);
    if (auto* f = dynamic_cast<ZEProp*>(view("entities_template"))) f->set_value(e->template_name, true);
    if (e->pos) {
      if (auto* f = dynamic_cast<ZEPropCoords*>(view("entities_pos"))) {
        f->set_value(zcore::Point(*e->pos));  // its handler records the unchanged position
      } else {
        update_entity_prop("pos", Value::map({{"x", e->pos->x}, {"y", e->pos->y}}), true);
      }
    }
    fill_custom_props(*e);
    if (window_) window_->set_responder(nullptr);
  } else {
    entity_selected_.reset();
    if (selected) selected->hidden = true;
    if (deselected) deselected->hidden = false;
    // undo and level_loaded also clear the selection while another tool may be active, so the
    // focus moves to the template field only for the entities tool.
    if (window_ && active_ == "entities") {
      if (ZView* field = view("entities_insert_template"))
        window_->set_responder(std::static_pointer_cast<ZView>(field->shared_from_this()));
    }
  }
  // The inner layout is measured before fit_panel, which takes the panel's height from the
  // controls around it. In the other order the panel would keep the height of the previous
  // selection.
  if (auto* l = dynamic_cast<ZELayout*>(view("entities_selected"))) l->update_layout();
  fit_panel("entities");
  editor_.mark_dirty(Overlay::entities);
}

// Rebuilds the rows for one entity from its editor property list. The old rows are destroyed
// before the early return, so an entity without an editor component shows none left over from the
// last selection.
void EditorGui::fill_custom_props(Entity& e) {
  ZView* group = view("entities_custom_props");
  if (group) {
    for (ZView* c : group->child_views()) c->destroy();
    group->remove_children();
  }
  if (!e.editor) return;
  for (const EditorProp& row : e.editor->props) {
    const std::optional<Value> v = level_utils::eval_get_prop(e, row.path);
    std::shared_ptr<ZEField> field;
    const zframe::zui::InitArgs title = {{"title", Value(row.path)}, {"prop_name", Value(row.path)}};
    if (row.type == PT_STRING) {
      auto f = make_widget<ZEProp>("ZEProp", {180, 40}, title);
      if (f) f->set_value(v ? (v->is_string() ? v->as_string() : zcore::tostring(*v)) : "", true);
      field = f;
    } else if (row.type == PT_COORDS) {
      auto f = make_widget<ZEPropCoords>("ZEPropCoords", {180, 40}, title);
      if (f) {
        if (v && v->is_table()) f->set_value({(*v)["x"].number_or(0), (*v)["y"].number_or(0)}, true);
        // The handler keeps the path and no entity. update_entity_prop looks up the selected
        // entity when the value changes.
        f->on_change = [this, path = row.path](ZEPropCoords& c) {
          update_entity_prop(path, Value::map({{"x", c.value.x}, {"y", c.value.y}}), true);
        };
      }
      field = f;
    } else if (row.type == PT_NUMBER) {
      zframe::zui::InitArgs args = title;
      args["step"] = Value(row.factor.value_or(1));
      auto f = make_widget<ZEPropNum>("ZEPropNum", {180, 40}, args);
      if (f) {
        f->set_value(v ? v->number_or(0) : 0, true);
        f->on_change = [this, path = row.path](ZEPropNum& n) {
          update_entity_prop(path, Value(n.value), false);
        };
      }
      field = f;
    } else {
      // An unknown type costs only its own row; the properties after it are still shown.
      gui_log().error("Property:%s unknown property type: %s", row.path, row.type);
      continue;
    }
    if (field && group) group->add_child(field);
  }
  if (auto* l = dynamic_cast<ZELayout*>(group)) l->update_layout();
}

// Writes one property of the selected entity, or the x and y below a path when coords is set, and
// records the old values for undo first. For the path "pos" the undo entry holds "pos.x" and
// "pos.y".
void EditorGui::update_entity_prop(const std::string& path, const Value& value, bool coords) {
  if (path.empty()) {
    gui_log().error("Property view %s has no prop_name or prop_type", path);
    return;
  }
  EntityPtr e = selected_entity();
  if (!e) return;
  // A held mouse button marks the change as part of a drag, which lets undo_push_entity fold a run
  // of moves into one step.
  const bool dragging = held_.has_value();
  auto current = [&](const std::string& p) {
    return level_utils::eval_get_prop(*e, p).value_or(Value());
  };
  // Only a real change asks for permission. Selecting an entity sends its unchanged position
  // through here, and a module's entity must still be selectable without a refusal in the log.
  const bool changes = coords ? (current(path + ".x") != value["x"] || current(path + ".y") != value["y"])
                              : current(path) != value;
  if (changes && !editable(e.get(), "editing an entity")) return;
  if (coords) {
    // Half a coordinate is dropped before anything reaches the undo stack or the entity.
    if (value["x"].is_nil() || value["y"].is_nil()) return;
    editor_.undo_push_entity(dragging, e->id,
                             {{path + ".x", current(path + ".x")}, {path + ".y", current(path + ".y")}});
    level_utils::eval_set_prop(*e, path + ".x", value["x"]);
    level_utils::eval_set_prop(*e, path + ".y", value["y"]);
  } else {
    editor_.undo_push_entity(dragging, e->id, {{path, current(path)}});
    level_utils::eval_set_prop(*e, path, value);
  }
  editor_.mark_dirty(Overlay::entities);
}

// The move goes through the position field, whose on_change calls update_entity_prop, so the
// number shown and the entity change together.
void EditorGui::entities_move(double wx, double wy) {
  if (!selected_entity()) return;
  if (auto* f = dynamic_cast<ZEPropCoords*>(view("entities_pos"))) {
    f->set_value({wx, wy});
  } else {
    update_entity_prop("pos", Value::map({{"x", wx}, {"y", wy}}), true);
  }
}

// World y grows upwards, so "up" adds to y. From (100, 200), "left" gives (99, 200), or (90, 200)
// with shift held.
void EditorGui::move_entity(const std::string& direction) {
  EntityPtr e = selected_entity();
  if (!e || !e->pos) return;
  static const std::map<std::string, zcore::Point> steps = {
      {"left", {-1, 0}}, {"right", {1, 0}}, {"up", {0, 1}}, {"down", {0, -1}}};
  const auto it = steps.find(direction);
  if (it == steps.end()) return;
  const double step = shift_held() ? 10 : 1;
  auto* f = dynamic_cast<ZEPropCoords*>(view("entities_pos"));
  const zcore::Point from = f ? f->value : zcore::Point(*e->pos);
  entities_move(from.x + it->second.x * step, from.y + it->second.y * step);
}

void EditorGui::insert_entity() {
  if (!editor_.has_stage() || !editable(nullptr, "inserting an entity")) return;
  const std::string name = insert_template();
  // The name may be half-typed text, so it is checked against the templates before an entity is
  // created.
  if (!entity_db.get_template(name)) return;
  EntityPtr e = entity_db.create_entity(name);
  if (!e) return;
  if (e->pos) *e->pos = zcore::Point{REF_W / 2, REF_H / 2 - 50};
  // A build site takes the stage's ground, as the stage's own holders carry it: a battle draws
  // a holder (and the tower raised on it) by its terrain style.
  if (e->tower && e->tower->terrain_style.value_or(0) == 0 &&
      editor_.store->level_terrain_type != 0)
    e->tower->terrain_style = editor_.store->level_terrain_type;
  level_utils::queue_insert(editor_.store.get(), e);
  editor_.mark_dirty(Overlay::entities);
}

// The entity goes from two places: the store, through its removal queue, and the stage's data
// record, where it has a list item and an entry by id in _idx.
void EditorGui::delete_entity() {
  EntityPtr e = selected_entity();
  if (!e || !editable(e.get(), "deleting an entity")) return;
  level_utils::queue_remove(editor_.store.get(), e);
  const Value list = editor_.store->level->data["entities_list"];
  const Value index = list.is_table() ? list["_idx"] : Value();
  if (index.is_table() && index[e->id].is_table()) {
    const Value item = index[e->id];
    const int n = list.length();
    for (int k = 1; k <= n; ++k) {
      if (list[k] != item) continue;
      // The later items move down one place and the last slot is cleared, so the list keeps no
      // gap. Deleting item 2 of 4 moves 3 to 2 and 4 to 3, then empties slot 4.
      for (int j = k; j < n; ++j) list.set(j, list[j + 1]);
      list.set(n, Value());
      break;
    }
    index.set(e->id, Value());
  }
  select_entity(nullptr);
}

// Duplicating counts as inserting, hence the null passed to editable. The copy starts from the
// template and takes over only the position and the properties listed for the editor; other
// changes to the source entity are not carried over.
void EditorGui::duplicate_entity() {
  EntityPtr e = selected_entity();
  if (!e || !editable(nullptr, "duplicating an entity")) return;
  EntityPtr copy = entity_db.create_entity(e->template_name);
  if (!copy) return;
  if (copy->pos && e->pos) *copy->pos = zcore::Point(*e->pos);
  if (e->editor) {
    for (const EditorProp& row : e->editor->props) {
      const std::vector<std::string> parts =
          row.type == PT_COORDS ? std::vector<std::string>{row.path + ".x", row.path + ".y"}
                                : std::vector<std::string>{row.path};
      for (const std::string& p : parts) {
        // A property the source cannot give leaves the template's own value in the copy.
        if (auto v = level_utils::eval_get_prop(*e, p)) level_utils::eval_set_prop(*copy, p, *v);
      }
    }
  }
  level_utils::queue_insert(editor_.store.get(), copy);
  // The copy is not in the store yet: its selection records no undo entry.
  select_entity(copy);
}

// Works on the entities in the store whose template matches the insert field, not on the selected
// one. Entities without a render component are passed over.
void EditorGui::set_template_hidden(bool hidden) {
  if (!editor_.has_stage()) return;
  const std::string name = insert_template();
  if (!entity_db.get_template(name)) return;
  for (const auto& [id, e] : editor_.store->entities) {
    if (e->template_name != name || !e->render) continue;
    hidden ? utils::sprites_hide(e.get()) : utils::sprites_show(e.get());
  }
  editor_.mark_dirty(Overlay::entities);
}

// Fewer than three characters leave the earlier suggestions standing. At most ten names are kept,
// and they are stored even when there is no list widget to show them.
void EditorGui::search_entity_suggestions() {
  const std::string text = insert_template();
  if (text.size() < 3) return;
  std::vector<std::string> found = entity_db.search_entity(text);
  if (found.size() > 10) found.resize(10);
  suggestions_ = found;
  auto* list = dynamic_cast<zframe::zui::ZScrollList*>(view("entities_search_suggestions"));
  if (!list) return;
  list->clear_rows();
  for (const std::string& name : found) {
    auto row = make_widget<zframe::zui::ZLabel>("ZLabel", {list->size.x, 20});
    if (!row) return;
    row->text = name;
    row->text_align = "left";
    row->font_name = WIDGET_FONT;
    row->font_size = 8;
    row->on_click = [this, name](int, double, double, bool, bool) {
      // The name is stored here because the field below is set quietly, so its on_change, which
      // would otherwise store it, does not run.
      insert_template_ = name;
      if (auto* f = dynamic_cast<ZEProp*>(view("entities_insert_template"))) f->set_value(name, true);
      return false;
    };
    list->add_row(row);
  }
}

}  // namespace game_editor
