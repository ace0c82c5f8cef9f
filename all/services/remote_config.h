// Remote configuration (`rc`): the game's tunable values (store products and offers, links,
// challenge settings, the item shop, the news address) by key. A key answers with the remote
// value that the last successful sync of the phone's remote configuration delivered, or else
// with the build's local default (vh2-phone/data/remote_config_defaults.tbl). Remote values live
// in memory only; after a restart the defaults answer until the first successful sync.
//
//   rc.init();                       // once, at start-up, before the services start
//   zcore::Value v = rc.v("ingame_shop");
//   rc.sync();                       // the world map and the save-slot screen ask for one
//
// A remote text is read as exactly one literal value (nil, a flag, a number, a quoted text or a
// table of them), never run: anything else is refused and the default answers again.
// Main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "all/services/services.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "platform/signal.h"

// One literal value read from a remote text; nullopt when the text is anything else (a name,
// an expression, a call, several values). "nil" reads as a nil value.
std::optional<zcore::Value> read_remote_literal(std::string_view text);

class RemoteConfigModule final : public services::RemoteConfig {
 public:
  // The module's logger ("remote_config").
  static zcore::Logger& logger();
  void init() override;
  void reload() override;
  zcore::Value challenges() override { return v("challenges"); }

  // The remote value of the key, else its default (nil when neither).
  zcore::Value v(const std::string& key) const override;
  // The URL map's entry for the running bundle id, else its `default`.
  zcore::Value url(const std::string& key) const override;
  // A remote value for the key; nil clears it, so the default answers.
  void set(const std::string& key, zcore::Value value);
  const zcore::Value& v_defaults() const { return defaults_; }
  zcore::Value default_value(const std::string& key) const override {
    return defaults_[zcore::Value(key)];
  }

  // Asks the remote-configuration service for a sync (nothing without one).
  void sync() override;
  // Copies the phone's remote texts into the values and emits SGN_REMOTE_CONFIG_UPDATED.
  void apply_remote_config();
  void destroy();

  // The defaults file (tests point it elsewhere); empty: the build's own.
  void set_defaults_file(std::string path) { defaults_file_ = std::move(path); }
  std::string defaults_file() const;
  // The bundle id the defaults are read for; empty: the running app's.
  void set_bundle_id(std::string id) { bundle_id_ = std::move(id); }
  std::string bundle_id() const override;
  // Forgets every value and default (tests).
  void clear();

 private:
  void load_debug_file();

  zcore::Value defaults_ = zcore::Value::table();
  std::map<std::string, zcore::Value> remote_;
  std::string defaults_file_, bundle_id_;
  signals::Handle handler_{};
  bool handler_set_ = false;
};

extern RemoteConfigModule rc;
