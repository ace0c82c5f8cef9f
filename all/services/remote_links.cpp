#include "all/services/remote_links.h"

#include <algorithm>
#include <cctype>

#include "lib/zcore/log.h"
#include "lib/zcore/redact.h"
#include "platform/system.h"

namespace remote_links {

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("remote_links");
  return l;
}

bool is_web_address(const std::string& url) {
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* scheme : {"http://", "https://"}) {
    const std::string s(scheme);
    if (head.rfind(s, 0) == 0 && url.size() > s.size()) return true;
  }
  return false;
}

bool open(const zcore::Value& url, const std::string& what) {
  if (!url.is_string() || !is_web_address(url.as_string())) {
    logger().error("the %s link is not an http or https address: not opened (%s)", what,
                   url.is_string() ? zcore::link_for_logs(url.as_string()) : url.describe());
    return false;
  }
  if (!platform::system::open_url(url.as_string())) {
    logger().warning("the %s link %s could not be opened", what,
                     zcore::link_for_logs(url.as_string()));
    return false;
  }
  return true;
}

}  // namespace remote_links
