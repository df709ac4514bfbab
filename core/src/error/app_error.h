#pragma once
// The one error type of the domain core. Every core operation either returns its value or
// throws an AppError; it is caught only at the command boundary (and at start-up and exit),
// where its kind picks the code and its display text becomes the message the user reads.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace valmora {

// The order is the index used by the code table of the command layer.
enum class ErrorKind : int {
  DbError = 0,            // the database library's failure; detail kept as the library wrote it
  IoError = 1,            // a file or folder failure; detail is the system's text
  MigrationChecksum = 2,  // an applied migration whose stored checksum differs
  DbNewerThanApp = 3,     // database schema newer than this program
  ForeignKey = 4,         // a migration would leave dangling references
  Integrity = 5,          // a file or step failed a consistency check
  InvalidInput = 6,       // every rule message of the domain, shown unchanged
  NotFound = 7,           // a record missing within the current family, shown unchanged
  DbLocked = 8,           // the lock file names another computer
};

class AppError : public std::runtime_error {
 public:
  // Builds an error whose display text is `message` exactly (for kinds whose text is the
  // message itself, and for already formatted texts of the other kinds).
  AppError(ErrorKind kind, std::string message, int sqlite_code = 0, std::string log_detail = {});

  ErrorKind kind() const noexcept { return kind_; }
  // The final Portuguese display text.
  const std::string& message() const noexcept { return message_; }
  // SQLite's extended result code for DbError (0 otherwise).
  int sqlite_code() const noexcept { return sqlite_code_; }
  // What only the log keeps beside the message: the database library's own words about a failure
  // the user reads in Portuguese (empty when the message says all).
  const std::string& log_detail() const noexcept { return log_detail_; }

 private:
  ErrorKind kind_;
  std::string message_;
  int sqlite_code_;
  std::string log_detail_;
};

// The one sentence the user reads for a failure of the database library, by its (extended)
// result code: a full disk, a file that is not a database, a damaged database, one that cannot be
// opened, one held by another window, and a few rarer ones; the library's own words are for the
// log only.
[[nodiscard]] std::string_view database_failure_text(int sqlite_extended_code);

// The text the user reads for `error`: its message, except for AppError{DbError}, whose message
// carries the library's words and is told by database_failure_text instead.
[[nodiscard]] std::string user_message(const AppError& error);

// Builders that apply the display text of each kind.
AppError db_error(std::string_view library_detail, int sqlite_extended_code);
AppError io_error(std::string_view system_detail);
AppError migration_checksum_error(std::int64_t version);
AppError db_newer_than_app_error(std::int64_t found, std::int64_t supported);
AppError foreign_key_error(std::int64_t version, std::uint64_t violations);
AppError integrity_error(std::string_view reason, std::string_view log_detail = {});
AppError invalid_input(std::string_view text);
AppError not_found(std::string_view text);
AppError db_locked_error(std::string_view machine, std::string_view since);

}  // namespace valmora
