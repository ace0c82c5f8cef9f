// What the tests of the HTTPS service and its users share: the loopback server set as the
// transport's CA, the registry's essential services started over a fresh desktop activity on a
// fake clock, and a poll that waits for the real exchanges.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "platform/https_transport.h"
#include "platform/phone_bridge.h"
#include "tests/all/services/game_services_installed.h"
#include "tests/support/https_fixture.h"

class HttpServiceTest : public ::testing::Test {
 protected:
  test_services::GameServicesInstalled services_;

  void SetUp() override {
    ASSERT_TRUE(server.ok());
    platform::https_transport::set_ca_file(server.ca_file());
    platform_services::set_monotonic_clock([this] { return now; });
    platform::phone_bridge::desktop().reset();
    platform_services::registry().init(true);
    http = platform_services::running_http();
    ASSERT_TRUE(http);
  }
  void TearDown() override {
    platform_services::registry().shutdown();
    platform::phone_bridge::desktop().reset();
    platform_services::set_monotonic_clock(nullptr);
    platform::https_transport::set_ca_file("");
  }
  // Polls once a (fake) second until `done` or the real time runs out.
  template <class Done>
  void poll_until(Done done, double real_seconds = 10) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(real_seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      now += 1;
      platform_services::registry().update(1);
    }
  }

  HttpsFixture server;
  platform_services::HttpService* http = nullptr;
  double now = 1000;
};
