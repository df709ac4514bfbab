/*
 * Guards and performs the write of an export file. check_export_target refuses a relative path
 * first, then compares the target with the database, its "-wal" and "-shm" files and its folder's
 * lock file, by resolved path and, for files that exist, by device and inode. Only then do the
 * chosen-file checks for folders and other non-regular files run. write_export_file hands the
 * bytes to the chosen-file writer.
 */
#include "api/src/commands/export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "core/src/error/app_error.h"
#include "core/src/location/chosen_file.h"
#include "core/src/location/data_folder.h"

namespace valmora::api::exports {
namespace {

namespace fs = std::filesystem;

// The path with "." and ".." resolved and the links of its existing part followed.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  // weakly_canonical follows links only on the part that exists; on an error the path is only
  // cleaned lexically.
  fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return fs::absolute(path, ec).lexically_normal();
  return out;
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  // stat follows links; when either path does not exist there is no identity to compare, and only
  // the path comparison is left.
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

void check_export_target(const fs::path& target, const fs::path& database) {
  if (!target.is_absolute()) throw invalid_input(kRelativeTarget);
  const fs::path db_file = resolved(database);
  const fs::path protected_files[] = {
      db_file,
      fs::path(db_file.string() + "-wal"),
      fs::path(db_file.string() + "-shm"),
      db_file.parent_path() / std::string(location::kLockFileName),
  };
  const fs::path wanted = resolved(target);
  for (const auto& p : protected_files) {
    if (wanted == p || same_file(target, p)) throw invalid_input(kTargetIsDatabase);
  }
  location::check_chosen_target(target, kRelativeTarget);
}

void write_export_file(const fs::path& target, std::string_view bytes) {
  location::write_chosen_file(target, bytes, kRelativeTarget);
}

}  // namespace valmora::api::exports
