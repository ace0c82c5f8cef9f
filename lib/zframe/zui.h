// zframe::zui: the view class tree of every screen, the battle HUD and every widget.
//
// ZObject -> ZView -> ZImageView -> ZLabel -> ZButton -> ZImageButton, and ZWindow (a ZView,
// zui_window.h) at the root of each tree. Views are built from template nodes (plain nested
// tables, as the view-template database gives them) through the class registry, which maps a
// class name to its factory, its initializer's argument names and its serialised keys
// (zui_classes.cpp registers every class).
//
// Building a view from a node runs the class's `initialize` chain with the node as its
// construction table: member defaults (and what a class sets before it calls its base's
// `initialize`) are replaced by the node's keys, and what a class sets after its base returns
// replaces them. Known keys go to typed fields; any other key is kept in `props`.
//
// Children are owned by their parent (shared handles, so that timers and handlers can hold a
// view weakly); the parent link is plain. Attaching a view detaches it from its old parent
// first, and a destroyed view leaves its parent's list. Main loop only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "platform/easing.h"
#include "platform/graphics.h"
#include "platform/timer.h"

namespace zframe::zui {

using zcore::Point;
using zcore::Rect;
using zcore::Value;

class ZObject;
class ZView;
class ZWindow;
using ObjectPtr = std::shared_ptr<ZObject>;
using ViewPtr = std::shared_ptr<ZView>;
// While a subtree is cloned: each original object to its copy.
using CloneMap = std::map<const ZObject*, ZObject*>;

// The default frame rate of view animations.
constexpr double ZUI_FPS = 30;
// Mouse buttons as the handlers get them: 1 primary, 2 secondary, and the wheel.
constexpr int BUTTON_WHEEL_UP = -1;
constexpr int BUTTON_WHEEL_DOWN = -2;

// The toolkit's logger ("zui").
zcore::Logger& logger();
// Restarts the id counter (tests: the first object made then gets "99001").
void reset_ids_for_tests(int start = 99000);

// When set, views with a key handler draw their focus point (development aid).
extern bool DEBUG_ZUI_DRAW_FOCUS_NAV;

// The initializer's arguments by name: the node fields the class's `init_arg_names` list
// (absent ones nil), or what code passes when it makes a view directly.
using InitArgs = std::map<std::string, Value, std::less<>>;

struct ClassInfo {
  std::string name;
  const ClassInfo* base = nullptr;
  std::vector<std::string> init_arg_names;
  std::vector<std::string> serialize_keys;
  bool serialize_children = true;
  std::optional<std::vector<std::string>> instance_keys;
  // A new, not yet initialised instance.
  std::function<ObjectPtr()> allocate;
  // A new instance holding a copy of the object's own fields (no parent, no children); the
  // object is of this class. Classes without it cannot be cloned.
  std::function<ObjectPtr(const ZObject&)> copy;

  // Sets serialize_keys to the given names followed by the base's list as it is now.
  void append_serialize_keys(std::vector<std::string> names);
  InitArgs get_init_args(const Value& node) const;
  // A new instance built from the node and its subtree.
  ObjectPtr new_from_table(const Value& node) const;
  // A new instance built from initializer arguments (nothing is copied from a node).
  ObjectPtr create(const InitArgs& args = {}) const;
};

// The class registry. `find_class` gives nullptr for a name it does not hold.
const ClassInfo* find_class(const std::string& name);
// Registers (or replaces) a class; the entry stays valid for the program's life.
const ClassInfo* register_class(ClassInfo info);

// Builds a view tree from a node by its `class`; nullptr (logged) when the class is unknown.
ObjectPtr build(const Value& node);
template <class T>
std::shared_ptr<T> build_as(const Value& node) {
  return std::dynamic_pointer_cast<T>(build(node));
}

class ZObject : public std::enable_shared_from_this<ZObject> {
 public:
  virtual ~ZObject();
  ZObject& operator=(const ZObject&) = delete;

  std::string id;
  ZObject* parent = nullptr;
  std::vector<ObjectPtr> children;
  // Node keys that no typed field takes (free keys that a class's own code reads).
  Value props = Value::table();
  // The class this object was made as (the registry's entry).
  const ClassInfo* klass = nullptr;

  // This object as a view, or nullptr: what every walk of a view tree asks of each child, every
  // frame (a flag, not a virtual call).
  ZView* as_view();

  virtual void initialize(const InitArgs& args);
  virtual void deserialize();
  virtual Value serialize(bool doing_template = false) const;

  void add_child(const ObjectPtr& c, std::optional<int> idx = std::nullopt);
  void remove_child(ZObject* c);
  void remove_children();
  void remove_from_parent();
  bool is_child_of(const ZObject* ancestor) const;
  // Position from 1 in the parent's list; nullopt for a root.
  std::optional<int> get_order() const;
  void order_to_front();
  void order_to_back();
  void order_above(const ZObject* c);
  void order_below(const ZObject* c);
  std::vector<ZObject*> flatten(const std::function<bool(ZObject*)>& filter = nullptr,
                                const std::function<bool(ZObject*)>& trim_filter = nullptr);
  // A deep copy of the object and its subtree: the same class, the fields copied (tables
  // deeply), no parent, and a clone of each child, owned by the clone. Links between views
  // of the subtree (clip views, focus overrides, a window's pointer state) point at the copies;
  // links outside it stay. Handlers are copied as they are, so one that captures a view still
  // acts on that view; the built-in handlers of a class follow the copy. nullptr (logged) when
  // the class cannot be cloned; a child that cannot is left out (logged).
  ObjectPtr clone() const;

  // The construction table while the object is being built from a node, else nil.
  const Value& node() const { return node_; }
  const std::string& class_name() const;
  // The objects of this subtree (itself included) whose update runs while they or an ancestor
  // are hidden; a hidden view with none below it is not updated.
  int hidden_updaters() const { return hidden_updaters_; }
  // Where the fields that the walks of the tree read of each object begin (a walk asks the
  // memory for every child's before it takes the first).
  const void* walk_fields() const { return &hidden_updaters_; }

 protected:
  ZObject() = default;
  // The own fields only: no parent, no children, no construction table.
  ZObject(const ZObject& o);
  // Called by a class whose update must run while it is hidden (it shows or removes itself, or
  // runs a timer of its own): its hidden ancestors are then updated too, down to it. False
  // takes it back.
  void update_when_hidden(bool on = true);
  // Before the list of children changes: a walk of the list in progress (ZView::update) goes on
  // over the list as it stood when it began.
  void children_changing();
  struct ChildWalk {
    std::vector<ObjectPtr> saved;
    bool taken = false;
  };
  ChildWalk* walk_ = nullptr;
  // Detaches every child (the list emptied, the counts given back).
  void drop_children();
  // After a clone: turns the copied links to objects of the cloned subtree into links to their
  // copies (`map`: original to copy).
  virtual void relink(const CloneMap& map);
  // A node key onto its field: typed fields take theirs and give true; ZObject's fallback
  // merges the key into `props`.
  virtual bool set_field(const std::string& key, const Value& value);
  // A serialised key's current value (nil when absent).
  virtual Value get_field(const std::string& key) const;

 private:
  friend struct ClassInfo;
  ObjectPtr copy_tree(CloneMap& map) const;
  // Adds n to the count of this object and of its ancestors.
  void add_hidden_updaters(int n);
  friend class ZView;
  Value node_;
  bool updates_when_hidden_ = false;
  int hidden_updaters_ = 0;
  bool is_view_ = false;  // set by ZView's constructor (and kept by a copy)
};

// The views updated since the program started (each ZView::update counts one): what a frame of
// a view tree costs, for tests and benchmarks.
uint64_t views_updated();

// A colour list (r, g, b[, a]) from a table merged over `base`, position by position.
platform::Color color_from(const Value& t, platform::Color base = {0, 0, 0, 255});
Value color_value(const platform::Color& c);

struct Colors {
  std::optional<platform::Color> background, tint, focused_outline, text;
  // Other named colours of subclasses.
  std::map<std::string, platform::Color> other;
};

// A frame animation record.
struct Animation {
  std::string prefix;
  std::optional<int> from, to;
  std::vector<int> pre, post;
  std::optional<std::vector<int>> frames;
  std::optional<double> fps;
  bool hide_at_end = false;
  bool paused = false;
  // A record without a frame is said once.
  bool reported_empty = false;
};

struct NavTarget {
  std::weak_ptr<ZView> view;
  bool none = false;  // the key keeps the focus where it is
};

class ZView : public ZObject {
 public:
  // What every frame's walks of the tree read of each view first (the update's and the hit
  // tests'): next to the object's own fields that they read, so that a view passed over costs
  // one cache line.
  bool hidden = false;

 protected:
  bool disabled_ = false;
  bool destroyed_ = false;

 public:
  double ts = 0;
  ZView() { is_view_ = true; }
  ZView* as_view() { return this; }
  // This view as a window, or nullptr: what the walks up to the window ask at each step, every
  // frame (a cast that fails costs several times the call).
  virtual ZWindow* as_window() { return nullptr; }
  virtual const ZWindow* as_window() const { return nullptr; }

  Point pos, size, padding, anchor;
  Point scale{1, 1};
  double r = 0;
  bool can_drag = false;
  bool clip = false;
  std::weak_ptr<ZView> clip_view;
  double alpha = 1;
  platform::Color disabled_tint_color{150, 150, 150, 255};
  std::optional<Rect> hit_rect;
  double focus_order = 0;
  std::optional<std::string> focus_nav_dir;
  std::optional<Point> focus_nav_offset;
  bool focus_nav_ignore = false;
  std::map<std::string, NavTarget> focus_nav_override;
  bool propagate_on_up = false, propagate_on_down = false, propagate_on_click = false;
  bool propagate_on_drop = true, propagate_on_scroll = true, propagate_on_enter = true,
       propagate_drag = true;
  bool propagate_on_touch_down = true, propagate_on_touch_up = true, propagate_on_touch_move = true;
  double scroll_origin_y = 0;
  Colors colors;
  double image_scale = 1;
  std::optional<Point> image_offset;
  std::optional<Animation> animation;
  bool loop = false;
  std::optional<double> fps;
  bool ignore_bounds = false;
  std::optional<Rect> drag_limits;
  // Background shape: {name = "rectangle" | "polygon", args = {mode, numbers...}}.
  Value shape;
  std::function<void()> clip_fn;
  std::function<void(ZView&)> draw_focus;

  platform::TexturePtr image;
  std::optional<std::string> image_name;
  AtlasFramePtr frame;

  // Handlers (the window's dispatch); a true result lets the event pass on.
  std::function<bool(int button, double x, double y, bool istouch)> on_down, on_scroll;
  std::function<bool(int button, double x, double y, ZView* drag, bool istouch)> on_up;
  std::function<bool(int button, double x, double y, bool istouch, bool moved)> on_click;
  std::function<bool(ZView* drag, bool istouch)> on_drop;
  std::function<void(bool istouch)> on_dropped;
  using TouchFn =
      std::function<bool(int64_t id, double x, double y, double dx, double dy, double pressure)>;
  TouchFn on_touch_down, on_touch_up, on_touch_move;
  std::function<void(ZView*drag)> on_enter, on_exit;
  std::function<void()> on_focus, on_defocus;
  std::function<bool(const std::string& key, bool isrepeat)> on_keypressed;
  std::function<bool(const std::string& key)> on_keyreleased;
  std::function<void(const std::string& text)> on_textinput;

  void initialize(const InitArgs& args) override;
  void deserialize() override;
  // A raw image (texture) or an atlas frame name, and an optional size.
  void set_image(const platform::TexturePtr& raw, std::optional<Point> size = std::nullopt);
  void set_image(const std::optional<std::string>& name, std::optional<Point> size = std::nullopt);
  virtual void destroy();
  bool is_destroyed() const { return destroyed_; }
  // A tween of this view's fields (or of its children's) on the timer. It ends quietly, writing
  // and calling nothing, once the view is destroyed or freed: a removed view is never written.
  platform::TimerHandle tween_on(platform::Timer& timer, double duration,
                                 std::vector<platform::TweenTarget> targets,
                                 platform::Ease ease = platform::Ease(),
                                 std::function<void()> after = {});
  // Frame time: advances the animation clock, then the children that are shown (and the hidden
  // ones with an update that runs while hidden below them), walking the list in place. Below a
  // hidden view only the children leading to such an update are walked; a hidden view's clock
  // stands still.
  virtual void update(double dt);
  virtual void draw();
  virtual void _draw_self();
  virtual void _draw_children();
  // The frame shown at a time offset and the completed runs; nullopt for a record without
  // frames (logged once).
  std::optional<std::pair<std::string, int>> animation_frame(Animation& anim, double time_offset,
                                                             bool loop, std::optional<double> fps);
  std::vector<ViewPtr> hit_all(double x, double y,
                               const std::function<bool(ZView*)>& filter = nullptr);
  ViewPtr hit_topmost(double x, double y, const std::function<bool(ZView*)>& filter = nullptr);
  std::pair<int, int> screen_to_view(double x, double y) const;
  std::pair<int, int> view_to_screen(double x, double y) const;
  std::pair<int, int> view_to_view(double x, double y, const ZView& dest) const;
  ZWindow* get_window();
  ZView* get_child_by_id(const std::string& id);
  ZView* ci(const std::string& id) { return get_child_by_id(id); }
  void disable(std::optional<bool> tint = std::nullopt,
               std::optional<platform::Color> color = std::nullopt);
  void enable(std::optional<bool> untint = std::nullopt);
  bool is_disabled() const { return disabled_; }
  void focus();
  void defocus();
  bool is_focused() const { return focused_; }
  virtual void apply_disabled_tint(std::optional<platform::Color> color = std::nullopt);
  virtual void remove_disabled_tint();
  Rect get_bounds() const;

  // The children that are views, in list order.
  std::vector<ZView*> child_views() const;
  ZView* parent_view() const { return parent ? parent->as_view() : nullptr; }
  // Set by the window while the view has the keyboard focus.
  void set_focused_state(bool f) { focused_ = f; }

 protected:
  bool set_field(const std::string& key, const Value& value) override;
  Value get_field(const std::string& key) const override;
  void relink(const CloneMap& map) override;
  void draw_background();
  void draw_image();

  // hit_all's walk, into one list.
  void collect_hits(double x, double y, const std::function<bool(ZView*)>& filter,
                    std::vector<ViewPtr>& out);

  bool focused_ = false;
  bool reported_shape_ = false;
};

inline ZView* ZObject::as_view() {
  return is_view_ ? static_cast<ZView*>(this) : nullptr;
}

class ZImageView : public ZView {
 public:
  void initialize(const InitArgs& args) override;
};

class ZLabel : public ZImageView {
 public:
  std::string text;
  Point text_offset;
  std::optional<std::string> font_name;
  std::optional<double> font_size;
  std::string text_align = "center";
  double line_height = 1;
  // The text box, when the node gave one; otherwise the view's size is the text box, so size
  // changes also change the wrap width.
  std::optional<Point> own_text_size;
  std::optional<FontRef> font;
  FontAdjust font_adj;

  Point text_size() const { return own_text_size ? *own_text_size : size; }
  void initialize(const InitArgs& args) override;
  void _draw_self() override;
  struct WrapLines {
    double width = 0;
    int count = 0;
    std::vector<std::string> lines;
  };
  WrapLines get_wrap_lines();
  void _load_font();
  // The next draw or measure loads the font again (a changed font scale, a shader redraw).
  virtual void forget_font() { loaded_for_.reset(); }
  // The font the label draws with (the current font when it names none).
  platform::FontPtr current_font() const;

 protected:
  bool set_field(const std::string& key, const Value& value) override;
  Value get_field(const std::string& key) const override;

 private:
  std::optional<std::pair<std::optional<std::string>, std::optional<double>>> loaded_for_;
  platform::FontPtr framework_font_;
};

class ZButton : public ZLabel {
 public:
  bool highlighted = false;
  void initialize(const InitArgs& args) override;
};

class ZImageButton : public ZButton {
 public:
  std::optional<std::string> default_image_name, hover_image_name, click_image_name,
      disable_image_name;

  void initialize(const InitArgs& args) override;
  void apply_disabled_tint(std::optional<platform::Color> color = std::nullopt) override;
  void remove_disabled_tint() override;
  // The built-in state handlers (the slots call them; a screen may replace a slot).
  void enter();
  void exit();
  void down();
  void up();

 protected:
  bool set_field(const std::string& key, const Value& value) override;
  Value get_field(const std::string& key) const override;
  void relink(const CloneMap& map) override;

 private:
  // The built-in handlers: a named function object, so a clone can find them among its
  // copied slots and bind them to itself.
  struct Builtin;
};

// A view link made to follow a clone: the copy of the view when the map holds one.
void relink_view(std::weak_ptr<ZView>& link, const CloneMap& map);

}  // namespace zframe::zui
