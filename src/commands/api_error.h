#pragma once
// The error value of the command layer: a fixed upper-case code and the text the user reads.
// The interface receives it as {"code": ..., "message": ...}, code first, nothing else.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/src/error/app_error.h"

namespace valmora::commands {

// The codes. The first nine follow ErrorKind's order; the last two belong to the command layer.
namespace code {
inline constexpr std::string_view kDbError = "DB_ERROR";
inline constexpr std::string_view kIoError = "IO_ERROR";
inline constexpr std::string_view kMigrationChecksum = "MIGRATION_CHECKSUM";
inline constexpr std::string_view kDbNewerThanApp = "DB_NEWER_THAN_APP";
inline constexpr std::string_view kForeignKey = "FOREIGN_KEY";
inline constexpr std::string_view kIntegrity = "INTEGRITY";
inline constexpr std::string_view kInvalidInput = "INVALID_INPUT";
inline constexpr std::string_view kNotFound = "NOT_FOUND";
inline constexpr std::string_view kDbLocked = "DB_LOCKED";
inline constexpr std::string_view kUnknownCommand = "UNKNOWN_COMMAND";
inline constexpr std::string_view kDbUnavailable = "DB_UNAVAILABLE";
}  // namespace code

struct ApiError {
  std::string code;
  std::string message;
  bool operator==(const ApiError&) const = default;
};

// The code of an error kind (indexed by the kind's number).
[[nodiscard]] std::string_view code_of(ErrorKind kind);
// code = the kind's code, message = the text the user reads (user_message: for a failure of the
// database library one sentence in Portuguese, its own words written to the log, stderr).
[[nodiscard]] ApiError api_error_from(const AppError& error);
// IO_ERROR with the given text as it is (receipt files, interrupted online refreshes).
[[nodiscard]] ApiError api_io_error(std::string_view text);
// DB_UNAVAILABLE with the given text.
[[nodiscard]] ApiError db_unavailable_error(std::string_view text);
// UNKNOWN_COMMAND "comando desconhecido: {name}".
[[nodiscard]] ApiError unknown_command_error(std::string_view name);

// The error value {"code", "message"}, code first.
[[nodiscard]] nlohmann::ordered_json api_error_to_ipc(const ApiError& error);
// The same value as JSON text.
[[nodiscard]] std::string api_error_to_text(const ApiError& error);

}  // namespace valmora::commands
