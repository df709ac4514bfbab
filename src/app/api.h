#pragma once
// The `api` command of the request channel: every domain request of the interface, as the
// envelope {command, args}. The database lock is taken before the name is looked at, so without
// a database even an unknown name answers DB_UNAVAILABLE.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "src/app/db_lock.h"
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

// The command's preparation (command.h) when it has one, before the lock; then lock_database,
// dispatch_command under the lock, release; then the work the handler deferred (command.h
// defer()), if any, on a second connection to the file that only reads. A failure of the lock is
// the answer (the name is never looked at). An exception other than AppError from the command
// under the lock marks the lock abandoned and answers DB_UNAVAILABLE kUnexpectedFailure.
[[nodiscard]] commands::Outcome api(DbLock& lock, std::string_view command, commands::json args);
[[nodiscard]] commands::Outcome api(DbLock& lock, const commands::CommandTable& table, std::string_view command,
                                    commands::json args);

// The whole road from the channel's JSON text of the envelope to the reply: parse (a key given
// twice is remembered), read the envelope, api, then write the answer (sorted keys) or the error
// value {"code", "message"}.
[[nodiscard]] ChannelReply api_reply(DbLock& lock, std::string_view envelope_json);
[[nodiscard]] ChannelReply api_reply(DbLock& lock, const commands::CommandTable& table, std::string_view envelope_json);

// Where the request channel runs the envelope's command apart from the others, so that they are
// answered meanwhile: the threads of a command with a preparation (a statement import, a command
// that reads a file the user named); nothing for any other command.
[[nodiscard]] std::optional<commands::PreparedOn> preparation_road(const commands::CommandTable& table,
                                                                   std::string_view envelope_json);
// Whether the envelope names a command with a preparation.
[[nodiscard]] bool has_preparation(const commands::CommandTable& table, std::string_view envelope_json);

// The reply of an outcome: the answer's text, or the error value's text.
// The rvalue form moves a written answer's text into the reply.
[[nodiscard]] ChannelReply to_channel_reply(const commands::Outcome& outcome);
[[nodiscard]] ChannelReply to_channel_reply(commands::Outcome&& outcome);

}  // namespace valmora::app
