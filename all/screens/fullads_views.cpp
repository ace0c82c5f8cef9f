/*
 * Shows advert offers and their rewards in two pop-ups, one with plain reward pictures and one
 * with a wheel that spins onto a reward drawn beforehand. A host window registers itself so that
 * the running ad service can look the pop-ups up by id, and offer icons start a workflow in its
 * "preview" phase. Each pop-up's show() fills its views from the workflow's data, and the "reward"
 * phase adds the celebration. Both share a base with the veil, text, button and effect helpers,
 * and draw their timed steps from its fades. The wheel also keeps the handles of its steps, so
 * that showing or hiding it can cancel a run in progress.
 */
#include "all/screens/fullads_views.h"

#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "all-phone/hud/game_gui_effects.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services.h"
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
  gg::register_like<FulladsWheelView>("FulladsWheelView", "ZView");
}

bool fullads_edition() {
  return platform_services::registry().enabled("fullads");
}

namespace {
// Used for comparison in unhost_fullads_popups and never dereferenced, so it need not keep the
// window alive.
const zui::ZWindow* hosting_window = nullptr;
}  // namespace

void host_fullads_popups(const std::shared_ptr<zui::ZWindow>& window, platform::Timer* timer,
                         double x) {
  if (!window) return;
  // Position and timer are set even when no ad service runs. A window without one of the pop-ups
  // is accepted.
  for (const char* id : {"fullads_rewards_view", "fullads_wheel_view"})
    if (auto* p = dynamic_cast<FulladsPopupView*>(window->get_child_by_id(id))) {
      p->pos.x = x;
      p->use_timer(timer);
    }
  platform_services::Fullads* fa = platform_services::running_fullads();
  if (!fa) return;
  // The latest host wins: hosting window B after A replaces both this pointer and the lookup
  // below.
  hosting_window = window.get();
  // The service may keep this function longer than the window lives, so it holds a weak pointer
  // and answers nullptr once the window is gone.
  fa->find_popup = [w = std::weak_ptr<zui::ZWindow>(window)](
                       const std::string& view) -> platform_services::FulladsPopup* {
    const std::shared_ptr<zui::ZWindow> win = w.lock();
    return win ? dynamic_cast<FulladsPopupView*>(win->get_child_by_id(view)) : nullptr;
  };
}

void unhost_fullads_popups(const zui::ZWindow* window) {
  // A window that has already been replaced as host must not remove its successor's lookup. If A
  // is torn down after B was hosted, the call for A does nothing.
  if (!window || window != hosting_window) return;
  hosting_window = nullptr;
  if (platform_services::Fullads* fa = platform_services::running_fullads())
    fa->find_popup = nullptr;
}

// Gives each icon at most one offer and hides the icons left without one. With icons {a, b} and
// offers for a, a, c, it calls show(a, first offer) and then hide(b); the second a and the unknown
// c are skipped.
void refresh_offer_icons(
    const std::string& context, const std::vector<std::string>& icons,
    const std::function<void(const std::string& icon, const WorkflowPtr&)>& show,
    const std::function<void(const std::string& icon)>& hide) {
  platform_services::Fullads* fa = platform_services::running_fullads();
  // Without a running service neither callback is called, so the icons stay as they are.
  if (!fa) return;
  std::vector<std::string> shown;
  const std::optional<std::vector<WorkflowPtr>> offers = fa->get_workflows(context);
  // No list at all counts as an empty one, which hides every icon.
  for (const WorkflowPtr& wf : offers ? *offers : std::vector<WorkflowPtr>{}) {
    const std::string icon = wf->data["icon"].string_or("");
    const bool known = std::find(icons.begin(), icons.end(), icon) != icons.end();
    if (!known || std::find(shown.begin(), shown.end(), icon) != shown.end()) continue;
    shown.push_back(icon);
    show(icon, wf);
  }
  for (const std::string& icon : icons)
    if (std::find(shown.begin(), shown.end(), icon) == shown.end()) hide(icon);
}

void offer_icon_touched(const WorkflowPtr& wf) {
  if (!wf) return;
  signals::emit(SGN_FULLADS_WORKFLOW_ICON_TOUCHED, wf->id());
  // The signal goes out first, so its listeners run before the preview is started.
  if (platform_services::Fullads* fa = platform_services::running_fullads())
    fa->do_fullads_workflow(wf, "preview");
}

// --- RewardParticles ---------------------------------------------------------------------------

namespace {

// One row of settings for the particle system; RewardParticles::initialize applies them in turn.
struct ParticleStyle {
  const char* name;
  int buffer;
  bool area;  // spawn inside the ellipse of the view's size
  double speed_min, speed_max;
  double direction, spread;
  double radial;         // towards the origin when negative
  // A negative value asks initialize to draw the rate at random.
  double rate;           // per second (0: bursts only); the highlight draws 2 or 3
  platform::Color from;  // colour over life, to the same colour at alpha 0
  bool spin;             // spin pi, variation pi
  bool rotation;         // start rotation in [-pi, pi]
  double life_min, life_max;
  // Multiplied by the factor that frame_texture reports for the image.
  double sizes[3];
  // Particles that start() emits at once, unless the template gives its own "burst".
  int burst;
};

// The first entry must remain "field": initialize falls back to index 0 for an unknown style.
const ParticleStyle STYLES[] = {
    {.name = "field",
     .buffer = 250,
     .area = true,
     .speed_min = 0,
     .speed_max = 0,
     .direction = 0,
     .spread = 0,
     .radial = 0,
     .rate = 20,
     .from = {255, 255, 255, 155},
     .spin = true,
     .rotation = false,
     .life_min = 0.3,
     .life_max = 0.5,
     .sizes = {0.1, 0.4, 0.2},
     .burst = 0},
    {.name = "highlight",
     .buffer = 50,
     .area = true,
     .speed_min = 0,
     .speed_max = 0,
     .direction = PI / 2,
     .spread = 0,
     .radial = 0,
     .rate = -1,
     .from = {255, 255, 255, 255},
     .spin = true,
     .rotation = false,
     .life_min = 0.6,
     .life_max = 0.9,
     .sizes = {0.2, 0.8, 0.6},
     .burst = 0},
    {.name = "explosion",
     .buffer = 250,
     .area = false,
     .speed_min = 80,
     .speed_max = 200,
     .direction = 0,
     .spread = 2 * PI,
     .radial = -100,
     .rate = 0,
     .from = {255, 255, 255, 155},
     .spin = false,
     .rotation = true,
     .life_min = 0,
     .life_max = 1,
     .sizes = {0.1, 0.7, 0.2},
     .burst = 80},
    {.name = "explosion_big",
     .buffer = 250,
     .area = false,
     .speed_min = 80,
     .speed_max = 240,
     .direction = 0,
     .spread = 2 * PI,
     .radial = -100,
     .rate = 0,
     .from = {255, 255, 255, 155},
     .spin = false,
     .rotation = true,
     .life_min = 0,
     .life_max = 1.2,
     .sizes = {0.3, 0.8, 0.2},
     .burst = 120},
};

// A template value as setter arguments: a number, or a list of numbers (lists inside it spread).
void spread_numbers(const Value& v, std::vector<double>& out) {
  // Lists are flattened depth first, so {1, {2, 3}} adds 1, 2, 3. Values of other kinds are
  // dropped without a word, which shifts the later arguments forward.
  if (v.is_number()) {
    out.push_back(v.as_number());
  } else if (v.is_table()) {
    // Value lists count from 1, so the last index is length() itself.
    for (int i = 1; i <= v.length(); ++i) spread_numbers(v[i], out);
  }
}

}  // namespace

// The names in table order, built at the first call and kept for the program's life, so the
// reference stays valid.
const std::vector<std::string>& RewardParticles::styles() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const ParticleStyle& s : STYLES) n.push_back(s.name);
    return n;
  }();
  return names;
}

// Builds the particle system in layers: the named style first, then the template's own parameters
// over it. The base call comes first because the ellipse below needs the view's size.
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
  // The style member keeps the unknown name; just the settings come from "field".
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
  // The end colour differs in alpha alone, so the particles fade out without changing hue.
  platform::Color to = st->from;
  to.a = 0;
  ps->set_colors({st->from, to});
  if (st->spin) ps->set_spin(PI, PI);
  if (st->rotation) ps->set_rotation(-PI, PI);
  ps->set_particle_lifetime(st->life_min, st->life_max);
  ps->set_sizes({st->sizes[0] * p, st->sizes[1] * p, st->sizes[2] * p});

  // The template's number replaces the style's burst, and a 0 there turns the burst off.
  burst = props["burst"].is_number() ? int(props["burst"].as_number()) : st->burst;
  const Value& params = props["particle_params"];
  if (params.is_table()) {
    // Runs after the style's settings, so a template value overrides them. The key names the
    // setter and the value holds its arguments, whether written as one number or as a list.
    params.as_table()->for_each([this](const Value& key, const Value& value) {
      if (!key.is_string()) return;
      std::vector<double> numbers;
      spread_numbers(value, numbers);
      // A key without such a setter is ignored.
      ps->set(key.as_string(), numbers);
    });
  }
  // Comes last, so that a template can build the effect at rest and have code start it later.
  if (props["stopped"].truthy()) ps->stop();
}

void RewardParticles::update(double dt) {
  ZView::update(dt);
  if (ps) ps->update(dt);
}

void RewardParticles::_draw_self() {
  if (ps) {
    // Additive blending makes overlapping particles brighten each other. Alpha blending is put
    // back before the base class draws, or what follows would be drawn additively too.
    g::set_blend_mode(platform::BlendMode::add);
    ps->draw();
    g::set_blend_mode(platform::BlendMode::alpha);
  }
  ZView::_draw_self();
}

// Each call emits a fresh burst on top of the steady rate. "explosion" has rate 0 and burst 80, so
// a start gives 80 particles and nothing more until the next one.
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
  // Comes before the hidden test, so fades gets its time even while the pop-up is hidden; the
  // children's updates and the rays wait until it is shown.
  fades.update(dt);
  if (hidden) return;
  ZView::update(dt);
  if (rays_) rays_->r += FulladsRewardsView::RAYS_SPEED * dt;
}

// Hands the current workflow to the service. With no service running it logs a warning and leaves
// the pop-up open.
void FulladsPopupView::play_ad(const std::string&) {
  platform_services::Fullads* fa = platform_services::running_fullads();
  if (!fa) {
    logger().warning("no ad store to play the advert of %s", workflow ? workflow->id() : "");
    return;
  }
  fa->play_ad(workflow);
}

// The veil belongs to the window, not to the pop-up, so pop-ups in one window share it. Without a
// window or a veil nothing happens.
void FulladsPopupView::set_veil(bool shown) {
  zui::ZWindow* w = get_window();
  if (zui::ZView* veil = w ? w->get_child_by_id("modal_bg_transparent_view") : nullptr)
    veil->hidden = !shown;
}

// Looks up the text key under the workflow's "i18n" table and translates it. A missing workflow or
// key gives an empty string, which blanks the label it is passed to.
std::string FulladsPopupView::wf_text(const WorkflowPtr& wf, const char* name) {
  const Value& key = wf ? wf->data["i18n"][name] : Value();
  return key.is_string() ? i18n::_(key.as_string()) : std::string();
}

// For views the template is expected to have: a missing one is logged, but the caller still gets
// nullptr and must test for it. Optional views go through get_child_by_id directly.
zui::ZView* FulladsPopupView::need(const std::string& id) {
  zui::ZView* v = get_child_by_id(id);
  if (!v) logger().error("the advert pop-up %s has no %s", this->id, id);
  return v;
}

// Takes null or a view that is not a label and then does nothing, so the results of need() can be
// passed straight in.
void FulladsPopupView::set_text(zui::ZView* label, const std::string& text) {
  if (auto* l = dynamic_cast<zui::ZLabel*>(label)) l->text = text;
}

// Replaces the button's click handler with one that queues the common click sound and then runs
// fn. The handlers passed in capture the pop-up itself, whose child the button is.
void FulladsPopupView::on_tap(const char* id, std::function<void()> fn) {
  if (zui::ZView* b = need(id))
    b->on_click = [fn = std::move(fn)](int, double, double, bool, bool) {
      sound_db.queue("GUIButtonCommon");
      fn();
      return false;
    };
}

// Null and views of other classes are ignored, so effects are optional in the templates.
void FulladsPopupView::start_fx(zui::ZView* v) {
  if (auto* fx = dynamic_cast<RewardParticles*>(v)) fx->start();
}

void FulladsPopupView::stop_fx(zui::ZView* v) {
  if (auto* fx = dynamic_cast<RewardParticles*>(v)) fx->stop();
}

// Starts the view at 1.4 times its size and lets it spring back to 1 over 0.6 seconds.
void FulladsPopupView::pop_in(zui::ZView* v) {
  if (!v) return;
  v->scale = {1.4, 1.4};
  // An earlier tween still running on this view would write the same scale, so it is cancelled
  // before the new handle is stored.
  fades.cancel(v);
  fades.handle(v) =
      v->tween_on(fades.get(), 0.6, {{&v->scale.x, 1.0}, {&v->scale.y, 1.0}}, "out-elastic");
}

// --- FulladsRewardsView ------------------------------------------------------------------------

void FulladsRewardsView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  take_every_press(*this);
  rays_ = get_child_by_id("fullads_rewards_fx_rays");  // optional: no rays, no rotation
  on_tap("fullads_rewards_close_button", [this] { hide(); });
  on_tap("fullads_rewards_button_play",
         [this] { play_ad(platform_services::Fullads::AD_TYPE_REWARDED); });
  on_tap("fullads_rewards_button_ok", [this] {
    // The offer is taken before hiding clears it.
    WorkflowPtr wf = workflow;
    hide();
    if (wf && wf->after) wf->after();
  });
}

// Fills either the single picture or the pair, and returns true for the single one, which show()
// uses to choose the effects. Items {"freeze"} with 50 gems give the pair: freeze on the left,
// gems with "50" on the right, and false.
bool FulladsRewardsView::fill_reward(const Value& rewards) {
  zui::ZView* single = need("fullads_reward_single");
  zui::ZView* multiple = need("fullads_reward_multiple");
  zui::ZView* item = need("fullads_reward_item");
  zui::ZView* caption = need("fullads_reward_item_caption");
  zui::ZView* item1 = need("fullads_reward_item_1");
  zui::ZView* item2 = need("fullads_reward_item_2");
  zui::ZView* caption2 = need("fullads_reward_item_2_caption");
  zui::ZView* plus = need("fullads_reward_item_+");
  // A template lacking one of these views gets nothing filled in. The false sends show() down the
  // path for pairs, whose effect helpers accept missing views.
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
    // Crowns are chosen only when there are crowns and no gems, so a reward with neither shows the
    // gem picture with "0".
    const bool by_gems = rewards["gems_multiplier"].is_number() || gems > 0 || crowns <= 0;
    item->set_image(std::string(by_gems ? "fullads_reward_big_gems" : "fullads_reward_big_crowns"));
    item->hidden = false;
    // With a multiplier the caption is total_gems, not the gems field.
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
  // The second place goes to a second item, else to gems, else to crowns. One item with both 50
  // gems and 100 crowns therefore shows just the gems.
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

// Serves both phases: "reward" shows the OK button and the celebration, and other phases show the
// offer with its play and close buttons. Reused views keep their former state, so each branch sets
// every button's visibility.
void FulladsRewardsView::show(const WorkflowPtr& wf, const std::string& phase) {
  const Value rewards = wf ? wf->data["rewards"] : Value();
  // Missing or malformed rewards become an empty table, which fill_reward shows as a single "0" of
  // gems.
  const bool one = fill_reward(rewards.is_table() ? rewards : Value::table());
  zui::ZView* close = need("fullads_rewards_close_button");
  zui::ZView* play = need("fullads_rewards_button_play");
  zui::ZView* ok = need("fullads_rewards_button_ok");
  zui::ZView* title = need("fullads_rewards_title");
  // Builds ids such as fullads_reward_fx_boom_0. Suffix 0 belongs to the single reward, 1 and 2 to
  // the pair.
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
    // Stops all three places, because the pop-up may last have shown a reward of the other layout.
    for (const char* at : {"1", "0", "2"}) stop_fx(fx("boom", at));
    if (one) {
      start_fx(fx("highlight", "0"));
    } else {
      start_fx(fx("highlight", "1"));
      start_fx(fx("highlight", "2"));
    }
  }
  // The state is complete before the signal goes out, so a listener finds the pop-up visible with
  // its new workflow and phase.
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
  // The member is emptied before the signals and the offer travels in a local. A listener that
  // shows another offer in reply thus keeps its workflow.
  WorkflowPtr wf = std::move(workflow);
  workflow = nullptr;
  signals::emit(SGN_SHOP_GEMS_CHANGED);
  signals::emit(SGN_FULLADS_REWARDS_HIDDEN, wf, phase_);
}

// --- FulladsWheelView --------------------------------------------------------------------------

const std::vector<std::string>& FulladsWheelView::sector_items() {
  static const std::vector<std::string> items{"freeze", "dynamite", "atomic_freeze", "hearts",
                                              "coins"};
  return items;
}

// Maps the wheel's angle to one of five equal sectors, 0 to 4; update() uses a change of the
// result to time the ticks.
int FulladsWheelView::sector_at(double r) {
  // fmod keeps the sign of its first operand, so 50 full turns are added to make the wheel's
  // negative angles positive. For r = -PI/2 the turn is 1.5 PI, three quarters of a circle, and
  // 0.75 * 5 = 3.75 gives sector 3.
  const double turn = std::fmod(r + 100 * PI, 2 * PI);
  return std::clamp(int(std::floor(turn / (2 * PI) * 5)), 0, 4);
}

std::string wheel_odds_line(const std::string& item_name, double chance) {
  // The whole percentage; a small slack so that 0.29 reads 29, not 28.
  return fmt::sprintf("%s: %i%%\n", item_name, int(std::floor(chance * 100 + 1e-9)));
}

void FulladsWheelView::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  take_every_press(*this);
  rays_ = get_child_by_id("fullads_wheel_fx_rays");
  wheel_ = need("fullads_wheel");
  if (zui::ZView* prob = need("fullads_wheel_prob_view")) take_every_press(*prob);
  on_tap("fullads_wheel_close_button", [this] { hide(); });
  on_tap("fullads_wheel_button_ok", [this] { hide(); });
  on_tap("fullads_wheel_button_play",
         [this] { play_ad(platform_services::Fullads::AD_TYPE_REWARDED); });
  on_tap("fullads_wheel_button_info", [this] {
    if (zui::ZView* prob = get_child_by_id("fullads_wheel_prob_view")) prob->hidden = false;
  });
  on_tap("fullads_wheel_prob_close_button", [this] {
    if (zui::ZView* prob = get_child_by_id("fullads_wheel_prob_view")) prob->hidden = true;
  });
}

void FulladsWheelView::update(double dt) {
  FulladsPopupView::update(dt);
  if (hidden || !wheel_) return;
  const int sector = sector_at(wheel_->r);
  // Ticks at most once per frame, however many sectors went by. last_sector stands still while the
  // sound is off.
  if (sector != last_sector && sound_on) {
    sound_db.queue("fullads_tick_wood");
    last_sector = sector;
  }
}

// Labels the sectors and writes the odds text from the workflow's "rewards_list". Without a list
// the odds text becomes empty.
void FulladsWheelView::prepare_wheel(const WorkflowPtr& wf) {
  const Value& list = wf ? wf->data["rewards_list"] : Value();
  std::string odds;
  for (int i = 1; list.is_table() && i <= list.length(); ++i) {
    const Value& entry = list[i];
    const std::string item = entry["items"][1].string_or("");
    // An entry without an item name is left out of the odds as well. One that has a name but no
    // sector still gets its odds line.
    if (item.empty()) continue;
    if (zui::ZView* sector = get_child_by_id("fullads_wheel_" + item)) {
      if (zui::ZView* icon = sector->get_child_by_id("fawi_item"))
        icon->set_image("fullads_reward_icon_" + item);
      set_text(sector->get_child_by_id("fawi_text"),
               std::to_string(int(entry["crowns"].number_or(0))));
    }
    odds += wheel_odds_line(i18n::_("INAPP_NAME_" + item), entry["chance"].number_or(0));
  }
  zui::ZWindow* w = get_window();
  // The description is searched in the whole window first and then among this view's own children.
  zui::ZView* desc = w ? w->get_child_by_id("fullads_wheel_prob_desc") : nullptr;
  set_text(desc ? desc : get_child_by_id("fullads_wheel_prob_desc"), odds);
}

// Cancels every step and tween the wheel has stored. What they had already changed stays, and
// show() resets it.
void FulladsWheelView::cancel_script() {
  for (platform::TimerHandle h : script_) fades.get().cancel(h);
  script_.clear();
}

// Resets the wheel, fills it for the phase and, for "reward", starts the spin. A spin left from an
// earlier show is cancelled first, or its late steps would act on the new contents.
void FulladsWheelView::show(const WorkflowPtr& wf, const std::string& phase) {
  cancel_script();
  sound_on = false;
  if (wheel_) wheel_->r = -PI / 2;
  // reveal() fades these three to alpha 0, so a second show has to bring them back.
  for (const char* id : {"fullads_wheel", "fullads_wheel_marker", "fullads_wheel_center"})
    if (zui::ZView* v = get_child_by_id(id)) v->alpha = 1;
  zui::ZView* title = need("fullads_wheel_title");
  auto button = [this](const char* id, bool shown) {
    if (zui::ZView* b = need(id)) b->hidden = !shown;
  };
  const bool preview = phase != "reward";
  // The title is the preview's in both phases, so the result is not announced before reveal()
  // changes it.
  set_text(title, wf_text(wf, "preview_title"));
  if (preview) {
    prepare_wheel(wf);
    set_text(get_child_by_id("fullads_wheel_button_play"), wf_text(wf, "play_button_text"));
    stop_fx(get_child_by_id("fullads_wheel_fx_starfield"));
    stop_fx(get_child_by_id("fullads_wheel_fx_highlight_1"));
    stop_fx(get_child_by_id("fullads_wheel_fx_highlight_2"));
  }
  button("fullads_wheel_close_button", preview);
  button("fullads_wheel_button_play", preview);
  button("fullads_wheel_button_info", preview);
  button("fullads_wheel_button_ok", false);
  // In the reward phase hide() is refused until reveal() has finished and allows it again.
  hide_disabled = !preview;

  const Value rewards = wf ? wf->data["rewards"] : Value();
  const std::string item = rewards["items"][1].string_or("");
  const int gems = int(rewards["gems"].number_or(0)), crowns = int(rewards["crowns"].number_or(0));
  zui::ZView* item1 = need("fullads_wheel_item_1");
  zui::ZView* item2 = need("fullads_wheel_item_2");
  zui::ZView* caption = need("fullads_wheel_item_2_caption");
  // The prize pictures are set now but hidden below, so reveal() just has to move and show them.
  if (item1 && !item.empty()) item1->set_image("fullads_reward_big_" + item);
  if (item2 && gems > 0) {
    item2->set_image(std::string("fullads_reward_big_gems"));
    set_text(caption, std::to_string(gems));
  } else if (item2 && crowns > 0) {
    item2->set_image(std::string("fullads_reward_big_crowns"));
    set_text(caption, std::to_string(crowns));
  }
  for (const char* id : {"fullads_wheel_item_1", "fullads_wheel_item_2",
                         "fullads_wheel_item_2_caption", "fullads_wheel_item_+"})
    if (zui::ZView* v = get_child_by_id(id)) v->hidden = true;
  hidden = false;
  workflow = wf;
  phase_ = phase;
  set_veil(true);
  if (!preview) spin();
  signals::emit(SGN_FULLADS_REWARDS_SHOWN, wf, phase);
}

// Plays the script on fades' timer: 0.5 s of rest, 2 s of turning, a bounce of the winning icon,
// and reveal() at 3.7 s. The OK button follows 1.8 s later, 5.5 s after the start. The outcome is
// already in the workflow; the spin merely lands on it.
void FulladsWheelView::spin() {
  cancel_script();
  hide_disabled = true;
  const std::string item =
      workflow ? workflow->data["rewards"]["items"][1].string_or("") : std::string();
  zui::ZView* sector = item.empty() ? nullptr : get_child_by_id("fullads_wheel_" + item);
  if (!sector || !wheel_) {
    // A drawn reward the wheel has no sector for: nothing to spin onto, reveal it at once.
    logger().error("the wheel has no sector for the reward %s of %s", item,
                   workflow ? workflow->id() : "");
    reveal();
    return;
  }
  platform::Timer& t = fades.get();
  // The timer can be the host's, set through use_timer, and so may outlast this view. Each step
  // therefore checks that the view still exists and is not destroyed before fn touches it.
  std::weak_ptr<ZObject> self = weak_from_this();
  auto at = [this, &t, self](double when, std::function<void()> fn) {
    script_.push_back(t.after(when, [self, fn = std::move(fn)] {
      const std::shared_ptr<ZObject> alive = self.lock();
      if (alive && alive->as_view() && !alive->as_view()->is_destroyed()) fn();
    }));
  };
  const double s = sector->r;
  at(0.5, [this, s] {
    sound_on = true;
    // Tweens started inside a step are stored too, so cancel_script reaches them. The end angle
    // subtracts the sector's own rotation s, which brings that sector to the wheel's resting angle
    // after two extra turns. For s = 0.4 PI the wheel goes from -0.5 PI to -4.9 PI, which is 2.2
    // turns.
    script_.push_back(
        wheel_->tween_on(fades.get(), 2, {{&wheel_->r, -4 * PI - s - PI / 2}}, "out-quad"));
  });
  at(2.5, [this, sector] {
    sound_on = false;
    start_fx(sector->get_child_by_id("fawi_fx"));
    sound_db.queue("fullads_catha_fairysoul");
    if (zui::ZView* icon = sector->get_child_by_id("fawi_item")) {
      icon->scale = {1, 1};
      script_.push_back(icon->tween_on(fades.get(), 0.2,
                                       {{&icon->scale.x, 1.5}, {&icon->scale.y, 1.5}}, "in-quad"));
    }
  });
  // Starts as the 0.2 s growth ends, so the two tweens do not write the icon's scale together.
  at(2.7, [this, sector] {
    if (zui::ZView* icon = sector->get_child_by_id("fawi_item"))
      script_.push_back(icon->tween_on(
          fades.get(), 0.8, {{&icon->scale.x, 1.0}, {&icon->scale.y, 1.0}}, "out-elastic"));
  });
  at(3.7, [this, sector] {
    stop_fx(sector->get_child_by_id("fawi_fx"));
    reveal();
  });
}

// Presents the prize: its pictures fly out from the wheel's centre while the wheel fades away, and
// then the OK button appears. It is called at the end of the spin, or at once when there is no
// sector to spin onto.
void FulladsWheelView::reveal() {
  set_text(get_child_by_id("fullads_wheel_title"), wf_text(workflow, "rewards_title"));
  start_fx(get_child_by_id("fullads_wheel_fx_boom_center"));
  sound_db.queue("fullads_catha_fairyfury");
  platform::Timer& t = fades.get();
  const zcore::Point centre = wheel_ ? wheel_->pos : zcore::Point{200, 165};
  for (const char* id : {"fullads_wheel_item_1", "fullads_wheel_item_2"}) {
    zui::ZView* v = get_child_by_id(id);
    if (!v) continue;
    const Value& end = v->props["pos_end"];
    // Read before the view moves to the centre, since its present position is the fallback when
    // the template gives no pos_end.
    const zcore::Point to{end["x"].number_or(v->pos.x), end["y"].number_or(v->pos.y)};
    v->pos = centre;
    v->scale = {0.2, 0.2};
    v->hidden = false;
    script_.push_back(v->tween_on(
        t, 1, {{&v->scale.x, 1.0}, {&v->scale.y, 1.0}, {&v->pos.x, to.x}, {&v->pos.y, to.y}},
        "out-back"));
  }
  for (const char* id : {"fullads_wheel_item_2_caption", "fullads_wheel_item_+"}) {
    zui::ZView* v = get_child_by_id(id);
    if (!v) continue;
    // Alpha is zeroed before the view is unhidden, so the caption and the plus sign fade in
    // instead of flashing at full strength.
    v->alpha = 0;
    v->hidden = false;
    script_.push_back(v->tween_on(t, 1, {{&v->alpha, 1.0}}, "linear"));
  }
  for (const char* id : {"fullads_wheel", "fullads_wheel_marker", "fullads_wheel_center"})
    if (zui::ZView* v = get_child_by_id(id))
      script_.push_back(v->tween_on(t, 0.5, {{&v->alpha, 0.0}}, "linear"));
  std::weak_ptr<ZObject> self = weak_from_this();
  script_.push_back(t.after(0.8, [this, self] {
    if (self.expired()) return;
    for (const char* id : {"fullads_wheel_fx_highlight_1", "fullads_wheel_fx_highlight_2",
                           "fullads_wheel_fx_starfield"})
      start_fx(get_child_by_id(id));
  }));
  // Comes after the 1 s flights have ended. Here hiding is allowed again, together with the button
  // that asks for it.
  script_.push_back(t.after(1.8, [this, self] {
    if (self.expired()) return;
    if (zui::ZView* ok = get_child_by_id("fullads_wheel_button_ok")) ok->hidden = false;
    hide_disabled = false;
  }));
}

// Refused while a reward is spinning or being revealed. Otherwise pending steps are cancelled
// first, so that none of them acts on the hidden pop-up.
void FulladsWheelView::hide() {
  if (hide_disabled) return;
  cancel_script();
  sound_on = false;
  set_veil(false);
  hidden = true;
  workflow = nullptr;
  // What the wheel paid shows on the host's gem label.
  signals::emit(SGN_SHOP_GEMS_CHANGED);
}

}  // namespace shop_views
