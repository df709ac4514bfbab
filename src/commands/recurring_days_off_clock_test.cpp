// Recurring rules whose first or last date falls on a day off, and a rule whose start is moved,
// through the commands at fixed dates. CTest runs each suite under faketime (see
// src/CMakeLists.txt): the endings on Friday 2025-03-14, the starts on 2025-05-20 and the moved
// start on Sunday 2025-06-15. Run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/dates/clock.h"
#include "src/commands/planning_test_fixture.h"

namespace valmora::commands {
namespace {

class RecurringDaysOff : public PlanningFixture {
 protected:
  void set_up() {
    set_up_family();
    bank_ = account("Banco", 1000000);
  }

  // An expense rule of 10000 a month from the bank; `changes` replaces or adds input keys.
  json input(std::string_view description, std::string_view start, const json& changes) {
    json in = {{"type", "expense"},  {"description", description}, {"amount", 10000},    {"frequency", "monthly"},
               {"intervalCount", 1}, {"startDate", start},         {"accountId", bank_}, {"categoryId", market_}};
    in.update(changes);
    return in;
  }

  static json schedule_of(const json& in) {
    json out = json::object();
    for (const char* key : {"frequency", "intervalCount", "startDate", "endDate", "occurrences", "dayRule", "dayRuleN",
                            "businessShift", "amount"}) {
      if (in.contains(key)) out[key] = in[key];
    }
    return out;
  }

  static json item_of(const json& list, std::string_view description) {
    for (const json& item : list["items"]) {
      if (item["description"] == description) return item;
    }
    return nullptr;
  }

  std::string create(const json& in) {
    return item_of(app_.invoke("create_recurring", {{"input", in}}), in["description"].get<std::string>())["id"];
  }

  // "date status" of the entries described so, by date.
  std::vector<std::string> entries(std::string_view description) {
    std::vector<std::string> out;
    app_.db().query(
        "SELECT date || ' ' || status FROM transactions WHERE description = ?1 ORDER BY date, status",
        [&](const db::Row& r) { out.push_back(r.text(0)); }, description);
    return out;
  }

  // The dates of the calendar's projected items of the month described so.
  std::vector<std::string> projected(std::string_view month, std::string_view description) {
    std::vector<std::string> out;
    const json calendar = app_.invoke("get_calendar", {{"month", month}});
    for (const json& day : calendar["days"]) {
      for (const json& item : day["items"]) {
        if (item["state"] == "projected" && item["label"] == description) out.push_back(day["date"]);
      }
    }
    return out;
  }

  // Confirms the rule's entry of that date, as the family does on the overdue notice.
  void confirm(std::string_view description, std::string_view date) {
    const std::string id = app_.db()
                               .query_one(
                                   "SELECT id FROM transactions WHERE description = ?1 AND date = ?2",
                                   [](const db::Row& r) { return r.text(0); }, description, date)
                               .value_or("");
    app_.invoke("settle_pending", {{"ids", json::array({id})}, {"action", "confirm"}, {"today", "2025-12-31"}});
  }

  void holidays_on(std::string_view payload) {
    app_.db().exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('online_holidays', '1')");
    app_.db().exec("INSERT INTO online_cache (key, payload) VALUES ('feriados:2025', ?1)", payload);
  }

  std::string bank_;
};

class RecurringEndingOnADayOff : public RecurringDaysOff {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 14}) GTEST_SKIP() << "runs under faketime at 2025-03-14";
    set_up();
  }
};

// A rule date on or before the end is paid wherever the move to a business day lands it, and
// the preview, the list, the forecast, the calendar and the generation say the same.
TEST_F(RecurringEndingOnADayOff, TheLastPaymentComesAfterAnEndOnADayOff) {
  holidays_on(R"(["2025-04-18","2025-04-21","2025-09-07"])");
  struct Case {
    const char* description;
    json changes;
    std::vector<std::string> dates;  // every payment
    std::vector<std::string> next;   // from today, 14/03
  } cases[] = {
      // Saturday 15/03 is paid on Monday 17/03.
      {"Diarista",
       {{"startDate", "2025-01-15"}, {"endDate", "2025-03-15"}, {"businessShift", "next"}},
       {"2025-01-15", "2025-02-17", "2025-03-17"},
       {"2025-03-17"}},
      // Monday 21/04 is a holiday: paid on Tuesday 22/04.
      {"Escola",
       {{"startDate", "2025-01-21"}, {"endDate", "2025-04-21"}, {"businessShift", "next"}},
       {"2025-01-21", "2025-02-21", "2025-03-21", "2025-04-22"},
       {"2025-03-21", "2025-04-22"}},
      // The last day of August is a Sunday: paid on Monday 01/09.
      {"Condomínio",
       {{"startDate", "2025-06-01"},
        {"endDate", "2025-08-31"},
        {"dayRule", "calendar_from_end"},
        {"dayRuleN", 1},
        {"businessShift", "next"}},
       {"2025-06-30", "2025-07-31", "2025-09-01"},
       {"2025-06-30", "2025-07-31", "2025-09-01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const json in = input(c.description, "", c.changes);
    const json preview = app_.invoke("preview_recurring", {{"input", schedule_of(in)}});
    EXPECT_EQ(preview["nextDates"], json(c.next));
    EXPECT_EQ(preview["totalCount"], c.dates.size());
    EXPECT_EQ(preview["lastDate"], c.dates.back());
    create(in);
    const json item = item_of(app_.invoke("list_recurring", json::object()), c.description);
    EXPECT_EQ(item["status"], "active");
    EXPECT_EQ(item["nextDates"], json(c.next));
  }

  // Nothing is generated yet: the forecast and the calendar show what the rules will pay.
  EXPECT_EQ(projected("2025-03", "Diarista"), (std::vector<std::string>{"2025-03-17"}));
  EXPECT_EQ(projected("2025-04", "Escola"), (std::vector<std::string>{"2025-04-22"}));
  EXPECT_EQ(projected("2025-09", "Condomínio"), (std::vector<std::string>{"2025-09-01"}));
  const json f = app_.invoke("get_forecast", {{"months", 7}});
  std::vector<std::int64_t> expense;
  for (const json& m : f["months"]) expense.push_back(m["expense"]);
  // March: Diarista 17/03 and Escola 21/03; April: Escola 22/04; June to September: Condomínio.
  EXPECT_EQ(expense, (std::vector<std::int64_t>{20000, 10000, 0, 10000, 10000, 0, 10000}));
  EXPECT_EQ(f["closing"], 1000000 - 60000);

  // The generation on the day of each last payment makes it, and nothing after it.
  // Up to 30 days ahead: Diarista's three and Escola's first three, then the rest.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-17"}})["generatedPending"], 3 + 3);
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-09-01"}})["generatedPending"], 1 + 3);
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-12-31"}})["generatedPending"], 0);
  for (const Case& c : cases) {
    std::vector<std::string> pending;
    for (const std::string& d : c.dates) pending.push_back(d + " pending");
    EXPECT_EQ(entries(c.description), pending) << c.description;
  }
}

class RecurringStartingOnADayOff : public RecurringDaysOff {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 5, 20}) GTEST_SKIP() << "runs under faketime at 2025-05-20";
    set_up();
  }
};

// Saturday 31/05 moved back to Friday 30/05 is the first payment whatever the kind of day.
TEST_F(RecurringStartingOnADayOff, TheFirstPaymentMovedBeforeTheStartIsMade) {
  const std::vector<std::string> dates{"2025-05-30", "2025-06-30", "2025-07-31"};
  const struct {
    const char* description;
    json changes;
  } cases[] = {
      {"Dia 31", json::object()},
      {"Último dia", {{"dayRule", "calendar_from_end"}, {"dayRuleN", 1}}},
      {"Último dia útil", {{"dayRule", "business_from_end"}, {"dayRuleN", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    json in = input(c.description, "2025-05-31", {{"businessShift", "previous"}, {"occurrences", 3}});
    in.update(c.changes);
    const json preview = app_.invoke("preview_recurring", {{"input", schedule_of(in)}});
    EXPECT_EQ(preview["nextDates"], json(dates));
    EXPECT_EQ(preview["totalCount"], 3);
    EXPECT_EQ(preview["lastDate"], "2025-07-31");
    create(in);
    EXPECT_EQ(item_of(app_.invoke("list_recurring", json::object()), c.description)["nextDates"], json(dates));
    EXPECT_EQ(projected("2025-05", c.description), (std::vector<std::string>{"2025-05-30"}));
  }
  EXPECT_EQ(app_.invoke("get_forecast", {{"months", 1}})["expense"], 3 * 10000);
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-08-31"}})["generatedPending"], 3 * 3);
  for (const auto& c : cases) {
    EXPECT_EQ(entries(c.description),
              (std::vector<std::string>{"2025-05-30 pending", "2025-06-30 pending", "2025-07-31 pending"}))
        << c.description;
  }
}

class RecurringMovedOnItsDay : public RecurringDaysOff {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 6, 15}) GTEST_SKIP() << "runs under faketime at 2025-06-15";
    set_up();
  }
};

// Moving a rule's start cancels every pending entry that the new schedule no longer holds,
// today's too, keeps what was confirmed, and answers how many it cancelled.
TEST_F(RecurringMovedOnItsDay, MovingTheStartLeavesNoSecondPlannedEntry) {
  json rent = input("Aluguel", "2025-06-15", {{"amount", 230000}});
  const std::string id = create(rent);
  json light = input("Luz", "2025-05-10", {{"amount", 9800}});
  const std::string light_id = create(light);
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-06-15"}})["generatedPending"], 2 + 3);
  app_.db().exec("UPDATE transactions SET status = 'confirmed' WHERE description = 'Luz' AND date = '2025-05-10'");
  EXPECT_EQ(app_.invoke("get_forecast", {{"months", 1}})["months"][0]["expense"], 230000 + 9800);

  // Only the amount changes: every pending entry of June stands, the later one is made again.
  rent["amount"] = 231000;
  EXPECT_EQ(app_.invoke("update_recurring", {{"id", id}, {"input", rent}})["cancelledByEdit"], 1);
  EXPECT_EQ(entries("Aluguel"), (std::vector<std::string>{"2025-06-15 pending", "2025-07-15 cancelled"}));
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-06-15"}})["generatedPending"], 1);

  rent["startDate"] = "2025-06-20";
  EXPECT_EQ(app_.invoke("update_recurring", {{"id", id}, {"input", rent}})["cancelledByEdit"], 2);
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-06-15"}})["generatedPending"], 1);
  EXPECT_EQ(entries("Aluguel"), (std::vector<std::string>{"2025-06-15 cancelled", "2025-06-20 pending",
                                                          "2025-07-15 cancelled", "2025-07-15 cancelled"}));

  // The 10th becomes the 12th: the overdue 10/06 and the coming 10/07 go, the paid 10/05 stays.
  light["startDate"] = "2025-05-12";
  EXPECT_EQ(app_.invoke("update_recurring", {{"id", light_id}, {"input", light}})["cancelledByEdit"], 2);
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-06-15"}})["generatedPending"], 3);
  EXPECT_EQ(entries("Luz"), (std::vector<std::string>{"2025-05-10 confirmed", "2025-05-12 pending",
                                                      "2025-06-10 cancelled", "2025-06-12 pending",
                                                      "2025-07-10 cancelled", "2025-07-12 pending"}));

  // June: the rent of the 20th and the light of 12/05 and 12/06, nothing twice.
  EXPECT_EQ(app_.invoke("get_forecast", {{"months", 1}})["months"][0]["expense"], 231000 + 2 * 9800);
  // Only an edit counts what it cancelled.
  EXPECT_EQ(app_.invoke("list_recurring", json::object())["cancelledByEdit"], 0);
  EXPECT_EQ(app_.invoke("pause_recurring", {{"id", id}})["cancelledByEdit"], 0);
  EXPECT_EQ(entries("Aluguel").at(1), "2025-06-20 cancelled");
}

// A rule ended on a day off ends as an end date of that day does: the payment due that day,
// moved to the Monday after, stays with its planned entry, and nothing due later is paid.
class RecurringEndedOnASaturday : public RecurringDaysOff {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 15}) GTEST_SKIP() << "runs under faketime at 2025-03-15";
    set_up();
  }
};

TEST_F(RecurringEndedOnASaturday, EndingTodayKeepsThePaymentDueToday) {
  // Day 15, paid on the next business day: Saturday 15/02 and 15/03 on the Mondays 17/02 and 17/03.
  const json changes = {{"amount", 20000}, {"businessShift", "next"}};
  const std::string ended = create(input("Diarista", "2025-01-15", changes));
  json typed = input("Faxina", "2025-01-15", changes);
  typed["endDate"] = "2025-03-15";
  create(typed);
  // Thirty days ahead of Sunday 16/03: the Diarista's 15/04 too, the Faxina ends before it.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-16"}})["generatedPending"], 4 + 3);

  const json list = app_.invoke("end_recurring", {{"id", ended}});
  for (const char* description : {"Diarista", "Faxina"}) {
    SCOPED_TRACE(description);
    const json item = item_of(list, description);
    EXPECT_EQ(item["endDate"], "2025-03-15");
    // The payment of Monday 17/03 is still to come; the rule is over after it.
    EXPECT_EQ(item["status"], "active");
    EXPECT_EQ(item["nextDates"], (json{"2025-03-17"}));
  }
  EXPECT_EQ(entries("Diarista"), (std::vector<std::string>{"2025-01-15 pending", "2025-02-17 pending",
                                                           "2025-03-17 pending", "2025-04-15 cancelled"}));
  // Ending never makes a cancelled date again.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-12-31"}})["generatedPending"], 0);
  // March: three planned entries of R$ 200,00 for each rule, 17/03 included.
  EXPECT_EQ(app_.invoke("get_forecast", {{"months", 2}})["expense"], 6 * 20000);
}

class RecurringEndedOnTheFirst : public RecurringDaysOff {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 1}) GTEST_SKIP() << "runs under faketime at 2025-03-01";
    set_up();
  }
};

TEST_F(RecurringEndedOnTheFirst, AFirstBusinessDayRuleKeepsTheMondayAfter) {
  // The first business days: Wednesday 01/01, Monday 03/02 and Monday 03/03.
  const std::string id =
      create(input("Escola", "2025-01-01", {{"amount", 20000}, {"dayRule", "business_day"}, {"dayRuleN", 1}}));
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-03-01"}})["generatedPending"], 3);
  const json item = item_of(app_.invoke("end_recurring", {{"id", id}}), "Escola");
  EXPECT_EQ(item["endDate"], "2025-03-01");
  EXPECT_EQ(item["nextDates"], (json{"2025-03-03"}));
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-12-31"}})["generatedPending"], 0);
  EXPECT_EQ(entries("Escola"),
            (std::vector<std::string>{"2025-01-01 pending", "2025-02-03 pending", "2025-03-03 pending"}));
  EXPECT_EQ(app_.invoke("get_forecast", {{"months", 2}})["expense"], 3 * 20000);
}

// Rules typed from Saturday 31/05 whose first payment is Friday 30/05 have begun on that Friday,
// paid or not: they can be ended, as delete_recurring sends the user to do.
class RecurringEndedBeforeItsTypedStart : public RecurringDaysOff {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 5, 30}) GTEST_SKIP() << "runs under faketime at 2025-05-30";
    set_up();
  }
};

TEST_F(RecurringEndedBeforeItsTypedStart, AFirstPaymentMovedBackMakesTheRuleBegun) {
  const struct {
    const char* description;
    json changes;
    bool paid;
  } cases[] = {
      {"Dia 31", json::object(), true},
      {"Último dia útil", {{"dayRule", "business_from_end"}, {"dayRuleN", 1}}, false},
      {"Último dia", {{"dayRule", "calendar_from_end"}, {"dayRuleN", 1}}, true},
  };
  std::vector<std::string> ids;
  for (const auto& c : cases) {
    json in = input(c.description, "2025-05-31", {{"businessShift", "previous"}});
    in.update(c.changes);
    ids.push_back(create(in));
  }
  // Thirty days ahead reach Sunday 29/06: only the payments of 30/05.
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-05-30"}})["generatedPending"], 3);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].description);
    if (cases[i].paid) confirm(cases[i].description, "2025-05-30");
    EXPECT_EQ(app_.invoke_error("delete_recurring", {{"id", ids[i]}}),
              (ApiError{"INVALID_INPUT",
                        "esta recorrência já gerou lançamentos; encerre-a para parar de gerar (o histórico fica)"}));
    const json item = item_of(app_.invoke("end_recurring", {{"id", ids[i]}}), cases[i].description);
    // The row cannot end before its typed start, which holds only the payment of 30/05.
    EXPECT_EQ(item["endDate"], "2025-05-31");
    EXPECT_EQ(item["nextDates"], (json{"2025-05-30"}));
    EXPECT_EQ(entries(cases[i].description),
              (std::vector<std::string>{cases[i].paid ? "2025-05-30 confirmed" : "2025-05-30 pending"}));
  }
  EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-12-31"}})["generatedPending"], 0);
  // Only the unpaid 30/05 is still to leave the bank, in May.
  const json f = app_.invoke("get_forecast", {{"months", 3}});
  EXPECT_EQ(f["expense"], 10000);
  EXPECT_EQ(f["closing"], 1000000 - 3 * 10000);
}

}  // namespace
}  // namespace valmora::commands
