// A restored backup made by a build without the speed structures gets them during the restore,
// keeps its schema version, and the live database's structures do not survive into it half-made.
#include <gtest/gtest.h>

#include <string>

#include "core/src/backup/restore.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/db/test_support.h"

namespace valmora::backup {
namespace {

namespace fs = std::filesystem;

TEST(RestoreSpeedStructures, AnOldBackupGetsThemAndKeepsItsVersion) {
  // The backup: a database at version 12 made before the speed structures existed, with one entry.
  db::TempDb old = db::make_temp_db();
  old.db.exec_script(R"sql(
INSERT INTO users (id, name) VALUES ('u1', 'Ana');
INSERT INTO families (id, name) VALUES ('f1', 'Família');
INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date)
VALUES ('a1', 'f1', 'Conta', 'checking', 0, '2025-01-01');
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id)
VALUES ('t1', 'f1', 'expense', 'Padaria Pão Quente', 1000, '2025-02-01', 'a1');
)sql");
  ASSERT_FALSE(db::has_entry_search(old.db));
  db::TempDir files;
  const fs::path source = files.file("antigo.db");
  old.db.exec("VACUUM INTO ?1", source.string());

  // The live database already has them (this build opened it).
  db::TempDb live = db::make_temp_db();
  db::apply_speed_script(live.db);

  const RestoreResult result =
      restore_database_from_file(live.db, live.dir.path(), live.dir.path() / "valmora.db", source);
  EXPECT_TRUE(result.applied_migrations.empty());
  EXPECT_TRUE(db::has_entry_search(live.db));
  EXPECT_EQ(live.db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_tx_account_sums'"), 1);
  EXPECT_EQ(live.db.query_int("PRAGMA user_version"), db::kSchemaVersion);
  EXPECT_EQ(live.db.query_int("SELECT MAX(version) FROM _migrations"), db::kSchemaVersion);
  // The restored entry is in the filled index.
  EXPECT_EQ(live.db.query_int("SELECT COUNT(*) FROM transactions_search WHERE transactions_search MATCH '\"pão q\"'"),
            1);
}

TEST(RestoreSpeedStructures, ABackupMadeWithThemRestoresWithThemCurrent) {
  db::TempDb made_here = db::make_temp_db();
  db::apply_speed_script(made_here.db);
  made_here.db.exec_script(R"sql(
INSERT INTO users (id, name) VALUES ('u1', 'Ana');
INSERT INTO families (id, name) VALUES ('f1', 'Família');
INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date)
VALUES ('a1', 'f1', 'Conta', 'checking', 0, '2025-01-01');
INSERT INTO transactions (id, family_id, type, description, amount, date, account_id)
VALUES ('t1', 'f1', 'expense', 'Livraria Central', 1000, '2025-02-01', 'a1');
)sql");
  db::TempDir files;
  const fs::path source = files.file("daqui.db");
  made_here.db.exec("VACUUM INTO ?1", source.string());

  db::TempDb live = db::make_temp_db();
  db::apply_speed_script(live.db);
  restore_database_from_file(live.db, live.dir.path(), live.dir.path() / "valmora.db", source);
  EXPECT_TRUE(db::has_entry_search(live.db));
  // Written after the backup's last open, the entry is indexed by the restore's own opening.
  EXPECT_EQ(live.db.query_int("SELECT COUNT(*) FROM transactions_search WHERE transactions_search MATCH "
                              "'\"livraria\"'"),
            1);
  EXPECT_EQ(live.db.query_int("SELECT last_rowid FROM transactions_search_mark"),
            live.db.query_int("SELECT MAX(rowid) FROM transactions"));
}

}  // namespace
}  // namespace valmora::backup
