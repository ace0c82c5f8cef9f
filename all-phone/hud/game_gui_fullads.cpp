// The HUD's advert offers in the advert-funded edition: the icons of the battle's "ingame"
// offers, refreshed as waves come, and their taps opening the offer's preview.
#include <optional>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_fullads.h"
#include "all/i18n.h"
#include "all/screens/fullads_views.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "lib/zcore/format.h"

namespace game_gui {

namespace ps = platform_services;

namespace {
// The HUD's icons of advert offers (the template's `fullads` nodes).
constexpr const char* FULLADS_ICONS[] = {"ingame_fullads_icon_gnome"};
}  // namespace

void GameGui::refresh_fullads_icons() {
  if (!window) return;
  shop_views::refresh_offer_icons(
      "ingame", {std::begin(FULLADS_ICONS), std::end(FULLADS_ICONS)},
      [this](const std::string& icon, const ps::WorkflowPtr& wf) { show_fullads_icon(icon, wf); },
      [this](const std::string& icon) { hide_fullads_icon(icon); });
}

void GameGui::show_fullads_icon(const std::string& icon_id, const ps::WorkflowPtr& wf) {
  zui::ZView* icon = view(icon_id);
  if (!icon || !wf) return;
  icon->on_click = [this, icon_id, wf](int, double, double, bool, bool) {
    // Hiding the icon drops this handler and what it holds: the offer is kept here first.
    const ps::WorkflowPtr offer = wf;
    sound_db.queue("GUIButtonCommon");
    hide_fullads_icon(std::string(icon_id));
    shop_views::offer_icon_touched(offer);
    return false;
  };
  if (!icon->hidden) return;
  view_timer_->after(FULLADS_ICON_DELAY, [this, icon_id] {
    zui::ZView* v = view(icon_id);
    if (!v || !v->on_click || !v->hidden) return;
    v->hidden = false;
    logger().info("advert icon %s shown", icon_id);
    sound_db.queue("fullads_gnome_laugh");
  });
}

void GameGui::hide_fullads_icon(const std::string& icon_id) {
  if (zui::ZView* icon = view(icon_id)) {
    icon->hidden = true;
    // A delayed show of an icon hidden meanwhile finds no offer and stays hidden.
    icon->on_click = nullptr;
  }
}

void GameGui::show_fullads_bonus(const std::string& context, const std::string& button_id) {
  zui::ZView* button = view(button_id);
  ps::Fullads* fa = ps::running_fullads();
  if (!button || !fa) return;
  button->hidden = true;
  const std::optional<std::vector<ps::WorkflowPtr>> offers = fa->get_workflows(context);
  if (!offers || offers->empty()) return;
  // The label promises the first offer's multiplier (2 when it drew none) and the gems kept.
  const zcore::Value& m = offers->front()->data["rewards"]["gems_multiplier"];
  if (auto* l = dynamic_cast<zui::ZLabel*>(button)) {
    // Through the checked formatter: a translation whose directives do not fit shows as is.
    const std::string fmt = i18n::_("FULLADS_VICTORY_CLAIM_BONUS");
    l->text = zcore::try_format_values(fmt, {zcore::Value(int(m.number_or(2)) + 1)}).value_or(fmt);
  }
  button->hidden = false;
  button->on_click = [this, context, button_id](int, double, double, bool, bool) {
    sound_db.queue("GUIButtonCommon");
    ps::Fullads* f = ps::running_fullads();
    // The press draws the offer anew: its reward is what the advert will pay.
    const std::optional<std::vector<ps::WorkflowPtr>> now = f ? f->get_workflows(context) : std::nullopt;
    if (!now || now->empty()) {
      logger().info("no %s offer left to claim", context);
      return false;
    }
    if (zui::ZView* b = view(button_id)) b->hidden = true;
    const ps::WorkflowPtr wf = now->front();
    wf->after = [this] { go_to_map(); };
    f->do_fullads_workflow(wf, "preview");
    return false;
  };
}

void GameGui::through_fullads(const std::string& context, std::function<void()> then) {
  ps::Fullads* fa = ps::running_fullads();
  ps::AdvertApi* ads = ps::running_ads();
  const std::optional<std::vector<ps::WorkflowPtr>> offers =
      fa ? fa->get_workflows(context) : std::nullopt;
  // No advert to show: the player goes on rather than meeting an error on the way.
  if (!offers || offers->empty() || !ads || !ads->get_provider_with_video_ad()) return then();
  const ps::WorkflowPtr& wf = offers->front();
  wf->after = std::move(then);
  fa->do_fullads_workflow(wf, "preview");
}

}  // namespace game_gui
