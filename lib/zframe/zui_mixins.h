// zframe::zui mixins: behaviour that any view class can take on, as class templates over the
// class they extend.
//
//   using ZInertialView = ZMDragInertia<ZView>;          // dragged, it glides on when let go
//   using GlowLabel = ZMShaderDraw<SomeLabel>;             // drawn once through a shader chain
//   using Themed = ZMOverrides<ZView>;                     // named sets of field values
//
// Each mixin has an `included(ClassInfo&)` step that adds its serialised keys to the registry
// entry of the class that includes it; the registration calls it once.
//
// Also here: OwnHandler, the handler slot a class fills with one of its own methods (a clone
// finds it and binds it to the copy), and Showable, the views that show and hide themselves
// with an animation of their own (pop-ups, balloons). Main loop only.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/zcore/dump.h"
#include "lib/zcore/value.h"
#include "lib/zframe/shader_db.h"
#include "lib/zframe/zui.h"
#include "lib/zframe/zui_window.h"
#include "platform/graphics.h"

namespace zframe::zui {

// A handler slot bound to a method of its view. Slots are copied with a clone as they are;
// `rebind` makes a copied one serve the copy.
template <class Self, auto Method>
struct OwnHandler {
  Self* self;
  template <class... A>
  auto operator()(A&&... a) const {
    return (self->*Method)(std::forward<A>(a)...);
  }
  template <class Slot>
  static void rebind(Slot& slot, const CloneMap& map) {
    if (auto* h = slot.template target<OwnHandler>()) {
      auto it = map.find(h->self);
      if (it != map.end()) h->self = static_cast<Self*>(it->second);
    }
  }
};

// Views whose appearance is their own animation (pop-ups, balloons): commands that show or
// hide a view go through these, other views just change `hidden`.
class Showable {
 public:
  virtual ~Showable() = default;
  virtual void show() = 0;
  virtual void hide() = 0;
};

// A point kept inside drag limits (a rectangle whose size may be negative), as the window keeps
// a dragged view.
inline Point clamp_into(Point p, const Rect& limits) {
  auto clamp = [](double v, double a, double b) {
    return std::clamp(v, std::min(a, a + b), std::max(a, a + b));
  };
  return {clamp(p.x, limits.pos.x, limits.size.x), clamp(p.y, limits.pos.y, limits.size.y)};
}

// --- ZMDragInertia ----------------------------------------------------------------------------

// A view that the window drags glides on after the drop, slowing by `inertia_damping` each
// frame. While the button is down the view samples its own movement (which the window makes);
// the drop starts the glide at the mean of the last three samples when that exceeds one unit a
// second along either axis. The glide ends once a frame moves the view less than one unit along
// both axes, or when `drag_limits` hold it.
template <class Base>
class ZMDragInertia : public Base {
 public:
  Point velocity;
  Point samples[3];
  int sample_idx = 1;  // 1 to 3; the first sample goes to 2
  Point last_pos;
  bool finished = false;
  double inertia_damping = 0.9;

  static void included(ClassInfo& c) { c.serialize_keys.push_back("inertia_damping"); }

  void initialize(const InitArgs& args) override {
    Base::initialize(args);
    velocity = {};
    for (Point& s : samples) s = {};
    sample_idx = 1;
    last_pos = {};
    finished = false;
    // After the base: a template node cannot change them.
    this->can_drag = true;
    inertia_damping = 0.9;
    wrapped_down_ = std::move(this->on_down);
    wrapped_dropped_ = std::move(this->on_dropped);
    this->on_down = Down{this};
    this->on_dropped = Dropped{this};
  }

  // Frame time: the base's update, then sampling while the button is down, else the glide.
  void update(double dt) override {
    Base::update(dt);
    if (this->hidden || this->is_destroyed()) return;
    if (button_down()) {
      sample_idx = sample_idx % 3 + 1;
      if (dt > 0) samples[sample_idx - 1] = (this->pos - last_pos) / dt;
      last_pos = this->pos;
      return;
    }
    if (finished) return;
    Point before = this->pos;
    this->pos = this->pos + velocity * dt;
    velocity = velocity * inertia_damping;
    if (this->drag_limits) this->pos = clamp_into(this->pos, *this->drag_limits);
    if (std::fabs(this->pos.x - before.x) < 1 && std::fabs(this->pos.y - before.y) < 1)
      finished = true;
  }

  // The press: the wrapped handler, then the glide stops where the view is.
  bool zmdi_on_down(int button, double x, double y, bool istouch) {
    if (wrapped_down_) wrapped_down_(button, x, y, istouch);
    for (Point& s : samples) s = {};
    velocity = {};
    last_pos = this->pos;
    return false;
  }

  // The drop: the wrapped handler, then the glide at the mean sampled speed.
  void zmdi_on_dropped(bool istouch) {
    if (wrapped_dropped_) wrapped_dropped_(istouch);
    if (!(inertia_damping > 0)) return;
    Point mean = (samples[0] + samples[1] + samples[2]) / 3;
    if (std::fabs(mean.x) > 1 || std::fabs(mean.y) > 1) {
      velocity = mean;
      finished = false;
    }
  }

 protected:
  using Down = OwnHandler<ZMDragInertia, &ZMDragInertia::zmdi_on_down>;
  using Dropped = OwnHandler<ZMDragInertia, &ZMDragInertia::zmdi_on_dropped>;

  bool set_field(const std::string& key, const Value& v) override {
    if (key == "inertia_damping") {
      if (v.is_number()) inertia_damping = v.as_number();
      return v.is_number();
    }
    return Base::set_field(key, v);
  }
  Value get_field(const std::string& key) const override {
    if (key == "inertia_damping") return inertia_damping;
    return Base::get_field(key);
  }
  void relink(const CloneMap& map) override {
    // The wrapped handlers go back into their slots while the base rebinds its own; a slot
    // that a screen filled with a handler of its own keeps it.
    bool down = this->on_down.template target<Down>() != nullptr;
    bool dropped = this->on_dropped.template target<Dropped>() != nullptr;
    if (down) this->on_down = std::move(wrapped_down_);
    if (dropped) this->on_dropped = std::move(wrapped_dropped_);
    Base::relink(map);
    if (down) {
      wrapped_down_ = std::move(this->on_down);
      this->on_down = Down{this};
    }
    if (dropped) {
      wrapped_dropped_ = std::move(this->on_dropped);
      this->on_dropped = Dropped{this};
    }
  }

 private:
  bool button_down() {
    ZWindow* w = this->get_window();
    return w && w->pointer().down;
  }
  decltype(ZView::on_down) wrapped_down_;
  decltype(ZView::on_dropped) wrapped_dropped_;
};

// --- ZMShaderDraw -----------------------------------------------------------------------------

// A view drawn once into an off-screen canvas and then through a chain of shaders, each pass
// into a canvas of its own; every frame after that draws only the last canvas, in the current
// colour (so alpha still applies). A change of `text` renders again; other changes (colours,
// tints) need `redraw`. A shader that the database cannot build is replaced by "p_none".
//
// The canvases are made at the font scale (the view's `_font_scale`, else the `own_font_scale`
// it was made at, else its class's `font_scale`, else 1) with a margin of `shader_margin` view
// units (0.2 times the height when unset) around the view, so glows and outlines have room.
template <class Base>
class ZMShaderDraw : public Base {
 public:
  std::vector<std::string> shaders;
  // A list parallel to `shaders`: each a table of uniform names and values (numbers or number
  // lists); nil or a missing entry sends nothing to that shader.
  Value shader_args;
  std::optional<double> shader_margin;
  std::vector<platform::CanvasPtr> canvases;
  bool canvases_drawn = false;

  static void included(ClassInfo& c) {
    for (const char* k : {"shaders", "shader_args", "shader_margin"}) c.serialize_keys.push_back(k);
  }

  // Everything is made again at the next draw: canvases, their rendering and the font.
  void redraw() {
    canvases.clear();
    canvases_drawn = false;
    if constexpr (requires(Base & b) { b.forget_font(); }) this->forget_font();
  }

  void _draw_self() override { shader_draw(); }

  void shader_draw() {
    namespace g = platform::graphics;
    if constexpr (requires(const Base& b) { b.text; }) {
      if (!last_text_ || *last_text_ != this->text) {
        redraw();
        last_text_ = this->text;
      }
    }
    if (!(this->size.x > 0 && this->size.y > 0)) {
      if (!reported_size_) {
        reported_size_ = true;
        logger().error("shader-drawn view %s needs a size above 0, has %s,%s", this->id,
                       this->size.x, this->size.y);
      }
      return;
    }
    double ss = font_scale();
    int m = int(std::ceil(shader_margin.value_or(0.2 * this->size.y) * ss));
    if (canvases.empty()) {
      int w = int(std::ceil(this->size.x * ss + 2 * m));
      int h = int(std::ceil(this->size.y * ss + 2 * m));
      for (size_t i = 0; i <= shaders.size(); ++i) {
        std::string error;
        auto c = g::new_canvas(w, h, 0, &error);
        if (!c) {
          logger().error("no canvas for shader-drawn view %s: %s", this->id, error);
          canvases.clear();
          return;
        }
        canvases.push_back(std::move(c));
      }
    }
    if (!canvases_drawn) render(ss, m);
    g::draw(*canvases.back(), -m / ss, -m / ss, 0, 1 / ss, 1 / ss);
  }

 protected:
  bool set_field(const std::string& key, const Value& v) override {
    if (key == "shaders") {
      if (!v.is_table()) return false;
      shaders.clear();
      for (int i = 1; i <= v.length(); ++i)
        if (v[i].is_string()) shaders.push_back(v[i].as_string());
      return true;
    }
    if (key == "shader_args") {
      if (!v.is_table()) return false;
      shader_args = zcore::deep_copy(v);
      return true;
    }
    if (key == "shader_margin") {
      if (v.is_number()) shader_margin = v.as_number();
      return v.is_number();
    }
    return Base::set_field(key, v);
  }
  Value get_field(const std::string& key) const override {
    if (key == "shaders") {
      if (shaders.empty()) return Value();
      Value t = Value::table();
      for (const auto& s : shaders) t.push(s);
      return t;
    }
    if (key == "shader_args") return shader_args;
    if (key == "shader_margin") return shader_margin ? Value(*shader_margin) : Value();
    return Base::get_field(key);
  }
  void relink(const CloneMap& map) override {
    Base::relink(map);
    shader_args = zcore::deep_copy(shader_args);
    // A copy renders into canvases of its own.
    canvases.clear();
    canvases_drawn = false;
  }

  // The wrapped drawing operation: what the view would draw without shaders.
  virtual void shaded_draw_self() { Base::_draw_self(); }

  double font_scale() const {
    if constexpr (requires(const Base& b) {
                    { *b._font_scale } -> std::convertible_to<double>;
                  }) {
      if (this->_font_scale) return *this->_font_scale;
    }
    if constexpr (requires(const Base& b) {
                    { b.own_font_scale } -> std::convertible_to<double>;
                  }) {
      return this->own_font_scale;
    }
    if constexpr (requires {
                    { Base::font_scale } -> std::convertible_to<double>;
                  }) {
      return Base::font_scale;
    }
    return 1;
  }

 private:
  // Renders the view into the first canvas and runs the chain; the caller's drawing state is
  // given back afterwards.
  void render(double ss, int m) {
    namespace g = platform::graphics;
    canvases_drawn = true;
    platform::Color color = g::get_color();
    auto scissor = g::get_scissor();
    auto stencil = g::get_stencil_test();
    auto blend = g::get_blend_mode();
    auto target = g::get_canvas();
    auto shader = g::get_shader();
    g::set_color(255, 255, 255, 255);
    g::set_scissor();
    g::set_stencil_test();
    g::set_canvas(canvases.front());
    g::push();
    g::origin();
    g::clear(clear_color());
    g::translate(m, m);
    g::scale(ss, ss);
    shaded_draw_self();
    g::origin();
    g::set_color(255, 255, 255, 255);
    g::set_blend_mode(platform::BlendMode::alpha, platform::BlendAlphaMode::premultiplied);
    for (size_t i = 0; i < shaders.size(); ++i) {
      g::set_canvas(canvases[i + 1]);
      g::clear(platform::Color{0, 0, 0, 0});
      g::set_shader(shader_for(i, ss, *canvases[i + 1]));
      g::draw(*canvases[i], 0, 0);
      g::set_shader(nullptr);
    }
    g::pop();
    g::set_canvas(target);
    g::set_shader(shader);
    g::set_blend_mode(blend.first, blend.second);
    if (scissor)
      g::set_scissor((*scissor)[0], (*scissor)[1], (*scissor)[2], (*scissor)[3]);
    else
      g::set_scissor();
    if (stencil)
      g::set_stencil_test(stencil->first, stencil->second);
    else
      g::set_stencil_test();
    g::set_color(color);
  }

  // The first canvas starts as the text colour (else the background's) at alpha 0, so that
  // the edges of what is drawn into it blend towards that colour rather than black.
  platform::Color clear_color() const {
    const auto& c = this->colors;
    if (c.text) return {c.text->r, c.text->g, c.text->b, 0};
    if (c.background) return {c.background->r, c.background->g, c.background->b, 0};
    return {0, 0, 0, 0};
  }

  platform::ShaderPtr shader_for(size_t i, double ss, const platform::Canvas& out) {
    platform::ShaderPtr s = zframe::shader_db.get(shaders[i]);
    if (!s) {
      logger().warning("error loading shader:%s falling back to p_none", shaders[i]);
      return zframe::shader_db.get("p_none");
    }
    const Value& pass = shader_args[int(i + 1)];
    if (!pass.is_table()) return s;
    auto send = [&](const std::string& name, const Value& v) {
      if (!s->has_uniform(name)) return;
      if (v.is_number()) {
        s->send(name, v.as_number());
      } else if (v.is_table()) {
        std::vector<float> f;
        for (int k = 1; k <= v.length(); ++k) f.push_back(float(v[k].number_or(0)));
        s->send(name, std::span<const float>(f));
      }
    };
    send("c_ss", ss);
    send("c_size", Value::list({out.get_width(), out.get_height()}));
    pass.as_table()->for_each([&](const Value& k, const Value& v) {
      if (k.is_string()) send(k.as_string(), v);
    });
    return s;
  }

  std::optional<std::string> last_text_;
  bool reported_size_ = false;
};

// --- ZMOverrides ------------------------------------------------------------------------------

// Named sets of field values that a view can take on at once (`apply_override("pressed")`):
// `overrides` maps each name to a table of node keys; a table value is applied key by key over
// the view's table (as a template node is), anything else replaces the field. `overrides.active`
// is the name applied last.
template <class Base>
class ZMOverrides : public Base {
 public:
  Value overrides;

  static void included(ClassInfo& c) { c.serialize_keys.push_back("overrides"); }

  void apply_override(const std::string& name) {
    if (!overrides.is_table()) return;
    const Value& entry = overrides[name.c_str()];
    if (!entry.is_table()) return;
    entry.as_table()->for_each([&](const Value& k, const Value& v) {
      if (k.is_string()) this->set_field(k.as_string(), v);
    });
    overrides.set("active", name);
  }

 protected:
  bool set_field(const std::string& key, const Value& v) override {
    if (key == "overrides") {
      if (!v.is_table()) return false;
      overrides = zcore::deep_copy(v);
      return true;
    }
    return Base::set_field(key, v);
  }
  Value get_field(const std::string& key) const override {
    if (key == "overrides") return overrides;
    return Base::get_field(key);
  }
  void relink(const CloneMap& map) override {
    Base::relink(map);
    overrides = zcore::deep_copy(overrides);
  }
};

}  // namespace zframe::zui
