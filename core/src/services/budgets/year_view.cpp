/*
 * Builds the year view by gathering, for each main expense category, twelve months of budget rows,
 * seasonal totals and confirmed and pending spending, plus the previous year's confirmed spending.
 * Lines creates a line only for ids found in the family's main expense categories, so data of any
 * other category is dropped. Last year's spending only adds to lines the current year already
 * created. The lines are then folded into line totals, month totals and a projection, sorted by
 * lowercased name, and the seasonal items in force are listed and summed.
 */
#include "core/src/services/budgets/year_view.h"

#include <algorithm>
#include <unordered_map>

#include "core/src/dates/clock.h"
#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/budgets/month_view.h"
#include "core/src/services/budgets/spending.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::budgets {
namespace {

constexpr auto kMainExpenseCategories = R"sql(
SELECT id, name, color, active FROM categories WHERE family_id = ?1 AND kind = 'expense' AND parent_id IS NULL)sql";

constexpr auto kBudgetsOfYear = R"sql(
SELECT category_id, month, amount FROM budgets WHERE family_id = ?1 AND year = ?2)sql";

// An item is in force when start_year <= year and end_year is NULL or >= year; an item that ended
// in 2024 is left out of 2025.
constexpr auto kSeasonalOfYear = R"sql(
SELECT s.id, s.description, s.category_id, c.name, s.amount, s.month, s.start_year, s.end_year
FROM seasonal_items s JOIN categories c ON c.id = s.category_id
WHERE s.family_id = ?1 AND s.start_year <= ?2 AND (s.end_year IS NULL OR s.end_year >= ?2)
ORDER BY s.month, s.description)sql";

struct MainCategory {
  std::string name;
  std::optional<std::string> color;
  bool active = true;
};

// The lines of the view, made on demand for main expense categories only.
class Lines {
 public:
  explicit Lines(std::unordered_map<std::string, MainCategory> categories) : categories_(std::move(categories)) {}

  // The line of `id`, made when missing; none when `id` is not a main expense category.
  BudgetYearLine* get(const std::string& id) {
    if (auto found = lines_.find(id); found != lines_.end()) return &found->second;
    const auto category = categories_.find(id);
    if (category == categories_.end()) return nullptr;
    BudgetYearLine line;
    line.category_id = id;
    line.category_name = category->second.name;
    line.color = category->second.color;
    line.category_active = category->second.active;
    line.months.resize(12);
    // The id was just found missing from lines_, so this emplace always inserts.
    return &lines_.emplace(id, std::move(line)).first->second;
  }
  // Unlike get, this never creates a line, so a category that spent only in the previous year does
  // not appear.
  BudgetYearLine* existing(const std::string& id) {
    const auto found = lines_.find(id);
    return found == lines_.end() ? nullptr : &found->second;
  }
  std::unordered_map<std::string, BudgetYearLine>& all() { return lines_; }

 private:
  std::unordered_map<std::string, MainCategory> categories_;
  std::unordered_map<std::string, BudgetYearLine> lines_;
};

}  // namespace

std::vector<SeasonalItem> load_seasonal_items(db::Db& db, const std::string& family_id, std::int32_t year) {
  std::vector<SeasonalItem> out;
  db.query(
      kSeasonalOfYear,
      [&](const db::Row& row) {
        SeasonalItem item;
        item.id = row.text(0);
        item.description = row.text(1);
        item.category_id = row.text(2);
        item.category_name = row.text(3);
        item.amount = row.int64(4);
        item.month = static_cast<std::uint32_t>(row.int64(5));
        item.start_year = static_cast<std::int32_t>(row.int64(6));
        // end_year stays empty when the column is NULL.
        if (const auto end = row.opt_int64(7)) item.end_year = static_cast<std::int32_t>(*end);
        out.push_back(std::move(item));
      },
      family_id, static_cast<std::int64_t>(year));
  return out;
}

BudgetYearView build_budget_year(db::Db& db, std::int32_t year, std::string_view today) {
  if (!is_budget_year(year)) throw invalid_input(kInvalidMonthMessage);
  const dates::Date now = dates::parse_today(today);
  const std::string family = current_family_id(db);

  BudgetYearView view;
  view.year = year;
  // months_elapsed is 12 for a past year. For the current year it is today's month minus one, so
  // 10 March gives 2 and January and February count as closed. A future year keeps the default 0.
  if (year < now.year) {
    view.months_elapsed = 12;
  } else if (year == now.year) {
    view.months_elapsed = static_cast<std::uint32_t>(now.month - 1);
  }

  std::unordered_map<std::string, MainCategory> categories;
  db.query(
      kMainExpenseCategories,
      [&](const db::Row& row) {
        categories.emplace(row.text(0), MainCategory{row.text(1), row.opt_text(2), row.int64(3) == 1});
      },
      family);
  Lines lines(std::move(categories));

  db.query(
      kBudgetsOfYear,
      [&](const db::Row& row) {
        const std::int64_t month = row.int64(1);
        // Months outside 1..12 are skipped, so months[month - 1] stays inside the twelve slots.
        if (month < 1 || month > 12) return;
        // A row of another category, such as an income category or a subcategory, finds no line. A
        // row of 0 still sets budgeted to 0, not empty.
        if (BudgetYearLine* line = lines.get(row.text(0))) line->months[month - 1].budgeted = row.int64(2);
      },
      family, static_cast<std::int64_t>(year));

  for (std::uint32_t m = 1; m <= 12; ++m) {
    for (const auto& [id, entry] : seasonal_items_of_month(db, family, year, m)) {
      // The seasonal total is assigned per month and category, not added.
      if (BudgetYearLine* line = lines.get(id)) line->months[m - 1].seasonal = entry.total;
    }
    for (const auto& [key, sums] : month_spending_by_category(db, family, year, m)) {
      // Spending without a category is dropped. So is a category whose confirmed and pending sums
      // are both below 1, so spending of nothing creates no line.
      if (!key || (sums.confirmed < 1 && sums.pending < 1)) continue;
      if (BudgetYearLine* line = lines.get(*key)) {
        line->months[m - 1].spent = sums.confirmed;
        line->months[m - 1].pending = sums.pending;
      }
    }
  }

  // The first budget year reads no year before it.
  if (year > kFirstBudgetYear) {
    for (std::uint32_t m = 1; m <= 12; ++m) {
      for (const auto& [key, sums] : month_spending_by_category(db, family, year - 1, m)) {
        if (!key) continue;
        if (BudgetYearLine* line = lines.existing(*key)) {
          // Only confirmed spending counts for last year; pending amounts are ignored.
          line->last_year_spent = money::add_money(line->last_year_spent, sums.confirmed);
        }
      }
    }
  }

  view.planned_by_month.assign(12, 0);
  view.spent_by_month.assign(12, 0);
  std::vector<std::pair<std::string, BudgetYearLine>> keyed;
  keyed.reserve(lines.all().size());
  for (auto& [id, line] : lines.all()) {
    for (std::size_t j = 0; j < 12; ++j) {
      const BudgetYearMonth& month = line.months[j];
      // A month's plan is its budget (0 when there is no row) plus its seasonal total.
      const std::int64_t planned = money::add_money(month.budgeted.value_or(0), month.seasonal);
      line.planned = money::add_money(line.planned, planned);
      line.spent = money::add_money(line.spent, month.spent);
      // A closed month projects what was confirmed. An open month projects the larger of its plan
      // and confirmed plus pending. For example, an open April with plan 100000, spent 30000 and
      // pending 20000 projects 100000, while an open March with plan 100000 and spent 150000
      // projects 150000.
      const std::int64_t projected =
          j < view.months_elapsed ? month.spent : std::max(planned, money::add_money(month.spent, month.pending));
      line.projection = money::add_money(line.projection, projected);
      view.planned_by_month[j] = money::add_money(view.planned_by_month[j], planned);
      view.spent_by_month[j] = money::add_money(view.spent_by_month[j], month.spent);
    }
    // The line is moved out of the map here, which is not read again afterwards.
    keyed.emplace_back(text::to_lower(line.category_name), std::move(line));
  }
  // Sorting by lowercased name puts "carro" between "Alimentação" and "Lazer". Ties fall back to
  // the category id, so the order never depends on the hash map's iteration.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.category_id < b.second.category_id;
  });
  view.lines.reserve(keyed.size());
  for (auto& [key, line] : keyed) view.lines.push_back(std::move(line));

  view.seasonal_items = load_seasonal_items(db, family, year);
  view.seasonal_total = money::sum_money(view.seasonal_items, &SeasonalItem::amount);
  view.planned = money::sum_money(view.planned_by_month);
  view.spent = money::sum_money(view.spent_by_month);
  view.projection = money::sum_money(view.lines, &BudgetYearLine::projection);
  // Rounds up: a total of 13 gives 1 + 1 = 2, 12 gives 1, and 0 gives 0.
  view.monthly_provision = view.seasonal_total / 12 + (view.seasonal_total % 12 != 0 ? 1 : 0);
  return view;
}

}  // namespace valmora::services::budgets
