// The registry of view classes: every class that template nodes may name, with its
// initializer's argument names and its serialised keys. The toolkit's own classes are entered
// with the registry; the game's widget families register theirs through register_class, from
// the one list of view classes the game calls at start-up.
#include "lib/zframe/zui_classes.h"

#include <map>

#include "lib/zframe/zui.h"
#include "lib/zframe/zui_inertial.h"
#include "lib/zframe/zui_list.h"
#include "lib/zframe/zui_table.h"
#include "lib/zframe/zui_video.h"
#include "lib/zframe/zui_window.h"

namespace zframe::zui {

namespace {

// ClassInfo holds plain functions, so this adapter gives a view class T its two: both make a
// shared object of type Make<T>, which still casts to T.
template <class T>
struct Make : T {
  Make() = default;
  explicit Make(const T& o) : T(o) {}
  static ObjectPtr allocate() { return std::make_shared<Make>(); }
  // The cast is unchecked, so the object must really be a T; ClassInfo::copy makes that the
  // caller's duty. T's copy constructor ends in ZObject's, which leaves parent and children
  // behind.
  static ObjectPtr copy(const ZObject& o) {
    return std::make_shared<Make>(static_cast<const T&>(o));
  }
};

std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& registry();

// The toolkit's own classes, entered before the first look-up.
void register_builtins(std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& r) {
  // Entries live on the heap behind unique_ptr, so the returned pointer stays good as the map
  // grows and can serve as the base of later classes. It is taken before the move, which empties
  // p.
  auto add = [&](ClassInfo c) -> const ClassInfo* {
    auto p = std::make_unique<ClassInfo>(std::move(c));
    const ClassInfo* out = p.get();
    r[p->name] = std::move(p);
    return out;
  };
  ClassInfo object;
  object.name = "ZObject";
  object.serialize_keys = {"id"};
  // The factory exists but yields a null handle, so find_class has to refuse this name explicitly;
  // its test for a missing factory would let it through.
  object.allocate = [] { return ObjectPtr(); };
  const ClassInfo* zobject = add(object);

  ClassInfo view;
  view.name = "ZView";
  view.base = zobject;
  view.init_arg_names = {"size"};
  // The base must be set first, because its keys are appended here: the 17 names below, then "id".
  view.append_serialize_keys({"pos", "size", "padding", "anchor", "scale", "r", "hit_rect", "clip",
                              "alpha", "disabled_tint_color", "colors", "image_scale", "image_name",
                              "image_offset", "focus_nav_offset", "focus_nav_dir", "animation"});
  view.allocate = Make<ZView>::allocate;
  view.copy = Make<ZView>::copy;
  const ClassInfo* zview = add(view);

  // Starting from a copy of the base's entry also copies its factory and copier. Both must be
  // replaced, or a ZWindow node would build a plain ZView.
  ClassInfo window = *zview;
  window.name = "ZWindow";
  window.base = zview;
  // This sets the list anew from the base's, so the keys copied with the entry are not doubled:
  // "origin", ZView's 17 names, "id".
  window.append_serialize_keys({"origin"});
  window.allocate = Make<ZWindow>::allocate;
  window.copy = Make<ZWindow>::copy;
  add(window);

  ClassInfo image = *zview;
  image.name = "ZImageView";
  image.base = zview;
  image.init_arg_names = {"image_name", "size"};
  image.allocate = Make<ZImageView>::allocate;
  image.copy = Make<ZImageView>::copy;
  const ClassInfo* zimage = add(image);

  ClassInfo label = *zimage;
  label.name = "ZLabel";
  label.base = zimage;
  label.init_arg_names = {"size", "image_name"};
  label.append_serialize_keys({"text", "text_offset", "text_align", "text_size", "colors",
                               "line_height", "font_name", "font_size"});
  label.allocate = Make<ZLabel>::allocate;
  label.copy = Make<ZLabel>::copy;
  const ClassInfo* zlabel = add(label);

  // Nothing is set for arguments or keys, so ZLabel's copied lists apply: "size" and "image_name"
  // still reach the initializer.
  ClassInfo button = *zlabel;
  button.name = "ZButton";
  button.base = zlabel;
  button.allocate = Make<ZButton>::allocate;
  button.copy = Make<ZButton>::copy;
  const ClassInfo* zbutton = add(button);

  ClassInfo image_button = *zbutton;
  image_button.name = "ZImageButton";
  image_button.base = zbutton;
  // Assignment replaces the copied list: "size" is no longer an initializer argument here, though
  // it remains a serialised key.
  image_button.init_arg_names = {"default_image_name", "hover_image_name", "click_image_name",
                                 "disable_image_name"};
  image_button.append_serialize_keys(
      {"default_image_name", "hover_image_name", "click_image_name", "disable_image_name"});
  image_button.allocate = Make<ZImageButton>::allocate;
  image_button.copy = Make<ZImageButton>::copy;
  add(image_button);

  ClassInfo list = *zview;
  list.name = "ZScrollList";
  list.base = zview;
  list.init_arg_names = {"size"};
  list.append_serialize_keys({"scroll_amount", "scroll_acceleration", "scroller_width",
                              "scroller_margin", "scroller_hidden"});
  list.allocate = Make<ZScrollList>::allocate;
  list.copy = Make<ZScrollList>::copy;
  add(list);

  ClassInfo inertial = *zview;
  inertial.name = "ZInertialView";
  inertial.base = zview;
  // Must run before add, which takes a copy: later changes to the local entry would not reach the
  // registry.
  ZInertialView::included(inertial);
  inertial.allocate = Make<ZInertialView>::allocate;
  inertial.copy = Make<ZInertialView>::copy;
  add(inertial);

  ClassInfo video = *zview;
  video.name = "ZVideoView";
  video.base = zview;
  video.init_arg_names = {"video_name"};
  // Serialised with its file, so that a saved tree opens the same video again.
  video.append_serialize_keys({"video_name"});
  video.allocate = Make<ZVideoView>::allocate;
  video.copy = Make<ZVideoView>::copy;
  add(video);

  ClassInfo table = *zview;
  table.name = "ZTable";
  table.base = zview;
  table.init_arg_names = {"size", "cell_view", "start_view", "end_view"};
  table.append_serialize_keys({"cell_view", "start_view", "end_view"});
  table.allocate = Make<ZTable>::allocate;
  table.copy = Make<ZTable>::copy;
  add(table);
}

std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& registry() {
  // Built on first use and never freed, so klass pointers stay valid even while static objects are
  // destroyed at exit. The map is passed to register_builtins because calling registry() during
  // this initialisation would re-enter it, which is undefined.
  static auto* r = [] {
    auto* m = new std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>();
    register_builtins(*m);
    return m;
  }();
  return *r;
}

}  // namespace

const ClassInfo* find_class(const std::string& name) {
  auto& r = registry();
  auto it = r.find(name);
  // ZObject is the root of the tree, not a class a node can name.
  if (it == r.end() || !it->second->allocate || name == "ZObject") return nullptr;
  return it->second.get();
}

std::vector<std::string> class_names() {
  std::vector<std::string> out;
  // Names come out in the map's sorted order, and find_class drops ZObject and entries without a
  // factory.
  for (const auto& [name, info] : registry())
    if (find_class(name)) out.push_back(name);
  return out;
}

const ClassInfo* register_class(ClassInfo info) {
  auto& r = registry();
  // For a new name this inserts a null pointer, which is how the two cases below are told apart.
  // The name is read before info is moved from.
  auto& slot = r[info.name];
  if (slot)
    *slot = std::move(info);
  else
    slot = std::make_unique<ClassInfo>(std::move(info));
  // Replacing assigns into the existing object, so the address is unchanged and klass and base
  // pointers see the new contents. Lists already copied into derived entries do not follow: after
  // ZLabel is replaced, ZButton keeps its old keys.
  return slot.get();
}

}  // namespace zframe::zui
