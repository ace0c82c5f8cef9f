// Deep links (kind "deep_links", service 90): links of the game's link domain that open the app
// (challenge and savegame-restore links). The provider watches the link the phone last received
// and its epoch (which changes with every link, so the same link twice counts twice); on a change
// it keeps the link pending and emits SGN_PS_DEEP_LINK_CHANGED(entry name, link or nil). A
// consumer takes a link it can use with accept_link; until then get_link gives it to every
// screen that opens:
//
//   if (auto link = links->get_link()) { if (usable(*link)) links->accept_link(*link); }
//
// The first watch after the start always counts as a change (with the pending link or none).
// Also the "dynamiclinks" provider (service 53), whose start is its whole effect in this build.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "all/services/platform_services.h"

namespace platform_services {

class DeepLinks final : public Provider {
 public:
  static constexpr int ID = 90;
  DeepLinks();

  // params: `url`, the link domain's base URL (required); the phone passes on only its links.
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override { inited = false; }
  zcore::Value get_status() override { return {}; }
  // Watches the phone's link (full updates only: at most every 3 s, battles included).
  void late_update(double dt) override;

  // The phone's link now (nullopt when it holds none) and its epoch (0 out of reach).
  std::pair<std::optional<std::string>, int> get_deep_link();
  // The pending link and its epoch: set from a change until a consumer accepts that link.
  std::optional<std::string> get_link() const;
  std::optional<int> get_epoch() const;
  // Accepts the pending link when `link` is it; another text leaves it pending.
  void accept_link(const std::string& link);

  const std::string& url() const { return url_; }
  // Back to a fresh start (tests).
  void reset();

 private:
  std::string url_;
  std::optional<std::string> last_link_;
  std::optional<int> last_epoch_;
  bool last_link_changed_ = false;
};

class DynamicLinks final : public Provider {
 public:
  static constexpr int ID = 53;
  DynamicLinks();
  bool init(const std::string& kind, const zcore::Value& params) override;
  void shutdown(const std::string& kind) override { inited = false; }
  zcore::Value get_status() override { return {}; }
  // The last dynamic link the phone resolved, or nullopt.
  std::optional<std::string> get_deep_link();
};

DeepLinks& deep_links();
DynamicLinks& dynamic_links();
// The started deep-link service of the registry, or nullptr.
DeepLinks* running_deep_links();

}  // namespace platform_services
