// The recurring commands on a fixed date. CTest runs this suite under faketime at 2025-03-10, a
// Monday (see src/CMakeLists.txt); run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

class RecurringCommandsAtFixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 10}) GTEST_SKIP() << "runs under faketime at 2025-03-10";
    family_ = app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}})["id"]
                  .get<std::string>();
    bank_ = app_.invoke("create_account", {{"input",
                                            {{"name", "Banco"},
                                             {"type", "checking"},
                                             {"initialBalance", 0},
                                             {"initialBalanceDate", "2020-01-01"}}}})["accounts"][0]["id"];
    rent_ = app_.invoke("create_category", {{"input", {{"name", "Moradia"}, {"kind", "expense"}}}})[0]["id"];
  }

  std::string create(std::string_view description, std::string_view start, json changes = json::object()) {
    json input = {{"type", "expense"},  {"description", description}, {"amount", 150000},   {"frequency", "monthly"},
                  {"intervalCount", 1}, {"startDate", start},         {"accountId", bank_}, {"categoryId", rent_}};
    input.update(changes);
    const json list = app_.invoke("create_recurring", {{"input", input}});
    for (const json& item : list["items"]) {
      if (item["description"].get<std::string>() == description) return item["id"].get<std::string>();
    }
    return "";
  }

  std::string linked(const std::string& rule, std::string_view date, std::string_view status = "pending") {
    const std::string id = ids::new_uuid_v7();
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status, recurring_id) "
        "VALUES (?1, ?2, 'expense', 'Aluguel', 150000, ?3, ?4, ?5, ?6)",
        id, family_, date, bank_, status, rule);
    return id;
  }

  std::string entry_state(const std::string& id) {
    return app_.db()
        .query_one(
            "SELECT status || ' ' || ifnull(recurring_id, '-') FROM transactions WHERE id = ?1",
            [](const db::Row& r) { return r.text(0); }, id)
        .value_or("(none)");
  }

  std::int64_t audit_rows(std::string_view action) {
    return app_.db()
        .query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring' AND action = ?1", action)
        .value_or(0);
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_, bank_, rent_;
};

TEST_F(RecurringCommandsAtFixedClock, PausingCancelsOnlyLaterPendingEntriesOnce) {
  const std::string rule = create("Aluguel", "2025-01-10");
  const std::string today = linked(rule, "2025-03-10");
  const std::string tomorrow = linked(rule, "2025-03-11");
  json list = app_.invoke("pause_recurring", {{"id", rule}});
  EXPECT_EQ(list["items"][0]["status"], "paused");
  EXPECT_EQ(list["items"][0]["nextDates"], json::array());
  EXPECT_EQ(entry_state(today), "pending " + rule);
  EXPECT_EQ(entry_state(tomorrow), "cancelled -");
  EXPECT_EQ(audit_rows("pause"), 1);
  EXPECT_EQ(app_.invoke("pause_recurring", {{"id", rule}}), list);
  EXPECT_EQ(audit_rows("pause"), 1);

  list = app_.invoke("resume_recurring", {{"id", rule}});
  EXPECT_EQ(list["items"][0]["status"], "active");
  EXPECT_EQ(list["items"][0]["nextDates"], (json{"2025-03-10", "2025-04-10", "2025-05-10"}));
  EXPECT_EQ(audit_rows("resume"), 1);
}

TEST_F(RecurringCommandsAtFixedClock, EndingRefusesRulesNotStartedOrAlreadyOver) {
  const std::string tomorrow = create("Academia", "2025-03-11");
  const std::string business = create("Bônus", "2025-03-20", {{"dayRule", "business_day"}, {"dayRuleN", 15}});
  const std::string over = create("Curso", "2025-03-09", {{"occurrences", 1}});
  for (const std::string& id : {tomorrow, business}) {
    EXPECT_EQ(app_.invoke_error("end_recurring", {{"id", id}}),
              (ApiError{"INVALID_INPUT", "esta recorrência ainda não começou; exclua-a se não for usar"}));
  }
  EXPECT_EQ(app_.invoke_error("end_recurring", {{"id", over}}),
            (ApiError{"INVALID_INPUT", "esta recorrência já terminou"}));
  EXPECT_EQ(audit_rows("end"), 0);

  const std::string running = create("Luz", "2025-01-05");
  const std::string later = linked(running, "2025-04-05");
  const json list = app_.invoke("end_recurring", {{"id", running}});
  for (const json& item : list["items"]) {
    if (item["id"] == running) {
      EXPECT_EQ(item["endDate"], "2025-03-10");
      EXPECT_EQ(item["status"], "ended");
    }
  }
  EXPECT_EQ(entry_state(later), "cancelled -");
  EXPECT_EQ(audit_rows("end"), 1);
}

TEST_F(RecurringCommandsAtFixedClock, DeletingNeedsOnlyFuturePendingEntries) {
  const std::string rule = create("Aluguel", "2025-01-10");
  const std::string a = linked(rule, "2025-04-10");
  const std::string b = linked(rule, "2025-05-10");
  EXPECT_EQ(app_.invoke("delete_recurring", {{"id", rule}})["items"], json::array());
  EXPECT_EQ(entry_state(a), "cancelled -");
  EXPECT_EQ(entry_state(b), "cancelled -");

  const std::string kept = create("Luz", "2025-01-10");
  (void)linked(kept, "2025-04-10", "cancelled");
  EXPECT_EQ(app_.invoke_error("delete_recurring", {{"id", kept}}),
            (ApiError{"INVALID_INPUT",
                      "esta recorrência já gerou lançamentos; encerre-a para parar de gerar (o histórico fica)"}));
}

TEST_F(RecurringCommandsAtFixedClock, PreviewCountsThePastAndBusinessDays) {
  // August 2025 has 21 business days.
  json p = app_.invoke("preview_recurring", {{"input",
                                              {{"frequency", "monthly"},
                                               {"intervalCount", 1},
                                               {"startDate", "2025-08-01"},
                                               {"amountRule", "per_business_day"},
                                               {"dailyAmount", 5000},
                                               {"daysReference", "same_month"}}}});
  EXPECT_EQ(p["nextDates"][0], "2025-08-01");
  EXPECT_EQ(p["nextAmounts"][0], 105000);
  EXPECT_EQ(p["nextBusinessDays"][0], 21);
  EXPECT_EQ(p["pastCount"], 0);

  p = app_.invoke("preview_recurring",
                  {{"input", {{"frequency", "monthly"}, {"intervalCount", 1}, {"startDate", "2025-01-31"}}}});
  EXPECT_EQ(p["pastCount"], 2);
  EXPECT_EQ(p["nextDates"][0], "2025-03-31");
}

TEST_F(RecurringCommandsAtFixedClock, SyncAfterAMoveAndAnEdit) {
  const std::string rule = create("Aluguel", "2025-01-15");
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-10"}})["generatedPending"], 3);
  const auto entries = [&] {
    std::vector<std::string> out;
    app_.db().query(
        "SELECT date || ' ' || ifnull(recurring_date, '-') || ' ' || amount || ' ' || status || ' ' || "
        "ifnull(recurring_id, '-') FROM transactions ORDER BY date, amount",
        [&](const db::Row& r) { out.push_back(r.text(0)); });
    return out;
  };
  const std::string february =
      app_.db()
          .query_one("SELECT id FROM transactions WHERE date = '2025-02-15'", [](const db::Row& r) { return r.text(0); })
          .value_or("");
  app_.invoke("update_transaction", {{"id", february},
                                     {"input",
                                      {{"type", "expense"},
                                       {"description", "Aluguel"},
                                       {"amount", 150000},
                                       {"date", "2025-02-20"},
                                       {"accountId", bank_},
                                       {"categoryId", rent_},
                                       {"status", "pending"}}}});

  json input = {{"type", "expense"},  {"description", "Aluguel"},    {"amount", 160000},   {"frequency", "monthly"},
                {"intervalCount", 1}, {"startDate", "2025-01-15"}, {"accountId", bank_}, {"categoryId", rent_}};
  app_.invoke("update_recurring", {{"id", rule}, {"input", input}});
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-10"}})["generatedPending"], 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "2025-01-15 - 150000 pending " + rule,
                           "2025-02-20 2025-02-15 150000 pending " + rule,
                           "2025-03-15 - 150000 cancelled -",
                           "2025-03-15 - 160000 pending " + rule,
                       }));
}

}  // namespace
}  // namespace valmora::commands
