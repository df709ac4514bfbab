#include "core/src/location/chosen_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/src/error/app_error.h"

namespace valmora::location {
namespace {

namespace fs = std::filesystem;

constexpr char kHex[] = "0123456789abcdef";

std::string hex_of(const unsigned char* bytes, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  return out;
}

// Four random bytes as hexadecimal text.
std::string random_part() {
  std::array<unsigned char, 4> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw io_error(std::strerror(EIO));
  return hex_of(bytes.data(), bytes.size());
}

// The check of a temporary's tag: the first four bytes of the SHA-256 of a fixed text, the target's
// name and the random part, as hexadecimal text. Nobody gives a file of their own such a name by
// chance.
std::string check_part(std::string_view target_name, std::string_view random) {
  std::string text = "valmora:parcial";
  text += '\0';
  text += target_name;
  text += '\0';
  text += random;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length < 4) return {};
  return hex_of(digest, 4);
}

constexpr std::string_view kTempExtension = ".parcial";
constexpr std::size_t kTagChars = 16;
// What the database library keeps beside a database file while it writes one.
constexpr std::string_view kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool is_lower_hex(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A name in a folder that is one of the program's temporaries, or a companion file of one.
struct TempName {
  std::string file_name;    // as found in the folder
  std::string temp_name;    // the temporary itself (a companion's suffix taken off)
  std::string target_name;  // the name of the file it was going to become
  bool companion = false;
};

// `file_name` read as "<target name>.<tag>.parcial", with a companion's suffix or not, whose tag
// carries the right check; nothing for any other name.
std::optional<TempName> read_temp_name(std::string_view file_name) {
  TempName found;
  found.file_name = std::string(file_name);
  std::string_view name = file_name;
  for (const auto suffix : kCompanionSuffixes) {
    if (ends_with(name, suffix)) {
      name.remove_suffix(suffix.size());
      found.companion = true;
      break;
    }
  }
  if (!ends_with(name, kTempExtension)) return std::nullopt;
  found.temp_name = std::string(name);
  name.remove_suffix(kTempExtension.size());
  if (name.size() < kTagChars + 2 || name[name.size() - kTagChars - 1] != '.') return std::nullopt;
  const std::string_view tag = name.substr(name.size() - kTagChars);
  if (!is_lower_hex(tag)) return std::nullopt;
  const std::string_view target = name.substr(0, name.size() - kTagChars - 1);
  const std::string check = check_part(target, tag.substr(0, 8));
  if (check.empty() || tag.substr(8) != check) return std::nullopt;
  found.target_name = std::string(target);
  return found;
}

enum class Presence { missing, free, held };

// Whether `file` is there and free to be removed: a plain file of this user whose advisory lock
// no other open file holds. Anything else there (held, a link, a folder, another user's) is held.
Presence presence_of(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Presence::missing : Presence::held;
  struct stat st {};
  const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  const bool held = !ours || ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held ? Presence::held : Presence::free;
}

// The program's temporaries in `folder` whose target name passes `wanted`.
std::vector<TempName> temporaries_in(const fs::path& folder, const std::function<bool(std::string_view)>& wanted) {
  std::vector<TempName> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    auto name = read_temp_name(entry->d_name);
    if (name && (!wanted || wanted(name->target_name))) found.push_back(std::move(*name));
  }
  ::closedir(dir);
  return found;
}

// Removes the temporaries `found` in `folder` that nobody holds: each temporary first, then its
// companions, which stay while their temporary is held.
void remove_found(const fs::path& folder, const std::vector<TempName>& found) {
  std::map<std::string, bool> still_held;  // by the temporary's name
  for (const auto& name : found) {
    if (name.companion || still_held.contains(name.temp_name)) continue;
    still_held[name.temp_name] = !remove_unless_held(folder / name.temp_name);
  }
  for (const auto& name : found) {
    if (!name.companion) continue;
    auto it = still_held.find(name.temp_name);
    if (it == still_held.end()) {
      it = still_held.emplace(name.temp_name, presence_of(folder / name.temp_name) == Presence::held).first;
    }
    if (!it->second) remove_unless_held(folder / name.file_name);
  }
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

// Opens the new file `file`; -1 with errno when it cannot be made.
int open_new_file(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) return fd;
  ::fchmod(fd, 0600);  // whatever the umask
  // A file system without advisory locks still gets its temporaries; they are then only
  // removed by their own writer.
  ::flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Creates the fresh temporary beside `target` and answers it held.
HeldTemp open_temp_beside(const fs::path& target) {
  const std::string name = target.filename().string();
  remove_leftover_temporaries(target);
  for (int attempt = 0;; ++attempt) {
    const std::string random = random_part();
    fs::path temp = target;
    temp.replace_filename(name + "." + random + check_part(name, random) + std::string(kTempExtension));
    const int fd = open_new_file(temp);
    if (fd >= 0) return HeldTemp(std::move(temp), fd);
    if (errno != EEXIST || attempt >= 8) throw io_error(std::strerror(errno));
  }
}

}  // namespace

HeldTemp::~HeldTemp() {
  if (fd_ >= 0) ::close(fd_);
}

HeldTemp::HeldTemp(HeldTemp&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) { other.fd_ = -1; }

bool remove_unless_held(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  // Removed while its lock is taken here, so that no writer can take it up meanwhile.
  const bool removed = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(file.c_str()) == 0;
  ::close(fd);
  return removed;
}

HeldTemp create_held_file(const fs::path& file) {
  const int fd = open_new_file(file);
  if (fd < 0) throw io_error(std::strerror(errno));
  return HeldTemp(file, fd);
}

void remove_leftover_temporaries(const fs::path& target) {
  const std::string name = target.filename().string();
  if (name.empty()) return;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  remove_found(folder, temporaries_in(folder, [&](std::string_view found) { return found == name; }));
}

void remove_leftover_temporaries_in(const fs::path& folder, const std::function<bool(std::string_view)>& wanted) {
  remove_found(folder, temporaries_in(folder, wanted));
}

void check_chosen_target(const fs::path& target, std::string_view relative_message) {
  if (!target.is_absolute()) throw invalid_input(relative_message);
  check_existing_entry(target);
}

HeldTemp create_temp_beside(const fs::path& target) { return open_temp_beside(target); }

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
  const HeldTemp temp = open_temp_beside(target);
  const int fd = temp.fd();
  auto fail = [&](int err) {
    remove_quietly(temp.path());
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
  move_over_target(temp.path(), target);
}

}  // namespace valmora::location
