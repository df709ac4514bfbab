#pragma once
// Writing a file at a path the user chose (a backup copy, an export): the finished file is built
// under a fresh temporary name beside the target, readable by this user only, flushed to the disk
// and moved over the target last, so the target is either what it was or the whole new file.
// What sits at the target must be a plain file (or nothing): a folder, a named pipe, a device, a
// socket or a symbolic link there is never replaced.
#include <filesystem>
#include <string_view>

namespace valmora::location {

inline constexpr std::string_view kNotRegularTarget = "o caminho não é um arquivo comum";

// The refusals of a chosen target, nothing written: a relative path is
// AppError{InvalidInput} `relative_message`; an existing folder AppError{IoError}
// "erro de arquivo: é uma pasta"; anything else there that is not a plain file (the link itself
// is looked at, not what it points to) AppError{IoError} "erro de arquivo: o caminho não é um
// arquivo comum".
void check_chosen_target(const std::filesystem::path& target, std::string_view relative_message);

// Creates an empty file under a fresh name in the folder of `target` ("<name>.<random>.parcial",
// never an existing name, never through a link, mode 0600) and answers its path.
// AppError{IoError} when it cannot be created.
[[nodiscard]] std::filesystem::path create_temp_beside(const std::filesystem::path& target);

// Moves the finished `temp` over `target` once more checked as by check_chosen_target; `temp` is
// removed when the move is refused or fails (AppError then).
void move_over_target(const std::filesystem::path& temp, const std::filesystem::path& target);

// The whole way for a file built in memory: check_chosen_target, a fresh temporary beside the
// target filled with `bytes` and flushed, then moved over the target. On every failure (a full
// disk included) the temporary is removed and the target is untouched. The folder must exist.
void write_chosen_file(const std::filesystem::path& target, std::string_view bytes,
                       std::string_view relative_message);

}  // namespace valmora::location
