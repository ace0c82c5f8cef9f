// One observer of every log line, whatever its logger prints to: the line with its level tag
// ("ERROR   ", "WARNING ", ...) and whether a print function of the logger took it (a test that
// captures a logger's lines reads them). One at a time (nullptr: none); log::reset_for_tests
// keeps it. The test programs' main installs one that fails a test on an ERROR line it did not
// expect.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zcore::log {

using LineObserver =
    std::function<void(std::string_view tag, const std::string& line, bool captured)>;
void set_line_observer(LineObserver observer);

}  // namespace zcore::log
