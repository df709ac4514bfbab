// The investment and portfolio commands driven end to end through the command layer. Dates that
// the commands read from the computer's clock are built around the computer's date here.
#include <gtest/gtest.h>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Expected errors built from a message, with the two codes these commands answer.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// Dates around the real local today, for commands that read the computer's clock; the values
// change with the day of the run but their spacing does not.
std::string days_from_today(std::int64_t days) { return dates::add_days(dates::local_today(), days).to_string(); }

class PortfolioCommands : public ::testing::Test {
 protected:
  // Ana is the owner as members[0] and Bia the second member; the one account Banco opens on
  // 2020-01-01 with balance 0, a date a later refusal relies on.
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    ana_ = family["members"][0]["userId"].get<std::string>();
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    const auto accounts = app_.invoke(
        "create_account",
        {{"input", {{"name", "Banco"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2020-01-01"}}}});
    account_ = accounts["accounts"][0]["id"].get<std::string>();
  }

  // The four fields an investment needs; type defaults to cdb.
  static json input(std::string_view name, std::int64_t invested, std::int64_t current, std::string_view type = "cdb") {
    return {{"name", name}, {"type", type}, {"investedAmount", invested}, {"currentValue", current}};
  }

  // Creates an investment and answers its line of the list.
  json create(const json& in) {
    // create_investment answers the whole list, so the new line is picked out by name; names are
    // unique within each test for this.
    const auto list = app_.invoke("create_investment", {{"input", in}});
    return line(list, in["name"].get<std::string>());
  }
  // Throws on a missing name so a failed lookup stops the test instead of comparing against null.
  static json line(const json& list, const std::string& name) {
    for (const auto& v : list["investments"]) {
      if (v["name"] == name) return v;
    }
    throw std::runtime_error("investment not in the list: " + name);
  }
  std::int64_t count(std::string_view sql) { return app_.db().query_int(sql).value_or(-1); }
  // Signs a user in by writing the session row directly, skipping login and its password.
  void sign_in(const std::string& user) { app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", user); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string ana_;
  std::string bia_;
  std::string account_;
};

// A family with no investments answers empty lists, zero totals and null percentages; a bad or
// missing today and an unknown investment id are refused.
TEST_F(PortfolioCommands, EmptyFamily) {
  EXPECT_EQ(app_.invoke_text("list_investments", "").json,
            R"({"byType":[],"investments":[],"total":{"current":0,"invested":0,"result":0,"resultPercentBp":null}})");
  EXPECT_EQ(app_.invoke_text("portfolio_returns", R"({"today":"2025-03-10"})").json,
            R"({"byInvestment":[],"byType":[],"portfolio":{"id":"all","name":"Carteira","periods":[]},"since":null})");
  EXPECT_EQ(app_.invoke_text("portfolio_history", R"({"today":"2025-03-10"})").json, R"({"period":null,"points":[]})");
  // portfolio_returns has its own wording for a bad date, different from get_patrimony's.
  EXPECT_EQ(app_.invoke_error("portfolio_returns", {{"today", "2025-02-30"}}), invalid("a data de hoje é inválida"));
  EXPECT_EQ(app_.invoke_error("portfolio_returns", json::object()), invalid("argumentos inválidos: falta o campo `today`"));
  EXPECT_EQ(app_.invoke_error("portfolio_history", {{"today", "2025-03-10"}, {"investmentId", "x"}}),
            missing("investimento"));
  EXPECT_EQ(app_.invoke_text("get_allocation", "").json, R"({"hasTargets":false,"lines":[],"suggestion":null,"total":0})");
}

// Archived lines sort after active ones, and bolsa ahead of Zero shows names compare without
// regard to case. Percentages are basis points: Ações 1000 - 2000 = -1000, -1000 / 2000 = -5000
// bp.
TEST_F(PortfolioCommands, ListOrderResultsAndTotals) {
  create(input("bolsa", 1000, 1500, "stock"));
  create(input("Ações", 2000, 1000, "stock"));
  // Nothing invested leaves no base to divide by, so the percentage is null.
  const auto zero = create(input("Zero", 0, 300, "fund"));
  EXPECT_TRUE(zero["resultPercentBp"].is_null());
  const auto archived = create(input("Antigo", 100, 100, "reit"));
  const auto list = app_.invoke("archive_investment", {{"id", archived["id"]}});
  ASSERT_EQ(list["investments"].size(), 4u);
  EXPECT_EQ(list["investments"][0]["name"], "Ações");
  EXPECT_EQ(list["investments"][1]["name"], "bolsa");
  EXPECT_EQ(list["investments"][3]["name"], "Antigo");
  EXPECT_EQ(list["investments"][0]["result"], -1000);
  EXPECT_EQ(list["investments"][0]["resultPercentBp"], -5000);
  // By type: stock invested 1000 + 2000, current 1500 + 1000, result -500, and -500 / 3000 =
  // -1666.7 bp shown as -1667; the archived reit is left out of groups and totals.
  EXPECT_EQ(list["byType"], (json::array({{{"type", "stock"}, {"count", 2}, {"invested", 3000}, {"current", 2500},
                                           {"result", -500}, {"resultPercentBp", -1667}},
                                          {{"type", "fund"}, {"count", 1}, {"invested", 0}, {"current", 300},
                                           {"result", 300}, {"resultPercentBp", nullptr}}})));
  // Totals add the fund's 0 invested and 300 current: 3000, 2800, result -200, and -200 / 3000
  // rounds to -667 bp.
  EXPECT_EQ(list["total"], (json{{"invested", 3000}, {"current", 2800}, {"result", -200}, {"resultPercentBp", -667}}));
  // Archiving twice answers the list both times; reactivating brings it back into the totals.
  EXPECT_EQ(app_.invoke("archive_investment", {{"id", archived["id"]}})["investments"].size(), 4u);
  // Reactivating adds Antigo's 100 back: 3000 + 100 = 3100.
  EXPECT_EQ(app_.invoke("reactivate_investment", {{"id", archived["id"]}})["total"]["invested"], 3100);
  EXPECT_EQ(app_.invoke_error("archive_investment", {{"id", "nada"}}), missing("investimento não encontrado"));
}

// accruedUntil is the day the typed value is taken to hold; each case below shows which day the
// service picks.
TEST_F(PortfolioCommands, IndexBaseFollowsTheTypedValues) {
  const std::string applied = days_from_today(-30);
  const std::string yesterday = days_from_today(-1);
  json cdi = input("CDB CDI", 100000, 100000);
  cdi["indexer"] = "cdi";
  cdi["applicationDate"] = applied;
  auto v = create(cdi);
  // Invested equals current on a CDI investment applied 30 days ago: accrual runs from the day
  // before the application, and the percentage defaults to 10000 bp.
  EXPECT_EQ(v["accruedUntil"], days_from_today(-31));
  EXPECT_EQ(v["indexerPercentBp"], 10000);
  const std::string id = v["id"].get<std::string>();

  json other = cdi;
  other["name"] = "Outro valor";
  other["currentValue"] = 100500;
  // A current value different from the invested one is taken as of yesterday, and so is an
  // application date in the future.
  EXPECT_EQ(create(other)["accruedUntil"], yesterday);
  json future = cdi;
  future["name"] = "Futuro";
  future["applicationDate"] = days_from_today(3);
  EXPECT_EQ(create(future)["accruedUntil"], yesterday);
  // No indexer and a zero percentage: neither field is kept.
  json plain = input("Sem índice", 1, 1);
  plain["indexerPercentBp"] = 0;
  v = create(plain);
  EXPECT_TRUE(v["accruedUntil"].is_null());
  EXPECT_TRUE(v["indexerPercentBp"].is_null());

  // A new name, or the percentage sent explicitly as 10000, keeps the base; a new value moves it.
  json renamed = cdi;
  renamed["name"] = "CDB novo nome";
  renamed["indexerPercentBp"] = 10000;
  // A rename with the same value keeps the base on the application's eve; a new current value of
  // 100700 moves it to yesterday and stores value_base 100700 through yesterday.
  auto list = app_.invoke("update_investment", {{"id", id}, {"input", renamed}});
  EXPECT_EQ(line(list, "CDB novo nome")["accruedUntil"], days_from_today(-31));
  renamed["currentValue"] = 100700;
  list = app_.invoke("update_investment", {{"id", id}, {"input", renamed}});
  EXPECT_EQ(line(list, "CDB novo nome")["accruedUntil"], yesterday);
  EXPECT_EQ(app_.db().query_one("SELECT value_base || ' ' || value_base_through FROM investments WHERE id = ?1",
                                [](const db::Row& r) { return r.text(0); }, id),
            "100700 " + yesterday);

  list = app_.invoke("update_investment_value", {{"id", id}, {"currentValue", 100900}});
  EXPECT_EQ(line(list, "CDB novo nome")["currentValue"], 100900);
  // A negative value is refused even for an unknown id, so the value is checked before the lookup.
  EXPECT_EQ(app_.invoke_error("update_investment_value", {{"id", "nada"}, {"currentValue", -1}}),
            invalid("o valor atual não pode ser negativo"));
  EXPECT_EQ(app_.invoke_error("update_investment_value", {{"id", "nada"}, {"currentValue", 1}}),
            missing("investimento não encontrado"));
  // Removing the indexer clears accrued_until.
  renamed.erase("indexer");
  list = app_.invoke("update_investment", {{"id", id}, {"input", renamed}});
  EXPECT_TRUE(line(list, "CDB novo nome")["accruedUntil"].is_null());

  // The checks run in this order: a CDI or Selic indexer, then an application date, then a cached
  // series covering that date.
  EXPECT_EQ(app_.invoke_error("rebuild_investment_from_index", {{"id", id}}),
            invalid("só investimentos atrelados ao CDI ou à Selic são recalculados pelo índice"));
  renamed["indexer"] = "cdi";
  app_.invoke("update_investment", {{"id", id}, {"input", renamed}});
  EXPECT_EQ(app_.invoke_error("rebuild_investment_from_index", {{"id", id}}),
            invalid("ligue as taxas online e atualize: a série do índice ainda não cobre a data da aplicação"));
  renamed.erase("applicationDate");
  app_.invoke("update_investment", {{"id", id}, {"input", renamed}});
  EXPECT_EQ(app_.invoke_error("rebuild_investment_from_index", {{"id", id}}),
            invalid("informe a data da aplicação para recalcular pelo índice"));
}

// The quote code is trimmed and upper-cased; quote stays null until online_cache holds a row under
// cotacao: plus the code, and reading it leaves currentValue as stored.
TEST_F(PortfolioCommands, QuoteCodeAndCachedQuote) {
  json stock = input("Petrobras", 300000, 385000, "stock");
  stock["quoteSymbol"] = " petr4 ";
  stock["quantity"] = "100";
  const std::string id = create(stock)["id"].get<std::string>();
  // A known quote time, so the updates below can show whether it is kept or cleared.
  app_.db().exec("UPDATE investments SET quote_updated_at = '2025-01-01T00:00:00.000Z' WHERE id = ?1", id);
  auto v = line(app_.invoke("list_investments"), "Petrobras");
  EXPECT_EQ(v["quoteSymbol"], "PETR4");
  EXPECT_TRUE(v["quote"].is_null());
  app_.db().exec(R"(INSERT INTO online_cache (key, payload, fetched_at)
                    VALUES ('cotacao:PETR4', '{"price":3850,"changeBp":-12}', '2025-03-10T18:00:00.000Z'))");
  v = line(app_.invoke("list_investments"), "Petrobras");
  EXPECT_EQ(v["quote"], (json{{"price", 3850}, {"changeBp", -12}, {"fetchedAt", "2025-03-10T18:00:00.000Z"}}));
  EXPECT_EQ(v["currentValue"], 385000);

  stock["quoteSymbol"] = "PETR4";  // same code: the quote time stays
  v = line(app_.invoke("update_investment", {{"id", id}, {"input", stock}}), "Petrobras");
  EXPECT_EQ(v["quoteUpdatedAt"], "2025-01-01T00:00:00.000Z");
  // A different code clears quoteUpdatedAt.
  stock["quoteSymbol"] = "VALE3";
  v = line(app_.invoke("update_investment", {{"id", id}, {"input", stock}}), "Petrobras");
  EXPECT_TRUE(v["quoteUpdatedAt"].is_null());
}

// Without an account, deposits and redemptions move only the investment's figures and write no
// ledger entry.
TEST_F(PortfolioCommands, DepositsAndRedemptions) {
  const std::string id = create(input("Fundo", 500000, 520000, "fund"))["id"].get<std::string>();
  const auto deposit = [&](const json& in) { return line(app_.invoke("deposit_investment", {{"id", id}, {"input", in}}), "Fundo"); };
  const auto redeem = [&](const json& in) { return line(app_.invoke("redeem_investment", {{"id", id}, {"input", in}}), "Fundo"); };

  // A deposit adds its amount to both figures: 500000 + 100000 and 520000 + 100000; the blanks
  // around the date are trimmed.
  auto v = deposit({{"amount", 100000}, {"date", " 2025-03-08 "}});
  EXPECT_EQ(v["investedAmount"], 600000);
  EXPECT_EQ(v["currentValue"], 620000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE investment_id IS NOT NULL"), 0);
  const auto movements = app_.invoke("investment_movements", {{"id", id}});
  ASSERT_EQ(movements.size(), 1u);
  EXPECT_EQ(movements[0]["date"], "2025-03-08");
  EXPECT_EQ(movements[0]["investedDelta"], 100000);
  EXPECT_TRUE(movements[0]["accountId"].is_null());
  const auto first = movements[0]["id"].get<std::int64_t>();
  // Undoing the deposit takes both figures back; the movement stays listed, as the count of three
  // at the end shows.
  v = line(app_.invoke("undo_investment_movement", {{"id", id}, {"movementId", first}}), "Fundo");
  EXPECT_EQ(v["investedAmount"], 500000);
  EXPECT_EQ(v["currentValue"], 520000);

  // A redemption takes the amount from current and shrinks invested in the same proportion: 520000
  // - 130000 = 390000, and 500000 × 390000 / 520000 = 375000.
  v = redeem({{"amount", 130000}, {"date", "2025-03-08"}});
  EXPECT_EQ(v["investedAmount"], 375000);
  EXPECT_EQ(v["currentValue"], 390000);
  // Amounts are in cents, so 390001 is one cent over the current value; redeeming exactly 390000
  // empties both figures.
  EXPECT_EQ(app_.invoke_error("redeem_investment", {{"id", id}, {"input", {{"amount", 390001}, {"date", "2025-03-08"}}}}),
            invalid("o resgate de R$ 3.900,01 é maior que o valor atual do investimento (R$ 3.900,00)"));
  v = redeem({{"amount", 390000}, {"date", "2025-03-09"}});
  EXPECT_EQ(v["investedAmount"], 0);
  EXPECT_EQ(v["currentValue"], 0);

  struct Case {
    json input;
    std::string_view message;
  };
  // Refused deposits: zero, one cent over 100000000000 cents, an impossible date, nine decimal
  // places, an unknown account, and a date before Banco's opening on 2020-01-01.
  const Case refused[] = {
      {{{"amount", 0}, {"date", "2025-03-08"}}, "o valor da aplicação deve ser maior que zero"},
      {{{"amount", 100000000001}, {"date", "2025-03-08"}}, "o valor da aplicação pode ser no máximo R$ 1 bilhão"},
      {{{"amount", 1}, {"date", "2025-02-30"}}, "a data da aplicação é inválida"},
      {{{"amount", 1}, {"date", "2025-03-08"}, {"quantity", "1,123456789"}},
       "quantidade inválida: use números com até 8 casas decimais, por exemplo 0,12345678 ou 1.500"},
      {{{"amount", 1}, {"date", "2025-03-08"}, {"accountId", "nada"}}, "conta não encontrada"},
      {{{"amount", 1}, {"date", "2019-12-31"}, {"accountId", account_}},
       "a conta Banco começa em 01/01/2020: o que aconteceu antes já está no saldo inicial"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(app_.invoke_error("deposit_investment", {{"id", id}, {"input", c.input}}).message, c.message)
        << c.input.dump();
  }
  // Amount 0 with the date "x" gets the amount message, so the amount is checked before the date.
  EXPECT_EQ(app_.invoke_error("redeem_investment", {{"id", id}, {"input", {{"amount", 0}, {"date", "x"}}}}),
            invalid("o valor do resgate deve ser maior que zero"));
  EXPECT_EQ(app_.invoke_error("deposit_investment", {{"id", "nada"}, {"input", {{"amount", 1}, {"date", "2025-03-08"}}}}),
            missing("investimento não encontrado"));
  // The undone deposit and the two redemptions; no refusal added a movement.
  EXPECT_EQ(app_.invoke("investment_movements", {{"id", id}}).size(), 3u);  // nothing written by the refusals
}

// Finds the period of the given key in a group of portfolio_returns.
json period(const json& group, std::string_view key) {
  // Throws on a missing key so the assertions never read from null.
  for (const auto& p : group["periods"]) {
    if (p["key"] == key) return p;
  }
  throw std::runtime_error("period not in the group");
}

// A deposit dated before an investment's first value point counts as money present at the start,
// not as gain.
TEST_F(PortfolioCommands, MoneyDepositedBeforeTheFirstValueIsNoGain) {
  const std::string today = days_from_today(0);
  const std::string yesterday = days_from_today(-1);
  // Created yesterday: one with its amounts, one empty and funded today with a deposit dated
  // before its creation; the points written yesterday are moved to yesterday's date.
  const std::string renda = create(input("Renda", 1000000, 1000000))["id"].get<std::string>();
  const std::string tesouro = create(input("Tesouro", 0, 0, "treasury"))["id"].get<std::string>();
  // Moves every point written at creation to yesterday, as if both were created then; Renda then
  // gets an equal point today.
  app_.db().exec("UPDATE investment_values SET date = ?1", yesterday);
  app_.db().exec("INSERT INTO investment_values (investment_id, date, value, source) VALUES (?1, ?2, 1000000, 'manual')",
                 renda, today);
  // Tesouro, created empty, is funded with a deposit dated six days back, before its first point,
  // then valued at 302510.
  app_.invoke("deposit_investment", {{"id", tesouro}, {"input", {{"amount", 300000}, {"date", days_from_today(-6)}}}});
  app_.invoke("update_investment_value", {{"id", tesouro}, {"currentValue", 302510}});

  const auto r = app_.invoke("portfolio_returns", {{"today", today}});
  // since answers yesterday, where the moved points now sit.
  EXPECT_EQ(r["since"], yesterday);
  // The whole portfolio: 1.300.000 → 1.302.510, a gain of 2.510 (19,31 bp).
  const auto all = period(r["portfolio"], "all");
  // returnBp is rounded to whole basis points: 19.31 becomes 19 here and 83.67 becomes 84 below.
  EXPECT_EQ(all["startValue"], 1300000);
  EXPECT_EQ(all["endValue"], 1302510);
  EXPECT_EQ(all["gain"], 2510);
  EXPECT_EQ(all["returnBp"], 19);
  // The deposited investment alone: 300.000 → 302.510 (83,67 bp).
  ASSERT_EQ(r["byInvestment"].size(), 2u);
  EXPECT_EQ(r["byInvestment"][1]["name"], "Tesouro");
  const auto own = period(r["byInvestment"][1], "all");
  EXPECT_EQ(own["startValue"], 300000);
  EXPECT_EQ(own["gain"], 2510);
  EXPECT_EQ(own["returnBp"], 84);
  // The history's invested line counts the deposit once.
  const auto h = app_.invoke("portfolio_history", {{"today", today}, {"investmentId", tesouro}});
  EXPECT_EQ(h["points"].back()["invested"], 300000);
  EXPECT_EQ(h["points"].back()["value"], 302510);

  // Funded on the day it was created, the deposit was already in the first point: no change.
  const std::string fresh = create(input("Fresco", 0, 0, "fund"))["id"].get<std::string>();
  // Fresco comes first among Fresco, Renda and Tesouro; its start is the 50000 deposit, and adding
  // it leaves the portfolio's gain at 2510.
  app_.invoke("deposit_investment", {{"id", fresh}, {"input", {{"amount", 50000}, {"date", days_from_today(-3)}}}});
  const auto again = app_.invoke("portfolio_returns", {{"today", today}});
  const auto fresh_all = period(again["byInvestment"][0], "all");
  EXPECT_EQ(again["byInvestment"][0]["name"], "Fresco");
  EXPECT_EQ(fresh_all["startValue"], 50000);
  EXPECT_EQ(fresh_all["gain"], 0);
  EXPECT_EQ(period(again["portfolio"], "all")["gain"], 2510);
}

// Quantities come back scaled by 10^8 as quantityE8; the average price is invested divided by
// units.
TEST_F(PortfolioCommands, QuantitiesAndAveragePrice) {
  json stock = input("Ações", 700000, 700000, "stock");
  stock["quantity"] = "7";
  const std::string id = create(stock)["id"].get<std::string>();
  // 7 + 3 units for 700000 + 300000: quantityE8 10 × 100000000 = 1000000000, average 1000000 / 10
  // = 100000.
  auto v = line(app_.invoke("deposit_investment",
                            {{"id", id}, {"input", {{"amount", 300000}, {"date", "2025-03-08"}, {"quantity", "3"}}}}),
                "Ações");
  EXPECT_EQ(v["quantityE8"], 1000000000);
  EXPECT_EQ(v["averagePrice"], 100000);
  // Redeeming 4 units leaves 6 (600000000) and keeps the average at 100000; asking for 11 of the 6
  // is refused.
  v = line(app_.invoke("redeem_investment",
                       {{"id", id}, {"input", {{"amount", 400000}, {"date", "2025-03-09"}, {"quantity", "4"}}}}),
           "Ações");
  EXPECT_EQ(v["quantityE8"], 600000000);
  EXPECT_EQ(v["averagePrice"], 100000);
  EXPECT_EQ(app_.invoke_error("redeem_investment",
                              {{"id", id}, {"input", {{"amount", 1}, {"date", "2025-03-09"}, {"quantity", "11"}}}}),
            invalid("a quantidade resgatada é maior que a que o investimento tem"));
  // A quantity of "0" or blanks is no quantity.
  app_.invoke("deposit_investment", {{"id", id}, {"input", {{"amount", 1}, {"date", "2025-03-09"}, {"quantity", " "}}}});
  app_.invoke("deposit_investment", {{"id", id}, {"input", {{"amount", 1}, {"date", "2025-03-09"}, {"quantity", "0"}}}});
  // Movements come newest first: the two 1-cent deposits with no quantity, then the redemption of
  // 4 units as -400000000.
  const auto movements = app_.invoke("investment_movements", {{"id", id}});
  EXPECT_TRUE(movements[0]["quantityDeltaE8"].is_null());
  EXPECT_TRUE(movements[1]["quantityDeltaE8"].is_null());
  EXPECT_EQ(movements[2]["quantityDeltaE8"], -400000000);
}

// Bia is the responsible user, so the ledger entry the deposit writes carries her id.
TEST_F(PortfolioCommands, MovementsThroughAnAccount) {
  json in = input("CDB Banco", 500000, 500000);
  in["responsibleUserId"] = bia_;
  const std::string id = create(in)["id"].get<std::string>();
  // The input goes as a positional array of amount, date and account instead of an object, and the
  // command accepts it.
  app_.invoke("deposit_investment",
              {{"id", id}, {"input", json::array({100000, "2025-03-08", account_})}});
  // A deposit through an account writes a confirmed investment entry whose description comes from
  // the investment's name.
  const auto entry = app_.db().query_one(
      "SELECT type || '|' || description || '|' || amount || '|' || date || '|' || status || '|' || "
      "responsible_user_id FROM transactions WHERE investment_id = ?1",
      [](const db::Row& r) { return r.text(0); }, id);
  EXPECT_EQ(entry, "investment|Aplicação em CDB Banco|100000|2025-03-08|confirmed|" + bia_);
  auto movements = app_.invoke("investment_movements", {{"id", id}});
  EXPECT_EQ(movements[0]["accountName"], "Banco");
  const auto movement = movements[0]["id"].get<std::int64_t>();

  // A redemption through the account writes a redemption entry the same way.
  app_.invoke("redeem_investment", {{"id", id}, {"input", {{"amount", 1000}, {"date", "2025-03-09"}, {"accountId", account_}}}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'redemption' AND description = 'Resgate de CDB Banco'"),
            1);

  // Once archived, new movements are refused, yet undoing an earlier one still works.
  app_.invoke("archive_investment", {{"id", id}});
  EXPECT_EQ(app_.invoke_error("deposit_investment", {{"id", id}, {"input", {{"amount", 1}, {"date", "2025-03-08"}}}}),
            invalid("o investimento está arquivado; reative-o para aplicar ou resgatar"));
  // Invested went 500000 + 100000 = 600000, the 1000 redemption took it to 599000 with current
  // equal, and undoing the deposit leaves 499000; its ledger entry is cancelled, not deleted.
  const auto list = app_.invoke("undo_investment_movement", {{"id", id}, {"movementId", movement}});
  EXPECT_EQ(line(list, "CDB Banco")["investedAmount"], 500000 - 1000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'investment' AND status = 'cancelled'"), 1);
  // A second undo of the same movement, and an unknown movement id, are refused.
  EXPECT_EQ(app_.invoke_error("undo_investment_movement", {{"id", id}, {"movementId", movement}}),
            invalid("esta operação já foi desfeita"));
  EXPECT_EQ(app_.invoke_error("undo_investment_movement", {{"id", id}, {"movementId", 99999}}),
            missing("aplicação ou resgate não encontrado"));
  movements = app_.invoke("investment_movements", {{"id", id}});
  // [1] is the deposit, now flagged undone, below the newer redemption.
  EXPECT_TRUE(movements[1]["undone"].get<bool>());

  // An investment with ledger entries, even cancelled ones, is archived, never deleted.
  sign_in(bia_);
  // With Bia signed in and holding a password of her own, the owner-only check refuses her delete.
  app_.invoke("set_own_password", {{"newPassword", "senha-da-bia"}});
  EXPECT_EQ(app_.invoke_error("delete_investment", {{"id", id}}), invalid("só o dono da família pode fazer isso"));
  // Back as Ana, the delete is refused because ledger entries exist, the cancelled deposit among
  // them.
  sign_in(ana_);
  EXPECT_EQ(app_.invoke_error("delete_investment", {{"id", id}}),
            invalid("este investimento tem aplicações ou resgates lançados em conta; arquive-o para escondê-lo sem "
                    "perder o histórico"));
  // An investment with no entries is deleted outright; the list drops to the one left, and
  // deleting again finds nothing.
  const std::string spare = create(input("Sem nada", 1, 1))["id"].get<std::string>();
  const auto after = app_.invoke("delete_investment", {{"id", spare}});
  EXPECT_EQ(after["investments"].size(), 1u);
  EXPECT_EQ(app_.invoke_error("delete_investment", {{"id", spare}}), missing("investimento não encontrado"));
}

// Deposit 5000 on 0, then the value lowered to 4000: undoing would leave 4000 - 5000 = -1000, so
// it is refused.
TEST_F(PortfolioCommands, UndoRefusedWhenTheValueWouldGoNegative) {
  const std::string id = create(input("Fundo", 0, 0, "fund"))["id"].get<std::string>();
  app_.invoke("deposit_investment", {{"id", id}, {"input", {{"amount", 5000}, {"date", "2025-03-08"}}}});
  const auto movement = app_.invoke("investment_movements", {{"id", id}})[0]["id"].get<std::int64_t>();
  app_.invoke("update_investment_value", {{"id", id}, {"currentValue", 4000}});
  EXPECT_EQ(app_.invoke_error("undo_investment_movement", {{"id", id}, {"movementId", movement}}),
            invalid("o valor do investimento mudou desde esta operação e ficaria negativo; ajuste os valores à mão"));
}

// A dividend writes a confirmed income entry with a fixed note and a description built from the
// kind and the investment's name, and adds to dividendsTotal.
TEST_F(PortfolioCommands, Dividends) {
  app_.invoke("create_category", {{"input", {{"name", "Proventos"}, {"kind", "income"}}}});
  // The id is read back by name, since only the category list comes back from create_category.
  const std::string category = *app_.db().query_one("SELECT id FROM categories WHERE name = 'Proventos'",
                                                    [](const db::Row& r) { return r.text(0); });
  const std::string id = create(input("Banco X", 100000, 100000, "stock"))["id"].get<std::string>();
  // The blanks around the date are trimmed, as the stored 2025-03-10 shows.
  const json jcp = {{"kind", "jcp"}, {"amount", 1500}, {"date", " 2025-03-10 "}, {"accountId", account_},
                    {"categoryId", category}};
  auto list = app_.invoke("add_dividend", {{"investmentId", id}, {"input", jcp}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["kind"], "jcp");
  EXPECT_EQ(list[0]["date"], "2025-03-10");
  EXPECT_EQ(list[0]["accountName"], "Banco");
  EXPECT_EQ(app_.db().query_one("SELECT type || '|' || description || '|' || notes || '|' || status FROM transactions "
                                "WHERE id = ?1",
                                [](const db::Row& r) { return r.text(0); }, list[0]["transactionId"].get<std::string>()),
            "income|JCP \u2014 Banco X|Provento de investimento|confirmed");
  EXPECT_EQ(line(app_.invoke("list_investments"), "Banco X")["dividendsTotal"], 1500);

  // Refusals: an unknown account, a zero amount and a missing categoryId, the last failing as an
  // argument-reading error; the counts after show none of them wrote.
  json refused = jcp;
  refused["accountId"] = "nada";
  EXPECT_EQ(app_.invoke_error("add_dividend", {{"investmentId", id}, {"input", refused}}).code, "NOT_FOUND");
  refused = jcp;
  refused["amount"] = 0;
  EXPECT_EQ(app_.invoke_error("add_dividend", {{"investmentId", id}, {"input", refused}}),
            invalid("o valor do provento deve ser maior que zero"));
  refused.erase("categoryId");
  EXPECT_EQ(app_.invoke_error("add_dividend", {{"investmentId", id}, {"input", refused}}).message.rfind(
                "argumentos inválidos: ", 0),
            0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM investment_dividends"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions"), 1);

  const auto dividend = list[0]["id"].get<std::string>();
  // Undoing answers the remaining dividends, empty here; a repeat gets the same answer rather than
  // an error, while an unknown id is refused.
  EXPECT_EQ(app_.invoke("undo_dividend", {{"dividendId", dividend}}), json::array());
  EXPECT_EQ(app_.invoke("undo_dividend", {{"dividendId", dividend}}), json::array());
  EXPECT_EQ(app_.invoke_error("undo_dividend", {{"dividendId", "nada"}}), missing("provento não encontrado"));
  EXPECT_EQ(line(app_.invoke("list_investments"), "Banco X")["dividendsTotal"], 0);
  // The total drops to 0, yet the entry left in the ledger still blocks deletion.
  EXPECT_EQ(app_.invoke_error("delete_investment", {{"id", id}}).message.rfind("este investimento tem", 0), 0u);

  // Once archived, adding is refused, while listing and the unknown-id lookup still answer.
  app_.invoke("archive_investment", {{"id", id}});
  EXPECT_EQ(app_.invoke_error("add_dividend", {{"investmentId", id}, {"input", jcp}}),
            invalid("o investimento está arquivado; reative-o para lançar proventos"));
  EXPECT_EQ(app_.invoke("list_dividends", {{"investmentId", id}}), json::array());
  EXPECT_EQ(app_.invoke_error("list_dividends", {{"investmentId", "nada"}}), missing("investimento não encontrado"));
}

// Targets are basis points that must sum to 10000, each type once, each from 0 to 10000; an
// unknown type fails argument reading.
TEST_F(PortfolioCommands, AllocationTargets) {
  const auto set = [&](const json& targets) { return app_.invoke("set_allocation_targets", {{"targets", targets}}); };
  const auto refused = [&](const json& targets) {
    return app_.invoke_error("set_allocation_targets", {{"targets", targets}}).message;
  };
  // 6000 + 3950 = 9950, reported as 99,50%.
  EXPECT_EQ(refused({{{"type", "stock"}, {"percentBp", 6000}}, {{"type", "cdb"}, {"percentBp", 3950}}}),
            "os alvos somam 99,50%: precisam somar 100%");
  EXPECT_EQ(refused({{{"type", "stock"}, {"percentBp", 5000}}, {{"type", "stock"}, {"percentBp", 5000}}}),
            "cada tipo aparece uma vez só");
  EXPECT_EQ(refused({{{"type", "stock"}, {"percentBp", -100}}, {{"type", "cdb"}, {"percentBp", 10100}}}),
            "cada alvo vai de 0% a 100%");
  EXPECT_EQ(refused({{{"type", "acoes"}, {"percentBp", 100}}}).rfind("argumentos inválidos: ", 0), 0u);
  // Stock twice is accepted when one entry is 0: zero targets are not stored, as the count of 2
  // after stock, cdb and crypto 0 also shows.
  auto view = set({{{"type", "stock"}, {"percentBp", 10000}}, {{"type", "stock"}, {"percentBp", 0}}});
  EXPECT_TRUE(view["hasTargets"].get<bool>());

  create(input("Ações", 1000, 1000, "stock"));
  // With 1000 held in stock and targets of 5000 bp each, targetValue is 500 and difference is
  // target minus current: cdb +500, stock -500; the suggestion is cdb, the type below its target.
  view = set({{{"type", "stock"}, {"percentBp", 5000}}, {{"type", "cdb"}, {"percentBp", 5000}}, {{"type", "crypto"}, {"percentBp", 0}}});
  EXPECT_EQ(view.dump(),
            R"({"hasTargets":true,"lines":[)"
            R"({"current":0,"currentBp":0,"difference":500,"targetBp":5000,"targetValue":500,"type":"cdb"},)"
            R"({"current":1000,"currentBp":10000,"difference":-500,"targetBp":5000,"targetValue":500,"type":"stock"}],)"
            R"("suggestion":"cdb","total":1000})");
  EXPECT_EQ(count("SELECT COUNT(*) FROM allocation_targets"), 2);
  // An empty array clears the targets: no suggestion, yet the stock holding still shows as a line,
  // and get_allocation answers the same view.
  view = set(json::array());
  EXPECT_FALSE(view["hasTargets"].get<bool>());
  EXPECT_TRUE(view["suggestion"].is_null());
  EXPECT_EQ(view["lines"].size(), 1u);
  EXPECT_EQ(app_.invoke("get_allocation"), view);
}

}  // namespace
}  // namespace valmora::commands
