/*
 * Checks and writes the family's seasonal items. Each change first resolves the current family.
 * Then validate_seasonal_input cleans the description and runs check_budget_category before the
 * range checks, and one statement filtered by family id writes the row. The function answers with
 * build_budget_year. Because the write comes before the view, a view that throws leaves the change
 * in place.
 */
#include "core/src/services/budgets/seasonal_items.h"

#include <fmt/format.h>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/budgets/month_view.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::budgets {
namespace {

// Filtering by family as well as by id makes another family's category look absent.
constexpr auto kReadCategory = R"sql(
SELECT name, kind, parent_id, active FROM categories WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kInsertItem = R"sql(
INSERT INTO seasonal_items (id, family_id, description, category_id, amount, month, start_year, end_year)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))sql";

// The family filter makes an id of another family change no row, which the caller reports as not
// found.
constexpr auto kUpdateItem = R"sql(
UPDATE seasonal_items SET description = ?1, category_id = ?2, amount = ?3, month = ?4, start_year = ?5, end_year = ?6,
  updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?7 AND family_id = ?8)sql";

constexpr auto kDeleteItem = R"sql(DELETE FROM seasonal_items WHERE id = ?1 AND family_id = ?2)sql";

constexpr std::string_view kItemNotFound = "gasto sazonal não encontrado";

// Widens a present last year to int64, like the other integer values bound, and keeps none as
// none.
std::optional<std::int64_t> end_year_value(const SeasonalInput& input) {
  if (!input.end_year) return std::nullopt;
  return static_cast<std::int64_t>(*input.end_year);
}

}  // namespace

BudgetCategory check_budget_category(db::Db& db, const std::string& family_id, const std::string& category_id) {
  struct Stored {
    std::string name;
    std::string kind;
    bool has_parent;
    bool active;
  };
  const auto category = db.query_one(
      kReadCategory,
      [](const db::Row& row) { return Stored{row.text(0), row.text(1), !row.is_null(2), row.int64(3) == 1}; },
      category_id, family_id);
  // The order of the checks fixes which message wins: absence first, then a kind other than
  // expense, then a subcategory. An archived category is reported in the result and never refused.
  if (!category) throw not_found("categoria não encontrada");
  if (category->kind != "expense") throw invalid_input(fmt::format("{} não é uma categoria de despesa", category->name));
  if (category->has_parent) {
    throw invalid_input(fmt::format("{} é uma subcategoria; o orçamento é da categoria principal", category->name));
  }
  return BudgetCategory{category->name, category->active};
}

std::string validate_seasonal_input(db::Db& db, const std::string& family_id, const SeasonalInput& input) {
  // The description is checked first, so a blank name is reported even when every other field is
  // also wrong.
  std::string description = text::clean_name(input.description, "do gasto sazonal");
  (void)check_budget_category(db, family_id, input.category_id);
  // Zero, negatives and anything above R$ 1 bilhão all share one message.
  if (input.amount < 1 || input.amount > kMaxBudgetAmount) throw invalid_input("o valor deve ser maior que zero");
  if (input.month < 1 || input.month > 12) throw invalid_input("o mês deve estar entre 1 e 12");
  if (!is_budget_year(input.start_year)) throw invalid_input(kInvalidMonthMessage);
  if (input.end_year) {
    if (!is_budget_year(*input.end_year)) throw invalid_input(kInvalidMonthMessage);
    if (*input.end_year < input.start_year) throw invalid_input("o último ano não pode ser antes do primeiro");
  }
  return description;
}

BudgetYearView create_seasonal_item(db::Db& db, const SeasonalInput& input, std::int32_t year,
                                    std::string_view today) {
  const std::string family = current_family_id(db);
  const std::string description = validate_seasonal_input(db, family, input);
  db.exec(kInsertItem, ids::new_id(), family, description, input.category_id, input.amount,
          static_cast<std::int64_t>(input.month), static_cast<std::int64_t>(input.start_year), end_year_value(input));
  return build_budget_year(db, year, today);
}

BudgetYearView update_seasonal_item(db::Db& db, const std::string& id, const SeasonalInput& input, std::int32_t year,
                                    std::string_view today) {
  const std::string family = current_family_id(db);
  const std::string description = validate_seasonal_input(db, family, input);
  const int changed =
      db.exec(kUpdateItem, description, input.category_id, input.amount, static_cast<std::int64_t>(input.month),
              static_cast<std::int64_t>(input.start_year), end_year_value(input), id, family);
  // Validation has already run, so an invalid input to an unknown id reports the input, not the
  // missing item.
  if (changed == 0) throw not_found(kItemNotFound);
  return build_budget_year(db, year, today);
}

BudgetYearView delete_seasonal_item(db::Db& db, const std::string& id, std::int32_t year, std::string_view today) {
  const std::string family = current_family_id(db);
  // Zero rows deleted means the id is absent or belongs to another family.
  if (db.exec(kDeleteItem, id, family) == 0) throw not_found(kItemNotFound);
  return build_budget_year(db, year, today);
}

}  // namespace valmora::services::budgets
