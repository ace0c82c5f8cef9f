// Links and pasted texts from outside, and link patterns from remote configuration: extraction
// never crashes or hangs, refuses with a logged error, and what it returns is a clean code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "all/challenges.h"
#include "lib/zcore/log.h"

namespace {

int errors = 0;
std::string remote_pattern;
bool use_remote = false;

void count_errors(const std::string& line) {
  if (line.find(".ERROR") != std::string::npos) ++errors;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"challenges", "pattern", "rc4", "format"}) {
    if (zcore::Logger* l = zcore::log::find(name)) l->print_fn = count_errors;
  }
  ChallengeSettings s = ChallengeSettings::defaults();
  s.remote_value = [](std::string_view key) {
    if (use_remote && key == "challenges_share_url_pattern") return zcore::Value(remote_pattern);
    return zcore::Value();
  };
  challenges.init(s);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // An input that begins with a tab carries its own link pattern on its first line.
  use_remote = false;
  if (!text.empty() && text[0] == '\t') {
    size_t nl = text.find('\n');
    if (nl != std::string::npos) {
      remote_pattern = text.substr(1, nl - 1);
      text = text.substr(nl + 1);
      use_remote = true;
    }
  }
  errors = 0;
  std::optional<std::string> code = challenges.extract_acid_from_url(text);
  if (!code) {
    check(text.empty() || errors > 0);
    return 0;
  }
  check(code->size() == 49 && (*code)[0] == 'O');
  check(code->find_first_not_of("0123456789abcdef", 1) == std::string::npos);
  std::optional<AcidData> d = challenges.decode_acid(*code);
  check(d.has_value());
  check(d->spec_version == Challenges::spec_version && d->game_id == Challenges::game_id());
  check(!d->gems);
  // Cleaning is idempotent.
  check(challenges.extract_acid_from_url("x?acid=" + *code) == code || use_remote);
  return 0;
}
