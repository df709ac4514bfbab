// The automatic-backup preference and the copy saved where the user chooses.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

class BackupSettingsCommands : public ::testing::Test {
 protected:
  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};
};

TEST_F(BackupSettingsCommands, AutoBackupStoresBothValues) {
  // set_auto_backup answers the whole preferences, and get_preferences must answer the same
  // object.
  const auto p = app_.invoke("set_auto_backup", {{"enabled", false}, {"keep", 3}});
  EXPECT_FALSE(p["autoBackup"].get<bool>());
  EXPECT_EQ(p["autoBackupKeep"], 3);
  EXPECT_EQ(app_.invoke("get_preferences"), p);
}

TEST_F(BackupSettingsCommands, AutoBackupKeepOutsideTheRangeIsRefused) {
  // One value just outside each end of the range 1 to 100.
  for (int keep : {0, 101}) {
    EXPECT_EQ(app_.invoke_error("set_auto_backup", {{"enabled", true}, {"keep", keep}}),
              (ApiError{"INVALID_INPUT", "guarde de 1 a 100 backups automáticos"}))
        << keep;
  }
  // A refused value leaves keep at the 10 that a fresh database starts with.
  EXPECT_EQ(app_.invoke("get_preferences")["autoBackupKeep"], 10);
}

TEST_F(BackupSettingsCommands, SaveCopyAnswersThePathWritten) {
  const auto target = dir_.file("copia.db");
  // The reply is the path that was given.
  EXPECT_EQ(app_.invoke("save_backup_copy", {{"path", target.string()}}), target.string());
  EXPECT_TRUE(std::filesystem::exists(target));
  // No copia.parcial is left beside the target once the copy is in place.
  EXPECT_FALSE(std::filesystem::exists(dir_.file("copia.parcial")));
}

TEST_F(BackupSettingsCommands, SaveCopyRefusesTheDatabaseInUse) {
  const auto live = app_.db().path().string();
  // The path of the live database is refused as INVALID_INPUT.
  EXPECT_EQ(app_.invoke_error("save_backup_copy", {{"path", live}}),
            (ApiError{"INVALID_INPUT", "esse é o próprio banco em uso; escolha um arquivo de backup"}));
}

// Only an absolute path outside the program's own files: a copy moved over the lock file or the
// pointer file would break the next start.
TEST_F(BackupSettingsCommands, SaveCopyRefusesRelativePathsAndTheProgramsOwnFiles) {
  const auto data_dir = app_.db().path().parent_path();
  // A relative path is refused as invalid.
  EXPECT_EQ(app_.invoke_error("save_backup_copy", {{"path", "copia.db"}}),
            (ApiError{"INVALID_INPUT", "caminho do backup inválido"}));
  // These names, when placed in the data folder, are each refused.
  for (const char* own : {"valmora.lock", "pasta-dos-dados.txt", "restaurando.tmp.db"}) {
    EXPECT_EQ(app_.invoke_error("save_backup_copy", {{"path", (data_dir / own).string()}}),
              (ApiError{"INVALID_INPUT", "esse arquivo faz parte dos dados do Valmora; escolha outro lugar para o backup"}))
        << own;
    // A refusal creates nothing at those names.
    EXPECT_FALSE(std::filesystem::exists(data_dir / own)) << own;
  }
}

}  // namespace
}  // namespace valmora::commands
