#pragma once
// The story of one calendar year of the family: income and expense month by month and against
// the year before, the best and the tightest month, where the money went, the largest expenses,
// the net worth at the start and the end, the investment income, the subscriptions running
// today, the goals reached and the number of confirmed entries. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/reports/category_report.h"
#include "core/src/services/reports/expense_split.h"
#include "core/src/services/reports/monthly_totals.h"

namespace valmora::services::reports {

// Most rows of the review's category and expense lists.
inline constexpr std::size_t kYearReviewTop = 5;

// A month's stored net worth: "YYYY-MM" and the net in centavos.
struct NetWorthPoint {
  std::string month;
  std::int64_t net = 0;
};

struct YearReview {
  std::int32_t year = 0;
  MonthSums totals;
  std::optional<MonthSums> previous;            // none when the year before had no income nor expense
  std::vector<MonthTotals> months;              // January to December
  std::optional<MonthTotals> best_month;        // greatest net among the months with movement, the later on a tie
  std::optional<MonthTotals> worst_month;       // smallest net among them, the earlier on a tie
  std::vector<CategoryShare> top_categories;    // shares of the whole year's expense
  std::vector<ExpenseRow> top_expenses;
  std::optional<NetWorthPoint> patrimony_start;  // the year's first snapshot (of the current month: now)
  std::optional<NetWorthPoint> patrimony_end;    // the year's last snapshot; in the current year, now
  std::int64_t dividends = 0;                   // pending ones included
  std::vector<std::string> goals_completed;     // of any year, archived ones included
  std::int64_t subscriptions_monthly = 0;       // as of `today`
  std::int64_t transactions_count = 0;          // confirmed entries of every type
};

// The review of `year` for the whole family; `today` serves the subscriptions overview and tells
// the current year, whose net worth at the end is the family's of now.
// Throws, in this order: InvalidInput "ano inválido" (outside 2000..2200), NotFound "a família
// ainda não foi criada", the money-sum error of the reports, InvalidInput "a data de hoje é
// inválida".
[[nodiscard]] YearReview year_review(db::Db& db, std::int32_t year, std::string_view today);

}  // namespace valmora::services::reports
