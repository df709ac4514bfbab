/*
 * Checks the monthly-equivalent rounding on its own, then works on a ledger fixture with one
 * account, an expense category and an income category. It tests the rule list's order, totals,
 * next dates and deletability. It also tests the preview's counts, last dates, per-business-day
 * amounts, holiday coverage and the order of its validation errors. Rules are created on
 * 2025-03-10, the day most lists and previews are taken.
 */
#include "core/src/services/recurring/list.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/recurring/rules.h"

namespace valmora::services::recurring {
namespace {

using testing::message_of;

// Parses a literal the test knows is valid; a bad one would dereference an empty optional.
Date d(std::string_view text) { return *Date::parse(text); }

// Each case traces the rounding: weekly 10000 is 520000 / 12 = 43333.33, down to 43333; custom
// 1000 every 10 days is 365000 / 120 = 3041.67, up to 3042; an interval of 0 acts as 1.
TEST(RecurringMonthlyAmount, RoundsToTheNearestCentavo) {
  struct Case {
    Frequency f;
    std::uint32_t interval;
    std::int64_t amount;
    std::int64_t expected;
  } cases[] = {
      {Frequency::Weekly, 1, 10000, 43333},
      {Frequency::Monthly, 3, 10000, 3333},
      {Frequency::Yearly, 1, 120000, 10000},
      {Frequency::Custom, 10, 1000, 3042},
      {Frequency::Monthly, 2, 5, 3},
      {Frequency::Monthly, 0, 700, 700},
      {Frequency::Weekly, 1, 100000000000, 433333333333},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monthly_amount(c.f, c.interval, c.amount), c.expected) << c.amount << " every " << c.interval;
  }
}

// Fixture holding an account opened in 2020 plus the expense and income categories every rule here
// uses.
class RecurringListing : public testing::LedgerFixture {
 protected:
  std::string bank, rent, salary;

  void SetUp() override {
    LedgerFixture::SetUp();
    bank = account("Banco", 0, "2020-01-01");
    rent = category("Moradia", "expense");
    salary = category("Salário", "income");
  }

  // Creates a rule on 2025-03-10 and finds its id in the returned list by description, so
  // descriptions must be unique within a test; an empty id means none matched.
  std::string add(std::string_view description, RecurringType type, Frequency f, std::uint32_t interval,
                  std::int64_t amount, std::string_view start = "2025-01-10") {
    RecurringInput in;
    in.type = type;
    in.description = description;
    in.amount = amount;
    in.frequency = f;
    in.interval_count = interval;
    in.start_date = start;
    in.account_id = bank;
    in.category_id = type == RecurringType::Income ? salary : rent;
    for (const RecurringItem& i : create_recurring(db, in, d("2025-03-10")).items) {
      if (i.description == description) return i.id;
    }
    return "";
  }

  // Turns the online holidays setting on and caches the given list as the 2025 payload that the
  // holiday loader reads.
  void set_holidays(std::string_view payload) {
    db.exec("INSERT INTO settings (key, value) VALUES ('online_holidays', '1')");
    db.exec("INSERT INTO online_cache (key, payload) VALUES ('feriados:2025', ?1)", payload);
  }
};

// Active rules sort by description with only ASCII case folded, so 'aluguel' precedes 'Salário'
// and 'Água', whose accented first letter sorts after ASCII letters; the paused rule comes last.
// Expense totals only the two active expenses, 43333 + 3333, leaving out the paused 3042.
TEST_F(RecurringListing, OrdersByStatusThenDescriptionAndTotalsActiveRules) {
  const std::string water = add("Água", RecurringType::Expense, Frequency::Weekly, 1, 10000);
  const std::string rent_rule = add("aluguel", RecurringType::Expense, Frequency::Monthly, 3, 10000);
  const std::string pay = add("Salário", RecurringType::Income, Frequency::Yearly, 1, 120000);
  const std::string gym = add("Academia", RecurringType::Expense, Frequency::Custom, 10, 1000);
  (void)set_recurring_active(db, gym, false, d("2025-03-10"));

  const RecurringList list = load_recurring_list(db, d("2025-03-10"));
  std::vector<std::string> order;
  for (const RecurringItem& i : list.items) order.push_back(i.description);
  EXPECT_EQ(order, (std::vector<std::string>{"aluguel", "Salário", "Água", "Academia"}));
  const RecurringItem& paused = list.items[3];
  EXPECT_EQ(paused.status, RecurringStatus::Paused);
  EXPECT_TRUE(paused.next_dates.empty());
  EXPECT_EQ(paused.monthly_amount, 3042);
  EXPECT_EQ(list.monthly_expense, 43333 + 3333);
  EXPECT_EQ(list.monthly_income, 10000);
  EXPECT_EQ(list.monthly_net, 10000 - 46666);

  // Quarterly from 2025-01-10, the next dates after 2025-03-10 step three months at a time.
  const RecurringItem& quarterly = list.items[0];
  EXPECT_EQ(quarterly.next_dates, (std::vector<std::string>{"2025-04-10", "2025-07-10", "2025-10-10"}));
  EXPECT_EQ(quarterly.next_amounts, (std::vector<std::int64_t>{10000, 10000, 10000}));
  EXPECT_TRUE(quarterly.can_delete);
  EXPECT_FALSE(quarterly.day_rule_n);
  EXPECT_FALSE(quarterly.daily_amount);
}

// A start of 31 May yields later month ends (30 June, 31 July); a rule every 10 years from 2020 is
// active yet has no date within the 800-day window, and it sorts first by description.
TEST_F(RecurringListing, NextDatesStartAtTheLaterOfTodayAndTheStart) {
  (void)add("Seguro", RecurringType::Expense, Frequency::Monthly, 1, 5000, "2025-05-31");
  (void)add("Revisão", RecurringType::Expense, Frequency::Yearly, 10, 5000, "2020-06-01");
  const RecurringList list = load_recurring_list(db, d("2025-03-10"));
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].description, "Revisão");
  EXPECT_EQ(list.items[0].status, RecurringStatus::Active);
  EXPECT_TRUE(list.items[0].next_dates.empty());
  EXPECT_EQ(list.items[1].next_dates, (std::vector<std::string>{"2025-05-31", "2025-06-30", "2025-07-31"}));
}

// Three future pending entries are linked; all count as generated while the rule stays deletable,
// and cancelling one without unlinking it makes the rule undeletable.
TEST_F(RecurringListing, CountsAndDeletabilityFollowTheEntries) {
  const std::string rule = add("Luz", RecurringType::Expense, Frequency::Monthly, 1, 5000);
  for (const char* date : {"2025-04-10", "2025-05-10", "2025-06-10"}) {
    const std::string id = raw_entry("expense", 5000, date, bank, std::nullopt, "pending");
    db.exec("UPDATE transactions SET recurring_id = ?2 WHERE id = ?1", id, rule);
  }
  RecurringList list = load_recurring_list(db, d("2025-03-10"));
  EXPECT_EQ(list.items[0].generated_count, 3);
  EXPECT_TRUE(list.items[0].can_delete);
  db.exec("UPDATE transactions SET status = 'cancelled' WHERE date = '2025-04-10'");
  list = load_recurring_list(db, d("2025-03-10"));
  EXPECT_FALSE(list.items[0].can_delete);
}

// Minimal preview input: a frequency, interval 1 and a start.
ScheduleInput schedule_input(Frequency f, std::string_view start) {
  ScheduleInput in;
  in.frequency = f;
  in.interval_count = 1;
  in.start_date = start;
  return in;
}

// Twelve monthly occurrences from 31 January end on 31 December; two (31 January, 28 February) lie
// before 10 March; with no amount typed and no holidays loaded, amounts are empty and holidays
// unknown.
TEST_F(RecurringListing, PreviewCountsAndEnds) {
  ScheduleInput twelve = schedule_input(Frequency::Monthly, "2025-01-31");
  twelve.occurrences = 12;
  SchedulePreview p = preview_recurring(db, twelve, d("2025-03-10"));
  EXPECT_EQ(p.total_count, 12);
  EXPECT_EQ(p.last_date, "2025-12-31");
  EXPECT_EQ(p.past_count, 2);
  EXPECT_EQ(p.next_dates.size(), 6u);
  EXPECT_EQ(p.next_dates[0], "2025-03-31");
  EXPECT_EQ(p.next_amounts[0], std::nullopt);
  EXPECT_EQ(p.next_business_days[0], std::nullopt);
  EXPECT_FALSE(p.holidays_known);

  ScheduleInput fifth = schedule_input(Frequency::Monthly, "2025-01-20");
  fifth.end_date = "2025-06-30";
  fifth.day_rule = DayRule::BusinessDay;
  fifth.day_rule_n = 5;
  p = preview_recurring(db, fifth, d("2025-03-10"));
  EXPECT_EQ(p.total_count, 5);  // February to June: 7 January is before the typed start
  EXPECT_EQ(p.last_date, "2025-06-06");
  EXPECT_EQ(p.past_count, 2);  // February and March, not 7 January before the typed start

  // A weekly rule starting today has no end, so no total or last date, nothing past, and today as
  // its first next date.
  p = preview_recurring(db, schedule_input(Frequency::Weekly, "2025-03-10"), d("2025-03-10"));
  EXPECT_EQ(p.total_count, std::nullopt);
  EXPECT_EQ(p.last_date, std::nullopt);
  EXPECT_EQ(p.past_count, 0);
  EXPECT_EQ(p.next_dates[0], "2025-03-10");
}

// July 2025 has 23 weekdays and August 21, so 5000 a day gives 115000 and 105000, and the typed -5
// plays no part. A cached Friday holiday on 15 August drops August to 20. Every shown date falls
// in 2025, so holidays count as known.
TEST_F(RecurringListing, PreviewAmountsPerBusinessDay) {
  ScheduleInput meal = schedule_input(Frequency::Monthly, "2025-07-01");
  meal.amount_rule = AmountRule::PerBusinessDay;
  meal.daily_amount = 5000;
  meal.amount = -5;
  meal.day_rule = DayRule::BusinessDay;
  meal.day_rule_n = 1;
  SchedulePreview p = preview_recurring(db, meal, d("2025-03-10"));
  ASSERT_GE(p.next_dates.size(), 2u);
  EXPECT_EQ(p.next_dates[0], "2025-07-01");
  EXPECT_EQ(p.next_amounts[0], 5000 * 23);  // July 2025: 23 business days
  EXPECT_EQ(p.next_business_days[0], 23);
  EXPECT_EQ(p.next_amounts[1], 105000);  // August 2025: 21
  EXPECT_EQ(p.next_business_days[1], 21);

  // With holidays on, a weekday holiday stops counting and is known.
  set_holidays(R"(["2025-08-15"])");
  p = preview_recurring(db, meal, d("2025-03-10"));
  EXPECT_TRUE(p.holidays_known);
  EXPECT_EQ(p.next_business_days[1], 20);

  // A fixed-amount rule repeats the typed amount in every row.
  ScheduleInput fixed_amount = schedule_input(Frequency::Monthly, "2025-07-01");
  fixed_amount.amount = 990;
  p = preview_recurring(db, fixed_amount, d("2025-03-10"));
  EXPECT_EQ(p.next_amounts[0], 990);
}

// Errors come in validation order. The weekly interval of 60 is refused before the day rule is
// looked at, then the day rule on a weekly schedule, and a monthly rule with both an end date and
// a count fails on that alone.
TEST_F(RecurringListing, PreviewChecksTheScheduleBeforeTheDayRule) {
  ScheduleInput both = schedule_input(Frequency::Weekly, "2025-01-01");
  both.interval_count = 60;
  both.day_rule = DayRule::CalendarFromEnd;
  EXPECT_EQ(message_of([&] { (void)preview_recurring(db, both, d("2025-03-10")); }),
            "o intervalo deve ser de 1 a 52 semanas");
  both.interval_count = 1;
  both.day_rule_n = 1;
  EXPECT_EQ(message_of([&] { (void)preview_recurring(db, both, d("2025-03-10")); }),
            "dia útil e dia contado do fim do mês só valem para recorrência mensal");
  ScheduleInput two_ends = schedule_input(Frequency::Monthly, "2025-01-01");
  two_ends.end_date = "2025-12-31";
  two_ends.occurrences = 3;
  EXPECT_EQ(message_of([&] { (void)preview_recurring(db, two_ends, d("2025-03-10")); }),
            "escolha o fim por data ou por quantidade de vezes, não os dois");
}

}  // namespace
}  // namespace valmora::services::recurring
