// The request channel's own handler: the eleven system commands are answered here, `api` carries
// every domain command to the dispatcher, any other name is left to the caller's "unknown" answer.
#include "src/app/request_channel.h"

#include <fmt/format.h>

#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "core/src/backup/backups.h"
#include "core/src/backup/encrypted.h"
#include "core/src/backup/restore.h"
#include "core/src/db/write_refusal.h"
#include "core/src/location/data_folder.h"
#include "core/src/location/data_location_change.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/family/session.h"
#include "src/app/api.h"
#include "src/app/app_state.h"
#include "src/app/file_calls.h"
#include "src/app/startup.h"
#include "src/app/worker_pool.h"
#include "src/commands/api_error.h"
#include "src/commands/args.h"
#include "src/commands/online/refresh.h"

namespace valmora::app {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

// A refusal of the channel itself (unreadable arguments, unknown name): a plain JSON string,
// not a {code, message} object.
struct ShellRefusal {
  std::string text;
};

ChannelReply answer(const ordered_json& value) { return {true, value.dump()}; }
ChannelReply answer_error(const commands::ApiError& error) { return {false, commands::api_error_to_text(error)}; }
ChannelReply answer_refusal(std::string_view text) {
  return {false, json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace)};
}

json parse_arguments(std::string_view name, std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return json::object();
  // The same bounded reader as the domain commands': nesting and size cannot make it costly.
  try {
    return commands::parse_request_json(text);
  } catch (const commands::JsonSyntaxError& error) {
    const std::string_view reason = error.what();
    throw ShellRefusal{fmt::format("argumentos inválidos para o comando {}: {}", name,
                                   reason == "o corpo da requisição não é um JSON válido"
                                       ? std::string_view("o texto não é um JSON válido")
                                       : reason)};
  }
}

// A required text argument: absent, null or of another type is refused by the channel.
std::string text_argument(std::string_view command, const json& args, const char* key) {
  if (args.is_object()) {
    const auto it = args.find(key);
    if (it != args.end() && it->is_string()) {
      // A NUL would cut the path short: another file than the one named.
      if (it->get_ref<const std::string&>().find('\0') != std::string::npos) {
        throw ShellRefusal{
            fmt::format("argumento {} inválido para o comando {}: o texto contém o caractere U+0000", key, command)};
      }
      return it->get<std::string>();
    }
    if (it != args.end() && !it->is_null()) {
      throw ShellRefusal{fmt::format("argumento {} inválido para o comando {}: esperado um texto", key, command)};
    }
  }
  throw ShellRefusal{fmt::format("falta o argumento {} do comando {}", key, command)};
}

// A required boolean argument.
bool bool_argument(std::string_view command, const json& args, const char* key) {
  if (args.is_object()) {
    const auto it = args.find(key);
    if (it != args.end() && it->is_boolean()) return it->get<bool>();
    if (it != args.end() && !it->is_null()) {
      throw ShellRefusal{fmt::format("argumento {} inválido para o comando {}: esperado um booleano", key, command)};
    }
  }
  throw ShellRefusal{fmt::format("falta o argumento {} do comando {}", key, command)};
}

location::DataLocationMode mode_argument(std::string_view command, const json& args) {
  const auto mode = location::data_location_mode_from_text(text_argument(command, args, "mode"));
  if (!mode) {
    throw ShellRefusal{fmt::format("argumento mode inválido para o comando {}: esperado \"copy\" ou \"use_existing\"",
                                   command)};
  }
  return *mode;
}

ordered_json optional_path(const std::optional<fs::path>& path) {
  return path ? ordered_json(path->string()) : ordered_json(nullptr);
}

ordered_json system_status(const AppState& state) {
  ordered_json status;
  status["appVersion"] = std::string(kAppVersion);
  status["devMode"] = false;
  status["dataDir"] = state.data_dir.string();
  status["defaultDataDir"] = state.default_data_dir.string();
  status["customLocation"] = state.custom_location;
  status["missingLocation"] = optional_path(state.missing_location);
  status["machine"] = state.machine;
  status["dbPath"] = state.db_path.string();
  status["schemaVersion"] = state.schema_version;
  status["latestSchemaVersion"] = state.latest_schema_version;
  status["appliedMigrations"] = state.applied_migrations;
  status["preMigrationBackup"] = optional_path(state.pre_migration_backup);
  status["error"] = state.startup_error ? ordered_json(commands::api_error_to_ipc(*state.startup_error))
                                        : ordered_json(nullptr);
  return status;
}

ordered_json backup_entries(const std::vector<backup::BackupEntry>& entries) {
  ordered_json list = ordered_json::array();
  for (const auto& entry : entries) {
    ordered_json item;
    item["path"] = entry.path.string();
    item["fileName"] = entry.file_name;
    item["kind"] = std::string(backup::kind_name(entry.kind));
    item["sizeBytes"] = entry.size_bytes;
    item["modifiedAt"] = entry.modified_at;
    list.push_back(std::move(item));
  }
  return list;
}

// Runs `work(db)` under the lock already taken; the answer, or the error value of the work.
template <class F>
ChannelReply with_locked_database(LockResult& locked, F&& work) {
  try {
    return answer(locked.guard().run(std::forward<F>(work)));
  } catch (const AppError& error) {
    return answer_error(commands::api_error_from(error));
  } catch (const std::exception&) {
    // The guard has marked the lock abandoned.
    return answer_error(commands::db_unavailable_error(kUnexpectedFailure));
  }
}

// Runs `work(db)` under the database lock; the answer, or the error value of the lock or the work.
template <class F>
ChannelReply with_database(AppState& state, F&& work) {
  auto locked = lock_database(state.db);
  if (!locked) return answer_error(locked.error());
  return with_locked_database(locked, std::forward<F>(work));
}

ChannelReply list_backups(AppState& state) {
  // The listing needs no database; while the database is open it still needs someone signed in.
  if (state.db.has_database()) {
    auto locked = lock_database(state.db);
    if (locked) services::family::require_signed_in(locked.db());
  }
  return answer(backup_entries(backup::list_backup_files(state.data_dir)));
}

ChannelReply create_backup_now(AppState& state) {
  return with_database(state, [&](db::Db& db) {
    services::family::require_signed_in(db);
    services::require_owner(db);
    backup::create_backup(db, backup::backup_folder(state.data_dir, backup::BackupKind::Manual),
                          backup::BackupKind::Manual);
    return backup_entries(backup::list_backup_files(state.data_dir));
  });
}

// The owner's check of the system commands that change data or where they live.
void require_owner_signed_in(db::Db& db) {
  services::family::require_signed_in(db);
  services::require_owner(db);
}

ordered_json restore_result(const backup::RestoreResult& result) {
  ordered_json value;
  value["preRestoreBackup"] = result.pre_restore_backup.string();
  value["restoredVersion"] = result.restored_version;
  value["appliedMigrations"] = result.applied_migrations;
  return value;
}

// The answer to every write once the data folder changed, until the program starts again.
constexpr std::string_view kReopenForNewFolder = "reabra o Valmora para continuar usando a nova pasta";

// What a command did before taking the database lock with the file or folder the user named: its
// value, or the refusal it met, raised under the lock after the owner's check so that the answers
// keep their order. Nothing is read while no database is open: the lock answers then.
template <class T>
struct BeforeLock {
  std::optional<T> value;
  std::exception_ptr error;
  const T& get() const {
    if (error) std::rethrow_exception(error);
    return *value;
  }
};

template <class F>
auto before_lock(AppState& state, F&& work) {
  BeforeLock<std::decay_t<decltype(work())>> out;
  if (!state.db.has_database()) return out;
  try {
    out.value.emplace(work());
  } catch (const AppError&) {
    out.error = std::current_exception();
  }
  return out;
}

// Whether a call run on a thread of its own goes on once its file is read (file_calls.h): false when
// the exit step answered it and let it go meanwhile.
bool goes_on(FileCall* file_call) { return file_call == nullptr || file_call->go_on(); }

ChannelReply change_data_location(AppState& state, const std::string& path, location::DataLocationMode mode,
                                  FileCall* file_call) {
  // The chosen folder, and the database already there, are looked at before the lock.
  const auto checked = before_lock(state, [&] {
    location::check_data_folder_choice(path, mode);
    return true;
  });
  if (!goes_on(file_call)) return file_let_go_reply();
  return with_database(state, [&](db::Db& db) {
    require_owner_signed_in(db);
    checked.get();
    location::take_data_folder(db, state.default_data_dir, path, mode);
    // What this connection wrote from now on would stay behind in the old folder.
    db::refuse_writes(db, std::string(kReopenForNewFolder));
    return ordered_json(nullptr);
  });
}

ChannelReply reset_data_location(AppState& state) {
  // While the database is open, where the data live is the owner's decision; when it never opened
  // there is nobody to check, and this is the way back from a folder that cannot be used.
  // The same holds once an abnormal failure put the lock out of use: nobody can be checked then.
  if (state.db.has_database()) {
    auto locked = lock_database(state.db);
    if (locked) {
      return with_locked_database(locked, [&](db::Db& db) {
        require_owner_signed_in(db);
        location::clear_data_location(state.default_data_dir);
        if (state.custom_location) db::refuse_writes(db, std::string(kReopenForNewFolder));
        return ordered_json(nullptr);
      });
    }
  }
  location::clear_data_location(state.default_data_dir);
  return answer(nullptr);
}

// The chosen file is read and checked into a private copy before the lock; under the lock only
// the private copy is read.
ChannelReply restore_backup(AppState& state, const std::string& path, FileCall* file_call) {
  const auto prepared = before_lock(state, [&] { return backup::prepare_restore(state.data_dir, state.db_path, path); });
  if (!goes_on(file_call)) return file_let_go_reply();
  return with_database(state, [&](db::Db& db) {
    require_owner_signed_in(db);
    backup::check_restore_allowed(db);
    return restore_result(backup::finish_restore(db, state.data_dir, prepared.get()));
  });
}

ChannelReply restore_encrypted_backup(AppState& state, const std::string& path, const std::string& password,
                                      FileCall* file_call) {
  const auto prepared =
      before_lock(state, [&] { return backup::prepare_encrypted_restore(state.data_dir, path, password); });
  if (!goes_on(file_call)) return file_let_go_reply();
  return with_database(state, [&](db::Db& db) {
    require_owner_signed_in(db);
    backup::check_restore_allowed(db);
    return restore_result(backup::finish_restore(db, state.data_dir, prepared.get()));
  });
}

// The system commands that read a file or folder the user named.
bool reads_named_file(std::string_view name) {
  return name == "restore_backup" || name == "restore_encrypted_backup" || name == "change_data_location";
}

ChannelReply run_system_command(AppState& state, std::string_view name, const json& args, FileCall* file_call) {
  // Names are matched exactly, case included.
  if (name == "get_system_status") return answer(system_status(state));
  if (name == "list_backups") return list_backups(state);
  if (name == "create_backup_now") return create_backup_now(state);
  if (name == "restart_app") restart_process();
  if (name == "force_open_database") {
    location::write_open_anyway_marker(state.default_data_dir);
    restart_process();
  }
  if (name == "change_data_location") {
    const std::string path = text_argument(name, args, "path");
    return change_data_location(state, path, mode_argument(name, args), file_call);
  }
  if (name == "reset_data_location") return reset_data_location(state);
  if (name == "restore_backup") return restore_backup(state, text_argument(name, args, "path"), file_call);
  if (name == "restore_encrypted_backup") {
    const std::string path = text_argument(name, args, "path");
    return restore_encrypted_backup(state, path, text_argument(name, args, "password"), file_call);
  }
  throw ShellRefusal{fmt::format("comando desconhecido: {}", name)};
}

// The answer of a call of the channel that is not an online refresh; `file_call` for a call run on
// a thread of its own (file_calls.h).
ChannelReply answer_request(AppState& state, std::string_view name, std::string_view args_json,
                            FileCall* file_call = nullptr) {
  try {
    return name == "api" ? api_reply(state.db, commands::command_table(), args_json, file_call)
                         : run_system_command(state, name, parse_arguments(name, args_json), file_call);
  } catch (const ShellRefusal& refusal) {
    return answer_refusal(refusal.text);
  } catch (const AppError& error) {
    return answer_error(commands::api_error_from(error));
  } catch (const json::exception& error) {
    // An answer that cannot be written as JSON (a path that is not valid UTF-8).
    return answer_refusal(error.what());
  } catch (const std::exception& error) {
    return answer_refusal(fmt::format("o comando {} falhou: {}", name, error.what()));
  }
}

}  // namespace

void handle_request(AppState& state, std::string_view name, std::string_view args_json, ReplyFn reply) {
  // The online refreshes answer later, from their background task.
  if (name == "refresh_online" || name == "refresh_quotes") {
    try {
      const json args = parse_arguments(name, args_json);
      std::string today = text_argument(name, args, "today");
      if (name == "refresh_quotes") {
        commands::online::start_refresh_quotes(state, std::move(today), std::move(reply));
      } else {
        const bool force = bool_argument(name, args, "force");
        commands::online::start_refresh_online(state, std::move(today), force, std::move(reply));
      }
    } catch (const ShellRefusal& refusal) {
      reply(answer_refusal(refusal.text));
    } catch (const AppError& error) {
      reply(answer_error(commands::api_error_from(error)));
    } catch (const std::exception& error) {
      reply(answer_refusal(fmt::format("o comando {} falhou: {}", name, error.what())));
    }
    return;
  }
  // A statement import reads its file, then plans it, for a long while on a big file; a command
  // that reads a file the user named may wait on a slow drive. Each runs on a thread of its own and
  // answers from there, so the other calls are answered meanwhile, and its reading starts at once
  // however many others a stalled drive holds (the imports then plan one at a time, api.h).
  std::optional<commands::PreparedOn> road;
  if (name == "api") {
    road = preparation_road(commands::command_table(), args_json);
  } else if (reads_named_file(name)) {
    road = commands::PreparedOn::file_threads;
  }
  if (road) {
    file_calls().start(std::move(reply),
                       [&state, name = std::string(name), args = std::string(args_json)](FileCall& call) {
                         call.answer(answer_request(state, name, args, &call));
                       });
    return;
  }
  reply(answer_request(state, name, args_json));
}

}  // namespace valmora::app
