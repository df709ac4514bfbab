#include "core/src/db/speed_script.h"

#include <gtest/gtest.h>

#include <string>

#include "core/src/db/migrations.h"
#include "core/src/db/test_support.h"

namespace valmora::db {
namespace {

std::string schema_dump(Db& db) {
  std::string dump;
  db.query("SELECT type || ' ' || name || ': ' || COALESCE(sql, '') FROM sqlite_master ORDER BY type, name",
           [&](const Row& r) { dump += r.text(0) + "\n"; });
  return dump;
}

std::string applied_migrations(Db& db) {
  std::string out;
  db.query("SELECT version || ' ' || name || ' ' || checksum FROM _migrations ORDER BY version",
           [&](const Row& r) { out += r.text(0) + "\n"; });
  return out;
}

std::int64_t count(Db& db, std::string_view sql) { return db.query_int(sql).value_or(-1); }

TEST(SpeedScript, AddsItsStructuresAndLeavesTheSchemaVersionAlone) {
  TempDb temp = make_temp_db();
  Db& db = temp.db;
  const std::string migrations_before = applied_migrations(db);
  EXPECT_FALSE(has_entry_search(db));

  apply_speed_script(db);

  EXPECT_TRUE(has_entry_search(db));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                      "('idx_tx_account_sums', 'idx_tx_destination_sums', 'idx_tx_family_status_date')"),
            3);
  EXPECT_EQ(count(db, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(schema_version(db), kSchemaVersion);
  EXPECT_EQ(applied_migrations(db), migrations_before);
  EXPECT_NO_THROW(verify_applied_migrations(db));
  EXPECT_TRUE(pending_migrations(db).empty());
  EXPECT_EQ(count(db, "PRAGMA cache_size"), -32768);
}

TEST(SpeedScript, RunsAtEveryOpenWithoutChangingAnything) {
  TempDb temp = make_temp_db();
  apply_speed_script(temp.db);
  const std::string schema = schema_dump(temp.db);
  const auto path = temp.db.path();
  temp.db = Db::open(":memory:");

  Db again = Db::open(path);
  run_migrations(again);
  apply_speed_script(again);
  EXPECT_EQ(schema_dump(again), schema);
  EXPECT_EQ(count(again, "PRAGMA user_version"), kSchemaVersion);
}

TEST(SpeedScript, FailureLeavesNothingHalfMade) {
  // A database that is not at the program's schema (no entries table) refuses the script as a
  // whole: none of its structures stays behind.
  TempDb temp = make_temp_db(0);
  EXPECT_THROW(apply_speed_script(temp.db), AppError);
  EXPECT_EQ(count(temp.db, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE '%search%' OR name LIKE 'idx_tx_%'"),
            0);
  EXPECT_FALSE(temp.db.in_transaction());
}

}  // namespace
}  // namespace valmora::db
