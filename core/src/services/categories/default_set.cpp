/*
 * Writes the suggested category tree into a family that has no categories.
 * create_default_categories first checks that the family is empty. insert_set then walks each set
 * and inserts every main category before its subcategories, so their parent_id can name the id
 * just generated. Expense rows go first and income rows second, all in one transaction, and the
 * answer is read with list_category_rows after the commit.
 */
#include "core/src/services/categories/default_set.h"

#include <optional>
#include <string>

#include "core/src/ids/uuid.h"
#include "core/src/services/common/family_scope.h"

namespace valmora::services::categories {
namespace {

constexpr std::string_view kMoradia[] = {"Aluguel", "Condomínio", "Manutenção"};
constexpr std::string_view kAlimentacao[] = {"Mercado", "Restaurantes", "Delivery"};
constexpr std::string_view kTransporte[] = {"Combustível", "Transporte público", "Aplicativos",
                                            "Manutenção do veículo"};
constexpr std::string_view kSaude[] = {"Plano de saúde", "Farmácia", "Consultas"};
constexpr std::string_view kEducacao[] = {"Escola", "Cursos"};
constexpr std::string_view kLazer[] = {"Passeios", "Viagens"};
constexpr std::string_view kCompras[] = {"Vestuário", "Casa"};
constexpr std::string_view kContas[] = {"Energia", "Água", "Internet", "Telefone", "Assinaturas"};

// Ten main categories with 3+3+4+3+2+2+2+5 = 24 subcategories, plus four income main categories,
// give 38 rows.
constexpr DefaultCategory kExpense[] = {
    {"Moradia", kMoradia},
    {"Alimentação", kAlimentacao},
    {"Transporte", kTransporte},
    {"Saúde", kSaude},
    {"Educação", kEducacao},
    {"Lazer", kLazer},
    {"Compras", kCompras},
    {"Contas e serviços", kContas},
    {"Impostos e taxas", {}},
    {"Outros", {}},
};

constexpr DefaultCategory kIncome[] = {
    {"Salário", {}},
    {"Renda extra", {}},
    {"Rendimentos", {}},
    {"Outros", {}},
};

constexpr auto kHasAnyCategory = R"sql(SELECT EXISTS (SELECT 1 FROM categories WHERE family_id = ?1))sql";

constexpr auto kInsertCategory = R"sql(
INSERT INTO categories (id, family_id, name, kind, parent_id) VALUES (?1, ?2, ?3, ?4, ?5))sql";

// One prepared statement serves every row; resetting it after each run lets it be bound again.
// Subcategories take the set's kind, which matches the rule check_parent_category applies to typed
// subcategories.
void insert_set(db::Db& db, const std::string& family, std::span<const DefaultCategory> set, CategoryKind kind) {
  db::Stmt insert(db, kInsertCategory);
  auto write = [&](std::string_view name, const std::optional<std::string>& parent) {
    std::string id = ids::new_uuid_v7();
    insert.bind_all(id, family, name, kind_text(kind), parent);
    insert.run();
    insert.reset();
    return id;
  };
  for (const auto& main : set) {
    const std::optional<std::string> main_id = write(main.name, std::nullopt);
    for (const auto sub : main.subcategories) write(sub, main_id);
  }
}

}  // namespace

std::span<const DefaultCategory> default_expense_categories() { return kExpense; }
std::span<const DefaultCategory> default_income_categories() { return kIncome; }

std::vector<Category> create_default_categories(db::Db& db) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // A NULL result counts as no category. Archived rows do count, so a list holding only archived
  // categories is refused.
  if (db.query_int(kHasAnyCategory, family).value_or(0) != 0) {
    throw invalid_input("a família já tem categorias; as sugeridas só podem ser criadas numa lista vazia");
  }
  insert_set(db, family, kExpense, CategoryKind::expense);
  insert_set(db, family, kIncome, CategoryKind::income);
  tx.commit();
  return list_category_rows(db);
}

}  // namespace valmora::services::categories
