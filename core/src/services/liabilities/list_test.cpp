// The fields the liability list computes for each debt on a given day.
#include "core/src/services/liabilities/list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace valmora::services::liabilities {
namespace {

const dates::Date kToday{2025, 2, 10};

TEST(LiabilityListFields, ProgressAndNextDueDate) {
  struct Case {
    const char* name;
    Liability l;
    std::optional<std::int64_t> installments_bp, amount_bp;
    std::optional<std::string> next_due;
    std::optional<std::int64_t> next_number;
  };
  // Starts from 100000 lent and 100000 owed. The fold expression then applies each change in the
  // order given, so a later change overrides an earlier one.
  auto debt = [](auto&&... changes) {
    Liability l;
    l.original_amount = 100000;
    l.current_balance = 100000;
    (changes(l), ...);
    return l;
  };
  // The comma operator lets one expression set both the total and the paid count.
  auto total = [](std::int64_t t, std::int64_t paid) {
    return [=](Liability& l) { l.total_installments = t, l.paid_installments = paid; };
  };
  auto balance = [](std::int64_t b) { return [=](Liability& l) { l.current_balance = b; }; };
  auto day = [](std::int64_t d) { return [=](Liability& l) { l.due_day = d; }; };
  auto first = [](const char* d) { return [=](Liability& l) { l.first_due_date = d; }; };
  // 10000 ppm is the monthly rate used by every Price case here.
  auto price = [](Liability& l) { l.amortization = Amortization::Price, l.interest_rate_monthly_ppm = 10000; };
  auto archived = [](Liability& l) { l.active = false; };
  auto nothing_lent = [](Liability& l) { l.original_amount = 0; };

  // Worked numbers. "no total" owes 25000 of 100000, so 75000 is repaid, which is 7500 bp. "due
  // day only" with day 31 in February gives 2025-02-28. With first due 2025-01-31 and 2 paid,
  // installment 3 falls on 2025-03-31, and that replaces the date from due day 5. Archived or
  // finished debts, and the one with kind none, get no next date.
  const Case cases[] = {
      {"2 of 3 paid", debt(total(3, 2)), 6667, 0, std::nullopt, std::nullopt},
      {"no total", debt(balance(25000)), std::nullopt, 7500, std::nullopt, std::nullopt},
      {"nothing lent", debt(nothing_lent), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"due day only", debt(day(31)), std::nullopt, 0, "2025-02-28", std::nullopt},
      {"kind none with a first due date", debt(first("2025-01-31"), total(12, 0)), 0, 0, std::nullopt, std::nullopt},
      {"zero balance", debt(price, total(12, 2), balance(0), first("2025-01-31")), 1667, 10000, std::nullopt,
       std::nullopt},
      {"zero balance with a due day", debt(total(12, 2), balance(0), day(5)), 1667, 10000, std::nullopt, std::nullopt},
      {"archived", debt(price, total(12, 2), day(5), archived), 1667, 0, std::nullopt, std::nullopt},
      {"finished with a balance", debt(price, total(10, 10), day(5)), 10000, 0, std::nullopt, std::nullopt},
      {"schedule without a first due date", debt(price, total(12, 2), day(5)), 1667, 0, "2025-03-05", 3},
      {"schedule from its first due date", debt(price, total(12, 2), day(5), first("2025-01-31")), 1667, 0,
       "2025-03-31", 3},
  };
  for (const auto& c : cases) {
    Liability l = c.l;
    fill_liability_fields(l, kToday);
    EXPECT_EQ(l.progress_installments_bp, c.installments_bp) << c.name;
    EXPECT_EQ(l.progress_amount_bp, c.amount_bp) << c.name;
    EXPECT_EQ(l.next_due_date, c.next_due) << c.name;
    // Only the installment number is compared, which shows which schedule row became the next one.
    EXPECT_EQ(l.next_installment ? std::optional<std::int64_t>(l.next_installment->number) : std::nullopt,
              c.next_number)
        << c.name;
  }
}

}  // namespace
}  // namespace valmora::services::liabilities
