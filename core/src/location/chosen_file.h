#pragma once
// Writing a file at a path the user chose (a backup copy, an export): the finished file is built
// under a fresh temporary name beside the target, readable by this user only, flushed to the disk
// and moved over the target last, so the target is either what it was or the whole new file.
// What sits at the target must be a plain file (or nothing): a folder, a named pipe, a device, a
// socket or a symbolic link there is never replaced.
#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

namespace valmora::location {

inline constexpr std::string_view kNotRegularTarget = "o caminho não é um arquivo comum";

// The refusals of a chosen target, nothing written: a relative path is
// AppError{InvalidInput} `relative_message`; an existing folder AppError{IoError}
// "erro de arquivo: é uma pasta"; anything else there that is not a plain file (the link itself
// is looked at, not what it points to) AppError{IoError} "erro de arquivo: o caminho não é um
// arquivo comum".
void check_chosen_target(const std::filesystem::path& target, std::string_view relative_message);

// A temporary file of the program, open and held (an advisory lock on it) while this object lives,
// so that the clean-up of another running copy of the program leaves it alone. Going away closes
// it and leaves the file where it is: the caller has moved it over its target or removed it.
class HeldTemp {
 public:
  HeldTemp(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~HeldTemp();
  HeldTemp(HeldTemp&& other) noexcept;
  HeldTemp& operator=(HeldTemp&&) = delete;
  HeldTemp(const HeldTemp&) = delete;
  HeldTemp& operator=(const HeldTemp&) = delete;

  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Creates an empty file under a fresh name in the folder of `target`, "<name>.<tag>.parcial", and
// answers it held (never an existing name, never through a link, mode 0600). The tag is 8 random
// hexadecimal digits followed by 8 of a check of the name and those digits, so that the program
// tells its own temporaries from a user's file that only looks like one. Before that, what an
// interrupted write to the same target left there is removed (remove_leftover_temporaries).
// AppError{IoError} when it cannot be created.
[[nodiscard]] HeldTemp create_temp_beside(const std::filesystem::path& target);

// Removes what an interrupted write of the program left beside `target`: its temporaries of that
// name (and the "-journal", "-wal" or "-shm" file the database library keeps beside one). Only a
// plain file of this user whose name carries a right check is removed, and only while no running
// copy of the program holds it; a user's file named like one is never touched. Failures are
// ignored.
void remove_leftover_temporaries(const std::filesystem::path& target);

// The same for the temporaries of every name in `folder` whose target name passes `wanted`
// (every name when none is given): the clean-up of the program's own folders.
void remove_leftover_temporaries_in(const std::filesystem::path& folder,
                                    const std::function<bool(std::string_view target_name)>& wanted = nullptr);

// Removes `file` unless a running copy of the program holds it (see HeldTemp); true when it was
// removed or was not there. A link is removed as the link itself.
bool remove_unless_held(const std::filesystem::path& file);

// Opens the new file `file` for writing (O_EXCL, never through a link, mode 0600) and answers it
// held. AppError{IoError} when it cannot be created.
[[nodiscard]] HeldTemp create_held_file(const std::filesystem::path& file);

// Moves the finished `temp` over `target` once more checked as by check_chosen_target; `temp` is
// removed when the move is refused or fails (AppError then).
void move_over_target(const std::filesystem::path& temp, const std::filesystem::path& target);

// The whole way for a file built in memory: check_chosen_target, a fresh temporary beside the
// target filled with `bytes` and flushed, then moved over the target. On every failure (a full
// disk included) the temporary is removed and the target is untouched. The folder must exist.
void write_chosen_file(const std::filesystem::path& target, std::string_view bytes,
                       std::string_view relative_message);

}  // namespace valmora::location
