#include "core/src/db/migrations.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"

namespace valmora::db {
namespace {

using Versions = std::vector<std::int64_t>;

// The whole schema as text, to compare before and after a refused run.
std::string schema_dump(Db& db) {
  // Ordering by type then name lets two dumps be compared as plain strings. COALESCE is needed
  // because entries without SQL text, such as automatic indexes, would otherwise turn the whole
  // concatenation NULL.
  std::string dump;
  db.query("SELECT type || ' ' || name || ': ' || COALESCE(sql, '') FROM sqlite_master ORDER BY type, name",
           [&](const Row& r) { dump += r.text(0) + "\n"; });
  return dump;
}

// Runs the action and returns the message of the AppError it throws, recording a failure when the
// kind differs. When nothing is thrown it records a failure and returns an empty string, so a
// caller that compares the message fails as well. Exceptions of other types propagate and fail the
// test.
std::string expect_error(ErrorKind kind, const std::function<void()>& action) {
  try {
    action();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), kind) << e.message();
    return e.message();
  }
  ADD_FAILURE() << "no error";
  return {};
}

TEST(MigrationList, FourteenInOrderWithTheirFlags) {
  struct Expected {
    const char* name;
    bool fk_off;
  };
  // Entry i holds the expected name and flag of version i+1. The true entries, versions 3, 9, 10
  // and 14, are the scripts that must run with foreign keys off.
  const Expected expected[] = {{"initial_schema", false}, {"patrimony_snapshots", false}, {"v1_1", true},
                               {"v1_2", false},           {"v1_3", false},               {"v1_4", false},
                               {"v1_5", false},           {"v1_6", false},               {"v1_7", true},
                               {"v1_7_1", true},          {"v1_8_1", false},             {"v1_9", false},
                               {"v1_9_1", false},         {"v1_9_2", true}};
  const auto& all = all_migrations();
  // This is an ASSERT so the loop stops before it indexes `expected` past its end when the list
  // changes size.
  ASSERT_EQ(all.size(), 14u);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Versions must be exactly 1..14 in list order, with no gaps.
    EXPECT_EQ(all[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(all[i].name, expected[i].name);
    EXPECT_EQ(all[i].foreign_keys_off, expected[i].fk_off) << all[i].name;
  }
  // The constant must agree with the last version in the list.
  EXPECT_EQ(kSchemaVersion, 14);
}

// Released scripts are frozen: every database that applied one stores this checksum and refuses to
// open when the program's text differs. A failure here means a released script was edited; add a new
// migration instead.
TEST(MigrationList, ScriptsAreFrozen) {
  // Entry i is the checksum of the migration at position i, which is version i+1.
  const char* const pinned[] = {
      "4f44e3bcb2144b04e0ac2c9a9663ac7541594113a306f8128ee3baf56cf118ed",  // 1
      "78a1b2c58ab7e7c258e62910c3b85580dfb929abe9771d27520c95b2dea58c21",  // 2
      "bfcf5ca04ab3879209f31f0409321f9157a7d6438974c6c6107db7835376eb3c",  // 3
      "79050393267efef068365a9d3d528fbd5dd91f612e40fdc9329b7cff4403e331",  // 4
      "446451e39df99ac7adc6a503178b7d68eb57b53a8eaf8f5d2226f829df071eab",  // 5
      "1443895d2673a10cd1c8faf74b62e668fe1de682225366bfcc60e1cb38b72058",  // 6
      "e72ce0e15343df33025b2230e7ff5984e8bf2709b24605f363af5121be8a1bba",  // 7
      "34ec8a96f3f4214f8ee461b34f4a8898cacf710a4c86e8873af642cec0cdf0c2",  // 8
      "2f670f32059ee8781d54b69f7dbb519af47c56e834bcf76415ab35e35144fee3",  // 9
      "a8dce7898628edaffa053f9f54f952ff603d1220c59abd4c44a4be268f1d0516",  // 10
      "0cd576b18c92c2fb1ceb7a573ee64fe8de51e8619928bac8e651ffc2f12a2788",  // 11
      "ac24fd1837ec9f213dc89ceb48d3c74f198ee98e0da812c71d3603dc5291ed52",  // 12
      "be0514672c7355ecfcb7447b6fef2cb6a4a4def396f83d0a8f437ee6ae422247",  // 13
      "47c451dea269145210b6f87925735b39aaa87318d300d4c027be87770ad00e2c",  // 14
  };
  const auto& all = all_migrations();
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(migration_checksum(all[i].sql), pinned[i]) << "migration " << all[i].version << " changed";
}

TEST(MigrationChecksum, LowerCaseSha256WithCrlfAsLf) {
  EXPECT_EQ(migration_checksum(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(migration_checksum("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Each script is rebuilt with every LF preceded by CR. The checksum must not change, so a script
  // saved with Windows line endings still matches the stored value.
  for (const auto& m : all_migrations()) {
    const std::string sum = migration_checksum(m.sql);
    EXPECT_TRUE(std::regex_match(sum, std::regex("[0-9a-f]{64}"))) << sum;
    std::string crlf;
    for (char c : m.sql) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    EXPECT_EQ(migration_checksum(crlf), sum) << m.name;
  }
  // Only the CR LF pair is normalized.
  EXPECT_EQ(migration_checksum("a\r\nb"), migration_checksum("a\nb"));
  EXPECT_NE(migration_checksum("a\rb"), migration_checksum("ab"));      // a lone CR counts
  EXPECT_NE(migration_checksum("a\n\rb"), migration_checksum("a\nb"));  // LF CR is not a line end
  // Case is not folded: the checksum covers the text exactly as written, SQL keywords included.
  EXPECT_NE(migration_checksum("SELECT 1;"), migration_checksum("select 1;"));
}

TEST(MigrationRunner, NewFileGetsAllFourteen) {
  TempDir dir;
  Db db = Db::open(dir.file("valmora.db"));
  // Asking for the version of an empty file already creates `_migrations`, as the next line
  // checks, and answers 0.
  EXPECT_EQ(schema_version(db), 0);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = '_migrations'"), 1);
  EXPECT_EQ(pending_migrations(db).size(), 14u);

  const MigrationRun run = run_migrations(db);
  EXPECT_EQ(run.applied, (Versions{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(run.version_before, 0);
  EXPECT_EQ(run.version_after, 14);
  EXPECT_EQ(schema_version(db), 14);
  // user_version ends equal to the highest applied version.
  EXPECT_EQ(db.query_int("PRAGMA user_version"), 14);
  // After the run, foreign keys are back on and no transaction is left open.
  EXPECT_EQ(db.query_int("PRAGMA foreign_keys"), 1);
  EXPECT_FALSE(db.in_transaction());

  std::size_t i = 0;
  db.query("SELECT version, name, checksum, applied_at FROM _migrations ORDER BY version", [&](const Row& r) {
    const auto& m = all_migrations().at(i++);
    EXPECT_EQ(r.int64(0), m.version);
    EXPECT_EQ(r.text(1), m.name);
    EXPECT_EQ(r.text(2), migration_checksum(m.sql));
    // applied_at is UTC text with milliseconds, the same shape the schema's strftime defaults
    // produce.
    EXPECT_TRUE(std::regex_match(r.text(3), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"))) << r.text(3);
  });
  // Counts the rows read, so a missing or extra `_migrations` row fails here.
  EXPECT_EQ(i, 14u);

  // A second run verifies and applies nothing.
  const MigrationRun again = run_migrations(db);
  EXPECT_TRUE(again.applied.empty());
  EXPECT_EQ(again.version_before, 14);
  EXPECT_EQ(again.version_after, 14);
}

TEST(MigrationRunner, PendingAreTheHigherVersionsAscending) {
  TempDb t = make_temp_db(2);
  // The input order does not matter. On a database at version 2, a reversed list still yields
  // 3..14 ascending, both as pending and as applied.
  std::vector<Migration> shuffled(all_migrations().rbegin(), all_migrations().rend());
  Versions versions;
  for (const auto& m : pending_migrations(t.db, shuffled)) versions.push_back(m.version);
  EXPECT_EQ(versions, (Versions{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  const MigrationRun run = run_migrations(t.db, shuffled);
  EXPECT_EQ(run.version_before, 2);
  EXPECT_EQ(run.applied, (Versions{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST(MigrationRunner, NewerDatabaseIsRefusedUntouched) {
  Db db = open_migrated_temp_db();
  // A row for version 15, above everything the program knows, makes the database newer than the
  // app.
  db.exec("INSERT INTO _migrations (version, name, checksum) VALUES (15, 'v2_0', 'abc')");
  const std::string before = schema_dump(db);
  const auto message = expect_error(ErrorKind::DbNewerThanApp, [&] { run_migrations(db); });
  EXPECT_EQ(message,
            "o banco de dados (versão 15) foi criado por uma versão mais nova do aplicativo (suporta até 14). "
            "Atualize o aplicativo.");
  expect_error(ErrorKind::DbNewerThanApp, [&] { verify_applied_migrations(db); });
  EXPECT_EQ(schema_dump(db), before);
  // user_version still at 14 shows the refused run wrote nothing.
  EXPECT_EQ(db.query_int("PRAGMA user_version"), 14);
}

TEST(MigrationRunner, NewerThanAShortList) {
  TempDb t = make_temp_db(4);
  // The limit is the highest version of the list passed in, not kSchemaVersion: a database at 4 is
  // refused by a list ending at 3.
  const auto message = expect_error(ErrorKind::DbNewerThanApp, [&] { run_migrations(t.db, migrations_up_to(3)); });
  EXPECT_EQ(message,
            "o banco de dados (versão 4) foi criado por uma versão mais nova do aplicativo (suporta até 3). "
            "Atualize o aplicativo.");
  EXPECT_EQ(schema_version(t.db), 4);
}

TEST(MigrationRunner, TamperedChecksumIsRefused) {
  Db db = open_migrated_temp_db();
  // upper() changes only the letter case of the stored hex. The comparison is exact, so version 4
  // counts as altered.
  db.exec("UPDATE _migrations SET checksum = upper(checksum) WHERE version = 4");
  const std::string before = schema_dump(db);
  const auto message = expect_error(ErrorKind::MigrationChecksum, [&] { run_migrations(db); });
  EXPECT_EQ(message, "a migration 4 já aplicada foi alterada (checksum diferente). O banco não será modificado.");
  EXPECT_EQ(schema_dump(db), before);

  // Also on an older database with migrations pending: nothing is applied.
  TempDb old = make_temp_db(2);
  // Verification comes before anything is applied. Although versions 3..14 are pending, a bad
  // checksum on version 1 stops the run and the version stays 2.
  old.db.exec("UPDATE _migrations SET checksum = 'x' WHERE version = 1");
  expect_error(ErrorKind::MigrationChecksum, [&] { run_migrations(old.db); });
  EXPECT_EQ(schema_version(old.db), 2);
}

TEST(MigrationRunner, StoredVersionUnknownToTheProgramIsAccepted) {
  Db db = open_migrated_temp_db();
  std::vector<Migration> without_five;
  for (const auto& m : all_migrations())
    if (m.version != 5) without_five.push_back(m);
  // Version 5 is absent from the list passed below. A stored row the program does not know is not
  // compared, so its altered checksum passes.
  db.exec("UPDATE _migrations SET checksum = 'anything' WHERE version = 5");
  EXPECT_NO_THROW(verify_applied_migrations(db, without_five));
}

TEST(MigrationRunner, DanglingReferencesStopTheMigration) {
  TempDir dir;
  Db db = Db::open(dir.file("valmora.db"));
  // Versions 1 and 2 are real. Version 3 inserts members that point at a missing family and a
  // missing user. It runs with foreign keys off, so the statements themselves succeed and only the
  // check after them catches the dangling references.
  auto list = migrations_up_to(2);
  list.push_back({"orphans", R"sql(
INSERT INTO users (id, name) VALUES ('u1', 'Ana');
INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m1', 'missing-family', 'u1', 'owner');
INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m2', 'missing-family', 'missing-user', 'member');
)sql",
                  3, true});
  // Version 4 must never run, because the run stops at the first error.
  list.push_back({"never", "CREATE TABLE never_made (id TEXT) STRICT;", 4, false});

  const auto message = expect_error(ErrorKind::ForeignKey, [&] { run_migrations(db, list); });
  // There are three violations: m1 has a missing family, and m2 has both a missing family and a
  // missing user. User u1 exists, so m1's user reference holds.
  EXPECT_EQ(message, "a migration 3 deixaria registros órfãos (3 violações de chave estrangeira)");
  EXPECT_EQ(schema_version(db), 2);  // 1 and 2 stay applied
  // Zero users shows that all of version 3 was rolled back, including its valid insert of u1.
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM users"), 0);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'never_made'"), 0);
  EXPECT_EQ(db.query_int("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(db.query_int("PRAGMA user_version"), 2);
  EXPECT_FALSE(db.in_transaction());
}

TEST(MigrationRunner, FailingScriptLeavesEarlierMigrationsAndNoPartOfItself) {
  TempDir dir;
  Db db = Db::open(dir.file("valmora.db"));
  auto list = migrations_up_to(2);
  // The first statement succeeds and the second fails, so the table it creates shows whether the
  // whole migration was undone.
  list.push_back({"half", "CREATE TABLE half_made (id TEXT) STRICT; INSERT INTO nowhere VALUES (1);", 3, true});
  const auto message = expect_error(ErrorKind::DbError, [&] { run_migrations(db, list); });
  // DbError messages carry SQLite's own text after a fixed prefix.
  EXPECT_EQ(message, "erro do banco de dados: no such table: nowhere");
  EXPECT_EQ(schema_version(db), 2);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM sqlite_master WHERE name = 'half_made'"), 0);
  EXPECT_EQ(db.query_int("PRAGMA foreign_keys"), 1);

  // With foreign keys on, a dangling insert is refused by the statement itself.
  list.back() = {"direct", "INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m', 'f', 'u', 'owner');",
                 3, false};
  // This time foreign keys stay on, so the insert itself fails with a DbError rather than the
  // ForeignKey kind raised by the check after a migration.
  const auto fk = expect_error(ErrorKind::DbError, [&] { run_migrations(db, list); });
  EXPECT_EQ(fk, "erro do banco de dados: FOREIGN KEY constraint failed");
  EXPECT_EQ(schema_version(db), 2);

  // The next start runs it again once it is fixed.
  list.back() = {"fixed", "CREATE TABLE fixed (id TEXT) STRICT;", 3, false};
  // Version 3 was never recorded, so a corrected version 3 with a different name and script
  // applies on the next run.
  EXPECT_EQ(run_migrations(db, list).applied, (Versions{3}));
}

}  // namespace
}  // namespace valmora::db
