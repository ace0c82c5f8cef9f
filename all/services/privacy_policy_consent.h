// Privacy-policy consent: the player's consent token (the global record's
// `privacy_policy_token`), fetched from the consent server over the HTTPS service or made
// offline, whether the consent screen must ask for the birth month and year, and the answers
// the game asks: is there consent, is the player underage, may a feature be shown. An underage
// player's news and push-message services are disabled before the full start of the services.
//
//   privacy_policy_consent.init();          // after the essential services, before the rest
//   if (privacy_policy_consent.can_show("leaderboards")) ...
//
// The consent API key is a build setting sent only in its request header; it is never logged.
// Main thread only: the server's answer arrives inside the registry's update.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "all/services/services.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

class PrivacyPolicyConsent final : public services::Consent {
 public:
  static constexpr int DEFAULT_AGE_OF_CONSENT = 16;
  static constexpr double REQUEST_TIMEOUT = 15;
  // The longest consent answer taken: a token is a few hundred bytes.
  static constexpr size_t CONSENT_MAX_BYTES = size_t(64) << 10;
  static constexpr double YEAR = 31536000;
  // The module's logger ("privacy_policy_consent").
  static zcore::Logger& logger();

  // services::Consent
  void init() override;
  bool has_consent() override;
  bool should_ask_consent() override { return should_ask(); }
  void give_consent_with_age(int month, int year) override;
  void accept_simple_consent() override;

  bool is_underage() override;
  bool can_show(const std::string& name) override;
  bool should_ask();

  zcore::Value load_token();
  void save_token(const zcore::Value& token);
  void delete_token();
  std::optional<int> get_remote_token();

  static bool is_token_valid(const zcore::Value& token);
  double time_of_consent(const zcore::Value& token);
  double time_overage(const zcore::Value& token);
  bool was_overage_with_updated_age(const zcore::Value& local, const zcore::Value& remote);
  bool is_token_now_overage(const zcore::Value& token);

  void do_phase(const std::string& phase);
  void configure_services();

  // Development builds: store a crafted token and ask for a restart, so that the next run shows
  // a check. Born 20 years ago and consented 10 years ago: the next run asks again.
  bool test_overage_now();
  // Age of consent 99, offline, born 20 years ago, consented a year ago: the next run turns the
  // token silently into an of-age one when the server's age of consent allows it.
  bool test_was_overage_with_new_age_of_consent();

  zcore::Value token_template() const;
  const zcore::Value& token() const { return token_; }
  const zcore::Value& remote_token() const { return remote_token_; }
  // Back to a fresh run (tests).
  void reset();

 private:
  void on_token_answer(int status, int rid, std::optional<int> code,
                       const std::optional<std::string>& body);
  bool store_test_token(const char* name, int age, bool offline, double consented_years_ago);

  zcore::Value token_;
  zcore::Value remote_token_;
  bool should_ask_player_ = false;
  // The registry entries this run's underage rule turned off.
  std::vector<std::string> disabled_;
};

extern PrivacyPolicyConsent privacy_policy_consent;
