#pragma once
// How a finished export file reaches its place: built whole in memory, written beside the target
// as a partial file, flushed, closed and moved over the target, so the target is either the old
// file or the whole new one.
#include <filesystem>
#include <string_view>

namespace valmora::api::exports {

inline constexpr std::string_view kTargetIsDatabase = "esse é o próprio banco em uso; escolha outro arquivo";

// The temporary beside `target`: its last extension replaced by "parcial", or "parcial" added
// when the name has none ("lancamentos.xlsx" → "lancamentos.parcial").
[[nodiscard]] std::filesystem::path partial_path(const std::filesystem::path& target);

// Refuses a target that would overwrite the database in use: the database file, its "-wal" and
// "-shm" files or the lock file of its folder, named directly, through "./" or "..", or through a
// link (an existing target is also compared by its file identity). AppError{InvalidInput}
// kTargetIsDatabase then; AppError{IoError} "erro de arquivo: Is a directory" for an existing
// folder. Nothing is written.
void check_export_target(const std::filesystem::path& target, const std::filesystem::path& database);

// Writes `bytes` to partial_path(target) (created anew or emptied, never through a link, no
// folder created), flushes and closes it, then moves it over `target`. AppError{IoError}
// "erro de arquivo: {system's text}" on failure: a partial file whose writing failed stays as it
// was left; one whose move failed is removed. The target is untouched on every failure.
void write_export_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace valmora::api::exports
