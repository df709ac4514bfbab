// The net worth command driven end to end: the figures of now from every source, the monthly
// snapshots, the history in today's money and the checks of its date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Each test starts from a fresh migrated temporary database holding one family; family_ keeps its
// id for the direct SQL writes below.
class PatrimonyCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = app_.db().query_one("SELECT id FROM families", [](const db::Row& r) { return r.text(0); }).value();
  }

  // create_account answers the whole list rather than the new row, so the id is found by name, and
  // a name not in the list throws.
  std::string account(const std::string& name, std::int64_t balance) {
    const auto list = app_.invoke("create_account", {{"input",
                                                      {{"name", name},
                                                       {"type", "checking"},
                                                       {"initialBalance", balance},
                                                       {"initialBalanceDate", "2024-01-01"}}}});
    for (const auto& a : list["accounts"]) {
      if (a["name"] == name) return a["id"].get<std::string>();
    }
    throw std::runtime_error("account not in the list");
  }

  // A stored month as an earlier call would have left it, the whole net in the accounts part.
  void store_month(const std::string& month, std::int64_t net) {
    app_.db().exec(
        "INSERT INTO patrimony_snapshots (family_id, month, accounts, investments, assets, liabilities, cards, net) "
        "VALUES (?1, ?2, ?3, 0, 0, 0, 0, ?3)",
        family_, month, net);
  }

  json patrimony(const char* today) { return app_.invoke("get_patrimony", {{"today", today}}); }

  // Collects the history's month keys in the order the command answers them, oldest first as the
  // assertions expect.
  std::vector<std::string> months(const json& answer) {
    std::vector<std::string> out;
    for (const auto& m : answer["history"]) out.push_back(m["month"].get<std::string>());
    return out;
  }

  // -1 stands for a query that returned no value, so it can never match a real count.
  std::int64_t count(std::string_view sql) { return app_.db().query_int(sql).value_or(-1); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
};

// Worked figures: accounts -50000 (archived 999 left out), investments 150000 + 50000 (inactive i3
// left out), assets 0 (the only asset archived), liabilities 30000, cards 10000 from the pending
// installments; the negative account sits inside totalAssets, -50000 + 200000 = 150000,
// totalLiabilities 30000 + 10000 = 40000, net 110000.
TEST_F(PatrimonyCommand, CurrentFiguresFromEverySourceAreStored) {
  const std::string bank = account("Banco", -50000);
  app_.invoke("archive_account", {{"id", account("Antiga", 999)}});
  app_.db().exec("INSERT INTO investments (id, family_id, name, type, invested_amount, current_value, active) VALUES "
                 "('i1', ?1, 'CDB', 'cdb', 100, 150000, 1), ('i2', ?1, 'Ações', 'stock', 100, 50000, 1), "
                 "('i3', ?1, 'Antigo', 'fund', 100, 777, 0)",
                 family_);
  app_.invoke("archive_asset", {{"id", app_.invoke("create_asset", {{"input",
                                                                     {{"name", "Carro vendido"},
                                                                      {"type", "vehicle"},
                                                                      {"currentValue", 4000}}}})["assets"][0]["id"]}});
  app_.invoke("create_liability", {{"input",
                                    {{"name", "Empréstimo"},
                                     {"type", "loan"},
                                     {"originalAmount", 50000},
                                     {"currentBalance", 30000},
                                     {"totalInstallments", nullptr},
                                     {"paidInstallments", 0},
                                     {"interestRateMonthly", nullptr},
                                     {"dueDay", nullptr}}},
                                   {"today", "2025-01-15"}});
  const json card = app_.invoke("create_card", {{"input",
                                                 {{"name", "Cartão"},
                                                  {"creditLimit", 500000},
                                                  {"closingDay", 10},
                                                  {"dueDay", 20},
                                                  {"paymentAccountId", bank}}}})["cards"][0];
  const json category =
      app_.invoke("create_category", {{"input", {{"name", "Casa"}, {"kind", "expense"}}}})[0]["id"];
  app_.invoke("create_card_purchase", {{"input",
                                        {{"creditCardId", card["id"]},
                                         {"description", "Geladeira"},
                                         {"amount", 10000},
                                         {"date", "2025-01-05"},
                                         {"installments", 2},
                                         {"categoryId", category}}}});
  // The card figure relies on the purchase leaving both installments pending.
  ASSERT_EQ(count("SELECT count(*) FROM installments WHERE status = 'pending'"), 2);

  const json answer = patrimony("2025-01-20");
  const json current = {{"accounts", -50000},     {"investments", 200000}, {"assets", 0},
                        {"liabilities", 30000},   {"cards", 10000},        {"totalAssets", 150000},
                        {"totalLiabilities", 40000}, {"net", 110000}};
  EXPECT_EQ(answer["current"], current);
  // The only history row is the month just written: the same figures plus its month key, with
  // netToday null.
  json month = current;
  month["month"] = "2025-01";
  month["netToday"] = nullptr;
  EXPECT_EQ(answer["history"], json::array({month}));
  EXPECT_TRUE(answer["changeFromPrevious"].is_null());
  // The stored snapshot row repeats the current figures, tagged with the family and today's month.
  EXPECT_EQ(app_.db().query_one("SELECT family_id || ' ' || month || ' ' || accounts || ' ' || investments || ' ' || "
                                "assets || ' ' || liabilities || ' ' || cards || ' ' || net FROM patrimony_snapshots",
                                [](const db::Row& r) { return r.text(0); }),
            family_ + " 2025-01 -50000 200000 0 30000 10000 110000");
  // The keys reach the interface in ascending order.
  const std::string text = app_.invoke_text("get_patrimony", R"({"today":"2025-01-20"})").json;
  // Parsed comparisons ignore key order, so sorted order is checked on the raw text.
  EXPECT_LT(text.find("\"changeFromPrevious\""), text.find("\"current\""));
  EXPECT_LT(text.find("\"cards\""), text.find("\"investments\""));
}

// The first call writes January; the sentinel 'antes' in updated_at then shows whether a later
// call rewrote the row.
TEST_F(PatrimonyCommand, OneSnapshotPerMonthAndTheChange) {
  const std::string bank = account("Banco", 1000);
  // With no earlier month stored, both the change and its date are null.
  EXPECT_TRUE(patrimony("2025-01-05")["changeFromPrevious"].is_null());
  EXPECT_TRUE(patrimony("2025-01-05")["changeSince"].is_null());
  app_.db().exec("UPDATE patrimony_snapshots SET updated_at = 'antes'");

  // A second call in the month rewrites its row.
  app_.invoke("create_asset", {{"input", {{"name", "Moto"}, {"type", "vehicle"}, {"currentValue", 500}}}});
  // Same month with a new asset of 500: net 1000 + 500 = 1500, still one row, its updated_at
  // replaced.
  json answer = patrimony("2025-01-31");
  EXPECT_EQ(months(answer), (std::vector<std::string>{"2025-01"}));
  EXPECT_EQ(answer["history"][0]["net"], 1500);
  EXPECT_EQ(count("SELECT count(*) FROM patrimony_snapshots"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM patrimony_snapshots WHERE updated_at = 'antes'"), 0);

  // The month that follows adds its own row and leaves January as it was.
  app_.invoke("update_asset_value", {{"id", app_.invoke("list_assets")["assets"][0]["id"]}, {"currentValue", 200}});
  // February: the asset drops to 200, net 1200, change 1200 - 1500 = -300.
  answer = patrimony("2025-02-01");
  EXPECT_EQ(months(answer), (std::vector<std::string>{"2025-01", "2025-02"}));
  EXPECT_EQ(answer["history"][0]["net"], 1500);
  EXPECT_EQ(answer["history"][1]["net"], 1200);
  EXPECT_EQ(answer["changeFromPrevious"], -300);

  // March compares with the latest stored month before it, whichever it is.
  app_.db().exec("DELETE FROM patrimony_snapshots WHERE month = '2025-02'");
  app_.invoke("update_asset_value", {{"id", app_.invoke("list_assets")["assets"][0]["id"]}, {"currentValue", 4000}});
  // With February deleted, March (asset 4000, net 5000) compares with January: 5000 - 1500 = 3500.
  answer = patrimony("2025-03-10");
  EXPECT_EQ(months(answer), (std::vector<std::string>{"2025-01", "2025-03"}));
  EXPECT_EQ(answer["changeFromPrevious"], 5000 - 1500);

  // The change says since when: the local day January's snapshot was last written, kept within
  // January (its stamp here is the computer's date, long after).
  EXPECT_EQ(answer["changeSince"], "2025-01-31");
  // The two stamps just before 03:00 UTC on a 1st may fall on the UTC day or the local day before
  // it; clamping into January gives the listed day either way, and the non-date stamp here answers
  // January's last day.
  const std::pair<const char*, const char*> stamps[] = {{"2025-01-15T15:00:00.000Z", "2025-01-15"},
                                                         {"2025-02-01T02:59:59.999Z", "2025-01-31"},
                                                         {"2025-01-01T02:59:59.999Z", "2025-01-01"},
                                                         {"ontem", "2025-01-31"}};
  for (const auto& [stamp, since] : stamps) {
    app_.db().exec("UPDATE patrimony_snapshots SET updated_at = ?1 WHERE month = '2025-01'", std::string(stamp));
    EXPECT_EQ(patrimony("2025-03-10")["changeSince"], since) << stamp;
  }
}

// Three stored months plus one after the asked month; the asked month 2024-03 is written by the
// call itself, giving four history rows.
TEST_F(PatrimonyCommand, HistoryInTodaysMoney) {
  account("Banco", 100000);
  store_month("2023-11", 100000);
  store_month("2023-12", 100000);
  store_month("2024-02", 100000);
  store_month("2024-04", 555);  // after the month asked for: kept, not shown
  // With nothing in online_cache, no month is brought to today's money, so every netToday is null.
  const json uncached = patrimony("2024-03-10");
  EXPECT_EQ(uncached["history"].size(), 4u);
  for (const auto& m : uncached["history"]) EXPECT_TRUE(m["netToday"].is_null()) << m["month"];

  // A cached series under the key taxa:ipca lets the command grow older nets toward the asked
  // month; its values are used as given.
  app_.db().exec("INSERT INTO online_cache (key, payload) VALUES ('taxa:ipca', ?1)",
                 R"({"2024-01-01":420000,"2024-02-01":830000,"2024-03-01":160000})");
  // With this series 2023-11 stays null, 2023-12 and 2024-02 grow, and the asked month keeps its
  // own net 100000; March's net equals February's, so the change is 0.
  const json answer = patrimony("2024-03-31");
  EXPECT_EQ(months(answer), (std::vector<std::string>{"2023-11", "2023-12", "2024-02", "2024-03"}));
  std::vector<json> today;
  for (const auto& m : answer["history"]) today.push_back(m["netToday"]);
  EXPECT_EQ(today, (std::vector<json>{nullptr, 101415, 100160, 100000}));
  EXPECT_EQ(answer["changeFromPrevious"], 0);
  // The April row, later than the asked month, is left as stored by the rewrite.
  EXPECT_EQ(count("SELECT net FROM patrimony_snapshots WHERE month = '2024-04'"), 555);

  // A negative month is grown the same way, rounded toward minus infinity.
  app_.db().exec("UPDATE patrimony_snapshots SET accounts = 0, liabilities = 100000, net = -100000 "
                 "WHERE month = '2023-12'");
  EXPECT_EQ(patrimony("2024-03-31")["history"][1]["netToday"], -101415);
}

TEST_F(PatrimonyCommand, TodayIsCheckedAndTheLatest24MonthsAnswered) {
  // Each shape gets the same message: unpadded parts, an impossible day, another order and the
  // empty string.
  for (const char* today : {"2025-1-5", "2025-02-30", "05/01/2025", ""}) {
    EXPECT_EQ(app_.invoke_error("get_patrimony", {{"today", today}}),
              (ApiError{"INVALID_INPUT", "data de hoje inválida"}))
        << today;
  }
  // Leaving today out is an argument-reading error rather than the date message, and none of these
  // refusals wrote a snapshot.
  const ApiError missing = app_.invoke_error("get_patrimony");
  EXPECT_EQ(missing.message.rfind("argumentos inválidos: ", 0), 0u) << missing.message;
  EXPECT_EQ(count("SELECT count(*) FROM patrimony_snapshots"), 0);
  // Blanks around the date are left out, as every command reads its today.
  EXPECT_EQ(app_.invoke("get_patrimony", {{"today", " 2025-01-05 "}}), patrimony("2025-01-05"));
  // Cleared so the thirty months below are the only rows.
  app_.db().exec("DELETE FROM patrimony_snapshots");

  // Thirty stored months, 2023-01 to 2025-06.
  for (int i = 0; i < 30; ++i) {
    // Eight bytes hold YYYY-MM and its terminator; i runs 0..29, so month i is 2023-01 plus i
    // months and its net is i.
    char month[8];
    std::snprintf(month, sizeof month, "%04d-%02d", 2023 + i / 12, i % 12 + 1);
    store_month(month, i);
  }
  // Today in 2025-06: the window is the 24 months ending there, 2023-07 (i = 6) to 2025-06; June
  // is rewritten with this empty family's net 0, and 2025-05 holds i = 28, so the change is 0 - 28
  // = -28.
  json answer = patrimony("2025-06-15");
  ASSERT_EQ(answer["history"].size(), 24u);
  EXPECT_EQ(answer["history"].front()["month"], "2023-07");
  EXPECT_EQ(answer["history"].back()["month"], "2025-06");
  EXPECT_EQ(answer["history"].back()["net"], 0);  // rewritten with the figures of now
  EXPECT_EQ(answer["changeFromPrevious"], -28);

  // A date in a past month rewrites that month and answers up to it.
  answer = patrimony("2024-12-01");
  // Months i = 0..23 fill the window 2023-01 to 2024-12; December's row is replaced, not added, so
  // the table still holds thirty.
  EXPECT_EQ(answer["history"].size(), 24u);
  EXPECT_EQ(answer["history"].front()["month"], "2023-01");
  EXPECT_EQ(answer["history"].back()["month"], "2024-12");
  EXPECT_EQ(count("SELECT count(*) FROM patrimony_snapshots"), 30);
}

// Without a family the command answers NOT_FOUND, but a malformed date is refused first, so the
// date check comes before the family lookup.
TEST(PatrimonyCommandWithoutFamily, NotFound) {
  Invoker app{db::open_migrated_temp_db()};
  EXPECT_EQ(app.invoke_error("get_patrimony", {{"today", "2025-01-05"}}),
            (ApiError{"NOT_FOUND", "a família ainda não foi criada"}));
  EXPECT_EQ(app.invoke_error("get_patrimony", {{"today", "2025-1-5"}}),
            (ApiError{"INVALID_INPUT", "data de hoje inválida"}));
}

}  // namespace
}  // namespace valmora::commands
