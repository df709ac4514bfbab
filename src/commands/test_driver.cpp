/*
 * Sends commands through the same api entry points the interface uses, on a database lock the
 * invoker owns, with a command table made of any extra handler tables followed by the program's
 * service tables. invoke and invoke_error turn an unexpected outcome into an InvokeError, and
 * invoke_text builds the envelope text so that the reply is exactly what the interface would
 * receive.
 */
#include "src/commands/test_driver.h"

#include <utility>

namespace valmora::commands {

namespace {

// Extra tables go first so their rows win over the program's rows of the same name.
std::vector<std::span<const Command>> joined(std::vector<std::span<const Command>> extra) {
  for (const auto& t : service_tables()) extra.push_back(t);
  return extra;
}

}  // namespace

InvokeError::InvokeError(ApiError error)
    : std::runtime_error(error.code + ": " + error.message), error_(std::move(error)) {}

// tables_ is declared before table_, so the vector is filled before the table is built over it.
Invoker::Invoker() : tables_(joined({})), table_(tables_) {}

Invoker::Invoker(db::Db db) : lock_(std::move(db)), tables_(joined({})), table_(tables_) {}

Invoker::Invoker(db::Db db, std::vector<std::span<const Command>> extra)
    : lock_(std::move(db)), tables_(joined(std::move(extra))), table_(tables_) {}

Outcome Invoker::call(std::string_view command, json args) { return app::api(lock_, table_, command, std::move(args)); }

json Invoker::invoke(std::string_view command, json args) {
  Outcome out = call(command, std::move(args));
  if (!out.ok()) throw InvokeError(std::move(*out.error));
  return answer_value(std::move(out.value));
}

ApiError Invoker::invoke_error(std::string_view command, json args) {
  Outcome out = call(command, std::move(args));
  // A success is reported as code "OK" carrying the answer text, so the failing test prints what
  // came back.
  if (out.ok()) throw InvokeError(ApiError{"OK", answer_text(out.value)});
  return std::move(*out.error);
}

app::ChannelReply Invoker::invoke_text(std::string_view command, std::string_view args_json) {
  std::string envelope = "{\"command\":" + json(std::string(command)).dump();
  if (!args_json.empty()) envelope += ",\"args\":" + std::string(args_json);
  envelope += "}";
  return invoke_envelope(envelope);
}

app::ChannelReply Invoker::invoke_envelope(std::string_view envelope_json) {
  return app::api_reply(lock_, table_, envelope_json);
}

db::Db& Invoker::db() {
  auto locked = app::lock_database(lock_);
  if (!locked) throw InvokeError(locked.error());
  return locked.db();
}

}  // namespace valmora::commands
