#include "core/src/db/migrations.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>

#include "core/src/db/schema/scripts.h"

namespace valmora::db {

namespace {

// applied_at defaults to the UTC time of the insert, with fractional seconds, so callers never
// bind it.
constexpr auto kCreateMigrationsTable = R"sql(
CREATE TABLE IF NOT EXISTS _migrations (
  version    INTEGER PRIMARY KEY NOT NULL,
  name       TEXT NOT NULL,
  checksum   TEXT NOT NULL,
  applied_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
)sql";

void ensure_migrations_table(Db& db) { db.exec_script(kCreateMigrationsTable); }

// An empty list answers 0, so a database with any applied version is then reported as newer than
// the program.
std::int64_t highest_version(const std::vector<Migration>& migrations) {
  std::int64_t highest = 0;
  for (const auto& m : migrations) highest = std::max(highest, m.version);
  return highest;
}

// Applies one migration in its own transaction with its `_migrations` row; throws on any failure,
// after which nothing of it remains.
void apply_one(Db& db, const Migration& m) {
  Transaction tx(db);
  db.exec_script(m.sql);
  std::uint64_t violations = 0;
  db.query("PRAGMA foreign_key_check", [&](const Row&) { ++violations; });
  if (violations != 0) throw foreign_key_error(m.version, violations);
  db.exec("INSERT INTO _migrations (version, name, checksum) VALUES (?1, ?2, ?3)", m.version, m.name,
          migration_checksum(m.sql));
  // PRAGMA takes no placeholder; the version is the program's own number.
  db.exec_script(fmt::format("PRAGMA user_version = {};", m.version));
  tx.commit();
}

}  // namespace

const std::vector<Migration>& all_migrations() {
  static const std::vector<Migration> kAll = {
      {"initial_schema", std::string(schema::kInitialSchema), 1, false},
      {"patrimony_snapshots", std::string(schema::kPatrimonySnapshots), 2, false},
      {"v1_1", std::string(schema::kV1_1), 3, true},
      {"v1_2", std::string(schema::kV1_2), 4, false},
      {"v1_3", std::string(schema::kV1_3), 5, false},
      {"v1_4", std::string(schema::kV1_4), 6, false},
      {"v1_5", std::string(schema::kV1_5), 7, false},
      {"v1_6", std::string(schema::kV1_6), 8, false},
      {"v1_7", std::string(schema::kV1_7), 9, true},
      {"v1_7_1", std::string(schema::kV1_7_1), 10, true},
      {"v1_8_1", std::string(schema::kV1_8_1), 11, false},
      {"v1_9", std::string(schema::kV1_9), 12, false},
      {"v1_9_1", std::string(schema::kV1_9_1), 13, false},
      {"v1_9_2", std::string(schema::kV1_9_2), 14, true},
  };
  return kAll;
}

// The table is ensured first so a fresh file answers 0 instead of failing; MAX over no rows is
// NULL, which query_int answers as nothing.
std::int64_t schema_version(Db& db) {
  ensure_migrations_table(db);
  return db.query_int("SELECT MAX(version) FROM _migrations").value_or(0);
}

void verify_applied_migrations(Db& db, const std::vector<Migration>& migrations) {
  ensure_migrations_table(db);
  const std::int64_t found = schema_version(db);
  const std::int64_t supported = highest_version(migrations);
  // For example, a file at version 15 against a program whose highest is 14 is refused before any
  // checksum is compared.
  if (found > supported) throw db_newer_than_app_error(found, supported);

  std::map<std::int64_t, const Migration*> by_version;
  for (const auto& m : migrations) by_version.emplace(m.version, &m);
  std::vector<std::pair<std::int64_t, std::string>> stored;
  db.query("SELECT version, checksum FROM _migrations ORDER BY version",
           [&](const Row& r) { stored.emplace_back(r.int64(0), r.text(1)); });
  for (const auto& [version, checksum] : stored) {
    const auto it = by_version.find(version);
    if (it == by_version.end()) continue;  // a version this program does not carry is accepted as it is
    // A script edited after it was applied changes its hash and stops the run before anything new
    // is applied.
    if (migration_checksum(it->second->sql) != checksum) throw migration_checksum_error(version);
  }
}

std::vector<Migration> pending_migrations(Db& db, const std::vector<Migration>& migrations) {
  const std::int64_t current = schema_version(db);
  std::vector<Migration> pending;
  // Only versions above the current maximum are taken: with 12 applied, 13 and 14 run, and a gap
  // below 12 is never filled.
  for (const auto& m : migrations)
    if (m.version > current) pending.push_back(m);
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Migration& a, const Migration& b) { return a.version < b.version; });
  return pending;
}

MigrationRun run_migrations(Db& db, const std::vector<Migration>& migrations) {
  verify_applied_migrations(db, migrations);
  MigrationRun run;
  run.version_before = schema_version(db);
  for (const auto& m : pending_migrations(db, migrations)) {
    // Outside any transaction: SQLite ignores this pragma inside one.
    if (m.foreign_keys_off) db.exec_script("PRAGMA foreign_keys = OFF;");
    // The failure is held so foreign keys are turned back on before it is rethrown.
    std::exception_ptr failure;
    try {
      apply_one(db, m);
    } catch (...) {
      failure = std::current_exception();
    }
    // Foreign keys come back on whatever happened; a failure here is the one reported.
    if (m.foreign_keys_off) db.exec_script("PRAGMA foreign_keys = ON;");
    if (failure) std::rethrow_exception(failure);
    run.applied.push_back(m.version);
  }
  run.version_after = schema_version(db);
  return run;
}

std::string migration_checksum(std::string_view sql) {
  std::string text;
  text.reserve(sql.size());
  for (std::size_t i = 0; i < sql.size(); ++i) {
    // A CRLF pair counts as a lone LF, so "a\r\nb" hashes like "a\nb" and a script checked out
    // with either line ending keeps its checksum; a \r not followed by \n is kept.
    if (sql[i] == '\r' && i + 1 < sql.size() && sql[i + 1] == '\n') continue;
    text.push_back(sql[i]);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw integrity_error("não foi possível calcular o checksum da migration");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  // Each digest byte becomes two lowercase hex digits, high nibble first: 0xa5 gives "a5", and
  // SHA-256's 32 bytes give 64 characters.
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  return hex;
}

namespace {

struct RecordStatements {
  const char* set_active;
  const char* remove;
};

// Fixed statements per table: the table name is never taken from outside.
RecordStatements statements_for(RecordTable table) {
  // No default case: a value outside the three tables falls through to the throw below.
  switch (table) {
    case RecordTable::Assets:
      return {"UPDATE assets SET active = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
              "WHERE id = ?2 AND family_id = ?3",
              "DELETE FROM assets WHERE id = ?1 AND family_id = ?2"};
    case RecordTable::Investments:
      return {"UPDATE investments SET active = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
              "WHERE id = ?2 AND family_id = ?3",
              "DELETE FROM investments WHERE id = ?1 AND family_id = ?2"};
    case RecordTable::Liabilities:
      return {"UPDATE liabilities SET active = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') "
              "WHERE id = ?2 AND family_id = ?3",
              "DELETE FROM liabilities WHERE id = ?1 AND family_id = ?2"};
  }
  throw invalid_input("tabela desconhecida");
}

}  // namespace

bool set_record_active(Db& db, RecordTable table, std::string_view family_id, std::string_view id, bool active) {
  const auto sql = statements_for(table).set_active;
  // True only when exactly one row changed; the id must also belong to family_id, so another
  // family's record or a missing id answers false. Here active binds ?1, id ?2 and family_id ?3.
  return db.exec(sql, static_cast<std::int64_t>(active ? 1 : 0), id, family_id) == 1;
}

bool delete_record(Db& db, RecordTable table, std::string_view family_id, std::string_view id) {
  const auto sql = statements_for(table).remove;
  // In the delete statement the order is id ?1, family_id ?2; a foreign key still pointing at the
  // row makes exec throw.
  return db.exec(sql, id, family_id) == 1;
}

bool is_foreign_key_error(const AppError& error) {
  // The low byte of the extended code is SQLITE_CONSTRAINT for every constraint kind, so the
  // message text is what separates a foreign key failure from, say, NOT NULL.
  return error.kind() == ErrorKind::DbError && (error.sqlite_code() & 0xff) == SQLITE_CONSTRAINT &&
         error.message().find("FOREIGN KEY") != std::string::npos;
}

}  // namespace valmora::db
