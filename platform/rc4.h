// RC4 key stream, with a number of leading key-stream bytes dropped (256 for the share codes
// of challenges: RC4-drop[256], whose first bytes leak the key).
//
// The same operation scrambles and unscrambles. RC4 is not a secure cipher; it only keeps
// share codes from being read or edited by eye.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class Rc4 {
 public:
  static constexpr size_t DROP = 256;

  // The key schedule over 1 to 256 key bytes (only the first 256 of a longer key count),
  // then `drop` key-stream bytes discarded. An empty key gives a stream that is not ok().
  explicit Rc4(std::string_view key, size_t drop = DROP);

  bool ok() const { return ok_; }
  // The next key-stream byte (0 when not ok).
  uint8_t next();
  // Combines each byte with the next key-stream byte, in place.
  void apply(std::span<uint8_t> bytes);
  std::string apply(std::string_view bytes);

 private:
  uint8_t s_[256];
  uint8_t i_ = 0;
  uint8_t j_ = 0;
  bool ok_ = false;
};

// RC4-drop[256] of `data` under `key`; nullopt (logged) for an empty key.
std::optional<std::string> rc4_drop256(std::string_view key, std::string_view data);

}  // namespace platform
