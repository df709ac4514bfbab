// A rent whose payment day was moved by typing a later start, then ended before that start,
// through the commands at fixed dates. CTest runs each suite under faketime (see
// src/CMakeLists.txt): the end pressed on 2025-04-25 and on 2025-04-15. Run any other way, the
// tests skip themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/dates/clock.h"
#include "src/commands/planning_test_fixture.h"

namespace valmora::commands {
namespace {

// R$ 2.000,00 on the 10th since 10/01/2025, paid from a bank that opened with R$ 20.000,00.
constexpr std::int64_t kRent = 200000;
constexpr std::int64_t kOpening = 2000000;

class RecurringStartMoved : public PlanningFixture {
 protected:
  struct Story {
    const char* synced_on;               // the last sync before the move
    std::vector<std::string> paid;       // the months paid before the move
    const char* moved_on;                // the day the start is moved (the sync of that day)
    const char* new_start;               // the start typed then
    std::vector<std::string> cancelled;  // what the move and the end leave cancelled
    const char* month_after;             // the month of the first payment under the new start
  };

  void set_up(dates::Date today) {
    if (dates::local_today() != today) GTEST_SKIP() << "runs under faketime at " << dates::format_date(today);
    set_up_family();
    bank_ = account("Banco", kOpening);
    rent_ = {{"type", "expense"},  {"description", "Aluguel"},   {"amount", kRent},    {"frequency", "monthly"},
             {"intervalCount", 1}, {"startDate", "2025-01-10"}, {"accountId", bank_}, {"categoryId", market_}};
    const json list = app_.invoke("create_recurring", {{"input", rent_}});
    id_ = item(list)["id"];
  }

  json item(const json& list) {
    for (const json& i : list["items"]) {
      if (i["description"] == "Aluguel") return i;
    }
    return nullptr;
  }

  // "date status" of the rent's entries, by date.
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    app_.db().query(
        "SELECT date || ' ' || status FROM transactions WHERE description = 'Aluguel' ORDER BY date, status",
        [&](const db::Row& r) { out.push_back(r.text(0)); });
    return out;
  }

  // The rent's entries still linked to the rule.
  std::int64_t linked() {
    return app_.db().query_int("SELECT COUNT(*) FROM transactions WHERE recurring_id = ?1", id_).value_or(-1);
  }

  // The calendar's items of the rent in the month, as "date state".
  std::vector<std::string> calendar(std::string_view month) {
    std::vector<std::string> out;
    const json month_calendar = app_.invoke("get_calendar", {{"month", month}});
    for (const json& day : month_calendar["days"]) {
      for (const json& i : day["items"]) {
        if (i["label"] != "Aluguel") continue;
        out.push_back(day["date"].get<std::string>() + " " + i["state"].get<std::string>());
      }
    }
    return out;
  }

  void confirm(std::string_view date) {
    const std::string id = app_.db()
                               .query_one(
                                   "SELECT id FROM transactions WHERE description = 'Aluguel' AND date = ?1",
                                   [](const db::Row& r) { return r.text(0); }, date)
                               .value_or("");
    app_.invoke("settle_pending", {{"ids", json::array({id})}, {"action", "confirm"}, {"today", date}});
  }

  // The months paid, the start moved, the sync of that day and of today, then "Encerrar".
  void live(const Story& s, std::string_view today) {
    app_.invoke("sync_recurring", {{"today", s.synced_on}});
    for (const std::string& date : s.paid) confirm(date);
    json moved = rent_;
    moved["startDate"] = s.new_start;
    app_.invoke("update_recurring", {{"id", id_}, {"input", moved}});
    app_.invoke("sync_recurring", {{"today", s.moved_on}});
    app_.invoke("sync_recurring", {{"today", today}});
    // Before the end the first payment under the new start is planned.
    EXPECT_EQ(entries().back(), std::string(s.new_start) + " pending");

    const json ended = item(app_.invoke("end_recurring", {{"id", id_}}));
    EXPECT_EQ(ended["endDate"], today);
    EXPECT_EQ(ended["startDate"], s.new_start);
    EXPECT_EQ(ended["status"], "ended");
    EXPECT_EQ(ended["nextDates"], json::array());
    EXPECT_EQ(ended["canDelete"], false);

    // The months paid stay paid; nothing of the rent is planned after the end.
    std::vector<std::string> expected;
    for (const std::string& date : s.paid) expected.push_back(date + " confirmed");
    for (const std::string& date : s.cancelled) expected.push_back(date + " cancelled");
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(linked(), static_cast<std::int64_t>(s.paid.size()));
    EXPECT_EQ(calendar(s.month_after), std::vector<std::string>{});

    // Today's balance is what the paid months left, and nothing of the rent is to leave it.
    const std::int64_t balance = kOpening - static_cast<std::int64_t>(s.paid.size()) * kRent;
    const json forecast = app_.invoke("get_forecast", {{"months", 3}});
    EXPECT_EQ(forecast["opening"], balance);
    EXPECT_EQ(forecast["expense"], 0);
    EXPECT_EQ(forecast["closing"], balance);

    // No later sync makes it again; ending again and deleting are refused, the history stays.
    for (const char* day : {s.moved_on, s.new_start, "2025-12-31"}) {
      EXPECT_EQ(app_.invoke("sync_recurring", {{"today", day}})["generatedPending"], 0) << day;
    }
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(app_.invoke_error("end_recurring", {{"id", id_}}),
              (ApiError{"INVALID_INPUT", "esta recorrência já terminou"}));
    EXPECT_EQ(app_.invoke_error("delete_recurring", {{"id", id_}}),
              (ApiError{"INVALID_INPUT",
                        "esta recorrência já gerou lançamentos; encerre-a para parar de gerar (o histórico fica)"}));

    // The form sends an ended rule back with its end as stored: saved, still ended on that day.
    json edited = moved;
    edited["endDate"] = today;
    const json preview = app_.invoke("preview_recurring", {{"input", schedule_of(edited)}, {"id", id_}});
    EXPECT_EQ(preview["nextDates"], json::array());
    EXPECT_EQ(preview["totalCount"], nullptr);
    edited["amount"] = kRent + 100;
    const json saved = item(app_.invoke("update_recurring", {{"id", id_}, {"input", edited}}));
    EXPECT_EQ(saved["endDate"], today);
    EXPECT_EQ(saved["amount"], kRent + 100);
    EXPECT_EQ(saved["status"], "ended");
    EXPECT_EQ(app_.invoke("sync_recurring", {{"today", "2025-12-31"}})["generatedPending"], 0);
    EXPECT_EQ(entries(), expected);

    // A newly typed end before the start is still refused, for the rule and for a new one.
    const ApiError before_start{"INVALID_INPUT", "a data de fim é antes do início"};
    edited["endDate"] = "2025-03-31";
    EXPECT_EQ(app_.invoke_error("update_recurring", {{"id", id_}, {"input", edited}}), before_start);
    EXPECT_EQ(app_.invoke_error("preview_recurring", {{"input", schedule_of(edited)}, {"id", id_}}), before_start);
    edited["endDate"] = today;
    EXPECT_EQ(app_.invoke_error("preview_recurring", {{"input", schedule_of(edited)}}), before_start);
    EXPECT_EQ(app_.invoke_error("create_recurring", {{"input", edited}}), before_start);
  }

  static json schedule_of(const json& in) {
    json out = json::object();
    for (const char* key : {"frequency", "intervalCount", "startDate", "endDate", "amount"}) out[key] = in[key];
    return out;
  }

  std::string bank_, id_;
  json rent_;
};

// January to April paid; on 11/04 the payment moves to the 20th from May; ended on 25/04.
class RecurringEndedAfterItsStartMovedToMay : public RecurringStartMoved {
 protected:
  void SetUp() override { set_up(dates::Date{2025, 4, 25}); }
};

TEST_F(RecurringEndedAfterItsStartMovedToMay, EndsOnTheDayPressed) {
  // The sync of 10/04 planned 10/05, which the move cancels; the sync of 25/04 plans 20/05.
  live({"2025-04-10",
        {"2025-01-10", "2025-02-10", "2025-03-10", "2025-04-10"},
        "2025-04-11",
        "2025-05-20",
        {"2025-05-10", "2025-05-20"},
        "2025-05"},
       "2025-04-25");
}

// January to March paid; on 01/04 the payment moves to the 20th from April; ended on 15/04.
class RecurringEndedAfterItsStartMovedToApril : public RecurringStartMoved {
 protected:
  void SetUp() override { set_up(dates::Date{2025, 4, 15}); }
};

TEST_F(RecurringEndedAfterItsStartMovedToApril, EndsOnTheDayPressed) {
  // The sync of 15/03 planned 10/04, which the move cancels; the sync of 01/04 plans 20/04.
  live({"2025-03-15",
        {"2025-01-10", "2025-02-10", "2025-03-10"},
        "2025-04-01",
        "2025-04-20",
        {"2025-04-10", "2025-04-20"},
        "2025-04"},
       "2025-04-15");
}

}  // namespace
}  // namespace valmora::commands
