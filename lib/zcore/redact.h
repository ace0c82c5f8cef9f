// Secrets in logs: a line names what a secret is, never what it holds. Every line that logs a
// link, a token, an account id or a response body goes through these.
//
//   log().info("link %s", zcore::link_for_logs(link));   // https://host/restore?token=<redacted>
//   log().info("token %s", zcore::redacted(token, "token"));   // <token of 32 bytes>
#pragma once

#include <string>
#include <string_view>

namespace zcore {

// How a link is logged: its scheme, host and path, and each query parameter by its name only
// ("https://host/restore?token=<redacted>"); the user part, the fragment and a parameter name
// that is not a plain word are left out. A text that is not a link with a scheme is logged by its
// length, as redacted() does.
std::string link_for_logs(std::string_view link);
// How a secret (a token, an account id, a response body) is logged: what it is and its length,
// "<token of 32 bytes>".
std::string redacted(std::string_view secret, std::string_view what = "secret");

}  // namespace zcore
