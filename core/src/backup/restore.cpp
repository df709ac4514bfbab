#include "core/src/backup/restore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "core/src/backup/backups.h"
#include "core/src/db/migrations.h"
#include "core/src/error/app_error.h"

namespace valmora::backup {

namespace fs = std::filesystem;

namespace {

constexpr auto kReadSchemaVersion = R"sql(SELECT COALESCE(MAX(version), 0) FROM _migrations)sql";
constexpr auto kRollback = R"sql(ROLLBACK)sql";

constexpr int kPagesPerStep = 100;
// The third busy answer of a step ends the copy.
constexpr int kBusyAnswersAllowed = 3;
constexpr auto kBusyWait = std::chrono::milliseconds(100);

// The database library's own account of a failure.
struct LibraryFailure {
  int code = SQLITE_ERROR;
  std::string text;
};

// A connection of its own to a backup file, read-only: a restore never writes to the file the
// user picked (no journal, no log beside it). Closed on every road.
class SourceFile {
 public:
  explicit SourceFile(const fs::path& file) {
    rc_ = sqlite3_open_v2(file.c_str(), &handle_, SQLITE_OPEN_READONLY, nullptr);
  }
  ~SourceFile() { sqlite3_close_v2(handle_); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  [[nodiscard]] bool opened() const { return rc_ == SQLITE_OK; }
  sqlite3* handle() const { return handle_; }
  [[nodiscard]] LibraryFailure failure() const {
    if (handle_ == nullptr) return {SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM)};
    return {sqlite3_extended_errcode(handle_), sqlite3_errmsg(handle_)};
  }

 private:
  sqlite3* handle_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

[[noreturn]] void throw_library_failure(const LibraryFailure& failure) { throw db_error(failure.text, failure.code); }

// The highest migration version recorded in `source`, 0 when none is.
std::int64_t read_schema_version(const fs::path& source) {
  SourceFile file(source);
  if (!file.opened()) throw_library_failure(file.failure());
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(file.handle(), kReadSchemaVersion, -1, &stmt, nullptr) != SQLITE_OK) {
    throw_library_failure(file.failure());
  }
  const int rc = sqlite3_step(stmt);
  const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw_library_failure(file.failure());
  return version;
}

// Copies every page of `source` over the main database of `db`; nothing when it worked, else
// the library's failure. The data of `db` may be half replaced after a failure.
std::optional<LibraryFailure> copy_pages(db::Db& db, const fs::path& source) {
  SourceFile file(source);
  if (!file.opened()) return file.failure();
  sqlite3_backup* copy = sqlite3_backup_init(db.handle(), "main", file.handle(), "main");
  if (copy == nullptr) {
    return LibraryFailure{sqlite3_extended_errcode(db.handle()), sqlite3_errmsg(db.handle())};
  }
  int rc = SQLITE_OK;
  int busy_answers = 0;
  for (;;) {
    rc = sqlite3_backup_step(copy, kPagesPerStep);
    if (rc == SQLITE_OK) continue;
    if (rc == SQLITE_DONE) break;
    if ((rc & 0xff) == SQLITE_BUSY && ++busy_answers < kBusyAnswersAllowed) {
      std::this_thread::sleep_for(kBusyWait);
      continue;
    }
    break;  // locked, the last busy answer, or any other error
  }
  const int finished = sqlite3_backup_finish(copy);
  if (rc == SQLITE_DONE && finished == SQLITE_OK) return std::nullopt;
  const int code = rc != SQLITE_DONE ? rc : finished;
  return LibraryFailure{code, sqlite3_errstr(code)};
}

// Puts the safety copy back after the restore failed with `failure_text` (its display text).
// Returns when the data of before are back; otherwise throws the Integrity error that names both
// failures and where the data of before are.
void put_back(db::Db& db, const fs::path& safety_copy, std::string_view failure_text) {
  // A migration that failed has rolled back its own transaction; a copy cannot start inside one.
  if (db.in_transaction()) sqlite3_exec(db.handle(), kRollback, nullptr, nullptr, nullptr);
  if (const auto failure = copy_pages(db, safety_copy)) {
    throw integrity_error(fmt::format(
        "a restauração falhou ({}) e não foi possível voltar ao estado anterior ({}); seus dados de antes estão em {}",
        failure_text, failure->text, safety_copy.string()));
  }
}

}  // namespace

RestoreResult restore_database_from_file(db::Db& db, const fs::path& data_dir, const fs::path& db_path,
                                         const fs::path& source) {
  if (is_live_database_file(source, db_path)) throw invalid_input(kSourceIsLiveDatabase);
  validate_database_file(source);
  const std::int64_t version = read_schema_version(source);
  if (version > db::kSchemaVersion) throw db_newer_than_app_error(version, db::kSchemaVersion);

  const fs::path folder = backup_folder(data_dir, BackupKind::PreRestore);
  RestoreResult result;
  result.pre_restore_backup = create_backup(db, folder, BackupKind::PreRestore);
  result.restored_version = version;
  try {
    result.applied_migrations = restore_and_migrate(db, source);
  } catch (const AppError& failure) {
    put_back(db, result.pre_restore_backup, failure.message());
    throw;
  } catch (const std::exception& failure) {
    put_back(db, result.pre_restore_backup, failure.what());
    throw;
  }
  prune_backups(folder, BackupKind::PreRestore, kPreRestoreKeep);
  return result;
}

std::vector<std::int64_t> restore_and_migrate(db::Db& db, const fs::path& source) {
  if (const auto failure = copy_pages(db, source)) throw_library_failure(*failure);
  return db::run_migrations(db).applied;
}

}  // namespace valmora::backup
