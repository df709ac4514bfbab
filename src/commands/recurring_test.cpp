// The recurring commands through the whole command road: the reading of their argument
// records, the refusals, and the parts of the answers that do not depend on today's date (the
// date-bound suite is recurring_clock_test.cpp).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Each test gets a fresh migrated temporary database with a family, a bank account with a zero
// opening balance, a card paid from that account, an expense category and an income category.
class RecurringCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    // The answer is the account list, and [0] is taken as the new account because it is the only
    // one at this point; the card below is taken the same way.
    bank_ = app_.invoke("create_account", {{"input",
                                            {{"name", "Banco"},
                                             {"type", "checking"},
                                             {"initialBalance", 0},
                                             {"initialBalanceDate", "2020-01-01"}}}})["accounts"][0]["id"];
    card_ = app_.invoke("create_card", {{"input",
                                         {{"name", "Roxo"},
                                          {"creditLimit", 100000},
                                          {"closingDay", 10},
                                          {"dueDay", 20},
                                          {"paymentAccountId", bank_}}}})["cards"][0]["id"];
    // This takes the first entry of the answered list, while the income category below is looked
    // up by name.
    rent_ = app_.invoke("create_category", {{"input", {{"name", "Moradia"}, {"kind", "expense"}}}})[0]["id"];
    // The answer is the whole category list, in its own order.
    for (const json& c : app_.invoke("create_category", {{"input", {{"name", "Salário"}, {"kind", "income"}}}})) {
      if (c["name"] == "Salário") salary_ = c["id"];
    }
  }

  // Starts from a monthly expense of 150000 on the bank, due on the 10th from 10/01/2025. update()
  // overwrites keys with the values in changes and keeps a null value as an explicit null key,
  // which is how the tests send nulls.
  json rule(json changes = json::object()) {
    json input = {{"type", "expense"},  {"description", "Aluguel"},  {"amount", 150000},   {"frequency", "monthly"},
                  {"intervalCount", 1}, {"startDate", "2025-01-10"}, {"accountId", bank_}, {"categoryId", rent_}};
    input.update(changes);
    return input;
  }

  // Holds only the schedule fields that preview_recurring reads: monthly from 31/01/2025, with no
  // end.
  json schedule(json changes = json::object()) {
    json input = {{"frequency", "monthly"}, {"intervalCount", 1}, {"startDate", "2025-01-31"}};
    input.update(changes);
    return input;
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string bank_, card_, rent_, salary_;
};

TEST_F(RecurringCommands, ArgumentRecordsReadNullsAsTheirKeysAllow) {
  // rfind(..., 0) == 0 is a prefix test. A match means the record was refused while its arguments
  // were read, before the rule checks that the next test covers.
  const auto unreadable = [&](json input) {
    const ApiError e = app_.invoke_error("create_recurring", {{"input", input}});
    return e.code == "INVALID_INPUT" && e.message.rfind("argumentos inválidos: ", 0) == 0;
  };
  // A null category, a null or unknown dayRule, a missing intervalCount and a negative one are all
  // refused at reading, not as rule errors.
  EXPECT_TRUE(unreadable(rule({{"categoryId", nullptr}})));
  EXPECT_TRUE(unreadable(rule({{"dayRule", nullptr}})));
  EXPECT_TRUE(unreadable(rule({{"dayRule", "weekday"}})));
  json no_interval = rule();
  no_interval.erase("intervalCount");
  EXPECT_TRUE(unreadable(no_interval));
  EXPECT_TRUE(unreadable(rule({{"intervalCount", -1}})));

  // "businessShift": null is no shift given; then "businessDays" decides.
  const json list =
      app_.invoke("create_recurring", {{"input", rule({{"businessShift", nullptr}, {"businessDays", true}})}});
  ASSERT_EQ(list["items"].size(), 1u);
  EXPECT_EQ(list["items"][0]["businessShift"], "next");
  EXPECT_EQ(list["items"][0]["businessDays"], true);
  // Keys that were not sent come back as explicit nulls.
  EXPECT_EQ(list["items"][0]["dayRuleN"], nullptr);
  EXPECT_EQ(list["items"][0]["dailyAmount"], nullptr);

  // A schedule without intervalCount or startDate also fails at reading.
  const ApiError no_schedule = app_.invoke_error("preview_recurring", {{"input", {{"frequency", "monthly"}}}});
  EXPECT_EQ(no_schedule.code, "INVALID_INPUT");
  EXPECT_EQ(no_schedule.message.rfind("argumentos inválidos: ", 0), 0u);
}

TEST_F(RecurringCommands, RefusalsNameWhatIsWrong) {
  struct Case {
    json changes;
    std::string message;
  } cases[] = {
      {{{"frequency", "weekly"}, {"dayRule", "calendar_from_end"}, {"dayRuleN", 1}},
       "dia útil e dia contado do fim do mês só valem para recorrência mensal"},
      {{{"intervalCount", 25}}, "o intervalo deve ser de 1 a 24 meses"},
      {{{"endDate", "2025-12-31"}, {"occurrences", 12}},
       "escolha o fim por data ou por quantidade de vezes, não os dois"},
      {{{"creditCardId", card_}}, "escolha a conta ou o cartão, não os dois"},
      {{{"type", "income"}, {"categoryId", salary_}, {"accountId", nullptr}, {"creditCardId", card_}},
       "receita entra numa conta, não num cartão"},
      {{{"amountRule", "per_business_day"}, {"dailyAmount", 3225806452LL}},
       "o valor por dia útil é maior que o permitido"},
  };
  for (const Case& c : cases) {
    // The base rule already has accountId, so adding creditCardId gives the "conta ou cartão"
    // refusal. The income case nulls the account to reach its own message instead.
    EXPECT_EQ(app_.invoke_error("create_recurring", {{"input", rule(c.changes)}}),
              (ApiError{"INVALID_INPUT", c.message}))
        << c.changes.dump();
  }
  // The same monthly-only rule is checked by preview from the schedule fields alone.
  EXPECT_EQ(app_.invoke_error("preview_recurring",
                              {{"input", schedule({{"frequency", "weekly"}, {"dayRule", "calendar_from_end"}})}}),
            (ApiError{"INVALID_INPUT", "dia útil e dia contado do fim do mês só valem para recorrência mensal"}));
  // Each command that takes an id answers NOT_FOUND for an id that does not exist.
  for (const char* name : {"pause_recurring", "resume_recurring", "end_recurring", "delete_recurring"}) {
    EXPECT_EQ(app_.invoke_error(name, {{"id", "nada"}}), (ApiError{"NOT_FOUND", "recorrência não encontrada"}));
  }

  const json list = app_.invoke("create_recurring",
                                {{"input", rule({{"amountRule", "per_business_day"}, {"dailyAmount", 3225806451LL}})}});
  // One unit below the refused daily value is accepted. The stored amount is 21 × 3225806451 =
  // 67741935471.
  EXPECT_EQ(list["items"][0]["amount"], 67741935471LL);
  EXPECT_EQ(list["items"][0]["dailyAmount"], 3225806451LL);
}

TEST_F(RecurringCommands, PreviewCountsAndLastDates) {
  // Twelve monthly dates from 31/01 end on 31/12. holidaysKnown stays false while the online
  // holidays setting is absent.
  json p = app_.invoke("preview_recurring", {{"input", schedule({{"occurrences", 12}})}});
  EXPECT_EQ(p["totalCount"], 12);
  EXPECT_EQ(p["lastDate"], "2025-12-31");
  EXPECT_EQ(p["holidaysKnown"], false);

  p = app_.invoke(
      "preview_recurring",
      {{"input",
        schedule(
            {{"startDate", "2025-01-20"}, {"endDate", "2025-06-30"}, {"dayRule", "business_day"}, {"dayRuleN", 5}})}});
  EXPECT_EQ(p["totalCount"], 5);  // February to June: 7 January is before the typed start
  EXPECT_EQ(p["lastDate"], "2025-06-06");

  // With no end or count, totalCount and lastDate are null and six upcoming dates are shown.
  // nextAmounts[0] is null because the schedule carries no amount.
  p = app_.invoke("preview_recurring", {{"input", schedule()}});
  EXPECT_EQ(p["totalCount"], nullptr);
  EXPECT_EQ(p["lastDate"], nullptr);
  EXPECT_EQ(p["nextDates"].size(), 6u);
  EXPECT_EQ(p["nextAmounts"][0], nullptr);
}

TEST_F(RecurringCommands, PreviewMovesDatesPastCachedHolidaysOnlyWhileTheFeatureIsOn) {
  const json saturday = {
      {"input", schedule({{"startDate", "2025-03-01"}, {"occurrences", 1}, {"businessShift", "next"}})}};
  // A cached holiday on Monday 03/03 is ignored while the feature is off, so a Saturday 01/03
  // moves only to Monday 03/03.
  app_.db().exec("INSERT INTO online_cache (key, payload) VALUES ('feriados:2025', '[\"2025-03-03\"]')");
  json p = app_.invoke("preview_recurring", saturday);
  EXPECT_EQ(p["lastDate"], "2025-03-03");
  EXPECT_EQ(p["holidaysKnown"], false);
  // Once online_holidays is '1', the cached holiday is skipped too and the date lands on 04/03.
  // The "previous" shift goes back to Friday 28/02.
  app_.db().exec("INSERT INTO settings (key, value) VALUES ('online_holidays', '1')");
  p = app_.invoke("preview_recurring", saturday);
  EXPECT_EQ(p["lastDate"], "2025-03-04");
  EXPECT_EQ(p["holidaysKnown"], true);
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", schedule({{"startDate", "2025-03-01"},
                                                                  {"occurrences", 1},
                                                                  {"businessShift", "previous"}})}})["lastDate"],
            "2025-02-28");
}

TEST_F(RecurringCommands, ListAnswersMonthlyEquivalentsInItsOrder) {
  app_.invoke("create_recurring",
              {{"input", rule({{"description", "Água"}, {"frequency", "weekly"}, {"amount", 10000}})}});
  app_.invoke("create_recurring",
              {{"input", rule({{"description", "aluguel"}, {"intervalCount", 3}, {"amount", 10000}})}});
  app_.invoke("create_recurring",
              {{"input", rule({{"description", "Seguro"}, {"frequency", "yearly"}, {"amount", 120000}})}});
  const json list = app_.invoke(
      "create_recurring",
      {{"input", rule({{"description", "Feira"}, {"frequency", "custom"}, {"intervalCount", 10}, {"amount", 1000}})}});
  std::vector<std::string> order;
  for (const json& i : list["items"]) order.push_back(i["description"]);
  // The order is by description regardless of ASCII case, with the accented "Água" after the plain
  // letters.
  EXPECT_EQ(order, (std::vector<std::string>{"aluguel", "Feira", "Seguro", "Água"}));
  // These match 10000 every 3 months / 3 = 3333, 1000 every 10 days × 365 / 12 = 3041.67 → 3042,
  // 120000 yearly / 12 = 10000, and 10000 weekly × 52 / 12 = 43333, each rounded to the nearest
  // unit.
  EXPECT_EQ(list["items"][0]["monthlyAmount"], 3333);
  EXPECT_EQ(list["items"][1]["monthlyAmount"], 3042);
  EXPECT_EQ(list["items"][2]["monthlyAmount"], 10000);
  EXPECT_EQ(list["items"][3]["monthlyAmount"], 43333);
  EXPECT_EQ(list["monthlyExpense"], 3333 + 3042 + 10000 + 43333);
  EXPECT_EQ(list["monthlyNet"], -(3333 + 3042 + 10000 + 43333));
  EXPECT_EQ(list["items"][0]["categoryName"], "Moradia");
  EXPECT_EQ(list["items"][0]["accountName"], "Banco");
  // list_recurring ignores the unknown key and answers the same list that create_recurring did.
  EXPECT_EQ(list, app_.invoke("list_recurring", {{"ignored", 1}}));
}

TEST_F(RecurringCommands, SyncGeneratesOnceAndReportsSkipsWithTheirReasons) {
  app_.invoke("create_recurring", {{"input", rule({{"type", "income"}, {"description", "Salário"},
                                                    {"amount", 500000}, {"categoryId", salary_}})}});
  app_.invoke("create_recurring", {{"input", rule({{"description", "Streaming"},
                                                    {"amount", 3990},
                                                    {"startDate", "2025-06-11"},
                                                    {"accountId", nullptr},
                                                    {"creditCardId", card_}})}});
  const std::string old = app_.invoke(
      "create_account",
      {{"input",
        {{"name", "Antiga"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2020-01-01"}}}})
      ["accounts"][0]["id"];
  const std::string energy = app_.invoke("create_recurring", {{"input", rule({{"description", "Energia"},
                                                                               {"startDate", "2025-06-05"},
                                                                               {"accountId", old}})}})
                                 ["items"][0]["id"];
  app_.invoke("archive_account", {{"id", old}});

  // The sync reaches past today. Seven salary dates, January to July, become pending, and
  // Energia's June and July dates are skipped with the reason and rule id because its account is
  // archived. Streaming starts on 11/06, so no card purchase is made yet.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-06-10"}}),
            json::parse(R"({"generatedPending": 7, "generatedPurchases": 0, "skipped": [
              {"date": "2025-06-05", "description": "Energia", "reason": "a conta Antiga está inativa",
               "recurringId": ")" + energy + R"("},
              {"date": "2025-07-05", "description": "Energia", "reason": "a conta Antiga está inativa",
               "recurringId": ")" + energy + R"("}]})"));
  // Syncing again does not regenerate the salary dates. The card rule gives one confirmed purchase
  // on its own day, not ahead of it.
  const json next_day = app_.invoke("sync_recurring", {{"today", "2025-06-11"}});
  EXPECT_EQ(next_day["generatedPending"], 0);
  EXPECT_EQ(next_day["generatedPurchases"], 1);

  // Pending entries on the account, one confirmed purchase on the card.
  const json entries = app_.invoke("list_transactions", {{"filter", {{"from", "2025-01-01"}, {"to", "2025-12-31"}}}});
  std::map<std::string, int> kinds;
  // Counts the entries by "description status", so any extra or duplicated entry changes the map.
  for (const json& e : entries) ++kinds[e["description"].get<std::string>() + " " + e["status"].get<std::string>()];
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"Salário pending", 7}, {"Streaming confirmed", 1}}));

  // A date written as dd/mm/yyyy reaches the date check and gets its own message. A missing today
  // is refused while the arguments are read.
  const ApiError bad_day = app_.invoke_error("sync_recurring", {{"today", "10/06/2025"}});
  EXPECT_EQ(bad_day.code, "INVALID_INPUT");
  EXPECT_EQ(bad_day.message, "a data de hoje é inválida");
  const ApiError no_day = app_.invoke_error("sync_recurring");
  EXPECT_EQ(no_day.code, "INVALID_INPUT");
  EXPECT_EQ(no_day.message.rfind("argumentos inválidos: ", 0), 0u);
}

}  // namespace
}  // namespace valmora::commands
