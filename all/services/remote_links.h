// Opening an address that remote configuration gave (the privacy policy, the maker's other
// games): only an http or https address is opened, anything else (another scheme, a table, an
// empty text) is refused with an error line naming `what`, and nothing opens.
//
//   remote_links::open(rc.url("url_privacy_policy"), "url_privacy_policy");
//
// Main thread only.
#pragma once

#include <string>

#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

namespace remote_links {

// The module's logger ("remote_links").
zcore::Logger& logger();

// Whether the text is an http or https address (the scheme in any case, something after it).
bool is_web_address(const std::string& url);

// Whether the address may open (an http or https text); a refusal is logged as an error naming
// `what`. For an address another opener takes (a publisher channel's browser).
bool is_openable(const zcore::Value& url, const std::string& what);

// Opens the address with the framework's URL opener; false when refused or not opened. Every
// remote link of the game opens through here.
bool open(const zcore::Value& url, const std::string& what);

}  // namespace remote_links
