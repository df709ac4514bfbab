#pragma once
// Reads one member of a ZIP archive held in memory (stored or deflated), for the tests that look
// inside the workbooks the program writes. Not used by the program itself.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::api::exports::testing {

inline std::uint32_t le(std::string_view b, std::size_t at, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// The uncompressed bytes of the member `name`, or nothing when the archive has no such member.
inline std::optional<std::string> zip_member(std::string_view zip, std::string_view name) {
  const std::size_t eocd = zip.rfind(std::string_view("PK\x05\x06", 4));
  if (eocd == std::string_view::npos) return std::nullopt;
  const std::size_t count = le(zip, eocd + 10, 2);
  std::size_t at = le(zip, eocd + 16, 4);
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t method = le(zip, at + 10, 2);
    const std::size_t packed = le(zip, at + 20, 4);
    const std::size_t size = le(zip, at + 24, 4);
    const std::size_t name_len = le(zip, at + 28, 2);
    const std::size_t extra_len = le(zip, at + 30, 2);
    const std::size_t comment_len = le(zip, at + 32, 2);
    const std::size_t local = le(zip, at + 42, 4);
    if (zip.substr(at + 46, name_len) == name) {
      const std::size_t data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
      const std::string_view raw = zip.substr(data, packed);
      if (method == 0) return std::string(raw);
      std::string out(size, '\0');
      z_stream s{};
      if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return std::nullopt;
      s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
      s.avail_in = static_cast<uInt>(raw.size());
      s.next_out = reinterpret_cast<Bytef*>(out.data());
      s.avail_out = static_cast<uInt>(out.size());
      const int rc = inflate(&s, Z_FINISH);
      inflateEnd(&s);
      if (rc != Z_STREAM_END) return std::nullopt;
      return out;
    }
    at += 46 + name_len + extra_len + comment_len;
  }
  return std::nullopt;
}

}  // namespace valmora::api::exports::testing
