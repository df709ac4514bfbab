// The partial-file step of every export and the refusal of the database as a target.
#include "api/src/commands/export/export_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"

namespace valmora::api::exports {
namespace {

namespace fs = std::filesystem;

// Returns the kind as its number and the message, or "no error" when fn returns. The expectations
// read 1 as IoError and 6 as InvalidInput, and other exception types pass through.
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

// The temporary stream is flushed and closed at the end of the statement.
void write(const fs::path& file, std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Every entry name, to check that no temporary file is left behind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(WriteExportFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  db::TempDir dir;
  const fs::path target = dir.file("lancamentos.csv");
  write(target, "antigo");
  // A file of the user's under the name an earlier version used for its temporary stays as it is.
  write(dir.file("lancamentos.parcial"), std::string(1000, 'x'));
  write_export_file(target, "novo conteúdo");
  EXPECT_EQ(read(target), "novo conteúdo");
  // A second write, of no bytes, leaves an empty file rather than the old content.
  write_export_file(target, "");
  EXPECT_EQ(read(target), "");
  EXPECT_EQ(read(dir.file("lancamentos.parcial")), std::string(1000, 'x'));
  // Only the target and the user's file remain.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"lancamentos.csv", "lancamentos.parcial"}));
}

TEST(WriteExportFile, FailuresLeaveTheTargetAlone) {
  db::TempDir dir;
  // A missing folder is an error and is not created.
  EXPECT_EQ(error_of([&] { write_export_file(dir.file("falta/x.csv"), "a"); }),
            "1 erro de arquivo: arquivo ou pasta não encontrado");
  EXPECT_FALSE(fs::exists(dir.file("falta")));

  // A link at the target is not followed nor replaced.
  const fs::path target = dir.file("x.csv");
  const fs::path victim = dir.file("outro.txt");
  write(victim, "intacto");
  fs::create_symlink(victim, target);
  EXPECT_EQ(error_of([&] { write_export_file(target, "novo"); }),
            "1 erro de arquivo: o caminho não é um arquivo comum");
  EXPECT_EQ(read(victim), "intacto");
  EXPECT_TRUE(fs::is_symlink(target));

  const fs::path folder_target = dir.file("pasta.csv");
  fs::create_directory(folder_target);
  EXPECT_EQ(error_of([&] { write_export_file(folder_target, "novo"); }), "1 erro de arquivo: é uma pasta");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"outro.txt", "pasta.csv", "x.csv"}));
  // A relative target is refused before anything is written.
  EXPECT_EQ(error_of([&] { write_export_file("relativo.csv", "novo"); }), "6 caminho do arquivo inválido");
  EXPECT_FALSE(fs::exists("relativo.csv"));
}

TEST(CheckExportTarget, RefusesTheDatabaseInUseHoweverItIsNamed) {
  db::TempDir dir;
  const fs::path database = dir.file("valmora.db");
  write(database, "banco");
  const std::string refused = "6 esse é o próprio banco em uso; escolha outro arquivo";
  fs::create_directory(dir.file("sub"));
  fs::create_symlink(database, dir.file("atalho.csv"));
  fs::create_hard_link(database, dir.file("outro-nome.csv"));
  // Each entry names the database or a companion file: directly, through "." or "..", through a
  // link, or through a hard link, which only file identity catches. The "-wal", "-shm" and lock
  // names do not exist and are matched by path.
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
  // A relative path is refused as such, wherever it would lead.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  EXPECT_EQ(error_of([&] { check_export_target("./valmora.db", database); }), "6 caminho do arquivo inválido");
  EXPECT_EQ(error_of([&] { check_export_target("sub/../valmora.db-wal", database); }), "6 caminho do arquivo inválido");
  EXPECT_EQ(error_of([&] { check_export_target("lancamentos.csv", database); }), "6 caminho do arquivo inválido");
  fs::current_path(previous);

  EXPECT_EQ(error_of([&] { check_export_target(dir.file("sub"), database); }), "1 erro de arquivo: é uma pasta");
  EXPECT_EQ(error_of([&] { check_export_target(dir.file("lancamentos.csv"), database); }), "no error");
  // A name that only begins with the database's name is allowed.
  EXPECT_EQ(error_of([&] { check_export_target(dir.file("valmora.db.csv"), database); }), "no error");
  // The database is untouched by all the checks.
  EXPECT_EQ(read(database), "banco");
}

}  // namespace
}  // namespace valmora::api::exports
