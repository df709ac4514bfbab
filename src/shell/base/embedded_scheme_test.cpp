/*
 * Checks the origin's address rules and the answers served from a three-file table. test_config
 * puts this file's lookup, decompression and count functions into an AppConfig from
 * build_app_config, so serve_embedded and answer_for_uri read the table through the config. The
 * damaged file is recognized by its data pointer, so the 500 case does not depend on any stored
 * format.
 */
#include "src/shell/base/embedded_scheme.h"

#include <gtest/gtest.h>

namespace valmora::shell {
namespace {

const std::uint8_t kDamaged[] = {0xff};
const std::uint8_t kFine[] = {0x00};
const embedded::EmbeddedFile kFiles[] = {
    {"index.html", "text/html; charset=utf-8", kFine, 1},
    {"assets/index-x.js", "", kFine, 1},
    {"assets/broken.css", "text/css; charset=utf-8", kDamaged, 1},
};

// Strips one leading slash and maps the empty path to index.html, so "/" serves the page. Names
// compare exactly, so "/INDEX.HTML", "/index.html/" and "/../index.html" find nothing.
const embedded::EmbeddedFile* find_test_file(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  for (const auto& file : kFiles) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::optional<std::string> decompress_test_file(const embedded::EmbeddedFile& file) {
  // Compares the pointer, not the bytes: only broken.css fails.
  if (file.data == kDamaged) return std::nullopt;
  return "conteúdo de " + std::string(file.path);
}

AppConfig test_config() {
  AppConfig config = build_app_config();
  config.files = {&find_test_file, &decompress_test_file, [] { return std::size(kFiles); }};
  return config;
}

TEST(EmbeddedScheme, OwnAddressesOnly) {
  struct Case {
    std::string_view uri;
    std::optional<std::string> path;
  };
  // Query and fragment are dropped, and a bare origin gives "/". The host must be exactly "app"
  // with no port, so a longer or lookalike host, another scheme, or the origin inside another
  // address gives nothing.
  const Case cases[] = {
      {"valmora://app/index.html", "/index.html"},
      {"valmora://app/index.html#/contas?x=1", "/index.html"},
      {"valmora://app/assets/a.js?v=2", "/assets/a.js"},
      {"valmora://app", "/"},
      {"valmora://app/", "/"},
      {"valmora://application/index.html", std::nullopt},
      {"valmora://app:8080/index.html", std::nullopt},
      {"valmora://app.evil.com/index.html", std::nullopt},
      {"valmora://evil/index.html", std::nullopt},
      {"http://app/index.html", std::nullopt},
      {"https://example.com/valmora://app/", std::nullopt},
      {"about:blank", std::nullopt},
      {"data:text/html,<b>x</b>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(own_path(c.uri), c.path) << c.uri;
  EXPECT_EQ(own_page_uri("index.html"), "valmora://app/index.html");
}

TEST(EmbeddedScheme, ServesFilesWithTypeAndPolicy) {
  const AppConfig config = test_config();
  const auto page = serve_embedded(config, "/index.html");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(page.body, "conteúdo de index.html");
  EXPECT_EQ(page.content_security_policy, config.content_security_policy);

  EXPECT_EQ(serve_embedded(config, "/").body, "conteúdo de index.html");
  // The table gives this file no type, so the type comes from the .js extension.
  EXPECT_EQ(serve_embedded(config, "/assets/index-x.js").content_type, "text/javascript; charset=utf-8");
}

TEST(EmbeddedScheme, UnknownPathIsNotFoundAndDamagedFileIsAnError) {
  const AppConfig config = test_config();
  for (auto path : {"/nada.html", "/assets/", "/../index.html", "/INDEX.HTML", "/index.html/"}) {
    const auto answer = serve_embedded(config, path);
    EXPECT_EQ(answer.status, 404) << path;
    EXPECT_EQ(answer.content_security_policy, config.content_security_policy) << path;
  }
  EXPECT_EQ(serve_embedded(config, "/assets/broken.css").status, 500);
  EXPECT_EQ(answer_for_uri(config, "valmora://app/index.html").status, 200);
  // Another host under the same scheme is not found, even for a path the table has.
  EXPECT_EQ(answer_for_uri(config, "valmora://other/index.html").status, 404);
}

TEST(EmbeddedScheme, ContentTypeByExtension) {
  EXPECT_EQ(content_type_for("a/b.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("x.css"), "text/css; charset=utf-8");
  // An unknown extension falls back to application/octet-stream.
  EXPECT_EQ(content_type_for("x.bin"), "application/octet-stream");
}

}  // namespace
}  // namespace valmora::shell
