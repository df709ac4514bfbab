// The two refreshes along the request channel: planned under the lock, fetched without it from a
// local server, applied and answered later.
#include "src/commands/online/refresh.h"

#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "api/src/online/test_server.h"
#include "core/src/db/test_support.h"
#include "src/app/app_state.h"

namespace valmora::commands::online {
namespace {

using api::online::testing::Gate;
using api::online::testing::TestServer;
using app::AppState;
using app::ChannelReply;

// This is the whole refresh reply when every feature is off. It has three statuses in feature
// order, with no changes and no errors.
constexpr std::string_view kAllOff =
    R"({"statuses":[{"feature":"rates","enabled":false,"lastFetch":null,"lastError":null},)"
    R"({"feature":"holidays","enabled":false,"lastFetch":null,"lastError":null},)"
    R"({"feature":"quotes","enabled":false,"lastFetch":null,"lastError":null}],"changes":[],"errors":[]})";

class Refresh : public ::testing::Test {
 protected:
  // Builds a migrated temporary database with user u1, the owner of family f1, signed in. It also
  // sets up a local server with a rates route and a quotes route.
  void SetUp() override {
    state.db.install(db::open_migrated_temp_db());
    auto locked = app::lock_database(state.db);
    auto& db = locked.db();
    db.exec("INSERT INTO users (id, name) VALUES ('u1', 'Ana')");
    db.exec("INSERT INTO families (id, name) VALUES ('f1', 'Silva')");
    db.exec("INSERT INTO family_members (id, family_id, user_id, role) VALUES ('m1', 'f1', 'u1', 'owner')");
    db.exec("UPDATE app_session SET user_id = 'u1' WHERE id = 1");
    server.routes().Get(R"(/dados/serie/.*)", [this](const httplib::Request&, httplib::Response& res) {
      // The rates route is hit several times per refresh, and setting a promise twice would throw.
      // Only the first arrival is signalled.
      arrived.set_value_once();
      // The handler blocks here until the test opens the gate. This is how a test keeps a fetch in
      // flight.
      gate.wait();
      // The series has one valid point with a comma decimal and one impossible date. Only
      // 02/03/2026 reaches the cache, as 0,055131 becomes 55131.
      res.set_content(R"([{"data":"02/03/2026","valor":"0,055131"},{"data":"31/02/2026","valor":"1"}])",
                      "application/json");
    });
    server.routes().Get(R"(/v8/finance/chart/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"chart":{"result":[{"meta":{"currency":"BRL","regularMarketPrice":33.33}}]}})",
                      "application/json");
    });
    server.start();
    // The default fetcher reads this context, so every refresh asks the local server.
    state.online = server.context();
  }
  void TearDown() override {
    // The gate is opened before stopping, so any handler still waiting returns and the stop does
    // not hang.
    gate.open();
    server.stop();
  }

  void sql(std::string_view text) {
    auto locked = app::lock_database(state.db);
    locked.db().exec(text);
  }
  std::string column(std::string_view text) {
    auto locked = app::lock_database(state.db);
    // A NULL column reads as "NULL" and a missing row reads as "-", so a check can tell the two
    // apart.
    return locked.db()
        .query_one(text, [](const db::Row& r) { return r.is_null(0) ? std::string("NULL") : r.text(0); })
        .value_or("-");
  }

  // Sends the call and waits for its answer, given now or later by the task.
  ChannelReply call(std::string_view name, std::string_view args) {
    std::promise<ChannelReply> answered;
    auto future = answered.get_future();
    // The reply may come later from a pool thread. The promise carries it back, and `future.get`
    // blocks until then, which keeps `answered` alive.
    app::handle_request(state, name, args, [&answered](ChannelReply reply) { answered.set_value(std::move(reply)); });
    return future.get();
  }

  // Lets several handler threads signal one arrival without a second set_value.
  struct Once {
    std::promise<void> promise;
    std::once_flag flag;
    void set_value_once() {
      std::call_once(flag, [this] { promise.set_value(); });
    }
  };

  AppState state;
  TestServer server;
  Gate gate;
  Once arrived;
};

TEST_F(Refresh, AllFeaturesOffAsksNothing) {
  // With no feature on, the plan is empty: the apply stage runs straight away and the server log
  // stays empty.
  const auto reply = call("refresh_online", R"({"today":"2026-03-02","force":true})");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, kAllOff);
  EXPECT_TRUE(server.log().empty());

  // A missing `force` is reported as a plain JSON string, not as an error object.
  EXPECT_EQ(call("refresh_online", R"({"today":"2026-03-02"})").json, R"("falta o argumento force do comando refresh_online")");
  EXPECT_EQ(call("refresh_online", R"({"today":"ontem","force":false})").json,
            R"({"code":"INVALID_INPUT","message":"a data de hoje é inválida"})");
  // A `today` of the wrong type is rejected before any date is parsed.
  EXPECT_EQ(call("refresh_quotes", R"({"today":7})").json,
            R"("argumento today inválido para o comando refresh_quotes: esperado um texto")");
  // No quote to ask: the date is not even read.
  EXPECT_EQ(call("refresh_quotes", R"({"today":"ontem"})").json, kAllOff);
}

TEST_F(Refresh, RatesAreFetchedWithoutTheLockThenOnlyWhenDue) {
  gate.open();
  // The setting value '1' turns the rates feature on.
  sql("INSERT INTO settings (key, value) VALUES ('online_rates', '1')");
  auto reply = call("refresh_online", R"({"today":"2026-03-02","force":false})");
  ASSERT_TRUE(reply.ok) << reply.json;
  // The first refresh asks three requests of the server.
  EXPECT_EQ(server.log().size(), 3u);
  EXPECT_EQ(column("SELECT payload FROM online_cache WHERE key = 'taxa:cdi'"), R"({"2026-03-02":55131})");
  const auto answer = nlohmann::json::parse(reply.json);
  EXPECT_EQ(answer["statuses"][0]["enabled"], true);
  EXPECT_TRUE(answer["statuses"][0]["lastFetch"].is_string());
  EXPECT_EQ(answer["errors"], nlohmann::json::array());

  // Within 12 hours nothing is due; forced, the recent end is asked again from a week before it.
  reply = call("refresh_online", R"({"today":"2026-03-02","force":false})");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(server.log().size(), 3u);
  reply = call("refresh_online", R"({"today":"2026-03-02","force":true})");
  ASSERT_TRUE(reply.ok) << reply.json;
  const auto log = server.log();
  ASSERT_EQ(log.size(), 6u);
  // The forced refresh starts on 23/02/2026, seven days before the given today of 02/03/2026.
  EXPECT_EQ(log[3], "/dados/serie/bcdata.sgs.12/dados?formato=json&dataInicial=23/02/2026&dataFinal=02/03/2026");
}

TEST_F(Refresh, OtherCommandsRunWhileTheServerIsSlow) {
  sql("INSERT INTO settings (key, value) VALUES ('online_rates', '1')");
  std::promise<ChannelReply> refreshed;
  auto refresh_done = refreshed.get_future();
  app::handle_request(state, "refresh_online", R"({"today":"2026-03-02","force":true})",
                      [&refreshed](ChannelReply reply) { refreshed.set_value(std::move(reply)); });
  // The fetch is now held at the server while the database lock is free.
  arrived.promise.get_future().wait();  // the request is at the server, which holds it

  std::optional<ChannelReply> status;
  app::handle_request(state, "api", R"({"command":"online_status"})",
                      [&status](ChannelReply reply) { status = std::move(reply); });
  // online_status is answered on this thread before the refresh ends. This proves the fetch does
  // not hold the lock.
  ASSERT_TRUE(status.has_value());  // answered at once, on this thread
  EXPECT_TRUE(status->ok) << status->json;

  gate.open();
  const auto reply = refresh_done.get();
  EXPECT_TRUE(reply.ok) << reply.json;
}

// Rates and quotes are both on, and an investment has a quote symbol. Both plans are therefore
// non-empty and reach the fetcher.
TEST_F(Refresh, AFetchThatDiesAnswersThatItWasInterrupted) {
  sql("INSERT INTO settings (key, value) VALUES ('online_rates', '1'), ('online_quotes', '1')");
  sql("INSERT INTO investments (id, family_id, name, type, invested_amount, current_value, quote_symbol, quantity_e8) "
      "VALUES ('i1', 'f1', 'Petro', 'stock', 0, 0, 'PETR4', 100000000)");
  // This fetcher replaces the network and throws. The task must turn the throw into an IO_ERROR
  // answer.
  const Fetcher dies = [](const api::online::FetchPlan&, const std::string&) -> api::online::FetchedOnlineData {
    throw std::runtime_error("gone");
  };
  // Each kind of refresh has its own interruption message.
  for (const bool quotes : {false, true}) {
    std::promise<ChannelReply> answered;
    auto future = answered.get_future();
    auto reply = [&answered](ChannelReply r) { answered.set_value(std::move(r)); };
    if (quotes) {
      start_refresh_quotes(state, "2026-03-02", reply, dies);
    } else {
      start_refresh_online(state, "2026-03-02", true, reply, dies);
    }
    const auto answer = future.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, quotes ? R"({"code":"IO_ERROR","message":"a busca de cotações foi interrompida"})"
                                  : R"({"code":"IO_ERROR","message":"a busca online foi interrompida"})");
  }
  // A failed fetch applies nothing, so the cache stays empty.
  EXPECT_EQ(column("SELECT COUNT(*) FROM online_cache"), "0");
}

TEST_F(Refresh, QuotesValueTheHoldings) {
  sql("INSERT INTO settings (key, value) VALUES ('online_quotes', '1')");
  sql("INSERT INTO investments (id, family_id, name, type, invested_amount, current_value, quote_symbol, quantity_e8, "
      "application_date) VALUES ('i1', 'f1', 'Petro', 'stock', 0, 1000, 'PETR4', 150000000, '2026-03-01')");
  const auto reply = call("refresh_quotes", R"({"today":"2026-03-02"})");
  ASSERT_TRUE(reply.ok) << reply.json;
  const auto answer = nlohmann::ordered_json::parse(reply.json);
  // A quantity_e8 of 150000000 is 1.5 units. At 3333 cents that gives 4999.5, stored as 5000 in
  // place of the earlier 1000.
  EXPECT_EQ(answer["changes"].dump(), R"([{"kind":"investment","id":"i1","name":"Petro","before":1000,"after":5000}])");
  // The price 33.33 is kept as 3333 cents.
  EXPECT_EQ(column("SELECT payload FROM online_cache WHERE key = 'cotacao:PETR4'"), R"({"price":3333,"changeBp":null})");
  const auto log = server.log();
  ASSERT_EQ(log.size(), 2u);  // the quote, then the history from the application date
  EXPECT_EQ(log[0], "/v8/finance/chart/PETR4.SA?range=1d&interval=1d");
  EXPECT_TRUE(log[1].starts_with("/v8/finance/chart/PETR4.SA?period1=")) << log[1];
}

}  // namespace
}  // namespace valmora::commands::online
