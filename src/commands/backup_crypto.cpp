// Commands of the encrypted backups: writing one of the database in use, and telling whether a
// file is one. Restoring one is a system command of the request channel.
#include <filesystem>
#include <span>
#include <string>

#include "core/src/backup/encrypted.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {
namespace {

struct SaveEncryptedArgs {
  std::string path;
  std::string password;
  static constexpr auto describe() {
    return record("Args", field("path", &SaveEncryptedArgs::path), field("password", &SaveEncryptedArgs::password));
  }
};

struct PathArgs {
  std::string path;
  static constexpr auto describe() { return record("Args", field("path", &PathArgs::path)); }
};

// The plain copy that gets encrypted is made inside the data folder, the folder of the database
// in use.
json save_encrypted_backup(Ctx& ctx, SaveEncryptedArgs args) {
  const std::filesystem::path data_dir = ctx.db.path().parent_path();
  return backup::save_encrypted_backup(ctx.db, data_dir, args.path, args.password).string();
}

// Needs no database: only the file is read, so it answers without one too.
json is_encrypted_backup(PathArgs args) { return backup::is_encrypted_backup(args.path); }

constexpr Command kBackupCryptoCommands[] = {
    command<save_encrypted_backup>("save_encrypted_backup", OwnerOnly::yes),
    command_without_database<is_encrypted_backup>("is_encrypted_backup"),
};

}  // namespace

std::span<const Command> backup_crypto_commands() { return kBackupCryptoCommands; }

}  // namespace valmora::commands
