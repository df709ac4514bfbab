// The encrypted-backup commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace fs = std::filesystem;

ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BackupCryptoCommands : public ::testing::Test {
 protected:
  // The data folder is the one holding the database file. save_encrypted_backup makes its plain
  // copy there.
  fs::path data_dir() { return app_.db().path().parent_path(); }

  // A folder apart from the data folder, so listing it shows only what the save wrote.
  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};
};

TEST_F(BackupCryptoCommands, SaveChecksThePasswordAndAnswersThePath) {
  const fs::path target = dir_.file("backup.vmcrypt");
  // A seven-character password is refused, and no file is written.
  EXPECT_EQ(app_.invoke_error("save_encrypted_backup", {{"path", target.string()}, {"password", "1234567"}}),
            invalid("a senha precisa ter pelo menos 8 caracteres"));
  EXPECT_FALSE(fs::exists(target));

  // Sent as raw text, so the non-ASCII password goes through the full argument parsing; it is
  // accepted.
  const auto reply =
      app_.invoke_text("save_encrypted_backup", json{{"path", target.string()}, {"password", "çãéíóúâê"}}.dump());
  EXPECT_TRUE(reply.ok);
  // The reply is the target path as a JSON string.
  EXPECT_EQ(reply.json, json(target.string()).dump());
  // The file starts with the six bytes VMENC1, which is_encrypted_backup checks for.
  EXPECT_EQ(read(target).substr(0, 6), "VMENC1");
  // No file ending in .claro is left anywhere under the data folder.
  for (const auto& e : fs::recursive_directory_iterator(data_dir())) {
    EXPECT_NE(e.path().extension(), ".claro") << e.path();
  }
  // The target is the only entry in dir_.
  for (const auto& e : fs::directory_iterator(dir_.path())) EXPECT_EQ(e.path(), target);

  // A missing password is reported as an argument error naming the field.
  EXPECT_EQ(app_.invoke_error("save_encrypted_backup", {{"path", target.string()}}),
            invalid("argumentos inválidos: falta o campo `password`"));
}

TEST_F(BackupCryptoCommands, SaveIsForTheOwnerOnly) {
  // A family-mode setup with a second member, who then logs in with a temporary password. The
  // owner's own password is set before logging out.
  const auto family =
      app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  const auto bia = app_.invoke("add_family_member", {{"name", "Bia"}})["members"].back()["userId"];
  app_.invoke("reset_member_password", {{"userId", bia}, {"temporary", "temp1"}});
  app_.invoke("set_own_password", {{"newPassword", "senha-da-ana"}});
  app_.invoke("logout");
  app_.invoke("login", {{"userId", bia}, {"password", "temp1"}});

  const fs::path target = dir_.file("backup.vmcrypt");
  // Even with a too-short password, the refusal is for not being the owner, so the owner check
  // comes first.
  EXPECT_EQ(app_.invoke_error("save_encrypted_backup", {{"path", target.string()}, {"password", "curta"}}),
            invalid("só o dono da família pode fazer isso"));
  EXPECT_FALSE(fs::exists(target));
  // Anyone may ask whether a file is an encrypted backup.
  EXPECT_EQ(app_.invoke("is_encrypted_backup", {{"path", app_.db().path().string()}}), false);
}

TEST_F(BackupCryptoCommands, IsEncryptedBackupReadsTheMagic) {
  const fs::path file = dir_.file("arquivo");
  // A file holding exactly the six magic bytes and nothing more is recognised.
  std::ofstream(file, std::ios::binary) << "VMENC1";
  EXPECT_EQ(app_.invoke_text("is_encrypted_backup", json{{"path", file.string()}}.dump()).json, "true");
  // Opening the stream again truncates the file, so it now holds five bytes and is not recognised.
  std::ofstream(file, std::ios::binary) << "VMENC";
  EXPECT_EQ(app_.invoke("is_encrypted_backup", {{"path", file.string()}}), false);

  // A missing file is an IO_ERROR, not a false.
  const auto error = app_.invoke_error("is_encrypted_backup", {{"path", dir_.file("nao-existe").string()}});
  EXPECT_EQ(error.code, "IO_ERROR");
  EXPECT_EQ(error.message, "erro de arquivo: arquivo ou pasta não encontrado");
}

}  // namespace
}  // namespace valmora::commands
