// The services the director and the screens reach, each kind one interface: the platform
// services, remote configuration, privacy consent, marketing and the features table. Each kind's
// module implements its interface once, and start-up installs it (as it installs the game
// module); tests and tools install a fake for a scope. A kind that nobody installed answers
// as a build without that service: nothing starts, consent is held and never asked, no
// challenge is defined and every feature is off.
//
//   services::Scoped<services::Consent> installed(my_consent);
//   if (services::consent().should_ask_consent()) ...
//
// Main loop only.
#pragma once

#include <string>

#include "lib/zcore/value.h"

namespace services {

// The service registry: the services of the features table's list, started, updated every
// frame and shut down with the game.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  // Starts the services; with `only_essential` only those the start-up itself needs (the
  // HTTPS service), before consent is known.
  virtual void init(bool only_essential) {}
  // Once per frame, by the director. The registry leaves its services alone while `paused`.
  virtual void update(double dt) {}
  // The game is quitting.
  virtual void shutdown() {}

  bool paused = false;
};

// Remote configuration: the remote values over the local defaults.
class RemoteConfig {
 public:
  virtual ~RemoteConfig() = default;
  virtual void init() {}
  // Reads the local defaults again (the development reload key).
  virtual void reload() {}
  // The challenge definitions (`challenges`): a list of tables with `id`, `level_idx`,
  // `game_mode`, `difficulty`, restrictions and rewards; nil when none is defined.
  virtual zcore::Value challenges() { return {}; }
  // The value of a key (the remote one, else the local default); nil when neither.
  virtual zcore::Value v(const std::string& key) const { return {}; }
  // A URL map's entry for the running app, else its `default`; nil when none.
  virtual zcore::Value url(const std::string& key) const { return {}; }
  // The local default of a key, whatever the remote value (nil when none).
  virtual zcore::Value default_value(const std::string& key) const { return {}; }
  // The bundle id the URL maps and the defaults are read for: the running app's.
  virtual std::string bundle_id() const;
  // Asks the phone's remote configuration for a sync (nothing without one).
  virtual void sync() {}
};

// Privacy consent.
class Consent {
 public:
  virtual ~Consent() = default;
  virtual void init() {}
  // Whether the player's consent is held (the services may start).
  virtual bool has_consent() { return true; }
  // Whether the consent screen must ask the player.
  virtual bool should_ask_consent() { return false; }
  // The consent screen's answer: consent given, with the player's birth month and year.
  virtual void give_consent_with_age(int month, int year) {}
  // The simple consent screen was accepted (the global record's flag, saved).
  virtual void accept_simple_consent() {}
  // Whether the player counts as underage (what an underage player may not see stays hidden).
  virtual bool is_underage() { return false; }
  // Whether a feature that needs consent ("leaderboards", "news", ...) may show.
  virtual bool can_show(const std::string& name) { return true; }
};

// Marketing (started with the other services once consent is held).
class Marketing {
 public:
  virtual ~Marketing() = default;
  virtual void init() {}
};

// The build's features table, as flags.
class Features {
 public:
  virtual ~Features() = default;
  // Whether the table sets `key` ("delay_services_init", "requires_privacy_policy",
  // "show_splash_custom", ...).
  virtual bool feature(const std::string& key) { return false; }
  // The table's value of `key` (nil when the table does not set it).
  virtual zcore::Value get(const std::string& key) { return {}; }
};

// Makes `s` the one installed of its kind (nullptr: none, the kind's default answers) and
// gives the one it replaces. The caller keeps it alive while it is installed.
PlatformServices* install(PlatformServices* s);
RemoteConfig* install(RemoteConfig* s);
Consent* install(Consent* s);
Marketing* install(Marketing* s);
Features* install(Features* s);

// The installed service of each kind, or its default.
PlatformServices& platform_services();
RemoteConfig& remote_config();
Consent& consent();
Marketing& marketing();
Features& features();

// Installs a service for a scope and puts back the one it replaced.
template <class Service>
class Scoped {
 public:
  explicit Scoped(Service& s) : previous_(install(&s)) {}
  ~Scoped() { install(previous_); }
  Scoped(const Scoped&) = delete;
  Scoped& operator=(const Scoped&) = delete;

 private:
  Service* previous_;
};

}  // namespace services
