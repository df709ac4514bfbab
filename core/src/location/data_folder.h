#pragma once
// The three small files around the database: the pointer file (where the data folder is, kept in
// the application-data folder), the one-shot open-anyway marker (also there) and the lock file (in
// the data folder, naming the computer that has the database open), plus this computer's name.
// The lock file is a convention between running copies of the program, not an operating-system
// lock.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::location {

inline constexpr std::string_view kPointerFileName = "pasta-dos-dados.txt";
inline constexpr std::string_view kOpenAnywayMarkerName = "abrir-mesmo-assim.txt";
inline constexpr std::string_view kLockFileName = "valmora.lock";
inline constexpr std::string_view kDatabaseFileName = "valmora.db";
// The name used when the computer's own name cannot be found.
inline constexpr std::string_view kThisComputer = "este computador";

// The lock file's record.
struct LockInfo {
  std::string machine;  // the computer that opened the database
  std::string since;    // UTC "%Y-%m-%dT%H:%M:%SZ" when written by this program; not checked on reading
};

// This computer's name: COMPUTERNAME when set and valid UTF-8 (even when empty), else HOSTNAME under
// the same rule, else the system's host name, else "este computador".
[[nodiscard]] std::string machine_name();

// Reads a lock file's text: an object with the string members "machine" and "since" (once each,
// any order, other members skipped) or an array of exactly those two strings; blanks around the
// value are allowed, anything else makes it unreadable (nothing).
[[nodiscard]] std::optional<LockInfo> read_lock_info(std::string_view text);

// The compact JSON text of the lock file: {"machine":...,"since":...}, no blanks, no line end.
[[nodiscard]] std::string lock_info_json(const LockInfo& info);

// The present moment in UTC as "%Y-%m-%dT%H:%M:%SZ".
[[nodiscard]] std::string utc_now_text();

// The `since` of a lock for the user: an RFC 3339 date and time (T, t or a blank before the time,
// Z or a numeric offset) shown in local time as "%d/%m/%Y às %H:%M"; any other text unchanged.
[[nodiscard]] std::string lock_since_for_display(std::string_view since);

// The lock file of `data_dir` as a record; nothing when missing, unreadable or not parsable.
[[nodiscard]] std::optional<LockInfo> read_lock_file(const std::filesystem::path& data_dir);

// Writes (creates or replaces) the lock file of `data_dir` with `info`. Throws AppError{IoError}.
void write_lock_file(const std::filesystem::path& data_dir, const LockInfo& info);

// A running copy's hold on its data folder: an advisory lock on the folder itself, shared by every
// running copy of the program on this computer that uses the folder, so that the last of them can
// tell it is the last. The lock file is a matter between computers; this hold is a matter within
// one.
class FolderHold {
 public:
  FolderHold() = default;
  // Takes the shared hold of `data_dir`, waiting while the last copy that leaves gives the lock
  // file back. A folder that cannot be opened, or a file system without such locks, leaves the
  // object holding nothing.
  explicit FolderHold(const std::filesystem::path& data_dir);
  ~FolderHold();
  FolderHold(FolderHold&& other) noexcept;
  FolderHold& operator=(FolderHold&& other) noexcept;
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;

  // Whether no other running copy on this computer holds the folder; when so, the hold becomes
  // exclusive until the object goes, so that no copy starts to use the folder meanwhile, else it
  // stays shared. Without a hold nothing tells of other copies: true.
  [[nodiscard]] bool last_holder();

 private:
  int fd_ = -1;
};

// Deletes the lock file of `data_dir` when it names `machine` byte for byte. Every failure
// (missing, unreadable, another computer, deletion refused) is silent; true when it was deleted.
bool remove_lock_file_if_ours(const std::filesystem::path& data_dir, std::string_view machine);

// Where the data are, as the pointer file of `app_data_dir` says.
struct DataFolder {
  std::filesystem::path data_dir;                         // the folder in use
  bool custom_location = false;                           // true when it comes from the pointer file
  std::optional<std::filesystem::path> missing_location;  // the pointer's folder when it did not exist
};

// Reads the pointer file of `app_data_dir` (blanks trimmed at both ends): an existing folder is the
// data folder; any other non-blank text is reported as missing while `app_data_dir` is used; a
// missing, unreadable or blank pointer file means `app_data_dir`. Never fails.
[[nodiscard]] DataFolder resolve_data_folder(const std::filesystem::path& app_data_dir);

// True when anything exists under the open-anyway marker's name in `app_data_dir`; it is then
// deleted (a failed deletion is ignored, so the check stays skipped until it can be removed).
bool take_open_anyway_marker(const std::filesystem::path& app_data_dir);

// Creates `app_data_dir` when missing and writes the marker with the content "1".
// Throws AppError{IoError}.
void write_open_anyway_marker(const std::filesystem::path& app_data_dir);

// Creates `folder` and its missing parents, each one created readable by this user only (0700);
// folders that exist keep their mode. Throws AppError{IoError}.
void create_private_folders(const std::filesystem::path& folder);

// Makes sure the database file `file` exists as a file of this user alone (0600) before the
// database library opens it: a missing file is created empty, an existing one is narrowed, and a
// link at its name is refused (AppError{IoError}), never followed.
void prepare_database_file(const std::filesystem::path& file);

// Whether `text` is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

}  // namespace valmora::location
