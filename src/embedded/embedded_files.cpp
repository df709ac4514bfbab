/*
 * Gives lookup and decompression for files compiled into the program, from the table returned by
 * detail::table(). `find_file` binary-searches that table by path, so the table must be sorted
 * with no repeated paths. `decompress` runs a Brotli stream through a fixed buffer and returns
 * nothing unless the stream ends exactly at the data's end. `file_count` and `file_at` walk the
 * same table by index.
 */
#include "src/embedded/embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "src/embedded/table.h"

namespace valmora::embedded {

const EmbeddedFile* find_file(std::string_view path) {
  // Only one leading slash is removed, so "/" becomes "" and then "index.html".
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  const auto table = detail::table();
  const EmbeddedFile* end = table.files + table.count;
  const EmbeddedFile* found =
      std::lower_bound(table.files, end, path, [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  return found != end && found->path == path ? found : nullptr;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder || file.data == nullptr) return std::nullopt;

  std::string out;
  std::size_t available_in = file.size;
  const std::uint8_t* next_in = file.data;
  char buffer[64 * 1024];
  for (;;) {
    // The buffer is reused for each call, and `available_out` counts down as the decoder fills it.
    std::size_t available_out = sizeof buffer;
    auto* next_out = reinterpret_cast<std::uint8_t*>(buffer);
    const auto result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The bytes written in this round are the buffer size minus what is left.
    out.append(buffer, sizeof buffer - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the stored data is not what was written.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // the stream ends too early
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::size_t file_count() { return detail::table().count; }

const EmbeddedFile& file_at(std::size_t index) { return detail::table().files[index]; }

}  // namespace valmora::embedded
