// The rule and suggestion commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Errors compared as "CODE message", so that a failing check prints both.
std::string invalid(std::string_view message) { return "INVALID_INPUT " + std::string(message); }
// Drives the rule and suggestion commands through an Invoker over a fresh migrated temporary
// database, checking replies and errors as JSON. The fixture creates a family, four categories and
// two accounts, then builds rules through create_rule and ledger entries by direct INSERTs into
// transactions, with dates computed by SQLite relative to today. fails flattens an error into
// "CODE message" text so it compares against invalid or missing in one check. The tests cover
// pattern cleaning and duplicates, input checks, update and delete, suggestions from rules and
// from history, the missing-family case, pattern suggestion and the recategorization count.
std::string missing(std::string_view message) { return "NOT_FOUND " + std::string(message); }
// The default args is an empty JSON object, so a command that takes no arguments is called with
// its name alone.
std::string fails(Invoker& app, std::string_view command, json args = json::object()) {
  const ApiError e = app.invoke_error(command, std::move(args));
  return e.code + " " + e.message;
}

// Builds "kind:pattern" per rule in list order, e.g. {"kind":"income","pattern":"uber trip"} gives
// "income:uber trip", so one comparison checks both order and content.
std::vector<std::string> patterns_of(const json& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r["kind"].get<std::string>() + ":" + r["pattern"].get<std::string>());
  return out;
}

class RuleCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The family must exist first: the no-family test shows list_rules and suggest_category
    // answering NOT_FOUND until setup_family has run.
    family_id_ = app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}})["id"].get<std::string>();
    transporte_ = category("Transporte", "expense");
    mercado_ = category("Mercado", "expense");
    padaria_ = category("Padaria", "expense");
    salario_ = category("Salário", "income");
    // Every entry written by entry uses a1; a2 only serves as the destination of the transfer in
    // SuggestFromHistory. ?1 is bound once and used in both rows.
    app_.db().exec(
        "INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
        "VALUES ('a1', ?1, 'Conta', 'checking', '2000-01-01'), ('a2', ?1, 'Poupança', 'savings', '2000-01-01')",
        family_id_);
  }

  // create_category answers the whole list, so the new id is found by matching name and kind; an
  // empty id comes back when nothing matches.
  std::string category(const std::string& name, const std::string& kind) {
    const auto list = app_.invoke("create_category", {{"input", {{"name", name}, {"kind", kind}}}});
    for (const auto& c : list) {
      if (c["name"] == name && c["kind"] == kind) return c["id"].get<std::string>();
    }
    return {};
  }

  json rule(const std::string& pattern, const std::string& kind, const std::string& category_id) {
    return {{"pattern", pattern}, {"kind", kind}, {"categoryId", category_id}};
  }

  json create_rule(const std::string& pattern, const std::string& kind, const std::string& category_id) {
    return app_.invoke("create_rule", {{"input", rule(pattern, kind, category_id)}});
  }

  // Compares the stored pattern exactly, so callers must pass it as cleaned; a miss records a
  // failure without stopping the test.
  std::string rule_id(const std::string& pattern) {
    for (const auto& r : app_.invoke("list_rules")) {
      if (r["pattern"] == pattern) return r["id"].get<std::string>();
    }
    ADD_FAILURE() << "regra ausente: " << pattern;
    return {};
  }

  // An entry written straight into the ledger's table.
  void entry(const std::string& description, const std::optional<std::string>& category_id, const std::string& date,
             const std::string& type = "expense", const std::string& status = "confirmed") {
    // Ids t1, t2, … follow the order of calls, which RecategorizationCount relies on when it
    // updates t1 to t3 by id.
    const std::string id = "t" + std::to_string(++entries_);
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id, status) "
        "VALUES (?1, ?2, ?3, ?4, 1000, ?5, 'a1', ?6, ?7)",
        id, family_id_, type, description, date, category_id, status);
  }

  // SQLite applies the modifiers in order to today's local date, e.g. months_ago(12, -1) passes
  // "-12 months" then "-1 days", the day just before the twelve-month window.
  std::string months_ago(int months, int days = 0) {
    return *app_.db().query_one(
        "SELECT date('now', 'localtime', ?1, ?2)", [](const db::Row& r) { return r.text(0); },
        "-" + std::to_string(months) + " months", std::to_string(days) + " days");
  }

  json suggest(const std::string& description, bool income = false) {
    return app_.invoke("suggest_category", {{"description", description}, {"income", income}});
  }

  // Each test gets its own migrated temporary database, so no rule or entry carries over between
  // tests.
  Invoker app_{db::open_migrated_temp_db()};
  std::string family_id_, transporte_, mercado_, padaria_, salario_;
  int entries_ = 0;
};

TEST_F(RuleCommands, CreateCleansAndRefusesDuplicates) {
  // Blanks around and inside the pattern and around the category id are cleaned: the stored
  // pattern keeps its case but collapses inner runs to one space.
  const auto list = create_rule("  UBER   Trip ", "expense", " " + transporte_ + "\t");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["pattern"], "UBER Trip");
  EXPECT_EQ(list[0]["kind"], "expense");
  EXPECT_EQ(list[0]["categoryId"], transporte_);
  EXPECT_EQ(list[0]["categoryName"], "Transporte");
  EXPECT_EQ(list[0]["categoryActive"], true);
  // invoke_text gives the raw reply, so this pins the exact serialisation, with keys in
  // alphabetical order.
  const auto reply = app_.invoke_text("list_rules", "{}");
  EXPECT_EQ(reply.json, R"([{"categoryActive":true,"categoryId":")" + transporte_ +
                            R"(","categoryName":"Transporte","id":")" + list[0]["id"].get<std::string>() +
                            R"(","kind":"expense","pattern":"UBER Trip"}])");

  // Case, accents and inner blanks do not make another pattern; the stored one is quoted.
  for (const auto* typed : {"uber trip", "úber trip", "UBER    TRIP"}) {
    EXPECT_EQ(fails(app_, "create_rule", {{"input", rule(typed, "expense", mercado_)}}),
              invalid("já existe uma regra para \"UBER Trip\""))
        << typed;
  }
  // The same pattern for income is another rule; income rules are listed first.
  create_rule("uber trip", "income", salario_);
  create_rule("aluguel", "expense", mercado_);
  create_rule("Bolsa", "expense", mercado_);
  // Among expense rules the order is aluguel, Bolsa, UBER Trip: by pattern ignoring case, not by
  // creation.
  EXPECT_EQ(patterns_of(app_.invoke("list_rules")),
            (std::vector<std::string>{"income:uber trip", "expense:aluguel", "expense:Bolsa", "expense:UBER Trip"}));
}

TEST_F(RuleCommands, InputChecks) {
  // Sixty two-byte characters: the limit counts characters, since these 60 pass below while one
  // more letter is refused.
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ã";
  struct Case {
    json input;
    std::string error;
  };
  const Case cases[] = {
      {rule(" \t ", "expense", ""), invalid("informe o trecho da descrição")},
      {rule(sixty + "a", "expense", transporte_), invalid("o trecho pode ter no máximo 60 caracteres")},
      {rule("posto", "expense", "  "), invalid("escolha a categoria")},
      {rule("posto", "expense", "nada"), missing("categoria não encontrada")},
      {rule("posto", "expense", salario_), invalid("Salário não é uma categoria de despesa")},
      {rule("posto", "income", transporte_), invalid("Transporte não é uma categoria de receita")},
      {rule("posto", "other", transporte_),
       invalid("argumentos inválidos: valor desconhecido `other`, esperado `income` ou `expense`")},
      {{{"pattern", "posto"}, {"kind", "expense"}}, invalid("argumentos inválidos: falta o campo `categoryId`")},
  };
  // Each case's dump is printed on failure so the offending input shows.
  for (const auto& c : cases) EXPECT_EQ(fails(app_, "create_rule", {{"input", c.input}}), c.error) << c.input.dump();
  EXPECT_EQ(create_rule(sixty, "expense", transporte_).size(), 1u);

  // Archiving makes Mercado inactive, and a new rule may not point at an inactive category.
  app_.invoke("archive_category", {{"id", mercado_}});
  EXPECT_EQ(fails(app_, "create_rule", {{"input", rule("feira", "expense", mercado_)}}),
            invalid("a categoria Mercado está inativa"));
}

TEST_F(RuleCommands, UpdateAndDelete) {
  create_rule("Posto", "expense", transporte_);
  create_rule("Feira", "expense", mercado_);
  const auto posto = rule_id("Posto");

  // A missing rule is reported before the input is looked at.
  EXPECT_EQ(fails(app_, "update_rule", {{"id", "nada"}, {"input", rule("", "expense", "")}}),
            missing("regra não encontrada"));
  // Case is folded in the duplicate check on update too: "feira" collides with the stored "Feira".
  EXPECT_EQ(fails(app_, "update_rule", {{"id", posto}, {"input", rule("feira", "expense", transporte_)}}),
            invalid("já existe uma regra para \"Feira\""));
  // Its own pattern in another case is no duplicate.
  auto list = app_.invoke("update_rule", {{"id", posto}, {"input", rule("POSTO  shell", "expense", padaria_)}});
  // Index 1 because the list sorts by pattern ignoring case: "Feira" comes before "POSTO shell".
  EXPECT_EQ(list[1]["pattern"], "POSTO shell");
  EXPECT_EQ(list[1]["categoryName"], "Padaria");
  // A change of case alone on the rule's own pattern is accepted and stored as typed.
  list = app_.invoke("update_rule", {{"id", posto}, {"input", rule("posto shell", "expense", padaria_)}});
  EXPECT_EQ(list[1]["pattern"], "posto shell");

  // A rule outlives the archiving of its category and may keep it; another archived one is refused.
  app_.invoke("archive_category", {{"id", padaria_}});
  app_.invoke("archive_category", {{"id", mercado_}});
  // list[1] is still the posto shell rule, now reporting its archived Padaria as inactive.
  EXPECT_EQ(app_.invoke("list_rules")[1]["categoryActive"], false);
  // Keeping its current archived category is accepted; switching to another archived one is
  // refused, as the next check shows.
  app_.invoke("update_rule", {{"id", posto}, {"input", rule("Posto", "expense", padaria_)}});
  EXPECT_EQ(fails(app_, "update_rule", {{"id", posto}, {"input", rule("Posto", "expense", mercado_)}}),
            invalid("a categoria Mercado está inativa"));

  // A category named by a rule is in use.
  EXPECT_EQ(fails(app_, "delete_category", {{"id", padaria_}}),
            invalid("esta categoria já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o "
                    "histórico"));

  // Deleting answers the remaining list, here only Feira; deleting the same id again is NOT_FOUND.
  EXPECT_EQ(app_.invoke("delete_rule", {{"id", posto}}).size(), 1u);
  EXPECT_EQ(fails(app_, "delete_rule", {{"id", posto}}), missing("regra não encontrada"));
}

TEST_F(RuleCommands, SuggestFromRules) {
  create_rule("uber", "expense", mercado_);
  create_rule("UBER TRIP", "expense", transporte_);
  // Both "uber" and "UBER TRIP" match; the longer pattern wins, while "UBER EATS" only matches
  // "uber".
  EXPECT_EQ(suggest("Uber Trip 123"),
            (json{{"categoryId", transporte_}, {"name", "Transporte"}, {"source", "rule"}}));
  EXPECT_EQ(suggest("UBER EATS")["categoryId"], mercado_);
  // Accents and case are folded on both sides; a pattern matches inside a word.
  create_rule("CAFÉ", "expense", padaria_);
  EXPECT_EQ(suggest("cafe da manha")["categoryId"], padaria_);
  create_rule("pad", "expense", padaria_);
  EXPECT_EQ(suggest("PADARIA REAL")["categoryId"], padaria_);
  // Equal lengths: the rule listed first wins ("mar" before "MER" under NOCASE).
  create_rule("MER", "expense", mercado_);
  create_rule("mar", "expense", transporte_);
  // MER and mar both match with length 3; list order puts "mar" first, so Transporte is chosen.
  EXPECT_EQ(suggest("mer mar")["categoryId"], transporte_);

  // Blank descriptions answer null; so does a description nothing matches.
  EXPECT_TRUE(suggest("   ").is_null());
  EXPECT_TRUE(suggest("xyz").is_null());

  // An income rule does not apply to an expense, nor an expense rule to an income.
  create_rule("salario", "income", salario_);
  EXPECT_TRUE(suggest("SALARIO JULHO").is_null());
  EXPECT_EQ(suggest("SALARIO JULHO", true)["categoryId"], salario_);
  EXPECT_TRUE(suggest("uber", true).is_null());

  // An archived rule category falls through to the history.
  entry("UBER TRIP 555", padaria_, months_ago(1));
  app_.invoke("archive_category", {{"id", transporte_}});
  // With Transporte archived its UBER TRIP rule is skipped and the shorter uber rule answers
  // Mercado, still from a rule.
  EXPECT_EQ(suggest("Uber Trip 123"), (json{{"categoryId", mercado_}, {"name", "Mercado"}, {"source", "rule"}}));
  app_.db().exec("DELETE FROM category_rules WHERE pattern = 'uber'");
  // With the uber rule deleted directly in the table, only the single history entry remains and
  // answers Padaria.
  EXPECT_EQ(suggest("Uber Trip 123"), (json{{"categoryId", padaria_}, {"name", "Padaria"}, {"source", "history"}}));
}

TEST_F(RuleCommands, SuggestFromHistory) {
  // Two months back lies inside the twelve-month window.
  const std::string recent = months_ago(2);
  for (int i = 0; i < 3; ++i) entry("PADARIA 123", padaria_, recent);
  for (int i = 0; i < 2; ++i) entry("padaria", mercado_, recent);
  // Pending and cancelled entries and transfers do not count.
  for (int i = 0; i < 3; ++i) entry("Padaria", mercado_, recent, "expense", "pending");
  for (int i = 0; i < 3; ++i) entry("Padaria", mercado_, recent, "expense", "cancelled");
  app_.db().exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id) "
      "VALUES ('tr', ?1, 'transfer', 'padaria', 500, ?2, 'a1', 'a2')",
      family_id_, recent);
  // Three confirmed Padaria entries beat two confirmed Mercado ones; digits are ignored, so
  // "PADARIA 123" and "Padaria 999" fall together.
  EXPECT_EQ(suggest("Padaria 999"), (json{{"categoryId", padaria_}, {"name", "Padaria"}, {"source", "history"}}));
  // The kind is part of the key.
  EXPECT_TRUE(suggest("Padaria 999", true).is_null());

  // Equal counts: the later latest entry wins.
  entry("Posto Shell", transporte_, months_ago(3));
  entry("POSTO SHELL", mercado_, months_ago(1));
  // One entry each for Transporte and Mercado; Mercado's, one month old against three, is later
  // and wins.
  EXPECT_EQ(suggest("posto shell")["categoryId"], mercado_);

  // The window starts exactly twelve months back.
  entry("Ótica", transporte_, months_ago(12));
  entry("Otica", mercado_, months_ago(12, -1));
  entry("otica", mercado_, months_ago(12, -1));
  // The Transporte entry exactly twelve months back counts, the two Mercado ones a day earlier do
  // not, so one beats two.
  EXPECT_EQ(suggest("ÓTICA")["categoryId"], transporte_);
  entry("Livraria", mercado_, months_ago(12, -1));
  EXPECT_TRUE(suggest("Livraria").is_null());

  // Descriptions of digits and signs only never enter; archived categories do not count.
  entry("123 #45 *", mercado_, recent);
  EXPECT_TRUE(suggest("123 #45 *").is_null());
  app_.invoke("archive_category", {{"id", padaria_}});
  // With Padaria archived its three entries drop out, leaving Mercado's two confirmed ones.
  EXPECT_EQ(suggest("Padaria")["categoryId"], mercado_);

  // Future entries count too.
  entry("Escola", transporte_, "2999-01-01");
  // A date far in the future still counts, being after the window start.
  EXPECT_EQ(suggest("ESCOLA")["categoryId"], transporte_);
}

TEST(RuleCommandsWithoutFamily, SuggestionsAndFamily) {
  Invoker app{db::open_migrated_temp_db()};
  // A blank description is answered null before the family is needed; a real one needs the family.
  EXPECT_TRUE(app.invoke("suggest_category", {{"description", "  "}, {"income", false}}).is_null());
  EXPECT_EQ(fails(app, "suggest_category", {{"description", "uber"}, {"income", false}}),
            missing("a família ainda não foi criada"));
  EXPECT_EQ(fails(app, "list_rules"), missing("a família ainda não foi criada"));
  // suggest_rule_pattern needs no family and no database; recategorization_count answers 0 without
  // a family.
  EXPECT_EQ(app.invoke("suggest_rule_pattern", {{"description", "PIX Maria"}}), "PIX Maria");
  EXPECT_EQ(app.invoke("recategorization_count", {{"description", "uber"}, {"categoryId", "c"}}), 0);
  EXPECT_EQ(fails(app, "suggest_category", {{"description", "uber"}, {"income", "sim"}}),
            invalid("argumentos inválidos: tipo inválido: texto \"sim\", esperado booleano"));
}

TEST_F(RuleCommands, SuggestRulePattern) {
  // Each expected pattern keeps the first two words that hold a letter, dropping dates, numbers
  // and amounts; with no such word the pattern is empty.
  const std::pair<std::string, std::string> cases[] = {
      {"12/03 PIX Maria Silva", "PIX Maria"},
      {"123 4,50 #9", ""},
      {"   ", ""},
      {"Netflix", "Netflix"},
      {"Pão  12,00\tde queijo", "Pão de"},
      {"COMPRA*CARTÃO 1234 Loja-X", "COMPRA*CARTÃO Loja-X"},
      {"R$ 10", "R$"},
  };
  for (const auto& [description, expected] : cases) {
    EXPECT_EQ(app_.invoke("suggest_rule_pattern", {{"description", description}}), expected) << description;
  }
}

TEST_F(RuleCommands, RecategorizationCount) {
  entry("Uber 123", std::nullopt, "2025-01-10");
  entry("UBER 999", mercado_, "2025-01-11");
  entry("Padaria", mercado_, "2025-01-12");
  auto count = [&](const std::string& description, const std::string& category_id) {
    return app_.invoke("recategorization_count", {{"description", description}, {"categoryId", category_id}});
  };
  // Moving t1 (uncategorised) and t2, t3 (Mercado) to Transporte is what the count observes.
  app_.db().exec("UPDATE transactions SET category_id = ?1 WHERE id IN ('t1', 't2', 't3')", transporte_);
  // An update that leaves the category as it is does not count.
  app_.db().exec("UPDATE transactions SET amount = 2000 WHERE id = 't2'");
  // "Uber 123" and "UBER 999" fold to the same description as "uber 42" once digits and case are
  // dropped, giving 2.
  EXPECT_EQ(count("uber 42", transporte_), 2);
  EXPECT_EQ(count("Padaria", transporte_), 1);
  // Nothing was moved into Mercado, so its count is 0.
  EXPECT_EQ(count("uber", mercado_), 0);
  EXPECT_EQ(count("  ", transporte_), 0);
  // Blank and digit-only descriptions answer 0.
  EXPECT_EQ(count("123", transporte_), 0);
}

}  // namespace
}  // namespace valmora::commands
