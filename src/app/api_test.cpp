// The `api` road: the lock before the name, unknown names, the error value, sorted answers and
// the abandoned lock.
#include "src/app/api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>

#include "core/src/db/migrations.h"
#include "core/src/db/test_support.h"
#include "src/app/db_lock.h"
#include "src/commands/test_driver.h"

namespace valmora::app {
namespace {

using commands::ApiError;
using commands::Command;
using commands::IdArgs;
using commands::Ctx;
using commands::Invoker;
using commands::json;

json echo_args(Ctx&, const json& args, const Command&) { return args; }
json crash(Ctx&) { throw std::runtime_error("boom"); }
json refuse(Ctx&, IdArgs args) { throw not_found("registro " + args.id + " não encontrado"); }
json unsorted(Ctx&) { return json{{"transactionId", "t"}, {"id", "i"}, {"createdAt", "c"}, {"list", json::array()}}; }
json answer_from_db(Ctx& ctx) { return *ctx.db.query_int("SELECT 42"); }

// The invoker whose deferred work calls it again (one test at a time uses it).
Invoker* g_app = nullptr;
std::future<commands::Outcome> g_other;

// Work deferred after the lock: another command is answered meanwhile, the connection is not the
// lock's and refuses writes, and an error is the answer.
json defer_probe(Ctx& ctx) {
  db::Db* locked = &ctx.db;
  return commands::defer(ctx, [locked](db::Db& db) {
    json out;
    // Another call, from another thread: answered only if the lock is free meanwhile. The test
    // takes its answer in the end, when the lock is free in any case, so a failure does not hang.
    g_other = std::async(std::launch::async, [] { return g_app->call("online_status"); });
    out["otherAnswered"] = g_other.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    out["ownConnection"] = &db != locked;
    try {
      db.exec("CREATE TABLE probe (a INTEGER)");
      out["writeRefused"] = false;
    } catch (const AppError&) {
      out["writeRefused"] = true;
    }
    out["reads"] = *db.query_int("SELECT COUNT(*) FROM families") >= 0;
    return out;
  });
}
json defer_refusal(Ctx& ctx) {
  return commands::defer(ctx, [](db::Db&) -> json { throw not_found("extrato não encontrado"); });
}

// Test handlers under real command names; an invoker puts them before the program's own.
constexpr Command kTestCommands[] = {
    {"get_forecast", &echo_args, commands::OwnerOnly::no},
    commands::command<crash>("get_calendar"),
    commands::command<refuse>("get_card"),
    commands::command<unsorted>("list_cards"),
    commands::command<answer_from_db>("online_status"),
    commands::command<defer_probe>("list_goals"),
    commands::command<defer_refusal>("list_assets"),
};

Invoker test_invoker() { return Invoker(db::open_migrated_temp_db(), {kTestCommands}); }

constexpr std::string_view kNotInitialized = "o banco de dados não foi inicializado";
constexpr std::string_view kInterrupted = "o acesso ao banco foi interrompido por um erro anterior";

TEST(Api, UnknownNamesAnswerExactly) {
  Invoker app(db::open_migrated_temp_db());
  const auto reply = app.invoke_text("Login", "{}");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"({"code":"UNKNOWN_COMMAND","message":"comando desconhecido: Login"})");
  EXPECT_EQ(app.invoke_error("login "), (ApiError{"UNKNOWN_COMMAND", "comando desconhecido: login "}));
  EXPECT_EQ(app.invoke_error(""), (ApiError{"UNKNOWN_COMMAND", "comando desconhecido: "}));
  EXPECT_EQ(app.invoke_error("api"), (ApiError{"UNKNOWN_COMMAND", "comando desconhecido: api"}));
  EXPECT_EQ(app.invoke_error("get_system_status"),
            (ApiError{"UNKNOWN_COMMAND", "comando desconhecido: get_system_status"}));
}

TEST(Api, EveryNameIsRecognised) {
  Invoker app(db::open_migrated_temp_db());
  for (const auto name : commands::command_names()) {
    const auto out = app.call(name, json::object());
    if (!out.ok()) {
      EXPECT_NE(out.error->code, "UNKNOWN_COMMAND") << name;
    }
  }
}

// The commands that read no database; every other one needs it.
bool needs_no_database(std::string_view name) {
  return name == "is_encrypted_backup" || name == "suggest_rule_pattern" || name == "inspect_import_file";
}

TEST(Api, WithoutDatabaseEveryCallIsUnavailable) {
  Invoker app;
  for (const auto name : commands::command_names()) {
    if (needs_no_database(name)) continue;
    EXPECT_EQ(app.invoke_error(name), (ApiError{"DB_UNAVAILABLE", std::string(kNotInitialized)})) << name;
  }
  // The lock comes before the name: unknown names too.
  EXPECT_EQ(app.invoke_error("Login"), (ApiError{"DB_UNAVAILABLE", std::string(kNotInitialized)}));
  EXPECT_EQ(app.invoke_error(""), (ApiError{"DB_UNAVAILABLE", std::string(kNotInitialized)}));
  EXPECT_EQ(app.invoke_text("login", "{}").json,
            R"({"code":"DB_UNAVAILABLE","message":"o banco de dados não foi inicializado"})");
}

// A computer holding the lock file, or a failed start, must not keep these from answering.
TEST(Api, CommandsThatReadNoDatabaseAnswerWithoutOne) {
  db::TempDir dir;
  const auto plain = dir.path() / "texto.txt";
  { std::ofstream(plain) << "nada"; }
  const auto check = [&](Invoker& app) {
    EXPECT_EQ(app.invoke("suggest_rule_pattern", {{"description", "PIX Maria"}}), "PIX Maria");
    EXPECT_EQ(app.invoke("is_encrypted_backup", {{"path", plain.string()}}), false);
    // Their own refusals keep their own words.
    EXPECT_EQ(app.invoke_error("is_encrypted_backup", json::object()),
              (ApiError{"INVALID_INPUT", "argumentos inválidos: falta o campo `path`"}));
    EXPECT_EQ(app.invoke_error("is_encrypted_backup", {{"path", (dir.path() / "falta").string()}}).code, "IO_ERROR");
  };
  Invoker without;
  check(without);
  Invoker abandoned = test_invoker();
  EXPECT_EQ(abandoned.invoke_error("get_calendar").code, "DB_UNAVAILABLE");
  ASSERT_TRUE(abandoned.lock().abandoned());
  check(abandoned);
  EXPECT_EQ(abandoned.invoke_error("online_status"), (ApiError{"DB_UNAVAILABLE", std::string(kInterrupted)}));
}

TEST(Api, ErrorsAndAnswersAsTheInterfaceReadsThem) {
  Invoker app = test_invoker();
  // A core error keeps its kind's code and its text; the error value has code first.
  auto reply = app.invoke_text("get_card", R"({"id":"x9"})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, R"({"code":"NOT_FOUND","message":"registro x9 não encontrado"})");
  // Domain answers come with sorted keys.
  reply = app.invoke_text("list_cards", "{}");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, R"({"createdAt":"c","id":"i","list":[],"transactionId":"t"})");
  // Arguments: absent or null become {}, others pass as given.
  EXPECT_EQ(app.invoke_envelope(R"({"command":"get_forecast"})").json, "{}");
  EXPECT_EQ(app.invoke_envelope(R"({"command":"get_forecast","args":null})").json, "{}");
  EXPECT_EQ(app.invoke_text("get_forecast", R"([1,"a"])").json, R"([1,"a"])");
  // Unreadable arguments, a key given twice included.
  EXPECT_EQ(app.invoke_text("get_card", R"({"id":"a","id":"b"})").json,
            R"({"code":"INVALID_INPUT","message":"argumentos inválidos: campo repetido `id`"})");
  EXPECT_EQ(app.invoke_error("get_card", json::object()),
            (ApiError{"INVALID_INPUT", "argumentos inválidos: falta o campo `id`"}));
  EXPECT_EQ(app.invoke_error("get_card", 7),
            (ApiError{"INVALID_INPUT", "argumentos inválidos: tipo inválido: inteiro `7`, esperado registro Args"}));
  EXPECT_EQ(app.invoke_error("list_cards", "texto"),
            (ApiError{"INVALID_INPUT", R"(argumentos inválidos: tipo inválido: texto "texto", esperado registro Args)"}));
  // Handlers get the connection held under the lock.
  EXPECT_EQ(app.invoke("online_status"), json(42));
}

TEST(Api, EnvelopesTheChannelRefuses) {
  Invoker app = test_invoker();
  const std::string_view bad[] = {"", "[]", R"({"args":{}})", R"({"command":5})", R"({"command":null})", "{"};
  for (const auto envelope : bad) {
    const auto reply = app.invoke_envelope(envelope);
    EXPECT_FALSE(reply.ok) << envelope;
    ASSERT_FALSE(reply.json.empty());
    EXPECT_TRUE(json::parse(reply.json).is_string()) << reply.json;
  }
}

TEST(Api, AbnormalFailureAbandonsTheLock) {
  Invoker app = test_invoker();
  // An ordinary refusal leaves the lock usable.
  EXPECT_EQ(app.invoke_error("get_card", {{"id", "1"}}).code, "NOT_FOUND");
  EXPECT_EQ(app.invoke("online_status"), json(42));

  EXPECT_EQ(app.invoke_error("get_calendar"), (ApiError{"DB_UNAVAILABLE", std::string(kUnexpectedFailure)}));
  EXPECT_TRUE(app.lock().abandoned());
  for (const std::string_view name : {"online_status", "get_card", "Login", ""}) {
    EXPECT_EQ(app.invoke_error(name, {{"id", "1"}}), (ApiError{"DB_UNAVAILABLE", std::string(kInterrupted)})) << name;
  }
  EXPECT_EQ(app.invoke_text("online_status", "{}").json,
            R"({"code":"DB_UNAVAILABLE","message":"o acesso ao banco foi interrompido por um erro anterior"})");
}

TEST(Api, DeferredWorkRunsAfterTheLockOnAConnectionThatOnlyReads) {
  Invoker app = test_invoker();
  g_app = &app;
  const json answer = app.invoke("list_goals");
  EXPECT_EQ(g_other.get().value, json(42));
  EXPECT_EQ(answer,
            (json{{"otherAnswered", true}, {"ownConnection", true}, {"writeRefused", true}, {"reads", true}}));
  // Its refusal is the answer, and the lock stays in use.
  EXPECT_EQ(app.invoke_error("list_assets"), (ApiError{"NOT_FOUND", "extrato não encontrado"}));
  EXPECT_FALSE(app.lock().abandoned());
  EXPECT_EQ(app.invoke("online_status"), json(42));
  EXPECT_EQ(*app.db().query_int("SELECT COUNT(*) FROM sqlite_schema WHERE name = 'probe'"), 0);
  g_app = nullptr;
}

TEST(Api, DeferredWorkOnADatabaseInMemoryRunsAtOnceUnderTheLock) {
  db::Db memory = db::Db::open(":memory:");
  (void)db::run_migrations(memory);
  Invoker app(std::move(memory), {kTestCommands});
  EXPECT_EQ(app.invoke_error("list_assets"), (ApiError{"NOT_FOUND", "extrato não encontrado"}));
  EXPECT_FALSE(app.lock().abandoned());
}

TEST(DbLock, LockDatabase) {
  DbLock none;
  auto r = lock_database(none);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (ApiError{"DB_UNAVAILABLE", std::string(kNotInitialized)}));

  DbLock lock(db::open_migrated_temp_db());
  {
    auto held = lock_database(lock);
    ASSERT_TRUE(held);
    // An AppError passes through run() and leaves the lock usable.
    EXPECT_THROW(held.guard().run([](db::Db&) -> int { throw invalid_input("x"); }), AppError);
    EXPECT_EQ(held.guard().run([](db::Db& db) { return *db.query_int("SELECT 7"); }), 7);
  }
  EXPECT_FALSE(lock.abandoned());
  {
    auto held = lock_database(lock);
    ASSERT_TRUE(held);
    EXPECT_THROW(held.guard().run([](db::Db&) -> int { throw std::logic_error("y"); }), std::logic_error);
  }
  EXPECT_TRUE(lock.abandoned());
  auto again = lock_database(lock);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), (ApiError{"DB_UNAVAILABLE", std::string(kInterrupted)}));
  // The refused attempt did not keep the mutex: a second attempt answers the same, not a deadlock.
  EXPECT_FALSE(lock_database(lock));
}

TEST(ApiError, CodesByKindAndErrorValue) {
  struct Case {
    AppError error;
    std::string_view code;
  };
  const Case cases[] = {
      {db_error("disk I/O error", 10), "DB_ERROR"},
      {io_error("sem permissão"), "IO_ERROR"},
      {migration_checksum_error(3), "MIGRATION_CHECKSUM"},
      {db_newer_than_app_error(15, 12), "DB_NEWER_THAN_APP"},
      {foreign_key_error(3, 2), "FOREIGN_KEY"},
      {integrity_error("x"), "INTEGRITY"},
      {invalid_input("o valor deve ser maior que zero"), "INVALID_INPUT"},
      {not_found("bem não encontrado"), "NOT_FOUND"},
      {db_locked_error("PC-SALA", "01/02/2025 às 10:00"), "DB_LOCKED"},
  };
  for (const auto& c : cases) {
    const ApiError e = commands::api_error_from(c.error);
    EXPECT_EQ(e.code, c.code);
    // The database library's own words stay out of the answer.
    EXPECT_EQ(e.message, c.error.kind() == ErrorKind::DbError ? "erro de leitura ou gravação no disco"
                                                              : c.error.message());
  }
  const ApiError e{"NOT_FOUND", "bem \"x\" não encontrado"};
  EXPECT_EQ(commands::api_error_to_text(e), R"({"code":"NOT_FOUND","message":"bem \"x\" não encontrado"})");
  EXPECT_EQ(commands::api_error_to_ipc(e).begin().key(), "code");
}

}  // namespace
}  // namespace valmora::app
