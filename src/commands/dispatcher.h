#pragma once
// dispatch_command: finds a domain command by its exact name and runs it on the connection held
// under the database lock. Every AppError becomes the answer through api_error_from; an
// exception of any other type is an abnormal failure and passes out to the caller (`api`),
// which marks the database lock abandoned.
#include <optional>
#include <string_view>
#include <utility>

#include "core/src/db/db.h"
#include "src/commands/api_error.h"
#include "src/commands/registry.h"

namespace valmora::commands {

// The answer of a domain call: a JSON value, or the error.
struct Outcome {
  json value;
  std::optional<ApiError> error;

  [[nodiscard]] bool ok() const { return !error.has_value(); }
  static Outcome success(json v) { return Outcome{std::move(v), std::nullopt}; }
  static Outcome failure(ApiError e) { return Outcome{json(), std::move(e)}; }
};

// 1. An unknown name answers UNKNOWN_COMMAND "comando desconhecido: {name}" and touches nothing.
// 2. The session gate (owner_check.h).
// 3. The handler: reads its arguments, checks the owner where asked, does its work, writes its
//    answer (command.h).
[[nodiscard]] Outcome dispatch_command(db::Db& db, std::string_view name, json args);
// A command that needs no database, run without one (no database open, or the lock out of use):
// its argument reading and its work only. Nothing when `name` is not such a command.
[[nodiscard]] std::optional<Outcome> dispatch_without_database(const CommandTable& table, std::string_view name,
                                                               const json& args);
// The same on a given table (the program's, or a test's own), with what the
// command's preparation left when the caller ran it before taking the lock, and where a handler
// may leave work for after the lock (null: such work is done at once).
[[nodiscard]] Outcome dispatch_command(const CommandTable& table, db::Db& db, std::string_view name, json args,
                                       const Prepared* prepared = nullptr, Deferred* deferred = nullptr);
// The command's preparation (command.h) run on `args`; nothing when `name` has none.
[[nodiscard]] std::optional<Prepared> prepare_command(const CommandTable& table, std::string_view name,
                                                      const json& args);

}  // namespace valmora::commands
