#pragma once
// The scratch copy a benchmark writes to, so that the database it was given stays as it was.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/src/db/db.h"
#include "core/src/db/speed_script.h"

namespace valmora::bench {

// Copies the database at `base` to `base` with the extension `extension`, after moving into it
// whatever the last writer left in its write-ahead log, and removes the copy with its -wal and
// -shm files when it goes out of scope (a copy left by an interrupted run is replaced).
class ScratchCopy {
 public:
  explicit ScratchCopy(const std::filesystem::path& base, std::string_view extension = ".execucao.db")
      : path_(std::filesystem::path(base).replace_extension(extension)) {
    remove_files();
    {
      valmora::db::Db db = valmora::db::Db::open(base);
      db.exec_script("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::filesystem::copy_file(base, path_);
  }
  ~ScratchCopy() { remove_files(); }
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Opens the copy as start-up does: with the speed script applied.
  valmora::db::Db open() const {
    valmora::db::Db db = valmora::db::Db::open(path_);
    valmora::db::apply_speed_script(db);
    return db;
  }

 private:
  void remove_files() const {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_.string() + suffix, ignored);
  }

  std::filesystem::path path_;
};

}  // namespace valmora::bench
