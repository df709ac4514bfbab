#pragma once
// The month view of the budgets: one month's plan per main expense category (its budget row and
// the seasonal items of the month, plus what rolled over from the months before) beside the
// confirmed and pending spending, the spending without a plan and the month's totals.
// Everything here only reads.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::budgets {

// The rows of `budgets` and `seasonal_items` hold years 2000..2200.
inline constexpr std::int32_t kFirstBudgetYear = 2000;
inline constexpr std::int32_t kLastBudgetYear = 2200;
// Most R$ of a budget: R$ 1 bilhão.
inline constexpr std::int64_t kMaxBudgetAmount = 100000000000;
// The message of a year or month out of range (the same for both).
inline constexpr std::string_view kInvalidMonthMessage = "mês inválido";
// The longest run of earlier months a rollover carries from.
inline constexpr int kMaxRolloverMonths = 36;

enum class BudgetStatus { ok, warning, over };

struct BudgetLine {
  std::string category_id;
  std::string category_name;
  std::optional<std::string> color;
  bool category_active = true;
  std::int64_t budgeted = 0;               // the month's budget row; 0 without one
  std::int64_t seasonal = 0;               // the seasonal items of the month
  std::vector<std::string> seasonal_items; // their descriptions, in byte order
  bool has_budget = false;                 // a budget row exists (also one of 0)
  bool rollover = false;
  std::int64_t carried = 0;                // may be negative
  std::int64_t available = 0;              // budgeted + seasonal + carried
  std::int64_t spent = 0;                  // confirmed
  std::int64_t pending = 0;
  std::int64_t remaining = 0;              // available - spent
  std::optional<std::int64_t> used_percent;
  BudgetStatus status = BudgetStatus::ok;
};

// Confirmed spending of the month under a key that has no line.
struct UnbudgetedSpending {
  std::optional<std::string> category_id;  // none: spending without a (main expense) category
  std::string category_name;               // "Sem categoria" when the key names no main expense category
  std::optional<std::string> color;
  std::int64_t spent = 0;
  std::int64_t pending = 0;
};

struct BudgetMonthView {
  std::int32_t year = 0;
  std::uint32_t month = 0;
  std::vector<BudgetLine> lines;
  std::int64_t total_budgeted = 0;
  std::int64_t total_available = 0;
  std::int64_t total_spent = 0;
  std::int64_t total_pending = 0;
  std::int64_t total_remaining = 0;
  std::optional<std::int64_t> total_used_percent;
  BudgetStatus total_status = BudgetStatus::ok;
  std::vector<UnbudgetedSpending> unbudgeted;
  std::int64_t unbudgeted_total = 0;
};

// The seasonal items in force in one month, per category id.
struct SeasonalMonthEntry {
  std::int64_t total = 0;
  std::vector<std::string> descriptions;  // in byte order
};
using SeasonalMonthItems = std::unordered_map<std::string, SeasonalMonthEntry>;

// True when the year lies in 2000..2200.
[[nodiscard]] constexpr bool is_budget_year(std::int32_t year) {
  return year >= kFirstBudgetYear && year <= kLastBudgetYear;
}
// True when (year, month) lies in 2000..2200 and 1..12.
[[nodiscard]] constexpr bool is_budget_month(std::int32_t year, std::uint32_t month) {
  return is_budget_year(year) && month >= 1 && month <= 12;
}

// `spent` as a whole percentage of `available`, rounded down and limited to the largest int64;
// none when `available` is below 1.
[[nodiscard]] std::optional<std::int64_t> used_percent(std::int64_t spent, std::int64_t available);
// "over" when spent > available; "warning" when spent >= 1 and spent reaches 80% of available;
// "ok" otherwise.
[[nodiscard]] BudgetStatus budget_status(std::int64_t spent, std::int64_t available);

// The family's seasonal items in force in (year, month): from their first year on and up to
// their last year when they have one. Throws like the checked money sum.
[[nodiscard]] SeasonalMonthItems seasonal_items_of_month(db::Db& db, const std::string& family_id, std::int32_t year,
                                                         std::uint32_t month);

// What `category_id` carries into (year, month): the plain sum of planned − confirmed spending
// over the run of months just before it that have a budget row or a seasonal total of at least 1,
// the most recent 36 of them at most. 0 for an empty run; negative when the run overspent.
[[nodiscard]] std::int64_t carried_budget_balance(db::Db& db, const std::string& family_id,
                                                  const std::string& category_id, std::int32_t year,
                                                  std::uint32_t month);

// The current family's month view. Throws AppError{InvalidInput} "mês inválido" before reading
// anything when the year lies outside 2000..2200 or the month outside 1..12; NotFound when no
// family exists; InvalidInput "soma monetária excedeu o limite" on an overflowing sum.
[[nodiscard]] BudgetMonthView build_budget_month(db::Db& db, std::int32_t year, std::uint32_t month);

}  // namespace valmora::services::budgets
