#include "core/src/db/test_support.h"

#include <stdlib.h>

#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/src/error/app_error.h"

namespace valmora::db {

namespace {

// Folders of open_migrated_temp_db, whose connections outlive any scope we know of: removed at exit.
class LeftoverFolders {
 public:
  void add(TempDir dir) {
    std::lock_guard lock(mutex_);
    dirs_.push_back(std::move(dir));
  }

 private:
  std::mutex mutex_;
  std::vector<TempDir> dirs_;
};

LeftoverFolders& leftovers() {
  static LeftoverFolders folders;
  return folders;
}

// Running the migrations costs a dozen synced commits; tests need many fresh databases. So each
// schema version is built once per process into a template file, and every new database is a copy.
class Templates {
 public:
  void copy_to(std::int64_t version, const std::filesystem::path& target) {
    std::lock_guard lock(mutex_);
    auto it = dirs_.find(version);
    if (it == dirs_.end()) {
      TempDir dir;
      {
        Db db = Db::open(dir.file("template.db"));
        run_migrations(db, migrations_up_to(version));
        db.exec_script("PRAGMA wal_checkpoint(TRUNCATE);");
      }
      it = dirs_.emplace(version, std::move(dir)).first;
    }
    std::error_code ec;
    std::filesystem::copy_file(it->second.file("template.db"), target, ec);
    if (ec) throw io_error(ec.message());
  }

 private:
  std::mutex mutex_;
  std::map<std::int64_t, TempDir> dirs_;
};

Templates& templates() {
  static Templates all;
  return all;
}

}  // namespace

TempDir::TempDir() {
  std::error_code ec;
  auto base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "valmora-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw io_error("não foi possível criar a pasta temporária");
  path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    if (!path_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

std::vector<Migration> migrations_up_to(std::int64_t last_version) {
  std::vector<Migration> list;
  for (const auto& m : all_migrations())
    if (m.version <= last_version) list.push_back(m);
  return list;
}

TempDb make_temp_db(std::int64_t last_version) {
  TempDir dir;
  templates().copy_to(last_version, dir.file("valmora.db"));
  Db db = Db::open(dir.file("valmora.db"));
  return TempDb{std::move(dir), std::move(db)};
}

Db open_migrated_temp_db() {
  TempDb made = make_temp_db(kSchemaVersion);
  leftovers().add(std::move(made.dir));
  return std::move(made.db);
}

}  // namespace valmora::db
