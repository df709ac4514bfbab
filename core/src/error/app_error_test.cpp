/*
 * Tests of the AppError builders: each case fixes the kind a builder gives and the exact
 * Portuguese text it produces. It also covers how user_message swaps a database failure for one
 * sentence chosen by its result code, keeping the library's words only in the message. The
 * remaining checks are that log_detail stays apart from what the user reads and that the extended
 * code is kept.
 */
#include "core/src/error/app_error.h"

#include <gtest/gtest.h>

namespace valmora {
namespace {

// what() must equal message(), so the std::runtime_error base carries the same display text the
// command layer reads.
TEST(AppErrorText, EveryKindShowsItsDisplayText) {
  const std::string kBusy = "o banco de dados está ocupado por outra janela do Valmora; tente de novo em instantes";
  struct Case { AppError error; ErrorKind kind; std::string text; };
  // io_error translates known system texts into Portuguese, while an unknown text such as
  // kNotRegularTarget passes through after the "erro de arquivo: " prefix. A full disk drops the
  // prefix for a sentence of its own. db_error with codes 5, 517 and 6 yields kind DbLocked and
  // one fixed sentence instead of the library's words.
  const Case cases[] = {
      {db_error("disk I/O error", 10), ErrorKind::DbError, "erro do banco de dados: disk I/O error"},
      {io_error("No such file or directory"), ErrorKind::IoError, "erro de arquivo: arquivo ou pasta não encontrado"},
      {io_error("Is a directory"), ErrorKind::IoError, "erro de arquivo: é uma pasta"},
      {io_error("Too many levels of symbolic links"), ErrorKind::IoError,
       "erro de arquivo: há links simbólicos demais no caminho"},
      {io_error("No space left on device"), ErrorKind::IoError, "o disco está cheio: libere espaço e tente de novo"},
      {io_error("Permission denied"), ErrorKind::IoError, "erro de arquivo: sem permissão"},
      {io_error("o caminho não é um arquivo comum"), ErrorKind::IoError, "erro de arquivo: o caminho não é um arquivo comum"},
      {db_error("database is locked", 5), ErrorKind::DbLocked, kBusy},
      {db_error("database is locked", 517), ErrorKind::DbLocked, kBusy},  // BUSY_SNAPSHOT
      {db_error("database table is locked", 6), ErrorKind::DbLocked, kBusy},
      {migration_checksum_error(4), ErrorKind::MigrationChecksum,
       "a migration 4 já aplicada foi alterada (checksum diferente). O banco não será modificado."},
      {db_newer_than_app_error(15, 12), ErrorKind::DbNewerThanApp,
       "o banco de dados (versão 15) foi criado por uma versão mais nova do aplicativo (suporta até 12). "
       "Atualize o aplicativo."},
      {foreign_key_error(3, 2), ErrorKind::ForeignKey,
       "a migration 3 deixaria registros órfãos (2 violações de chave estrangeira)"},
      {integrity_error("não foi possível criptografar o backup"), ErrorKind::Integrity,
       "verificação de integridade falhou: não foi possível criptografar o backup"},
      {invalid_input("o valor deve ser maior que zero"), ErrorKind::InvalidInput, "o valor deve ser maior que zero"},
      {not_found("membro não encontrado"), ErrorKind::NotFound, "membro não encontrado"},
      {db_locked_error("NOTE-ANA", "05/03/2025 às 14:30"), ErrorKind::DbLocked,
       "o banco de dados está aberto em outro computador (NOTE-ANA, desde 05/03/2025 às 14:30). Feche o app lá e "
       "espere a pasta sincronizar."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_EQ(c.error.message(), c.text);
    EXPECT_STREQ(c.error.what(), c.text.c_str());
  }
}

// The user reads one Portuguese sentence for each failure of the database library; its own words
// stay in the message, which goes to the log.
TEST(AppErrorText, TheUserReadsDatabaseFailuresInPortuguese) {
  // Two different library texts under code 1 both read this same sentence.
  const std::string damaged = "o banco de dados está danificado";
  struct Case {
    const char* library;
    int code;
    std::string said;
  };
  const Case cases[] = {
      {"database or disk is full", 13, "o disco está cheio: libere espaço e tente de novo"},
      {"file is not a database", 26, "o arquivo não é um banco de dados"},
      {"database disk image is malformed", 11, damaged},
      {"database disk image is malformed", 267, damaged},  // CORRUPT_VTAB
      {"foreign key mismatch - \"a\" referencing \"b\"", 1, damaged},
      {"duplicate column name: reserve_months", 1, damaged},
      {"unable to open database file", 14, "não foi possível abrir o banco de dados"},
      {"disk I/O error", 778, "erro de leitura ou gravação no disco"},  // IOERR_WRITE
      {"UNIQUE constraint failed: tags.name", 2067, "o banco de dados recusou a mudança porque ela quebraria uma regra dos dados"},
  };
  // user_message gives the Portuguese sentence, while message() must still contain the library's
  // original words for the log.
  for (const auto& c : cases) {
    const AppError error = db_error(c.library, c.code);
    EXPECT_EQ(user_message(error), c.said) << c.library;
    EXPECT_NE(error.message().find(c.library), std::string::npos) << c.library;
  }
  // The other kinds are read as they are; what a check of the library said goes to the log only.
  const AppError check = integrity_error("o banco de dados está danificado", "*** in database main ***");
  EXPECT_EQ(user_message(check), "verificação de integridade falhou: o banco de dados está danificado");
  EXPECT_EQ(check.log_detail(), "*** in database main ***");
  EXPECT_EQ(user_message(invalid_input("informe o nome")), "informe o nome");
}

// The extended code 2067 is kept whole, not cut to its base code; any kind other than DbError
// reports 0.
TEST(AppErrorText, DatabaseKindKeepsTheExtendedCode) {
  EXPECT_EQ(db_error("UNIQUE constraint failed: tags.name", 2067).sqlite_code(), 2067);
  EXPECT_EQ(invalid_input("x").sqlite_code(), 0);
}

}  // namespace
}  // namespace valmora
