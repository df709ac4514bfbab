// The partial-file step of every export and the refusal of the database as a target.
#include "api/src/commands/export/export_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"

namespace valmora::api::exports {
namespace {

namespace fs = std::filesystem;

std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AppError& e) {
    return std::to_string(static_cast<int>(e.kind())) + " " + e.message();
  }
  return "no error";
}

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write(const fs::path& file, std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }

TEST(PartialPath, ReplacesOrAddsTheLastExtension) {
  EXPECT_EQ(partial_path("/d/lancamentos.xlsx"), fs::path("/d/lancamentos.parcial"));
  EXPECT_EQ(partial_path("/d/a.b.csv"), fs::path("/d/a.b.parcial"));
  EXPECT_EQ(partial_path("/d/lancamentos"), fs::path("/d/lancamentos.parcial"));
  EXPECT_EQ(partial_path("saida.csv"), fs::path("saida.parcial"));
}

TEST(WriteExportFile, ReplacesTheTargetAndLeavesNoPartialFile) {
  db::TempDir dir;
  const fs::path target = dir.file("lancamentos.csv");
  write(target, "antigo");
  write_export_file(target, "novo conteúdo");
  EXPECT_EQ(read(target), "novo conteúdo");
  EXPECT_FALSE(fs::exists(dir.file("lancamentos.parcial")));
  // A stale partial file from an earlier failure is emptied and reused.
  write(dir.file("lancamentos.parcial"), std::string(1000, 'x'));
  write_export_file(target, "");
  EXPECT_EQ(read(target), "");
  EXPECT_FALSE(fs::exists(dir.file("lancamentos.parcial")));
}

TEST(WriteExportFile, FailuresLeaveTheTargetAlone) {
  db::TempDir dir;
  EXPECT_EQ(error_of([&] { write_export_file(dir.file("falta/x.csv"), "a"); }),
            "1 erro de arquivo: No such file or directory");
  EXPECT_FALSE(fs::exists(dir.file("falta")));

  // The partial file is never created through a link.
  const fs::path target = dir.file("x.csv");
  const fs::path victim = dir.file("outro.txt");
  write(target, "alvo");
  write(victim, "intacto");
  fs::create_symlink(victim, dir.file("x.parcial"));
  EXPECT_EQ(error_of([&] { write_export_file(target, "novo"); }),
            "1 erro de arquivo: Too many levels of symbolic links");
  EXPECT_EQ(read(victim), "intacto");
  EXPECT_EQ(read(target), "alvo");

  // A move that fails removes the partial file.
  const fs::path folder_target = dir.file("pasta.csv");
  fs::create_directory(folder_target);
  write(folder_target / "dentro", "x");
  EXPECT_NE(error_of([&] { write_export_file(folder_target, "novo"); }), "no error");
  EXPECT_FALSE(fs::exists(dir.file("pasta.parcial")));
  EXPECT_TRUE(fs::is_directory(folder_target));
}

TEST(CheckExportTarget, RefusesTheDatabaseInUseHoweverItIsNamed) {
  db::TempDir dir;
  const fs::path database = dir.file("valmora.db");
  write(database, "banco");
  const std::string refused = "6 esse é o próprio banco em uso; escolha outro arquivo";
  fs::create_directory(dir.file("sub"));
  fs::create_symlink(database, dir.file("atalho.csv"));
  fs::create_hard_link(database, dir.file("outro-nome.csv"));
  const fs::path refused_targets[] = {
      database,
      dir.path() / "." / "valmora.db",
      dir.path() / "sub" / ".." / "valmora.db",
      dir.file("atalho.csv"),
      dir.file("outro-nome.csv"),
      dir.file("valmora.db-wal"),
      dir.file("valmora.db-shm"),
      dir.file("valmora.lock"),
  };
  for (const auto& target : refused_targets) {
    EXPECT_EQ(error_of([&] { check_export_target(target, database); }), refused) << target;
  }
  // Relative to the working folder too.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(error_of([&] { check_export_target("./valmora.db", database); }), refused);
  EXPECT_EQ(error_of([&] { check_export_target("sub/../valmora.db-wal", database); }), refused);
  fs::current_path(previous);

  EXPECT_EQ(error_of([&] { check_export_target(dir.file("sub"), database); }), "1 erro de arquivo: Is a directory");
  EXPECT_EQ(error_of([&] { check_export_target(dir.file("lancamentos.csv"), database); }), "no error");
  EXPECT_EQ(error_of([&] { check_export_target(dir.file("valmora.db.csv"), database); }), "no error");
  EXPECT_EQ(read(database), "banco");
}

}  // namespace
}  // namespace valmora::api::exports
