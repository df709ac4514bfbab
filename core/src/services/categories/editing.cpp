/*
 * Applies the family's changes to its category tree. Each operation finds the current family and
 * checks its target with get_category and the shared checks. It then writes and answers
 * list_category_rows read after the write. Name and colour are cleaned before the transaction
 * opens, so bad input fails before any database work. Writes that can clash on a name go through
 * write_named, which turns the unique index's refusal into words.
 */
#include "core/src/services/categories/editing.h"

#include <fmt/format.h>

#include "core/src/db/migrations.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/text.h"

namespace valmora::services::categories {
namespace {

constexpr auto kInsertCategory = R"sql(
INSERT INTO categories (id, family_id, name, kind, parent_id, color) VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql";

constexpr auto kUpdateNameColor = R"sql(
UPDATE categories SET name = ?1, color = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?3 AND family_id = ?4)sql";

constexpr auto kUpdateOptions = R"sql(
UPDATE categories SET budget_rollover = ?1, tax_deductible = ?2,
                      updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?3 AND family_id = ?4)sql";

constexpr auto kArchiveWithSubcategories = R"sql(
UPDATE categories SET active = 0, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE family_id = ?1 AND active = 1 AND (id = ?2 OR parent_id = ?2))sql";

constexpr auto kReactivate = R"sql(
UPDATE categories SET active = 1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?2 AND active = 0)sql";

// Filters by parent only, so archived subcategories also block a delete.
constexpr auto kHasSubcategories = R"sql(SELECT EXISTS (SELECT 1 FROM categories WHERE parent_id = ?1))sql";

constexpr auto kDeleteCategory = R"sql(DELETE FROM categories WHERE id = ?1 AND family_id = ?2)sql";

// Runs a write that the unique name index may refuse, reporting that refusal in words.
template <class... A>
int write_named(db::Db& db, std::string_view sql, const A&... args) {
  // Every AppError is rethrown through map_category_unique_error; errors other than a
  // unique-constraint failure come out as the same error.
  try {
    return db.exec(sql, args...);
  } catch (const AppError& e) {
    throw map_category_unique_error(e);
  }
}

}  // namespace

std::vector<Category> create_category(db::Db& db, const NewCategory& input) {
  const std::string name = text::clean_name(input.name, kCategoryNameLabel);
  const std::optional<std::string> color = check_category_color(input.color);

  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  std::optional<Category> parent;
  // A parent text that is blank after trimming makes a main category, just as an absent one does.
  const std::string parent_id = input.parent_id ? text::trim(*input.parent_id) : std::string();
  if (!parent_id.empty()) parent = check_parent_category(db, family, parent_id, input.kind);
  check_category_name_free(db, family, input.kind, parent ? &*parent : nullptr, name, std::nullopt);

  const std::optional<std::string> stored_parent = parent ? std::optional<std::string>(parent->id) : std::nullopt;
  // The name check has already passed, but the unique index may still refuse the insert;
  // write_named turns that refusal into the group message.
  write_named(db, kInsertCategory, ids::new_uuid_v7(), family, name, kind_text(input.kind), stored_parent, color);
  tx.commit();
  return list_category_rows(db);
}

std::vector<Category> update_category(db::Db& db, const std::string& id, const CategoryChanges& changes) {
  const std::string name = text::clean_name(changes.name, kCategoryNameLabel);
  const std::optional<std::string> color = check_category_color(changes.color);

  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const Category category = get_category(db, family, id);
  std::optional<Category> parent;
  // The group is the category's stored parent, read even when it is archived, because an update
  // never moves a category. Passing the category's own id as skip_id lets "mercado" become
  // "Mercado".
  if (category.parent_id) parent = get_category(db, family, *category.parent_id);
  check_category_name_free(db, family, category.kind, parent ? &*parent : nullptr, name, category.id);

  write_named(db, kUpdateNameColor, name, color, id, family);
  tx.commit();
  return list_category_rows(db);
}

std::vector<Category> set_category_options(db::Db& db, const std::string& id, const CategoryOptions& options) {
  const std::string family = current_family_id(db);
  const Category category = get_category(db, family, id);
  // Rollover belongs only to an expense main category; an expense subcategory may still take a
  // deduction group.
  if (category.kind == CategoryKind::expense && category.parent_id && options.budget_rollover) {
    throw invalid_input("a sobra do orçamento é da categoria principal: o orçamento é feito por ela");
  }
  // Income refuses both options, so an income category accepts only rollover false with no group;
  // that call still succeeds and rewrites updated_at.
  if (category.kind == CategoryKind::income && (options.budget_rollover || options.tax_deductible)) {
    throw invalid_input("sobra no orçamento e dedução no IR são só para categorias de despesa");
  }
  const std::optional<std::string_view> group =
      options.tax_deductible ? std::optional<std::string_view>(tax_deduction_text(*options.tax_deductible))
                             : std::nullopt;
  db.exec(kUpdateOptions, options.budget_rollover, group, id, family);
  return list_category_rows(db);
}

std::vector<Category> archive_category(db::Db& db, const std::string& id) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  (void)get_category(db, family, id);
  // For a subcategory, `parent_id = ?2` matches nothing, so only the subcategory is archived.
  // `active = 1` leaves rows that are already archived, and their updated_at, untouched.
  db.exec(kArchiveWithSubcategories, family, id);
  tx.commit();
  return list_category_rows(db);
}

std::vector<Category> reactivate_category(db::Db& db, const std::string& id) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const Category category = get_category(db, family, id);
  // A main category is reactivated without its subcategories, which stay archived until each one
  // is reactivated.
  if (category.parent_id) {
    const Category parent = get_category(db, family, *category.parent_id);
    if (!parent.active) {
      throw invalid_input(
          fmt::format("{} está arquivada; reative-a antes de reativar {}", parent.name, category.name));
    }
  }
  db.exec(kReactivate, id, family);
  tx.commit();
  return list_category_rows(db);
}

std::vector<Category> delete_category(db::Db& db, const std::string& id) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  (void)get_category(db, family, id);
  if (db.query_int(kHasSubcategories, id).value_or(0) != 0) {
    throw invalid_input("esta categoria tem subcategorias; exclua-as antes ou arquive a categoria");
  }
  try {
    db.exec(kDeleteCategory, id, family);
  } catch (const AppError& e) {
    // A foreign-key failure means another row still references the category; any other error is
    // rethrown as it is.
    if (db::is_foreign_key_error(e)) {
      throw invalid_input(
          "esta categoria já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o histórico");
    }
    throw;
  }
  tx.commit();
  return list_category_rows(db);
}

}  // namespace valmora::services::categories
