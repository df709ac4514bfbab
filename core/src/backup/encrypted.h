#pragma once
// Encrypted backups: the whole database file encrypted with a password.
//
// File layout (byte offsets; no other header, trailer or version field):
//   0   6  "VMENC1"
//   6  16  salt, random for each file
//  22  12  nonce, random for each file
//  34   n  the SQLite database file encrypted with AES-256-GCM (no associated data)
//  34+n 16 the GCM tag
// The key is PBKDF2-HMAC-SHA256 over the password's UTF-8 bytes as typed, with the salt and
// 600000 iterations, 32 bytes long.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/src/backup/backups.h"
#include "core/src/backup/restore.h"
#include "core/src/db/db.h"

namespace valmora::backup {

inline constexpr std::string_view kEncryptedMagic = "VMENC1";
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kEncryptedHeaderBytes = 6 + kSaltBytes + kNonceBytes;  // 34
inline constexpr int kBackupKeyIterations = 600000;
inline constexpr std::size_t kMinBackupPasswordChars = 8;

inline constexpr std::string_view kNotEncryptedBackup = "este arquivo não é um backup criptografado do Valmora";
inline constexpr std::string_view kWrongPasswordOrDamaged = "senha errada ou arquivo danificado";

// Throws AppError{InvalidInput} "a senha precisa ter pelo menos 8 caracteres" when `password`
// has fewer than 8 Unicode characters (bytes do not count).
void check_backup_password(std::string_view password);

// The whole encrypted file for the database bytes `plain`, with a fresh salt and nonce.
// A content above 64 GiB is AppError{Integrity} "não foi possível criptografar o backup".
[[nodiscard]] std::vector<std::uint8_t> encrypt_backup(const std::vector<std::uint8_t>& plain,
                                                       std::string_view password);

// The database bytes of the encrypted file `file`. Nothing is written anywhere.
// AppError{InvalidInput} kNotEncryptedBackup for a file shorter than 35 bytes or without the
// magic; kWrongPasswordOrDamaged for a file too short to hold the tag or whose tag does not match
// (a wrong password and a damaged file cannot be told apart).
[[nodiscard]] std::vector<std::uint8_t> decrypt_backup(const std::vector<std::uint8_t>& file,
                                                       std::string_view password);

// Writes an encrypted backup of `db` at `target` and answers `target`. The password must pass
// check_backup_password. The plain copy that is encrypted is written into a private folder
// (mode 0700, the file 0600) inside `work_dir` (the data folder) and removed whatever the
// outcome; the encrypted file goes first to the target with the extension "parcial" and is moved
// over the target only when complete, so a failure leaves the target as it was. Missing folders
// of the target are created. A target that is the database in use (or one of its companion
// files) is AppError{InvalidInput} "esse é o próprio banco em uso; escolha um arquivo de backup".
std::filesystem::path save_encrypted_backup(db::Db& db, const std::filesystem::path& work_dir,
                                            const std::filesystem::path& target, std::string_view password);

// Whether `file` begins with the magic (one read of at most 6 bytes; a shorter file is false).
// A file that cannot be opened or read is AppError{IoError}.
[[nodiscard]] bool is_encrypted_backup(const std::filesystem::path& file);

// Reads the encrypted file `file` (before the database lock is taken), decrypts it with
// `password` (no length rule here) straight into a private temporary of `data_dir` (mode 0600),
// and prepares it as prepare_restore does. The refusals of decrypt_backup, and then those of
// prepare_restore, change nothing; a file that cannot be read is AppError{IoError}.
[[nodiscard]] PreparedRestore prepare_encrypted_restore(const std::filesystem::path& data_dir,
                                                        const std::filesystem::path& file, std::string_view password);

// check_restore_allowed, prepare_encrypted_restore and finish_restore in one.
RestoreResult decrypt_and_restore_backup(db::Db& db, const std::filesystem::path& data_dir,
                                         const std::filesystem::path& db_path, const std::filesystem::path& file,
                                         std::string_view password);

}  // namespace valmora::backup
