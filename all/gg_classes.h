// Entering the game's widget classes into the view class registry, so that templates name
// them. Each family's list registers its classes through `register_like`; the one list of view
// classes (all-phone/view_classes.h) calls every family's list at start-up, bases first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/zframe/zui.h"

namespace gg {

// Enters the styled widgets of the shared code (labels, buttons, panels), the bases of the
// other families' classes.
void register_classes();

// Registers class T under `name` as a subclass of the registered class `base`: the base's
// initializer arguments (or `init_args` when given) and its serialised keys after `keys`.
// Instances cannot be cloned (their handlers are bound to the instance).
template <class T>
const zframe::zui::ClassInfo* register_like(const std::string& name, const std::string& base,
                                            std::vector<std::string> keys = {},
                                            std::vector<std::string> init_args = {},
                                            bool serialize_children = true) {
  const zframe::zui::ClassInfo* b = zframe::zui::find_class(base);
  zframe::zui::ClassInfo c;
  if (b) c = *b;
  c.name = name;
  c.base = b;
  if (!init_args.empty()) c.init_arg_names = std::move(init_args);
  c.append_serialize_keys(std::move(keys));
  c.serialize_children = serialize_children;
  c.instance_keys.reset();
  c.allocate = [] { return std::make_shared<T>(); };
  c.copy = nullptr;
  return zframe::zui::register_class(std::move(c));
}

}  // namespace gg
