#pragma once
// The suggested categories for a Brazilian household: ten main expense categories (eight of
// them with subcategories) and four income categories, 38 rows in all, without colours or
// options. They are written only into an empty list, so they never mix with the family's own.
#include <span>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/categories/categories.h"

namespace valmora::services::categories {

// One main category of the set with its subcategories, in insertion order.
struct DefaultCategory {
  std::string_view name;
  std::span<const std::string_view> subcategories;
};

// The expense set, then the income set, in insertion order.
[[nodiscard]] std::span<const DefaultCategory> default_expense_categories();
[[nodiscard]] std::span<const DefaultCategory> default_income_categories();

// Writes the whole set in one transaction and answers list_category_rows. Refused with
// AppError{InvalidInput} "a família já tem categorias; as sugeridas só podem ser criadas numa
// lista vazia" when the family has any category, archived ones included; nothing is written then.
std::vector<Category> create_default_categories(db::Db& db);

}  // namespace valmora::services::categories
