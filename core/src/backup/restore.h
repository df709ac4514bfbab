#pragma once
// Restores: the data of a backup file replace the data of the open database without closing it.
// A safety copy of the current data is made first, the file is copied page by page into the open
// connection with SQLite's online backup interface, the restored data are brought up to the
// program's schema, and the safety copy is put back when the copy or the migrations fail.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::backup {

// What a restore did.
struct RestoreResult {
  std::filesystem::path pre_restore_backup;      // the safety copy made before the data were replaced
  std::int64_t restored_version = 0;             // the highest version in the file's `_migrations`, 0 when empty
  std::vector<std::int64_t> applied_migrations;  // ascending; empty when the file was at the program's schema
};

// The refusal of a source that is the database in use itself.
inline constexpr std::string_view kSourceIsLiveDatabase = "esse é o próprio banco em uso; escolha um arquivo de backup";

// Replaces the data of `db` (the database file `db_path` of the data folder `data_dir`) with the
// data of `source` and answers what was done. In order:
//  - `source` that is not a regular file (a pipe, a folder): AppError{Integrity} "o arquivo não é
//    um banco do Valmora" (one that does not exist fails on opening, as below);
//  - `source` that is the database in use (through links, relative parts or another hard link, or
//    one of its -wal, -shm, -journal files): AppError{InvalidInput} kSourceIsLiveDatabase;
//  - `source` that fails validate_database_file: its error;
//  - `source` whose schema is newer than the program: AppError{DbNewerThanApp};
//  - `source` missing a table of its own schema version: AppError{Integrity} "o arquivo não é um
//    banco do Valmora"; one failing "PRAGMA foreign_key_check": AppError{Integrity} "o backup está
//    danificado: há registros sem a referência que deveriam ter";
//  - the safety copy (kind preRestore) cannot be made: its error.
// Up to here nothing has changed. Then the pages are copied and the migrations run
// (restore_and_migrate); when that fails the safety copy is copied back and the failure thrown, or,
// when even that fails, AppError{Integrity} naming both failures and the safety copy's path.
// After a successful restore the pre-restore folder is pruned to its newest 10; a failed pruning
// is thrown although the data have been restored.
RestoreResult restore_database_from_file(db::Db& db, const std::filesystem::path& data_dir,
                                         const std::filesystem::path& db_path, const std::filesystem::path& source);

// Copies the main database of `source` over the main database of `db` (100 pages a step; a busy
// answer is retried after 100 ms, the third one fails), then runs the pending migrations on `db`
// and answers their versions, ascending. Failures: AppError{DbError} from the copy, and the
// migration runner's errors (MigrationChecksum, DbNewerThanApp, ForeignKey, DbError). The copy
// replaces the data of `db` even when the migrations fail afterwards: the caller puts them back.
std::vector<std::int64_t> restore_and_migrate(db::Db& db, const std::filesystem::path& source);

}  // namespace valmora::backup
