#pragma once
// The changes the family makes to its category tree: create, rename and recolour, the two
// expense options, archive, reactivate and delete. Each works on the current family and answers
// the family's whole list (list_category_rows) read after its change. Each throws AppError with
// the first failing rule's message; when it throws, nothing of it was written.
#include <optional>
#include <string>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/categories/categories.h"

namespace valmora::services::categories {

// A new category as typed.
struct NewCategory {
  std::string name;
  CategoryKind kind = CategoryKind::expense;
  std::optional<std::string> parent_id;  // trimmed; absent or blank makes a main category
  std::optional<std::string> color;
};

// The new name and colour of a category (absent or blank colour clears it).
struct CategoryChanges {
  std::string name;
  std::optional<std::string> color;
};

// Both options of an expense category; each call replaces both.
struct CategoryOptions {
  bool budget_rollover = false;
  std::optional<TaxDeduction> tax_deductible;
};

// Checks, in this order: the name ("da categoria"), the colour, the family, the main category
// (check_parent_category), the name in its group; then inserts an active category.
std::vector<Category> create_category(db::Db& db, const NewCategory& input);

// Name and colour only; archived categories may be edited. The category may keep its name or
// change its letter case. NotFound "categoria não encontrada".
std::vector<Category> update_category(db::Db& db, const std::string& id, const CategoryChanges& changes);

// Writes both options at once. Refuses the rollover on an expense subcategory ("a sobra do
// orçamento é da categoria principal: o orçamento é feito por ela") and any option on an
// income category ("sobra no orçamento e dedução no IR são só para categorias de despesa").
std::vector<Category> set_category_options(db::Db& db, const std::string& id, const CategoryOptions& options);

// Archives the category and, for a main category, its active subcategories. Archiving an
// archived category succeeds and changes nothing.
std::vector<Category> archive_category(db::Db& db, const std::string& id);

// Reactivates this category only; a subcategory only while its main category is active
// ("{main} está arquivada; reative-a antes de reativar {sub}").
std::vector<Category> reactivate_category(db::Db& db, const std::string& id);

// Removes a category without subcategories that nothing uses. The caller has passed the owner
// check. Refusals: "esta categoria tem subcategorias; exclua-as antes ou arquive a categoria";
// "esta categoria já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o
// histórico" when an entry, split part, recurring entry, budget, rule or seasonal item uses it.
std::vector<Category> delete_category(db::Db& db, const std::string& id);

}  // namespace valmora::services::categories
