// The opening of a database made before the speed structures existed: start-up adds them after
// the migrations, and the schema version stays where the migrations left it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/db/test_support.h"
#include "src/app/startup.h"

namespace valmora::app {
namespace {

TEST(StartupSpeedStructures, AnOldDatabaseGetsThemAtItsFirstOpen) {
  db::TempDir app_data;
  {
    // A database at the program's schema version, made without the speed structures.
    db::Db old = db::Db::open(app_data.file("valmora.db"));
    db::run_migrations(old);
    ASSERT_FALSE(db::has_entry_search(old));
  }

  auto state = setup_app(app_data.path());
  ASSERT_FALSE(state->startup_error.has_value()) << state->startup_error->message;
  ASSERT_EQ(state->db_path, app_data.file("valmora.db"));
  EXPECT_TRUE(state->applied_migrations.empty());
  auto locked = lock_database(state->db);
  ASSERT_TRUE(static_cast<bool>(locked));
  EXPECT_TRUE(db::has_entry_search(locked.db()));
  EXPECT_EQ(locked.db().query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_tx_account_sums'"), 1);
  EXPECT_EQ(locked.db().query_int("PRAGMA user_version"), db::kSchemaVersion);
  EXPECT_EQ(locked.db().query_int("SELECT COUNT(*) FROM _migrations"), db::kSchemaVersion);
}

}  // namespace
}  // namespace valmora::app
