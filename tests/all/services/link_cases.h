// The addresses every caller of a remote link is tried with, and a remote configuration that
// answers one of them for every link key while the real one answers the rest. Only http and
// https addresses open; the opener's hook records what reached it.
//
//   LinkAddresses links;   // installed as the remote configuration for its life
//   check_every_case(links, [&] { tap("button_facebook"); });
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "lib/zcore/value.h"
#include "platform/system.h"
#include "tests/support/expected_errors.h"

namespace link_test {

struct LinkCase {
  const char* name;
  zcore::Value address;
  bool opens;
};

inline std::vector<LinkCase> link_cases() {
  return {
      {"http", zcore::Value("http://example.org/privacy"), true},
      {"https, scheme in capitals", zcore::Value("HTTPS://example.org/terms?lang=en"), true},
      {"mailto", zcore::Value("mailto:support@example.org"), false},
      {"javascript", zcore::Value("javascript:alert(1)"), false},
      {"file", zcore::Value("file:///etc/passwd"), false},
      {"empty", zcore::Value(""), false},
      {"a scheme alone", zcore::Value("https://"), false},
  };
}

// The keys the links are read by: `url_*` maps through url(), `link_more_games` (a map by
// bundle id) through v().
class LinkAddresses : public services::RemoteConfig {
 public:
  LinkAddresses() : installed_(*this) {
    platform::system::set_open_url_hook([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  ~LinkAddresses() override { platform::system::set_open_url_hook(nullptr); }

  zcore::Value challenges() override { return rc.challenges(); }
  zcore::Value v(const std::string& key) const override {
    if (key == "link_more_games") {
      zcore::Value map = zcore::Value::table();
      map.set(rc.bundle_id(), address);
      map.set("default", address);
      return map;
    }
    return rc.v(key);
  }
  zcore::Value url(const std::string& key) const override { return address; }

  // What a refused case logs: an ERROR line naming the link.
  static std::vector<std::string> refusal() { return {"is not an http or https address"}; }

  zcore::Value address;
  std::vector<std::string> opened;

 private:
  services::Scoped<services::RemoteConfig> installed_;
};

// Sends every case through one caller (`tap` makes it open its link once): a web address opens
// as it is, anything else opens nothing and logs its refusal as an ERROR line.
template <class Tap>
void check_every_case(LinkAddresses& links, Tap tap) {
  for (const LinkCase& c : link_cases()) {
    SCOPED_TRACE(c.name);
    links.opened.clear();
    links.address = c.address;
    test_log::ExpectErrors refused(LinkAddresses::refusal(), !c.opens);
    tap();
    EXPECT_EQ(links.opened, c.opens ? std::vector<std::string>{c.address.as_string()}
                                    : std::vector<std::string>{});
  }
}

}  // namespace link_test
