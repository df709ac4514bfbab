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
                      "('idx_tx_account_sums', 'idx_tx_destination_sums', 'idx_tx_family_status_date', "
                      "'idx_tx_recurring_dates')"),
            4);
  EXPECT_EQ(count(db, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(schema_version(db), kSchemaVersion);
  EXPECT_EQ(applied_migrations(db), migrations_before);
  EXPECT_NO_THROW(verify_applied_migrations(db));
  EXPECT_TRUE(pending_migrations(db).empty());
  EXPECT_EQ(count(db, "PRAGMA cache_size"), -32768);

  // A rule's realised dates come from the partial index alone.
  std::string plan;
  db.query("EXPLAIN QUERY PLAN SELECT COALESCE(recurring_date, date) FROM transactions WHERE recurring_id = ?1",
           [&](const Row& r) { plan += r.text(3) + "\n"; }, "regra");
  EXPECT_NE(plan.find("COVERING INDEX idx_tx_recurring_dates (recurring_id=?)"), std::string::npos) << plan;

  // The history of one table is read newest first along its index, without sorting it.
  plan.clear();
  db.query("EXPLAIN QUERY PLAN SELECT id, payload FROM audit_log WHERE entity = ?1 AND id <= ?2 ORDER BY id DESC LIMIT 50",
           [&](const Row& r) { plan += r.text(3) + "\n"; }, "tags", 100);
  EXPECT_NE(plan.find("USING INDEX idx_audit_entity_recent (entity=? AND id<?)"), std::string::npos) << plan;
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;

  // A tag's links are counted from the index by tag alone.
  plan.clear();
  db.query("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM transaction_tags WHERE tag_id = ?1",
           [&](const Row& r) { plan += r.text(3) + "\n"; }, "tag");
  EXPECT_NE(plan.find("COVERING INDEX idx_transaction_tags_tag (tag_id=?)"), std::string::npos) << plan;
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

TEST(SpeedScript, AccountSumIndexesGainTheDate) {
  // A database opened by a build whose sum indexes had no date: they are made anew, and the sums
  // up to a date then read them alone.
  TempDb temp = make_temp_db();
  Db& db = temp.db;
  db.exec("CREATE INDEX idx_tx_account_sums ON transactions (account_id, status, type, amount)");
  db.exec("CREATE INDEX idx_tx_destination_sums ON transactions (destination_account_id, status, type, amount)");

  apply_speed_script(db);

  for (const char* index : {"idx_tx_account_sums", "idx_tx_destination_sums"}) {
    std::string columns;
    db.query("SELECT name FROM pragma_index_info(?1) ORDER BY seqno", [&](const Row& r) { columns += r.text(0) + " "; },
             index);
    EXPECT_EQ(columns.substr(columns.find(' ') + 1), "status type date amount ") << index;
  }
  std::string plan;
  db.query(
      "EXPLAIN QUERY PLAN SELECT (SELECT SUM(amount) FROM transactions WHERE account_id = ?1 AND status = 'confirmed' "
      "AND type IN ('income', 'redemption') AND date <= ?2), (SELECT SUM(amount) FROM transactions "
      "WHERE destination_account_id = ?1 AND status = 'confirmed' AND type = 'transfer' AND date <= ?2)",
      [&](const Row& r) { plan += r.text(3) + "\n"; }, "conta", "2024-12-31");
  EXPECT_NE(plan.find("COVERING INDEX idx_tx_account_sums (account_id=? AND status=? AND type=? AND date<?)"),
            std::string::npos)
      << plan;
  EXPECT_NE(plan.find("COVERING INDEX idx_tx_destination_sums (destination_account_id=? AND status=? AND type=? "
                      "AND date<?)"),
            std::string::npos)
      << plan;
  EXPECT_EQ(count(db, "PRAGMA user_version"), kSchemaVersion);
}

TEST(SpeedScript, PeriodIndexGainsTheCategoryAndTheId) {
  // A database opened by a build whose period index ended at the amount: it is made anew with
  // each entry's category and id, and the reports' read of a period's entries then needs the
  // entry rows only for a member's filter.
  TempDb temp = make_temp_db();
  Db& db = temp.db;
  db.exec("CREATE INDEX idx_tx_family_status_date ON transactions (family_id, status, date, type, amount)");

  apply_speed_script(db);

  std::string columns;
  db.query("SELECT name FROM pragma_index_info('idx_tx_family_status_date') ORDER BY seqno",
           [&](const Row& r) { columns += r.text(0) + " "; });
  EXPECT_EQ(columns, "family_id status date type amount category_id id ");
  std::string plan;
  db.query("EXPLAIN QUERY PLAN SELECT type, date, amount, category_id, rowid, id FROM transactions "
           "WHERE family_id = ?1 AND status = 'confirmed' AND type IN ('income', 'expense') AND date BETWEEN ?2 AND ?3",
           [&](const Row& r) { plan += r.text(3) + "\n"; }, "familia", "2024-01-01", "2024-12-31");
  EXPECT_NE(plan.find("COVERING INDEX idx_tx_family_status_date (family_id=? AND status=? AND date>? AND date<?)"),
            std::string::npos)
      << plan;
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
