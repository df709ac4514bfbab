#pragma once
// The family's income statement of one calendar year: one row per category and subcategory with
// its twelve months, total, monthly average, previous year's total and change, the totals of each
// section, the monthly result and the savings rate. Reads only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::reports {

using MonthAmounts = std::array<std::int64_t, 12>;

inline constexpr std::string_view kNoCategory = "Sem categoria";
inline constexpr std::string_view kNoSubcategory = "Sem subcategoria";

struct AnnualStatementRow {
  std::optional<std::string> category_id;  // none for "Sem categoria"; the main one's on "Sem subcategoria"
  std::string name;
  std::int32_t level = 0;                  // 0 main category, 1 a line under it
  MonthAmounts months{};
  std::int64_t total = 0;
  std::int64_t average = 0;
  std::int64_t previous_total = 0;
  std::optional<std::int64_t> change_bp;
};

struct AnnualStatementSection {
  std::vector<AnnualStatementRow> rows;
  MonthAmounts months{};                   // the sums of the level-0 rows
  std::int64_t total = 0;
  std::int64_t average = 0;
  std::int64_t previous_total = 0;
  std::optional<std::int64_t> change_bp;
};

struct AnnualStatement {
  std::int32_t year = 0;
  AnnualStatementSection income;
  AnnualStatementSection expense;
  MonthAmounts result{};
  std::int64_t result_total = 0;
  std::int64_t previous_result_total = 0;
  std::optional<std::int64_t> savings_rate_bp;           // none unless income total > 0
  std::optional<std::int64_t> previous_savings_rate_bp;  // none unless previous income total > 0
  std::uint32_t months_counted = 12;                     // divisor of every average
};

// The divisor of every average: max(months counted, 1).
[[nodiscard]] constexpr std::int64_t statement_divisor(std::uint32_t months_counted) {
  return months_counted > 1 ? static_cast<std::int64_t>(months_counted) : 1;
}

// total ÷ statement_divisor(months_counted), truncated towards zero (−7 over 2 is −3).
[[nodiscard]] constexpr std::int64_t statement_average(std::int64_t total, std::uint32_t months_counted) {
  return total / statement_divisor(months_counted);
}

// The statement of `year` as seen on `today`. Throws, in this order: InvalidInput "ano inválido"
// (a year outside 2000..2200), InvalidInput "a data de hoje é inválida", NotFound "a família ainda
// não foi criada", NotFound "responsável não encontrado", InvalidInput "soma monetária excedeu o
// limite".
[[nodiscard]] AnnualStatement build_annual_statement(db::Db& db, std::int32_t year, std::string_view today,
                                                     const std::optional<std::string>& responsible_user_id);

}  // namespace valmora::services::reports
