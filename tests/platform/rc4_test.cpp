/*
 * Checks the RC4 key stream against known vectors, the variant that discards its first 256 bytes,
 * and the hex codec. The cipher tests compare their bytes as hex text, so a broken codec makes
 * them fail as well.
 */
#include "platform/rc4.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/hex.h"
#include "tests/support/expected_errors.h"

namespace {

using platform::Rc4;
namespace hex = platform::hex;

std::string bytes_of(std::string_view hex_text) {
  return hex::decode(hex_text).value();
}

// Each key-stream byte becomes two hex digits, so n bytes give 2n characters and byte offset k
// sits at character 2k.
std::string stream(std::string_view key, size_t drop, size_t n) {
  Rc4 rc4(key, drop);
  std::string out;
  for (size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(rc4.next()));
  return hex::encode(out);
}

TEST(Rc4, PlainStreamMatchesPublishedVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    Rc4 rc4(c.key, 0);
    EXPECT_EQ(hex::encode(rc4.apply(c.plain)), c.cipher) << c.key;
  }
}

TEST(Rc4, DroppedStreamStartsAtByte256) {
  // The 40-bit key 01 02 03 04 05: key-stream bytes at offsets 0, 16 and 256.
  std::string key = bytes_of("0102030405");
  // 272 bytes reach 16 past offset 256, which is character 512 of the text.
  std::string plain = stream(key, 0, 272);
  EXPECT_EQ(plain.substr(0, 32), "b2396305f03dc027ccc3524a0a1118a8");
  EXPECT_EQ(plain.substr(32, 32), "6982944f18fc82d589c403a47a0d0919");
  EXPECT_EQ(plain.substr(512, 32), "1cfcf62b03eddb641d77dfcf7f8d8c93");
  EXPECT_EQ(stream(key, Rc4::DROP, 16), plain.substr(512, 32));
  // Any key: dropping 256 continues the plain stream.
  std::string key16 = "0123456789abcdef";
  EXPECT_EQ(stream(key16, 256, 40), stream(key16, 0, 296).substr(512));
}

TEST(Rc4, Drop256ScramblesAndUnscrambles) {
  std::string key = "sixteen byte key";
  std::string code = "3a01002f00000000000000000000000000000001";
  auto scrambled = platform::rc4_drop256(key, code);
  ASSERT_TRUE(scrambled);
  EXPECT_NE(*scrambled, code);
  EXPECT_EQ(scrambled->size(), code.size());
  // XOR with the same key stream undoes itself, so one function works in both directions.
  EXPECT_EQ(platform::rc4_drop256(key, *scrambled), code);
  EXPECT_NE(platform::rc4_drop256("another key 16by", code), scrambled);
  // Empty text is valid and gives an empty string, whereas an empty key gives no value.
  EXPECT_EQ(platform::rc4_drop256(key, ""), "");
}

TEST(Rc4, EmptyKeyIsRefused) {
  test_log::ExpectErrors expected({"rc4.ERROR"});
  EXPECT_FALSE(platform::rc4_drop256("", "text"));
  Rc4 rc4("");
  EXPECT_FALSE(rc4.ok());
  // next() still returns after a refused key, with 0, so only ok() tells the caller.
  EXPECT_EQ(rc4.next(), 0);
}

TEST(Hex, EncodesInEitherCase) {
  std::string all;
  // Covers bytes from 0x80 up, which are negative where char is signed.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string lower = hex::encode(all);
  ASSERT_EQ(lower.size(), 512u);
  EXPECT_EQ(lower.substr(0, 8), "00010203");
  EXPECT_EQ(lower.substr(504), "fcfdfeff");
  EXPECT_EQ(hex::encode("\xab\xcd", true), "ABCD");
  EXPECT_EQ(hex::decode(lower), all);
  EXPECT_EQ(hex::decode(hex::encode(all, true)), all);
  EXPECT_EQ(hex::encode(""), "");
}

TEST(Hex, DecodeRefusesAnythingButPairsOfDigits) {
  EXPECT_EQ(hex::decode("aBcD09"), std::string("\xab\xcd\x09"));
  EXPECT_EQ(hex::decode(""), std::string());
  for (const char* bad : {"abc", "0", "zz", "0g", "ab cd", " abcd", "abcd\n", "-1", "0x12"}) {
    EXPECT_FALSE(hex::decode(bad)) << '"' << bad << '"';
  }
  // The length 4 keeps the zero byte in the input; cut off there, it would be the valid pair ab.
  EXPECT_FALSE(hex::decode(std::string("ab\0d", 4)));
}

}  // namespace
