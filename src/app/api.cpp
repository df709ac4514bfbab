/*
 * Runs one interface request from its JSON envelope to a channel reply. api_reply parses the text
 * and read_api_envelope checks it. api prepares the command outside the database lock, dispatches
 * it under the lock, then runs any deferred work on a read-only second connection once the lock is
 * released. Statement imports also serialize on the process-wide statement_turn mutex.
 * preparation_road inspects an envelope without running it.
 */
#include "src/app/api.h"

#include <mutex>
#include <string>
#include <utility>

#include <sqlite3.h>

#include "src/commands/args.h"

namespace valmora::app {

namespace {

using commands::json;
using commands::Outcome;

ChannelReply shell_refusal(const std::string& text) {
  // Refusals go out as a plain JSON string, and the replace handler writes U+FFFD for invalid
  // UTF-8 instead of throwing.
  return ChannelReply{false, json(text).dump(-1, ' ', false, json::error_handler_t::replace)};
}

// The file of the connection, for a second connection to it; empty for a database in memory.
std::string database_file(db::Db& db) {
  const char* name = sqlite3_db_filename(db.handle(), "main");
  // A null name maps to empty, which api treats as a database in memory by passing no Deferred.
  return name == nullptr ? std::string() : std::string(name);
}

// Work deferred by a handler, on a connection of its own that refuses every write. The database
// lock is not held: an error here is the command's answer and leaves the lock as it is.
Outcome run_deferred(const std::string& file, commands::Deferred& deferred) {
  try {
    db::Db reader = db::Db::open(file);
    // query_only makes this connection refuse every write, so the deferred work can only read.
    reader.exec_script("PRAGMA query_only = ON;");
    return Outcome::success(deferred.work(reader));
  } catch (const AppError& e) {
    return Outcome::failure(commands::api_error_from(e));
  }
}

}  // namespace

std::mutex& statement_turn() {
  static std::mutex turn;
  return turn;
}

std::variant<ApiEnvelope, std::string> read_api_envelope(json envelope) {
  if (!envelope.is_object()) {
    return std::string("argumentos inválidos para o comando api: era esperado um objeto {command, args}");
  }
  const auto command = envelope.find("command");
  if (command == envelope.end()) {
    return std::string("argumento `command` ausente no comando api");
  }
  if (!command->is_string()) {
    return std::string("argumento `command` inválido no comando api: era esperado um texto");
  }
  ApiEnvelope out{command->get<std::string>(), json::object()};
  const auto args = envelope.find("args");
  // Absent or null args keep the {} set above. Any other value, arrays and scalars included, is
  // moved in as given.
  if (args != envelope.end() && !args->is_null()) out.args = std::move(*args);
  return out;
}

Outcome api(DbLock& lock, std::string_view command, json args) {
  return api(lock, commands::command_table(), command, std::move(args));
}

Outcome api(DbLock& lock, const commands::CommandTable& table, std::string_view command, json args,
            FileCall* file_call) {
  const auto prepared = commands::prepare_command(table, command, args);
  if (file_call != nullptr && !file_call->go_on()) {
    return Outcome::failure(commands::ApiError{std::string(commands::code::kIoError), std::string(kFileLetGo)});
  }
  // The statement imports, their files read, are planned one at a time: each plan holds a whole
  // statement's rows besides the file's.
  std::unique_lock<std::mutex> statements_turn;
  // Default-constructed, this lock owns nothing. It is taken only for commands prepared on the
  // statement thread, and it stays held until api returns, deferred work included.
  if (const auto* row = table.find(command);
      row != nullptr && row->prepare != nullptr && row->prepared_on == commands::PreparedOn::statement_thread) {
    statements_turn = std::unique_lock<std::mutex>(statement_turn());
  }
  commands::Deferred deferred;
  std::string file;
  {
    // The inner scope releases the database lock before run_deferred, so other commands can be
    // answered while the deferred work reads.
    auto locked = lock_database(lock);
    // Only a command that reads no database gets an outcome without the lock. Every other name,
    // unknown ones included, gets the lock's error.
    if (!locked) {
      // The few commands that read no database still answer.
      if (auto outcome = commands::dispatch_without_database(table, command, args)) return std::move(*outcome);
      return Outcome::failure(locked.error());
    }
    try {
      file = database_file(locked.db());
      // An empty file name passes no Deferred, so nothing is deferred to a second connection.
      auto outcome = commands::dispatch_command(table, locked.db(), command, std::move(args),
                                                prepared ? &*prepared : nullptr, file.empty() ? nullptr : &deferred);
      if (!deferred.work || !outcome.ok()) return outcome;
    } catch (...) {
      // Any exception escaping dispatch marks the lock abandoned, so later calls through it fail
      // with DB_UNAVAILABLE.
      locked.guard().abandon();
      return Outcome::failure(commands::db_unavailable_error(kUnexpectedFailure));
    }
  }
  return run_deferred(file, deferred);
}

std::optional<commands::PreparedOn> preparation_road(const commands::CommandTable& table,
                                                     std::string_view envelope_json) {
  try {
    const json envelope = commands::parse_request_json(envelope_json);
    // A non-object envelope such as [] counts as naming no command.
    const auto command = envelope.is_object() ? envelope.find("command") : envelope.end();
    if (command == envelope.end() || !command->is_string()) return std::nullopt;
    const auto* found = table.find(command->get<std::string>());
    if (found == nullptr || found->prepare == nullptr) return std::nullopt;
    return found->prepared_on;
  } catch (const commands::JsonSyntaxError&) {
    return std::nullopt;
  }
}

bool has_preparation(const commands::CommandTable& table, std::string_view envelope_json) {
  return preparation_road(table, envelope_json).has_value();
}

ChannelReply to_channel_reply(const Outcome& outcome) {
  if (outcome.ok()) return ChannelReply{true, commands::answer_text(outcome.value)};
  return ChannelReply{false, commands::api_error_to_text(*outcome.error)};
}

ChannelReply to_channel_reply(Outcome&& outcome) {
  if (outcome.ok()) return ChannelReply{true, commands::answer_text(std::move(outcome.value))};
  return ChannelReply{false, commands::api_error_to_text(*outcome.error)};
}

ChannelReply api_reply(DbLock& lock, std::string_view envelope_json) {
  return api_reply(lock, commands::command_table(), envelope_json);
}

ChannelReply api_reply(DbLock& lock, const commands::CommandTable& table, std::string_view envelope_json,
                       FileCall* file_call) {
  json envelope = json::object();
  // Empty text stands for {}, which read_api_envelope then refuses for the missing `command`.
  if (!envelope_json.empty()) {
    try {
      envelope = commands::parse_request_json(envelope_json);
    } catch (const commands::JsonSyntaxError& e) {
      return shell_refusal(e.what());
    }
  }
  auto read = read_api_envelope(std::move(envelope));
  // Envelope refusals are plain JSON strings, unlike the {code, message} value of command errors.
  if (auto* refusal = std::get_if<std::string>(&read)) return shell_refusal(*refusal);
  auto& call = std::get<ApiEnvelope>(read);
  return to_channel_reply(api(lock, table, call.command, std::move(call.args), file_call));
}

}  // namespace valmora::app
