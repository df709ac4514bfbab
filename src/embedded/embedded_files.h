#pragma once
// The interface files compiled into the executable, Brotli-compressed at build time.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::embedded {

struct EmbeddedFile {
  std::string_view path;          // "index.html", "assets/index-abc.js" (no leading slash)
  std::string_view content_type;  // from the file's extension
  const std::uint8_t* data;       // Brotli stream
  std::size_t size;
};

// The file stored under `path` (a leading "/" is ignored, "" means "index.html"), or null.
const EmbeddedFile* find_file(std::string_view path);

// The decompressed content of `file`; empty optional when the stream is damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);

// Every stored file, in path order.
std::size_t file_count();
const EmbeddedFile& file_at(std::size_t index);

}  // namespace valmora::embedded
