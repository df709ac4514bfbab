// Built twice by ui/CMakeLists.txt: against a table made from a small fixture folder
// (VALMORA_EMBED_FIXTURE_DIR set), and against the real table made from dist/.
#include "src/embedded/embedded_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <vector>

namespace valmora::embedded {
namespace {

namespace fs = std::filesystem;

// The strict `<` catches both wrong order and duplicate paths. Comparing addresses shows the
// binary search lands on each stored entry.
TEST(EmbeddedFiles, TableIsSortedAndEveryFileDecompresses) {
  std::string previous;
  for (std::size_t i = 0; i < file_count(); ++i) {
    const auto& file = file_at(i);
    if (i > 0) {
      EXPECT_LT(previous, file.path) << "order or duplicate at " << file.path;
    }
    previous = std::string(file.path);
    EXPECT_FALSE(file.path.starts_with("/")) << file.path;
    EXPECT_EQ(find_file(file.path), &file) << file.path;
    EXPECT_TRUE(decompress(file).has_value()) << file.path;
  }
}

TEST(EmbeddedFiles, UnknownPathsAreNotFound) {
  // These are near misses. Only one slash is stripped, so "//index.html" stays wrong, and a folder
  // prefix alone is not a file.
  for (const char* path : {"nada.html", "/assets/", "assets", "index.htm", "//index.html", "../index.html"})
    EXPECT_EQ(find_file(path), nullptr) << path;
}

#ifdef VALMORA_EMBED_FIXTURE_DIR

// Reads the whole file as raw bytes.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture folder holds exactly these five files. Each must come back byte for byte, with the
// content type its extension gives.
TEST(EmbeddedFiles, EveryFileRoundTripsWithItsContentType) {
  const fs::path root = VALMORA_EMBED_FIXTURE_DIR;
  struct Case {
    const char* path;
    const char* content_type;
  };
  constexpr Case cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/app-abc.js", "text/javascript; charset=utf-8"},
      {"assets/style.css", "text/css; charset=utf-8"},
      {"assets/sub/data.json", "application/json"},
      {"assets/bytes.bin", "application/octet-stream"},
  };
  ASSERT_EQ(file_count(), std::size(cases));
  for (const auto& c : cases) {
    const auto* file = find_file(c.path);
    ASSERT_NE(file, nullptr) << c.path;
    EXPECT_EQ(file->content_type, c.content_type) << c.path;
    const auto content = decompress(*file);
    ASSERT_TRUE(content.has_value()) << c.path;
    EXPECT_EQ(*content, read_bytes(root / c.path)) << c.path;
  }
  // The repetitive script compresses well: the table really holds Brotli streams.
  EXPECT_LT(find_file("assets/app-abc.js")->size, read_bytes(root / "assets/app-abc.js").size() / 10);
}

TEST(EmbeddedFiles, LeadingSlashAndEmptyPathMeanTheSameFiles) {
  const auto* index = find_file("index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(find_file("/index.html"), index);
  EXPECT_EQ(find_file(""), index);
  // "/" loses its slash and then falls back to "index.html".
  EXPECT_EQ(find_file("/"), index);
  EXPECT_EQ(find_file("/assets/style.css"), find_file("assets/style.css"));
}

TEST(EmbeddedFiles, DamagedStreamsGiveNothing) {
  const auto* file = find_file("assets/app-abc.js");
  ASSERT_NE(file, nullptr);
  std::vector<std::uint8_t> bytes(file->data, file->data + file->size);

  // Half the stream ends early, so the decoder still wants more input.
  EmbeddedFile truncated = *file;
  truncated.size = file->size / 2;
  EXPECT_FALSE(decompress(truncated).has_value());

  // The stream decodes fully, but one extra byte is left over.
  std::vector<std::uint8_t> trailing = bytes;
  trailing.push_back(0);
  EmbeddedFile with_trailing = *file;
  with_trailing.data = trailing.data();
  with_trailing.size = trailing.size();
  EXPECT_FALSE(decompress(with_trailing).has_value());

  // Bytes that are not a Brotli stream at all.
  std::vector<std::uint8_t> garbage(64, 0xff);
  EmbeddedFile not_brotli = *file;
  not_brotli.data = garbage.data();
  not_brotli.size = garbage.size();
  EXPECT_FALSE(decompress(not_brotli).has_value());
}

#else

// The page names its module, its preloads and its style sheet by path: each must be stored.
TEST(EmbeddedFiles, EveryAssetThePageNamesIsStored) {
  // An empty table means there is no page to check.
  if (file_count() == 0) GTEST_SKIP() << "dist/ was empty when the table was made";
  const auto* index = find_file("");
  ASSERT_NE(index, nullptr);
  const auto page = decompress(*index);
  ASSERT_TRUE(page.has_value());
  // Captures the value of each src= or href= attribute that starts with "/assets/". `find_file`
  // then drops the leading slash.
  const std::regex asset(R"re((?:src|href)="(/assets/[^"]+)")re");
  std::set<std::string> named;
  for (auto it = std::sregex_iterator(page->begin(), page->end(), asset); it != std::sregex_iterator(); ++it)
    named.insert((*it)[1].str());
  EXPECT_FALSE(named.empty());
  for (const auto& path : named) EXPECT_NE(find_file(path), nullptr) << path;
}

#endif

}  // namespace
}  // namespace valmora::embedded
