/*
 * Reads and writes the small files that decide where the database lives and who has it open: the
 * pointer file naming the data folder, the one-shot open-anyway marker, and the lock file holding
 * a machine name and a start time as JSON. Lock text goes through an event-driven JSON reader that
 * refuses repeated or mistyped members. A stored start time is parsed as RFC 3339 and shown in
 * local time. FolderHold adds an advisory lock on the folder so that running copies on one
 * computer can learn which of them leaves last, and file writes create entries for this user only
 * without following links.
 */
#include "core/src/location/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "core/src/error/app_error.h"

namespace valmora::location {

namespace fs = std::filesystem;

namespace {

// An unset variable, or one whose bytes are not valid UTF-8, gives nothing; a set but empty one
// gives an empty string, which machine_name then uses as is.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// Whole-file reads and writes with the system's own error text.
std::optional<std::string> read_text_file(const fs::path& file) {
  // A file that cannot be opened, including a missing one, and any read error other than an
  // interrupted call both give nothing, so callers cannot tell absence from failure.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

// The file is this user's alone, and a link placed at its name is replaced, never followed (its
// target would be overwritten).
void write_text_file(const fs::path& file, std::string_view content) {
  std::error_code ec;
  // Errors here are ignored: if the link cannot be removed, O_NOFOLLOW below makes the open fail
  // instead of writing through it.
  if (fs::is_symlink(fs::symlink_status(file, ec))) fs::remove(file, ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw io_error(std::strerror(errno));
  ::fchmod(fd, 0600);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may overwrite it.
      const int err = errno;
      ::close(fd);
      throw io_error(std::strerror(err));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw io_error(std::strerror(errno));
}

std::string_view trim_blanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// A strict reading of one LockInfo through the JSON reader's event interface, which sees every
// member (the tree reader would silently keep the last of two equal keys).
class LockInfoReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<LockInfo> result() const {
    // Back at depth zero with a top value seen means one complete value was read; failed_ covers
    // both rule breaks and the syntax errors reported through parse_error.
    if (failed_ || depth_ != 0 || top_ == Top::None) return std::nullopt;
    if (top_ == Top::Object && !(machine_ && since_)) return std::nullopt;
    // In the array form string() set both fields before count_ reached 2, so both optionals hold
    // values for the line below.
    if (top_ == Top::Array && count_ != 2) return std::nullopt;
    return LockInfo{*machine_, *since_};
  }

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }

  bool string(string_t& value) override {
    if (depth_ == 0) return fail();
    if (depth_ > 1) return true;
    if (top_ == Top::Array) {
      if (count_ == 0) machine_ = value;
      else if (count_ == 1) since_ = value;
      else return fail();
      ++count_;
      return true;
    }
    // In the object form a string is kept only when the key just before it was "machine" or
    // "since"; pending_ is reset so a later value is not taken for that member.
    if (pending_ == Member::Machine) machine_ = value;
    if (pending_ == Member::Since) since_ = value;
    pending_ = Member::Other;
    return true;
  }

  bool start_object(std::size_t) override { return open(Top::Object); }
  bool start_array(std::size_t) override { return open(Top::Array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    // Keys of nested objects are not record members, so {"x":{"machine":1}} does not count as a
    // machine member.
    if (depth_ != 1) return true;
    if (name == "machine") {
      // A second "machine" or "since" fails the whole read instead of letting one value win.
      if (seen_machine_) return fail();
      seen_machine_ = true;
      pending_ = Member::Machine;
    } else if (name == "since") {
      if (seen_since_) return fail();
      seen_since_ = true;
      pending_ = Member::Since;
    } else {
      pending_ = Member::Other;
    }
    return true;
  }

  // With strict parsing, malformed input and text after the value both arrive here, so "{...}x" is
  // refused.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return fail(); }

 private:
  enum class Top { None, Object, Array };
  enum class Member { Other, Machine, Since };

  bool fail() {
    failed_ = true;
    return false;
  }
  // A non-string value: not allowed as the whole text, as an array element or as one of the two
  // members; skipped as any other member's value or deeper inside one.
  bool scalar() {
    if (depth_ == 0) return fail();
    if (depth_ > 1) return true;
    // A number, null or boolean is refused as an array element or as the value of machine or
    // since, and accepted only as another member's value.
    if (top_ == Top::Array || pending_ != Member::Other) return fail();
    return true;
  }
  bool open(Top kind) {
    if (depth_ == 0) {
      top_ = kind;
    } else if (depth_ == 1 && !scalar()) {
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  // Whether the whole text is an object or an array, fixed by the first container seen.
  Top top_ = Top::None;
  // Nesting level: 0 outside any value, 1 inside the top container, more inside member values.
  int depth_ = 0;
  int count_ = 0;
  // Which record field the next value at depth 1 belongs to, set by key().
  Member pending_ = Member::Other;
  bool seen_machine_ = false;
  bool seen_since_ = false;
  bool failed_ = false;
  std::optional<std::string> machine_;
  std::optional<std::string> since_;
};

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so January and February count in the previous year and the leap day
  // falls at the year's end.
  y -= m <= 2 ? 1 : 0;
  // Rounds toward negative infinity so years before 0 land in the right 400-year era of 146097
  // days.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1; for January (m=1) the term is (153*10+2)/5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked example for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
  // 4*146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool read_digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

// An RFC 3339 date-time as seconds since the epoch (UTC), or nothing.
std::optional<std::int64_t> parse_rfc3339(std::string_view t) {
  int year, month, day, hour, minute, second;
  // 20 is the shortest accepted form, "YYYY-MM-DDTHH:MM:SSZ".
  if (t.size() < 20) return std::nullopt;
  if (!read_digits(t, 0, 4, year) || t[4] != '-' || !read_digits(t, 5, 2, month) || t[7] != '-' ||
      !read_digits(t, 8, 2, day))
    return std::nullopt;
  if (t[10] != 'T' && t[10] != 't' && t[10] != ' ') return std::nullopt;
  if (!read_digits(t, 11, 2, hour) || t[13] != ':' || !read_digits(t, 14, 2, minute) || t[16] != ':' ||
      !read_digits(t, 17, 2, second))
    return std::nullopt;
  // February is listed with 29 days; the leap check below refuses the 29th in other years, so
  // 2023-02-29 gives nothing.
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap))
    return std::nullopt;
  // A leap second 60 passes here and is counted as 59 below.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::size_t at = 19;
  // Fraction digits, any number of them, are required after a point but then ignored, as the
  // result is in whole seconds.
  if (at < t.size() && t[at] == '.') {
    ++at;
    const std::size_t digits_from = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == digits_from) return std::nullopt;
  }
  // A zone is required, so a time without Z or an offset gives nothing.
  if (at >= t.size()) return std::nullopt;
  std::int64_t offset = 0;
  if (t[at] == 'Z' || t[at] == 'z') {
    ++at;
  } else if (t[at] == '+' || t[at] == '-') {
    int oh, om;
    if (!read_digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' || !read_digits(t, at + 4, 2, om) ||
        oh > 23 || om > 59)
      return std::nullopt;
    // The offset is subtracted below: "14:07:09-03:00" has offset -10800, giving 17:07:09 UTC.
    offset = (oh * 3600 + om * 60) * (t[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != t.size()) return std::nullopt;
  const std::int64_t seconds = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                               hour * 3600 + minute * 60 + std::min(second, 59);
  return seconds - offset;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned c = byte(i);
    std::size_t len;
    unsigned min;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000;
    } else {
      return false;
    }
    if (i + len > text.size()) return false;
    unsigned cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // min refuses overlong forms: "\xC0\x80" decodes to 0, below 0x80, so it fails.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string machine_name() {
  // Each check goes by presence: a set but empty COMPUTERNAME ends the search with an empty name.
  if (auto name = env_text("COMPUTERNAME")) return *name;
  if (auto name = env_text("HOSTNAME")) return *name;
  // On Linux HOSTNAME is a shell variable rarely exported to programs; without the system's own
  // name every computer would share the fixed phrase and never see the other's lock.
  char host[256] = {};
  // Passing one byte less than the zeroed buffer keeps a terminating zero even when the name is
  // cut.
  if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0' && is_valid_utf8(host)) return host;
  return std::string(kThisComputer);
}

std::optional<LockInfo> read_lock_info(std::string_view text) {
  LockInfoReader reader;
  // strict = true makes any text after the first value a parse error; the call's own result is not
  // used, as the reader records every failure itself.
  nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json, true);
  return reader.result();
}

std::string lock_info_json(const LockInfo& info) {
  // ordered_json keeps insertion order, so machine is written before since.
  nlohmann::ordered_json j;
  j["machine"] = info.machine;
  j["since"] = info.since;
  // Compact output, non-ASCII kept unescaped, and bytes that are not valid UTF-8 replaced instead
  // of throwing.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string utc_now_text() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // gmtime_r gives UTC; a four-digit year makes exactly 20 characters.
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

std::string lock_since_for_display(std::string_view since) {
  // Text that does not parse, including an empty string, is returned unchanged.
  const auto seconds = parse_rfc3339(since);
  if (!seconds) return std::string(since);
  const auto when = static_cast<std::time_t>(*seconds);
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr) return std::string(since);
  char text[64];
  // Example at UTC-3: "2024-03-05T14:07:09Z" shows as "05/03/2024 às 11:07"; seconds are dropped.
  std::strftime(text, sizeof text, "%d/%m/%Y às %H:%M", &tm);
  return text;
}

std::optional<LockInfo> read_lock_file(const fs::path& data_dir) {
  const auto text = read_text_file(data_dir / kLockFileName);
  if (!text) return std::nullopt;
  return read_lock_info(*text);
}

void write_lock_file(const fs::path& data_dir, const LockInfo& info) {
  write_text_file(data_dir / kLockFileName, lock_info_json(info));
}

FolderHold::FolderHold(const fs::path& data_dir) {
  // The folder itself is opened so the lock belongs to this descriptor; closing it, in the
  // destructor or by move assignment, releases the hold.
  fd_ = ::open(data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int rc = 0;
  do {
    // Blocks while another copy holds the folder exclusively after last_holder, and retries when a
    // signal interrupts the wait.
    rc = ::flock(fd_, LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  // A refused lock, such as on a file system without flock, leaves fd_ at -1, so last_holder
  // reports true.
  if (rc != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FolderHold::~FolderHold() {
  if (fd_ >= 0) ::close(fd_);
}

FolderHold::FolderHold(FolderHold&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FolderHold& FolderHold::operator=(FolderHold&& other) noexcept {
  if (this != &other) {
    // The current hold is released before taking over the other's.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool FolderHold::last_holder() {
  if (fd_ < 0) return true;
  // Another copy's shared hold keeps this one from becoming exclusive.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  // A refused change may have given the shared hold up on the way: it is taken again.
  ::flock(fd_, LOCK_SH);
  return false;
}

bool remove_lock_file_if_ours(const fs::path& data_dir, std::string_view machine) {
  const auto lock = read_lock_file(data_dir);
  // The name must match byte for byte; an unreadable lock file is never removed.
  if (!lock || lock->machine != machine) return false;
  std::error_code ec;
  // With an error code, remove gives false both when the file is already gone and when deletion
  // fails.
  return fs::remove(data_dir / kLockFileName, ec);
}

DataFolder resolve_data_folder(const fs::path& app_data_dir) {
  DataFolder found{app_data_dir, false, std::nullopt};
  const auto text = read_text_file(app_data_dir / kPointerFileName);
  if (!text || !is_valid_utf8(*text)) return found;
  const auto chosen = trim_blanks(*text);
  if (chosen.empty()) return found;
  std::error_code ec;
  // is_directory follows links and gives false on error, so a link to a folder is accepted while a
  // plain file or unreachable path is reported as missing.
  if (fs::is_directory(fs::path(chosen), ec)) {
    found.data_dir = fs::path(chosen);
    found.custom_location = true;
  } else {
    found.missing_location = fs::path(chosen);
  }
  return found;
}

bool take_open_anyway_marker(const fs::path& app_data_dir) {
  const auto marker = app_data_dir / kOpenAnywayMarkerName;
  std::error_code ec;
  // symlink_status makes even a dangling link at the marker's name count as present.
  if (!fs::exists(fs::symlink_status(marker, ec))) return false;
  fs::remove(marker, ec);
  return true;
}

void create_private_folders(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  fs::path made;
  // Builds the path one component at a time: for "/a/b" it tries "/", "/a", then "/a/b", passing
  // over those that give EEXIST.
  for (const auto& part : folder) {
    made /= part;
    // mkdir's mode is reduced by the umask, so a folder just made is set to 0700 again.
    if (::mkdir(made.c_str(), 0700) == 0) {
      ::chmod(made.c_str(), 0700);
    } else if (errno != EEXIST) {
      throw io_error(std::strerror(errno));
    }
  }
  // EEXIST also comes when a component is an ordinary file, so this final check turns that case
  // into an error.
  if (!fs::is_directory(folder, ec)) throw io_error(std::strerror(ENOTDIR));
}

void prepare_database_file(const fs::path& file) {
  // No O_TRUNC, so an existing database keeps its content; O_NOFOLLOW makes the open fail on a
  // link.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw io_error(std::strerror(errno));
  const int rc = ::fchmod(fd, 0600);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw io_error(std::strerror(err));
}

void write_open_anyway_marker(const fs::path& app_data_dir) {
  create_private_folders(app_data_dir);
  write_text_file(app_data_dir / kOpenAnywayMarkerName, "1");
}

}  // namespace valmora::location
