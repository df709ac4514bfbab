#pragma once
// Drives domain commands in-process along the whole road the interface uses: `api` -> database
// lock -> dispatcher -> session gate -> argument reader -> owner check -> handler -> answer.
// For the tests of every subsystem:
//
//   commands::Invoker app(db::open_migrated_temp_db(...));
//   app.invoke("setup_family", {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
//   EXPECT_EQ(app.invoke_error("rename_family", {{"name", ""}}),
//             (commands::ApiError{"INVALID_INPUT", "informe o nome da família"}));
//   EXPECT_EQ(app.invoke_text("get_family", "{}").json, R"({"currency":"BRL",...})");
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "src/app/api.h"
#include "src/app/db_lock.h"
#include "src/commands/dispatcher.h"
#include "src/commands/registry.h"

namespace valmora::commands {

// A call that was expected to succeed answered an error (or the reverse).
class InvokeError : public std::runtime_error {
 public:
  explicit InvokeError(ApiError error);
  const ApiError& error() const { return error_; }

 private:
  ApiError error_;
};

class Invoker {
 public:
  // No database at all (start-up could not open one).
  Invoker();
  // The program's command table on `db`.
  explicit Invoker(db::Db db);
  // The program's table with `extra` handler tables placed first: their rows serve the names
  // they give, in this invoker only, in place of the program's own handlers.
  Invoker(db::Db db, std::vector<std::span<const Command>> extra);

  // The answer; an error answer throws InvokeError.
  json invoke(std::string_view command, json args = json::object());
  // The error of a call that must fail; a success throws InvokeError with code "OK" and the answer.
  ApiError invoke_error(std::string_view command, json args = json::object());
  // The outcome, whatever it is.
  Outcome call(std::string_view command, json args = json::object());
  // From JSON text of the arguments (keys given twice are seen), to the reply's text exactly as
  // the interface receives it. `args_json` empty means no args.
  app::ChannelReply invoke_text(std::string_view command, std::string_view args_json);
  // The whole envelope as text ({"command": ..., "args": ...}).
  app::ChannelReply invoke_envelope(std::string_view envelope_json);

  // The connection, for a test's own setup and checks between calls.
  db::Db& db();
  app::DbLock& lock() { return lock_; }
  const CommandTable& table() const { return table_; }

 private:
  app::DbLock lock_;
  std::vector<std::span<const Command>> tables_;
  CommandTable table_;
};

// The family "Casa" of Ana, in family use, with a checking account "Banco" opened at zero on
// `opened`; answers the account's id.
inline std::string family_with_bank(Invoker& app, std::string_view opened = "2020-01-01") {
  app.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
  const json accounts = app.invoke("create_account", {{"input",
                                                        {{"name", "Banco"},
                                                         {"type", "checking"},
                                                         {"initialBalance", 0},
                                                         {"initialBalanceDate", opened}}}});
  return accounts["accounts"][0]["id"];
}

}  // namespace valmora::commands
