/*
 * Builds, updates, draws and hit-tests a tree of interface views described by tables. A node's
 * class name selects a ClassInfo, which allocates the object and initializes it; initialization
 * feeds the node's keys to set_field, most derived class first, and builds the child nodes the
 * same way. Parents own their children through shared pointers, while children point back with a
 * plain pointer that add_child and the removing methods keep in step. Those methods also maintain
 * a count of descendants that update while hidden and save the list for an update walk in
 * progress. Drawing and hit testing apply the same positions, scales and anchors in opposite
 * directions.
 */
#include "lib/zframe/zui.h"

#include <typeinfo>

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>

#include "lib/zcore/dump.h"
#include "lib/zcore/format.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui_args.h"
#include "lib/zframe/zui_window.h"

namespace zframe::zui {

namespace g = platform::graphics;
using platform::Color;

bool DEBUG_ZUI_DRAW_FOCUS_NAV = false;

namespace {

zcore::Logger& log() {
  return logger();
}

// Ids are taken by incrementing first, so the first automatic id is "99001", and after a reset to
// n the next one is n + 1.
int& id_counter() {
  static int c = 99000;
  return c;
}

// A node's table merged into a field's table: nested tables merge, anything else replaces.
void merge_into(const Value& field, const Value& from) {
  // The change is made in place, in the table that `field` refers to. Merging {a={y=3}} into
  // {a={x=1}, b=2} gives {a={x=1, y=3}, b=2}.
  from.as_table()->for_each([&](const Value& k, const Value& v) {
    const Value& cur = field.get(k);
    if (v.is_table() && cur.is_table())
      merge_into(cur, v);
    else
      field.set(k, v);
  });
}

// A coordinate that is missing or not a number keeps its old value: {x=5} merged into (1, 2) gives
// (5, 2).
void merge_point(Point& p, const Value& v) {
  if (v["x"].is_number()) p.x = v["x"].as_number();
  if (v["y"].is_number()) p.y = v["y"].as_number();
}

// A rectangle not set before starts from the default one, so a node may give just a part. A value
// that is no table leaves it unset.
bool merge_rect(std::optional<Rect>& r, const Value& v) {
  if (!v.is_table()) return false;
  if (!r) r = Rect{};
  if (v["pos"].is_table()) merge_point(r->pos, v["pos"]);
  if (v["size"].is_table()) merge_point(r->size, v["size"]);
  return true;
}

Value point_value(const Point& p) {
  return Value::map({{"x", p.x}, {"y", p.y}});
}
Value rect_value(const Rect& r) {
  return Value::map({{"pos", point_value(r.pos)}, {"size", point_value(r.size)}});
}

// Table lists count from 1. An entry that is not a number becomes 0 rather than being dropped, so
// the later entries keep their places.
std::vector<int> int_list(const Value& v) {
  std::vector<int> out;
  for (int i = 1; i <= v.length(); ++i) out.push_back(v[i].int_or(0));
  return out;
}
Value list_value(const std::vector<int>& l) {
  Value t = Value::table();
  for (int n : l) t.push(n);
  return t;
}

// Keys that are absent leave the record as it was; lists are replaced whole, not merged. The flags
// are tested for nil instead of truth, so an explicit false can switch one off again.
void merge_animation(Animation& a, const Value& v) {
  if (v["prefix"].is_string()) a.prefix = v["prefix"].as_string();
  if (v["from"].is_number()) a.from = v["from"].int_or(1);
  if (v["to"].is_number()) a.to = v["to"].int_or(1);
  if (v["pre"].is_table()) a.pre = int_list(v["pre"]);
  if (v["post"].is_table()) a.post = int_list(v["post"]);
  if (v["frames"].is_table()) a.frames = int_list(v["frames"]);
  if (v["fps"].is_number()) a.fps = v["fps"].as_number();
  if (!v["hide_at_end"].is_nil()) a.hide_at_end = v["hide_at_end"].truthy();
  if (!v["paused"].is_nil()) a.paused = v["paused"].truthy();
}

// Unset parts and false flags are left out, so the written table holds what differs from an empty
// record, apart from the prefix, which is written in every case.
Value animation_value(const Animation& a) {
  Value t = Value::table();
  t.set("prefix", a.prefix);
  if (a.from) t.set("from", *a.from);
  if (a.to) t.set("to", *a.to);
  if (!a.pre.empty()) t.set("pre", list_value(a.pre));
  if (!a.post.empty()) t.set("post", list_value(a.post));
  if (a.frames) t.set("frames", list_value(*a.frames));
  if (a.fps) t.set("fps", *a.fps);
  if (a.hide_at_end) t.set("hide_at_end", true);
  if (a.paused) t.set("paused", true);
  return t;
}

// Rounds to the nearest integer, halves upwards.
int round_half_up(double v) {
  // Negative halves go up too: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
  // Coordinates therefore round the same way on both sides of zero.
  return int(std::floor(v + 0.5));
}

// Absent and zero are kept apart: without a point, set_image falls back to the image's own size.
std::optional<Point> point_arg(const InitArgs& a, const char* name) {
  auto it = a.find(name);
  if (it == a.end() || !it->second.is_table()) return std::nullopt;
  Point p;
  merge_point(p, it->second);
  return p;
}
}  // namespace

std::optional<std::string> string_arg(const InitArgs& a, const char* name) {
  auto it = a.find(name);
  if (it == a.end() || !it->second.is_string()) return std::nullopt;
  return it->second.as_string();
}

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("zui");
  return l;
}

void reset_ids_for_tests(int start) {
  id_counter() = start;
}

// --- colours ---------------------------------------------------------------------------------

Color color_from(const Value& t, Color base) {
  if (!t.is_table()) return base;
  // The pointers lead into the by-value parameter, so the caller's colour is untouched. {255, 128}
  // over (0, 0, 0, 255) gives (255, 128, 0, 255).
  double* parts[] = {&base.r, &base.g, &base.b, &base.a};
  for (int i = 0; i < 4; ++i)
    if (t[i + 1].is_number()) *parts[i] = t[i + 1].as_number();
  return base;
}

Value color_value(const Color& c) {
  return Value::list({c.r, c.g, c.b, c.a});
}

// --- classes ---------------------------------------------------------------------------------

void ClassInfo::append_serialize_keys(std::vector<std::string> names) {
  // The base's keys are copied at this moment, after the class's own names. The base must have its
  // list complete before a derived class calls this.
  if (base) names.insert(names.end(), base->serialize_keys.begin(), base->serialize_keys.end());
  serialize_keys = std::move(names);
}

InitArgs ClassInfo::get_init_args(const Value& node) const {
  InitArgs a;
  // A name the node lacks still gets an entry, holding nil. Readers of the arguments therefore
  // test the type and not just whether the name is there.
  for (const auto& n : init_arg_names) a[n] = node[n.c_str()];
  return a;
}

ObjectPtr ClassInfo::new_from_table(const Value& node) const {
  ObjectPtr o = allocate();
  o->klass = this;
  // The node is attached just while initialize runs, because deserialize and some initializers
  // read it; afterwards it is let go, so the object does not keep the table alive.
  o->node_ = node;
  o->initialize(get_init_args(node));
  o->node_ = Value();
  return o;
}

// No node is attached here, so deserialize returns at once and the object has the class defaults
// plus what the arguments set.
ObjectPtr ClassInfo::create(const InitArgs& args) const {
  ObjectPtr o = allocate();
  o->klass = this;
  o->initialize(args);
  return o;
}

ObjectPtr build(const Value& node) {
  const Value& cls = node["class"];
  const ClassInfo* c = cls.is_string() ? find_class(cls.as_string()) : nullptr;
  if (!c) {
    log().error("class not found %s", cls.is_string() ? cls.as_string() : cls.describe());
    return nullptr;
  }
  return c->new_from_table(node);
}

// --- ZObject ---------------------------------------------------------------------------------

ZObject::~ZObject() = default;

// The copy starts detached, without parent or children, and with the same id. Its hidden-updater
// count covers itself alone; copy_tree attaches the copied children through add_child, which adds
// their counts.
ZObject::ZObject(const ZObject& o)
    : std::enable_shared_from_this<ZObject>(),
      id(o.id),
      props(zcore::deep_copy(o.props)),
      klass(o.klass),
      updates_when_hidden_(o.updates_when_hidden_),
      hidden_updaters_(o.updates_when_hidden_ ? 1 : 0),
      is_view_(o.is_view_) {}

void ZObject::update_when_hidden(bool on) {
  // Without this test, switching the flag on twice would count the object twice in every ancestor,
  // and one switching off would not undo it.
  if (updates_when_hidden_ == on) return;
  updates_when_hidden_ = on;
  add_hidden_updaters(on ? 1 : -1);
}

// Keeps the rule that an object's count is its own flag plus the counts of its children. Turning
// on a leaf with two ancestors adds 1 to three objects, which lets update skip a hidden subtree by
// reading one number.
void ZObject::add_hidden_updaters(int n) {
  for (ZObject* o = this; o; o = o->parent) o->hidden_updaters_ += n;
}

// Must be called before the list changes, not after. During an update walk the first change saves
// the list; later changes in the same walk leave that saved copy alone.
void ZObject::children_changing() {
  if (walk_ && !walk_->taken) {
    walk_->saved = children;
    walk_->taken = true;
  }
}

void ZObject::drop_children() {
  if (children.empty()) return;
  children_changing();
  int below = 0;
  for (auto& c : children) {
    // The counts are summed first and taken off in one climb, instead of climbing to the root once
    // for each child.
    below += c->hidden_updaters_;
    c->parent = nullptr;
  }
  children.clear();
  if (below) add_hidden_updaters(-below);
}

void ZObject::relink(const CloneMap&) {}

ObjectPtr ZObject::copy_tree(CloneMap& map) const {
  if (!klass || !klass->copy) {
    log().error("cannot clone %s of class %s", id, class_name());
    return nullptr;
  }
  // The registered copy function duplicates this one object; its children follow below, so that
  // each is copied by its own class.
  ObjectPtr c = klass->copy(*this);
  // A class registered with its base's copy would come out as the base.
  if (!c || typeid(*c) != typeid(*this)) {
    log().error("cannot clone %s: class %s copies as another type", id, class_name());
    return nullptr;
  }
  // Records which copy stands for which original, the lookup that relink uses later. A child that
  // cannot be cloned is reported and left out, while its siblings are still copied.
  map[this] = c.get();
  for (const auto& ch : children)
    if (ObjectPtr cc = ch->copy_tree(map)) c->add_child(cc);
  return c;
}

ObjectPtr ZObject::clone() const {
  // When the top object cannot be copied, the map stays empty, the relinking loop does nothing and
  // null is returned.
  CloneMap map;
  ObjectPtr c = copy_tree(map);
  // Links are turned once every copy exists, so links across the subtree find theirs.
  for (const auto& entry : map) entry.second->relink(map);
  return c;
}

void relink_view(std::weak_ptr<ZView>& link, const CloneMap& map) {
  ViewPtr v = link.lock();
  if (!v) return;
  auto it = map.find(v.get());
  // A link to a view outside the cloned subtree has no entry and goes on pointing to that same
  // view.
  if (it != map.end()) link = std::dynamic_pointer_cast<ZView>(it->second->shared_from_this());
}

const std::string& ZObject::class_name() const {
  static const std::string none = "ZObject";
  return klass ? klass->name : none;
}

void ZObject::initialize(const InitArgs&) {
  // The automatic id is set before deserialize, so an id given in the node replaces it.
  id = std::to_string(++id_counter());
  drop_children();
  parent = nullptr;
  deserialize();
}

void ZObject::deserialize() {
  if (!node_.is_table()) return;
  node_.as_table()->for_each([&](const Value& k, const Value& v) {
    if (!k.is_string()) return;
    const std::string& key = k.as_string();
    if (key == "class") return;
    // Children are built here and never reach set_field. A child without a known class is logged
    // and skipped, and the remaining ones are still built.
    if (key == "children") {
      for (int i = 1; i <= v.length(); ++i) {
        const Value& child = v[i];
        if (!child["class"].is_string()) {
          log().error("class param not found for %s", zcore::getdump(child));
          continue;
        }
        const ClassInfo* c = find_class(child["class"].as_string());
        if (!c) {
          log().error("class not found %s", child["class"].as_string());
          continue;
        }
        add_child(c->new_from_table(child));
      }
      return;
    }
    set_field(key, v);
  });
}

// The end of the chain of overrides: a key that no derived class claims is stored in props, so
// this version accepts everything and returns true.
bool ZObject::set_field(const std::string& key, const Value& value) {
  if (key == "id") {
    id = value.is_string() ? value.as_string() : zcore::tostring(value);
    return true;
  }
  if (value.is_table()) {
    const Value& cur = props[key.c_str()];
    // A fresh table is put in first and merged into, so props does not hold the caller's own table
    // under this key.
    if (!cur.is_table()) props.set(key, Value::table());
    merge_into(props[key.c_str()], value);
  } else {
    props.set(key, value);
  }
  return true;
}

Value ZObject::get_field(const std::string& key) const {
  if (key == "id") return id;
  return props[key.c_str()];
}

Value ZObject::serialize(bool doing_template) const {
  Value out = Value::table();
  const ClassInfo* c = klass;
  const Value& tn = props["template_name"];
  // An object made from a template is written in two parts: its full form under "_template_table",
  // and beside it just the class and the instance keys. The inner call passes true, so it takes
  // the full path below and does not recurse again.
  if (tn.truthy() && !doing_template) {
    out.set("_template_table", serialize(true));
    out.set("class", class_name());
    if (c && c->instance_keys)
      for (const auto& k : *c->instance_keys) out.set(k, zcore::deep_copy(get_field(k)));
    return out;
  }
  out.set("class", class_name());
  if (c)
    for (const auto& k : c->serialize_keys) {
      Value v = get_field(k);
      // Deep copies keep the output independent of the live object: changing a written table later
      // does not change the view.
      if (!v.is_nil()) out.set(k, zcore::deep_copy(v));
    }
  if ((!c || c->serialize_children) && !children.empty()) {
    Value list = Value::table();
    for (const auto& ch : children)
      if (!ch->props["ephemeral"].truthy()) list.push(ch->serialize(false));
    // Children are written with false, so a child with a template of its own gets the two-part
    // form even inside its parent's template.
    if (list.length() > 0) out.set("children", list);
  }
  return out;
}

void ZObject::add_child(const ObjectPtr& c, std::optional<int> idx) {
  if (!c) return;
  // Keep `c` alive while it moves: its old parent may hold its last reference.
  ObjectPtr keep = c;
  // One owner only: a view attached elsewhere leaves its old list first.
  if (c->parent) c->parent->remove_child(c.get());
  children_changing();
  c->parent = this;
  // Counted after the child has left its old parent. When that is this same object, the list is
  // already one shorter and idx refers to the shortened list.
  int n = int(children.size());
  // Positions count from 1 and are clamped: with three children, 0 inserts at the front, 9 at the
  // end, and no index means the end.
  int at = idx ? std::clamp(*idx, 1, n + 1) : n + 1;
  children.insert(children.begin() + (at - 1), keep);
  if (c->hidden_updaters_) add_hidden_updaters(c->hidden_updaters_);
}

void ZObject::remove_child(ZObject* c) {
  if (!c) {
    log().error("Removing nil child from %s", id);
    return;
  }
  // Erasing the entry may drop the last shared reference; this one keeps the child alive while its
  // count and parent are still used below.
  ObjectPtr keep;
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const ObjectPtr& p) { return p.get() == c; });
  if (it != children.end()) {
    children_changing();
    keep = *it;
    children.erase(it);
    if (c->hidden_updaters_) add_hidden_updaters(-c->hidden_updaters_);
  }
  c->parent = nullptr;
}

void ZObject::remove_children() {
  while (!children.empty()) remove_child(children.back().get());
}

void ZObject::remove_from_parent() {
  if (parent) parent->remove_child(this);
}

// Tests descent at any depth, not just direct children. An object is not a child of itself.
bool ZObject::is_child_of(const ZObject* a) const {
  for (const ZObject* p = parent; p; p = p->parent)
    if (p == a) return true;
  return false;
}

// The position counts from 1, as the index of add_child does. An object without a parent has none.
std::optional<int> ZObject::get_order() const {
  if (!parent) return std::nullopt;
  for (size_t i = 0; i < parent->children.size(); ++i)
    if (parent->children[i].get() == this) return int(i + 1);
  return std::nullopt;
}

// Front means the end of the list: later children are drawn over earlier ones and hit before them.
// The parent does not change, so the hidden-updater counts need no correction.
void ZObject::order_to_front() {
  if (!parent) return;
  auto& l = parent->children;
  auto it = std::find_if(l.begin(), l.end(), [&](const ObjectPtr& p) { return p.get() == this; });
  if (it == l.end()) return;
  parent->children_changing();
  ObjectPtr keep = *it;
  l.erase(it);
  l.push_back(keep);
}

void ZObject::order_to_back() {
  if (!parent || parent->children.size() < 2) return;
  // When this object is already the first child, order_below gets the object itself and returns
  // without a change.
  order_below(parent->children.front().get());
}

void ZObject::order_above(const ZObject* c) {
  // Both must be children of the same parent. With a, b, c in the list, moving a above b gives b,
  // a, c.
  if (!parent || !c || c->parent != parent || c == this) return;
  auto& l = parent->children;
  auto me = std::find_if(l.begin(), l.end(), [&](const ObjectPtr& p) { return p.get() == this; });
  if (me == l.end()) return;
  parent->children_changing();
  ObjectPtr keep = *me;
  l.erase(me);
  // Searched after the erase, because erasing shifts elements and invalidates positions found
  // earlier.
  auto at = std::find_if(l.begin(), l.end(), [&](const ObjectPtr& p) { return p.get() == c; });
  l.insert(at == l.end() ? l.end() : at + 1, keep);
}

void ZObject::order_below(const ZObject* c) {
  if (!parent || !c || c->parent != parent || c == this) return;
  auto& l = parent->children;
  auto me = std::find_if(l.begin(), l.end(), [&](const ObjectPtr& p) { return p.get() == this; });
  if (me == l.end()) return;
  parent->children_changing();
  ObjectPtr keep = *me;
  l.erase(me);
  // The sibling is looked up once this object is out of the list, then the object goes in front of
  // it: with a, b, c, moving c below b gives a, c, b.
  auto at = std::find_if(l.begin(), l.end(), [&](const ObjectPtr& p) { return p.get() == c; });
  l.insert(at, keep);
}

std::vector<ZObject*> ZObject::flatten(const std::function<bool(ZObject*)>& filter,
                                       const std::function<bool(ZObject*)>& trim_filter) {
  std::vector<ZObject*> out;
  std::function<void(ZObject*)> walk = [&](ZObject* o) {
    // A refusal by trim_filter cuts off the object with its whole subtree, whereas a refusal by
    // filter leaves out that one object and still visits its children. Parents come before their
    // children in the result.
    if (trim_filter && !trim_filter(o)) return;
    if (!filter || filter(o)) out.push_back(o);
    for (const auto& c : o->children) walk(c.get());
  };
  walk(this);
  return out;
}

// --- ZView -----------------------------------------------------------------------------------

void ZView::initialize(const InitArgs& args) {
  std::optional<Point> given = point_arg(args, "size");
  // The image comes first because it sets the size; ZObject::initialize then applies the node's
  // fields, so a size given there has the last word.
  set_image(string_arg(args, "image_name"), given);
  ZObject::initialize(args);
}

void ZView::deserialize() {
  ZObject::deserialize();
}

void ZView::relink(const CloneMap& map) {
  ZObject::relink(map);
  // A member-wise copy refers to the same shape table as the original; without this, a later merge
  // into one view's shape would show in the other.
  shape = zcore::deep_copy(shape);
  relink_view(clip_view, map);
  for (auto& entry : focus_nav_override) relink_view(entry.second.view, map);
  // The keyboard focus is the window's: the copy starts without it.
  focused_ = false;
}

// True means the key was taken. A typed field given the wrong kind of value returns false and
// keeps what it had, and a key not known here goes on to the base and into props.
bool ZView::set_field(const std::string& key, const Value& v) {
  struct PointField {
    const char* name;
    Point ZView::*field;
  };
  static const PointField points[] = {{"pos", &ZView::pos},
                                      {"size", &ZView::size},
                                      {"padding", &ZView::padding},
                                      {"anchor", &ZView::anchor},
                                      {"scale", &ZView::scale}};
  for (const auto& p : points)
    if (key == p.name) {
      if (!v.is_table()) return false;
      // Merges instead of assigning, so {y=20} for pos moves the view vertically and keeps its x.
      merge_point(this->*p.field, v);
      return true;
    }
  struct NumberField {
    const char* name;
    double ZView::*field;
  };
  static const NumberField numbers[] = {{"r", &ZView::r},
                                        {"alpha", &ZView::alpha},
                                        {"image_scale", &ZView::image_scale},
                                        {"focus_order", &ZView::focus_order},
                                        {"scroll_origin_y", &ZView::scroll_origin_y},
                                        {"ts", &ZView::ts}};
  for (const auto& n : numbers)
    if (key == n.name) {
      if (!v.is_number()) return false;
      this->*n.field = v.as_number();
      return true;
    }
  struct FlagField {
    const char* name;
    bool ZView::*field;
  };
  static const FlagField flags[] = {{"hidden", &ZView::hidden},
                                    {"can_drag", &ZView::can_drag},
                                    {"clip", &ZView::clip},
                                    {"loop", &ZView::loop},
                                    {"ignore_bounds", &ZView::ignore_bounds},
                                    {"focus_nav_ignore", &ZView::focus_nav_ignore},
                                    {"propagate_on_up", &ZView::propagate_on_up},
                                    {"propagate_on_down", &ZView::propagate_on_down},
                                    {"propagate_on_click", &ZView::propagate_on_click},
                                    {"propagate_on_drop", &ZView::propagate_on_drop},
                                    {"propagate_on_scroll", &ZView::propagate_on_scroll},
                                    {"propagate_on_enter", &ZView::propagate_on_enter},
                                    {"propagate_drag", &ZView::propagate_drag},
                                    {"propagate_on_touch_down", &ZView::propagate_on_touch_down},
                                    {"propagate_on_touch_up", &ZView::propagate_on_touch_up},
                                    {"propagate_on_touch_move", &ZView::propagate_on_touch_move}};
  for (const auto& f : flags)
    if (key == f.name) {
      // Flags take any value by its truth, so unlike points and numbers they are not refused for
      // their type.
      this->*f.field = v.truthy();
      return true;
    }
  // The node's image name acts only through the initializer's argument.
  if (key == "image_name") return true;
  if (key == "disabled_tint_color") {
    disabled_tint_color = color_from(v, disabled_tint_color);
    return true;
  }
  if (key == "hit_rect") return merge_rect(hit_rect, v);
  if (key == "drag_limits") return merge_rect(drag_limits, v);
  if (key == "focus_nav_dir") {
    if (v.is_string()) focus_nav_dir = v.as_string();
    return v.is_string();
  }
  if (key == "focus_nav_offset" || key == "image_offset") {
    if (!v.is_table()) return false;
    auto& f = key == "image_offset" ? image_offset : focus_nav_offset;
    if (!f) f = Point{};
    merge_point(*f, v);
    return true;
  }
  if (key == "focus_nav_override") {
    if (!v.is_table()) return false;
    v.as_table()->for_each([&](const Value& k, const Value& t) {
      // Of the values in this table just the text "none" has an effect, marking that direction;
      // other entries are passed over.
      if (k.is_string() && t == Value("none")) focus_nav_override[k.as_string()].none = true;
    });
    return true;
  }
  if (key == "colors") {
    if (!v.is_table()) return false;
    v.as_table()->for_each([&](const Value& k, const Value& c) {
      if (!k.is_string() || !c.is_table()) return;
      const std::string& name = k.as_string();
      auto slot = [&](std::optional<Color>& o) {
        // A colour not set before starts as opaque black, so {255} as a first tint gives (255, 0,
        // 0, 255), and a later {[2]=128} changes green alone.
        o = color_from(c, o.value_or(Color{0, 0, 0, 255}));
      };
      if (name == "background")
        slot(colors.background);
      else if (name == "tint")
        slot(colors.tint);
      else if (name == "focused_outline")
        slot(colors.focused_outline);
      else if (name == "text")
        slot(colors.text);
      else
        colors.other[name] =
            color_from(c, colors.other.count(name) ? colors.other[name] : Color{0, 0, 0, 255});
    });
    return true;
  }
  if (key == "animation") {
    if (!v.is_table()) return false;
    if (!animation) animation = Animation{};
    merge_animation(*animation, v);
    return true;
  }
  if (key == "fps") {
    if (v.is_number()) fps = v.as_number();
    return v.is_number();
  }
  if (key == "shape") {
    if (!v.is_table()) return false;
    if (!shape.is_table()) shape = Value::table();
    merge_into(shape, v);
    return true;
  }
  return ZObject::set_field(key, v);
}

// Reads the typed members back as table values, the reverse of set_field. Unset optional members
// give nil, which makes serialize leave those keys out.
Value ZView::get_field(const std::string& key) const {
  if (key == "pos") return point_value(pos);
  if (key == "size") return point_value(size);
  if (key == "padding") return point_value(padding);
  if (key == "anchor") return point_value(anchor);
  if (key == "scale") return point_value(scale);
  if (key == "r") return r;
  if (key == "alpha") return alpha;
  if (key == "clip") return clip;
  if (key == "image_scale") return image_scale;
  if (key == "hit_rect") return hit_rect ? rect_value(*hit_rect) : Value();
  if (key == "disabled_tint_color") return color_value(disabled_tint_color);
  if (key == "image_name") return image_name ? Value(*image_name) : Value();
  if (key == "image_offset") return image_offset ? point_value(*image_offset) : Value();
  if (key == "focus_nav_offset") return focus_nav_offset ? point_value(*focus_nav_offset) : Value();
  if (key == "focus_nav_dir") return focus_nav_dir ? Value(*focus_nav_dir) : Value();
  if (key == "animation") return animation ? animation_value(*animation) : Value();
  if (key == "colors") {
    Value t = Value::table();
    if (colors.background) t.set("background", color_value(*colors.background));
    if (colors.tint) t.set("tint", color_value(*colors.tint));
    if (colors.focused_outline) t.set("focused_outline", color_value(*colors.focused_outline));
    if (colors.text) t.set("text", color_value(*colors.text));
    for (const auto& [k, c] : colors.other) t.set(k, color_value(c));
    return t;
  }
  return ZObject::get_field(key);
}

// A given size wins, then the texture's pixel size; with neither the size is zero. Unlike the
// variant by name, this one applies no image_scale to the size.
void ZView::set_image(const platform::TexturePtr& raw, std::optional<Point> given) {
  image = raw;
  // The raw image is drawn whole: an atlas frame set before names a piece of another texture.
  frame = nullptr;
  image_name.reset();
  if (given)
    size = *given;
  else if (raw)
    size = {double(raw->get_width()), double(raw->get_height())};
  else
    size = {0, 0};
}

void ZView::set_image(const std::optional<std::string>& name, std::optional<Point> given) {
  if (!name) {
    // Without a name just the size changes; an image set earlier stays.
    size = given.value_or(Point{0, 0});
    return;
  }
  image_name = name;
  frame = image_db.s(name, true);
  if (!frame) {
    log().error("Image %s not found in database", *name);
    image = nullptr;
    size = given.value_or(Point{0, 0});
    return;
  }
  // A page still waiting is read at the view's first draw, not here: a view made but never
  // shown (a shop's board, a list's icons, a slide) reads nothing. The size is the frame's.
  auto img = image_db.i_if_read(frame->atlas);
  image = img ? img->image : nullptr;
  // The frame's stored size is scaled twice: 200 by 100 with ref_scale 0.5 and image_scale 1 gives
  // a view of 100 by 50.
  double rs = frame->ref_scale * image_scale;
  size = given.value_or(Point{frame->size[0] * rs, frame->size[1] * rs});
}

platform::TimerHandle ZView::tween_on(platform::Timer& timer, double duration,
                                      std::vector<platform::TweenTarget> targets,
                                      platform::Ease ease, std::function<void()> after) {
  std::weak_ptr<ZObject> weak = weak_from_this();
  // A view not held by a shared pointer has nothing to watch. Its check then reads destroyed_
  // through the plain pointer, so such a view must outlive its tween.
  const bool owned = !weak.expired();
  auto alive = [weak, owned, this] {
    if (!owned) return !destroyed_;
    // The reference is taken before destroyed_ is read: if the view is gone, the test stops at the
    // null pointer and does not touch freed memory.
    const ObjectPtr held = weak.lock();
    return held && !destroyed_;
  };
  return timer.tween_while(alive, duration, std::move(targets), std::move(ease), std::move(after));
}

void ZView::destroy() {
  if (destroyed_) return;
  // Set before anything else, so a second call made while the teardown runs returns at once.
  destroyed_ = true;
  // Leaving the parent may release the last other reference, and the members cleared after that
  // still need the object alive. The view must therefore be owned by a shared pointer.
  ObjectPtr keep = shared_from_this();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (ZView* v = (*it)->as_view()) v->destroy();
  // Detaches what is still in the list, such as children that are not views and have no destroy.
  drop_children();
  // A destroyed view leaves its parent's list, so it is neither drawn nor hit again.
  remove_from_parent();
  image = nullptr;
  frame = nullptr;
  colors = Colors{};
  hit_rect.reset();
  clip_view.reset();
  focus_nav_override.clear();
  // Handlers may capture shared pointers to views; clearing them releases those and breaks cycles
  // that would keep a destroyed view in memory.
  clip_fn = nullptr;
  draw_focus = nullptr;
  on_down = on_scroll = nullptr;
  on_up = nullptr;
  on_click = nullptr;
  on_drop = nullptr;
  on_dropped = nullptr;
  on_touch_down = on_touch_up = on_touch_move = nullptr;
  on_enter = on_exit = nullptr;
  on_focus = on_defocus = nullptr;
  on_keypressed = nullptr;
  on_keyreleased = nullptr;
  on_textinput = nullptr;
}

namespace {
uint64_t views_updated_ = 0;
}  // namespace

uint64_t views_updated() {
  return views_updated_;
}

namespace {

// The depth of hidden views whose update is running (for a view below them that runs while
// hidden): below a hidden view, only the children leading to such views are updated.
int hidden_depth = 0;

}  // namespace

void ZView::update(double dt) {
  ++views_updated_;
  if (destroyed_) return;
  // A paused animation stops this view's clock, which picks the animation's frame, but its
  // children are updated all the same.
  if (!(animation && animation->paused)) ts += dt;
  if (children.empty()) return;
  const bool below_hidden = hidden || hidden_depth > 0;
  // Counted as it is now: a child's handler may show or hide this view meanwhile.
  struct HiddenDepth {
    // The flag adds 1 or 0, and the destructor takes the same amount off, also when a handler
    // throws. Re-reading `hidden` at the end could leave the depth wrong for every later view.
    bool counted;
    explicit HiddenDepth(bool c) : counted(c) { hidden_depth += c; }
    ~HiddenDepth() { hidden_depth -= counted; }
  } depth(hidden);
  // A handler run by a child's update may change the list: the change saves the list as it
  // stood (children_changing) and the walk goes on over that. The saved list also holds the
  // child being updated, so a child that takes itself out stays alive through its update
  // without a reference of its own taken for every child of every frame.
  ChildWalk walk;
  // A handler may update this same view again while it is being walked; the outer walk is put back
  // when the inner one ends.
  ChildWalk* outer = walk_;
  walk_ = &walk;
  // Asks the processor to fetch the children's memory ahead of the loop. This is a speed hint and
  // has no effect on the result.
  for (const ObjectPtr& c : children) {
    __builtin_prefetch(c.get());
    __builtin_prefetch(c->walk_fields());
  }
  for (size_t i = 0;; ++i) {
    // Chosen anew at each step, as the list may be saved midway. With a, b, c, if a takes b out,
    // the walk goes on over the saved three and c is not skipped; a child added meanwhile waits
    // for the next update.
    const std::vector<ObjectPtr>& list = walk.taken ? walk.saved : children;
    if (i >= list.size()) break;
    ZView* v = list[i]->as_view();
    // A hidden child, or a child below a hidden view, is updated just when it or something under
    // it asked to run while hidden.
    if (!v || ((v->hidden || below_hidden) && !v->hidden_updaters())) continue;
    v->update(dt);
  }
  walk_ = outer;
}

// Gives a separate list in child order, so changes to the children do not disturb a loop over it.
// The pointers do not own the views.
std::vector<ZView*> ZView::child_views() const {
  std::vector<ZView*> out;
  out.reserve(children.size());
  for (const auto& c : children)
    if (ZView* v = c->as_view()) out.push_back(v);
  return out;
}

void ZView::draw() {
  if (hidden || destroyed_) return;
  Color entry = g::get_color();
  // Fading multiplies down the tree: at alpha 0.5 inside a parent at 0.5, an entry alpha of 255
  // becomes 127.5 and then 63.75.
  g::set_color(255, 255, 255, entry.a * alpha);
  g::push();
  // The calls act on a point in reverse order: first the anchor is moved to the origin, then the
  // view is rotated and scaled around it. The parent has already translated to pos, so the anchor
  // lands exactly there.
  g::scale(scale.x, scale.y);
  g::rotate(-r);
  g::translate(-anchor.x, -anchor.y);
  if (clip) {
    // Marks the area of clip_fn, or the view's rectangle, in the stencil; the test set next lets
    // drawing through just where it was marked.
    g::stencil([this] {
      if (clip_fn)
        clip_fn();
      else
        g::rectangle(platform::DrawMode::fill, 0, 0, size.x, size.y);
    });
    g::set_stencil_test(platform::CompareMode::greater, 0);
  }
  _draw_self();
  g::push();
  // Scrolling moves the children alone; the view's own background and image stay in place.
  g::translate(0, scroll_origin_y);
  _draw_children();
  g::pop();
  // Clipping does not nest: an inner clipped view ends all clipping when it is done.
  if (clip) g::set_stencil_test();
  // Drawn after clipping has ended, since the outline starts one unit outside the view and would
  // otherwise be cut off.
  if (focused_) {
    if (draw_focus) draw_focus(*this);
    if (colors.focused_outline) {
      g::set_color(*colors.focused_outline);
      g::rectangle(platform::DrawMode::line, -1, -1, size.x + 1, size.y + 1);
    }
  }
  g::pop();
  g::set_color(entry);
}

void ZView::draw_background() {
  // The fade handed down by draw as a factor from 0 to 1: with an incoming alpha of 127.5, a
  // background alpha of 200 is drawn as 100.
  double f = g::get_color().a / 255;
  if (!colors.background) return;
  const Color& bg = *colors.background;
  g::set_color(bg.r, bg.g, bg.b, bg.a * f);
  if (!shape.is_table()) {
    g::rectangle(platform::DrawMode::fill, 0, 0, size.x, size.y);
    return;
  }
  const Value& args = shape["args"];
  std::string name = shape["name"].string_or("");
  auto mode = args[1] == Value("line") ? platform::DrawMode::line : platform::DrawMode::fill;
  std::vector<double> nums;
  // The first argument is the mode and numbers follow; one that is not a number counts as 0, so
  // the rest keep their places. {"fill", 0, 0, 100, 40} fills a 100 by 40 rectangle.
  for (int i = 2; i <= args.length(); ++i) nums.push_back(args[i].number_or(0));
  if (name == "rectangle" && nums.size() >= 4) {
    g::rectangle(mode, nums[0], nums[1], nums[2], nums[3], nums.size() > 4 ? nums[4] : 0,
                 nums.size() > 5 ? nums[5] : -1, nums.size() > 6 ? int(nums[6]) : 0);
  } else if (name == "polygon" && nums.size() >= 6) {
    g::polygon(mode, nums);
  } else if (!reported_shape_) {
    // Reported once for each view, as this runs at every draw and would otherwise fill the log.
    reported_shape_ = true;
    log().error("shape %s of view %s cannot be drawn", name, id);
  }
}

void ZView::draw_image() {
  double f = g::get_color().a / 255;
  if (colors.tint)
    g::set_color(colors.tint->r, colors.tint->g, colors.tint->b, colors.tint->a * f);
  else
    g::set_color(255, 255, 255, 255 * f);
  if (animation) {
    // An animated view picks its frame anew at every draw from its clock, replacing whatever image
    // was set before.
    auto shown = animation_frame(*animation, ts, loop, fps);
    if (!shown) {
      frame = nullptr;
      image = nullptr;
    } else {
      frame = image_db.s(shown->first, true);
      auto img = frame ? image_db.i(frame->atlas, true) : std::nullopt;
      image = img ? img->image : nullptr;
      // Set when the last frame is reached. That frame is still drawn this time, and from the next
      // draw on the view is skipped.
      if (animation->hide_at_end && shown->second >= 1) hidden = true;
    }
  } else if (frame && !image) {
    // Reads the atlas page that set_image left waiting. If that yields nothing the image stays
    // null, so the next draw asks again.
    auto img = image_db.i(frame->atlas, true);
    image = img ? img->image : nullptr;
  }
  g::push();
  if (image_offset) g::translate(image_offset->x, image_offset->y);
  if (frame && image) {
    double rs = frame->ref_scale * image_scale;
    // The trim offset is scaled by the same factor as the frame, so the piece keeps its place
    // within the untrimmed picture.
    g::draw(*image, frame->quad, frame->trim[0] * rs, frame->trim[1] * rs, 0, rs, rs);
  } else if (image && !frame) {
    // An image without an atlas frame is centred: one 60 wide in a view 100 wide, at scale 1,
    // starts at x 20.
    g::draw(*image, (size.x - image->get_width() * image_scale) / 2,
            (size.y - image->get_height() * image_scale) / 2, 0, image_scale, image_scale);
  }
  if (DEBUG_ZUI_DRAW_FOCUS_NAV && on_keypressed) {
    Point p = focus_nav_offset.value_or(anchor);
    g::set_color(0, 0, 255, 255);
    g::rectangle(platform::DrawMode::fill, p.x - 2, p.y - 2, 4, 4);
  }
  g::pop();
}

void ZView::_draw_self() {
  Color entry = g::get_color();
  draw_background();
  // draw_background may have changed the colour, and draw_image takes its fade from the current
  // alpha; without the reset a translucent background would fade the image too.
  g::set_color(entry);
  draw_image();
  g::set_color(entry);
}

void ZView::_draw_children() {
  std::optional<Rect> cull;
  if (auto cv = clip_view.lock()) {
    // Both corners of the clip view are brought into this view's space, so the test below can
    // compare them with the children's positions directly.
    auto [x0, y0] = cv->view_to_view(0, 0, *this);
    auto [x1, y1] = cv->view_to_view(cv->size.x, cv->size.y, *this);
    cull = Rect{{double(x0), double(y0)}, {double(x1), double(y1)}};
  }
  g::push();
  g::translate(padding.x, padding.y);
  for (ZView* c : child_views()) {
    if (cull) {
      const Point &a = cull->pos, &b = cull->size;  // corners
      double l = c->pos.x, t = c->pos.y, rr = c->pos.x + c->size.x, bb = c->pos.y + c->size.y;
      // Skips a child lying wholly outside the clip view. One that just touches an edge is kept:
      // with a lower edge at 100, a child at y 100 is drawn and one at 101 is not.
      if (b.x < l || rr < a.x || b.y < t || bb < a.y) continue;
    }
    g::push();
    g::translate(c->pos.x, c->pos.y);
    c->draw();
    g::pop();
  }
  g::pop();
}

std::optional<std::pair<std::string, int>> ZView::animation_frame(Animation& a, double t,
                                                                  bool looping,
                                                                  std::optional<double> rate) {
  // The view's own rate goes before the record's, and the general default comes last.
  double f = rate ? *rate : a.fps ? *a.fps : ZUI_FPS;
  if (!a.frames) {
    std::vector<int> l = a.pre;
    if (!a.from) a.from = 1;
    if (a.to) {
      // Counts downwards when from is larger: 5 to 3 gives 5, 4, 3. With pre {1}, from 3, to 5 and
      // post {1}, the list is 1, 3, 4, 5, 1.
      int step = *a.from > *a.to ? -1 : 1;
      for (int i = *a.from; step > 0 ? i <= *a.to : i >= *a.to; i += step) l.push_back(i);
    }
    l.insert(l.end(), a.post.begin(), a.post.end());
    // Stored in the record, so the list is built at the first request and later draws index it
    // directly; a list given by the node is used as it is.
    a.frames = std::move(l);
  }
  int n = int(a.frames->size());
  if (n == 0) {
    // A record that yields no frame would divide by zero: it shows nothing.
    if (!a.reported_empty) {
      a.reported_empty = true;
      log().error("animation %s of view %s has no frames", a.prefix, id);
    }
    return std::nullopt;
  }
  // With 30 frames a second and t 0.5, e is 15. Over a list of 10 that is one full run: looping
  // shows entry 5, otherwise the clamp holds entry 10.
  int e = int(std::ceil(t * f));
  int runs = int(std::floor(double(e) / n));
  // The second modulo keeps the looped index within 1 to n when e is 0: with n 10, e - 1 is -1 and
  // the index is 10.
  int idx = looping ? (((e - 1) % n) + n) % n + 1 : std::clamp(e, 1, n);
  // The number is padded to four digits, so prefix "run" and entry 5 name the frame "run_0005".
  // The second value is the count of completed runs.
  return std::pair{fmt::sprintf("%s_%04i", a.prefix, (*a.frames)[size_t(idx - 1)]), runs};
}

std::vector<ViewPtr> ZView::hit_all(double x, double y, const std::function<bool(ZView*)>& filter) {
  std::vector<ViewPtr> out;
  collect_hits(x, y, filter, out);
  return out;
}

namespace {

// The views hit at (x, y) in the view's space that the filter accepts, each child's subtree
// front to back before its parent, given to `take` until it returns true (then true).
template <class Take>
bool walk_hits(ZView& v, double x, double y, const std::function<bool(ZView*)>& filter,
               Take& take) {
  // A disabled view shuts its whole subtree off from hits.
  if (v.is_disabled()) return false;
  if (v.clip && (x < 0 || x > v.size.x || y < 0 || y > v.size.y)) return false;
  // Walks the children backwards, since the last one drawn lies on top and must be asked first.
  for (auto it = v.children.rbegin(); it != v.children.rend(); ++it) {
    ZView* c = (*it)->as_view();
    if (!c || c->hidden || c->is_disabled()) continue;
    // Undoes what draw does to the child: with pos 100, scale 2 and anchor 10, the parent's x 120
    // becomes (120 - 100) / 2 + 10 = 20. The y also loses the scroll that draw adds for children.
    const double cx = (x - c->pos.x) / c->scale.x + c->anchor.x;
    const double cy = (y - c->pos.y - v.scroll_origin_y) / c->scale.y + c->anchor.y;
    if (walk_hits(*c, cx, cy, filter, take)) return true;
  }
  // Hidden children were skipped above, so this concerns just the view the walk started from: it
  // cannot be hit itself, though its children can.
  if (v.hidden) return false;
  bool inside;
  // A hit rectangle replaces the view's size entirely and may be larger or smaller. Edges count as
  // inside in both cases.
  if (v.hit_rect)
    inside = x >= v.hit_rect->pos.x && x <= v.hit_rect->pos.x + v.hit_rect->size.x &&
             y >= v.hit_rect->pos.y && y <= v.hit_rect->pos.y + v.hit_rect->size.y;
  else
    inside = x >= 0 && x <= v.size.x && y >= 0 && y <= v.size.y;
  return inside && (!filter || filter(&v)) && take(v);
}

}  // namespace

void ZView::collect_hits(double x, double y, const std::function<bool(ZView*)>& filter,
                         std::vector<ViewPtr>& out) {
  auto take = [&out](ZView& v) {
    // Returning false keeps the walk going, so every accepted view is gathered. A hit view must be
    // owned by a shared pointer.
    out.push_back(std::static_pointer_cast<ZView>(v.shared_from_this()));
    return false;
  };
  walk_hits(*this, x, y, filter, take);
}

// The list's first without listing the others: the window asks it every frame for the hover.
ViewPtr ZView::hit_topmost(double x, double y, const std::function<bool(ZView*)>& filter) {
  ZView* hit = nullptr;
  auto take = [&hit](ZView& v) {
    hit = &v;
    return true;
  };
  walk_hits(*this, x, y, filter, take);
  return hit ? std::static_pointer_cast<ZView>(hit->shared_from_this()) : nullptr;
}

std::pair<int, int> ZView::screen_to_view(double x, double y) const {
  // The conversion has to start at the root, so the chain of parents is gathered first and then
  // walked backwards.
  std::vector<const ZView*> chain;
  for (const ZView* v = this; v; v = v->parent_view()) chain.push_back(v);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const ZView* v = *it;
    x = (x - v->pos.x) / v->scale.x + v->anchor.x;
    y = (y - v->pos.y) / v->scale.y + v->anchor.y;
  }
  // Rounded once at the end; rounding at each level would let the errors add up.
  return {round_half_up(x), round_half_up(y)};
}

std::pair<int, int> ZView::view_to_screen(double x, double y) const {
  for (const ZView* v = this; v; v = v->parent_view()) {
    // The reverse of the step in screen_to_view, from this view up to the root: x 15 with anchor
    // 10, scale 2 and pos 50 gives 60.
    x = (x - v->anchor.x) * v->scale.x + v->pos.x;
    y = (y - v->anchor.y) * v->scale.y + v->pos.y;
  }
  return {round_half_up(x), round_half_up(y)};
}

std::pair<int, int> ZView::view_to_view(double x, double y, const ZView& dest) const {
  // The path leads through whole screen coordinates, so fractions are lost there before the second
  // conversion rounds again.
  auto [sx, sy] = view_to_screen(x, y);
  return dest.screen_to_view(sx, sy);
}

// Gives the nearest window upwards, the view itself included, or null when the view is not
// attached to one; focus and defocus then do nothing.
ZWindow* ZView::get_window() {
  for (ZView* v = this; v; v = v->parent_view())
    if (ZWindow* w = v->as_window()) return w;
  return nullptr;
}

// Searches this view first and then depth first in child order, so of several views with the same
// id the first one met is returned.
ZView* ZView::get_child_by_id(const std::string& want) {
  if (id == want) return this;
  for (const auto& c : children)
    if (ZView* v = c->as_view())
      if (ZView* f = v->get_child_by_id(want)) return f;
  return nullptr;
}

void ZView::disable(std::optional<bool> tint, std::optional<Color> color) {
  disabled_ = true;
  // An absent argument means yes; only an explicit false disables the view without changing its
  // look.
  if (!tint || *tint) apply_disabled_tint(color);
}

void ZView::enable(std::optional<bool> untint) {
  // Cleared before the tint is removed, because remove_disabled_tint leaves the tint of a view
  // that is still disabled.
  disabled_ = false;
  if (!untint || *untint) remove_disabled_tint();
}

void ZView::focus() {
  if (ZWindow* w = get_window()) w->focus_view(std::static_pointer_cast<ZView>(shared_from_this()));
}

void ZView::defocus() {
  if (ZWindow* w = get_window()) w->focus_view(nullptr);
}

void ZView::apply_disabled_tint(std::optional<Color> color) {
  // Replaces a tint the view already had. With no colour passed, each view below uses its own
  // disabled colour, not this one's.
  colors.tint = color ? *color : disabled_tint_color;
  for (ZView* c : child_views()) c->apply_disabled_tint(color);
}

void ZView::remove_disabled_tint() {
  // A child that was disabled on its own keeps its tint when a parent is enabled; the walk still
  // goes on to the views under it.
  if (!disabled_) colors.tint.reset();
  for (ZView* c : child_views()) c->remove_disabled_tint();
}

Rect ZView::get_bounds() const {
  if (ignore_bounds) return Rect{};
  double x0 = 0, y0 = 0, x1 = size.x, y1 = size.y;
  for (ZView* c : child_views()) {
    // Skipped before merging: the empty rectangle such a child returns would otherwise count as a
    // point at the origin.
    if (c->ignore_bounds) continue;
    // A child's bounds come back in this view's space, so they merge directly. A 100 by 50 view
    // with a 20 by 20 child at (-10, 0) spans x from -10 to 100, a width of 110.
    Rect b = c->get_bounds();
    x0 = std::min(x0, b.pos.x);
    y0 = std::min(y0, b.pos.y);
    x1 = std::max(x1, b.pos.x + b.size.x);
    y1 = std::max(y1, b.pos.y + b.size.y);
  }
  Rect out{{x0, y0}, {(x1 - x0) * scale.x, (y1 - y0) * scale.y}};
  if (const ZView* p = parent_view()) {
    auto [px, py] = view_to_view(x0, y0, *p);
    // Converts the corner to the parent's space, as the parent's own merge expects. A view without
    // a parent keeps its own coordinates.
    out.pos = {double(px), double(py)};
  }
  return out;
}

// --- ZImageView ------------------------------------------------------------------------------

void ZImageView::initialize(const InitArgs& args) {
  ZView::initialize(args);
  // Pointer events pass through image views unless the node says otherwise.
  const Value& n = node();
  // Tests for nil, so a false written in the node is kept. This follows the base initializer,
  // which has already applied the node's values.
  if (n["propagate_on_up"].is_nil()) propagate_on_up = true;
  if (n["propagate_on_down"].is_nil()) propagate_on_down = true;
  if (n["propagate_on_click"].is_nil()) propagate_on_click = true;
}

// --- ZLabel ----------------------------------------------------------------------------------

void ZLabel::initialize(const InitArgs& args) {
  ZImageView::initialize(args);
  // The default comes after the node has been read, so a colour given there is kept.
  if (!colors.text) colors.text = Color{0, 0, 0, 255};
}

bool ZLabel::set_field(const std::string& key, const Value& v) {
  if (key == "text") {
    text = v.is_string() ? v.as_string() : zcore::tostring(v);
    return true;
  }
  if (key == "text_offset") {
    if (v.is_table()) merge_point(text_offset, v);
    return v.is_table();
  }
  if (key == "text_size") {
    if (!v.is_table()) return false;
    // The first text size starts from the view's size, so a node giving just x keeps the height
    // the view has at that moment.
    if (!own_text_size) own_text_size = size;
    merge_point(*own_text_size, v);
    return true;
  }
  if (key == "text_align") {
    if (v.is_string()) text_align = v.as_string();
    return v.is_string();
  }
  if (key == "line_height") {
    if (v.is_number()) line_height = v.as_number();
    return v.is_number();
  }
  if (key == "font_name") {
    if (v.is_string()) font_name = v.as_string();
    return v.is_string();
  }
  if (key == "font_size") {
    if (v.is_number()) font_size = v.as_number();
    return v.is_number();
  }
  return ZImageView::set_field(key, v);
}

Value ZLabel::get_field(const std::string& key) const {
  if (key == "text") return text;
  if (key == "text_offset") return point_value(text_offset);
  if (key == "text_size") return own_text_size ? point_value(*own_text_size) : point_value(size);
  if (key == "text_align") return text_align;
  if (key == "line_height") return line_height;
  if (key == "font_name") return font_name ? Value(*font_name) : Value();
  if (key == "font_size") return font_size ? Value(*font_size) : Value();
  return ZImageView::get_field(key);
}

void ZLabel::_load_font() {
  auto want = std::pair{font_name, font_size};
  if (loaded_for_ && *loaded_for_ == want) return;
  // Recorded before loading, so a font that cannot be loaded is not requested again at every draw,
  // but just when the name or size changes.
  loaded_for_ = want;
  font.reset();
  framework_font_ = nullptr;
  // Both name and size are needed; with one missing the label uses the framework's current font
  // and a neutral adjustment.
  if (font_name && font_size) {
    font = font_db.f(*font_name, *font_size);
    font_adj = font_db.f_adj(*font_name, *font_size);
  } else {
    log().debug("Font not specified for %s", id);
    framework_font_ = g::get_font();
    font_adj = FontAdjust{{"size", 1}};
  }
}

platform::FontPtr ZLabel::current_font() const {
  // The font asked for comes first, then the fallback kept by _load_font, and finally whatever
  // font is current.
  if (font && font->font) return font->font;
  return framework_font_ ? framework_font_ : g::get_font();
}

ZLabel::WrapLines ZLabel::get_wrap_lines() {
  // The font must be up to date before wrapping, since line breaks depend on its glyph widths.
  // Without a font the result stays at its defaults.
  _load_font();
  WrapLines w;
  platform::FontPtr f = current_font();
  if (!f) return w;
  auto [width, lines] = f->get_wrap(text, text_size().x);
  w.width = width;
  w.count = int(lines.size());
  w.lines = std::move(lines);
  return w;
}

void ZLabel::_draw_self() {
  Color entry = g::get_color();
  ZView::_draw_self();
  _load_font();
  platform::FontPtr f = current_font();
  if (!f) return;
  // Line height is a setting of the font object, which other labels may use with another value, so
  // it is set at every draw.
  f->set_line_height(line_height);
  if (colors.text) {
    Color c = *colors.text;
    if (colors.tint) {
      // The tint scales each part of the text colour: a red of 200 under a tint red of 127.5
      // becomes 100.
      c.r *= colors.tint->r / 255;
      c.g *= colors.tint->g / 255;
      c.b *= colors.tint->b / 255;
      c.a *= colors.tint->a / 255;
    }
    c.a *= alpha * entry.a / 255;
    g::set_color(c);
  }
  // A vertical correction belonging to the font, 0 when it has none.
  double top = font_adj.count("top") ? font_adj.at("top") : 0;
  g::printf(*f, text, text_offset.x, text_offset.y + top, text_size().x,
            platform::align_mode_from_name(text_align));
  g::set_color(entry);
}

// --- ZButton ---------------------------------------------------------------------------------

void ZButton::initialize(const InitArgs& args) {
  ZLabel::initialize(args);
  // Buttons swallow pointer events whatever the node says.
  propagate_on_up = propagate_on_down = propagate_on_click = false;
  propagate_on_touch_down = propagate_on_touch_up = propagate_on_touch_move = false;
}

// --- ZImageButton ----------------------------------------------------------------------------

struct ZImageButton::Builtin {
  // The built-in handlers are objects of one named type holding their button, so that relink can
  // recognize them inside a copied slot and turn them to the copy; a lambda could not be
  // recognized.
  enum Kind { ENTER, EXIT, DOWN, UP, FOCUS, DEFOCUS, KEY };
  ZImageButton* self;
  Kind kind;

  // The overloads match the signatures of the different slots. Where two slots share a signature,
  // as enter and exit do, kind tells them apart.
  void operator()(ZView*) const { kind == ENTER ? self->enter() : self->exit(); }
  void operator()() const { kind == FOCUS ? self->enter() : self->exit(); }
  bool operator()(int, double, double, bool) const {
    self->down();
    return false;
  }
  bool operator()(int, double, double, ZView*, bool) const {
    self->up();
    return false;
  }
  bool operator()(const std::string& key, bool) const {
    // The return key acts as a click at (0, 0). Other keys, and keys on a disabled button, give
    // false; an enabled button gives true even without a click handler.
    if (key != "return" || self->disabled_) return false;
    if (self->on_click) self->on_click(0, 0, 0, false, false);
    return true;
  }
};

namespace {

// A copied slot that still holds a built-in handler of the original now serves the copy.
template <class Slot, class B>
void rebind(Slot& slot, const CloneMap& map) {
  // A handler that a caller put in place of the built-in one is of another type, so target gives
  // null and the handler is left alone.
  if (B* b = slot.template target<B>()) {
    auto it = map.find(b->self);
    // The cast holds because copy_tree accepts a copy only when its type equals the original's.
    if (it != map.end()) b->self = static_cast<decltype(b->self)>(it->second);
  }
}

}  // namespace

void ZImageButton::initialize(const InitArgs& args) {
  default_image_name = string_arg(args, "default_image_name");
  hover_image_name = string_arg(args, "hover_image_name");
  click_image_name = string_arg(args, "click_image_name");
  disable_image_name = string_arg(args, "disable_image_name");
  // Missing names fall back in order: with just a default "a", hover and click are "a" too; with a
  // hover "b", click becomes "b". The disabled image has no fallback, since a tint is used in its
  // place.
  if (!hover_image_name) hover_image_name = default_image_name;
  if (!click_image_name) click_image_name = hover_image_name;
  // Just the image name is passed on, so the button first takes its image's size and a size in the
  // node then changes it.
  InitArgs base;
  if (default_image_name) base["image_name"] = *default_image_name;
  ZButton::initialize(base);
  on_enter = Builtin{this, Builtin::ENTER};
  on_exit = Builtin{this, Builtin::EXIT};
  on_down = Builtin{this, Builtin::DOWN};
  on_up = Builtin{this, Builtin::UP};
  on_focus = Builtin{this, Builtin::FOCUS};
  on_defocus = Builtin{this, Builtin::DEFOCUS};
  on_keypressed = Builtin{this, Builtin::KEY};
}

void ZImageButton::relink(const CloneMap& map) {
  // The base turns its links first. The slots below were copied with handlers that still serve the
  // original, so without rebinding, hovering over the copy would change the original's picture.
  ZButton::relink(map);
  rebind<decltype(on_enter), Builtin>(on_enter, map);
  rebind<decltype(on_exit), Builtin>(on_exit, map);
  rebind<decltype(on_down), Builtin>(on_down, map);
  rebind<decltype(on_up), Builtin>(on_up, map);
  rebind<decltype(on_focus), Builtin>(on_focus, map);
  rebind<decltype(on_defocus), Builtin>(on_defocus, map);
  rebind<decltype(on_keypressed), Builtin>(on_keypressed, map);
}

bool ZImageButton::set_field(const std::string& key, const Value& v) {
  // The image names act through the initializer's arguments.
  if (key == "default_image_name" || key == "hover_image_name" || key == "click_image_name" ||
      key == "disable_image_name")
    return true;
  return ZButton::set_field(key, v);
}

Value ZImageButton::get_field(const std::string& key) const {
  auto opt = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
  if (key == "default_image_name") return opt(default_image_name);
  if (key == "hover_image_name") return opt(hover_image_name);
  if (key == "click_image_name") return opt(click_image_name);
  if (key == "disable_image_name") return opt(disable_image_name);
  return ZButton::get_field(key);
}

void ZImageButton::enter() {
  // A disabled button keeps its picture whatever the pointer does. Setting an image by name also
  // sets the size, so the button's size follows the picture shown.
  if (!disabled_ && hover_image_name) set_image(hover_image_name);
}
void ZImageButton::exit() {
  if (!disabled_ && default_image_name) set_image(default_image_name);
}
void ZImageButton::down() {
  if (!disabled_ && click_image_name) set_image(click_image_name);
}
void ZImageButton::up() {
  // Goes back to the hover picture, not the default one; the default returns with exit.
  if (!disabled_ && hover_image_name) set_image(hover_image_name);
}

void ZImageButton::apply_disabled_tint(std::optional<Color> color) {
  // With a picture for the disabled state no tint is applied, neither here nor on the children.
  if (disable_image_name) {
    set_image(disable_image_name);
    return;
  }
  // Back to the default picture first, so that a hover or pressed picture is not the one left on
  // show under the tint.
  if (default_image_name) set_image(default_image_name);
  ZButton::apply_disabled_tint(color);
}

void ZImageButton::remove_disabled_tint() {
  // Mirrors apply_disabled_tint: where a picture was swapped in, the default one returns and no
  // tint has to be cleared.
  if (disable_image_name) {
    if (default_image_name) set_image(default_image_name);
    return;
  }
  ZButton::remove_disabled_tint();
}

}  // namespace zframe::zui
