#pragma once
// The records of the family's debts (loans, financings, other debts) shared by the liability
// services: the stored liability with the fields the list computes, and one installment of an
// amortization schedule. Plain values; nothing here touches the database.
#include <cstdint>
#include <optional>
#include <string>

namespace valmora::services::liabilities {

enum class LiabilityType { Financing, Loan, Other };

// How the debt is repaid: no schedule, constant amortization (SAC) or constant installment (Price).
enum class Amortization { None, Sac, Price };

// One installment. Dates are "%Y-%m-%d" texts; `due_date` is absent when no first due date is known.
struct ScheduleRow {
  std::int64_t number = 0;  // ordinal over the whole term
  std::optional<std::string> due_date;
  std::int64_t payment = 0;  // interest + amortization
  std::int64_t interest = 0;
  std::int64_t amortization = 0;
  std::int64_t balance_after = 0;
  bool paid = false;  // set only by the schedule view, for installments already paid

  bool operator==(const ScheduleRow&) const = default;
};

// One row of `liabilities` plus the four fields computed for the list (empty when read).
struct Liability {
  std::string id;
  std::string name;
  LiabilityType type = LiabilityType::Other;
  std::int64_t original_amount = 0;
  std::int64_t current_balance = 0;
  std::optional<std::int64_t> total_installments;
  std::int64_t paid_installments = 0;
  std::optional<std::int64_t> interest_rate_monthly_bp;  // as stored
  std::optional<std::int64_t> due_day;
  std::optional<std::string> responsible_user_id;
  bool active = true;
  std::optional<std::int64_t> progress_installments_bp;
  std::optional<std::int64_t> progress_amount_bp;
  std::optional<std::string> next_due_date;
  std::optional<std::int64_t> interest_rate_monthly_ppm;  // the ppm column, else bp × 100
  Amortization amortization = Amortization::None;
  std::optional<std::string> first_due_date;
  std::optional<ScheduleRow> next_installment;
};

}  // namespace valmora::services::liabilities
