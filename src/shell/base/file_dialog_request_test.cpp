/*
 * Checks the rules the dialogs rely on: default extensions on typed save names, case-blind
 * extension globs, argument reading with its refusals, and the JSON answer for a chosen or
 * cancelled path. Every refused open_dialog argument must raise a DialogArgsError whose text
 * starts with that call's prefix.
 */
#include "src/shell/base/file_dialog_request.h"

#include <gtest/gtest.h>

namespace valmora::shell {
namespace {

TEST(FileDialogName, TypedNameWithoutExtensionGetsTheFiltersFirst) {
  struct Case {
    std::string_view path;
    std::string_view extension;
    std::string_view result;
  };
  // The last two cases show that an empty extension and the match-all "*" leave the name as typed.
  constexpr Case cases[] = {
      {"/home/ana/DRE 2025", "xlsx", "/home/ana/DRE 2025.xlsx"},
      {"/home/ana/DRE 2025.xlsx", "xlsx", "/home/ana/DRE 2025.xlsx"},
      {"/home/ana/lancamentos.CSV", "xlsx", "/home/ana/lancamentos.CSV"},  // the user's own extension stays
      {"/home/ana/copia.", "db", "/home/ana/copia.db"},                    // a final dot is reused
      {"/home/ana/.oculto", "db", "/home/ana/.oculto.db"},                 // a leading dot is no extension
      {"/home/ana.d/backup", "db", "/home/ana.d/backup.db"},               // dots in folders do not count
      {"/home/ana/backup", "", "/home/ana/backup"},
      {"/home/ana/backup", "*", "/home/ana/backup"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_default_extension(c.path, c.extension), c.result) << c.path;
}

TEST(FileDialogName, ExtensionGlobIgnoresLetterCase) {
  EXPECT_EQ(extension_glob("csv"), "*.[cC][sS][vV]");
  EXPECT_EQ(extension_glob("XLSX"), "*.[xX][lL][sS][xX]");
  // Digits pass through; only letters get a bracket class.
  EXPECT_EQ(extension_glob("7z"), "*.7[zZ]");
  EXPECT_EQ(extension_glob("*"), "*");
}

TEST(FileDialogRequest, ReadsFiltersFolderAndDefaultName) {
  const auto open = read_open_dialog_request(
      R"j({"filters":[{"name":"Extrato (CSV ou OFX)","extensions":["csv","ofx",".txt"]}],"directory":false})j");
  ASSERT_EQ(open.filters.size(), 1u);
  EXPECT_EQ(open.filters[0].name, "Extrato (CSV ou OFX)");
  // ".txt" in the request comes back as "txt" because leading dots are removed on reading.
  EXPECT_EQ(open.filters[0].extensions, (std::vector<std::string>{"csv", "ofx", "txt"}));
  EXPECT_FALSE(open.directory);

  const auto folder = read_open_dialog_request(R"({"directory":true,"multiple":false})");
  EXPECT_TRUE(folder.directory);
  EXPECT_TRUE(folder.filters.empty());
  // Empty text and "null" both mean no arguments, so the flag is false.
  EXPECT_FALSE(read_open_dialog_request("").directory);
  EXPECT_FALSE(read_open_dialog_request("null").directory);

  const auto save = read_save_dialog_request(
      R"({"defaultName":"DRE 2025.xlsx","filters":[{"name":"Planilha do Excel","extensions":["xlsx"]}]})");
  EXPECT_EQ(save.default_name, "DRE 2025.xlsx");
  ASSERT_EQ(save.filters.size(), 1u);
  EXPECT_EQ(save.filters[0].extensions.front(), "xlsx");
  // A folder part in defaultName, "../" included, is cut at the last slash, leaving only the file
  // name.
  EXPECT_EQ(read_save_dialog_request(R"({"defaultName":"../../etc/valmora.db"})").default_name, "valmora.db");
}

TEST(FileDialogRequest, RefusesUnreadableArgumentsWithPlainText) {
  // In order: not an object, not JSON, filters not a list, a filter without extensions, an empty
  // extension list, an extension with a slash, a non-boolean flag, and multiple selection.
  const std::string_view open_cases[] = {
      "[1]",
      "{",
      R"({"filters":"csv"})",
      R"({"filters":[{"name":"x"}]})",
      R"({"filters":[{"name":"x","extensions":[]}]})",
      R"({"filters":[{"name":"x","extensions":["a/b"]}]})",
      R"({"directory":"sim"})",
      R"({"multiple":true})",
  };
  for (auto args : open_cases) {
    try {
      (void)read_open_dialog_request(args);
      ADD_FAILURE() << "accepted " << args;
    } catch (const DialogArgsError& e) {
      EXPECT_TRUE(std::string_view(e.what()).starts_with("argumento inválido para open_dialog: ")) << e.what();
    }
  }
  EXPECT_THROW((void)read_save_dialog_request(R"({"defaultName":3})"), DialogArgsError);
}

TEST(FileDialogRequest, AnswersThePathOrNull) {
  EXPECT_EQ(dialog_answer(std::nullopt).json, "null");
  const auto chosen = dialog_answer(std::string("/home/ana/Relatório \"1\".csv"));
  EXPECT_TRUE(chosen.ok);
  // The JSON writer escapes the quotes in the path, while non-ASCII letters pass as they are.
  EXPECT_EQ(chosen.json, R"("/home/ana/Relatório \"1\".csv")");
  const auto bad = dialog_answer(std::string("/home/ana/\xff.csv"));  // not UTF-8
  EXPECT_FALSE(bad.ok);
  // For a path that is not UTF-8 the reply fails but is still a JSON string, the writer's error
  // text.
  EXPECT_EQ(bad.json.front(), '"');
}

}  // namespace
}  // namespace valmora::shell
