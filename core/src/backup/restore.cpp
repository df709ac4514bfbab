#include "core/src/backup/restore.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/src/backup/backups.h"
#include "core/src/backup/source_check.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/db/write_refusal.h"
#include "core/src/error/app_error.h"
#include "core/src/location/chosen_file.h"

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

// The private copies of restore sources are temporaries beside this name in the data folder.
constexpr std::string_view kPrivateCopyName = "restaurando.db";

// Only a regular file can be a backup: opening a pipe or a device would wait forever or read
// something else entirely. One that cannot be looked up is told in the system's words.
void require_regular_file(const fs::path& source) {
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) throw io_error(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw integrity_error(std::string(kNotAValmoraDatabase));
}

// The highest migration version recorded in `file`, 0 when none is.
std::int64_t read_schema_version(const fs::path& file) {
  SourceFile source(file);
  if (!source.opened()) throw_library_failure(source.failure());
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(source.handle(), kReadSchemaVersion, -1, &stmt, nullptr) != SQLITE_OK) {
    throw_library_failure(source.failure());
  }
  const int rc = sqlite3_step(stmt);
  const std::int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw_library_failure(source.failure());
  return version;
}

// Copies the database `source` (read-only, as the library reads it, its write-ahead log
// included) into the empty file `target`. The library's failure is thrown.
void copy_database_file(const fs::path& source, const fs::path& target) {
  SourceFile from(source);
  if (!from.opened()) throw_library_failure(from.failure());
  sqlite3* to = nullptr;
  if (sqlite3_open_v2(target.c_str(), &to, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const LibraryFailure failure = to != nullptr ? LibraryFailure{sqlite3_extended_errcode(to), sqlite3_errmsg(to)}
                                                 : LibraryFailure{SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM)};
    sqlite3_close_v2(to);
    throw_library_failure(failure);
  }
  sqlite3_backup* copy = sqlite3_backup_init(to, "main", from.handle(), "main");
  if (copy == nullptr) {
    const LibraryFailure failure{sqlite3_extended_errcode(to), sqlite3_errmsg(to)};
    sqlite3_close_v2(to);
    throw_library_failure(failure);
  }
  int rc = SQLITE_OK;
  int busy_answers = 0;
  while ((rc = sqlite3_backup_step(copy, -1)) != SQLITE_DONE) {
    if (((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) && ++busy_answers < kBusyAnswersAllowed) {
      std::this_thread::sleep_for(kBusyWait);
      continue;
    }
    break;
  }
  const int finished = sqlite3_backup_finish(copy);
  const int code = rc != SQLITE_DONE ? rc : finished;
  // The source's own account of a failure says more than the copy's code alone.
  LibraryFailure failure{code, sqlite3_errstr(code)};
  if (code != SQLITE_OK && sqlite3_extended_errcode(from.handle()) != SQLITE_OK) failure = from.failure();
  sqlite3_close_v2(to);
  if (code != SQLITE_OK) throw_library_failure(failure);
}

// Writes `bytes` into the open, empty file `fd`; the system's failure is thrown.
void write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw io_error(std::strerror(errno));
    if (n == 0) throw io_error(std::strerror(EIO));
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The private temporary of a prepared restore, removed (with what the library kept beside it)
// when it goes.
class PreparedRestore::Copy {
 public:
  explicit Copy(location::HeldTemp file) : file_(std::move(file)) {}
  ~Copy() {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      fs::path part = file_.path();
      part += suffix;
      ::unlink(part.c_str());
    }
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;
  const location::HeldTemp& file() const { return file_; }

 private:
  location::HeldTemp file_;
};

PreparedRestore::PreparedRestore(std::shared_ptr<const Copy> copy, std::int64_t version)
    : copy_(std::move(copy)), version_(version) {}

const fs::path& PreparedRestore::file() const { return copy_->file().path(); }

namespace {

std::shared_ptr<const PreparedRestore::Copy> new_private_copy(const fs::path& data_dir) {
  return std::make_shared<const PreparedRestore::Copy>(location::create_temp_beside(data_dir / kPrivateCopyName));
}

// The checks of the private copy of a source, and its tidying: its speed structures dropped and,
// at the program's schema, made again, so that the restore under the lock only catches them up.
PreparedRestore check_private_copy(std::shared_ptr<const PreparedRestore::Copy> copy) {
  const fs::path& file = copy->file().path();
  validate_database_file(file);
  const std::int64_t version = read_schema_version(file);
  if (version > db::kSchemaVersion) throw db_newer_than_app_error(version, db::kSchemaVersion);
  // A file that records no migration holds no schema of the program at all.
  if (version < 1) throw integrity_error(std::string(kNotAValmoraDatabase));
  {
    db::Db checked = db::Db::open(file);
    check_and_tidy_schema(checked, version);
    check_source_content(checked);
    if (version == db::kSchemaVersion) db::apply_speed_script(checked);
    // Back to a single file, as the page copy reads it.
    checked.exec_script("PRAGMA journal_mode = DELETE;");
  }
  return PreparedRestore(std::move(copy), version);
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
        failure_text, database_failure_text(failure->code), safety_copy.string()),
        failure->text);
  }
}

}  // namespace

PreparedRestore prepare_restore(const fs::path& data_dir, const fs::path& db_path, const fs::path& source) {
  require_regular_file(source);
  if (is_live_database_file(source, db_path)) throw invalid_input(kSourceIsLiveDatabase);
  auto copy = new_private_copy(data_dir);
  copy_database_file(source, copy->file().path());
  return check_private_copy(std::move(copy));
}

PreparedRestore prepare_restore_of_bytes(const fs::path& data_dir, std::span<const std::uint8_t> bytes) {
  auto copy = new_private_copy(data_dir);
  write_all(copy->file().fd(), bytes);
  return check_private_copy(std::move(copy));
}

void check_restore_allowed(const db::Db& db) {
  // Data restored into a connection whose data folder has moved would be lost at the next start.
  if (const auto refusal = db::write_refusal(db)) throw invalid_input(*refusal);
}

RestoreResult finish_restore(db::Db& db, const fs::path& data_dir, const PreparedRestore& prepared) {
  check_restore_allowed(db);
  const fs::path folder = backup_folder(data_dir, BackupKind::PreRestore);
  RestoreResult result;
  result.pre_restore_backup = create_backup(db, folder, BackupKind::PreRestore);
  result.restored_version = prepared.version();
  try {
    result.applied_migrations = restore_and_migrate(db, prepared.file());
  } catch (const AppError& failure) {
    put_back(db, result.pre_restore_backup, user_message(failure));
    throw;
  } catch (const std::exception& failure) {
    put_back(db, result.pre_restore_backup, failure.what());
    throw;
  }
  prune_backups(folder, BackupKind::PreRestore, kPreRestoreKeep);
  return result;
}

RestoreResult restore_database_from_file(db::Db& db, const fs::path& data_dir, const fs::path& db_path,
                                         const fs::path& source) {
  check_restore_allowed(db);
  const PreparedRestore prepared = prepare_restore(data_dir, db_path, source);
  return finish_restore(db, data_dir, prepared);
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
