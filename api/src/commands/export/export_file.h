#pragma once
// How a finished export file reaches its place: built whole in memory, written beside the target
// under a fresh temporary name, flushed, closed and moved over the target, so the target is either
// the old file or the whole new one (see location/chosen_file.h).
#include <filesystem>
#include <string_view>

namespace valmora::api::exports {

inline constexpr std::string_view kTargetIsDatabase = "esse é o próprio banco em uso; escolha outro arquivo";
inline constexpr std::string_view kRelativeTarget = "caminho do arquivo inválido";

// Refuses a relative target (AppError{InvalidInput} kRelativeTarget) and a target that would
// overwrite the database in use: the database file, its "-wal" and "-shm" files or the lock file
// of its folder, named directly, through "." or "..", or through a link (an existing target is
// also compared by its file identity). AppError{InvalidInput} kTargetIsDatabase then; an existing
// folder is AppError{IoError} "erro de arquivo: é uma pasta", and anything else there that is not
// a plain file (named pipe, device, link) "erro de arquivo: o caminho não é um arquivo comum".
// Nothing is written.
void check_export_target(const std::filesystem::path& target, const std::filesystem::path& database);

// Writes `bytes` to a fresh temporary file beside `target` (mode 0600, never through a link, no
// folder created), flushes and closes it, then moves it over `target`. The refusals of
// check_export_target but the database's, and AppError{IoError} "erro de arquivo: {reason}" on
// failure; the temporary file is removed and the target untouched on every failure.
void write_export_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace valmora::api::exports
