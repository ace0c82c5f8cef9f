// String hashing.
#pragma once

#include <cstdint>
#include <string_view>

namespace zcore {

// The 32-bit FNV-1a hash of the bytes of `s` (offset basis 2166136261, prime 16777619): each
// byte is xor-ed in, then the hash is multiplied by the prime modulo 2^32. The empty text
// gives the offset basis.
constexpr uint32_t fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

}  // namespace zcore
