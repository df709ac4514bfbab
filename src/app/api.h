#pragma once
// The `api` command of the request channel: every domain request of the interface, as the
// envelope {command, args}. The database lock is taken before the name is looked at, so without
// a database even an unknown name answers DB_UNAVAILABLE.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/app/db_lock.h"
#include "src/app/file_calls.h"
#include "src/app/request_channel.h"
#include "src/commands/dispatcher.h"

namespace valmora::app {

// The answer given to the call that fails abnormally (the lock is marked abandoned with it).
inline constexpr std::string_view kUnexpectedFailure = "o acesso ao banco foi interrompido por um erro inesperado";

struct ApiEnvelope {
  std::string command;
  commands::json args;  // an empty object when the envelope has no args or null
};

// Reads the envelope: `command` must be a JSON string; `args` may be any JSON value, absent or
// null meaning {}. A refusal is the channel's own text (sent as a plain JSON string).
[[nodiscard]] std::variant<ApiEnvelope, std::string> read_api_envelope(commands::json envelope);

// The turn of the statement imports (command.h PreparedOn::statement_thread): taken by api() once
// the statement is read, held until it is planned.
std::mutex& statement_turn();

// The command's preparation (command.h) when it has one, before the lock; then lock_database,
// dispatch_command under the lock, release; then the work the handler deferred (command.h
// defer()), if any, on a second connection to the file that only reads. A failure of the lock is
// the answer (the name is never looked at). An exception other than AppError from the command
// under the lock marks the lock abandoned and answers DB_UNAVAILABLE kUnexpectedFailure. A call run
// on a thread of its own (`file_call`, file_calls.h) asks, between its preparation and the lock,
// whether it goes on: when the exit step let it go, it stops there and answers kFileLetGo. A
// statement import then waits for its turn (statement_turn) before the lock.
[[nodiscard]] commands::Outcome api(DbLock& lock, std::string_view command, commands::json args);
[[nodiscard]] commands::Outcome api(DbLock& lock, const commands::CommandTable& table, std::string_view command,
                                    commands::json args, FileCall* file_call = nullptr);

// The whole road from the channel's JSON text of the envelope to the reply: parse (a key given
// twice is remembered), read the envelope, api, then write the answer (sorted keys) or the error
// value {"code", "message"}.
[[nodiscard]] ChannelReply api_reply(DbLock& lock, std::string_view envelope_json);
[[nodiscard]] ChannelReply api_reply(DbLock& lock, const commands::CommandTable& table, std::string_view envelope_json,
                                     FileCall* file_call = nullptr);

// Whether the request channel runs the envelope's command apart from the others, so that they are
// answered meanwhile (a command with a preparation: a statement import, a command that reads a file
// the user named; each on a thread of its own, file_calls.h), and how; nothing for any other command.
[[nodiscard]] std::optional<commands::PreparedOn> preparation_road(const commands::CommandTable& table,
                                                                   std::string_view envelope_json);
// Whether the envelope names a command with a preparation.
[[nodiscard]] bool has_preparation(const commands::CommandTable& table, std::string_view envelope_json);

// The reply of an outcome: the answer's text, or the error value's text.
// The rvalue form moves a written answer's text into the reply.
[[nodiscard]] ChannelReply to_channel_reply(const commands::Outcome& outcome);
[[nodiscard]] ChannelReply to_channel_reply(commands::Outcome&& outcome);

}  // namespace valmora::app
