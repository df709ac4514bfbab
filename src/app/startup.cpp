#include "src/app/startup.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/src/backup/backups.h"
#include "core/src/db/migrations.h"
#include "core/src/db/speed_script.h"
#include "core/src/location/data_folder.h"
#include "core/src/services/family/session.h"
#include "core/src/services/settings/settings.h"
#include "src/app/file_calls.h"
#include "src/app/worker_pool.h"

namespace valmora::app {

namespace fs = std::filesystem;

namespace {

constexpr auto kCheckpoint = R"sql(PRAGMA wal_checkpoint(TRUNCATE);)sql";
// How long the exit step lets the calls still reading a file the user named finish their reading
// before it answers them and lets them go.
constexpr std::chrono::milliseconds kFileReadGrace{500};

void print_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

std::optional<std::string> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Steps 5 to 13 of the setup: the lock check up to the migrations. Anything thrown stops the
// opening; the connection, if opened, is closed on the way out.
void open_database(AppState& state, bool skip_lock_check) {
  if (!skip_lock_check) {
    if (const auto lock = location::read_lock_file(state.data_dir); lock && lock->machine != state.machine) {
      throw db_locked_error(lock->machine, location::lock_since_for_display(lock->since));
    }
  }
  location::create_private_folders(state.data_dir);
  state.data_folder_hold = location::FolderHold(state.data_dir);
  location::write_lock_file(state.data_dir, {state.machine, location::utc_now_text()});
  // What a backup or an encrypted save interrupted by a crash left behind goes first.
  backup::remove_unfinished_backups(state.data_dir);

  location::prepare_database_file(state.db_path);
  auto database = db::Db::open(state.db_path);
  db::verify_applied_migrations(database);
  const std::int64_t version = db::schema_version(database);
  const auto pending = db::pending_migrations(database);
  std::optional<fs::path> pre_migration;
  if (version >= 1 && !pending.empty()) {
    const auto folder = backup::backup_folder(state.data_dir, backup::BackupKind::PreMigration);
    pre_migration = backup::create_backup(database, folder, backup::BackupKind::PreMigration, version);
    backup::prune_backups(folder, backup::BackupKind::PreMigration, backup::kPreMigrationKeep);
  }
  const auto run = db::run_migrations(database);
  // The speed structures only make reads faster: without them every command still answers the
  // same, so a failure to make them is reported and the opening goes on.
  try {
    db::apply_speed_script(database);
  } catch (const AppError& error) {
    print_line("[valmora] falha ao criar os índices de velocidade: " + error.message());
  }

  try {
    services::family::start_session(database);
  } catch (const AppError& error) {
    print_line("[valmora] falha ao iniciar a sessão: " + error.message());
  }

  state.applied_migrations = run.applied;
  state.schema_version = run.version_after;
  state.pre_migration_backup = std::move(pre_migration);
  state.db.install(std::move(database));
}

// The automatic backup of the exit step; throws what stops it.
void automatic_backup(db::Db& database, const AppState& state) {
  namespace settings = services::settings;
  if (!settings::auto_backup_enabled(database)) return;
  const std::size_t keep = settings::auto_backup_keep(database);
  const auto copy_dir = settings::backup_copy_dir(database);
  const auto folder = backup::backup_folder(state.data_dir, backup::BackupKind::Automatic);
  const auto made = backup::create_backup(database, folder, backup::BackupKind::Automatic);
  backup::prune_backups(folder, backup::BackupKind::Automatic, keep);
  if (copy_dir) {
    try {
      backup::copy_backup_to_folder(made, fs::path(*copy_dir), keep);
    } catch (const AppError& error) {
      print_line("[valmora] cópia do backup para " + *copy_dir + " falhou: " + error.message());
    }
  }
}

// The arguments this process was started with, as the kernel keeps them.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (const char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) args.push_back(current);
  return args;
}

// Marks every descriptor above the standard three close-on-exec, so the new program inherits
// neither the database files nor the listening socket.
void close_descriptors_on_exec() {
  std::vector<int> fds;
  std::error_code ec;
  for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
    try {
      const int fd = std::stoi(it->path().filename().string());
      if (fd > 2) fds.push_back(fd);
    } catch (const std::exception&) {
    }
  }
  for (const int fd : fds) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

}  // namespace

fs::path application_data_folder() {
  constexpr std::string_view kNoFolder = "não foi possível localizar a pasta de dados do aplicativo: ";
  if (const auto xdg = env_value("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / kAppIdentifier;
  }
  std::optional<std::string> home = env_value("HOME");
  if (!home) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir) {
      home = entry->pw_dir;
    }
  }
  if (!home) throw std::runtime_error(std::string(kNoFolder) + "a pasta pessoal do usuário não foi encontrada");
  return fs::path(*home) / ".local" / "share" / kAppIdentifier;
}

std::unique_ptr<AppState> setup_app(const fs::path& app_data_folder) {
  auto state = std::make_unique<AppState>();
  state->default_data_dir = app_data_folder;
  const auto folder = location::resolve_data_folder(app_data_folder);
  state->data_dir = folder.data_dir;
  state->custom_location = folder.custom_location;
  state->missing_location = folder.missing_location;
  const bool skip_lock_check = location::take_open_anyway_marker(app_data_folder);
  state->db_path = state->data_dir / location::kDatabaseFileName;
  state->machine = location::machine_name();
  state->latest_schema_version = db::kSchemaVersion;
  state->online = api::online::online_context_for(env_value("VALMORA_TEST_ONLINE_BASE"));

  try {
    open_database(*state, skip_lock_check);
  } catch (const std::exception& failure) {
    const auto* core = dynamic_cast<const AppError*>(&failure);
    const AppError error = core != nullptr ? *core : io_error(failure.what());
    print_line("[valmora] falha ao abrir o banco: " + error.message());
    state->startup_error = commands::api_error_from(error);
    state->applied_migrations.clear();
    state->schema_version = 0;
    state->pre_migration_backup.reset();
  }
  return state;
}

void begin_exit(AppState& state) {
  if (state.online.http.stop) state.online.http.stop->store(true);
  file_calls().let_go(kFileReadGrace);
}

void exit_step(AppState& state) {
  begin_exit(state);
  wait_for_background_work();
  std::optional<commands::ApiError> held;
  {
    auto locked = lock_database(state.db);
    if (!locked) {
      held = locked.error();
    } else {
      try {
        locked.guard().run([&](db::Db& database) { automatic_backup(database, state); });
      } catch (const AppError& error) {
        held = commands::api_error_from(error);
      } catch (const std::exception& error) {
        held = commands::ApiError{std::string(commands::code::kIoError), error.what()};
      }
    }
  }
  {
    auto locked = lock_database(state.db);
    if (locked) {
      try {
        locked.db().exec_script(kCheckpoint);
      } catch (const std::exception&) {
        // A failed checkpoint only leaves the log to the next start.
      }
    }
  }
  // Another running copy of this computer that still uses the folder keeps the lock file.
  if (!state.startup_error && state.data_folder_hold.last_holder()) {
    location::remove_lock_file_if_ours(state.data_dir, location::machine_name());
  }
  if (held) print_line("[valmora] backup automático falhou: " + held->message);
  // A thread still held by a drive that does not answer can be neither stopped nor waited for,
  // and nothing it may use once the drive answers can be destroyed: the process ends here, as soon
  // as the system lets go of that thread.
  if (file_calls().calls_let_go_still_held()) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
}

void restart_process() {
  std::fflush(stdout);
  std::fflush(stderr);
  const auto args = own_arguments();
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  close_descriptors_on_exec();
  // The new program starts with no signal blocked, whatever this thread was doing.
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  if (args.empty() || ::execv("/proc/self/exe", argv.data()) != 0) {
    std::perror("[valmora] não foi possível reiniciar");
  }
  std::_Exit(1);
}

}  // namespace valmora::app

namespace valmora::app {

void tune_allocator() { ::mallopt(M_TRIM_THRESHOLD, 64 << 20); }

}  // namespace valmora::app
