// The change history read end to end: changes made through the commands, read by the owner.
#include <gtest/gtest.h>

#include <set>

#include "core/src/db/test_support.h"
#include "core/src/services/family/session.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the INVALID_INPUT error the commands are expected to answer.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

// Creates a category and answers its id.
std::string make_category(Invoker& app, const std::string& name, const std::string& kind) {
  // create_category answers the whole category list, so the new category is found by both name and
  // kind. If none matches, the test is marked failed and an empty id is returned.
  for (const auto& c : app.invoke("create_category", {{"input", {{"name", name}, {"kind", kind}}}})) {
    if (c["name"] == name && c["kind"] == kind) return c["id"].get<std::string>();
  }
  ADD_FAILURE() << "categoria ausente: " << name;
  return {};
}

class HistoryCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Mãe"}, {"usageMode", "family"}});
    // Mãe is the first member and the family's owner, who may read the history.
    mae_ = family["members"][0]["userId"].get<std::string>();
  }

  // Finds the new account's id by name in the answered list, or answers empty when no account has
  // that name.
  std::string create_account(const std::string& name) {
    const auto list = app_.invoke(
        "create_account",
        {{"input", {{"name", name}, {"type", "wallet"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}}}});
    for (const auto& a : list["accounts"]) {
      if (a["name"] == name) return a["id"].get<std::string>();
    }
    return {};
  }

  // list_history requires the filter key, so an empty object stands for "no filter".
  json history(json filter = json::object()) { return app_.invoke("list_history", {{"filter", filter}}); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string mae_;
};

TEST_F(HistoryCommands, OnlyTheOwnerReads) {
  const auto family = app_.invoke("add_family_member", {{"name", "Filho"}});
  const std::string filho = family["members"][1]["userId"].get<std::string>();
  // The child is a member but not the owner, so the read is refused. The session then goes back to
  // Mãe for the argument checks that follow.
  services::family::set_session_user(app_.db(), filho);
  EXPECT_EQ(app_.invoke_error("list_history", {{"filter", json::object()}}),
            invalid("só o dono da família pode fazer isso"));
  services::family::set_session_user(app_.db(), mae_);
  EXPECT_EQ(app_.invoke_error("list_history"), invalid("argumentos inválidos: falta o campo `filter`"));
  // A limit must fit an unsigned 32-bit integer, so -1 is refused when the arguments are read.
  EXPECT_EQ(app_.invoke_error("list_history", {{"filter", {{"limit", -1}}}}),
            invalid("argumentos inválidos: valor inválido: inteiro `-1`, esperado número inteiro (u32)"));
  EXPECT_EQ(app_.invoke_error("list_history", {{"filter", {{"entity", "users"}}}}),
            invalid("tipo de registro desconhecido"));
  EXPECT_EQ(app_.invoke_error("list_history", {{"filter", {{"from", "2025-03-02"}, {"to", "2025-03-01"}}}}),
            invalid("a data inicial é depois da final"));
}

TEST_F(HistoryCommands, ArchivingAnAccount) {
  const std::string carteira = create_account("Carteira");
  app_.invoke("archive_account", {{"id", carteira}});

  // With limit 1 only the newest change comes back: the archive, not the account's creation.
  const json page = history({{"entity", "accounts"}, {"limit", 1}});
  ASSERT_EQ(page["entries"].size(), 1u);
  const json line = page["entries"][0];
  EXPECT_EQ(line["summary"], "Mãe arquivou a conta “Carteira”");
  EXPECT_EQ(line["action"], "archive");
  EXPECT_EQ(line["entityLabel"], "Conta");
  EXPECT_EQ(line["entityId"], carteira);
  EXPECT_EQ(line["recordName"], "Carteira");
  EXPECT_EQ(line["userId"], mae_);
  EXPECT_EQ(line["userName"], "Mãe");
  EXPECT_EQ(line["changes"],
            json::array({{{"field", "active"}, {"label", "ativo"}, {"old", "sim"}, {"new", "não"}}}));
  // nextBefore is set to the last entry's id, the cursor for the next page, because older entries
  // remain.
  EXPECT_EQ(page["nextBefore"], line["id"]);
}

TEST_F(HistoryCommands, ChangingAnAmount) {
  const std::string conta = create_account("Carteira");
  json input = {{"type", "expense"},    {"description", "Mercado"}, {"amount", 1000},
                {"date", "2025-03-07"}, {"accountId", conta},       {"status", "confirmed"},
                {"categoryId", make_category(app_, "Mercado", "expense")}};
  const std::string id = app_.invoke("create_transaction", {{"input", input}})["id"].get<std::string>();
  input["amount"] = 1250;
  app_.invoke("update_transaction", {{"id", id}, {"input", input}});

  // Entries come newest first. The amounts 1000 and 1250 are cents, shown as R$ 10,00 and R$
  // 12,50.
  const json entries = history({{"entity", "transactions"}})["entries"];
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]["summary"], "Mãe alterou o valor de “Mercado”: R$ 10,00 → R$ 12,50");
  EXPECT_EQ(entries[0]["action"], "update");
  EXPECT_EQ(entries[1]["summary"], "Mãe criou o lançamento “Mercado”");
  EXPECT_EQ(entries[1]["action"], "insert");
}

TEST_F(HistoryCommands, ChangesWithNobodySignedIn) {
  // With no session user, the change is recorded without a user id or name.
  services::family::set_session_user(app_.db(), std::nullopt);
  app_.invoke("set_theme", {{"theme", "dark"}});

  const json line = history({{"entity", "settings"}, {"limit", 1}})["entries"][0];
  EXPECT_TRUE(line["userName"].is_null());
  EXPECT_TRUE(line["userId"].is_null());
  // rfind from position 0 checks whether the summary starts with "O app ".
  EXPECT_EQ(line["summary"].get<std::string>().rfind("O app ", 0), 0u) << line["summary"];
}

TEST_F(HistoryCommands, PagingReturnsEveryRowOnce) {
  for (int i = 0; i < 8; ++i) create_account("Conta " + std::to_string(i));
  app_.invoke("set_theme", {{"theme", "dark"}});

  std::vector<std::int64_t> all;
  const json everything = history({{"limit", 200}});
  for (const auto& e : everything["entries"]) all.push_back(e["id"].get<std::int64_t>());
  // Eight accounts and a theme change give enough entries for several pages of 3.
  ASSERT_GE(all.size(), 10u);

  std::vector<std::int64_t> paged;
  json filter = {{"limit", 3}};
  // Each page continues from the previous page's nextBefore, and a null cursor ends the loop. The
  // cap of 100 pages keeps a cursor that never turns null from looping forever.
  for (int pages = 0; pages < 100; ++pages) {
    const json page = history(filter);
    for (const auto& e : page["entries"]) paged.push_back(e["id"].get<std::int64_t>());
    if (page["nextBefore"].is_null()) break;
    filter["before"] = page["nextBefore"];
  }
  // Taken together, the pages must repeat the single large read in the same order, with no id
  // appearing twice.
  EXPECT_EQ(paged, all);
  EXPECT_EQ(std::set<std::int64_t>(paged.begin(), paged.end()).size(), paged.size());
}

}  // namespace
}  // namespace valmora::commands
