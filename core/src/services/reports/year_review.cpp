#include "core/src/services/reports/year_review.h"

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/patrimony/patrimony.h"
#include "core/src/services/reports/period.h"
#include "core/src/services/reports/tax_report.h"
#include "core/src/services/subscriptions/subscriptions.h"

namespace valmora::services::reports {
namespace {

constexpr std::int32_t kMinYear = 2000;
constexpr std::int32_t kMaxYear = 2200;

// The direction is one of the two constants below, never outside text.
constexpr auto kSnapshot =
    "SELECT month, net FROM patrimony_snapshots WHERE family_id = ?1 AND month LIKE ?2 ORDER BY month {} LIMIT 1";
constexpr std::string_view kFirst = "ASC";
constexpr std::string_view kLast = "DESC";

constexpr auto kGoalsCompleted = R"sql(
SELECT name FROM goals WHERE family_id = ?1 AND current_amount >= target_amount ORDER BY name COLLATE NOCASE)sql";

constexpr auto kConfirmedCount = R"sql(
SELECT COUNT(*) FROM transactions WHERE family_id = ?1 AND status = 'confirmed' AND date BETWEEN ?2 AND ?3)sql";

bool has_movement(const MonthTotals& m) { return m.income != 0 || m.expense != 0; }

std::optional<NetWorthPoint> snapshot(db::Db& db, const std::string& family_id, std::int32_t year,
                                      std::string_view direction) {
  return db.query_one(
      fmt::format(kSnapshot, direction),
      [](const db::Row& row) { return NetWorthPoint{row.text(0), row.int64(1)}; }, family_id,
      fmt::format("{}-%", year));
}

}  // namespace

YearReview year_review(db::Db& db, std::int32_t year, std::string_view today) {
  if (year < kMinYear || year > kMaxYear) throw invalid_input("ano inválido");
  const std::string family_id = current_family_id(db);

  YearReview out;
  out.year = year;

  // The year before and the year are read once, both kinds together: the 24 months ending with
  // December (one run rather than two, so that the year 2000 can look back at 1999), and from
  // the year's expense rows the category report and the largest expenses.
  const std::vector<ReportMonth> months = month_list(year, 12, 2 * 12);
  ReportPeriod run;
  run.family_id = family_id;
  run.from = month_key(months.front().year, months.front().month) + "-01";
  run.to = last_day_text(year, 12);
  ReportPeriod period = run;
  period.from = fmt::format("{}-01-01", year);

  MonthSumsByMonth month_sums;
  CategorySums category_sums;
  LargestParts largest(kYearReviewTop);
  for_each_period_part(db, run, std::nullopt, [&](const PeriodPart& p) {
    month_sums.add(p.kind, p.date, p.amount);
    if (p.kind != ReportKind::Expense || p.date < period.from) return;
    category_sums.add(p.category, p.parent, p.amount);
    largest.offer(p);
  });

  std::vector<MonthTotals> totals = month_sums.over(months).months;
  const std::vector<MonthTotals> previous_months(totals.begin(), totals.begin() + 12);
  out.months.assign(totals.begin() + 12, totals.end());
  const MonthSums previous = sum_month_totals(previous_months);

  for (const MonthTotals& m : out.months) {
    if (!has_movement(m)) continue;
    if (!out.best_month || m.net >= out.best_month->net) out.best_month = m;
    if (!out.worst_month || m.net < out.worst_month->net) out.worst_month = m;
  }

  std::vector<CategoryShare> categories = category_sums.report().categories;
  if (categories.size() > kYearReviewTop) categories.resize(kYearReviewTop);
  out.top_categories = std::move(categories);
  out.top_expenses = expense_rows_of(db, period, largest.take());

  out.patrimony_start = snapshot(db, family_id, year, kFirst);
  out.patrimony_end = snapshot(db, family_id, year, kLast);
  // The current year ends, for now, at the net worth of now: the month's snapshot is only written
  // when the net worth is opened, and may be older than the last entry. Past years keep theirs.
  // (A `today` that is no date is refused further on, by the subscriptions.)
  if (const auto now = dates::Date::parse(today); now && now->year == year) {
    const NetWorthPoint current{std::string(today.substr(0, 7)), patrimony::current_net_worth(db, family_id).net};
    if (!out.patrimony_start || out.patrimony_start->month >= current.month) out.patrimony_start = current;
    out.patrimony_end = current;
  }

  out.dividends = money::sum_money(dividends_by_kind(db, family_id, year),
                                   [](const auto& kind_sum) { return kind_sum.second; });

  db.query(kGoalsCompleted, [&](const db::Row& row) { out.goals_completed.push_back(row.text(0)); }, family_id);

  out.subscriptions_monthly = subscriptions::detect_subscriptions(db, today).monthly_total;

  out.transactions_count = db.query_int(kConfirmedCount, family_id, period.from, period.to).value_or(0);

  out.totals = sum_month_totals(out.months);
  if (previous.income != 0 || previous.expense != 0) out.previous = previous;
  return out;
}

}  // namespace valmora::services::reports
