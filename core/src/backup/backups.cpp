#include "core/src/backup/backups.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fmt/format.h>

#include "core/src/db/write_refusal.h"
#include "core/src/error/app_error.h"
#include "core/src/location/chosen_file.h"
#include "core/src/location/data_folder.h"

namespace valmora::backup {

namespace fs = std::filesystem;

namespace {

constexpr BackupKind kAllKinds[] = {BackupKind::Manual, BackupKind::Automatic, BackupKind::PreMigration,
                                    BackupKind::PreRestore};

constexpr auto kVacuumInto = R"sql(VACUUM INTO ?1)sql";
constexpr auto kIntegrityCheck = R"sql(PRAGMA integrity_check)sql";
constexpr auto kCountMigrationsTable =
    R"sql(SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '_migrations')sql";

std::string local_time_text(std::time_t when, const char* format) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[64];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

std::string backup_file_name(BackupKind kind, std::time_t now, std::optional<std::int64_t> schema_version) {
  switch (kind) {
    case BackupKind::Manual:
      return fmt::format("{}{}.db", kind_prefix(kind), local_time_text(now, "%Y-%m-%d"));
    case BackupKind::PreMigration:
      return fmt::format("{}v{}-{}.db", kind_prefix(kind), schema_version.value_or(0),
                         local_time_text(now, "%Y-%m-%d_%H%M%S"));
    case BackupKind::Automatic:
    case BackupKind::PreRestore:
      break;
  }
  return fmt::format("{}{}.db", kind_prefix(kind), local_time_text(now, "%Y-%m-%d_%H%M%S"));
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The first free name: the chosen one, then "-2", "-3"... before its last ".db".
fs::path free_backup_path(const fs::path& folder, const std::string& name) {
  fs::path candidate = folder / name;
  const auto dot = name.rfind(".db");
  const std::string stem = name.substr(0, dot);
  const std::string tail = name.substr(dot);
  for (int counter = 2; exists_no_follow(candidate); ++counter) {
    candidate = folder / fmt::format("{}-{}{}", stem, counter, tail);
  }
  return candidate;
}

constexpr std::string_view kPartialExtension = ".parcial";

// Whether `name` ends with `tail`.
bool ends_with(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// A temporary name is never mistaken for a backup: it does not end with ".db".
void remove_file_and_journal(const fs::path& file);

void create_folder(const fs::path& folder) {
  location::create_private_folders(folder);
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

void remove_file_and_journal(const fs::path& file) {
  remove_quietly(file);
  fs::path journal = file;
  journal += "-journal";
  remove_quietly(journal);
}

// Flushes a finished file to the disk before it is given its final name.
void sync_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw io_error(std::strerror(errno));
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw io_error(std::strerror(err));
}

// Writes a checked copy of the database at `target`: first under the temporary name `partial`
// in the same folder (a file left there is replaced), moved to `target` only once it passed the
// check and reached the disk. A full disk, a failed check or a crash never leaves a file under
// the final name; on failure the temporary file is removed.
void fill_checked_copy(db::Db& db, const fs::path& partial, const fs::path& target, bool chosen_target);

void write_checked_copy(db::Db& db, const fs::path& partial, const fs::path& target) {
  if (!location::is_valid_utf8(partial.string())) throw invalid_input("caminho do backup inválido");
  // What an interrupted backup left under this name goes, unless another running copy of the
  // program is writing it; the new file is this user's alone, made without following a link
  // placed at its name, and held while "VACUUM INTO" fills it.
  if (!location::remove_unless_held(partial)) throw io_error(std::strerror(EEXIST));
  fs::path journal = partial;
  journal += "-journal";
  location::remove_unless_held(journal);
  const location::HeldTemp held = location::create_held_file(partial);
  fill_checked_copy(db, partial, target, false);
}

// Fills the empty private file `partial` with a checked copy and moves it to `target`; on failure
// `partial` is removed. A target the user chose is moved over only while it is a plain file.
void fill_checked_copy(db::Db& db, const fs::path& partial, const fs::path& target, bool chosen_target) {
  const std::string text = partial.string();
  try {
    {
      const db::CopyWhileWritesRefused copying(db);
      db.exec(kVacuumInto, text);
    }
    validate_database_file(partial);
    sync_file(partial);
  } catch (...) {
    remove_file_and_journal(partial);
    throw;
  }
  fs::path journal = partial;
  journal += "-journal";
  remove_quietly(journal);
  if (chosen_target) {
    location::move_over_target(partial, target);
    return;
  }
  std::error_code ec;
  fs::rename(partial, target, ec);
  if (ec) {
    remove_file_and_journal(partial);
    throw io_error(ec.message());
  }
}

// The first bytes of every SQLite database file.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

// Whether `file` begins like a database. Retention counts only such files, so that a damaged or
// empty file under a backup name (left by an older version) never pushes a sound backup out.
bool looks_like_database(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char head[16];
  ssize_t n = 0;
  do {
    n = ::read(fd, head, sizeof head);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n == static_cast<ssize_t>(sizeof head) && std::string_view(head, sizeof head) == kSqliteHeader;
}

bool belongs_to_kind(const std::string& name, BackupKind kind) {
  const auto prefix = kind_prefix(kind);
  return location::is_valid_utf8(name) && name.size() >= prefix.size() + 3 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - 3, 3, ".db") == 0;
}

struct FoundFile {
  fs::path path;
  struct stat info;
};

// The files of `kind` in `folder`; nothing when the folder cannot be looked up. `strict` turns
// unreadable entries and files into IoError (listing) instead of skipping them (pruning).
std::vector<FoundFile> files_of_kind(const fs::path& folder, BackupKind kind, bool strict) {
  std::vector<FoundFile> found;
  std::error_code ec;
  if (!fs::exists(fs::status(folder, ec))) return found;
  fs::directory_iterator it(folder, ec);
  if (ec) throw io_error(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const auto& entry = *it;
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec) || type_ec) {
      if (type_ec && strict) throw io_error(type_ec.message());
      continue;
    }
    const std::string name = entry.path().filename().string();
    if (!belongs_to_kind(name, kind)) continue;
    FoundFile file{entry.path(), {}};
    if (::stat(file.path.c_str(), &file.info) != 0) {
      if (strict) throw io_error(std::strerror(errno));
      continue;
    }
    found.push_back(std::move(file));
  }
  if (ec && strict) throw io_error(ec.message());
  return found;
}

bool newer(const struct stat& a, const struct stat& b) {
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

bool same_time(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A read-only connection of its own, closed on every road.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const fs::path& file) {
    const int rc = sqlite3_open_v2(file.c_str(), &handle_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open still allocates a handle; the destructor will not run, so close it here.
      AppError error = handle_ != nullptr ? db_error(sqlite3_errmsg(handle_), sqlite3_extended_errcode(handle_))
                                          : db_error("out of memory", SQLITE_NOMEM);
      sqlite3_close_v2(handle_);
      throw error;
    }
  }
  ~ReadOnlyFile() { sqlite3_close_v2(handle_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The first column of the first row as text ("" for no row).
  std::string first_text(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(handle_, sql, -1, &stmt, nullptr) != SQLITE_OK) fail();
    const int rc = sqlite3_step(stmt);
    std::string text;
    if (rc == SQLITE_ROW) {
      const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      if (chars != nullptr) text = chars;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail();
    return text;
  }

 private:
  [[noreturn]] void fail() {
    const char* message = handle_ != nullptr ? sqlite3_errmsg(handle_) : "out of memory";
    const int code = handle_ != nullptr ? sqlite3_extended_errcode(handle_) : SQLITE_NOMEM;
    throw db_error(message, code);
  }
  sqlite3* handle_ = nullptr;
};

}  // namespace

std::string_view kind_name(BackupKind kind) {
  switch (kind) {
    case BackupKind::Manual: return "manual";
    case BackupKind::Automatic: return "automatic";
    case BackupKind::PreMigration: return "preMigration";
    case BackupKind::PreRestore: return "preRestore";
  }
  return "manual";
}

std::string_view kind_prefix(BackupKind kind) {
  switch (kind) {
    case BackupKind::Manual: return "valmora-backup-";
    case BackupKind::Automatic: return "valmora-auto-";
    case BackupKind::PreMigration: return "valmora-pre-migration-";
    case BackupKind::PreRestore: return "valmora-pre-restore-";
  }
  return "valmora-backup-";
}

fs::path backup_folder(const fs::path& data_dir, BackupKind kind) {
  const fs::path base = data_dir / "backups";
  switch (kind) {
    case BackupKind::Manual: return base;
    case BackupKind::Automatic: return base / "auto";
    case BackupKind::PreMigration: return base / "pre-migration";
    case BackupKind::PreRestore: return base / "pre-restore";
  }
  return base;
}

fs::path create_backup(db::Db& db, const fs::path& folder, BackupKind kind, std::optional<std::int64_t> schema_version) {
  create_folder(folder);
  const std::time_t now = std::time(nullptr);
  const fs::path file = free_backup_path(folder, backup_file_name(kind, now, schema_version));
  write_checked_copy(db, partial_path(file), file);
  return file;
}

fs::path partial_path(const fs::path& target) {
  fs::path partial = target;
  partial.replace_extension("parcial");
  // A target that already has the temporary extension keeps its own name free.
  if (partial == target) partial += kPartialExtension;
  return partial;
}

void remove_unfinished_backups(const fs::path& data_dir) {
  for (const BackupKind kind : kAllKinds) {
    const fs::path folder = backup_folder(data_dir, kind);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    std::vector<fs::path> leftovers;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      const std::string name = it->path().filename().string();
      const auto prefix = kind_prefix(kind);
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      if (ends_with(name, kPartialExtension) || ends_with(name, ".parcial-journal")) leftovers.push_back(it->path());
    }
    // A backup that another running copy of the program is writing stays.
    for (const auto& file : leftovers) location::remove_unless_held(file);
    location::remove_leftover_temporaries_in(folder);
  }
  // The program's temporaries in the data folder: copies saved there by the user or brought there
  // by a move of the data folder, and the private copies of a restore.
  location::remove_leftover_temporaries_in(data_dir);
  // The plain data of an interrupted encrypted save or restore.
  std::error_code ec;
  fs::remove_all(data_dir / kPlainCopyFolderName, ec);
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    fs::path file = data_dir / kRestoringFileName;
    file += suffix;
    remove_quietly(file);
  }
}

std::vector<fs::path> prune_backups(const fs::path& folder, BackupKind kind, std::size_t keep) {
  auto files = files_of_kind(folder, kind, false);
  std::erase_if(files, [](const FoundFile& file) { return !looks_like_database(file.path); });
  std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) {
    if (!same_time(a.info, b.info)) return newer(a.info, b.info);
    return a.path > b.path;
  });
  std::vector<fs::path> removed;
  for (std::size_t i = keep; i < files.size(); ++i) {
    std::error_code ec;
    fs::remove(files[i].path, ec);
    if (ec) throw io_error(ec.message());
    removed.push_back(files[i].path);
  }
  return removed;
}

std::vector<BackupEntry> list_backup_files(const fs::path& data_dir) {
  std::vector<BackupEntry> entries;
  for (const BackupKind kind : kAllKinds) {
    for (auto& file : files_of_kind(backup_folder(data_dir, kind), kind, true)) {
      BackupEntry entry;
      entry.file_name = file.path.filename().string();
      entry.path = std::move(file.path);
      entry.kind = kind;
      entry.size_bytes = static_cast<std::uint64_t>(file.info.st_size);
      entry.modified_at = local_time_text(file.info.st_mtim.tv_sec, "%Y-%m-%dT%H:%M:%S");
      entries.push_back(std::move(entry));
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const BackupEntry& a, const BackupEntry& b) {
    if (a.modified_at != b.modified_at) return a.modified_at > b.modified_at;
    return a.file_name > b.file_name;
  });
  return entries;
}

fs::path copy_backup_to_folder(const fs::path& backup, const fs::path& copy_folder, std::size_t keep) {
  std::error_code ec;
  if (!fs::is_directory(copy_folder, ec)) throw invalid_input("a pasta da cópia não existe mais");
  if (backup.filename().empty()) throw invalid_input("backup sem nome");
  // The folder is the user's: only a plain file there is replaced, through a fresh temporary of
  // the copy's own.
  const fs::path target = fs::absolute(copy_folder / backup.filename());
  location::check_chosen_target(target, "a pasta da cópia não existe mais");
  // Copies of automatic backups interrupted before (their names are never used twice) go first.
  location::remove_leftover_temporaries_in(
      copy_folder, [](std::string_view name) { return belongs_to_kind(std::string(name), BackupKind::Automatic); });
  const location::HeldTemp held = location::create_temp_beside(target);
  const fs::path& partial = held.path();
  fs::copy_file(backup, partial, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    remove_quietly(partial);
    throw io_error(ec.message());
  }
  try {
    sync_file(partial);
  } catch (...) {
    remove_quietly(partial);
    throw;
  }
  location::move_over_target(partial, target);
  prune_backups(copy_folder, BackupKind::Automatic, keep);
  return target;
}

fs::path export_database_copy(db::Db& db, const fs::path& target) {
  // Moving the copy over the database in use (or its log) would destroy the live data.
  if (is_live_database_file(target, db.path())) {
    throw invalid_input("esse é o próprio banco em uso; escolha um arquivo de backup");
  }
  // Only a plain file at the target is replaced; the copy is made under a fresh name beside it,
  // so no file of the user's is ever taken for the temporary one.
  location::check_chosen_target(target.is_absolute() ? target : fs::absolute(target), "caminho do backup inválido");
  if (target.has_parent_path()) create_folder(target.parent_path());
  if (!location::is_valid_utf8(target.string())) throw invalid_input("caminho do backup inválido");
  const location::HeldTemp partial = location::create_temp_beside(target);
  fill_checked_copy(db, partial.path(), target, true);
  return target;
}

void check_chosen_backup_target(const fs::path& target, const fs::path& db_file) {
  if (!target.is_absolute()) throw invalid_input("caminho do backup inválido");
  if (is_live_database_file(target, db_file)) throw invalid_input("esse é o próprio banco em uso; escolha um arquivo de backup");
  location::check_chosen_target(target, "caminho do backup inválido");
  const fs::path data_dir = db_file.parent_path();
  if (data_dir.empty()) return;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(data_dir, ec);
  if (ec) return;
  const fs::path wanted = fs::weakly_canonical(target, ec);
  if (ec) return;
  // The files the program keeps beside the database, and the folder where an encrypted backup
  // holds its plain copy for a moment (emptied at every use).
  const std::string own_files[] = {
      std::string(location::kDatabaseFileName) + "-journal", std::string(location::kLockFileName),
      std::string(location::kPointerFileName),               std::string(location::kOpenAnywayMarkerName),
      std::string(kRestoringFileName),                       std::string(kPlainCopyFolderName)};
  const fs::path parent = wanted.parent_path();
  for (const auto& name : own_files) {
    if (parent == folder && wanted.filename() == name) {
      throw invalid_input("esse arquivo faz parte dos dados do Valmora; escolha outro lugar para o backup");
    }
  }
  const fs::path plain_folder = folder / kPlainCopyFolderName;
  for (fs::path up = parent; !up.empty() && up != up.root_path(); up = up.parent_path()) {
    if (up == plain_folder) {
      throw invalid_input("esse arquivo faz parte dos dados do Valmora; escolha outro lugar para o backup");
    }
  }
}

void validate_database_file(const fs::path& file) {
  ReadOnlyFile database(file);
  const std::string first = database.first_text(kIntegrityCheck);
  // The check's first line is the library's own words: for the log.
  if (first != "ok") throw integrity_error("o banco de dados está danificado", first);
  if (database.first_text(kCountMigrationsTable) == "0") throw integrity_error("o arquivo não é um banco do Valmora");
}

bool is_live_database_file(const fs::path& target, const fs::path& db_file) {
  if (db_file.empty()) return false;
  std::error_code ec;
  const fs::path wanted = fs::weakly_canonical(fs::absolute(target, ec), ec);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::path live = db_file;
    live += suffix;
    std::error_code live_ec;
    if (fs::exists(target, live_ec) && fs::exists(live, live_ec) && fs::equivalent(target, live, live_ec)) return true;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(live, live_ec), live_ec);
    if (!ec && !live_ec && resolved == wanted) return true;
  }
  return false;
}

}  // namespace valmora::backup
