// Texts at the JNI boundary: JNI's "modified UTF-8" differs from UTF-8 in two places, the NUL
// character (two bytes C0 80, so a text never holds a zero byte) and characters beyond the
// Basic Multilingual Plane (a surrogate pair, three bytes each, in place of four bytes). The
// bridge converts every text it hands to Java and every text it reads back, so an emoji in a
// remote text or a cloud slot arrives whole and never trips JNI's checks.
#pragma once

#include <string>
#include <string_view>

namespace jni_android {

// UTF-8 to modified UTF-8. A byte that does not start a valid UTF-8 sequence becomes U+FFFD.
std::string to_modified_utf8(std::string_view utf8);
// Modified UTF-8 (also plain UTF-8, which Java may hand back) to UTF-8. A lone surrogate or a
// malformed sequence becomes U+FFFD.
std::string from_modified_utf8(std::string_view mutf8);

}  // namespace jni_android
