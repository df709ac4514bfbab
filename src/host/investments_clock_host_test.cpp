// Investments, rates, loans, the net worth and the tax report through the whole program, day by
// day: each day of a story is one run of `valmora --serve` on the same data, its clock set from
// outside by libfaketime, and the online provider is a local server publishing a CDI of its own.
// Every figure was worked out apart from the program: scripts/check_investment_figures.py.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "api/src/online/test_server.h"
#include "core/src/dates/dates.h"
#include "src/host/serve_fixture.h"

namespace valmora::testing {
namespace {

namespace fs = std::filesystem;
using api::online::testing::TestServer;
using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";

// Sets a variable of the environment the program inherits and gives back the earlier value after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) before_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> before_;
};

std::string with_asan_order_check_off() {
  const char* old = std::getenv("ASAN_OPTIONS");
  return (old != nullptr && *old != '\0' ? std::string(old) + ":" : std::string()) + "verify_asan_link_order=0";
}

// One run of the program with its clock starting at `moment` ("YYYY-MM-DD hh:mm:ss", São Paulo
// time), asking the online services at `online_base` (by default a local address where nothing
// answers: no run reaches the internet). Stopped at the end.
struct RunAt {
  RunAt(const fs::path& xdg, const std::string& moment, const std::string& online_base = "http://127.0.0.1:1")
      : clock("FAKETIME", "@" + moment),
        online("VALMORA_TEST_ONLINE_BASE", online_base),
        app(xdg) {}
  ~RunAt() { EXPECT_EQ(app.terminate(), 0); }
  RunAt(const RunAt&) = delete;
  RunAt& operator=(const RunAt&) = delete;

  ScopedEnv preload{"LD_PRELOAD", kFaketime};
  ScopedEnv monotonic{"FAKETIME_DONT_FAKE_MONOTONIC", "1"};
  ScopedEnv asan{"ASAN_OPTIONS", with_asan_order_check_off()};
  ScopedEnv clock;
  ScopedEnv online;
  Valmora app;
};

// The days without a CDI besides the weekends (national holidays and carnival).
const std::set<std::string> kNoRate = {"2025-01-01", "2025-03-03", "2025-03-04", "2025-04-18", "2025-04-21",
                                       "2025-05-01", "2025-06-19", "2025-11-20", "2025-12-25", "2026-01-01",
                                       "2026-02-16", "2026-02-17", "2026-04-03", "2026-04-21", "2026-05-01",
                                       "2026-06-04"};

// The provider's daily CDI (percent × 10^6) from each date on, and what it publishes wrongly.
const std::map<std::string, std::int64_t> kRateFrom = {
    {"2025-01-01", 46245}, {"2025-02-04", 49037}, {"2025-03-20", 52531}, {"2025-05-08", 54266}, {"2025-06-19", 55131}};
const std::map<std::string, std::string> kImplausible = {{"2026-01-12", "5,000000"}, {"2026-03-10", "-0,010000"}};

std::optional<dates::Date> br_date(const std::string& text) {
  if (text.size() != 10) return std::nullopt;
  return dates::Date::parse(text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2));
}

// The CDI from dataInicial to dataFinal as the central bank's service answers it; the other
// series are empty.
void publish_cdi(TestServer& server) {
  server.routes().Get(R"(/dados/serie/bcdata\.sgs\.(\d+)/dados)", [](const httplib::Request& req,
                                                                      httplib::Response& res) {
    json points = json::array();
    const auto from = br_date(req.get_param_value("dataInicial"));
    const auto to = br_date(req.get_param_value("dataFinal"));
    if (req.matches[1] == "12" && from && to) {
      for (dates::Date d = *from; d <= *to; d = dates::add_days(d, 1)) {
        const std::string day = d.to_string();
        const auto wd = dates::weekday(d);
        if (wd == dates::Weekday::Saturday || wd == dates::Weekday::Sunday || kNoRate.contains(day)) continue;
        const std::string data = day.substr(8, 2) + "/" + day.substr(5, 2) + "/" + day.substr(0, 4);
        std::string valor;
        if (const auto bad = kImplausible.find(day); bad != kImplausible.end()) {
          valor = bad->second;
        } else {
          std::int64_t rate = 0;
          for (const auto& [start, r] : kRateFrom) {
            if (day >= start) rate = r;
          }
          valor = fmt::format("0,{:06}", rate);
        }
        points.push_back({{"data", data}, {"valor", valor}});
      }
    }
    res.set_content(points.dump(), "application/json");
  });
}

json family() {
  return {{"familyName", "Silva"}, {"ownerName", "Ana"}, {"usageMode", "family"}};
}

// The investment of the list named `name`.
ordered_json investment(Valmora& app, std::string_view name) {
  const auto list = app.api("list_investments");
  for (const auto& v : list["investments"]) {
    if (v["name"] == name) return v;
  }
  ADD_FAILURE() << "investimento ausente: " << name;
  return nullptr;
}

ordered_json cdb(std::string_view name, std::int64_t amount, std::string_view applied) {
  return {{"name", name},           {"type", "cdb"},        {"investedAmount", amount}, {"currentValue", amount},
          {"applicationDate", applied}, {"indexer", "cdi"}, {"indexerPercentBp", 10000}};
}

ordered_json refresh(Valmora& app, std::string_view today) {
  return app.ok("refresh_online", {{"today", today}, {"force", false}});
}

using InvestmentsAtClock = ServeTest;

// A CDB of R$ 10.000,00 at 100 % of the CDI applied on 2 January 2025, refreshed on the last day of
// 2025 and then three times in 2026, while the provider publishes a CDI of 5 % on 12 January and
// one of −0,01 % on 10 March: each is left out with its line and the rest of the answer applies,
// the days left out growing nothing, like a day without a rate.
TEST_F(InvestmentsAtClock, AnImplausibleRateIsLeftOutAndTheRestOfTheSeriesApplies) {
  TestServer server;
  publish_cdi(server);
  server.start();
  {
    RunAt day(xdg_.path(), "2025-12-31 12:00:00", server.base());
    day.app.api("setup_family", family());
    day.app.api("set_online_feature", {{"feature", "rates"}, {"enabled", true}});
    day.app.api("create_investment", {{"input", cdb("CDB", 1000000, "2025-01-02")}});
    const auto result = refresh(day.app, "2025-12-31");
    EXPECT_EQ(result["errors"], json::array());
    EXPECT_EQ(investment(day.app, "CDB")["currentValue"], 1143313);
    EXPECT_EQ(investment(day.app, "CDB")["accruedUntil"], "2025-12-31");
  }
  struct Day {
    const char* moment;
    const char* today;
    std::optional<std::string> left_out;
    std::int64_t value;
    std::int64_t cdi_year_bp;
  };
  const Day days[] = {
      {"2026-01-20 12:00:00", "2026-01-20", "taxa fora do esperado em 12/01/2026: 5,000000%", 1150900, 1439},
      {"2026-02-20 12:00:00", "2026-02-20", std::nullopt, 1164298, 1445},
      {"2026-04-20 12:00:00", "2026-04-20", "taxa fora do esperado em 10/03/2026: -0,010000%", 1189596, 1464},
  };
  for (const auto& d : days) {
    RunAt day(xdg_.path(), d.moment, server.base());
    const auto result = refresh(day.app, d.today);
    EXPECT_EQ(result["errors"], d.left_out ? json::array({"Taxas do Banco Central: " + *d.left_out}) : json::array())
        << d.today;
    // The provider answered: the rates count as refreshed, the day left out as the last error.
    EXPECT_TRUE(result["statuses"][0]["lastFetch"].is_string()) << d.today;
    EXPECT_EQ(result["statuses"][0]["lastError"], d.left_out ? json(*d.left_out) : json()) << d.today;
    const auto v = investment(day.app, "CDB");
    EXPECT_EQ(v["currentValue"], d.value) << d.today;
    EXPECT_EQ(v["accruedUntil"], d.today) << d.today;
    EXPECT_EQ(day.app.api("current_cdi_annual"), d.cdi_year_bp) << d.today;
  }
  // The cache holds every sound day and neither of the two left out.
  auto db = db::Db::open(app_dir() / "valmora.db");
  const auto cdi = json::parse(
      db.query_one("SELECT payload FROM online_cache WHERE key = 'taxa:cdi'", [](const db::Row& r) { return r.text(0); })
          .value_or("{}"));
  EXPECT_EQ(cdi.size(), 324u);
  EXPECT_FALSE(cdi.contains("2026-01-12"));
  EXPECT_FALSE(cdi.contains("2026-03-10"));
  EXPECT_EQ(cdi["2026-01-13"], 55131);
}

// A code the quote service does not know is answered with 404: the service answered, so the
// next openings within 12 hours ask nothing again, as for a code answered without a price.
TEST_F(InvestmentsAtClock, ACodeTheProviderDoesNotKnowWaitsLikeTheRest) {
  TestServer server;
  server.routes().Get(R"(/v8/finance/chart/(.*))", [](const httplib::Request& req, httplib::Response& res) {
    if (req.matches[1] == "XPTO3.SA") {
      res.status = 404;
      res.set_content(R"({"chart":{"result":null,"error":{"code":"Not Found"}}})", "application/json");
      return;
    }
    res.set_content(R"({"chart":{"result":[{"meta":{"currency":"BRL","regularMarketPrice":10}}]}})",
                    "application/json");
  });
  server.start();
  RunAt day(xdg_.path(), "2026-03-02 10:00:00", server.base());
  day.app.api("setup_family", family());
  day.app.api("set_online_feature", {{"feature", "quotes"}, {"enabled", true}});
  day.app.api("create_investment", {{"input", {{"name", "Xpto"}, {"type", "stock"}, {"investedAmount", 0},
                                               {"currentValue", 0}, {"quantity", "10"}, {"quoteSymbol", "XPTO3"},
                                               {"applicationDate", "2026-02-02"}}}});
  const std::string refused = server.host() + " respondeu com erro 404";
  auto result = refresh(day.app, "2026-03-02");
  EXPECT_EQ(result["errors"], json::array({"Cotações: " + refused}));
  EXPECT_EQ(result["statuses"][2]["lastError"], refused);
  EXPECT_TRUE(result["statuses"][2]["lastFetch"].is_string());
  EXPECT_EQ(server.log().size(), 2u);  // the quote and the history
  for (int opening = 0; opening < 2; ++opening) {
    result = refresh(day.app, "2026-03-02");
    EXPECT_EQ(result["errors"], json::array());
    EXPECT_EQ(server.log().size(), 2u) << opening;
  }
  EXPECT_EQ(day.app.api("online_status")[2]["lastFetch"], result["statuses"][2]["lastFetch"]);
}

ordered_json period(const ordered_json& group, std::string_view key) {
  for (const auto& p : group["periods"]) {
    if (p["key"] == key) return p;
  }
  ADD_FAILURE() << "período ausente: " << key;
  return nullptr;
}

// The value of the history point dated `date`, or -1.
std::int64_t history_value(const ordered_json& history, std::string_view date) {
  for (const auto& p : history["points"]) {
    if (p["date"] == date) return p["value"].get<std::int64_t>();
  }
  return -1;
}

ordered_json fund(std::string_view applied) {
  return {{"name", "Fundo"},    {"type", "fund"}, {"investedAmount", 1000000}, {"currentValue", 1000000},
          {"applicationDate", applied}};
}

// A deposit made by mistake on 20 March and undone on 5 April counts nowhere: the month from 31
// March goes from 1.000.000 to 1.004.000, +40 bp and a gain of R$ 40,00.
TEST_F(InvestmentsAtClock, AnUndoneDepositLeavesNoTraceInTheReturns) {
  std::string id;
  {
    RunAt day(xdg_.path(), "2025-03-03 12:00:00");
    day.app.api("setup_family", family());
    id = day.app.api("create_investment", {{"input", fund("2025-03-03")}})["investments"][0]["id"];
  }
  {
    RunAt day(xdg_.path(), "2025-03-20 12:00:00");
    day.app.api("deposit_investment", {{"id", id}, {"input", {{"amount", 500000}, {"date", "2025-03-20"}}}});
  }
  {
    RunAt day(xdg_.path(), "2025-04-05 12:00:00");
    const auto movement = day.app.api("investment_movements", {{"id", id}})[0]["id"];
    day.app.api("undo_investment_movement", {{"id", id}, {"movementId", movement}});
    day.app.api("update_investment_value", {{"id", id}, {"currentValue", 1004000}});
  }
  RunAt day(xdg_.path(), "2025-04-10 12:00:00");
  const auto returns = day.app.api("portfolio_returns", {{"today", "2025-04-10"}});
  for (const auto& group : {returns["portfolio"], returns["byInvestment"][0]}) {
    const auto month = period(group, "month");
    EXPECT_EQ(month["from"], "2025-03-20");
    EXPECT_EQ(month["startValue"], 1000000);
    EXPECT_EQ(month["endValue"], 1004000);
    EXPECT_EQ(month["netFlows"], 0);
    EXPECT_EQ(month["gain"], 4000);
    EXPECT_EQ(month["returnBp"], 40);
    EXPECT_EQ(period(group, "all")["returnBp"], 40);
  }
  const auto history = day.app.api("portfolio_history", {{"today", "2025-04-10"}, {"investmentId", id}});
  EXPECT_EQ(history_value(history, "2025-03-03"), 1000000);
  EXPECT_EQ(history_value(history, "2025-03-20"), 1000000);
  EXPECT_EQ(history_value(history, "2025-04-05"), 1004000);
  EXPECT_EQ(history["points"].back()["invested"], 1000000);
}

// A deposit of 500.000 dated 4 March but typed on the 10th, after the value of the 5th had been
// typed: the value of the 5th held it already, and the 4th is valued as when typed that day.
// "all" is +13 bp with a gain of R$ 20,00.
TEST_F(InvestmentsAtClock, ABackDatedDepositCountsInTheValuesTypedBeforeIt) {
  std::string id;
  {
    RunAt day(xdg_.path(), "2025-03-03 12:00:00");
    day.app.api("setup_family", family());
    id = day.app.api("create_investment", {{"input", fund("2025-03-03")}})["investments"][0]["id"];
  }
  {
    RunAt day(xdg_.path(), "2025-03-05 12:00:00");
    day.app.api("update_investment_value", {{"id", id}, {"currentValue", 1001000}});
  }
  RunAt day(xdg_.path(), "2025-03-10 12:00:00");
  day.app.api("deposit_investment", {{"id", id}, {"input", {{"amount", 500000}, {"date", "2025-03-04"}}}});
  day.app.api("update_investment_value", {{"id", id}, {"currentValue", 1502000}});
  const auto returns = day.app.api("portfolio_returns", {{"today", "2025-03-10"}});
  const auto all = period(returns["portfolio"], "all");
  EXPECT_EQ(all["from"], "2025-03-03");
  EXPECT_EQ(all["startValue"], 1000000);
  EXPECT_EQ(all["endValue"], 1502000);
  EXPECT_EQ(all["netFlows"], 500000);
  EXPECT_EQ(all["gain"], 2000);
  EXPECT_EQ(all["returnBp"], 13);
  const auto history = day.app.api("portfolio_history", {{"today", "2025-03-10"}, {"investmentId", id}});
  EXPECT_EQ(history_value(history, "2025-03-04"), 1500000);
  EXPECT_EQ(history_value(history, "2025-03-05"), 1501000);
  EXPECT_EQ(history_value(history, "2025-03-10"), 1502000);

  // Undone the same day, it leaves the values as they were typed.
  const auto movement = day.app.api("investment_movements", {{"id", id}})[0]["id"];
  day.app.api("undo_investment_movement", {{"id", id}, {"movementId", movement}});
  const auto after = period(day.app.api("portfolio_returns", {{"today", "2025-03-10"}})["portfolio"], "all");
  EXPECT_EQ(after["netFlows"], 0);
  EXPECT_EQ(after["endValue"], 1002000);
  EXPECT_EQ(after["gain"], 2000);
  EXPECT_EQ(after["returnBp"], 20);
}

// A fund valued on 3, 25 and 31 March 2026 by hand, and R$ 6.000,00 redeemed (or R$ 5.000,00
// deposited) on the 28th: typed that day or on 2 April, the movement gives every period the same
// return, the chain-linked modified Dietz with the pieces cut on the 28th.
TEST_F(InvestmentsAtClock, AMovementTypedLateCountsLikeOneTypedOnItsDay) {
  struct Case {
    const char* what;
    const char* command;
    std::int64_t amount;
    bool late;                 // typed on 2 April instead of on the 28th
    std::int64_t typed_31st;   // the value typed on 31 March
    std::int64_t value_28th;   // the history's value on the 28th
    std::int64_t end_value;
    std::int64_t net_flows;
    std::int64_t return_bp;
  };
  const Case cases[] = {
      {"resgate no dia", "redeem_investment", 600000, false, 615000, 610000, 615000, -600000, 2199},
      {"resgate atrasado", "redeem_investment", 600000, true, 1215000, 610000, 615000, -600000, 2199},
      {"aplicação no dia", "deposit_investment", 500000, false, 1715000, 1710000, 1715000, 500000, 2135},
      {"aplicação atrasada", "deposit_investment", 500000, true, 1215000, 1710000, 1715000, 500000, 2135},
  };
  for (const auto& c : cases) {
    db::TempDir xdg;
    std::string id;
    const json movement = {{"amount", c.amount}, {"date", "2026-03-28"}};
    {
      RunAt day(xdg.path(), "2026-03-03 12:00:00");
      day.app.api("setup_family", family());
      id = day.app.api("create_investment", {{"input", fund("2026-03-03")}})["investments"][0]["id"];
    }
    {
      RunAt day(xdg.path(), "2026-03-25 12:00:00");
      day.app.api("update_investment_value", {{"id", id}, {"currentValue", 1210000}});
    }
    if (!c.late) {
      RunAt day(xdg.path(), "2026-03-28 12:00:00");
      day.app.api(c.command, {{"id", id}, {"input", movement}});
    }
    {
      RunAt day(xdg.path(), "2026-03-31 12:00:00");
      day.app.api("update_investment_value", {{"id", id}, {"currentValue", c.typed_31st}});
    }
    RunAt day(xdg.path(), "2026-04-02 12:00:00");
    if (c.late) day.app.api(c.command, {{"id", id}, {"input", movement}});
    const auto returns = day.app.api("portfolio_returns", {{"today", "2026-04-02"}});
    for (const auto& group : {returns["portfolio"], returns["byInvestment"][0]}) {
      // "year", "12m" and "all" all start at the first value, on 3 March.
      for (const char* key : {"year", "12m", "all"}) {
        const auto p = period(group, key);
        EXPECT_EQ(p["from"], "2026-03-03") << c.what << " " << key;
        EXPECT_EQ(p["startValue"], 1000000) << c.what << " " << key;
        EXPECT_EQ(p["endValue"], c.end_value) << c.what << " " << key;
        EXPECT_EQ(p["netFlows"], c.net_flows) << c.what << " " << key;
        EXPECT_EQ(p["returnBp"], c.return_bp) << c.what << " " << key;
      }
    }
    const auto history = day.app.api("portfolio_history", {{"today", "2026-04-02"}, {"investmentId", id}});
    EXPECT_EQ(history_value(history, "2026-03-28"), c.value_28th) << c.what;
    EXPECT_EQ(history_value(history, "2026-03-31"), c.end_value) << c.what;
  }
}

// 100 shares quoted every weekday at R$ 40,00 on 5 March 2026 and R$ 0,10 more each weekday; 10
// more bought by mistake on the 4th at R$ 39,90 and undone on the 6th. Each point written while
// they counted loses the 10 shares at its own price: R$ 400,00 on the 5th, not the R$ 399,00 paid.
TEST_F(InvestmentsAtClock, SharesBoughtByMistakeAndUndoneLeaveNoTraceInTheQuotedValues) {
  std::int64_t price = 0;  // centavos the unit, set for each day's run
  TestServer server;
  server.routes().Get(R"(/v8/finance/chart/(.*))", [&price](const httplib::Request&, httplib::Response& res) {
    res.set_content(fmt::format(R"({{"chart":{{"result":[{{"meta":{{"currency":"BRL","regularMarketPrice":{}.{:02}}}}}]}}}})",
                                price / 100, price % 100),
                    "application/json");
  });
  server.start();
  struct Day {
    const char* date;
    std::int64_t price;
  };
  const Day days[] = {{"2026-03-02", 3970}, {"2026-03-03", 3980}, {"2026-03-04", 3990},
                      {"2026-03-05", 4000}, {"2026-03-06", 4010}, {"2026-03-09", 4020}};
  std::string id;
  for (const auto& d : days) {
    price = d.price;
    RunAt day(xdg_.path(), std::string(d.date) + " 12:00:00", server.base());
    if (id.empty()) {
      day.app.api("setup_family", family());
      day.app.api("set_online_feature", {{"feature", "quotes"}, {"enabled", true}});
      id = day.app.api("create_investment", {{"input", {{"name", "Petrobras"}, {"type", "stock"},
                                                        {"investedAmount", 380000}, {"currentValue", 380000},
                                                        {"quantity", "100"}, {"quoteSymbol", "PETR4"},
                                                        {"applicationDate", "2026-03-02"}}}})["investments"][0]["id"];
    }
    if (std::string_view(d.date) == "2026-03-06") {
      const auto movement = day.app.api("investment_movements", {{"id", id}})[0]["id"];
      day.app.api("undo_investment_movement", {{"id", id}, {"movementId", movement}});
    }
    EXPECT_EQ(refresh(day.app, d.date)["errors"], json::array()) << d.date;
    if (std::string_view(d.date) == "2026-03-04") {
      day.app.api("deposit_investment",
                  {{"id", id}, {"input", {{"amount", 39900}, {"date", "2026-03-04"}, {"quantity", "10"}}}});
      EXPECT_EQ(investment(day.app, "Petrobras")["currentValue"], 438900);
    }
  }
  RunAt day(xdg_.path(), "2026-03-09 18:00:00", server.base());
  const auto history = day.app.api("portfolio_history", {{"today", "2026-03-09"}, {"investmentId", id}});
  // The value and the return index (10000 + the return since 2 March in basis points) of each day.
  const std::map<std::string, std::pair<std::int64_t, std::int64_t>> expected = {
      {"2026-03-02", {397000, 10000}}, {"2026-03-03", {398000, 10025}}, {"2026-03-04", {399000, 10050}},
      {"2026-03-05", {400000, 10076}}, {"2026-03-06", {401000, 10101}}, {"2026-03-09", {402000, 10126}}};
  for (const auto& p : history["points"]) {
    const auto it = expected.find(p["date"].get<std::string>());
    if (it == expected.end()) continue;
    EXPECT_EQ(p["value"], it->second.first) << it->first;
    EXPECT_EQ(p["indexBp"], it->second.second) << it->first;
  }
  EXPECT_EQ(history_value(history, "2026-03-05"), 400000);
  EXPECT_EQ(history["points"].back()["invested"], 397000);
  const auto all = period(day.app.api("portfolio_returns", {{"today", "2026-03-09"}})["portfolio"], "all");
  EXPECT_EQ(all["netFlows"], 0);
  EXPECT_EQ(all["gain"], 5000);
  EXPECT_EQ(all["returnBp"], 126);
}

ordered_json price_loan(std::string_view name) {
  return {{"name", name},
          {"type", "loan"},
          {"originalAmount", 100000},
          {"currentBalance", 100000},
          {"totalInstallments", 12},
          {"paidInstallments", 0},
          {"interestRateMonthly", "1"},
          {"dueDay", nullptr},
          {"amortization", "price"},
          {"firstDueDate", "2025-07-10"}};
}

ordered_json liability(const ordered_json& list, std::string_view name) {
  for (const auto& l : list["liabilities"]) {
    if (l["name"] == name) return l;
  }
  ADD_FAILURE() << "dívida ausente: " << name;
  return nullptr;
}

ordered_json extra_term(std::int64_t amount, std::string_view date) {
  return {{"amount", amount}, {"date", date}, {"mode", "term"}};
}

// Two extra payments reducing the term, the second typed with the computer's clock set back: they
// come off in the order they were entered, and the debt ends as it began, 12 installments of 8885.
TEST_F(InvestmentsAtClock, ExtrasAreUndoneInTheOrderTheyWereEntered) {
  std::string id;
  {
    RunAt day(xdg_.path(), "2025-06-01 12:00:00");
    day.app.api("setup_family", family());
    const auto list = day.app.api("create_liability", {{"input", price_loan("Carro")}, {"today", "2025-06-01"}});
    id = liability(list, "Carro")["id"];
    const auto after = day.app.api("amortize_liability",
                                   {{"id", id}, {"input", extra_term(40000, "2025-06-01")}, {"today", "2025-06-01"}});
    EXPECT_EQ(liability(after, "Carro")["totalInstallments"], 8);
    EXPECT_EQ(liability(after, "Carro")["nextInstallment"]["payment"], 7841);
  }
  RunAt day(xdg_.path(), "2025-05-20 12:00:00");
  auto list = day.app.api("amortize_liability",
                          {{"id", id}, {"input", extra_term(30000, "2025-05-20")}, {"today", "2025-05-20"}});
  EXPECT_EQ(liability(list, "Carro")["currentBalance"], 30000);
  EXPECT_EQ(liability(list, "Carro")["totalInstallments"], 4);
  const auto extras = day.app.api("liability_schedule", {{"id", id}, {"today", "2025-05-20"}})["extras"];
  std::string first, second;
  for (const auto& e : extras) (e["amount"] == 40000 ? first : second) = e["id"];
  EXPECT_EQ(day.app.api_error("undo_extra_amortization", {{"extraId", first}, {"today", "2025-05-20"}}),
            R"({"code":"INVALID_INPUT","message":"desfaça antes a amortização mais recente desta dívida"})");
  list = day.app.api("undo_extra_amortization", {{"extraId", second}, {"today", "2025-05-20"}});
  EXPECT_EQ(liability(list, "Carro")["currentBalance"], 60000);
  EXPECT_EQ(liability(list, "Carro")["totalInstallments"], 8);
  list = day.app.api("undo_extra_amortization", {{"extraId", first}, {"today", "2025-05-20"}});
  EXPECT_EQ(liability(list, "Carro")["currentBalance"], 100000);
  EXPECT_EQ(liability(list, "Carro")["totalInstallments"], 12);
  EXPECT_EQ(liability(list, "Carro")["nextInstallment"]["payment"], 8885);
}

// An extra payment, then the settlement: the extra cannot be undone while the debt stays settled,
// so nothing is owed by an archived debt, in the net worth or in the tax report.
TEST_F(InvestmentsAtClock, ASettledDebtNeverOwesAgain) {
  RunAt day(xdg_.path(), "2025-06-01 12:00:00");
  day.app.api("setup_family", family());
  auto list = day.app.api("create_liability", {{"input", price_loan("Pessoal")}, {"today", "2025-06-01"}});
  const std::string id = liability(list, "Pessoal")["id"];
  day.app.api("amortize_liability", {{"id", id}, {"input", extra_term(40000, "2025-06-01")}, {"today", "2025-06-01"}});
  day.app.api("settle_liability", {{"id", id}, {"today", "2025-06-01"}});
  const std::string extra = day.app.api("liability_schedule", {{"id", id}, {"today", "2025-06-01"}})["extras"][0]["id"];
  EXPECT_EQ(day.app.api_error("undo_extra_amortization", {{"extraId", extra}, {"today", "2025-06-01"}}),
            R"({"code":"INVALID_INPUT","message":"esta dívida foi quitada; reative-a antes de desfazer a amortização"})");
  list = day.app.api("list_liabilities", {{"today", "2025-06-01"}});
  EXPECT_EQ(liability(list, "Pessoal")["currentBalance"], 0);
  EXPECT_EQ(liability(list, "Pessoal")["active"], false);
  EXPECT_EQ(day.app.api("get_patrimony", {{"today", "2025-06-01"}})["current"]["liabilities"], 0);
  EXPECT_EQ(day.app.api("get_tax_report", {{"year", 2025}})["debts"], json::array());

  // Brought back, the debt owes in the open again and the extra comes off it.
  day.app.api("reactivate_liability", {{"id", id}, {"today", "2025-06-01"}});
  list = day.app.api("undo_extra_amortization", {{"extraId", extra}, {"today", "2025-06-01"}});
  EXPECT_EQ(liability(list, "Pessoal")["currentBalance"], 40000);
  EXPECT_EQ(liability(list, "Pessoal")["active"], true);
  EXPECT_EQ(day.app.api("get_patrimony", {{"today", "2025-06-01"}})["current"]["liabilities"], 40000);
}

// Snapshots on 15 January and 10 March only: the change spans February and March and says so.
TEST_F(InvestmentsAtClock, TheNetWorthChangeSaysWhichSnapshotItComparesTo) {
  std::string asset;
  {
    RunAt day(xdg_.path(), "2025-01-15 12:00:00");
    day.app.api("setup_family", family());
    asset = day.app.api("create_asset", {{"input", {{"name", "Carro"}, {"type", "vehicle"}, {"currentValue", 5000000}}}})
                ["assets"][0]["id"];
    const auto p = day.app.api("get_patrimony", {{"today", "2025-01-15"}});
    EXPECT_EQ(p["changeFromPrevious"], nullptr);
    EXPECT_EQ(p["changeSince"], nullptr);
  }
  {
    RunAt day(xdg_.path(), "2025-03-10 12:00:00");
    day.app.api("update_asset_value", {{"id", asset}, {"currentValue", 4200000}});
    const auto p = day.app.api("get_patrimony", {{"today", "2025-03-10"}});
    EXPECT_EQ(p["changeFromPrevious"], -800000);
    EXPECT_EQ(p["changeSince"], "2025-01-15");
  }
  // A month later the snapshot compared is March's, the month before.
  RunAt day(xdg_.path(), "2025-04-02 12:00:00");
  const auto p = day.app.api("get_patrimony", {{"today", "2025-04-02"}});
  EXPECT_EQ(p["changeFromPrevious"], 0);
  EXPECT_EQ(p["changeSince"], "2025-03-10");
}

// What is accepted is what is kept: a CDB of R$ 2 bilhões grows past R$ 1 bilhão with the CDI,
// a holding quoted at R$ 2 bilhões is valued, and R$ 1 trilhão is the one limit of both.
TEST_F(InvestmentsAtClock, AmountsAcceptedAreAmountsAccruedAndQuoted) {
  TestServer server;
  publish_cdi(server);
  server.routes().Get(R"(/v8/finance/chart/(.*))", [](const httplib::Request& req, httplib::Response& res) {
    // GRND3 at R$ 2.000,00 and HUGE3 at R$ 1.000.000,01 the unit.
    const std::string price = req.matches[1] == "GRND3.SA" ? "2000" : "1000000.01";
    res.set_content(R"({"chart":{"result":[{"meta":{"currency":"BRL","regularMarketPrice":)" + price + "}}]}}",
                    "application/json");
  });
  server.start();
  RunAt day(xdg_.path(), "2025-12-31 12:00:00", server.base());
  day.app.api("setup_family", family());
  day.app.api("set_online_feature", {{"feature", "rates"}, {"enabled", true}});
  day.app.api("set_online_feature", {{"feature", "quotes"}, {"enabled", true}});
  day.app.api("create_investment", {{"input", cdb("CDB grande", 200000000000, "2025-01-02")}});
  auto top = cdb("CDB no limite", 99999999999999, "2025-01-02");
  top["indexerPercentBp"] = 11000;
  day.app.api("create_investment", {{"input", top}});
  const auto stock = [](std::string_view name, std::string_view code) {
    return ordered_json{{"name", name},       {"type", "stock"},       {"investedAmount", 0},
                        {"currentValue", 0},  {"quantity", "1000000"}, {"quoteSymbol", code}};
  };
  day.app.api("create_investment", {{"input", stock("Grande", "GRND3")}});
  day.app.api("create_investment", {{"input", stock("Enorme", "HUGE3")}});
  EXPECT_EQ(day.app.api_error("create_investment", {{"input", cdb("Demais", 100000000000001, "2025-01-02")}}),
            R"({"code":"INVALID_INPUT","message":"o valor investido está fora do limite permitido"})");

  const auto result = refresh(day.app, "2025-12-31");
  EXPECT_EQ(result["errors"], json::array({"Cotações: valor fora do limite para HUGE3"}));
  EXPECT_EQ(investment(day.app, "CDB grande")["currentValue"], 228662770540);
  EXPECT_EQ(investment(day.app, "CDB no limite")["currentValue"], 100000000000000);
  EXPECT_EQ(investment(day.app, "Grande")["currentValue"], 200000000000);
  EXPECT_EQ(investment(day.app, "Enorme")["currentValue"], 0);
}

// On 10 March 2026 a family fills in its 2025 declaration: its car, its apartment and shares
// without an application date are listed; an investment applied in 2026 is not.
TEST_F(InvestmentsAtClock, TheTaxReportListsWhatTheFamilyOwnedHoweverLateTypedIn) {
  RunAt day(xdg_.path(), "2026-03-10 12:00:00");
  day.app.api("setup_family", family());
  day.app.api("create_asset", {{"input", {{"name", "Carro"}, {"type", "vehicle"}, {"currentValue", 5000000}}}});
  day.app.api("create_asset", {{"input", {{"name", "Apartamento"}, {"type", "real_estate"}, {"currentValue", 30000000}}}});
  day.app.api("create_investment", {{"input", {{"name", "Ações"}, {"type", "stock"}, {"investedAmount", 800000},
                                               {"currentValue", 900000}}}});
  auto later = fund("2026-01-05");
  later["name"] = "Fundo de 2026";
  day.app.api("create_investment", {{"input", later}});
  auto earlier = fund("2025-12-31");
  earlier["name"] = "Fundo de 2025";
  day.app.api("create_investment", {{"input", earlier}});

  const auto report = day.app.api("get_tax_report", {{"year", 2025}});
  std::vector<std::string> assets, investments;
  for (const auto& h : report["assets"]) assets.push_back(h["name"]);
  for (const auto& h : report["investments"]) investments.push_back(h["name"]);
  EXPECT_EQ(assets, (std::vector<std::string>{"Apartamento", "Carro"}));
  EXPECT_EQ(investments, (std::vector<std::string>{"Ações", "Fundo de 2025"}));
  EXPECT_EQ(report["assets"][0]["current"], 30000000);
}

// A financing of R$ 100.000,00 with nothing paid in 2025, amortized by R$ 20.000,00 on 5 January
// 2026 and paid an installment in February; a loan of R$ 10.000,00 settled on 5 January 2026; one
// of R$ 3.000,00 settled in November 2025. Asked in March 2026, the 2025 report lists what was
// owed on 31 December, whatever was paid after it; the 2026 report, what is owed now.
TEST_F(InvestmentsAtClock, TheTaxReportDebtsAreWhatWasOwedOnTheLastDayOfTheYear) {
  std::string financing, loan, personal;
  {
    RunAt day(xdg_.path(), "2025-06-01 12:00:00");
    day.app.api("setup_family", family());
    const ordered_json sac = {{"name", "Financiamento"},  {"type", "financing"},   {"originalAmount", 10000000},
                              {"currentBalance", 10000000}, {"totalInstallments", 120}, {"paidInstallments", 0},
                              {"interestRateMonthly", "1"}, {"dueDay", nullptr},       {"amortization", "sac"},
                              {"firstDueDate", "2026-02-10"}};
    const auto plain = [](std::string_view name, std::int64_t balance) {
      return ordered_json{{"name", name},        {"type", "loan"},           {"originalAmount", balance},
                          {"currentBalance", balance}, {"totalInstallments", nullptr}, {"paidInstallments", 0},
                          {"interestRateMonthly", nullptr}, {"dueDay", nullptr},   {"amortization", "none"},
                          {"firstDueDate", nullptr}};
    };
    day.app.api("create_liability", {{"input", sac}, {"today", "2025-06-01"}});
    day.app.api("create_liability", {{"input", plain("Empréstimo", 1000000)}, {"today", "2025-06-01"}});
    const auto list = day.app.api("create_liability", {{"input", plain("Pessoal", 300000)}, {"today", "2025-06-01"}});
    financing = liability(list, "Financiamento")["id"];
    loan = liability(list, "Empréstimo")["id"];
    personal = liability(list, "Pessoal")["id"];
  }
  {
    RunAt day(xdg_.path(), "2025-11-10 12:00:00");
    day.app.api("settle_liability", {{"id", personal}, {"today", "2025-11-10"}});
  }
  {
    RunAt day(xdg_.path(), "2026-01-05 12:00:00");
    const auto list = day.app.api(
        "amortize_liability", {{"id", financing}, {"input", extra_term(2000000, "2026-01-05")}, {"today", "2026-01-05"}});
    EXPECT_EQ(liability(list, "Financiamento")["currentBalance"], 8000000);
    day.app.api("settle_liability", {{"id", loan}, {"today", "2026-01-05"}});
  }
  {
    RunAt day(xdg_.path(), "2026-02-10 12:00:00");
    const auto list = day.app.api("register_liability_payment",
                                  {{"id", financing},
                                   {"payment", {{"amount", 66667}, {"date", "2026-02-10"}}},
                                   {"today", "2026-02-10"}});
    EXPECT_EQ(liability(list, "Financiamento")["currentBalance"], 7933333);
  }
  RunAt day(xdg_.path(), "2026-03-10 12:00:00");
  EXPECT_EQ(day.app.api("get_tax_report", {{"year", 2025}})["debts"],
            json::parse(R"([{"name":"Empréstimo","balanceAtYearEnd":1000000},
                            {"name":"Financiamento","balanceAtYearEnd":10000000}])"));
  EXPECT_EQ(day.app.api("get_tax_report", {{"year", 2026}})["debts"],
            json::parse(R"([{"name":"Financiamento","balanceAtYearEnd":7933333}])"));
}

// On 15 December 2025 the net worth is opened (R$ 21.666,50 in the bank); on 10 March 2026 an
// investment of R$ 5.062,50 and a card purchase of R$ 976,00 are typed, the net worth is opened
// (R$ 25.753,00), and then an expense of R$ 20,00: the review of 2026 ends at the net worth of
// now, R$ 25.733,00, as the net worth page answers it; the review of 2025 keeps December's.
TEST_F(InvestmentsAtClock, TheYearReviewOfTheCurrentYearEndsAtTheNetWorthOfNow) {
  std::string bank;
  {
    RunAt day(xdg_.path(), "2025-12-15 12:00:00");
    day.app.api("setup_family", family());
    bank = day.app.api("create_account", {{"input",
                                           {{"name", "Banco"},
                                            {"type", "checking"},
                                            {"initialBalance", 2166650},
                                            {"initialBalanceDate", "2025-12-01"}}}})["accounts"][0]["id"];
    EXPECT_EQ(day.app.api("get_patrimony", {{"today", "2025-12-15"}})["current"]["net"], 2166650);
  }
  RunAt day(xdg_.path(), "2026-03-10 12:00:00");
  day.app.api("create_investment", {{"input", {{"name", "Tesouro"}, {"type", "treasury"}, {"investedAmount", 500000},
                                               {"currentValue", 506250}, {"applicationDate", "2026-03-10"}}}});
  const std::string food = day.app.api("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}}}})[0]["id"];
  const std::string card = day.app.api("create_card", {{"input",
                                                        {{"name", "Roxo"},
                                                         {"creditLimit", 500000},
                                                         {"closingDay", 3},
                                                         {"dueDay", 10},
                                                         {"paymentAccountId", bank},
                                                         {"businessDays", false}}}})["cards"][0]["id"];
  day.app.api("create_card_purchase", {{"input",
                                        {{"creditCardId", card},
                                         {"description", "Geladeira"},
                                         {"amount", 97600},
                                         {"date", "2026-03-05"},
                                         {"installments", 1},
                                         {"categoryId", food}}}});
  EXPECT_EQ(day.app.api("get_patrimony", {{"today", "2026-03-10"}})["current"]["net"], 2575300);
  day.app.api("create_transaction", {{"input",
                                      {{"type", "expense"},
                                       {"description", "Padaria"},
                                       {"amount", 2000},
                                       {"date", "2026-03-10"},
                                       {"accountId", bank},
                                       {"categoryId", food},
                                       {"status", "confirmed"}}}});
  const auto review = day.app.api("year_review", {{"year", 2026}, {"today", "2026-03-10"}});
  EXPECT_EQ(review["patrimonyStart"], json::parse(R"(["2026-03", 2573300])"));
  EXPECT_EQ(review["patrimonyEnd"], json::parse(R"(["2026-03", 2573300])"));
  const auto past = day.app.api("year_review", {{"year", 2025}, {"today", "2026-03-10"}});
  EXPECT_EQ(past["patrimonyStart"], json::parse(R"(["2025-12", 2166650])"));
  EXPECT_EQ(past["patrimonyEnd"], json::parse(R"(["2025-12", 2166650])"));
  // The net worth page answers the same figure, made of the same parts.
  const auto now = day.app.api("get_patrimony", {{"today", "2026-03-10"}})["current"];
  EXPECT_EQ(now["accounts"], 2164650);
  EXPECT_EQ(now["investments"], 506250);
  EXPECT_EQ(now["cards"], 97600);
  EXPECT_EQ(now["net"], 2573300);
}

}  // namespace
}  // namespace valmora::testing
