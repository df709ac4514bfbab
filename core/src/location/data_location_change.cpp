/*
 * Checks a chosen data folder and records it in the pointer file of the application-data folder,
 * or removes that file to go back to the default folder. change_data_folder runs
 * check_data_folder_choice, which only reads the chosen folder, and then take_data_folder. For
 * Copy, take_data_folder looks for a database again and exports a copy before it writes the
 * pointer. The pointer text is made valid UTF-8 and written through a flushed temporary file and a
 * rename. exists_no_follow looks at the entry itself, so a dangling symlink counts as present.
 */
#include "core/src/location/data_location_change.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/src/backup/backups.h"
#include "core/src/error/app_error.h"
#include "core/src/location/data_folder.h"

namespace valmora::location {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// symlink_status does not follow links, so a symlink at p counts even when its target is missing.
// On an error ec is set and the status is not a file, so the answer is false.
bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// `text` with every byte that does not start a well-formed UTF-8 character replaced by U+FFFD.
std::string utf8_lossy(std::string_view text) {
  // Valid text is copied unchanged; the byte-by-byte pass below runs only when something is
  // malformed.
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 0;
    // Takes the shortest prefix of 1 to 4 bytes at i that is_valid_utf8 accepts. For "a\xff" the
    // first pass keeps "a"; at \xff no prefix is valid, so the replacement is emitted and i moves
    // one byte.
    for (std::size_t n = 1; n <= 4 && i + n <= text.size(); ++n) {
      if (is_valid_utf8(text.substr(i, n))) {
        length = n;
        break;
      }
    }
    if (length == 0) {
      out += kReplacementCharacter;
      ++i;
    } else {
      out += text.substr(i, length);
      i += length;
    }
  }
  return out;
}

// Writes `content` to `file` through a temporary file beside it, flushed before the rename, so the
// pointer is either the old one or the new one.
void replace_file(const fs::path& file, std::string_view content) {
  fs::path partial = file;
  // The temporary file sits in the same folder, so the rename stays on one file system. A leftover
  // from an earlier failed attempt is removed first, because O_EXCL would refuse it.
  partial.replace_extension("parcial");
  std::error_code ec;
  fs::remove(partial, ec);
  // O_EXCL with O_NOFOLLOW refuses to open through anything already at the temporary name. Mode
  // 0600 limits the file to its owner.
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw io_error(std::strerror(errno));
  int err = 0;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // write may store fewer bytes than asked, so the loop resumes from done. A call interrupted by
    // a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // After the first failure the later steps are skipped, except close, which always runs so the
  // descriptor is released. The first errno is the one reported.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  // fsync comes before the rename, so the new content is on disk before the pointer name refers to
  // it.
  if (err == 0 && ::rename(partial.c_str(), file.c_str()) != 0) err = errno;
  if (err != 0) {
    // On any failure the temporary file is removed and the pointer keeps its earlier content.
    fs::remove(partial, ec);
    throw io_error(std::strerror(err));
  }
}

// Anything at the name counts as a database here, a directory or a symlink included.
void refuse_database_there(const fs::path& target) {
  if (exists_no_follow(target)) {
    throw invalid_input("essa pasta já tem um banco do Valmora; escolha usar o banco que já está lá");
  }
}

}  // namespace

std::optional<DataLocationMode> data_location_mode_from_text(std::string_view text) {
  if (text == "copy") return DataLocationMode::Copy;
  if (text == "use_existing") return DataLocationMode::UseExisting;
  return std::nullopt;
}

void check_data_folder_choice(std::string_view chosen, DataLocationMode mode) {
  const fs::path folder(chosen);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw invalid_input("a pasta escolhida não existe");
  const fs::path target = folder / kDatabaseFileName;
  switch (mode) {
    case DataLocationMode::UseExisting:
      if (!exists_no_follow(target)) throw invalid_input("essa pasta não tem um banco do Valmora");
      backup::validate_database_file(target);
      break;
    case DataLocationMode::Copy:
      refuse_database_there(target);
      break;
  }
}

void take_data_folder(db::Db& db, const fs::path& app_data_dir, std::string_view chosen, DataLocationMode mode) {
  if (mode == DataLocationMode::Copy) {
    // Looked at again here: the copy must never replace a database that appeared meanwhile.
    const fs::path target = fs::path(chosen) / kDatabaseFileName;
    refuse_database_there(target);
    backup::export_database_copy(db, target);
  }
  create_private_folders(app_data_dir);
  replace_file(app_data_dir / kPointerFileName, utf8_lossy(chosen));
}

void change_data_folder(db::Db& db, const fs::path& app_data_dir, std::string_view chosen, DataLocationMode mode) {
  check_data_folder_choice(chosen, mode);
  take_data_folder(db, app_data_dir, chosen, mode);
}

void clear_data_location(const fs::path& app_data_dir) {
  const fs::path pointer = app_data_dir / kPointerFileName;
  if (!exists_no_follow(pointer)) return;
  std::error_code ec;
  fs::remove(pointer, ec);
  if (ec) throw io_error(ec.message());
}

}  // namespace valmora::location
