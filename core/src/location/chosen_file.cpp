#include "core/src/location/chosen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include <openssl/rand.h>

#include "core/src/error/app_error.h"

namespace valmora::location {
namespace {

namespace fs = std::filesystem;

// Eight random bytes as hexadecimal text.
std::string random_tag() {
  std::array<unsigned char, 8> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw io_error(std::strerror(EIO));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
  }
  return out;
}

void remove_quietly(const fs::path& file) { ::unlink(file.c_str()); }

// The refusal for what sits at `target` (its own entry, links not followed); nothing when the
// name is free or holds a plain file.
void check_existing_entry(const fs::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) throw io_error(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) throw io_error(kNotRegularTarget);
}

// Creates the fresh temporary beside `target` and answers its open descriptor.
int open_temp_beside(const fs::path& target, fs::path& temp) {
  const std::string name = target.filename().string();
  for (int attempt = 0;; ++attempt) {
    temp = target;
    temp.replace_filename(name + "." + random_tag() + ".parcial");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);  // whatever the umask
      return fd;
    }
    if (errno != EEXIST || attempt >= 8) throw io_error(std::strerror(errno));
  }
}

}  // namespace

void check_chosen_target(const fs::path& target, std::string_view relative_message) {
  if (!target.is_absolute()) throw invalid_input(relative_message);
  check_existing_entry(target);
}

fs::path create_temp_beside(const fs::path& target) {
  fs::path temp;
  ::close(open_temp_beside(target, temp));
  return temp;
}

void move_over_target(const fs::path& temp, const fs::path& target) {
  try {
    check_existing_entry(target);
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    remove_quietly(temp);
    throw io_error(std::strerror(err));
  }
}

void write_chosen_file(const fs::path& target, std::string_view bytes, std::string_view relative_message) {
  check_chosen_target(target, relative_message);
  fs::path temp;
  const int fd = open_temp_beside(target, temp);
  auto fail = [&](int err) {
    ::close(fd);
    remove_quietly(temp);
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
  if (::close(fd) != 0) {
    const int err = errno;
    remove_quietly(temp);
    throw io_error(std::strerror(err));
  }
  move_over_target(temp, target);
}

}  // namespace valmora::location
