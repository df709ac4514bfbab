#include "core/src/db/db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/db/write_refusal.h"

namespace valmora::db {
namespace {

std::string pragma_text(Db& db, const char* sql) {
  return db.query_one(sql, [](const Row& r) { return r.text(0); }).value_or("");
}

TEST(DbOpen, NewFileHasTheConnectionSettings) {
  TempDir dir;
  const auto path = dir.file("valmora.db");
  Db db = Db::open(path);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(pragma_text(db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(db.query_int("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(db.query_int("PRAGMA synchronous"), 2);  // FULL
  EXPECT_EQ(db.query_int("PRAGMA busy_timeout"), 5000);
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(db.path(), path);
}

TEST(DbOpen, UnopenableFileIsDbError) {
  TempDir dir;
  try {
    Db::open(dir.file("no-such-folder") / "valmora.db");
    FAIL() << "opened a file in a missing folder";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DbError);
    EXPECT_EQ(e.message(), "erro do banco de dados: unable to open database file");
    EXPECT_EQ(e.sqlite_code() & 0xff, SQLITE_CANTOPEN);
  }
}

TEST(DbStatements, BindAndReadEveryType) {
  TempDir dir;
  Db db = Db::open(dir.file("t.db"));
  db.exec_script("CREATE TABLE t (i INTEGER, r REAL, s TEXT, b BLOB, n TEXT);");
  const Blob blob{0, 1, 2, 255};
  const std::optional<std::string> none;
  EXPECT_EQ(db.exec("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)", std::int64_t{-9007199254740993}, 2.5,
                    std::string_view("ação\0x", 6), blob, none),
            1);
  EXPECT_EQ(db.last_insert_rowid(), 1);
  const auto row = db.query_one("SELECT i, r, s, b, n FROM t", [](const Row& r) {
    EXPECT_EQ(r.column_count(), 5);
    EXPECT_TRUE(r.is_null(4));
    EXPECT_EQ(r.opt_text(4), std::nullopt);
    EXPECT_EQ(r.opt_int64(4), std::nullopt);
    EXPECT_EQ(r.text(4), "");
    EXPECT_EQ(r.int64(4), 0);
    return std::make_tuple(r.int64(0), r.real(1), r.text(2), r.blob(3));
  });
  ASSERT_TRUE(row);
  EXPECT_EQ(std::get<0>(*row), -9007199254740993);
  EXPECT_EQ(std::get<1>(*row), 2.5);
  EXPECT_EQ(std::get<2>(*row), std::string("ação\0x", 6));  // embedded NUL kept
  EXPECT_EQ(std::get<3>(*row), blob);
  // An empty text is "", not NULL.
  db.exec("INSERT INTO t (s) VALUES (?1)", std::string_view());
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM t WHERE s = ''"), 1);
  EXPECT_EQ(db.query_int("SELECT i FROM t WHERE s = 'nada'"), std::nullopt);
}

TEST(DbStatements, ValuesNeverBecomeSql) {
  TempDir dir;
  Db db = Db::open(dir.file("t.db"));
  db.exec_script("CREATE TABLE t (s TEXT);");
  const std::string hostile = "x'); DROP TABLE t; --";
  db.exec("INSERT INTO t (s) VALUES (?1)", hostile);
  EXPECT_EQ(db.query_one("SELECT s FROM t", [](const Row& r) { return r.text(0); }), hostile);
}

TEST(DbStatements, FailuresCarrySqliteMessageAndCode) {
  TempDir dir;
  Db db = Db::open(dir.file("t.db"));
  db.exec_script("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL);");
  struct Case {
    const char* sql;
    const char* message;
    int code;
  };
  const Case cases[] = {
      {"SELECT * FROM missing", "erro do banco de dados: no such table: missing", SQLITE_ERROR},
      {"INSERT INTO t (v) VALUES (NULL)", "erro do banco de dados: NOT NULL constraint failed: t.v",
       SQLITE_CONSTRAINT_NOTNULL},
  };
  for (const auto& c : cases) {
    try {
      db.exec(c.sql);
      ADD_FAILURE() << c.sql;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DbError) << c.sql;
      EXPECT_EQ(e.message(), c.message) << c.sql;
      EXPECT_EQ(e.sqlite_code(), c.code) << c.sql;
    }
  }
  // A prepared statement stays usable after a failed step.
  Stmt s(db, "INSERT INTO t (id, v) VALUES (?1, ?2)");
  s.bind_all(std::int64_t{1}, "a");
  EXPECT_EQ(s.run(), 1);
  s.reset();
  s.bind_all(std::int64_t{1}, "b");
  EXPECT_THROW(s.run(), AppError);
  s.reset();
  s.bind_all(std::int64_t{2}, "b");
  EXPECT_EQ(s.run(), 1);
  EXPECT_THROW(db.exec_script("CREATE TABLE t (x);"), AppError);

  // One statement per Stmt: a second one would be skipped silently, so it is refused.
  EXPECT_EQ(db.exec("DELETE FROM t WHERE id = 2; -- done\n  /* end */ ;"), 1);
  EXPECT_THROW(db.exec("DELETE FROM t; DROP TABLE t"), AppError);
  EXPECT_THROW(db.exec("  -- nothing"), AppError);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM t"), 1);
}

TEST(DbTransaction, CommitKeepsAndScopeExitByErrorRollsBack) {
  TempDir dir;
  Db db = Db::open(dir.file("t.db"));
  db.exec_script("CREATE TABLE t (v INTEGER);");
  {
    Transaction tx(db);
    EXPECT_TRUE(db.in_transaction());
    db.exec("INSERT INTO t VALUES (1)");
    tx.commit();
  }
  EXPECT_FALSE(db.in_transaction());
  try {
    Transaction tx(db);
    db.exec("INSERT INTO t VALUES (2)");
    throw std::runtime_error("interrompido");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(db.in_transaction());
  {
    Transaction tx(db);
    db.exec("INSERT INTO t VALUES (3)");
  }  // left without commit
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(db.query_int("SELECT group_concat(v) FROM t"), 1);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM t"), 1);
}

TEST(DbSavepoint, ReleaseKeepsAndScopeExitUndoesOnlyItsOwnWrites) {
  TempDir dir;
  Db db = Db::open(dir.file("t.db"));
  db.exec_script("CREATE TABLE t (v INTEGER);");
  {
    Transaction tx(db);
    db.exec("INSERT INTO t VALUES (1)");
    {
      Savepoint kept(db, "linha");
      db.exec("INSERT INTO t VALUES (2)");
      kept.release();
    }
    try {
      Savepoint undone(db, "linha");
      db.exec("INSERT INTO t VALUES (3)");
      throw std::runtime_error("recusado");
    } catch (const std::runtime_error&) {
    }
    {
      Savepoint undone(db, "linha");
      db.exec("INSERT INTO t VALUES (4)");
      undone.rollback();
      undone.release();  // already ended: nothing more happens
    }
    EXPECT_TRUE(db.in_transaction());  // the surrounding transaction goes on
    db.exec("INSERT INTO t VALUES (5)");
    tx.commit();
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(db.query_one("SELECT group_concat(v, ',') FROM (SELECT v FROM t ORDER BY v)",
                         [](const Row& r) { return r.text(0); }),
            "1,2,5");
}

TEST(DbTransaction, FailedCommitIsRolledBackAndReportsTheCommitError) {
  TempDir dir;
  Db db = Db::open(dir.file("t.db"));
  // A deferred foreign key is checked only at COMMIT, which then fails and leaves the transaction open.
  db.exec_script(
      "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
      "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);");
  Transaction tx(db);
  db.exec("INSERT INTO child VALUES (42)");
  try {
    tx.commit();
    FAIL() << "commit succeeded";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DbError);
    EXPECT_EQ(e.message(), "erro do banco de dados: FOREIGN KEY constraint failed");
    EXPECT_EQ(e.sqlite_code(), SQLITE_CONSTRAINT_FOREIGNKEY);
  }
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM child"), 0);
  // The connection is usable for the next transaction.
  Transaction next(db);
  db.exec("INSERT INTO parent VALUES (1)");
  next.commit();
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM parent"), 1);
}

// Two windows on one file: each transaction reads, then writes. A transaction that took its write
// lock only at its first write could not wait for the other window (its snapshot would be stale)
// and failed at once; every one of them must go through.
TEST(DbTransaction, TwoConnectionsWritingAtOnceAllSucceed) {
  TempDir dir;
  const auto path = dir.file("valmora.db");
  Db::open(path).exec_script("CREATE TABLE counter (n INTEGER NOT NULL); INSERT INTO counter VALUES (0);");
  constexpr int kEach = 300;
  std::atomic<int> failures{0};
  std::string first_failure;
  std::mutex failure_mutex;
  auto writer = [&] {
    Db db = Db::open(path);
    for (int i = 0; i < kEach; ++i) {
      try {
        Transaction tx(db);
        const auto n = db.query_int("SELECT n FROM counter").value_or(-1);
        db.exec("UPDATE counter SET n = ?1", n + 1);
        tx.commit();
      } catch (const AppError& e) {
        if (failures++ == 0) {
          const std::lock_guard lock(failure_mutex);
          first_failure = e.message();
        }
      }
    }
  };
  std::thread a(writer);
  std::thread b(writer);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0) << first_failure;
  EXPECT_EQ(Db::open(path).query_int("SELECT n FROM counter"), 2 * kEach);
}

// A write that still cannot get the lock once the wait is over is told in Portuguese.
TEST(DbTransaction, ALockHeldBeyondTheWaitIsDbLocked) {
  TempDir dir;
  const auto path = dir.file("valmora.db");
  Db holder = Db::open(path);
  holder.exec_script("CREATE TABLE t (v INTEGER);");
  Transaction held(holder);
  holder.exec("INSERT INTO t VALUES (1)");

  Db other = Db::open(path);
  ASSERT_EQ(sqlite3_busy_timeout(other.handle(), 20), SQLITE_OK);
  for (const auto& attempt : std::vector<std::function<void()>>{
           [&] { Transaction tx(other); },
           [&] { other.exec("INSERT INTO t VALUES (2)"); },
       }) {
    try {
      attempt();
      ADD_FAILURE() << "the write went through";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DbLocked);
      EXPECT_EQ(e.message(), "o banco de dados está ocupado por outra janela do Valmora; tente de novo em instantes");
    }
  }
  held.commit();
  other.exec("INSERT INTO t VALUES (2)");
  EXPECT_EQ(other.query_int("SELECT COUNT(*) FROM t"), 2);
}

// After the data folder moved, the connection refuses every write with the reason given, keeps
// reading, and still makes copies of the database.
TEST(DbConnection, RefusedWritesAnswerTheReasonAndCopiesStillWork) {
  TempDir dir;
  Db db = Db::open(dir.file("valmora.db"));
  db.exec_script("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);");
  refuse_writes(db, "reabra o Valmora para continuar usando a nova pasta");
  for (const auto& write : std::vector<std::function<void()>>{
           [&] { db.exec("INSERT INTO t VALUES (2)"); },
           [&] { db.exec_script("DELETE FROM t"); },
           [&] {
             Transaction tx(db);
             db.exec("UPDATE t SET v = 3");
             tx.commit();
           },
       }) {
    try {
      write();
      ADD_FAILURE() << "the write went through";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(e.message(), "reabra o Valmora para continuar usando a nova pasta");
    }
  }
  EXPECT_EQ(db.query_int("SELECT SUM(v) FROM t"), 1);
  {
    const CopyWhileWritesRefused copying(db);
    db.exec("VACUUM INTO ?1", dir.file("copia.db").string());
  }
  EXPECT_EQ(Db::open(dir.file("copia.db")).query_int("SELECT SUM(v) FROM t"), 1);
  EXPECT_THROW(db.exec("INSERT INTO t VALUES (2)"), AppError);
  // The refusal moves with the connection.
  Db moved = std::move(db);
  EXPECT_EQ(write_refusal(moved), "reabra o Valmora para continuar usando a nova pasta");
  // A connection closed takes its refusal with it.
  moved = Db::open(dir.file("outro.db"));
  EXPECT_FALSE(write_refusal(moved).has_value());
  moved.exec_script("CREATE TABLE t (v INTEGER);");
}

TEST(DbConnection, MoveKeepsTheConnection) {
  TempDir dir;
  Db a = Db::open(dir.file("a.db"));
  a.exec_script("CREATE TABLE t (v INTEGER);");
  Db b = std::move(a);
  EXPECT_EQ(a.handle(), nullptr);
  b.exec("INSERT INTO t VALUES (7)");
  Db c = Db::open(dir.file("c.db"));
  c = std::move(b);
  EXPECT_EQ(c.query_int("SELECT v FROM t"), 7);
}

TEST(DbStatementCache, ReusesIdleStatementsWithoutTheirValuesOrLocks) {
  TempDir dir;
  const auto path = dir.file("cache.db");
  Db db = Db::open(path);
  db.exec_script("CREATE TABLE t (k INTEGER, v TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');");
  const std::size_t before = db.cached_statements();
  constexpr auto kSelect = "SELECT v FROM t WHERE k >= ?1 ORDER BY k";
  const auto first_at = [&](std::int64_t k) {
    return db.query_one(kSelect, [](const Row& r) { return r.text(0); }, k).value_or("-");
  };
  // Used once, the statement is kept; used again, the kept one is taken and given back.
  EXPECT_EQ(first_at(2), "b");
  EXPECT_EQ(db.cached_statements(), before + 1);
  EXPECT_EQ(first_at(3), "c");
  EXPECT_EQ(db.cached_statements(), before + 1);

  // A text in use gets a second statement while the first one is still stepping.
  std::vector<std::string> pairs;
  db.query(kSelect, [&](const Row& outer) { pairs.push_back(outer.text(0) + first_at(3)); }, std::int64_t{1});
  EXPECT_EQ(pairs, (std::vector<std::string>{"ac", "bc", "cc"}));

  // A kept statement comes back without the previous values: an unbound placeholder is NULL.
  {
    Stmt unbound(db, kSelect);
    EXPECT_FALSE(unbound.step());  // k >= NULL matches nothing
  }

  // The statements kept after a query stopped at its first row hold no read: another connection
  // writes and checkpoints the whole log, which an open read would prevent.
  Db other = Db::open(path);
  other.exec("INSERT INTO t VALUES (4, 'd')");
  const int rc = sqlite3_wal_checkpoint_v2(other.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(first_at(4), "d");
}

TEST(DbStatementCache, FailedStatementsAndSchemaChangesLeaveTheCacheUsable) {
  TempDir dir;
  Db db = Db::open(dir.file("cache.db"));
  db.exec_script("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT NOT NULL);");
  constexpr auto kInsert = "INSERT INTO t (k, v) VALUES (?1, ?2)";
  db.exec(kInsert, std::int64_t{1}, "a");
  EXPECT_THROW(db.exec(kInsert, std::int64_t{1}, "again"), AppError);  // the key is taken
  db.exec(kInsert, std::int64_t{2}, "b");                              // the kept statement still runs
  // A column added after the statements were kept: they are prepared again on their own.
  db.exec_script("ALTER TABLE t ADD COLUMN w TEXT DEFAULT 'x';");
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM t WHERE w = 'x'"), 2);
  db.exec(kInsert, std::int64_t{3}, "c");
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM t"), 3);
  // Savepoints taken row after row reuse their statements too.
  Transaction tx(db);
  for (std::int64_t k = 10; k < 13; ++k) {
    Savepoint row(db, "row");
    db.exec(kInsert, k, "s");
    if (k == 11) row.rollback(); else row.release();
  }
  tx.commit();
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM t WHERE v = 's'"), 2);
}

TEST(TestSupport, TempDirIsRemovedWithItsFiles) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    EXPECT_TRUE(std::filesystem::is_directory(kept));
    Db db = Db::open(dir.file("x.db"));
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
  TempDb at2 = make_temp_db(2);
  EXPECT_EQ(at2.db.query_int("SELECT MAX(version) FROM _migrations"), 2);
  Db full = open_migrated_temp_db();
  EXPECT_EQ(full.query_int("SELECT MAX(version) FROM _migrations"), 14);
}

}  // namespace
}  // namespace valmora::db
