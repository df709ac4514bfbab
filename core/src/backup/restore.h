#pragma once
// Restores: the data of a backup file replace the data of the open database without closing it.
// The chosen file is read and checked first, into a private copy, before the database lock is
// taken (prepare_restore). Then a safety copy of the current data is made, the private copy is
// copied page by page into the open connection with SQLite's online backup interface, the restored
// data are brought up to the program's schema, and the safety copy is put back when the copy or
// the migrations fail (finish_restore).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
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

// A restore source made ready before the database lock is taken: the chosen data copied into a
// private temporary file of the data folder (location::create_temp_beside, so an interrupted one
// is removed at the next start) and checked there, its speed structures dropped and, at the
// program's own schema version, made again. The temporary file goes when the last copy of the
// object goes. Nothing of the database in use is touched while it is made.
class PreparedRestore {
 public:
  class Copy;
  PreparedRestore(std::shared_ptr<const Copy> copy, std::int64_t version);
  // The private file to copy into the database in use.
  [[nodiscard]] const std::filesystem::path& file() const;
  // The highest version in the source's `_migrations`.
  [[nodiscard]] std::int64_t version() const { return version_; }

 private:
  std::shared_ptr<const Copy> copy_;
  std::int64_t version_ = 0;
};

// Makes `source` ready for a restore into the database file `db_path` of the data folder
// `data_dir`, reading it once and only here. Refusals, in order:
//  - `source` that cannot be looked up: AppError{IoError} with the system's words ("arquivo ou
//    pasta não encontrado"); one that is not a regular file (a pipe, a folder):
//    AppError{Integrity} "o arquivo não é um banco do Valmora";
//  - `source` that is the database in use (through links, relative parts or another hard link, or
//    one of its -wal, -shm, -journal files): AppError{InvalidInput} kSourceIsLiveDatabase;
//  - a file the database library cannot read as a database: its error (AppError{DbError});
//  - a copy that fails validate_database_file: its error;
//  - a schema newer than the program: AppError{DbNewerThanApp};
//  - a file that records no migration: AppError{Integrity} "o arquivo não é um banco do Valmora";
//  - the refusals of check_and_tidy_schema and check_source_content (AppError{Integrity}).
[[nodiscard]] PreparedRestore prepare_restore(const std::filesystem::path& data_dir,
                                              const std::filesystem::path& db_path,
                                              const std::filesystem::path& source);

// The same for the bytes of a database file held in memory (a decrypted backup).
[[nodiscard]] PreparedRestore prepare_restore_of_bytes(const std::filesystem::path& data_dir,
                                                       std::span<const std::uint8_t> bytes);

// Throws what keeps `db` from taking a restore at all: AppError{InvalidInput} with the refusal of
// a connection that refuses writes (its data folder has moved).
void check_restore_allowed(const db::Db& db);

// Replaces the data of `db` (in the data folder `data_dir`) with the prepared source and answers
// what was done: check_restore_allowed; the safety copy (kind preRestore), whose failure is thrown
// with nothing changed; then the pages are copied and the migrations run (restore_and_migrate);
// when that fails the safety copy is copied back and the failure thrown, or, when even that fails,
// AppError{Integrity} naming both failures and the safety copy's path. After a successful restore
// the pre-restore folder is pruned to its newest 10; a failed pruning is thrown although the data
// have been restored.
RestoreResult finish_restore(db::Db& db, const std::filesystem::path& data_dir, const PreparedRestore& prepared);

// check_restore_allowed, prepare_restore and finish_restore in one, for callers that hold the
// database already.
RestoreResult restore_database_from_file(db::Db& db, const std::filesystem::path& data_dir,
                                         const std::filesystem::path& db_path, const std::filesystem::path& source);

// Copies the main database of `source` over the main database of `db` (100 pages a step; a busy
// answer is retried after 100 ms, the third one fails), then runs the pending migrations on `db`
// and answers their versions, ascending. Failures: AppError{DbError} from the copy, and the
// migration runner's errors (MigrationChecksum, DbNewerThanApp, ForeignKey, DbError). The copy
// replaces the data of `db` even when the migrations fail afterwards: the caller puts them back.
std::vector<std::int64_t> restore_and_migrate(db::Db& db, const std::filesystem::path& source);

}  // namespace valmora::backup
