#include "api/src/commands/export/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "core/src/error/app_error.h"
#include "core/src/location/data_folder.h"

namespace valmora::api::exports {
namespace {

namespace fs = std::filesystem;

// The path with "." and ".." resolved and the links of its existing part followed.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return fs::absolute(path, ec).lexically_normal();
  return out;
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

fs::path partial_path(const fs::path& target) {
  fs::path out = target;
  out.replace_extension("parcial");
  return out;
}

void check_export_target(const fs::path& target, const fs::path& database) {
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
  std::error_code ec;
  if (fs::is_directory(target, ec)) throw io_error(std::strerror(EISDIR));
}

void write_export_file(const fs::path& target, std::string_view bytes) {
  const fs::path temp = partial_path(target);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
  if (fd < 0) throw io_error(std::strerror(errno));
  auto fail = [&](int err) {
    ::close(fd);
    throw io_error(std::strerror(err));
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) fail(EIO);  // no progress
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) throw io_error(std::strerror(errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw io_error(std::strerror(err));
  }
}

}  // namespace valmora::api::exports
