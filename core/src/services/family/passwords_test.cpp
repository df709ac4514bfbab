/*
 * Tests for the stored password form. Fresh hashes round-trip, fixed stored texts verify,
 * malformed stored texts never match, the length rule counts characters, and hex encoding
 * round-trips. The fixed stored texts use a known salt, so they do not depend on the random
 * source.
 */
#include "core/src/services/family/passwords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/src/error/app_error.h"

namespace valmora::services::family {
namespace {

// Computed independently (PBKDF2-HMAC-SHA256, 100000 iterations, salt 00 01 .. 0f).
constexpr std::string_view kStored1234 =
    "000102030405060708090a0b0c0d0e0f$869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa";
constexpr std::string_view kStoredConceicao =
    "000102030405060708090a0b0c0d0e0f$f8397485a684fd16086e8da0188a54faf944c967342bdc5cefed9e9bb44737e9";

// Builds a string of `times` copies of `piece`, used to hit the length boundaries at exactly 128
// and 129 characters.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(Passwords, HashHasTheStoredFormAndVerifies) {
  const auto a = hash_password("segredo");
  const auto b = hash_password("segredo");
  // Lower-case hex only, 32 digits of salt and 64 of key, which pins the 97-character form.
  EXPECT_THAT(a, ::testing::MatchesRegex("^[0-9a-f]{32}\\$[0-9a-f]{64}$"));
  EXPECT_NE(a, b);  // a new salt each time
  EXPECT_TRUE(verify_password("segredo", a));
  EXPECT_TRUE(verify_password("segredo", b));
  // The password is compared case-sensitively: "Segredo" does not match "segredo".
  EXPECT_FALSE(verify_password("Segredo", a));
  EXPECT_FALSE(verify_password("", a));
}

TEST(Passwords, VerifiesHashesMadeElsewhere) {
  EXPECT_TRUE(verify_password("1234", kStored1234));
  EXPECT_FALSE(verify_password("12345", kStored1234));
  // Checks that the derivation takes the UTF-8 bytes of a password with accented letters.
  EXPECT_TRUE(verify_password("Conceição", kStoredConceicao));
  // Upper-case hex digits are read too.
  std::string upper(kStored1234);
  // Upper-casing the whole text leaves "$" as it is and changes only the hex letters, so the salt
  // and key still decode to the same bytes.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_password("1234", upper));
}

TEST(Passwords, MalformedStoredTextNeverMatches) {
  // Each entry fails at a different step: the split on "$", an odd-length or non-hex salt, or a
  // key whose length is not 32 bytes, including an empty key.
  const std::string_view cases[] = {
      "",
      "semcifrao",
      "000102030405060708090a0b0c0d0e0f",             // no "$"
      "00010$" "869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa",  // odd salt
      "zz0102030405060708090a0b0c0d0e0f$869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa",
      "000102030405060708090a0b0c0d0e0f$869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1",  // 31 bytes
      "000102030405060708090a0b0c0d0e0f$869e6c8350c5beb0acc399fbaac3b60d220433896b26a647734d0d8f1586e1fa00",
      "000102030405060708090a0b0c0d0e0f$",
  };
  for (const auto stored : cases) EXPECT_FALSE(verify_password("1234", stored)) << stored;
}

TEST(Passwords, LengthRuleCountsCharacters) {
  struct Case {
    std::string password;
    bool ok;
  };
  // "é" repeated 128 times is 256 bytes yet passes, so the limit is on characters. "abc" and 129
  // "a" fail, one on each side of the range.
  const Case cases[] = {
      {"abc", false},           {"abcd", true},  {repeat("a", 128), true}, {repeat("a", 129), false},
      {"çãéí", true},           // 4 characters, 8 bytes
      {repeat("é", 128), true},  // 256 bytes
      {"", false},
  };
  for (const auto& c : cases) {
    if (c.ok) {
      EXPECT_NO_THROW(check_user_password(c.password)) << c.password;
    } else {
      try {
        check_user_password(c.password);
        // Reached only when no exception was thrown, so a short or long password that was accepted
        // is reported as a failure.
        ADD_FAILURE() << "accepted " << c.password;
      } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
        EXPECT_EQ(e.message(), "a senha precisa ter de 4 a 128 caracteres");
      }
    }
  }
}

TEST(Passwords, HexRoundTrip) {
  const std::vector<std::uint8_t> bytes = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(encode_hex(bytes), "000fa0ff");
  EXPECT_EQ(decode_hex("000FA0ff"), bytes);
  // An empty text decodes to an empty vector, not to nothing, while "abc" (odd length) and "0g"
  // (not hex) are refused.
  EXPECT_EQ(decode_hex(""), std::vector<std::uint8_t>{});
  EXPECT_FALSE(decode_hex("abc").has_value());
  EXPECT_FALSE(decode_hex("0g").has_value());
}

}  // namespace
}  // namespace valmora::services::family
