/*
 * Drives the consent flow as a small state machine. At INIT the stored token is loaded and either
 * settles the matter at once or leads to a server request, whose answer comes back as another
 * phase. The consent screen's answer enters through give_consent_with_age, which stores the token.
 * The later phases share token_ and the flag that tells whether to ask, and SERVICES ends the flow
 * by switching registry entries to fit the player's age. While the feature is off, the public
 * questions answer as if consent were given by a player of age.
 */
#include "all/services/privacy_policy_consent.h"

#include <cstdio>

#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "features_settings.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zcore/tables.h"
#include "platform/signal.h"
#include "version.h"

PrivacyPolicyConsent privacy_policy_consent;

namespace {

zcore::Logger& log() {
  return PrivacyPolicyConsent::logger();
}

bool required() {
  return services::features().feature("requires_privacy_policy");
}

// Wall time, because it is compared with calendar dates saved in earlier runs.
double now() {
  return platform_services::wall_now();
}

std::string consent_url() {
  return build_settings::get("consent_api_url") + "/api/v1/privacy/consent";
}

// The consent screen's month and year as the token keeps them: the first of that month.
std::string birthdate(int year, int month) {
  char text[32];
  // Zero padding keeps the date's fixed width: year 2009 and month 3 give "2009-03-01".
  std::snprintf(text, sizeof text, "%04i-%02i-%02i", year, month, 1);
  return text;
}

}  // namespace

zcore::Logger& PrivacyPolicyConsent::logger() {
  static zcore::Logger& l = zcore::log::root().child("privacy_policy_consent");
  return l;
}

// Clears memory only: the stored token stays in the global record, and entries already turned off
// keep their state, since disabled_ forgets them.
void PrivacyPolicyConsent::reset() {
  token_ = {};
  remote_token_ = {};
  should_ask_player_ = false;
  disabled_.clear();
}

// The template has no dateOfConsent, so it is not valid until the player answers. Its offline mark
// survives into the saved token and makes the next INIT ask the server again.
zcore::Value PrivacyPolicyConsent::token_template() const {
  zcore::Value t = zcore::Value::table();
  t.set("deviceId", "NONE");
  t.set("offline", true);
  t.set("bundleId", std::string(version.bundle_id));
  t.set("age", DEFAULT_AGE_OF_CONSENT);
  return t;
}

void PrivacyPolicyConsent::init() {
  if (!required()) {
    log().info("privacy policy not enabled. skipping init.");
    should_ask_player_ = false;
    return;
  }
  // No phase runs without the HTTP service, so in a fresh run token_ stays nil: has_consent is
  // then false and is_underage true, whatever is stored.
  if (!platform_services::running_http()) {
    log().error("privacy_policy_consent requires platform_services_http.");
    return;
  }
  do_phase("INIT");
}

bool PrivacyPolicyConsent::has_consent() {
  if (!required()) return true;
  return is_token_valid(token_);
}

bool PrivacyPolicyConsent::is_underage() {
  if (!required()) return false;
  // An unknown age counts as underage, so restricted features stay hidden until there is a
  // consent.
  if (!is_token_valid(token_)) return true;
  return now() < time_overage(token_);
}

bool PrivacyPolicyConsent::can_show(const std::string& name) {
  if (!is_underage()) return true;
  // The list counts from 1; when the setting is not a table, nothing is hidden.
  const zcore::Value& hidden = services::features().get("hidden_for_underage");
  for (int i = 1; hidden.is_table() && i <= hidden.length(); ++i)
    if (hidden[i].is_string() && hidden[i].as_string() == name) return false;
  return true;
}

bool PrivacyPolicyConsent::should_ask() {
  if (!required()) return false;
  return should_ask_player_;
}

zcore::Value PrivacyPolicyConsent::load_token() {
  const zcore::Value g = storage.load_global();
  const zcore::Value& t = g.is_table() ? g["privacy_policy_token"] : zcore::Value();
  // The deep copy keeps later edits of token_ out of the loaded record.
  return t.is_table() ? zcore::deep_copy(t) : zcore::Value();
}

void PrivacyPolicyConsent::save_token(const zcore::Value& token) {
  zcore::Value g = storage.load_global();
  if (!g.is_table()) {
    log().error("the consent cannot be saved: there is no global record");
    return;
  }
  // Anything but a table is written as nil, which is how delete_token clears the entry.
  g.set("privacy_policy_token", token.is_table() ? zcore::deep_copy(token) : zcore::Value());
  storage.save_global(g);
}

void PrivacyPolicyConsent::delete_token() {
  save_token({});
}

// Valid means only that a consent date is present. Its type and the birth date are not checked
// here, so the time methods below have their own fallbacks.
bool PrivacyPolicyConsent::is_token_valid(const zcore::Value& token) {
  return token.is_table() && !token["dateOfConsent"].is_nil();
}

double PrivacyPolicyConsent::time_of_consent(const zcore::Value& token) {
  if (!token.is_table() || !token["dateOfConsent"].is_string()) {
    // The token is the player's own record (birth date, device): its content is never logged.
    log().error("the consent token has no dateOfConsent");
    // A consent date in the future makes is_token_now_overage false, so a damaged token does not
    // count as newly of age.
    return now() + YEAR;
  }
  return platform_services::date_to_time(token["dateOfConsent"].as_string());
}

double PrivacyPolicyConsent::time_overage(const zcore::Value& token) {
  if (!token.is_table() || !token["birthdate"].is_string()) {
    log().error("the consent token has no birthdate");
    // Coming of age a year from now keeps the player underage for as long as the birth date is
    // missing.
    return now() + YEAR;
  }
  const double age = token["age"].number_or(DEFAULT_AGE_OF_CONSENT);
  // Years are counted as 365 days: age 16 adds 16 * 31536000 = 504576000 seconds, or 5840 days, to
  // the birth date.
  return platform_services::date_to_time(token["birthdate"].as_string()) + age * YEAR;
}

// True when the player consented while underage and has come of age since. Born 20 years ago with
// age 16, the limit was passed 4 years ago: a consent 10 years ago gives true, one a year ago
// gives false.
bool PrivacyPolicyConsent::is_token_now_overage(const zcore::Value& token) {
  const double overage = time_overage(token);
  return overage < now() && time_of_consent(token) < overage;
}

bool PrivacyPolicyConsent::was_overage_with_updated_age(const zcore::Value& local,
                                                        const zcore::Value& remote) {
  if (!remote.is_table() || !remote["age"].is_number() || !local.is_table() ||
      !local["birthdate"].is_string() || !local["dateOfConsent"].is_string())
    return false;
  const double birth = platform_services::date_to_time(local["birthdate"].as_string());
  // Only the age comes from the server; both dates are the local ones. Born 20 years ago and
  // consented a year ago, a local age of 99 means underage, but a remote age of 16 puts the limit
  // 4 years back, before the consent, so the result is true.
  return birth + remote["age"].as_number() * YEAR < time_of_consent(local);
}

std::optional<int> PrivacyPolicyConsent::get_remote_token() {
  // Cleared first, so that a failed request leaves no token of an earlier one. Without the service
  // the result is nullopt and no phase follows.
  remote_token_ = {};
  platform_services::HttpService* http = platform_services::running_http();
  if (!http) return std::nullopt;
  const platform_services::HeaderTable headers = {
      {"Accept", "application/json"},
      {"qn-deviceId", "NONE"},
      {"x-functions-key", build_settings::get("consent_api_key")},
      {"qn-bundleId", std::string(version.bundle_id)},
  };
  // The callback holds this, so the object must outlive the request.
  const int rid = http->get(
      consent_url(), &headers,
      [this](const platform_services::HttpResponse& r) {
        on_token_answer(r.status, r.rid, r.code, r.body);
      },
      // A consent token is a few hundred bytes: a longer answer is no token.
      REQUEST_TIMEOUT, std::nullopt, CONSENT_MAX_BYTES);
  log().debug("requesting pp token %s", rid);
  return rid;
}

void PrivacyPolicyConsent::on_token_answer(int status, int rid, std::optional<int> code,
                                           const std::optional<std::string>& body) {
  const std::string url = platform_services::url_for_logs(consent_url());
  bool success = false;
  if (status != platform_services::REQ_OK) {
    log().debug("http error: request failed. status:%s url:%s", status, url);
  } else if (!code || *code < 200 || *code > 299) {
    // A server error's own JSON is no token.
    log().debug("http error: code %s for url:%s", code.value_or(0), url);
  } else if (!body || body->empty()) {
    log().debug("http error: data is empty for url:%s", url);
  } else {
    std::optional<zcore::Value> v = platform_services::parse_json(*body);
    // The body itself is not logged: it is the player's token.
    const size_t first = body->find_first_not_of(" \t\r\n");
    // The first character past white space must be an opening brace, so a JSON array, number or
    // text is refused even when it parses.
    const bool object = first != std::string::npos && (*body)[first] == '{';
    if (!v || !object)
      log().error("http error: failed parsing json %s", url);
    else {
      remote_token_ = *v;
      success = true;
    }
  }
  // The phase runs before the signal, so listeners already see the new token and ask flag.
  do_phase(success ? "REMOTE_TOKEN_SUCCESS" : "REMOTE_TOKEN_ERROR");
  signals::emit(SGN_PS_HTTP_GET_FINISHED, std::string("http"), success, rid);
}

void PrivacyPolicyConsent::do_phase(const std::string& phase) {
  log().debug("phase %s", phase);
  if (phase == "INIT") {
    token_ = load_token();
    const bool valid = is_token_valid(token_);
    // The server is asked in three cases: no consent yet, a consent made offline, or a player who
    // came of age since consenting. Any other stored token goes straight to SERVICES.
    if (!valid || token_["offline"].truthy() || is_token_now_overage(token_)) {
      // A player with a stored consent is not asked while the request is under way; only a
      // successful answer can change that.
      should_ask_player_ = !valid;
      // A stored valid token already tells whether the player is underage: its rule holds
      // before the server answers, since the services may start at once.
      if (valid) configure_services();
      get_remote_token();
      return;
    }
    do_phase("SERVICES");
  } else if (phase == "REMOTE_TOKEN_ERROR") {
    // A failed request does not cost the player a stored consent.
    if (is_token_valid(token_)) {
      do_phase("SERVICES");
      return;
    }
    // The ask flag is still set from INIT here, so the consent screen fills in this template.
    token_ = token_template();
  } else if (phase == "REMOTE_TOKEN_SUCCESS") {
    if (is_token_valid(token_) && was_overage_with_updated_age(token_, remote_token_)) {
      // The stored consent holds under the server's age, so the player is not asked. Dropping the
      // offline mark lets the next INIT go straight to SERVICES.
      token_.set("age", remote_token_["age"]);
      token_.set("offline", zcore::Value());
      should_ask_player_ = false;
      do_phase("STORE_TOKEN");
      return;
    }
    // The server's token replaces the one in memory even if that was valid, but the saved one
    // stays until STORE_TOKEN. The copy keeps remote_token_ as received when the player's dates
    // are added.
    token_ = zcore::deep_copy(remote_token_);
    should_ask_player_ = true;
  } else if (phase == "STORE_TOKEN") {
    save_token(token_);
    do_phase("SERVICES");
  } else if (phase == "SERVICES") {
    should_ask_player_ = false;
    configure_services();
  }
}

// Edits the registry's settings in place. It can run more than once in a run, for example at INIT
// with a stored token and again after the server's answer.
void PrivacyPolicyConsent::configure_services() {
  const zcore::Value& entries = services::features().get("platform_services");
  if (!entries.is_table()) return;
  if (!is_underage()) {
    // A player found of age after all (the server's age of consent) gets back what an earlier
    // check of this run turned off.
    for (const std::string& kind : disabled_) entries[kind].set("enabled", true);
    disabled_.clear();
    return;
  }
  for (const char* kind : {"news", "push_noti"}) {
    const zcore::Value& entry = entries[kind];
    // An entry that is already off is not recorded, so one switched off by the settings themselves
    // is not turned on later, and a repeated call adds no duplicate.
    if (!entry.is_table() || !entry["enabled"].truthy()) continue;
    entry.set("enabled", false);
    disabled_.push_back(kind);
    log().info("service %s disabled for an underage player", kind);
  }
}

void PrivacyPolicyConsent::give_consent_with_age(int month, int year) {
  if (!required()) {
    log().error("ignoring consent as features.requires_privacy_policy is disabled");
    return;
  }
  // The player may answer before any token exists, for instance while the request is still open.
  if (!token_.is_table()) token_ = token_template();
  token_.set("birthdate", birthdate(year, month));
  token_.set("dateOfConsent", platform_services::time_to_date(now()));
  do_phase("STORE_TOKEN");
}

bool PrivacyPolicyConsent::test_overage_now() {
  return store_test_token("test_overage_now", DEFAULT_AGE_OF_CONSENT, false, 10);
}

bool PrivacyPolicyConsent::test_was_overage_with_new_age_of_consent() {
  return store_test_token("test_was_overage_with_new_age_of_consent", 99, true, 1);
}

bool PrivacyPolicyConsent::store_test_token(const char* name, int age, bool offline,
                                            double consented_years_ago) {
  if (!DEBUG) {
    log().error("%s is for development builds only", name);
    return false;
  }
  zcore::Value t = token_template();
  t.set("age", age);
  // A nil value leaves the mark out, as in a token the server has confirmed.
  t.set("offline", offline ? zcore::Value(true) : zcore::Value());
  // Born 20 years ago, kept as the consent screen keeps a birth month.
  const std::string born = platform_services::time_to_date(now() - 20 * YEAR);
  int year = 0, month = 0;
  // Only the leading year and month are read: a text starting "2004-07-15" gives 2004 and 7, and
  // the day becomes the first.
  if (std::sscanf(born.c_str(), "%d-%d", &year, &month) != 2) {
    log().error("%s: no date for the birth time", name);
    return false;
  }
  t.set("birthdate", birthdate(year, month));
  t.set("dateOfConsent", platform_services::time_to_date(now() - consented_years_ago * YEAR));
  save_token(t);
  // Without a global record nothing was saved (save_token said why).
  if (!is_token_valid(load_token())) return false;
  log().info("%s: test token stored; restart the game to see the check", name);
  return true;
}

// A separate flag in the global record: it does not touch the token, so has_consent does not
// change. Without a record nothing is stored.
void PrivacyPolicyConsent::accept_simple_consent() {
  zcore::Value g = storage.load_global();
  if (!g.is_table()) return;
  g.set("simple_privacy_policy_accepted", true);
  storage.save_global(g);
}
