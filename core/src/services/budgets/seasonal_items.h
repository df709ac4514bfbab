#pragma once
// The family's seasonal items: yearly expenses of one month (vehicle tax, property tax, school
// enrolment) that enter the plan of their month every year from a first to an optional last
// year. Also the check of the category a budget or seasonal item is for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/db/db.h"
#include "core/src/services/budgets/year_view.h"

namespace valmora::services::budgets {

// The typed seasonal item.
struct SeasonalInput {
  std::string description;
  std::string category_id;
  std::int64_t amount = 0;
  std::uint32_t month = 0;
  std::int32_t start_year = 0;
  std::optional<std::int32_t> end_year;  // none: no end
};

// What check_budget_category learns of the category.
struct BudgetCategory {
  std::string name;
  bool active = true;
};

// The category of a budget or seasonal item: a main expense category of the family, archived or
// not. Throws AppError{NotFound} "categoria não encontrada" (also for another family's category);
// InvalidInput "{nome} não é uma categoria de despesa"; InvalidInput "{nome} é uma subcategoria;
// o orçamento é da categoria principal".
[[nodiscard]] BudgetCategory check_budget_category(db::Db& db, const std::string& family_id,
                                                   const std::string& category_id);

// The cleaned description of a valid input (blanks collapsed and trimmed). Throws
// AppError{InvalidInput}, in this order: the name texts of "do gasto sazonal", the category's
// refusals, "o valor deve ser maior que zero" (amount outside 1..R$ 1 bilhão), "o mês deve estar
// entre 1 e 12", "mês inválido" (a year outside 2000..2200), "o último ano não pode ser antes do
// primeiro".
[[nodiscard]] std::string validate_seasonal_input(db::Db& db, const std::string& family_id,
                                                  const SeasonalInput& input);

// The three changes write with one statement each and then answer the year view of `year` and
// `today`: a failing view (a bad `today` or `year`) is thrown while the change stays written.
// Update and delete throw AppError{NotFound} "gasto sazonal não encontrado" for an id that is not
// the family's; an invalid input is reported first.
BudgetYearView create_seasonal_item(db::Db& db, const SeasonalInput& input, std::int32_t year,
                                    std::string_view today);
BudgetYearView update_seasonal_item(db::Db& db, const std::string& id, const SeasonalInput& input, std::int32_t year,
                                    std::string_view today);
BudgetYearView delete_seasonal_item(db::Db& db, const std::string& id, std::int32_t year, std::string_view today);

}  // namespace valmora::services::budgets
