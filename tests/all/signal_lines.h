// Recorded signals as text lines, "name value value ...", so that tests compare what was sent
// in one line per signal.
#pragma once

#include <string>
#include <string_view>

#include "all/signals.h"
#include "platform/signal.h"

namespace signal_lines {

// The line of a signal with the given values text ("2 true"), or the name alone.
template <typename... A>
std::string said(const signals::Signal<A...>& sig, std::string_view values = "") {
  std::string line(sig.name);
  if (!values.empty()) line.append(" ").append(values);
  return line;
}

}  // namespace signal_lines
