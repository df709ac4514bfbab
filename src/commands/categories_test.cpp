// The category commands and the default set driven end to end through the command layer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/services/family/session.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Errors compared as "CODE message", so that a failing check prints both.
std::string invalid(std::string_view message) { return "INVALID_INPUT " + std::string(message); }
std::string missing(std::string_view message) { return "NOT_FOUND " + std::string(message); }
// Runs a command that must fail and joins the error's code and message with one space, the same
// form invalid() and missing() build, so one EXPECT_EQ checks both.
std::string fails(Invoker& app, std::string_view command, json args = json::object()) {
  const ApiError e = app.invoke_error(command, std::move(args));
  return e.code + " " + e.message;
}

// Keeps the answered order, so a test can compare the whole ordering of a list at once.
std::vector<std::string> names_of(const json& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c["name"].get<std::string>());
  return out;
}

// Each test starts with a family set up, since every category command refuses while no family
// exists.
class CategoryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    // Kept for the raw SQL inserts that need a family_id.
    family_id_ = family["id"].get<std::string>();
  }

  // Creates a category and answers its id, found in the answered list.
  std::string create(const std::string& name, const std::string& kind, const std::string& parent = "",
                     const json& color = nullptr) {
    // `color` is always sent, as null by default, so the plain create path passes an explicit null
    // rather than leaving the key out.
    json input = {{"name", name}, {"kind", kind}, {"color", color}};
    // An empty parent string means a main category, so the key is left out.
    if (!parent.empty()) input["parentId"] = parent;
    // create_category answers the whole list, not the new record, so the id is looked up by name,
    // kind and parent.
    const auto list = app_.invoke("create_category", {{"input", input}});
    return find(list, name, kind, parent)["id"].get<std::string>();
  }

  // With an empty parent only main categories (null parentId) match, so a same-named subcategory
  // is never picked by mistake. On no match it records a non-fatal failure and answers a null
  // json.
  static json find(const json& list, const std::string& name, const std::string& kind, const std::string& parent = "") {
    for (const auto& c : list) {
      const bool same_parent = parent.empty() ? c["parentId"].is_null() : c["parentId"] == parent;
      if (c["name"] == name && c["kind"] == kind && same_parent) return c;
    }
    ADD_FAILURE() << "categoria ausente: " << name;
    return json();
  }

  // Reads the list afresh on each call, so it sees changes made by later commands or by direct
  // SQL.
  json by_id(const std::string& id) {
    for (const auto& c : app_.invoke("list_categories")) {
      if (c["id"] == id) return c;
    }
    ADD_FAILURE() << "categoria ausente: " << id;
    return json();
  }

  std::string create_error(const json& input) { return fails(app_, "create_category", {{"input", input}}); }

  // Counts archived categories too: after one create and one archive the count is still 1.
  std::size_t count() { return app_.invoke("list_categories").size(); }

  // Each fixture opens its own migrated temporary database, so no state carries between tests.
  Invoker app_{db::open_migrated_temp_db()};
  std::string family_id_;
};

// The family check comes first: archive answers the missing family even for the unknown id "x",
// instead of reporting that the category was not found.
TEST(CategoryCommandsWithoutFamily, RefuseUntilTheFamilyExists) {
  Invoker app{db::open_migrated_temp_db()};
  const auto no_family = missing("a família ainda não foi criada");
  EXPECT_EQ(fails(app, "list_categories"), no_family);
  EXPECT_EQ(fails(app, "create_default_categories"), no_family);
  EXPECT_EQ(fails(app, "create_category", {{"input", {{"name", "Casa"}, {"kind", "expense"}}}}), no_family);
  EXPECT_EQ(fails(app, "archive_category", {{"id", "x"}}), no_family);
}

TEST_F(CategoryCommands, DefaultSetOnAnEmptyList) {
  const auto list = app_.invoke("create_default_categories");
  // 38 = 34 expense categories plus 4 income categories.
  ASSERT_EQ(list.size(), 38u);
  // Expected order: expenses before incomes, each sorted by name with main categories and
  // subcategories mixed. An accented initial sorts after the plain letters, which puts "Água"
  // last.
  const std::vector<std::string> expense = {
      "Alimentação", "Aluguel", "Aplicativos", "Assinaturas", "Casa", "Combustível", "Compras",
      "Condomínio", "Consultas", "Contas e serviços", "Cursos", "Delivery", "Educação", "Energia",
      "Escola", "Farmácia", "Impostos e taxas", "Internet", "Lazer", "Manutenção",
      "Manutenção do veículo", "Mercado", "Moradia", "Outros", "Passeios", "Plano de saúde",
      "Restaurantes", "Saúde", "Telefone", "Transporte", "Transporte público", "Vestuário",
      "Viagens", "Água"};
  std::vector<std::string> expected = expense;
  for (const auto* income : {"Outros", "Renda extra", "Rendimentos", "Salário"}) expected.push_back(income);
  EXPECT_EQ(names_of(list), expected);
  // Entries 0 to 33 are expenses and 34 to 37 incomes.
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]["kind"], i < 34 ? "expense" : "income") << i;

  // Eight main categories with 24 subcategories; with the two childless mains checked below, that
  // makes 8 + 24 + 2 = 34 expenses.
  const std::map<std::string, std::vector<std::string>> tree = {
      {"Moradia", {"Aluguel", "Condomínio", "Manutenção"}},
      {"Alimentação", {"Mercado", "Restaurantes", "Delivery"}},
      {"Transporte", {"Combustível", "Transporte público", "Aplicativos", "Manutenção do veículo"}},
      {"Saúde", {"Plano de saúde", "Farmácia", "Consultas"}},
      {"Educação", {"Escola", "Cursos"}},
      {"Lazer", {"Passeios", "Viagens"}},
      {"Compras", {"Vestuário", "Casa"}},
      {"Contas e serviços", {"Energia", "Água", "Internet", "Telefone", "Assinaturas"}},
  };
  std::size_t subcategories = 0;
  for (const auto& [main, subs] : tree) {
    // Without a parent, find matches only a top-level category, so this also proves each main is a
    // main.
    const auto main_id = find(list, main, "expense")["id"].get<std::string>();
    for (const auto& sub : subs) {
      // Passing main_id proves the subcategory hangs under that main, not merely that it exists.
      find(list, sub, "expense", main_id);
      ++subcategories;
    }
  }
  EXPECT_EQ(subcategories, 24u);
  // "Outros" exists both as an expense and as an income; the kind argument tells them apart.
  for (const auto& main : {"Impostos e taxas", "Outros"}) find(list, main, "expense");
  // The default set carries no colour, no tax deduction and no rollover, and every entry is
  // active.
  for (const auto& c : list) {
    EXPECT_TRUE(c["color"].is_null());
    EXPECT_TRUE(c["taxDeductible"].is_null());
    EXPECT_EQ(c["budgetRollover"], false);
    EXPECT_EQ(c["active"], true);
  }

  // The second call is refused outright, and the unchanged count of 38 shows that nothing was
  // added.
  EXPECT_EQ(fails(app_, "create_default_categories"),
            invalid("a família já tem categorias; as sugeridas só podem ser criadas numa lista vazia"));
  EXPECT_EQ(count(), 38u);
}

// The emptiness check counts archived categories, so a single archived one blocks the default set.
TEST_F(CategoryCommands, DefaultSetRefusedWhenOnlyArchivedCategoriesExist) {
  const auto id = create("Própria", "expense");
  app_.invoke("archive_category", {{"id", id}});
  EXPECT_EQ(fails(app_, "create_default_categories"),
            invalid("a família já tem categorias; as sugeridas só podem ser criadas numa lista vazia"));
  EXPECT_EQ(count(), 1u);
}

TEST_F(CategoryCommands, AnswerKeysAndColours) {
  // The name is trimmed and inner runs of spaces collapse to one ("  Casa   Nova " becomes "Casa
  // Nova"); the colour is trimmed (" teal " becomes "teal").
  const auto created = app_.invoke(
      "create_category", {{"input", {{"name", "  Casa   Nova "}, {"kind", "expense"}, {"color", " teal "}}}});
  const auto id = find(created, "Casa Nova", "expense")["id"].get<std::string>();
  // Compares the raw answer text: keys come out in alphabetical order, and empty values are
  // written as null rather than left out.
  const auto reply = app_.invoke_text("list_categories", "{}");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, R"([{"active":true,"budgetRollover":false,"color":"teal","id":")" + id +
                            R"(","kind":"expense","name":"Casa Nova","parentId":null,"taxDeductible":null}])");

  // Colours are compared case-sensitively after trimming: "Teal" is refused like the unknown
  // "roxo".
  EXPECT_EQ(create_error({{"name", "Luz"}, {"kind", "expense"}, {"color", "Teal"}}), invalid("cor inválida"));
  EXPECT_EQ(create_error({{"name", "Luz"}, {"kind", "expense"}, {"color", "roxo"}}), invalid("cor inválida"));
  // A colour made only of spaces counts as none and is stored as null.
  EXPECT_TRUE(by_id(create("Luz", "expense", "", "   "))["color"].is_null());

  // A colour outside the palette in the database reaches the interface as null.
  app_.db().exec("UPDATE categories SET color = 'Teal' WHERE id = ?1", id);
  EXPECT_TRUE(by_id(id)["color"].is_null());

  // update_category: absent or null colour clears it.
  app_.invoke("update_category", {{"id", id}, {"changes", {{"name", "Casa Nova"}, {"color", "pink"}}}});
  EXPECT_EQ(by_id(id)["color"], "pink");
  // Each update sends the name as well; leaving `color` out clears it rather than keeping the old
  // value.
  app_.invoke("update_category", {{"id", id}, {"changes", {{"name", "Casa Nova"}}}});
  EXPECT_TRUE(by_id(id)["color"].is_null());
  app_.invoke("update_category", {{"id", id}, {"changes", {{"name", "Casa Nova"}, {"color", "blue"}}}});
  // An explicit null clears the colour the same way.
  app_.invoke("update_category", {{"id", id}, {"changes", {{"name", "Casa Nova"}, {"color", nullptr}}}});
  EXPECT_TRUE(by_id(id)["color"].is_null());
}

TEST_F(CategoryCommands, NameChecks) {
  struct Case {
    json input;
    std::string error;
  };
  // 61 one-byte letters, one past the limit.
  const std::string long_name(61, 'a');
  // A name of blanks counts as empty. An unknown kind and a missing name are refused while the
  // arguments are read, with messages naming the value or the field.
  const Case cases[] = {
      {{{"name", " \t "}, {"kind", "expense"}}, invalid("informe o nome da categoria")},
      {{{"name", long_name}, {"kind", "expense"}}, invalid("o nome da categoria pode ter no máximo 60 caracteres")},
      // The name is checked before the colour.
      {{{"name", ""}, {"kind", "expense"}, {"color", "Teal"}}, invalid("informe o nome da categoria")},
      {{{"name", "Casa"}, {"kind", "other"}},
       invalid("argumentos inválidos: valor desconhecido `other`, esperado `income` ou `expense`")},
      {{{"kind", "expense"}}, invalid("argumentos inválidos: falta o campo `name`")},
  };
  // The printed input identifies which case failed.
  for (const auto& c : cases) EXPECT_EQ(create_error(c.input), c.error) << c.input.dump();
  // Without the `input` object the call is refused before any name check.
  EXPECT_EQ(fails(app_, "create_category", json::object()), invalid("argumentos inválidos: falta o campo `input`"));
  // Sixty accented letters are more than sixty bytes and still pass.
  std::string sixty;
  // 60 × "é" is 120 bytes of UTF-8 but 60 characters, so the limit counts characters and not
  // bytes.
  for (int i = 0; i < 60; ++i) sixty += "é";
  create(sixty, "expense");
  EXPECT_EQ(count(), 1u);
}

TEST_F(CategoryCommands, NamesAreUniqueInTheirGroupIgnoringCase) {
  const auto agua = create("Água", "expense");
  // Uniqueness ignores case, accented capitals included ("ÁGUA" against "Água"); the message names
  // the stored spelling.
  EXPECT_EQ(create_error({{"name", "ÁGUA"}, {"kind", "expense"}}),
            invalid("já existe uma categoria de despesa chamada Água"));
  app_.invoke("archive_category", {{"id", agua}});
  // An archived duplicate still blocks the name, and the message points to reactivating it.
  EXPECT_EQ(create_error({{"name", "água"}, {"kind", "expense"}}),
            invalid("já existe uma categoria de despesa chamada Água (arquivada); reative-a em vez de criar outra"));
  // No accent folding: "Agua" is another name.
  create("Agua", "expense");
  // Same name in another group: as income, as a subcategory, under two main categories.
  create("Água", "income");
  // The income group has its own uniqueness, so a second income "Água" in another case is refused.
  EXPECT_EQ(create_error({{"name", "água"}, {"kind", "income"}}),
            invalid("já existe uma categoria de receita chamada Água"));
  const auto casa = create("Casa", "expense");
  const auto sitio = create("Sítio", "expense");
  const auto luz = create("Luz", "expense", casa);
  // Subcategories are unique per main category only: "Luz" under both Casa and Sítio passes.
  create("Luz", "expense", sitio);
  // A subcategory may share its main category's name.
  create("Casa", "expense", casa);
  // The duplicate check under one parent ignores case too, and the message names the parent.
  EXPECT_EQ(create_error({{"name", "LUZ"}, {"kind", "expense"}, {"parentId", casa}}),
            invalid("Casa já tem uma subcategoria chamada Luz"));

  // Renaming: its own name in another case passes; an archived sibling's name is refused.
  app_.invoke("update_category", {{"id", luz}, {"changes", {{"name", "LUZ"}}}});
  // The uniqueness check skips the category being renamed, so a change of case alone passes.
  EXPECT_EQ(by_id(luz)["name"], "LUZ");
  const auto gas = create("Gás", "expense", casa);
  app_.invoke("archive_category", {{"id", gas}});
  // Renaming onto an archived sibling's name is refused with the same hint as creating it.
  EXPECT_EQ(fails(app_, "update_category", {{"id", luz}, {"changes", {{"name", "gÁs"}}}}),
            invalid("Casa já tem uma subcategoria chamada Gás (arquivada); reative-a em vez de criar outra"));
  EXPECT_EQ(fails(app_, "update_category", {{"id", "nada"}, {"changes", {{"name", "X"}}}}),
            missing("categoria não encontrada"));
}

TEST_F(CategoryCommands, ListOrder) {
  create("Água", "income");
  create("banco", "expense");
  create("Viagem", "expense");
  create("Água", "expense");
  create("Aluguel", "expense");
  // Expenses come first, sorted by name ignoring case ("banco" lands between "Aluguel" and
  // "Viagem"), with "Água" after "Viagem". The income "Água" comes last.
  EXPECT_EQ(names_of(app_.invoke("list_categories")),
            (std::vector<std::string>{"Aluguel", "banco", "Viagem", "Água", "Água"}));
  EXPECT_EQ(app_.invoke("list_categories").back()["kind"], "income");
}

TEST_F(CategoryCommands, MainCategoryChecks) {
  const auto moradia = create("Moradia", "expense");
  const auto aluguel = create("Aluguel", "expense", moradia);
  const auto salario = create("Salário", "income");

  // A subcategory must share its parent's kind; the message names the parent and its kind.
  EXPECT_EQ(create_error({{"name", "Bônus"}, {"kind", "income"}, {"parentId", moradia}}),
            invalid("a subcategoria precisa ser do mesmo tipo de Moradia (despesa)"));
  // Subcategories have a single level, so a subcategory cannot be a parent.
  EXPECT_EQ(create_error({{"name", "Luz"}, {"kind", "expense"}, {"parentId", aluguel}}),
            invalid("Aluguel já é uma subcategoria; as subcategorias têm um nível só"));
  // An unknown parent is NOT_FOUND with a message of its own, unlike an unknown category id.
  EXPECT_EQ(create_error({{"name", "Luz"}, {"kind", "expense"}, {"parentId", "nada"}}),
            missing("categoria principal não encontrada"));
  // The main category's id is trimmed; a blank one makes a main category.
  create("Condomínio", "expense", "");
  // Surrounding spaces in the parent id are trimmed, so it still matches moradia.
  const auto list = app_.invoke("create_category",
                                {{"input", {{"name", "Luz"}, {"kind", "expense"}, {"parentId", " " + moradia + " "}}}});
  find(list, "Luz", "expense", moradia);
  // A parentId of only spaces trims to empty and makes a main category, as the next check shows.
  app_.invoke("create_category", {{"input", {{"name", "Extra"}, {"kind", "expense"}, {"parentId", "   "}}}});
  EXPECT_TRUE(find(app_.invoke("list_categories"), "Extra", "expense")["parentId"].is_null());

  // Archived: the kind is reported first; then the archive itself.
  app_.invoke("archive_category", {{"id", salario}});
  // The parent is archived, yet the kind mismatch is what gets reported: the kind is checked
  // before the archive.
  EXPECT_EQ(create_error({{"name", "Luz"}, {"kind", "expense"}, {"parentId", salario}}),
            invalid("a subcategoria precisa ser do mesmo tipo de Salário (receita)"));
  // With the kind matching, the archived parent is refused.
  EXPECT_EQ(create_error({{"name", "Bônus"}, {"kind", "income"}, {"parentId", salario}}),
            invalid("Salário está arquivada; reative-a antes"));

  // Another family's category is not found.
  app_.db().exec("INSERT INTO families (id, name, created_at) VALUES ('f2', 'Outra', '2999-01-01T00:00:00.000Z')");
  // Another family's category, inserted directly, for the checks below.
  app_.db().exec("INSERT INTO categories (id, family_id, name, kind) VALUES ('c2', 'f2', 'Alheia', 'expense')");
  // Parent lookups see only the current family's categories.
  EXPECT_EQ(create_error({{"name", "Luz"}, {"kind", "expense"}, {"parentId", "c2"}}),
            missing("categoria principal não encontrada"));
  // Archiving is scoped to the family in the same way.
  EXPECT_EQ(fails(app_, "archive_category", {{"id", "c2"}}), missing("categoria não encontrada"));
}

TEST_F(CategoryCommands, ArchiveAndReactivate) {
  const auto moradia = create("Moradia", "expense");
  const auto aluguel = create("Aluguel", "expense", moradia);
  const auto luz = create("Luz", "expense", moradia);
  const auto outros = create("Outros", "expense");

  // Archiving a main category also archives its subcategories; categories outside it stay active.
  const auto archived = app_.invoke("archive_category", {{"id", moradia}});
  for (const auto& id : {moradia, aluguel, luz}) EXPECT_EQ(by_id(id)["active"], false) << id;
  EXPECT_EQ(by_id(outros)["active"], true);
  // Archiving twice is accepted and answers the same list.
  EXPECT_EQ(app_.invoke("archive_category", {{"id", moradia}}), archived);

  // A subcategory cannot come back while its main category is archived.
  EXPECT_EQ(fails(app_, "reactivate_category", {{"id", aluguel}}),
            invalid("Moradia está arquivada; reative-a antes de reativar Aluguel"));
  // Reactivating a main category brings back only itself: its subcategories stay archived until
  // reactivated one by one.
  const auto reactivated = app_.invoke("reactivate_category", {{"id", moradia}});
  EXPECT_EQ(by_id(moradia)["active"], true);
  EXPECT_EQ(by_id(aluguel)["active"], false);
  // Reactivating twice is accepted and gives the same answer.
  EXPECT_EQ(app_.invoke("reactivate_category", {{"id", moradia}}), reactivated);
  app_.invoke("reactivate_category", {{"id", aluguel}});
  EXPECT_EQ(by_id(aluguel)["active"], true);
  EXPECT_EQ(by_id(luz)["active"], false);

  // Archiving a subcategory leaves its main category alone.
  app_.invoke("archive_category", {{"id", aluguel}});
  // Archiving a subcategory never touches its main category.
  EXPECT_EQ(by_id(moradia)["active"], true);
  EXPECT_EQ(fails(app_, "reactivate_category", {{"id", "nada"}}), missing("categoria não encontrada"));
}

TEST_F(CategoryCommands, Options) {
  const auto moradia = create("Moradia", "expense");
  const auto aluguel = create("Aluguel", "expense", moradia);
  const auto salario = create("Salário", "income");
  auto set = [&](const std::string& id, const json& options) {
    return app_.invoke("set_category_options", {{"id", id}, {"options", options}});
  };
  auto set_error = [&](const std::string& id, const json& options) {
    return fails(app_, "set_category_options", {{"id", id}, {"options", options}});
  };
  // Both options are refused on an income category.
  const auto expense_only = invalid("sobra no orçamento e dedução no IR são só para categorias de despesa");
  // Rollover is refused on a subcategory, because budgets are set on main categories.
  const auto rollover_on_main =
      invalid("a sobra do orçamento é da categoria principal: o orçamento é feito por ela");

  set(salario, json::object());
  // Empty options on an income category pass, since no expense-only option is set.
  EXPECT_EQ(by_id(salario)["budgetRollover"], false);
  EXPECT_TRUE(by_id(salario)["taxDeductible"].is_null());
  EXPECT_EQ(set_error(salario, {{"taxDeductible", "health"}}), expense_only);
  EXPECT_EQ(set_error(salario, {{"budgetRollover", true}}), expense_only);

  set(aluguel, {{"taxDeductible", "education"}});
  EXPECT_EQ(by_id(aluguel)["taxDeductible"], "education");
  // Even a subcategory may carry a deduction; the refused rollover leaves the stored deduction as
  // it was.
  EXPECT_EQ(set_error(aluguel, {{"budgetRollover", true}}), rollover_on_main);
  EXPECT_EQ(by_id(aluguel)["taxDeductible"], "education");

  set(moradia, {{"budgetRollover", true}, {"taxDeductible", "health"}});
  EXPECT_EQ(by_id(moradia)["budgetRollover"], true);
  EXPECT_EQ(by_id(moradia)["taxDeductible"], "health");
  // Both options are replaced each time: a key left out clears its option.
  set(moradia, {{"taxDeductible", "education"}});
  // budgetRollover has a default, so leaving its key out resets it to false.
  EXPECT_EQ(by_id(moradia)["budgetRollover"], false);
  EXPECT_EQ(by_id(moradia)["taxDeductible"], "education");

  // Archived categories take options too.
  app_.invoke("archive_category", {{"id", moradia}});
  set(moradia, {{"budgetRollover", true}});
  // Options are set without any active check, so an archived category takes them.
  EXPECT_EQ(by_id(moradia)["budgetRollover"], true);

  EXPECT_EQ(set_error(moradia, {{"taxDeductible", "dental"}}),
            invalid("argumentos inválidos: valor desconhecido `dental`, esperado `health` ou `education`"));
  // An explicit null is not the default: only a missing key falls back to false.
  EXPECT_EQ(set_error(moradia, {{"budgetRollover", nullptr}}),
            invalid("argumentos inválidos: tipo inválido: nulo, esperado booleano"));
  EXPECT_EQ(set_error("nada", json::object()), missing("categoria não encontrada"));
}

TEST_F(CategoryCommands, Delete) {
  const auto moradia = create("Moradia", "expense");
  const auto aluguel = create("Aluguel", "expense", moradia);
  const auto usada = create("Usada", "expense");
  const auto livre = create("Livre", "income");

  app_.invoke("archive_category", {{"id", aluguel}});
  // An archived subcategory still blocks deleting its main category.
  EXPECT_EQ(fails(app_, "delete_category", {{"id", moradia}}),
            invalid("esta categoria tem subcategorias; exclua-as antes ou arquive a categoria"));

  // A cancelled entry keeps its category, which therefore stays.
  app_.db().exec(
      "INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
      "VALUES ('a1', ?1, 'Conta', 'checking', '2025-01-01')",
      family_id_);
  // A cancelled transaction still counts as use.
  app_.db().exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id, status) "
      "VALUES ('t1', ?1, 'expense', 'Compra', 100, '2025-02-01', 'a1', ?2, 'cancelled')",
      family_id_, usada);
  // A category that has been used is never deleted; archiving keeps its history.
  EXPECT_EQ(fails(app_, "delete_category", {{"id", usada}}),
            invalid("esta categoria já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o "
                    "histórico"));
  EXPECT_EQ(fails(app_, "delete_category", {{"id", "nada"}}), missing("categoria não encontrada"));

  // delete answers the remaining list in list order.
  const auto list = app_.invoke("delete_category", {{"id", livre}});
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"Aluguel", "Moradia", "Usada"}));
  app_.invoke("delete_category", {{"id", aluguel}});
  // Once its subcategory is gone, the main category can be deleted, leaving only "Usada".
  app_.invoke("delete_category", {{"id", moradia}});
  EXPECT_EQ(count(), 1u);
}

TEST_F(CategoryCommands, DeleteIsForTheOwnerOnly) {
  const auto id = create("Moradia", "expense");
  const auto family = app_.invoke("add_family_member", {{"name", "Bia"}});
  // The new member is the last one in the answered list; the session switches to that member.
  services::family::set_session_user(app_.db(), family["members"].back()["userId"].get<std::string>());
  const auto owner_only = invalid("só o dono da família pode fazer isso");
  // The owner check runs before the lookup, so even an unknown id gets the owner refusal rather
  // than NOT_FOUND.
  EXPECT_EQ(fails(app_, "delete_category", {{"id", "nada"}}), owner_only);
  EXPECT_EQ(fails(app_, "delete_category", {{"id", id}}), owner_only);
  // Everything else is open to every member.
  app_.invoke("archive_category", {{"id", id}});
  // The member's archive went through, and the category was not deleted.
  EXPECT_EQ(count(), 1u);
}

}  // namespace
}  // namespace valmora::commands
