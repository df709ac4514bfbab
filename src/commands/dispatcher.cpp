/*
 * Finds a command by name in a CommandTable and runs it. AppError and ArgError become a failed
 * Outcome, and any other exception passes out. dispatch_command runs the session gate and then the
 * handler with a Ctx over the database. prepare_command and dispatch_without_database use the same
 * lookup, but they reach the command's optional prepare and run_without_database hooks instead,
 * and they answer nothing when that hook is null.
 */
#include "src/commands/dispatcher.h"

#include <string>

#include "src/commands/owner_check.h"

namespace valmora::commands {

Outcome dispatch_command(db::Db& db, std::string_view name, json args) {
  // Uses the program's own table and passes no Prepared and no Deferred, so both reach the handler
  // as null.
  return dispatch_command(command_table(), db, name, std::move(args));
}

Outcome dispatch_command(const CommandTable& table, db::Db& db, std::string_view name, json args,
                         const Prepared* prepared, Deferred* deferred) {
  const Command* command = table.find(name);
  if (command == nullptr) return Outcome::failure(unknown_command_error(name));
  try {
    // The gate runs only after the name is found, so an unknown name is still reported as unknown
    // when nobody is signed in. A refusal from the gate is an AppError and is caught below, so it
    // becomes an answer rather than an escape.
    check_session_gate(db, command->name);
    Ctx ctx{db, prepared, deferred};
    return Outcome::success(command->run(ctx, args, *command));
  } catch (const AppError& e) {
    return Outcome::failure(api_error_from(e));
  } catch (const ArgError& e) {
    // A handler that read part of its arguments itself (read_json) and found them unreadable.
    return Outcome::failure(ApiError{std::string(code::kInvalidInput), std::string(kInvalidArgsPrefix) + e.what()});
  }
}

std::optional<Prepared> prepare_command(const CommandTable& table, std::string_view name, const json& args) {
  const Command* command = table.find(name);
  // Both an unknown name and a command without a preparation give std::nullopt, so the caller
  // cannot tell the two apart.
  if (command == nullptr || command->prepare == nullptr) return std::nullopt;
  return command->prepare(args);
}

std::optional<Outcome> dispatch_without_database(const CommandTable& table, std::string_view name, const json& args) {
  const Command* command = table.find(name);
  if (command == nullptr || command->run_without_database == nullptr) return std::nullopt;
  // No session gate runs on this path: only the argument reading and the command's own work.
  try {
    return Outcome::success(command->run_without_database(args));
  } catch (const AppError& e) {
    return Outcome::failure(api_error_from(e));
  } catch (const ArgError& e) {
    return Outcome::failure(ApiError{std::string(code::kInvalidInput), std::string(kInvalidArgsPrefix) + e.what()});
  }
}

}  // namespace valmora::commands
