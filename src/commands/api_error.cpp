/*
 * Turns core errors into the command layer's code and message by indexing a code table with the
 * error kind, and writes the database library's detail to stderr. It also renders an error as
 * compact JSON with the code before the message.
 */
#include "src/commands/api_error.h"

#include <array>
#include <cstdio>
#include <string>

namespace valmora::commands {

namespace {

// Entries must stay in ErrorKind's order, because code_of indexes this array by the kind's number.
constexpr std::array<std::string_view, 9> kKindCodes = {
    code::kDbError,   code::kIoError,      code::kMigrationChecksum, code::kDbNewerThanApp, code::kForeignKey,
    code::kIntegrity, code::kInvalidInput, code::kNotFound,          code::kDbLocked,
};

}  // namespace

std::string_view code_of(ErrorKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // A kind past the table's end falls back to DB_ERROR instead of reading out of bounds.
  return index < kKindCodes.size() ? kKindCodes[index] : code::kDbError;
}

ApiError api_error_from(const AppError& error) {
  // The database library's own words go to the log; the user reads one sentence in Portuguese.
  if (error.kind() == ErrorKind::DbError || !error.log_detail().empty()) {
    std::string line = "[valmora] " + error.message();
    if (!error.log_detail().empty()) line += " (" + error.log_detail() + ")";
    line += "\n";
    std::fputs(line.c_str(), stderr);
  }
  return ApiError{std::string(code_of(error.kind())), user_message(error)};
}

ApiError api_io_error(std::string_view text) { return ApiError{std::string(code::kIoError), std::string(text)}; }

ApiError db_unavailable_error(std::string_view text) {
  return ApiError{std::string(code::kDbUnavailable), std::string(text)};
}

ApiError unknown_command_error(std::string_view name) {
  return ApiError{std::string(code::kUnknownCommand), "comando desconhecido: " + std::string(name)};
}

nlohmann::ordered_json api_error_to_ipc(const ApiError& error) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["code"] = error.code;
  out["message"] = error.message;
  return out;
}

std::string api_error_to_text(const ApiError& error) {
  // Compact output; bytes that are not valid UTF-8 are replaced rather than making dump throw.
  return api_error_to_ipc(error).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace valmora::commands
