/*
 * Builds a 256-entry permutation from the key, then steps it with one swap per output byte and
 * XORs those bytes onto the data. The state moves on with every byte, so apply calls in a row
 * continue one stream; reading data back takes a new object with the same key and drop count.
 */
#include "platform/rc4.h"

#include <utility>

#include "lib/zcore/log.h"

namespace platform {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("rc4");
  return l;
}

}  // namespace

Rc4::Rc4(std::string_view key, size_t drop) {
  for (int k = 0; k < 256; ++k) s_[k] = static_cast<uint8_t>(k);
  if (key.empty()) return;  // the schedule needs at least one key byte
  uint8_t j = 0;
  for (size_t k = 0; k < 256; ++k) {
    j = static_cast<uint8_t>(j + s_[k] + static_cast<uint8_t>(key[k % key.size()]));
    std::swap(s_[k], s_[j]);
  }
  // Set before the discard loop, because next() leaves the state alone until ok_ is true and
  // nothing would be dropped.
  ok_ = true;
  for (size_t k = 0; k < drop; ++k) next();
}

uint8_t Rc4::next() {
  if (!ok_) return 0;
  i_ = static_cast<uint8_t>(i_ + 1);
  j_ = static_cast<uint8_t>(j_ + s_[i_]);
  std::swap(s_[i_], s_[j_]);
  return s_[static_cast<uint8_t>(s_[i_] + s_[j_])];
}

void Rc4::apply(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) b ^= next();
}

std::string Rc4::apply(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ next());
  return out;
}

std::optional<std::string> rc4_drop256(std::string_view key, std::string_view data) {
  Rc4 rc4(key);
  if (!rc4.ok()) {
    log().error("RC4 needs a key of at least one byte");
    return std::nullopt;
  }
  return rc4.apply(data);
}

}  // namespace platform
