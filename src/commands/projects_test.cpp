// The project commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Expected errors are built with the same code and text that the commands answer, so EXPECT_EQ
// compares both at once.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// Every test gets a freshly migrated temporary database, so ids and counts never leak between
// tests.
class ProjectCommands : public ::testing::Test {
 protected:
  // Ana sets up the family and is its owner. Bia joins as a second member so the owner-only check
  // can be exercised. A checking account starting at zero on 2024-01-01 is what each test expense
  // draws on.
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    ana_ = family["members"][0]["userId"].get<std::string>();
    // add_family_member answers with the whole member list, so Bia is at index 1, after Ana.
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    account_ = app_.invoke("create_account", {{"input",
                                               {{"name", "Banco"},
                                                {"type", "checking"},
                                                {"initialBalance", 0},
                                                {"initialBalanceDate", "2024-01-01"}}}})["accounts"][0]["id"]
                   .get<std::string>();
  }

  // Returns "" when no project of that name is in the answer. A null budget leaves the project
  // without one.
  std::string create(std::string_view name, json budget = nullptr) {
    const auto list = app_.invoke("create_project", {{"input", {{"name", name}, {"budget", budget}}}});
    for (const auto& p : list) {
      if (p["name"] == name) return p["id"].get<std::string>();
    }
    return "";
  }
  // Categories are written straight into the table, skipping any category command. Only the
  // family, the name and the expense kind are set.
  std::string category(std::string_view name) {
    const std::string id = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO categories (id, family_id, name, kind) VALUES (?1, ?2, ?3, 'expense')", id, family_,
                   name);
    return id;
  }
  // A confirmed expense of 10000 on 2024-03-10. update() lets `extra` add splits or a category,
  // and it replaces any default with the same key.
  std::string expense(json extra) {
    json input = {{"type", "expense"},     {"description", "Compra"}, {"amount", 10000}, {"date", "2024-03-10"},
                  {"accountId", account_}, {"status", "confirmed"}};
    input.update(extra);
    return app_.invoke("create_transaction", {{"input", input}})["id"].get<std::string>();
  }
  // Switches the acting user by rewriting the single session row, so the next command runs as that
  // user.
  void sign_in(const std::string& user) { app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", user); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string ana_;
  std::string bia_;
  std::string account_;
};

TEST_F(ProjectCommands, SummaryAnswerHasEveryKeySorted) {
  // Compared as raw text to pin both the key order and the normalising. A budget of 0 answers
  // null, and " blue " is trimmed to "blue".
  const auto reply = app_.invoke_text("create_project", R"({"input":{"name":"Obra","budget":0,"color":" blue "}})");
  ASSERT_TRUE(reply.ok) << reply.json;
  const std::string id = json::parse(reply.json)[0]["id"].get<std::string>();
  EXPECT_EQ(reply.json, R"([{"active":true,"budget":null,"color":"blue","count":0,"endDate":null,"id":")" + id +
                            R"(","name":"Obra","notes":null,"planned":0,"received":0,"remaining":null,)"
                            R"("spent":0,"startDate":null,"usedBp":null}])");
  // "obra" clashes with the active "Obra", so the name check ignores case.
  EXPECT_EQ(app_.invoke_error("create_project", {{"input", {{"name", "obra"}}}}),
            invalid("já existe um projeto ativo chamado obra"));
  EXPECT_EQ(app_.invoke_error("create_project", {{"input", {{"name", "X"}, {"budget", -1}}}}),
            invalid("o orçamento vai de R$ 0,01 a R$ 1 bilhão"));
  EXPECT_EQ(app_.invoke_error("create_project", {{"input", {{"color", "x"}}}}),
            invalid("argumentos inválidos: falta o campo `name`"));
  EXPECT_EQ(app_.invoke_error("get_project", {{"id", "nada"}}), missing("projeto não encontrado"));
}

// A project's colour is a name of the categories' palette; the long notes' refusal agrees with its
// plural label. Creating and editing refuse alike and write nothing.
TEST_F(ProjectCommands, ColourAndNotesRefusals) {
  const std::string id = create("Obra");
  struct Case {
    json input;
    std::string message;
  };
  // "Blue" fails while a trimmed " pink " passes, so colours are matched exactly after trimming.
  // 61 characters is one past the notes limit.
  const Case cases[] = {
      {{{"name", "Festa"}, {"color", "Blue"}}, "cor inválida"},
      {{{"name", "Festa"}, {"color", std::string(300, 'a')}}, "cor inválida"},
      {{{"name", "Festa"}, {"notes", std::string(61, 'n')}}, "as observações podem ter no máximo 60 caracteres"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app_.invoke_error("create_project", {{"input", c.input}}), invalid(c.message)) << c.input.dump();
    EXPECT_EQ(app_.invoke_error("update_project", {{"id", id}, {"input", c.input}}), invalid(c.message))
        << c.input.dump();
  }
  // After every refusal only "Obra" exists and it keeps its name, so neither create nor update
  // wrote anything.
  const auto list = app_.invoke("list_projects");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Obra");
  EXPECT_EQ(app_.invoke("update_project", {{"id", id}, {"input", {{"name", "Obra"}, {"color", " pink "}}}})[0]["color"],
            "pink");
}

TEST_F(ProjectCommands, DetailOfASplitExpense) {
  const std::string id = create("Reforma", 30000);
  const std::string paint = category("Tinta");
  const std::string tools = category("Ferramentas");
  // One 10000 expense split 6000/4000 over two categories. byCategory shows the split amounts,
  // while byMonth and spent show the whole entry.
  const std::string entry =
      expense({{"splits", {{{"categoryId", paint}, {"amount", 6000}}, {{"categoryId", tools}, {"amount", 4000}}}}});
  EXPECT_EQ(app_.invoke("assign_project", {{"transactionIds", {entry}}, {"projectId", id}}), 1);
  const auto detail = app_.invoke("get_project", {{"id", id}});
  EXPECT_EQ(detail["byCategory"], (json{{{"amount", 6000}, {"label", "Tinta"}}, {{"amount", 4000}, {"label", "Ferramentas"}}}));
  EXPECT_EQ(detail["byMonth"], (json{{{"amount", 10000}, {"label", "2024-03"}}}));
  EXPECT_EQ(detail["project"]["spent"], 10000);
  // Used share in basis points: 10000 * 10000 / 30000 = 3333.33, shown as 3333. remaining is 30000
  // - 10000 = 20000.
  EXPECT_EQ(detail["project"]["usedBp"], 3333);
  EXPECT_EQ(detail["project"]["remaining"], 20000);
  ASSERT_EQ(detail["transactions"].size(), 1u);
  EXPECT_EQ(detail["transactions"][0]["projectName"], "Reforma");
}

TEST_F(ProjectCommands, AssignAndDelete) {
  const std::string id = create("Festa");
  const std::string entry = expense({{"categoryId", category("Bolo")}});
  EXPECT_EQ(app_.invoke_error("assign_project", {{"projectId", id}}),
            invalid("argumentos inválidos: falta o campo `transactionIds`"));
  // Archiving blocks new assignments by name. Reactivating lifts the block.
  app_.invoke("set_project_active", {{"id", id}, {"active", false}});
  EXPECT_EQ(app_.invoke_error("assign_project", {{"transactionIds", {entry}}, {"projectId", id}}),
            invalid("o projeto Festa está arquivado"));
  app_.invoke("set_project_active", {{"id", id}, {"active", true}});
  EXPECT_EQ(app_.invoke("assign_project", {{"transactionIds", {entry, entry}}, {"projectId", id}}), 2);
  // A cancelled entry no longer counts in the summary. Yet delete below is still refused, so the
  // cancelled entry keeps its project link until projectId null removes it.
  app_.invoke("cancel_transaction", {{"id", entry}});
  EXPECT_EQ(app_.invoke("list_projects")[0]["count"], 0);

  sign_in(bia_);
  // Bia is refused before the unknown id "nada" is looked up.
  EXPECT_EQ(app_.invoke_error("delete_project", {{"id", "nada"}}), invalid("só o dono da família pode fazer isso"));
  sign_in(ana_);
  EXPECT_EQ(app_.invoke_error("delete_project", {{"id", id}}),
            invalid("Festa tem lançamentos; arquive-o para escondê-lo sem perder o histórico"));
  EXPECT_EQ(app_.invoke("assign_project", {{"transactionIds", {entry}}, {"projectId", nullptr}}), 1);
  // The project was the only one, so deleting it answers an empty list.
  EXPECT_EQ(app_.invoke("delete_project", {{"id", id}}), json::array());
}

}  // namespace
}  // namespace valmora::commands
