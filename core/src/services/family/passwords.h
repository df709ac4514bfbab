#pragma once
// The stored form of a user's password and its rules. A stored password is the lower-case hex
// of a 16-byte random salt, "$", and the lower-case hex of the 32-byte PBKDF2-HMAC-SHA256 key
// derived from the password's UTF-8 bytes with 100000 iterations (97 characters in all).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::services::family {

inline constexpr std::size_t kMinPasswordChars = 4;
inline constexpr std::size_t kMaxPasswordChars = 128;
inline constexpr int kPasswordIterations = 100000;

// Throws AppError{InvalidInput} "a senha precisa ter de 4 a 128 caracteres" unless the text has
// 4 to 128 code points. Any kind of character is allowed.
void check_user_password(std::string_view password);

// A new stored form with a fresh salt from the system's random source; two calls for the same
// password differ. Throws AppError{IoError} only when the random source or the derivation fails.
[[nodiscard]] std::string hash_password(std::string_view password);

// True when `password` derives the key held in `stored`. Never throws: a text without "$", with
// bad hex or with a key of another length than 32 bytes is false. Hex of either case is read.
// The keys are compared in constant time.
[[nodiscard]] bool verify_password(std::string_view password, std::string_view stored);

// Each byte as two lower-case hex digits.
[[nodiscard]] std::string encode_hex(const std::vector<std::uint8_t>& bytes);
// Pairs of hex digits (either case) as bytes; nothing for an odd length or a non-hex character.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text);

}  // namespace valmora::services::family
