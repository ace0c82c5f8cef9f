// The level editor's widgets: a stacking layout, section titles, number and list steppers,
// titled fields for text, numbers, points and flags, buttons with an active look, a list, the
// full-window pointer surface and two live labels. The window template "game_editor_gui" is
// made of them, and the tool panels make property fields for the selected entity at run time.
//
// Value fields share one convention: the owner sets `on_change`; `set_value(v, silent)` stores
// the value, refreshes the look and, unless silent, calls `on_change`. Frame time, main loop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/zframe/zui.h"
#include "lib/zframe/zui_list.h"

namespace game_editor {

class EditorGui;
namespace zui = zframe::zui;

inline constexpr double PROP_OX = 0;
inline constexpr double PROP_W = 180;
inline constexpr double PROP_H = 20;
inline constexpr double PROP_NUM_BTN_W = 18;
inline constexpr double PROP_NUM_SEP = 2;
// The face and size of every label a widget makes for itself.
inline constexpr const char* WIDGET_FONT = "DroidSansMono";
inline constexpr double WIDGET_FONT_SIZE = 12;

// A view of class `cls` of the given size made at run time (nullptr when the class is unknown).
template <class T>
std::shared_ptr<T> make_widget(const char* cls, zcore::Point size, zui::InitArgs args = {}) {
  const zui::ClassInfo* c = zui::find_class(cls);
  if (!c) return nullptr;
  args["size"] = zcore::Value::map({{"x", size.x}, {"y", size.y}});
  auto v = std::dynamic_pointer_cast<T>(c->create(args));
  if (v) v->size = size;
  return v;
}

// Whether a shift key is held (steppers and key moves go by 10).
bool shift_held();

// What the property fields edit (the component reflection's kinds).
enum class PropType { string, number, coords };

// Stacks its children from (0, 0), vertically or horizontally, 6 apart; hidden children keep
// their place. Its size becomes the largest right and bottom edges of the children.
class ZELayout : public zui::ZView {
 public:
  std::string style = "vertical";
  zcore::Point separation{6, 6};
  void initialize(const zui::InitArgs& args) override;
  void update_layout();

 protected:
  bool set_field(const std::string& key, const zcore::Value& v) override;
  zcore::Value get_field(const std::string& key) const override;
};

// A section title, 180 x 30, centred, half a row down.
class ZESep : public zui::ZLabel {
 public:
  void initialize(const zui::InitArgs& args) override;
};

// A stepper's value label with its "+" and "-" buttons; shift multiplies a step by
// `shift_mult`, control by `ctrl_mult` (control wins).
class ZEStepper : public zui::ZView {
 public:
  zui::ZLabel* lv = nullptr;
  zui::ZButton* plus = nullptr;
  zui::ZButton* minus = nullptr;

 protected:
  // Builds the look for `style` ("half" or any other); the buttons call `step_by(+1 / -1)`.
  void build(const std::string& style);
  virtual void step_by(int sign) = 0;
};

class ZENum : public ZEStepper {
 public:
  double value = 0;
  double step = 1;
  double shift_mult = 10;
  double ctrl_mult = 0.1;
  std::function<void(ZENum&)> on_change;

  void initialize(const zui::InitArgs& args) override;
  void set_value(double v, bool silent = false);
  void update(double dt) override;
  // The multiplier of a step with the modifier keys held now.
  double multiplier() const;

 protected:
  void step_by(int sign) override;

 private:
  bool shown_set_ = false;
};

// Steps through a list: none, 1 .. last, none again.
class ZEEnum : public ZEStepper {
 public:
  std::optional<int> index;
  std::vector<zcore::Value> list;
  std::function<void(ZEEnum&)> on_change;

  void initialize(const zui::InitArgs& args) override;
  void set_value(std::optional<int> v, bool silent = false);
  void update(double dt) override;
  zcore::Value get_value() const;

 protected:
  void step_by(int sign) override;
};

// A scroll list always 180 wide (150 high unless given).
class ZEList : public zui::ZScrollList {
 public:
  void initialize(const zui::InitArgs& args) override;
};

// The titled fields: a title row and a value row, 180 x 40.
class ZEField : public zui::ZView {
 public:
  PropType prop_type = PropType::string;
  std::optional<std::string> prop_name;
  zui::ZLabel* lt = nullptr;

 protected:
  void build_title(const zui::InitArgs& args);
  bool set_field(const std::string& key, const zcore::Value& v) override;
};

class ZEProp : public ZEField {
 public:
  std::string value;
  bool editable = false;
  zui::ZLabel* lv = nullptr;
  std::function<void(ZEProp&)> on_change;

  void initialize(const zui::InitArgs& args) override;
  void set_value(const std::string& v, bool silent = false);
};

class ZEPropNum : public ZEField {
 public:
  double value = 0;
  ZENum* lv = nullptr;
  std::function<void(ZEPropNum&)> on_change;

  void initialize(const zui::InitArgs& args) override;
  void set_value(double v, bool silent = false);
  void update(double dt) override;
};

class ZEPropCoords : public ZEField {
 public:
  zcore::Point value;
  ZENum* lv1 = nullptr;
  ZENum* lv2 = nullptr;
  std::function<void(ZEPropCoords&)> on_change;

  void initialize(const zui::InitArgs& args) override;
  void set_value(zcore::Point v, bool silent = false);
  void update(double dt) override;

 private:
  void follow_steppers();
};

// A button of 180 x 20 with an active look; the owner sets `on_click`.
class ZEButton : public zui::ZButton {
 public:
  bool active = false;
  void initialize(const zui::InitArgs& args) override;
  void activate();
  void deactivate();
};

// A flag button: a click negates `value`; shown active with its title while true, else
// inactive with `inactive_title` (or its title).
class ZEPropBool : public ZEButton {
 public:
  zcore::Value value;
  std::string active_title;
  std::optional<std::string> inactive_title;
  std::function<void(ZEPropBool&)> on_change;

  void initialize(const zui::InitArgs& args) override;
  void set_value(const zcore::Value& v, bool silent = false);
  void update(double dt) override;

 private:
  void refresh();
};

// The transparent surface under every panel: it reports clicks, presses, releases and pointer
// moves (in window coordinates) to the tool controller.
class ZEPicker : public zui::ZView {
 public:
  EditorGui* gui = nullptr;
  bool tracking = false;
  void initialize(const zui::InitArgs& args) override;
  // Reads the pointer: a move is reported only when it changed since the last frame.
  void update(double dt) override;

 private:
  std::optional<zcore::Point> last_;
};

// Live labels whose owner fills them every frame (`fill`).
class ZEPointerPos : public zui::ZView {
 public:
  zui::ZLabel* lt = nullptr;
  std::function<void(ZEPointerPos&)> fill;
  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
};

class ZECellInfo : public zui::ZView {
 public:
  zui::ZLabel* lt = nullptr;
  zui::ZLabel* gt = nullptr;
  std::function<void(ZECellInfo&)> fill;
  void initialize(const zui::InitArgs& args) override;
  void update(double dt) override;
};

// Enters the widgets into the view class registry (from the list of view classes).
void register_classes();

}  // namespace game_editor
