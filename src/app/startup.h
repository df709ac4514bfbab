#pragma once
// Start-up, exit and restart, shared by the window and the loopback host:
//
//   const auto folder = app::application_data_folder();     // may throw std::runtime_error
//   auto state = app::setup_app(folder);                     // never fails
//   ... event loop; calls of the interface go to handle_request(*state, ...) ...
//   app::exit_step(*state);                                  // when the loop ends normally
//
// restart_process() replaces the running program with a fresh copy of itself (the same
// executable and arguments) without the exit step.
#include <filesystem>
#include <memory>
#include <string_view>

#include "src/app/app_state.h"

namespace valmora::app {

// The application's identifier (reverse-domain, last label the product's name) and version.
inline constexpr std::string_view kAppIdentifier = "br.com.valmora";
inline constexpr std::string_view kAppVersion = "1.11.1";

// $XDG_DATA_HOME/<identifier> when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/<identifier> (HOME, else the password database). Creates nothing. Throws
// std::runtime_error with "não foi possível localizar a pasta de dados do aplicativo: <reason>"
// when neither can be found; the caller prints it and ends the process.
[[nodiscard]] std::filesystem::path application_data_folder();

// The setup step: finds the data folder (pointer file), takes the open-anyway marker, checks and
// writes the lock file, opens and migrates the database (with a pre-migration backup of an older
// schema) and starts the session. Never fails: a failure from the lock check to the migrations
// is printed to stderr ("[valmora] falha ao abrir o banco: ...") and held in startup_error, and
// the state comes back without a database.
[[nodiscard]] std::unique_ptr<AppState> setup_app(const std::filesystem::path& app_data_folder);

// Tells the background work of `state` that the program is ending: the online requests in flight
// are aborted, none is started, and no refresh applies anything from now on (each answers that it
// was interrupted). The calls reading a file the user named get half a second to finish their
// reading; those still reading then (a stalled drive) are answered IO_ERROR kFileLetGo at once and
// let go, and no such call starts any more (file_calls.h). Safe from any thread, more than once.
void begin_exit(AppState& state);

// The exit step, when the event loop has ended: begin_exit, then waits for the background
// tasks (the refreshes, the calls reading a file that went on past their reading) to end, so none
// outlives `state`; then the automatic backup (with its pruning and its copy to the backup-copy
// folder) when switched on, the checkpoint of the write-ahead log, and the removal of this
// computer's lock file when start-up had no error and no other running copy of this computer still
// uses the folder. Failures go to stderr only. When a call let go is still held by its drive, the
// process ends there with status 0 (std::_Exit, nothing destroyed) instead of returning.
void exit_step(AppState& state);

// Re-executes this program (/proc/self/exe) with the arguments it was started with, at once,
// without the exit step: no automatic backup, no checkpoint, the lock file stays. Open files are
// not inherited. Only returns by ending the process when the new program cannot be started.
[[noreturn]] void restart_process();

}  // namespace valmora::app

namespace valmora::app {

// Keeps up to 64 MiB of freed memory in the process instead of handing it back to the system
// after every large answer; otherwise the next command pays page faults to take it again
// (the one-month entry list ran four times slower).
void tune_allocator();

}  // namespace valmora::app
