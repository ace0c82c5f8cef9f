// The ad store of the advert-funded edition (module "platform_services_fullads"): one object
// started under two kinds. As "iap" it is the store of that edition: it sells the products of
// remote configuration ("products_fullads", one record "product_fullads_<id>" each) for the
// player's gems or crowns, with no phone side behind it. As "fullads" it runs the advert
// workflows ("fullads_workflows": context -> list of offers): which offers a context shows, the
// reward each one draws, the advert it plays and the two phases of its pop-up.
//
//   platform_services::Fullads* fa = platform_services::running_fullads();
//   if (fa) for (const auto& wf : fa->get_workflows("victory").value_or({})) ...
//   iap->purchase_product("hero_pirate", "crowns");   // SGN_PS_PURCHASE_PRODUCT_FINISHED follows
//
// The store starts only when remote configuration holds its product list and its workflows.
// A purchase is charged and delivered at the registry's next poll, after the active slot's
// balance has been checked again; a purchase sync gives back ownership (and ends crowns leases)
// without crediting gems again. The workflows' counters live in the global record's `fullads`
// table. Main thread only: completions and signal handlers run in the registry's update and in
// the callers' frames.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all/commerce/platform_services_gpiab.h"
#include "platform/signal.h"

struct Store;

namespace platform_services {

// One offer as a host got it from `get_workflows`: the drawn copy of the configured workflow
// (its `id`, `view`, `i18n`, `skip_preview`, `skip_rewards`, `icon`, and the drawn `rewards`),
// and what the host does once the workflow ends.
struct FulladsWorkflow {
  zcore::Value data = zcore::Value::table();
  std::function<void()> after;

  std::string id() const { return data["id"].string_or(""); }
  bool has_rewards() const { return data["rewards"].is_table(); }
  // The pop-up that shows the offer: `view`, else "fullads_rewards_view".
  std::string view() const { return data["view"].string_or("fullads_rewards_view"); }
};
using WorkflowPtr = std::shared_ptr<FulladsWorkflow>;

// What the conditions read of the battle: the running one's, after it ends the last one's.
struct FulladsBattleState {
  int wave_group_number = 0;
  bool restarted = false;
  int restart_count = -1;   // -1 before the first restart
  int defeat_count = -1;    // -1 before the first defeat of the stage
  int gems_collected = -1;  // -1 with no battle
  static FulladsBattleState of(const Store& s);
};

// A host's advert pop-up (the reward pop-up, the lucky wheel).
class FulladsPopup {
 public:
  virtual ~FulladsPopup() = default;
  virtual void show(const WorkflowPtr& wf, const std::string& phase) = 0;
};

class Fullads final : public IapStore {
 public:
  static constexpr const char* AD_TYPE_REWARDED = "rewarded";
  static constexpr const char* AD_TYPE_INTERSTITIAL = "interstitial";
  static constexpr const char* WORKFLOWS_KEY = "fullads_workflows";
  static constexpr const char* FACTORS_KEY = "fullads_gems_factors_per_mode";
  // The store's logger ("platform_services_fullads").
  static zcore::Logger& logger();
  Fullads();

  // ---- the store ("iap")
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override;
  zcore::Value get_status() override { return inited ? zcore::Value(true) : zcore::Value(); }
  PendingRequests* get_pending_requests() override { return prq_.get(); }
  // -1 for an id not queued; 0 (done) for a queued one: its completion runs at the next poll.
  int get_request_status(int rid) override;
  int get_rid() { return ++rid_; }

  std::optional<int> sync_products() override;
  std::optional<int> sync_purchases(bool silent = false) override;
  // A purchase sync, then SGN_PS_RESTORE_PURCHASES_FINISHED ("iap", true).
  void restore_purchases() override;
  std::optional<int> sync_purchase_history() override { return std::nullopt; }
  // `currency` is "gems" or "crowns".
  std::optional<int> purchase_product(const std::string& id,
                                      const std::string& currency = "") override;
  zcore::Value get_product(const std::string& id, bool reference = false) override;
  std::vector<std::string> get_offers() override { return {}; }
  std::vector<std::string> get_hero_sales() override { return {}; }
  // "$0.00" for every amount.
  std::string get_formatted_currency(double, const std::optional<std::string>&) override {
    return "$0.00";
  }
  // No pass is sold, and that is known at once.
  bool is_premium() const override { return false; }
  bool is_premium_valid() const override { return true; }
  const SyncTimes& get_sync_status() const override { return sync_times_; }

  // Delivers a product and what it includes; false when it has no record. `credit` adds a gem
  // product's `reward` to the active slot; a delivery that restores ownership credits nothing.
  bool deliver_purchase(const std::string& id, bool credit = true);
  bool owned(const std::string& id) const;
  // Whole seconds left of the active slot's crowns lease of a product (0 once it ran out);
  // nullopt for a product not hired with crowns.
  std::optional<double> lease_left(const std::string& id) const;
  // The price of a product in a currency ("gems", "crowns"); nullopt when it has none.
  std::optional<int> price(const std::string& id, const std::string& currency) const;
  // Rescales the game's gem shares by "fullads_gems_factors_per_mode" (unscaled shares kept).
  void update_gem_factors();

  // ---- the workflows ("fullads")
  // The drawn copies of the context's offers whose conditions pass; nullopt (logged) when no
  // workflows or no list for the context are configured.
  std::optional<std::vector<WorkflowPtr>> get_workflows(const std::string& context);
  // Every configured workflow of the context, unfiltered and undrawn.
  std::optional<std::vector<zcore::Value>> get_all_workflows(const std::string& context);
  // Runs the phase "preview" or "reward" of an offer.
  void do_fullads_workflow(const WorkflowPtr& wf, const std::string& phase);
  // Plays the offer's advert: rewarded with a reward, else interstitial. A failure shows the
  // message "reward_error".
  void play_ad(const WorkflowPtr& wf);
  // The offer whose advert ended with this data (the advert's data is the offer's), taken off
  // the store: nullptr when no offer's advert was playing or another one's ended.
  WorkflowPtr take_playing_ad(const zcore::Value& data);
  bool eval_conditions(const std::string& wf_id, const zcore::Value& conditions, bool as_or);
  // The counters of the global record's `fullads` table (each write saved at once).
  double d_get(const std::string& key, double def) const;
  std::optional<double> d_find(const std::string& key) const;
  void d_set(const std::string& key, double value);
  void d_inc(const std::string& key, double amount = 1);

  // The battle the conditions read: the running battle's, else the last ended one's.
  FulladsBattleState battle_state() const;
  // How a host's pop-up is found by view id; unset: no host shows pop-ups now.
  std::function<FulladsPopup*(const std::string& view)> find_popup;
  // The uniform draws in [0, 1) of the chance condition and the reward draw (tests may fix them).
  std::function<double()> draw;

  // Forgets everything but the handlers' registration state (tests: a fresh process).
  void reset();

 private:
  using Check = bool (Fullads::*)(const std::string& wf_id, const zcore::Value& arg);
  static const std::map<std::string, Check>& condition_checks();
  bool check_and(const std::string& wf, const zcore::Value& a);
  bool check_or(const std::string& wf, const zcore::Value& a);
  bool check_disabled(const std::string& wf, const zcore::Value& a);
  bool check_chance(const std::string& wf, const zcore::Value& a);
  bool check_interstitial(const std::string& wf, const zcore::Value& a);
  bool check_rewarded(const std::string& wf, const zcore::Value& a);
  bool check_reached_level(const std::string& wf, const zcore::Value& a);
  bool check_played_since(const std::string& wf, const zcore::Value& a);
  bool check_victories_since(const std::string& wf, const zcore::Value& a);
  bool check_seconds_since(const std::string& wf, const zcore::Value& a);
  bool check_in_wave(const std::string& wf, const zcore::Value& a);
  bool check_restarted(const std::string& wf, const zcore::Value& a);
  bool check_restarted_eq(const std::string& wf, const zcore::Value& a);
  bool check_restarted_gt(const std::string& wf, const zcore::Value& a);
  bool check_defeats_eq(const std::string& wf, const zcore::Value& a);
  bool check_defeats_gt(const std::string& wf, const zcore::Value& a);
  bool check_gems_gt(const std::string& wf, const zcore::Value& a);
  bool ads_ready(const char* style, const zcore::Value& arg);

  zcore::Value workflows_of(const std::string& context) const;
  zcore::Value draw_reward(const zcore::Value& rewards_list);
  double next_draw();
  void on_purchase(const std::string& id, const std::string& currency);
  void on_sync_products();
  void register_handlers(const std::string& kind);
  bool deliver_into(const std::string& id, zcore::Value* slot, int depth);
  void fail_ad(const WorkflowPtr& wf);
  void keep_battle(const Store* s);

  struct CachedProduct {
    std::string id, sku;
    zcore::Value price_crowns, price_gems;
  };
  std::unique_ptr<PendingRequests> prq_;
  int rid_ = 1;
  SyncTimes sync_times_;
  std::map<std::string, CachedProduct> products_cache_;
  std::map<std::string, bool> purchases_cache_;
  struct Registered {
    std::string name;
    signals::Handle handle;
  };
  // The handlers each kind registered, by signal name.
  std::map<std::string, std::vector<Registered>> handlers_;
  std::optional<FulladsBattleState> last_battle_;
  WorkflowPtr playing_ad_;
};

Fullads& fullads();
// The registry's started "fullads" service, or nullptr.
Fullads* running_fullads();

}  // namespace platform_services
