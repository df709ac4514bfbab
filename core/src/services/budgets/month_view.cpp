/*
 * Builds one month's budget view for the current family. It has one line per main expense category
 * with a budget row or a seasonal item in the month, plus the confirmed spending that no line
 * claims. build_budget_month loads the month's spending map and seasonal map, and each line
 * extracts its own category from both, so the spending left over becomes the unbudgeted list.
 * Rollover categories get a carried balance from carried_budget_balance, which walks back over
 * earlier months. Percentages and statuses use 128-bit products so large amounts do not overflow.
 */
#include "core/src/services/budgets/month_view.h"

#include <algorithm>
#include <limits>

#include "core/src/error/app_error.h"
#include "core/src/money/money.h"
#include "core/src/services/budgets/spending.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::budgets {
namespace {

// An item applies when it started by the year and has not ended before it. The description order
// sets the order of each category's description list.
constexpr auto kSeasonalOfMonth = R"sql(
SELECT category_id, amount, description FROM seasonal_items
WHERE family_id = ?1 AND month = ?2 AND start_year <= ?3 AND (end_year IS NULL OR end_year >= ?3)
ORDER BY description)sql";

constexpr auto kBudgetOfMonth = R"sql(
SELECT amount FROM budgets WHERE family_id = ?1 AND category_id = ?2 AND year = ?3 AND month = ?4)sql";

constexpr auto kMainExpenseCategories = R"sql(
SELECT id, name, color FROM categories
WHERE family_id = ?1 AND kind = 'expense' AND parent_id IS NULL)sql";

// Every budget row of the month, archived categories included, with the flags a line shows.
constexpr auto kBudgetRowsOfMonth = R"sql(
SELECT b.category_id, b.amount, c.name, c.color, c.active, c.budget_rollover
FROM budgets b JOIN categories c ON c.id = b.category_id
WHERE b.family_id = ?1 AND b.year = ?2 AND b.month = ?3)sql";

// Also filtered by family, so a seasonal item naming a category outside the family adds no line.
constexpr auto kSeasonalOnlyCategory = R"sql(
SELECT name, color, active, budget_rollover FROM categories WHERE id = ?1 AND family_id = ?2)sql";

constexpr std::string_view kWithoutCategory = "Sem categoria";

struct YearMonth {
  std::int32_t year;
  std::uint32_t month;
};

// Example: {2025, 1} gives {2024, 12}.
YearMonth month_before(YearMonth ym) {
  if (ym.month == 1) return {ym.year - 1, 12};
  return {ym.year, ym.month - 1};
}

// Where a line comes from: a budget row of the month, or only seasonal items.
struct LineSource {
  std::string id;
  std::string name;
  std::optional<std::string> color;
  bool active = true;
  bool rollover = false;
  std::optional<std::int64_t> budget;
};

struct MainCategory {
  std::string name;
  std::optional<std::string> color;
};

}  // namespace

// Returns spent×100/available rounded toward minus infinity, clamped to the int64 range, or none
// when available is below 1. Example: spent 1, available 3 gives 33. Spent -1, available 3 gives
// -33 by truncation, then -34 because the remainder is nonzero.
std::optional<std::int64_t> used_percent(std::int64_t spent, std::int64_t available) {
  if (available < 1) return std::nullopt;
  const __int128 product = static_cast<__int128>(spent) * 100;
  __int128 quotient = product / available;
  if (product % available != 0 && product < 0) --quotient;  // rounded down
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (quotient > kMax) return kMax;
  if (quotient < kMin) return kMin;
  return static_cast<std::int64_t>(quotient);
}

// Example: with available 1000, spent 800 is a warning and 799 is ok. With available 0, spent 0 is
// ok and spent 1 is over, since warning needs positive spending.
BudgetStatus budget_status(std::int64_t spent, std::int64_t available) {
  if (spent > available) return BudgetStatus::over;
  if (spent >= 1 && static_cast<__int128>(spent) * 100 >= static_cast<__int128>(available) * 80) {
    return BudgetStatus::warning;
  }
  return BudgetStatus::ok;
}

SeasonalMonthItems seasonal_items_of_month(db::Db& db, const std::string& family_id, std::int32_t year,
                                           std::uint32_t month) {
  SeasonalMonthItems out;
  db.query(
      kSeasonalOfMonth,
      [&](const db::Row& row) {
        // operator[] creates the entry on a category's first item; totals are summed with
        // add_money.
        SeasonalMonthEntry& entry = out[row.text(0)];
        entry.total = money::add_money(entry.total, row.int64(1));
        entry.descriptions.push_back(row.text(2));
      },
      family_id, static_cast<std::int64_t>(month), static_cast<std::int64_t>(year));
  return out;
}

std::int64_t carried_budget_balance(db::Db& db, const std::string& family_id, const std::string& category_id,
                                    std::int32_t year, std::uint32_t month) {
  struct RunMonth {
    YearMonth when;
    std::int64_t planned;
  };
  std::vector<RunMonth> run;
  // Walks back from the month before, over at most kMaxRolloverMonths months. It stops at the
  // first month with neither a budget row nor a positive seasonal total.
  for (YearMonth ym = month_before({year, month}); static_cast<int>(run.size()) < kMaxRolloverMonths;
       ym = month_before(ym)) {
    const auto budget = db.query_int(kBudgetOfMonth, family_id, category_id, static_cast<std::int64_t>(ym.year),
                                     static_cast<std::int64_t>(ym.month));
    const auto seasonal = seasonal_items_of_month(db, family_id, ym.year, ym.month);
    const auto found = seasonal.find(category_id);
    const std::int64_t seasonal_total = found == seasonal.end() ? 0 : found->second.total;
    // A row counts even at 0, so a zero budget keeps the run going.
    if (budget) {
      run.push_back({ym, money::add_money(*budget, seasonal_total)});
    } else if (seasonal_total >= 1) {
      run.push_back({ym, seasonal_total});
    } else {
      break;
    }
  }
  // Sums planned minus confirmed spending over the run; pending spending is ignored. Example:
  // February planned 1000 and spent 700, January has no row or item, so March carries 300.
  std::int64_t balance = 0;
  for (const RunMonth& m : run) {
    const auto spending = month_spending_by_category(db, family_id, m.when.year, m.when.month);
    const auto found = spending.find(category_id);
    const std::int64_t spent = found == spending.end() ? 0 : found->second.confirmed;
    balance = money::sum_money(balance, m.planned, -spent);
  }
  return balance;
}

BudgetMonthView build_budget_month(db::Db& db, std::int32_t year, std::uint32_t month) {
  if (!is_budget_month(year, month)) throw invalid_input(kInvalidMonthMessage);
  const std::string family = current_family_id(db);
  CategorySpending spending = month_spending_by_category(db, family, year, month);

  std::unordered_map<std::string, MainCategory> mains;
  db.query(
      kMainExpenseCategories,
      [&](const db::Row& row) { mains.emplace(row.text(0), MainCategory{row.text(1), row.opt_text(2)}); }, family);

  std::vector<LineSource> sources;
  db.query(
      kBudgetRowsOfMonth,
      [&](const db::Row& row) {
        sources.push_back(LineSource{row.text(0), row.text(2), row.opt_text(3), row.int64(4) == 1,
                                     row.int64(5) == 1, row.int64(1)});
      },
      family, static_cast<std::int64_t>(year), static_cast<std::int64_t>(month));

  SeasonalMonthItems seasonal = seasonal_items_of_month(db, family, year, month);
  for (const auto& [id, entry] : seasonal) {
    // A category with a budget row already has a line and gets its seasonal total through the
    // extract further down.
    const bool budgeted = std::any_of(sources.begin(), sources.end(), [&](const LineSource& s) { return s.id == id; });
    if (budgeted) continue;
    auto source = db.query_one(
        kSeasonalOnlyCategory,
        [&](const db::Row& row) {
          return LineSource{id, row.text(0), row.opt_text(1), row.int64(2) == 1, row.int64(3) == 1, std::nullopt};
        },
        id, family);
    // A category not found for the family adds no line, so its items count in no line and in no
    // total.
    if (source) sources.push_back(std::move(*source));
  }

  BudgetMonthView view;
  view.year = year;
  view.month = month;
  view.lines.reserve(sources.size());
  for (LineSource& source : sources) {
    BudgetLine line;
    // extract removes the category's spending from the map, so after this loop only spending
    // without a line is left for the unbudgeted list.
    if (auto node = spending.extract(source.id)) {
      line.spent = node.mapped().confirmed;
      line.pending = node.mapped().pending;
    }
    // Only rollover categories read earlier months; the others carry 0.
    line.carried = source.rollover ? carried_budget_balance(db, family, source.id, year, month) : 0;
    if (auto node = seasonal.extract(source.id)) {
      line.seasonal = node.mapped().total;
      line.seasonal_items = std::move(node.mapped().descriptions);
    }
    line.has_budget = source.budget.has_value();
    line.budgeted = source.budget.value_or(0);
    // Available is budget plus seasonal plus carried, and remaining may go negative.
    line.available = money::sum_money(line.budgeted, line.seasonal, line.carried);
    line.remaining = money::sum_money(line.available, -line.spent);
    line.used_percent = used_percent(line.spent, line.available);
    line.status = budget_status(line.spent, line.available);
    line.category_id = std::move(source.id);
    line.category_name = std::move(source.name);
    line.color = std::move(source.color);
    line.category_active = source.active;
    line.rollover = source.rollover;
    view.lines.push_back(std::move(line));
  }
  {
    std::vector<std::pair<std::string, BudgetLine>> keyed;
    keyed.reserve(view.lines.size());
    // Sorted by lower-cased name, with ties broken by category id so equal names come out in a
    // fixed order.
    for (BudgetLine& line : view.lines) keyed.emplace_back(text::to_lower(line.category_name), std::move(line));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return a.second.category_id < b.second.category_id;
    });
    view.lines.clear();
    for (auto& [key, line] : keyed) view.lines.push_back(std::move(line));
  }

  for (auto& [key, sums] : spending) {
    // A confirmed sum below 1 is not listed, even when pending spending exists.
    if (sums.confirmed < 1) continue;
    UnbudgetedSpending u;
    u.category_id = key;
    // A null key, or a category that is not a main expense category of the family, is shown as Sem
    // categoria.
    const auto main = key ? mains.find(*key) : mains.end();
    if (main != mains.end()) {
      u.category_name = main->second.name;
      u.color = main->second.color;
    } else {
      u.category_name = std::string(kWithoutCategory);
    }
    u.spent = sums.confirmed;
    u.pending = sums.pending;
    view.unbudgeted.push_back(std::move(u));
  }
  // Largest spending first, then by name ignoring case.
  std::sort(view.unbudgeted.begin(), view.unbudgeted.end(), [](const UnbudgetedSpending& a, const UnbudgetedSpending& b) {
    if (a.spent != b.spent) return a.spent > b.spent;
    return text::compare_ignoring_case(a.category_name, b.category_name) < 0;
  });

  money::MoneySum budgeted, available, spent, pending;
  for (const BudgetLine& line : view.lines) {
    // The budgeted total includes seasonal items but not carried balances, which enter only
    // through available.
    budgeted.add(line.budgeted).add(line.seasonal);
    available.add(line.available);
    spent.add(line.spent);
    pending.add(line.pending);
  }
  view.total_budgeted = budgeted.total();
  view.total_available = available.total();
  view.total_spent = spent.total();
  view.total_pending = pending.total();
  view.total_remaining = money::sum_money(view.total_available, -view.total_spent);
  view.total_used_percent = used_percent(view.total_spent, view.total_available);
  view.total_status = budget_status(view.total_spent, view.total_available);
  // Unbudgeted spending is totalled apart and is not part of total_spent.
  view.unbudgeted_total = money::sum_money(view.unbudgeted, &UnbudgetedSpending::spent);
  return view;
}

}  // namespace valmora::services::budgets
