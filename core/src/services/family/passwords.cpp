/*
 * Turns passwords into their stored text and checks passwords against it, using OpenSSL for the
 * random salt, the PBKDF2 derivation and the constant-time comparison. hash_password and
 * verify_password both go through derive_key with the same iteration count and key length. They
 * move bytes to and from text with encode_hex and decode_hex.
 */
#include "core/src/services/family/passwords.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>

#include "core/src/error/app_error.h"
#include "core/src/text/text.h"

namespace valmora::services::family {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

// False when OpenSSL refuses the derivation (it then writes nothing usable into `key`).
bool derive_key(std::string_view password, const std::vector<std::uint8_t>& salt,
                std::array<std::uint8_t, kKeyBytes>& key) {
  // An empty salt still passes a non-null pointer; with a length of 0, that byte does not enter
  // the derivation.
  static const std::uint8_t kNoSalt = 0;
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.empty() ? &kNoSalt : salt.data(),
                           static_cast<int>(salt.size()), kPasswordIterations, EVP_sha256(),
                           static_cast<int>(key.size()), key.data()) == 1;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Counts characters, not bytes: "çãéí" is 8 bytes but 4 characters, so it passes.
void check_user_password(std::string_view password) {
  const auto chars = text::count_chars(password);
  if (chars < kMinPasswordChars || chars > kMaxPasswordChars) {
    throw invalid_input("a senha precisa ter de 4 a 128 caracteres");
  }
}

std::string hash_password(std::string_view password) {
  std::vector<std::uint8_t> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
    throw io_error("a fonte de números aleatórios do sistema falhou");
  }
  std::array<std::uint8_t, kKeyBytes> key{};
  if (!derive_key(password, salt, key)) throw io_error("não foi possível derivar a chave da senha");
  // 16 salt bytes give 32 hex digits and 32 key bytes give 64, so the result is 32 + 1 + 64 = 97
  // characters.
  return encode_hex(salt) + "$" + encode_hex(std::vector<std::uint8_t>(key.begin(), key.end()));
}

bool verify_password(std::string_view password, std::string_view stored) {
  // The first "$" splits the text; any later "$" lands in the key part and fails its hex decoding.
  const auto dollar = stored.find('$');
  if (dollar == std::string_view::npos) return false;
  const auto salt = decode_hex(stored.substr(0, dollar));
  const auto expected = decode_hex(stored.substr(dollar + 1));
  if (!salt || !expected) return false;
  std::array<std::uint8_t, kKeyBytes> key{};
  if (!derive_key(password, *salt, key)) return false;
  // The length is checked only after the derivation, so a stored key of the wrong length still
  // costs one full derivation before the false.
  if (expected->size() != kKeyBytes) return false;
  return CRYPTO_memcmp(key.data(), expected->data(), kKeyBytes) == 0;
}

std::string encode_hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const auto b : bytes) {
    // High nibble first: 0xa0 becomes 'a' then '0'.
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text) {
  // An odd length means a half byte, refused before any digit is read. An empty text gives an
  // empty vector, not nothing.
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hex_value(text[i]);
    const int lo = hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Example: "F" and "a" give 15 * 16 + 10 = 250.
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

}  // namespace valmora::services::family
