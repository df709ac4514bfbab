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

// Every command reads today from the local clock, so these expectations hold only on 10/03/2025.
// Each test builds a family with a bank account and an expense category used by every rule.
class RecurringCommandsAtFixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 10}) GTEST_SKIP() << "runs under faketime at 2025-03-10";
    bank_ = family_with_bank(app_);
    // The family id is needed only by linked(), whose raw INSERT must set family_id itself.
    family_ = app_.invoke("get_family")["id"];
    // create_category answers with a list, and its first item is taken as the new category.
    rent_ = app_.invoke("create_category", {{"input", {{"name", "Moradia"}, {"kind", "expense"}}}})[0]["id"];
  }

  std::string create(std::string_view description, std::string_view start, json changes = json::object()) {
    // The default rule is a monthly expense of 150000 from the bank account under rent_. changes
    // overwrites or adds top-level keys through json::update, e.g. {{"occurrences", 1}}.
    json input = {{"type", "expense"},  {"description", description}, {"amount", 150000},   {"frequency", "monthly"},
                  {"intervalCount", 1}, {"startDate", start},         {"accountId", bank_}, {"categoryId", rent_}};
    input.update(changes);
    const json list = app_.invoke("create_recurring", {{"input", input}});
    // The command returns the whole list, so the new rule is found by description. The first match
    // wins, and "" comes back when none matches.
    for (const json& item : list["items"]) {
      if (item["description"].get<std::string>() == description) return item["id"].get<std::string>();
    }
    return "";
  }

  std::string linked(const std::string& rule, std::string_view date, std::string_view status = "pending") {
    const std::string id = ids::new_uuid_v7();
    // Writes an entry straight into transactions, tied to the rule by recurring_id. A test can
    // then place a rule's entry on any date and status without running sync.
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status, recurring_id) "
        "VALUES (?1, ?2, 'expense', 'Aluguel', 150000, ?3, ?4, ?5, ?6)",
        id, family_, date, bank_, status, rule);
    return id;
  }

  std::string entry_state(const std::string& id) {
    // The result reads "status ruleId", with "-" when the link was cleared, or "(none)" when the
    // row is gone. "cancelled -" marks an entry that a command cancelled and unlinked.
    return app_.db()
        .query_one(
            "SELECT status || ' ' || ifnull(recurring_id, '-') FROM transactions WHERE id = ?1",
            [](const db::Row& r) { return r.text(0); }, id)
        .value_or("(none)");
  }

  std::int64_t audit_rows(std::string_view action) {
    // Counts audit rows of one action on recurring rules, to show that refused or repeated calls
    // write none.
    return app_.db()
        .query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'recurring' AND action = ?1", action)
        .value_or(0);
  }

  // Each fixture instance opens its own migrated temporary database, so rows never carry over
  // between tests.
  Invoker app_{db::open_migrated_temp_db()};
  std::string family_, bank_, rent_;
};

TEST_F(RecurringCommandsAtFixedClock, PausingCancelsOnlyLaterPendingEntriesOnce) {
  const std::string rule = create("Aluguel", "2025-01-10");
  // The rule is monthly from 10/01, so today, 10/03, is itself a due date. Its entry stays pending
  // and linked, while the one on 11/03 is cancelled.
  const std::string today = linked(rule, "2025-03-10");
  const std::string tomorrow = linked(rule, "2025-03-11");
  json list = app_.invoke("pause_recurring", {{"id", rule}});
  EXPECT_EQ(list["items"][0]["status"], "paused");
  EXPECT_EQ(list["items"][0]["nextDates"], json::array());
  EXPECT_EQ(entry_state(today), "pending " + rule);
  EXPECT_EQ(entry_state(tomorrow), "cancelled -");
  EXPECT_EQ(audit_rows("pause"), 1);
  // The repeat pause returns an identical list, and the audit count stays at 1.
  EXPECT_EQ(app_.invoke("pause_recurring", {{"id", rule}}), list);
  EXPECT_EQ(audit_rows("pause"), 1);

  list = app_.invoke("resume_recurring", {{"id", rule}});
  EXPECT_EQ(list["items"][0]["status"], "active");
  // Resuming on 10/03 puts today's date back at the head of nextDates.
  EXPECT_EQ(list["items"][0]["nextDates"], (json{"2025-03-10", "2025-04-10", "2025-05-10"}));
  EXPECT_EQ(audit_rows("resume"), 1);
}

TEST_F(RecurringCommandsAtFixedClock, EndingRefusesRulesNotStartedOrAlreadyOver) {
  const std::string tomorrow = create("Academia", "2025-03-11");
  // Both the start, 20/03, and the rule's first business-day date fall after today.
  const std::string business = create("Bônus", "2025-03-20", {{"dayRule", "business_day"}, {"dayRuleN", 15}});
  // A single occurrence on 09/03, the day before today, leaves the rule already over.
  const std::string over = create("Curso", "2025-03-09", {{"occurrences", 1}});
  for (const std::string& id : {tomorrow, business}) {
    EXPECT_EQ(app_.invoke_error("end_recurring", {{"id", id}}),
              (ApiError{"INVALID_INPUT", "esta recorrência ainda não começou; exclua-a se não for usar"}));
  }
  EXPECT_EQ(app_.invoke_error("end_recurring", {{"id", over}}),
            (ApiError{"INVALID_INPUT", "esta recorrência já terminou"}));
  // Neither refusal wrote an audit row.
  EXPECT_EQ(audit_rows("end"), 0);

  const std::string running = create("Luz", "2025-01-05");
  // The rule has run since 05/01, with a pending entry on 05/04, after today.
  const std::string later = linked(running, "2025-04-05");
  const json list = app_.invoke("end_recurring", {{"id", running}});
  for (const json& item : list["items"]) {
    if (item["id"] == running) {
      // Ending sets endDate to today's date.
      EXPECT_EQ(item["endDate"], "2025-03-10");
      EXPECT_EQ(item["status"], "ended");
    }
  }
  EXPECT_EQ(entry_state(later), "cancelled -");
  EXPECT_EQ(audit_rows("end"), 1);
}

TEST_F(RecurringCommandsAtFixedClock, DeletingNeedsOnlyFuturePendingEntries) {
  const std::string rule = create("Aluguel", "2025-01-10");
  // Both entries are pending and after today, so nothing blocks deletion. This was the only rule,
  // so the list comes back empty.
  const std::string a = linked(rule, "2025-04-10");
  const std::string b = linked(rule, "2025-05-10");
  EXPECT_EQ(app_.invoke("delete_recurring", {{"id", rule}})["items"], json::array());
  EXPECT_EQ(entry_state(a), "cancelled -");
  EXPECT_EQ(entry_state(b), "cancelled -");

  const std::string kept = create("Luz", "2025-01-10");
  (void)linked(kept, "2025-04-10", "cancelled");
  // A cancelled entry, even one after today, counts as generated and blocks deletion.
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
  // The amount is 5000 a business day × 21 business days = 105000. The start lies after today, so
  // pastCount is 0.
  EXPECT_EQ(p["nextAmounts"][0], 105000);
  EXPECT_EQ(p["nextBusinessDays"][0], 21);
  EXPECT_EQ(p["pastCount"], 0);

  p = app_.invoke("preview_recurring",
                  {{"input", {{"frequency", "monthly"}, {"intervalCount", 1}, {"startDate", "2025-01-31"}}}});
  // From 31/01, the January and February dates fall before 10/03, so pastCount is 2 and the next
  // date is 31/03.
  EXPECT_EQ(p["pastCount"], 2);
  EXPECT_EQ(p["nextDates"][0], "2025-03-31");
}

TEST_F(RecurringCommandsAtFixedClock, SyncAfterAMoveAndAnEdit) {
  const std::string rule = create("Aluguel", "2025-01-15");
  // Sync on 10/03 creates 15/01, 15/02 and 15/03; the March date lies after today yet is
  // generated.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-10"}})["generatedPending"], 3);
  const auto entries = [&] {
    std::vector<std::string> out;
    // The rows are ordered by date and then amount, so two rows on 15/03 always come out in the
    // same order.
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
  // The February entry is moved to 20/02. As the expected rows show, it keeps 2025-02-15 as its
  // recurring date, while rows never moved show "-".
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
  // Only March is regenerated: its 150000 row is cancelled and unlinked, and a 160000 one is
  // created. January and the moved February keep their amount and link.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-10"}})["generatedPending"], 1);
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "2025-01-15 - 150000 pending " + rule,
                           "2025-02-20 2025-02-15 150000 pending " + rule,
                           "2025-03-15 - 150000 cancelled -",
                           "2025-03-15 - 160000 pending " + rule,
                       }));
}


// The same commands in mid-March: CTest runs this suite under faketime at 2025-03-16, a Sunday.
class RecurringCommandsInMidMarch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Today here is Sunday 16/03, and the clock check works as in the first suite.
    if (dates::local_today() != dates::Date{2025, 3, 16}) GTEST_SKIP() << "runs under faketime at 2025-03-16";
    bank_ = family_with_bank(app_);
    bills_ = app_.invoke("create_category", {{"input", {{"name", "Contas"}, {"kind", "expense"}}}})[0]["id"];
  }

  json input(std::string_view description, std::string_view start, const json& changes = json::object()) {
    // A monthly expense of 50000 under bills_, merged with changes. It is returned unsent, so a
    // test can both preview and create the same input.
    json in = {{"type", "expense"},  {"description", description}, {"amount", 50000},    {"frequency", "monthly"},
               {"intervalCount", 1}, {"startDate", start},         {"accountId", bank_}, {"categoryId", bills_}};
    in.update(changes);
    return in;
  }

  // The schedule keys of a rule's input, for the preview.
  static json schedule_of(const json& in) {
    json out = json::object();
    for (const char* key : {"frequency", "intervalCount", "startDate", "endDate", "occurrences", "dayRule", "dayRuleN",
                            "businessShift", "amountRule", "dailyAmount", "daysReference", "amount"}) {
      // Keys absent from the input stay absent, so the preview applies the same defaults as
      // creation.
      if (in.contains(key)) out[key] = in[key];
    }
    return out;
  }

  json item_of(const json& list, std::string_view description) {
    for (const json& item : list["items"]) {
      if (item["description"] == description) return item;
    }
    // Returns null json when no item has that description.
    return nullptr;
  }

  std::string create(const json& in) {
    return item_of(app_.invoke("create_recurring", {{"input", in}}), in["description"].get<std::string>())["id"];
  }

  // "date status" of the rule's entries and of the entries it left behind when it changed.
  std::vector<std::string> entries(std::string_view description) {
    std::vector<std::string> out;
    // The rows are selected by description rather than recurring_id, because cancelled entries
    // lose their link. They are ordered by date and then status.
    app_.db().query(
        "SELECT date || ' ' || status FROM transactions WHERE description = ?1 ORDER BY date, status",
        [&](const db::Row& r) { out.push_back(r.text(0)); }, description);
    return out;
  }

  void holidays_on(std::initializer_list<std::pair<std::string_view, std::string_view>> years) {
    // Turns the online holidays setting on, then stores one cache row per key and payload pair.
    app_.db().exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('online_holidays', '1')");
    for (const auto& [key, payload] : years) {
      app_.db().exec("INSERT INTO online_cache (key, payload) VALUES (?1, ?2)", key, payload);
    }
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string bank_, bills_;
};

TEST_F(RecurringCommandsInMidMarch, EndingARuleNeverGeneratesItsCancelledDatesAgain) {
  // Escola falls on each month's last business day: 31/01, 28/02 and 31/03.
  const std::string school =
      create(input("Escola", "2025-01-01", {{"dayRule", "business_from_end"}, {"dayRuleN", 1}}));
  const std::string cleaner = create(input("Diarista", "2025-01-15", {{"businessShift", "next"}}));
  // Saturdays 15/02 and 15/03 move to the Mondays after.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-15"}})["generatedPending"], 6);
  for (const std::string& id : {school, cleaner}) app_.invoke("end_recurring", {{"id", id}});

  // Both rules ended on 16/03, so no date is left for sync to create.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-16"}})["generatedPending"], 0);
  EXPECT_EQ(entries("Escola"),
            (std::vector<std::string>{"2025-01-31 pending", "2025-02-28 pending", "2025-03-31 cancelled"}));
  // Due on Saturday 15/03, by the end, the cleaner's March stays planned for Monday 17/03.
  EXPECT_EQ(entries("Diarista"),
            (std::vector<std::string>{"2025-01-15 pending", "2025-02-17 pending", "2025-03-17 pending"}));
  const json list = app_.invoke("list_recurring", json::object());
  // Escola has no date left. Diarista stays active because its March date is due on 15/03, within
  // endDate 16/03.
  EXPECT_EQ(item_of(list, "Escola")["status"], "ended");
  EXPECT_EQ(item_of(list, "Escola")["nextDates"], json::array());
  EXPECT_EQ(item_of(list, "Diarista")["status"], "active");
  EXPECT_EQ(item_of(list, "Diarista")["nextDates"], (json{"2025-03-17"}));
  for (const char* description : {"Escola", "Diarista"}) {
    EXPECT_EQ(item_of(list, description)["endDate"], "2025-03-16") << description;
  }
  // Nothing due after today is still to come in the forecast of the month.
  EXPECT_EQ(app_.invoke("get_forecast", {{"months", 1}})["expense"], 5 * 50000);
}

// Rent on the 10th, moved to the 15th after two months paid: due on Saturday 15/03 and paid on
// Monday 17/03, it has begun. Deleting sends the user to ending, and ending works.
TEST_F(RecurringCommandsInMidMarch, AMovedRuleThatHasBegunCanBeEnded) {
  json rent = input("Aluguel", "2025-01-10", {{"amount", 180000}, {"businessShift", "next"}});
  const std::string id = create(rent);
  // Sync on 28/02 creates 10/01, 10/02 and 10/03, a Monday, so nothing is shifted.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-02-28"}})["generatedPending"], 3);
  std::vector<std::string> paid;
  app_.db().query(
      "SELECT id FROM transactions WHERE description = 'Aluguel' AND date < '2025-03-01'",
      [&](const db::Row& r) { paid.push_back(r.text(0)); });
  // Confirms the two entries dated before March.
  app_.invoke("settle_pending", {{"ids", paid}, {"action", "confirm"}, {"today", "2025-03-01"}});
  rent["startDate"] = "2025-03-15";
  // The planned 10/03 is no date of the moved rule.
  EXPECT_EQ(app_.invoke("update_recurring", {{"id", id}, {"input", rent}})["cancelledByEdit"], 1);
  // The two new entries are 17/03, shifted from Saturday 15/03, and 15/04.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-16"}})["generatedPending"], 2);

  // The two confirmed entries make deletion impossible.
  EXPECT_EQ(app_.invoke_error("delete_recurring", {{"id", id}}),
            (ApiError{"INVALID_INPUT",
                      "esta recorrência já gerou lançamentos; encerre-a para parar de gerar (o histórico fica)"}));
  const json item = item_of(app_.invoke("end_recurring", {{"id", id}}), "Aluguel");
  EXPECT_EQ(item["endDate"], "2025-03-16");
  // 17/03 stays ahead because its due date, 15/03, is not after the new end.
  EXPECT_EQ(item["nextDates"], (json{"2025-03-17"}));
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-12-31"}})["generatedPending"], 0);
  // The edit cancelled 10/03, and ending cancelled 15/04.
  EXPECT_EQ(entries("Aluguel"),
            (std::vector<std::string>{"2025-01-10 confirmed", "2025-02-10 confirmed", "2025-03-10 cancelled",
                                      "2025-03-17 pending", "2025-04-15 cancelled"}));
  // The rent of 17/03 and nothing after it.
  const json f = app_.invoke("get_forecast", {{"months", 3}});
  EXPECT_EQ(f["months"][0]["expense"], 180000);
  EXPECT_EQ(f["expense"], 180000);
}

TEST_F(RecurringCommandsInMidMarch, ACountRunsOverTheDatesThatAreGenerated) {
  // The 5th business day of March (07/03) is before the start: the three times are April to June.
  const json course = input("Curso 3x", "2025-03-20", {{"dayRule", "business_day"}, {"dayRuleN", 5}, {"occurrences", 3}});
  const json preview = app_.invoke("preview_recurring", {{"input", schedule_of(course)}});
  EXPECT_EQ(preview["nextDates"], (json{"2025-04-07", "2025-05-07", "2025-06-06"}));
  EXPECT_EQ(preview["totalCount"], 3);
  EXPECT_EQ(preview["lastDate"], "2025-06-06");
  const std::string id = create(course);
  EXPECT_EQ(item_of(app_.invoke("list_recurring", json::object()), "Curso 3x")["nextDates"], preview["nextDates"]);
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-06-30"}})["generatedPending"], 3);
  EXPECT_EQ(entries("Curso 3x"),
            (std::vector<std::string>{"2025-04-07 pending", "2025-05-07 pending", "2025-06-06 pending"}));
  EXPECT_EQ(item_of(app_.invoke("list_recurring", json::object()), "Curso 3x")["generatedCount"], 3);
  // The three occurrences are used up, so later syncs create nothing.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-09-30"}})["generatedPending"], 0);
}

TEST_F(RecurringCommandsInMidMarch, AStartOnAHolidayMovedBackIsGenerated) {
  holidays_on({{"feriados:2025", R"(["2025-04-18","2025-04-21","2025-05-01"])"}});
  // 01/05 is a cached holiday, so "previous" moves it to 30/04, before startDate, and it is still
  // generated. 01/06 is a Sunday and becomes 30/05.
  const json rent = input("Sala", "2025-05-01", {{"businessShift", "previous"}, {"occurrences", 2}});
  const json preview = app_.invoke("preview_recurring", {{"input", schedule_of(rent)}});
  EXPECT_EQ(preview["nextDates"], (json{"2025-04-30", "2025-05-30"}));
  EXPECT_EQ(preview["totalCount"], 2);
  EXPECT_EQ(preview["lastDate"], "2025-05-30");
  create(rent);
  EXPECT_EQ(item_of(app_.invoke("list_recurring", json::object()), "Sala")["nextDates"], preview["nextDates"]);
  // Sync on 30/04 creates both, including 30/05, which is ahead of it.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-04-30"}})["generatedPending"], 2);
  EXPECT_EQ(entries("Sala"), (std::vector<std::string>{"2025-04-30 pending", "2025-05-30 pending"}));
}

TEST_F(RecurringCommandsInMidMarch, ARuleWithAPaymentStillToComeIsNotEnded) {
  // Ends on 31/03, the day of its last occurrence, which is still ahead.
  const std::string id = create(
      input("Escola", "2025-01-01", {{"dayRule", "business_from_end"}, {"dayRuleN", 1}, {"endDate", "2025-03-31"}}));
  json item = item_of(app_.invoke("list_recurring", json::object()), "Escola");
  EXPECT_EQ(item["status"], "active");
  EXPECT_EQ(item["nextDates"], (json{"2025-03-31"}));
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-16"}})["generatedPending"], 3);
  item = item_of(app_.invoke("pause_recurring", {{"id", id}}), "Escola");
  EXPECT_EQ(item["status"], "paused");
  // Pausing cancels the 31/03 entry, which is dated after today.
  EXPECT_EQ(entries("Escola"),
            (std::vector<std::string>{"2025-01-31 pending", "2025-02-28 pending", "2025-03-31 cancelled"}));
  // Once the day has passed, the rule is over.
  const std::string over = create(input("Luz", "2025-01-10", {{"endDate", "2025-03-10"}}));
  EXPECT_EQ(item_of(app_.invoke("list_recurring", json::object()), "Luz")["status"], "ended");
  EXPECT_EQ(app_.invoke_error("pause_recurring", {{"id", over}}),
            (ApiError{"INVALID_INPUT", "esta recorrência já terminou; edite a data de fim para continuar"}));
}

TEST_F(RecurringCommandsInMidMarch, HolidaysAreKnownOnlyForTheYearsCached) {
  holidays_on({{"feriados:2025", R"(["2025-04-18","2025-12-25"])"}});
  // All three dates, April to June, fall in the cached year 2025.
  const json this_year = {{"frequency", "monthly"}, {"intervalCount", 1}, {"startDate", "2025-04-01"},
                          {"occurrences", 3},       {"businessShift", "next"}};
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", this_year}})["holidaysKnown"], true);
  // Six dates from October reach 2026, whose holidays are not cached.
  const json into_next = {{"frequency", "monthly"}, {"intervalCount", 1}, {"startDate", "2025-10-01"},
                          {"businessShift", "next"}};
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", into_next}})["holidaysKnown"], false);
  json ending_next_year = this_year;
  // Thirteen monthly dates from April 2025 end in April 2026, a year with no cached holidays.
  ending_next_year["occurrences"] = 13;
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", ending_next_year}})["holidaysKnown"], false);
  app_.db().exec(R"(INSERT INTO online_cache (key, payload) VALUES ('feriados:2026', '["2026-01-01"]'))");
  // Once 2026 is cached, both schedules report known holidays.
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", into_next}})["holidaysKnown"], true);
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", ending_next_year}})["holidaysKnown"], true);
}

TEST_F(RecurringCommandsInMidMarch, TheEditPreviewCountsWhatSavingCreates) {
  std::string salary;
  const json categories = app_.invoke("create_category", {{"input", {{"name", "Salário"}, {"kind", "income"}}}});
  // The response lists more than the new category, so it is matched by name.
  for (const json& c : categories) {
    if (c["name"] == "Salário") salary = c["id"].get<std::string>();
  }
  json in = input("Salário Ana", "2024-12-01", {{"type", "income"}, {"categoryId", salary}});
  const std::string id = create(in);
  // From 01/12/2024, sync on 16/03 creates 01/12, 01/01, 01/02, 01/03 and 01/04.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-16"}})["generatedPending"], 5);
  app_.db().exec("UPDATE transactions SET status = 'confirmed' WHERE recurring_id = ?1 AND date < '2025-03-16'", id);

  // Every past date is confirmed: saving the same schedule creates none of them again.
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", schedule_of(in)}})["pastCount"], 4);
  // With the id, past dates that already have this rule's confirmed entries are not counted.
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", schedule_of(in)}, {"id", id}})["pastCount"], 0);
  in["amount"] = 52000;
  app_.invoke("update_recurring", {{"id", id}, {"input", in}});
  // The four confirmed dates are not created again; one entry is generated.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-16"}})["generatedPending"], 1);

  // Another day of the month makes other dates: the four past ones are created.
  in["startDate"] = "2024-12-05";
  // 05/12, 05/01, 05/02 and 05/03 match no existing entry, so all four count.
  EXPECT_EQ(app_.invoke("preview_recurring", {{"input", schedule_of(in)}, {"id", id}})["pastCount"], 4);
  app_.invoke("update_recurring", {{"id", id}, {"input", in}});
  const json sync = app_.invoke("sync_recurring", {{"today", "2025-03-16"}});
  // Sync creates the four past dates plus 05/04, which is ahead of today.
  EXPECT_EQ(sync["generatedPending"], 4 + 1);
  // An id that matches no rule is refused before any preview is built.
  EXPECT_EQ(app_.invoke_error("preview_recurring", {{"input", schedule_of(in)}, {"id", "nada"}}),
            (ApiError{"NOT_FOUND", "recorrência não encontrada"}));
}

}  // namespace
}  // namespace valmora::commands
