#pragma once
// Moving the data folder: the services behind the commands that choose another data folder and
// go back to the default one. Both only write or remove the pointer file of the application-data
// folder; the change takes effect at the next start, and the open database, the data folder in
// use and its lock file stay as they are.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/src/db/db.h"

namespace valmora::location {

// How the chosen folder is taken: the current data are copied there, or the database already
// there is used.
enum class DataLocationMode { Copy, UseExisting };

// "copy" or "use_existing" (exactly); nothing for any other text.
[[nodiscard]] std::optional<DataLocationMode> data_location_mode_from_text(std::string_view text);

// Makes `chosen` the data folder from the next start on (the caller holds the database lock and
// has checked the owner). Refusals, nothing written:
//  - `chosen` not an existing folder: AppError{InvalidInput} "a pasta escolhida não existe";
//  - UseExisting without "valmora.db" there: AppError{InvalidInput} "essa pasta não tem um banco do
//    Valmora"; a file that fails validate_database_file: its error (Integrity, DbError);
//  - Copy when anything is at "valmora.db" there: AppError{InvalidInput} "essa pasta já tem um
//    banco do Valmora; escolha usar o banco que já está lá"; a failed copy: its error, and no
//    "valmora.db" is left there.
// Then `app_data_dir` is created when missing and the pointer file is written (through a
// temporary file) with `chosen` as text, without a line end; bytes that are not UTF-8 become the
// replacement character. Folder and file failures are AppError{IoError}.
void change_data_folder(db::Db& db, const std::filesystem::path& app_data_dir, std::string_view chosen,
                        DataLocationMode mode);

// The first half of change_data_folder, which needs no database and reads the chosen folder (and
// for UseExisting the database there) before the database lock is taken: its refusals above.
void check_data_folder_choice(std::string_view chosen, DataLocationMode mode);

// The second half, once check_data_folder_choice passed, under the database lock: for Copy the
// refusal of a "valmora.db" that appeared meanwhile and the copy; then the pointer file.
void take_data_folder(db::Db& db, const std::filesystem::path& app_data_dir, std::string_view chosen,
                      DataLocationMode mode);

// Removes the pointer file of `app_data_dir` when anything is there (AppError{IoError} when it
// cannot be removed); the data folder is the application-data folder again from the next start.
void clear_data_location(const std::filesystem::path& app_data_dir);

}  // namespace valmora::location
