#pragma once
// Confirmed income and expense month by month over a run of up to 24 months, with the net
// result, the savings rate and the totals of the run. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/reports/period.h"

namespace valmora::services::reports {

struct MonthTotals {
  std::int32_t year = 0;
  std::uint32_t month = 1;
  std::int64_t income = 0;
  std::int64_t expense = 0;
  std::int64_t net = 0;
  std::optional<std::int64_t> savings_rate_bp;  // none while income < 1
};

struct MonthlyTotals {
  std::vector<MonthTotals> months;
  std::int64_t total_income = 0;
  std::int64_t total_expense = 0;
  std::int64_t total_net = 0;
  std::optional<std::int64_t> savings_rate_bp;
};

// The totals of a list of months: income, expense, net and savings rate formed from their sums.
struct MonthSums {
  std::int64_t income = 0;
  std::int64_t expense = 0;
  std::int64_t net = 0;
  std::optional<std::int64_t> savings_rate_bp;
};

// The income and expense of each month, fed one report row at a time (the rows of a run read
// once for several reports), then laid out over the months of a run as monthly_totals does.
class MonthSumsByMonth {
 public:
  // Adds the amount to the month of `date` ("%Y-%m-%d"); throws the money-sum error.
  void add(ReportKind kind, std::string_view date, std::int64_t amount);
  // One element per month of `run`, with the totals of the run; throws the money-sum error.
  [[nodiscard]] MonthlyTotals over(const std::vector<ReportMonth>& run) const;

 private:
  struct Sum {
    std::int64_t income = 0;
    std::int64_t expense = 0;
  };
  std::unordered_map<std::int64_t, Sum> by_month_;  // year × 100 + month
};

// One element per month of month_list(year, month, months), oldest first, with the current
// family's confirmed income and expense dated in it (an entry split in parts counts with its
// parts), only the member's when `responsible` is given. Throws, in this order: the errors of
// month_list, NotFound "a família ainda não foi criada", NotFound "responsável não encontrado",
// InvalidInput "soma monetária excedeu o limite".
[[nodiscard]] MonthlyTotals monthly_totals(db::Db& db, std::int32_t year, std::uint32_t month, std::uint32_t months,
                                           const std::optional<std::string>& responsible);

// The sums of the months' income and expense, their difference and its rate (none when income
// is not above 0). An empty list gives 0, 0, 0 and none. Throws the money-sum error.
[[nodiscard]] MonthSums sum_month_totals(const std::vector<MonthTotals>& months);

}  // namespace valmora::services::reports
