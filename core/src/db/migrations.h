#pragma once
// The schema migrations of the database and the runner that applies them, plus the two generic
// statements shared by several domains (archive/reactivate and delete of a record).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/error/app_error.h"

namespace valmora::db {

// One schema migration carried by the program. Released scripts are frozen: their checksum is
// stored in `_migrations` and any later edit makes every database that applied them refuse to open.
struct Migration {
  std::string name;               // as stored in `_migrations` ("initial_schema")
  std::string sql;                // the whole script, executed as one batch
  std::int64_t version = 0;       // 1.., unique
  bool foreign_keys_off = false;  // runs between "PRAGMA foreign_keys = OFF;" and "... = ON;"
};

// What run_migrations did: the versions it applied (ascending) and the schema versions around it.
struct MigrationRun {
  std::vector<std::int64_t> applied;
  std::int64_t version_before = 0;
  std::int64_t version_after = 0;
};

// The highest schema version this program knows.
inline constexpr std::int64_t kSchemaVersion = 14;

// The program's fourteen migrations, in version order.
const std::vector<Migration>& all_migrations();

// Creates `_migrations` when missing and answers MAX(version), 0 when empty.
std::int64_t schema_version(Db& db);

// Throws AppError(DbNewerThanApp) when the database is above the highest version of `migrations`,
// AppError(MigrationChecksum) when an applied migration's stored checksum differs from the program's.
// Changes nothing but creating an empty `_migrations`.
void verify_applied_migrations(Db& db, const std::vector<Migration>& migrations = all_migrations());

// The migrations above the schema version, ascending.
std::vector<Migration> pending_migrations(Db& db, const std::vector<Migration>& migrations = all_migrations());

// Verifies, then applies every pending migration, each in its own transaction together with its
// `_migrations` row. Throws the first error: a failed migration is rolled back entirely, the ones
// before it stay applied, and foreign keys are on again afterwards. A migration that leaves dangling
// references throws AppError(ForeignKey).
MigrationRun run_migrations(Db& db, const std::vector<Migration>& migrations = all_migrations());

// Lower-case hex SHA-256 of the script with every CRLF turned into LF.
std::string migration_checksum(std::string_view sql);

// The tables whose records may be archived/reactivated or deleted by the generic statements.
// A closed set mapped to fixed SQL: a table name never comes from outside.
enum class RecordTable { Assets, Investments, Liabilities };

// Sets `active` (and `updated_at`) of the record `id` of `family_id`; true when exactly one row
// matched (an unchanged flag counts), false when the record is not the family's.
[[nodiscard]] bool set_record_active(Db& db, RecordTable table, std::string_view family_id, std::string_view id,
                                     bool active);

// Deletes the record `id` of `family_id`; true when exactly one row was deleted. A delete refused by
// a reference throws the database's error (see is_foreign_key_error).
[[nodiscard]] bool delete_record(Db& db, RecordTable table, std::string_view family_id, std::string_view id);

// True for a DbError that is SQLite's "FOREIGN KEY constraint failed"; false for anything else,
// other constraint failures included.
bool is_foreign_key_error(const AppError& error);

}  // namespace valmora::db
