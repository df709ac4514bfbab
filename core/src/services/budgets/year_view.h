#pragma once
// The year view of the budgets: for every main expense category with something in the year (a
// budget row, a seasonal item in force, or spending), twelve months of plan and spending, the
// projection of the year and what the category spent the year before; for the whole year the
// monthly totals, the seasonal items in force and the monthly provision that pays for them.
// Everything here only reads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::budgets {

struct BudgetYearMonth {
  std::optional<std::int64_t> budgeted;  // none without a budget row (a row of 0 gives 0)
  std::int64_t seasonal = 0;
  std::int64_t spent = 0;    // confirmed, rolled up to the main category
  std::int64_t pending = 0;
};

struct BudgetYearLine {
  std::string category_id;
  std::string category_name;
  std::optional<std::string> color;
  bool category_active = true;
  std::vector<BudgetYearMonth> months;  // twelve, January first
  std::int64_t planned = 0;
  std::int64_t spent = 0;
  std::int64_t projection = 0;
  std::int64_t last_year_spent = 0;
};

struct SeasonalItem {
  std::string id;
  std::string description;
  std::string category_id;
  std::string category_name;
  std::int64_t amount = 0;
  std::uint32_t month = 1;
  std::int32_t start_year = 0;
  std::optional<std::int32_t> end_year;
};

struct BudgetYearView {
  std::int32_t year = 0;
  std::vector<BudgetYearLine> lines;
  std::vector<std::int64_t> planned_by_month;  // twelve, January first
  std::vector<std::int64_t> spent_by_month;    // twelve, January first
  std::int64_t planned = 0;
  std::int64_t spent = 0;
  std::int64_t projection = 0;
  std::vector<SeasonalItem> seasonal_items;
  std::int64_t seasonal_total = 0;
  std::int64_t monthly_provision = 0;  // seasonal_total ÷ 12 rounded up
  std::uint32_t months_elapsed = 0;    // months of the year that project their confirmed spending
};

// The family's seasonal items in force in `year`, by month then description (byte order).
[[nodiscard]] std::vector<SeasonalItem> load_seasonal_items(db::Db& db, const std::string& family_id,
                                                            std::int32_t year);

// The current family's year view with `today` ("%Y-%m-%d", the interface's local date) deciding
// which months are closed. Throws AppError{InvalidInput} "mês inválido" for a year outside
// 2000..2200 before `today` is read, then "a data de hoje é inválida"; NotFound when no family
// exists; InvalidInput "soma monetária excedeu o limite" on an overflowing sum.
[[nodiscard]] BudgetYearView build_budget_year(db::Db& db, std::int32_t year, std::string_view today);

}  // namespace valmora::services::budgets
