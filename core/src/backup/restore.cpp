#include "core/src/backup/restore.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/src/backup/backups.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/db/write_refusal.h"
#include "core/src/error/app_error.h"
#include "core/src/text/json_depth.h"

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

constexpr std::string_view kNotAValmoraDatabase = "o arquivo não é um banco do Valmora";
constexpr std::string_view kBrokenReferences =
    "o backup está danificado: há registros sem a referência que deveriam ter";

constexpr auto kListTables = R"sql(SELECT name FROM sqlite_master WHERE type = 'table')sql";
constexpr auto kForeignKeyCheck = R"sql(PRAGMA foreign_key_check)sql";
constexpr auto kSavedFilterTexts = R"sql(SELECT CAST(filter AS TEXT) FROM saved_filters)sql";
constexpr std::string_view kUnreadableFilter = "o backup está danificado: há um filtro salvo que não pode ser lido";

// Only a regular file can be a backup: opening a pipe or a device would wait forever or read
// something else entirely.
void require_regular_file(const fs::path& source) {
  struct stat info {};
  // One that cannot be looked up fails when it is opened, with the database library's words.
  if (::stat(source.c_str(), &info) != 0) return;
  if (!S_ISREG(info.st_mode)) throw integrity_error(std::string(kNotAValmoraDatabase));
}

// The names of the tables of a database.
std::set<std::string> table_names(sqlite3* handle, const LibraryFailure& on_failure) {
  std::set<std::string> names;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, kListTables, -1, &stmt, nullptr) != SQLITE_OK) throw_library_failure(on_failure);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (text != nullptr) names.insert(text);
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) throw_library_failure(on_failure);
  return names;
}

// The tables a database of schema `version` holds: the program's first `version` migrations run
// on an empty database in memory.
std::set<std::string> tables_of_version(std::int64_t version) {
  const auto& all = db::all_migrations();
  std::vector<db::Migration> upto;
  for (const auto& migration : all) {
    if (migration.version <= version) upto.push_back(migration);
  }
  db::Db reference = db::Db::open(":memory:");
  db::run_migrations(reference, upto);
  return table_names(reference.handle(), {SQLITE_ERROR, "schema"});
}

// Refuses saved filters the program itself would never have written: text nested deeper than what
// is kept, which reading it back could not follow.
void check_saved_filters(SourceFile& file) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(file.handle(), kSavedFilterTexts, -1, &stmt, nullptr) != SQLITE_OK) {
    throw_library_failure(file.failure());
  }
  int rc = SQLITE_ROW;
  bool too_deep = false;
  while (!too_deep && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0));
    too_deep = text != nullptr && text::json_text_deeper_than(std::string_view(text, size), text::kMaxKeptJsonDepth);
  }
  sqlite3_finalize(stmt);
  if (too_deep) throw integrity_error(std::string(kUnreadableFilter));
  if (rc != SQLITE_DONE) throw_library_failure(file.failure());
}

// Refuses a source that lacks a table of its own schema version or holds rows whose references
// lead nowhere: restored, either would break the program later, far from the restore.
void check_source_content(const fs::path& source, std::int64_t version) {
  // A file that records no migration holds no schema of the program at all.
  if (version < 1) throw integrity_error(std::string(kNotAValmoraDatabase));
  const auto expected = tables_of_version(version);
  SourceFile file(source);
  if (!file.opened()) throw_library_failure(file.failure());
  const auto found = table_names(file.handle(), file.failure());
  for (const auto& name : expected) {
    if (!found.contains(name)) throw integrity_error(std::string(kNotAValmoraDatabase));
  }
  if (found.contains("saved_filters")) check_saved_filters(file);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(file.handle(), kForeignKeyCheck, -1, &stmt, nullptr) != SQLITE_OK) {
    throw_library_failure(file.failure());
  }
  const int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  if (rc == SQLITE_ROW) throw integrity_error(std::string(kBrokenReferences));
  if (rc != SQLITE_DONE) throw_library_failure(file.failure());
}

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
  // What was read from the database before may not hold any more, even after a failure.
  db.note_pages_replaced();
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
  // Data restored into a connection whose data folder has moved would be lost at the next start.
  if (const auto refusal = db::write_refusal(db)) throw invalid_input(*refusal);
  require_regular_file(source);
  if (is_live_database_file(source, db_path)) throw invalid_input(kSourceIsLiveDatabase);
  validate_database_file(source);
  const std::int64_t version = read_schema_version(source);
  if (version > db::kSchemaVersion) throw db_newer_than_app_error(version, db::kSchemaVersion);
  check_source_content(source, version);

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
  auto applied = db::run_migrations(db).applied;
  // The speed structures only make reads faster; a failure to make them here must not undo the
  // restore (the commands answer the same without them, and the next open tries again).
  try {
    db::apply_speed_script(db);
  } catch (const AppError&) {
  }
  return applied;
}

}  // namespace valmora::backup
