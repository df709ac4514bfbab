/*
 * Sums confirmed income and expense month by month over a run of months. monthly_totals turns the
 * run into a period from the first day of its first month to the last day of its last month. It
 * streams every income and expense part into MonthSumsByMonth, keyed by year × 100 + month. over()
 * then lays the sums onto the run, gives months without rows zeros, and derives the totals with
 * sum_month_totals.
 */
#include "core/src/services/reports/monthly_totals.h"

#include <string>
#include <utility>

#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/reports/period.h"

namespace valmora::services::reports {
namespace {

std::optional<std::int64_t> savings_rate(std::int64_t net, std::int64_t income) {
  // With no positive income there is nothing to measure savings against, so the rate is left empty
  // rather than dividing by zero or by a negative.
  if (income <= 0) return std::nullopt;
  return money::ratio_bp(net, income);
}

// year × 100 + month of a "%Y-%m-%d" date; a date without those digits gives -1, which no month
// of a run has.
std::int64_t month_number(std::string_view date) {
  if (date.size() < 7 || date[4] != '-') return -1;
  std::int64_t n = 0;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6}) {
    if (date[i] < '0' || date[i] > '9') return -1;
    n = n * 10 + (date[i] - '0');
  }
  return n;
}

}  // namespace

void MonthSumsByMonth::add(ReportKind kind, std::string_view date, std::int64_t amount) {
  // Rows with unreadable dates collect under -1, which over() never looks up.
  Sum& sum = by_month_[month_number(date)];
  // Any kind other than Income is summed as expense.
  std::int64_t& target = kind == ReportKind::Income ? sum.income : sum.expense;
  target = money::add_money(target, amount);
}

MonthlyTotals MonthSumsByMonth::over(const std::vector<ReportMonth>& run) const {
  MonthlyTotals out;
  out.months.reserve(run.size());
  for (const ReportMonth& m : run) {
    MonthTotals t;
    t.year = m.year;
    t.month = m.month;
    if (const auto it = by_month_.find(std::int64_t{m.year} * 100 + m.month); it != by_month_.end()) {
      t.income = it->second.income;
      t.expense = it->second.expense;
    }
    // Net is income minus expense; sum_money throws the money-sum error if that overflows.
    t.net = money::sum_money(t.income, -t.expense);
    t.savings_rate_bp = savings_rate(t.net, t.income);
    out.months.push_back(t);
  }
  // The run's rate comes from the summed income and net, not from averaging the monthly rates.
  const MonthSums sums = sum_month_totals(out.months);
  out.total_income = sums.income;
  out.total_expense = sums.expense;
  out.total_net = sums.net;
  out.savings_rate_bp = sums.savings_rate_bp;
  return out;
}

MonthlyTotals monthly_totals(db::Db& db, std::int32_t year, std::uint32_t month, std::uint32_t months,
                             const std::optional<std::string>& responsible) {
  const std::vector<ReportMonth> run = month_list(year, month, months);
  ReportPeriod period;
  period.family_id = current_family_id(db);
  period.responsible = resolve_responsible(db, period.family_id, responsible);
  // Starts on day 01 so the whole first month of the run is read.
  period.from = month_key(run.front().year, run.front().month) + "-01";
  period.to = last_day_text(run.back().year, run.back().month);

  MonthSumsByMonth sums;
  // No kind filter, so both income and expense parts arrive in one pass.
  for_each_period_part(db, period, std::nullopt,
                       [&](const PeriodPart& p) { sums.add(p.kind, p.date, p.amount); });
  return sums.over(run);
}

MonthSums sum_month_totals(const std::vector<MonthTotals>& months) {
  MonthSums out;
  out.income = money::sum_money(months, &MonthTotals::income);
  out.expense = money::sum_money(months, &MonthTotals::expense);
  out.net = money::sum_money(out.income, -out.expense);
  out.savings_rate_bp = savings_rate(out.net, out.income);
  return out;
}

}  // namespace valmora::services::reports
