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

// Needs no database: only the file is read, before the database lock is taken, and it answers
// without a database too.
bool read_magic(const PathArgs& args) { return backup::is_encrypted_backup(args.path); }
json is_encrypted_backup(Ctx&, PathArgs, const bool& encrypted) { return encrypted; }
json is_encrypted_backup_without_database(PathArgs args) { return read_magic(args); }

constexpr Command is_encrypted_backup_row() {
  Command row = command_reading_file<read_magic, is_encrypted_backup>("is_encrypted_backup");
  row.run_without_database = &run_handler_without_database<is_encrypted_backup_without_database>;
  return row;
}

constexpr Command kBackupCryptoCommands[] = {
    command<save_encrypted_backup>("save_encrypted_backup", OwnerOnly::yes),
    is_encrypted_backup_row(),
};

}  // namespace

std::span<const Command> backup_crypto_commands() { return kBackupCryptoCommands; }

}  // namespace valmora::commands
