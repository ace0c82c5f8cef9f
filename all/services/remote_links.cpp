/*
 * Every opening passes two checks in turn: is_openable refuses a value by type or scheme and logs
 * an error, then the platform's opener may still fail, which is logged as information only.
 */
#include "all/services/remote_links.h"

#include "lib/zcore/log.h"
#include "lib/zcore/redact.h"
#include "platform/system.h"

namespace remote_links {

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("remote_links");
  return l;
}

bool is_web_address(const std::string& url) {
  return platform::system::is_web_address(url);
}

bool is_openable(const zcore::Value& url, const std::string& what) {
  // The type is tested first, so as_string is reached only for a text; nil or a table goes to the
  // refusal.
  if (url.is_string() && is_web_address(url.as_string())) return true;
  logger().error("the %s link is not an http or https address: not opened (%s)", what,
                 url.is_string() ? zcore::link_for_logs(url.as_string()) : url.describe());
  return false;
}

bool open(const zcore::Value& url, const std::string& what) {
  if (!is_openable(url, what)) return false;
  if (!platform::system::open_url(url.as_string())) {
    logger().info("the %s link %s was not opened", what, zcore::link_for_logs(url.as_string()));
    return false;
  }
  return true;
}

}  // namespace remote_links
