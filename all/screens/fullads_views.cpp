#include "all/screens/fullads_views.h"

#include <cstdlib>
#include <numbers>

#include "all-phone/hud/game_gui_effects.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/services/platform_services.h"
#include "all/screens/message_view.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "lib/zframe/zui_args.h"
#include "platform/graphics.h"

namespace shop_views {

namespace g = platform::graphics;
using platform_services::WorkflowPtr;
using zcore::Value;
constexpr double PI = std::numbers::pi;

void register_fullads_classes() {
  gg::register_like<RewardParticles>("RewardParticles", "ZView", {}, {"size", "style"});
  gg::register_like<FulladsRewardsView>("FulladsRewardsView", "ZView");
}

bool fullads_edition() {
  return platform_services::registry().service("fullads") != nullptr;
}

namespace {
const zui::ZWindow* hosting_window = nullptr;
}  // namespace

void host_fullads_popups(const std::shared_ptr<zui::ZWindow>& window, platform::Timer* timer,
                         double x) {
  if (!window) return;
  for (const char* id : {"fullads_rewards_view", "fullads_wheel_view"})
    if (auto* p = dynamic_cast<FulladsPopupView*>(window->get_child_by_id(id))) {
      p->pos.x = x;
      p->use_timer(timer);
    }
  platform_services::Fullads* fa = platform_services::running_fullads();
  if (!fa) return;
  hosting_window = window.get();
  fa->find_popup = [w = std::weak_ptr<zui::ZWindow>(window)](
                       const std::string& view) -> platform_services::FulladsPopup* {
    const std::shared_ptr<zui::ZWindow> win = w.lock();
    return win ? dynamic_cast<FulladsPopupView*>(win->get_child_by_id(view)) : nullptr;
  };
}

void unhost_fullads_popups(const zui::ZWindow* window) {
  if (!window || window != hosting_window) return;
  hosting_window = nullptr;
  if (platform_services::Fullads* fa = platform_services::running_fullads()) fa->find_popup = nullptr;
}

// --- RewardParticles ---------------------------------------------------------------------------

namespace {

struct ParticleStyle {
  const char* name;
  int buffer;
  bool area;             // spawn inside the ellipse of the view's size
  double speed_min, speed_max;
  double direction, spread;
  double radial;         // towards the origin when negative
  double rate;           // per second (0: bursts only); the highlight draws 2 or 3
  platform::Color from;  // colour over life, to the same colour at alpha 0
  bool spin;             // spin pi, variation pi
  bool rotation;         // start rotation in [-pi, pi]
  double life_min, life_max;
  double sizes[3];
  int burst;
};

const ParticleStyle STYLES[] = {
    {"field", 250, true, 0, 0, 0, 0, 0, 20, {255, 255, 255, 155}, true, false, 0.3, 0.5,
     {0.1, 0.4, 0.2}, 0},
    {"highlight", 50, true, 0, 0, PI / 2, 0, 0, -1, {255, 255, 255, 255}, true, false, 0.6, 0.9,
     {0.2, 0.8, 0.6}, 0},
    {"explosion", 250, false, 80, 200, 0, 2 * PI, -100, 0, {255, 255, 255, 155}, false, true, 0,
     1, {0.1, 0.7, 0.2}, 80},
    {"explosion_big", 250, false, 80, 240, 0, 2 * PI, -100, 0, {255, 255, 255, 155}, false, true,
     0, 1.2, {0.3, 0.8, 0.2}, 120},
};

// A template value as setter arguments: a number, or a list of numbers (lists inside it spread).
void spread_numbers(const Value& v, std::vector<double>& out) {
  if (v.is_number()) {
    out.push_back(v.as_number());
  } else if (v.is_table()) {
    for (int i = 1; i <= v.length(); ++i) spread_numbers(v[i], out);
  }
}

}  // namespace

const std::vector<std::string>& RewardParticles::styles() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const ParticleStyle& s : STYLES) n.push_back(s.name);
    return n;
  }();
  return names;
}

void RewardParticles::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  style = zui::string_arg(args, "style").value_or("field");
  const ParticleStyle* st = &STYLES[0];
  bool known = false;
  for (const ParticleStyle& s : STYLES)
    if (style == s.name) {
      st = &s;
      known = true;
    }
  if (!known) logger().warning("unknown particle style %s, drawn as field", style);

  double p = 1;
  platform::TexturePtr tex = game_gui::frame_texture("fullads_shine_fx_0005", &p);
  if (!tex) logger().warning("no shine image fullads_shine_fx_0005");
  ps = std::make_unique<platform::ParticleSystem>(tex, st->buffer);
  if (st->area) ps->set_area_ellipse(size.x, size.y);
  ps->set_speed(st->speed_min, st->speed_max);
  ps->set_direction(st->direction);
  ps->set_spread(st->spread);
  ps->set_radial_acceleration(st->radial, st->radial);
  // The highlight's rate is drawn once: 2 or 3 a second.
  ps->set_emission_rate(st->rate >= 0 ? st->rate : 2 + int(std::rand() % 2));
  platform::Color to = st->from;
  to.a = 0;
  ps->set_colors({st->from, to});
  if (st->spin) ps->set_spin(PI, PI);
  if (st->rotation) ps->set_rotation(-PI, PI);
  ps->set_particle_lifetime(st->life_min, st->life_max);
  ps->set_sizes({st->sizes[0] * p, st->sizes[1] * p, st->sizes[2] * p});

  burst = props["burst"].is_number() ? int(props["burst"].as_number()) : st->burst;
  const Value& params = props["particle_params"];
  if (params.is_table()) {
    params.for_each([this](const Value& key, const Value& value) {
      if (!key.is_string()) return;
      std::vector<double> numbers;
      spread_numbers(value, numbers);
      // A key without such a setter is ignored.
      ps->set(key.as_string(), numbers);
    });
  }
  if (props["stopped"].truthy()) ps->stop();
}

void RewardParticles::update(double dt) {
  ZView::update(dt);
  if (ps) ps->update(dt);
}

void RewardParticles::_draw_self() {
  if (ps) {
    g::set_blend_mode(g::BlendMode::add);
    ps->draw();
    g::set_blend_mode(g::BlendMode::alpha);
  }
  ZView::_draw_self();
}

void RewardParticles::start() {
  logger().debug("starting...");
  if (!ps) return;
  ps->start();
  if (burst > 0) ps->emit(burst);
}

void RewardParticles::stop() {
  logger().debug("stopping...");
  if (ps) ps->stop();
}

// --- FulladsPopupView --------------------------------------------------------------------------

void FulladsPopupView::update(double dt) {
  fades.update(dt);
  if (hidden) return;
  ZView::update(dt);
  if (rays_) rays_->r += FulladsRewardsView::RAYS_SPEED * dt;
}

void FulladsPopupView::play_ad(const std::string&) {
  platform_services::Fullads* fa = platform_services::running_fullads();
  if (!fa) {
    logger().warning("no ad store to play the advert of %s", workflow ? workflow->id() : "");
    return;
  }
  fa->play_ad(workflow);
}

void FulladsPopupView::set_veil(bool shown) {
  zui::ZWindow* w = get_window();
  if (zui::ZView* veil = w ? w->get_child_by_id("modal_bg_transparent_view") : nullptr)
    veil->hidden = !shown;
}

std::string FulladsPopupView::wf_text(const WorkflowPtr& wf, const char* name) {
  const Value& key = wf ? wf->data["i18n"][name] : Value();
  return key.is_string() ? i18n::_(key.as_string()) : std::string();
}

zui::ZView* FulladsPopupView::need(const std::string& id) {
  zui::ZView* v = get_child_by_id(id);
  if (!v) logger().error("the advert pop-up %s has no %s", this->id, id);
  return v;
}

void FulladsPopupView::set_text(zui::ZView* label, const std::string& text) {
  if (auto* l = dynamic_cast<zui::ZLabel*>(label)) l->text = text;
}

void FulladsPopupView::start_fx(zui::ZView* v) {
  if (auto* fx = dynamic_cast<RewardParticles*>(v)) fx->start();
}

void FulladsPopupView::stop_fx(zui::ZView* v) {
  if (auto* fx = dynamic_cast<RewardParticles*>(v)) fx->stop();
}

void FulladsPopupView::pop_in(zui::ZView* v) {
  if (!v) return;
  v->scale = {1.4, 1.4};
  fades.cancel(v);
  fades.handle(v) =
      v->tween_on(fades.get(), 0.6, {{&v->scale.x, 1.0}, {&v->scale.y, 1.0}}, "out-elastic");
}

// --- FulladsRewardsView ------------------------------------------------------------------------

void FulladsRewardsView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  take_every_press(*this);
  rays_ = get_child_by_id("fullads_rewards_fx_rays");  // optional: no rays, no rotation
  auto on_tap = [this](const char* id, std::function<void()> fn) {
    if (zui::ZView* b = need(id))
      b->on_click = [fn = std::move(fn)](int, double, double, bool, bool) {
        sound_db.queue("GUIButtonCommon");
        fn();
        return false;
      };
  };
  on_tap("fullads_rewards_close_button", [this] { hide(); });
  on_tap("fullads_rewards_button_play", [this] { play_ad(platform_services::Fullads::AD_TYPE_REWARDED); });
  on_tap("fullads_rewards_button_ok", [this] {
    // The offer is taken before hiding clears it.
    WorkflowPtr wf = workflow;
    hide();
    if (wf && wf->after) wf->after();
  });
}

bool FulladsRewardsView::fill_reward(const Value& rewards) {
  zui::ZView* single = need("fullads_reward_single");
  zui::ZView* multiple = need("fullads_reward_multiple");
  zui::ZView* item = need("fullads_reward_item");
  zui::ZView* caption = need("fullads_reward_item_caption");
  zui::ZView* item1 = need("fullads_reward_item_1");
  zui::ZView* item2 = need("fullads_reward_item_2");
  zui::ZView* caption2 = need("fullads_reward_item_2_caption");
  zui::ZView* plus = need("fullads_reward_item_+");
  if (!single || !multiple || !item || !caption || !item1 || !item2 || !caption2 || !plus)
    return false;
  const Value& items = rewards["items"];
  const int n_items = items.is_table() ? items.length() : 0;
  const int gems = int(rewards["gems"].number_or(0));
  const int crowns = int(rewards["crowns"].number_or(0));
  // A multiplier's gems, or a reward with no item at all: its gems or crowns alone.
  const bool alone = rewards["gems_multiplier"].is_number() || n_items == 0;
  single->hidden = !alone;
  multiple->hidden = alone;
  if (alone) {
    const bool by_gems = rewards["gems_multiplier"].is_number() || gems > 0 || crowns <= 0;
    item->set_image(std::string(by_gems ? "fullads_reward_big_gems" : "fullads_reward_big_crowns"));
    item->hidden = false;
    const int amount = rewards["gems_multiplier"].is_number()
                           ? int(rewards["total_gems"].number_or(0))
                           : (by_gems ? gems : crowns);
    set_text(caption, std::to_string(amount));
    caption->hidden = false;
    return true;
  }
  item1->set_image("fullads_reward_big_" + items[1].string_or(""));
  item1->hidden = false;
  item2->hidden = false;
  plus->hidden = false;
  if (n_items >= 2) {
    item2->set_image("fullads_reward_big_" + items[2].string_or(""));
    caption2->hidden = true;
  } else if (gems > 0) {
    item2->set_image(std::string("fullads_reward_big_gems"));
    set_text(caption2, std::to_string(gems));
    caption2->hidden = false;
  } else if (crowns > 0) {
    item2->set_image(std::string("fullads_reward_big_crowns"));
    set_text(caption2, std::to_string(crowns));
    caption2->hidden = false;
  }
  return false;
}

void FulladsRewardsView::show(const WorkflowPtr& wf, const std::string& phase) {
  const Value rewards = wf ? wf->data["rewards"] : Value();
  const bool one = fill_reward(rewards.is_table() ? rewards : Value::table());
  zui::ZView* close = need("fullads_rewards_close_button");
  zui::ZView* play = need("fullads_rewards_button_play");
  zui::ZView* ok = need("fullads_rewards_button_ok");
  zui::ZView* title = need("fullads_rewards_title");
  auto fx = [this](const char* kind, const char* at) {
    return get_child_by_id(std::string("fullads_reward_fx_") + kind + "_" + at);
  };
  hide_disabled = false;
  if (phase == "reward") {
    set_text(title, wf_text(wf, "rewards_title"));
    if (close) close->hidden = true;
    if (play) play->hidden = true;
    if (ok) ok->hidden = false;
    if (one) {
      start_fx(fx("boom", "0"));
      start_fx(fx("highlight", "0"));
      pop_in(get_child_by_id("fullads_reward_item"));
    } else {
      for (const char* at : {"1", "2"}) {
        start_fx(fx("boom", at));
        start_fx(fx("highlight", at));
      }
      sound_db.queue("fullads_catha_fairyfury");
      pop_in(get_child_by_id("fullads_reward_item_1"));
      pop_in(get_child_by_id("fullads_reward_item_2"));
    }
  } else {
    set_text(title, wf_text(wf, "preview_title"));
    if (close) close->hidden = false;
    set_text(play, wf_text(wf, "play_button_text"));
    if (play) play->hidden = false;
    if (ok) ok->hidden = true;
    for (const char* at : {"1", "0", "2"}) stop_fx(fx("boom", at));
    if (one) {
      start_fx(fx("highlight", "0"));
    } else {
      start_fx(fx("highlight", "1"));
      start_fx(fx("highlight", "2"));
    }
  }
  hidden = false;
  workflow = wf;
  phase_ = phase;
  set_veil(true);
  signals::emit(SGN_FULLADS_REWARDS_SHOWN, wf, phase);
}

void FulladsRewardsView::hide() {
  if (hide_disabled) return;
  set_veil(false);
  hidden = true;
  WorkflowPtr wf = std::move(workflow);
  workflow = nullptr;
  signals::emit(SGN_SHOP_GEMS_CHANGED);
  signals::emit(SGN_FULLADS_REWARDS_HIDDEN, wf, phase_);
}

}  // namespace shop_views
