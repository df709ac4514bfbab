#pragma once
// Helpers for tests of every module that needs a real database file: a temporary folder removed
// with its contents, and fresh databases migrated to the latest (or a chosen) schema version.
// Not used by the program itself.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/db/migrations.h"

namespace valmora::db {

// A new, empty folder under the system's temporary folder, removed with everything in it when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder (nothing is created).
  std::filesystem::path file(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A database file "valmora.db" in a temporary folder together with its folder. Declared so that
// the connection closes before the folder is removed.
struct TempDb {
  TempDir dir;
  Db db;
};

// A fresh database in a new temporary folder with migrations 1..`last_version` applied
// (all twelve by default; 0 applies none, only `_migrations` exists). The file is a copy of a
// template migrated once per process, so making many is cheap.
TempDb make_temp_db(std::int64_t last_version = kSchemaVersion);

// A fresh database, all twelve migrations applied, in a new temporary folder that is removed when
// the test process ends. For tests that only need the connection.
Db open_migrated_temp_db();

// Migrations 1..`last_version` of the program (for upgrade tests that stop at an older schema).
std::vector<Migration> migrations_up_to(std::int64_t last_version);

}  // namespace valmora::db
