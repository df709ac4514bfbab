// Stand-in table used until the interface build produces the real one.
#include "src/embedded/embedded_files.h"

namespace valmora::embedded {

const EmbeddedFile* find_file(std::string_view) { return nullptr; }
std::optional<std::string> decompress(const EmbeddedFile&) { return std::nullopt; }
std::size_t file_count() { return 0; }
const EmbeddedFile& file_at(std::size_t) { static EmbeddedFile none{}; return none; }

}  // namespace valmora::embedded
