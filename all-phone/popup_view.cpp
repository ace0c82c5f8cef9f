#include "all-phone/popup_view.h"

namespace gg {

namespace zui = zframe::zui;
using platform::Color;

namespace {

constexpr double kFadeIn = 0.25, kFadeOut = 0.15;

// A number of a view reached through a weak handle: a tween on the shared timer may outlive
// the view, and then writes nowhere.
template <class F>
platform::TweenTarget view_number(const std::weak_ptr<zui::ZObject>& view, const char* name,
                                  F field, double target) {
  auto get = [view, field]() -> double {
    auto v = view.lock();
    auto* z = v ? v->as_view() : nullptr;
    return z ? *field(*z) : 0;
  };
  auto set = [view, field](double x) {
    auto v = view.lock();
    if (auto* z = v ? v->as_view() : nullptr) *field(*z) = x;
  };
  return platform::TweenTarget(name, get, set, target);
}

}  // namespace

PopUpView::~PopUpView() {
  stop_fades();
}

void PopUpView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  auto it = args.find("size");
  if (it != args.end() && it->second.is_table()) {
    sw = it->second["x"].number_or(0);
    sh = it->second["y"].number_or(0);
  }
  colors.background = Color{0, 0, 0, 80};
  hidden = true;
  // Having both makes the pop-up itself the hover target: nothing under it lights up.
  on_enter = [](zui::ZView*) {};
  on_exit = [](zui::ZView*) {};
}

void PopUpView::destroy() {
  stop_fades();
  ZView::destroy();
}

void PopUpView::apply_disabled_tint(std::optional<Color>) {}

void PopUpView::stop_fades() {
  for (auto h : fades_) platform::default_timer().cancel(h);
  fades_.clear();
}

void PopUpView::fade_background(double duration, const char* ease, Color to,
                                std::function<void()> after) {
  if (!colors.background) colors.background = Color{0, 0, 0, 0};
  std::weak_ptr<zui::ZObject> self = weak_from_this();
  auto part = [&](const char* name, double Color::*c, double target) {
    return view_number(
        self, name, [c](zui::ZView& v) { return &(*v.colors.background.*c); }, target);
  };
  fades_.push_back(
      platform::default_timer().tween(duration,
                                      {part("r", &Color::r, to.r), part("g", &Color::g, to.g),
                                       part("b", &Color::b, to.b), part("a", &Color::a, to.a)},
                                      ease, std::move(after)));
}

void PopUpView::show() {
  if (showing_) return;
  // A show during the fade-out takes over from it.
  stop_fades();
  showing_ = true;
  if (auto b = back.lock()) {
    // The panel is never tinted while the pop-up is disabled.
    b->disabled_tint_color = Color{255, 255, 255, 255};
    b->pos = {sw / 2, sh / 2 - 50};
    b->alpha = 0;
    std::weak_ptr<zui::ZObject> wb = b;
    fades_.push_back(platform::default_timer().tween(
        kFadeIn,
        {view_number(
             wb, "alpha", [](zui::ZView& v) { return &v.alpha; }, 1),
         view_number(
             wb, "y", [](zui::ZView& v) { return &v.pos.y; }, sh / 2)},
        "out-quad"));
  }
  std::weak_ptr<zui::ZObject> self = weak_from_this();
  fade_background(kFadeIn, "in-quad", Color{0, 0, 0, 160}, [self] {
    if (auto v = self.lock())
      if (auto* z = v->as_view()) z->enable();
  });
  propagate_on_click = false;
  hidden = false;
  disable(false);
}

void PopUpView::hide() {
  // A hide during the fade-in takes over from it (its end would enable the pop-up again).
  stop_fades();
  showing_ = false;
  disable(false);
  if (auto b = back.lock()) {
    std::weak_ptr<zui::ZObject> wb = b;
    fades_.push_back(platform::default_timer().tween(
        kFadeOut,
        {view_number(
             wb, "alpha", [](zui::ZView& v) { return &v.alpha; }, 0),
         view_number(
             wb, "y", [](zui::ZView& v) { return &v.pos.y; }, b->pos.y - 50)},
        "out-quad"));
  }
  std::weak_ptr<zui::ZObject> self = weak_from_this();
  // Down to alpha 1 of 255, not 0; the pop-up is hidden when that ends.
  fade_background(kFadeOut, "in-quad", Color{0, 0, 0, 1}, [self] {
    if (auto v = self.lock())
      if (auto* z = v->as_view()) z->hidden = true;
  });
}

}  // namespace gg
