#pragma once
// The checks of a restore source beyond its soundness as a database file: it must hold exactly
// what this program could have written at the schema version it records, nothing of its own.
//
//   auto copy = db::Db::open(private_copy);          // a copy of the user's file, never the file
//   backup::check_and_tidy_schema(copy, version);    // speed structures dropped, the rest exact
//   backup::check_source_content(copy);              // sizes, saved filters, references
#include <cstdint>
#include <string_view>

#include "core/src/db/db.h"

namespace valmora::backup {

// The refusals of a source the program could not have written (all AppError{Integrity}).
inline constexpr std::string_view kSchemaNotTheProgramsOwn =
    "o backup foi alterado fora do Valmora: a estrutura do banco não é a que o Valmora cria";
inline constexpr std::string_view kBeyondWhatTheProgramWrites =
    "o backup foi alterado fora do Valmora: guarda textos ou arquivos maiores do que o Valmora aceita";

// How long a stored text or file may be, as the program writes it: in characters (Unicode code
// points, and at most four bytes each) or in bytes.
enum class Measure { characters, bytes };
struct StoredBound {
  Measure measure;
  std::int64_t limit;
};

// The bound the restore holds a value of `column` of `table` to: the column's own (names 60
// characters, descriptions 120, a receipt 10 MiB, free texts 16 MiB ...), else 256 characters,
// which identifiers, dates, stamps, codes and the names of states never come near. Every command
// holds what it writes to it, so that the program's own backups always restore.
[[nodiscard]] StoredBound stored_bound(std::string_view table, std::string_view column);

// Compares the schema of `copy` with the one the program's migrations 1..`version` make (tables
// with their columns, keys and constraints, indexes, triggers and views, each by its definition),
// leaving aside the speed structures (db::is_speed_structure), which are then dropped from `copy`.
// A table missing is AppError{Integrity} "o arquivo não é um banco do Valmora"; anything else
// more, less or different is AppError{Integrity} kSchemaNotTheProgramsOwn; the library's
// error when a speed structure cannot be dropped. `copy` is written (the drops) and nothing else.
void check_and_tidy_schema(db::Db& copy, std::int64_t version);

// Refuses what the program never writes in a database whose schema passed
// check_and_tidy_schema: a text or file beyond the bound its column has when the program writes
// it (AppError{Integrity} kBeyondWhatTheProgramWrites); a saved filter nested deeper than what is
// kept; rows whose references lead nowhere ("PRAGMA foreign_key_check").
void check_source_content(db::Db& copy);

}  // namespace valmora::backup
