#pragma once
// Plain backups of the database: complete SQLite files written by "VACUUM INTO" from the open
// connection and checked after writing, kept in folders under the data folder, pruned by kind,
// listed newest first, copied to the user's backup-copy folder, and saved where the user chooses.
// Every failed file operation throws AppError{IoError} with the system's text, every failed
// statement AppError{DbError}.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::backup {

enum class BackupKind { Manual, Automatic, PreMigration, PreRestore };

// How many of each pruned kind stay (automatic backups keep the user's number).
inline constexpr std::size_t kPreMigrationKeep = 5;
inline constexpr std::size_t kPreRestoreKeep = 10;

// "manual", "automatic", "preMigration", "preRestore".
[[nodiscard]] std::string_view kind_name(BackupKind kind);
// "valmora-backup-", "valmora-auto-", "valmora-pre-migration-", "valmora-pre-restore-".
[[nodiscard]] std::string_view kind_prefix(BackupKind kind);

// One backup file of a listing.
struct BackupEntry {
  std::filesystem::path path;
  std::string file_name;
  BackupKind kind = BackupKind::Manual;
  std::uint64_t size_bytes = 0;
  std::string modified_at;  // local time "%Y-%m-%dT%H:%M:%S"
};

// The kind's folder: `data_dir`/backups, further joined with "auto", "pre-migration" or
// "pre-restore" for the other kinds.
[[nodiscard]] std::filesystem::path backup_folder(const std::filesystem::path& data_dir, BackupKind kind);

// Writes a new backup of kind `kind` into `folder` (created when missing) under the kind's name
// with the local time (a "-2", "-3"... suffix before ".db" when the name is taken; the schema
// version goes into pre-migration names, 0 when not given), checks it and answers its path.
// A copy that fails the check is deleted and the check's error thrown; an invalid UTF-8 path is
// AppError{InvalidInput} "caminho do backup inválido".
std::filesystem::path create_backup(db::Db& db, const std::filesystem::path& folder, BackupKind kind,
                                    std::optional<std::int64_t> schema_version = std::nullopt);

// Keeps the newest `keep` backups of `kind` in `folder` (by modification time, ties by path,
// greater first) and deletes the others, answering the paths removed. Only files that begin as a
// database count and are deleted. A folder that does not exist
// removes nothing; the first failed deletion throws (files deleted before it stay deleted). Files
// that are not of the kind are never touched.
std::vector<std::filesystem::path> prune_backups(const std::filesystem::path& folder, BackupKind kind,
                                                 std::size_t keep);

// Every backup file under `data_dir`/backups of the four kinds, sorted by modification time text,
// then by file name, both greatest first. No "backups" folder is an empty list.
[[nodiscard]] std::vector<BackupEntry> list_backup_files(const std::filesystem::path& data_dir);

// Copies `backup` into the existing folder `copy_folder` under its own name (through a ".parcial"
// file, after removing the temporaries that interrupted copies of automatic backups left there),
// then prunes the automatic backups there to `keep`; answers the copy's path. A missing
// folder is AppError{InvalidInput} "a pasta da cópia não existe mais". A failed pruning is thrown
// although the copy is in place.
std::filesystem::path copy_backup_to_folder(const std::filesystem::path& backup,
                                            const std::filesystem::path& copy_folder, std::size_t keep);

// Saves a checked copy of the open database at `target` (folders created, written first under a
// temporary name beside the target, location::create_temp_beside, which first removes what an
// interrupted save to the same target left there; moved over the target only when it passed the
// check) and answers `target`. A target that is the database in use, or its -wal, -shm or -journal file, is
// AppError{InvalidInput} "esse é o próprio banco em uso; escolha um arquivo de backup" and nothing
// is written.
std::filesystem::path export_database_copy(db::Db& db, const std::filesystem::path& target);

// The temporary name of a copy on its way to `target`: the extension replaced by "parcial", or
// ".parcial" added when the target already has that extension.
[[nodiscard]] std::filesystem::path partial_path(const std::filesystem::path& target);

// Removes what an interrupted backup left in the four backup folders of `data_dir` (files of a
// kind's prefix with the temporary extension), the program's temporaries in those folders and in
// `data_dir` (location::remove_leftover_temporaries_in) and the plain files an interrupted
// encrypted save or restore left in `data_dir`. What another running copy of the program is still
// writing stays. Failures are ignored. Called at start.
void remove_unfinished_backups(const std::filesystem::path& data_dir);

// Names the program uses inside the data folder while it works: the decrypted database of an
// encrypted restore and the private folder of the plain copy of an encrypted backup.
inline constexpr std::string_view kRestoringFileName = "restaurando.tmp.db";
inline constexpr std::string_view kPlainCopyFolderName = "criptografando.tmp";

// The checks of a path the user chose for a copy of the database (`save_backup_copy`,
// `save_encrypted_backup`), `db_file` being the database in use: a relative path is
// AppError{InvalidInput} "caminho do backup inválido"; the database or one of its companion files
// "esse é o próprio banco em uso; escolha um arquivo de backup"; any other file the program keeps
// in the data folder (lock file, pointer file, open-anyway marker, temporary files) "esse arquivo
// faz parte dos dados do Valmora; escolha outro lugar para o backup".
void check_chosen_backup_target(const std::filesystem::path& target, const std::filesystem::path& db_file);

// Throws unless `file` is a sound database of this program: opened read-only (DbError when it
// cannot be), "PRAGMA integrity_check" answering "ok" (else AppError{Integrity} "o banco de dados
// está danificado", the check's first line kept for the log) and a `_migrations` table (else
// AppError{Integrity} "o arquivo não é um banco do Valmora").
void validate_database_file(const std::filesystem::path& file);

// Whether `target` names the database file `db_file` or one of its companion files (-wal, -shm,
// -journal), through links and relative parts too.
[[nodiscard]] bool is_live_database_file(const std::filesystem::path& target, const std::filesystem::path& db_file);

}  // namespace valmora::backup
