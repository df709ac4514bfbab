// The ledger's commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the error the invoker must return for refused input, so each EXPECT_EQ below checks both
// the code and the exact message text.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
// Same as `invalid`, but with the NOT_FOUND code that a lookup of an unknown id is expected to
// give.
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// Each test gets its own migrated temporary database, which holds one family, a second member Bia,
// the account Banco opened with balance 0 on 2025-01-01, and the expense category Mercado.
class TransactionCommands : public ::testing::Test {
 protected:
  // The family has to exist first, because the category row below is bound to `family_`. Bia's id
  // is read from index 1 of the returned members list, and the tests rely on her being listed
  // there.
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    const auto list = app_.invoke(
        "create_account",
        {{"input", {{"name", "Banco"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}}}});
    account_ = list["accounts"][0]["id"].get<std::string>();
    // The category gets a fresh v7 id and is written straight into the table, with the id as ?1
    // and the family as ?2.
    market_ = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO categories (id, family_id, name, kind) VALUES (?1, ?2, 'Mercado', 'expense')", market_,
                   family_);
  }

  // Builds a pending expense on the fixture account and category. The default amount 10000 is
  // shown as "R$ 100,00" in the split refusal below, so amounts are in cents.
  json expense(std::string_view description, std::string_view date = "2025-03-10", std::int64_t amount = 10000) {
    return {{"type", "expense"},     {"description", description}, {"amount", amount},   {"date", date},
            {"accountId", account_}, {"categoryId", market_},       {"status", "pending"}};
  }

  // Built by member initialization, before SetUp runs. Every command in the test goes through this
  // invoker and its database.
  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string bia_;
  std::string account_;
  std::string market_;
};

TEST_F(TransactionCommands, CreateAnswersTheViewWithSortedKeys) {
  // Points the single session row at Bia, so the reply's createdBy, createdByName and
  // updatedByName must come from her and not from the owner Ana.
  app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", bia_);
  json input = expense("Feira");
  // A null `splits` and an empty `tags` are accepted, and both come back in the view as empty
  // arrays.
  input["splits"] = nullptr;
  input["tags"] = json::array();
  // `invoke_text` passes raw JSON text and returns the reply text unparsed. This lets the
  // comparison below check the exact layout: keys in alphabetical order, nulls written out, and no
  // spaces. The id and the timestamps are generated, so they are read from the reply and spliced
  // back in.
  const auto reply = app_.invoke_text("create_transaction", json{{"input", input}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  const json view = json::parse(reply.json);
  const std::string id = view["id"].get<std::string>();
  const std::string created_at = view["createdAt"].get<std::string>();
  const std::string updated_at = view["updatedAt"].get<std::string>();
  EXPECT_EQ(reply.json,
            R"({"accountId":")" + account_ + R"(","accountName":"Banco","amount":10000,"attachmentCount":0,)"
            R"("boletoCode":null,"categoryId":")" + market_ + R"(","categoryName":"Mercado","createdAt":")" +
                created_at + R"(","createdBy":")" + bia_ + R"(","createdByName":"Bia","creditCardId":null,)"
                R"("creditCardName":null,"date":"2025-03-10","description":"Feira","destinationAccountId":null,)"
                R"("destinationAccountName":null,"id":")" + id + R"(","installmentCount":null,"investmentId":null,)"
                R"("investmentName":null,"notes":null,"projectId":null,"projectName":null,"reconciled":false,)"
                R"("responsibleName":null,"responsibleUserId":null,"shared":false,"splits":[],"status":"pending",)"
                R"("tags":[],"type":"expense","updatedAt":")" + updated_at + R"(","updatedByName":"Bia"})");
}

TEST_F(TransactionCommands, RefusalsReachTheInterface) {
  json input = expense("Feira");
  input["amount"] = 10000;
  input["categoryId"] = nullptr;
  // The splits add up to 6000 + 4001 = 10001 against an amount of 10000, and the message shows
  // both values as reais. The top-level categoryId is null because each split carries its own
  // category.
  input["splits"] = {{{"categoryId", market_}, {"amount", 6000}}, {{"categoryId", market_}, {"amount", 4001}}};
  EXPECT_EQ(app_.invoke_error("create_transaction", {{"input", input}}),
            invalid("as partes somam R$ 100,01, mas o lançamento é de R$ 100,00"));
  // A date with a leading space is refused, not trimmed.
  EXPECT_EQ(app_.invoke_error("create_transaction", {{"input", expense("x", " 2024-02-05")}}), invalid("data inválida"));
  input = expense("x");
  input["type"] = "saque";
  // `rfind(prefix, 0) == 0` is a starts-with check. The parser's message goes on past the prefix,
  // so only the start is compared.
  EXPECT_EQ(app_.invoke_error("create_transaction", {{"input", input}}).message.rfind(
                "argumentos inválidos: valor desconhecido `saque`", 0),
            0u);
  // An unknown id gives NOT_FOUND rather than INVALID_INPUT.
  EXPECT_EQ(app_.invoke_error("update_transaction", {{"id", "nada"}, {"input", expense("x")}}),
            missing("lançamento não encontrado"));
  // A command with a missing required argument is refused with the name of that field.
  EXPECT_EQ(app_.invoke_error("cancel_transaction", json::object()), invalid("argumentos inválidos: falta o campo `id`"));
}

TEST_F(TransactionCommands, ListWithTheFilter) {
  // Two entries fall inside March and one falls in April, outside the filter below.
  const auto a = app_.invoke("create_transaction", {{"input", expense("Desconto 50%", "2025-03-01")}});
  app_.invoke("create_transaction", {{"input", expense("Pagou 500", "2025-03-02")}});
  app_.invoke("create_transaction", {{"input", expense("Fora", "2025-04-01")}});

  auto list = app_.invoke("list_transactions", {{"filter", {{"from", "2025-03-01"}, {"to", "2025-03-31"}}}});
  // The bounds are inclusive and the newest date comes first: 2025-03-02 is listed before
  // 2025-03-01.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["description"], "Pagou 500");
  list = app_.invoke("list_transactions",
                     {{"filter", {{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"search", "50%"}, {"type", nullptr}}}});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], a["id"]);
  // The array form holds the values in the order of the filter's keys.
  list = app_.invoke("list_transactions",
                     {{"filter", json::array({"2025-03-01", "2025-03-31", nullptr, nullptr, "expense", nullptr, "500",
                                              false, nullptr, nullptr, false, json::array(), nullptr, nullptr, nullptr,
                                              false, false, false, false, nullptr})}});
  // With "500" in the search slot, only "Pagou 500" matches. "Desconto 50%" has no "500" in it.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["description"], "Pagou 500");

  // `status`, beside the filter: only the entries of that status; null or absent, every one.
  json paid = expense("Paga", "2025-03-03");
  paid["status"] = "confirmed";
  const auto confirmed = app_.invoke("create_transaction", {{"input", paid}});
  const json march = {{"from", "2025-03-01"}, {"to", "2025-03-31"}};
  // Collects the descriptions in the order the reply lists them.
  const auto descriptions = [&](const json& args) {
    std::vector<std::string> out;
    for (const auto& e : app_.invoke("list_transactions", args)) out.push_back(e["description"]);
    return out;
  };
  // Only the two pending entries, newest first.
  EXPECT_EQ(descriptions({{"filter", march}, {"status", "pending"}}),
            (std::vector<std::string>{"Pagou 500", "Desconto 50%"}));
  EXPECT_EQ(descriptions({{"filter", march}, {"status", "confirmed"}}), std::vector<std::string>{"Paga"});
  // A null status returns all three entries, and "Paga" (2025-03-03) comes first.
  EXPECT_EQ(descriptions({{"filter", march}, {"status", nullptr}}),
            (std::vector<std::string>{"Paga", "Pagou 500", "Desconto 50%"}));
  // Once cancelled, "Paga" is hidden even from a status of cancelled. It shows up only when the
  // filter also sets includeCancelled.
  app_.invoke("cancel_transaction", {{"id", confirmed["id"]}});
  EXPECT_TRUE(descriptions({{"filter", march}, {"status", "cancelled"}}).empty());
  EXPECT_EQ(descriptions({{"filter", {{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"includeCancelled", true}}},
                          {"status", "cancelled"}}),
            std::vector<std::string>{"Paga"});
  // `planned` is not a status value that `list_transactions` accepts.
  EXPECT_EQ(app_.invoke_error("list_transactions", {{"filter", march}, {"status", "planned"}}).message.rfind(
                "argumentos inválidos: valor desconhecido `planned`", 0),
            0u);

  EXPECT_EQ(app_.invoke_error("list_transactions", {{"filter", {{"from", "2025-03-01"}}}}),
            invalid("argumentos inválidos: falta o campo `to`"));
  // `shared` refuses null, while `type` accepts it.
  EXPECT_EQ(app_.invoke_error("list_transactions",
                              {{"filter", {{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"shared", nullptr}}}})
                .message.rfind("argumentos inválidos: tipo inválido: nulo", 0),
            0u);
  // A reversed range is refused instead of returning nothing.
  EXPECT_EQ(app_.invoke_error("list_transactions", {{"filter", {{"from", "2025-03-31"}, {"to", "2025-03-01"}}}}),
            invalid("a data inicial é depois da final"));
  // A valid range with no entries returns an empty array, not an error.
  EXPECT_EQ(app_.invoke("list_transactions", {{"filter", {{"from", "2020-01-01"}, {"to", "2020-01-31"}}}}),
            json::array());
}

TEST_F(TransactionCommands, StatesAndSummary) {
  const auto first = app_.invoke("create_transaction", {{"input", expense("Luz", "2025-03-01")}});
  const auto second = app_.invoke("create_transaction", {{"input", expense("Água", "2025-03-02")}});
  // As of 2025-03-10 both pending entries are overdue, listed oldest first.
  const auto overdue = app_.invoke("list_overdue_pending", {{"today", "2025-03-10"}});
  ASSERT_EQ(overdue.size(), 2u);
  EXPECT_EQ(overdue[0]["description"], "Luz");

  // The duplicated id is settled once, so the count is 2, not 3.
  EXPECT_EQ(app_.invoke("settle_pending",
                        {{"ids", {first["id"], second["id"], first["id"]}}, {"action", "confirm"}, {"today", "2025-03-10"}}),
            2);
  // The empty id list is refused even though `today` is also invalid, so the id check comes first.
  EXPECT_EQ(app_.invoke_error("settle_pending", {{"ids", json::array()}, {"action", "confirm"}, {"today", "x"}}),
            invalid("escolha ao menos um lançamento"));
  // Both confirmed entries count: expense 10000 + 10000 = 20000, and net is 0 - 20000.
  EXPECT_EQ(app_.invoke("transaction_summary", {{"from", "2025-03-01"}, {"to", "2025-03-31"}}),
            (json{{"income", 0}, {"expense", 20000}, {"net", -20000}}));

  const auto reconciled = app_.invoke("set_transaction_reconciled", {{"id", first["id"]}, {"reconciled", true}});
  EXPECT_EQ(reconciled["reconciled"], true);
  // Cancelling a reconciled entry is allowed. After that, both reconciling and editing it are
  // refused.
  const auto cancelled = app_.invoke("cancel_transaction", {{"id", first["id"]}});
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(app_.invoke_error("set_transaction_reconciled", {{"id", first["id"]}, {"reconciled", false}}),
            invalid("lançamento cancelado não é conferido"));
  EXPECT_EQ(app_.invoke_error("update_transaction", {{"id", first["id"]}, {"input", expense("Luz")}}),
            invalid("lançamento cancelado não pode ser editado"));
  // The cancelled entry drops out of the summary: 20000 - 10000 = 10000.
  EXPECT_EQ(app_.invoke("transaction_summary", {{"from", "2025-03-01"}, {"to", "2025-03-31"}})["expense"], 10000);

  // The second entry is still live, so it can be edited, including its amount and status.
  auto edited = expense("Água e esgoto", "2025-03-02", 12000);
  edited["status"] = "confirmed";
  EXPECT_EQ(app_.invoke("update_transaction", {{"id", second["id"]}, {"input", edited}})["description"],
            "Água e esgoto");
}

// With a limit, the notice of the overdue planned entries reads their count and the first ones, in
// the order of the whole list; without it the whole list stays as it was.
TEST_F(TransactionCommands, OverduePlannedEntriesCountedWithTheFirstOnes) {
  std::vector<std::string> ids;
  // The dates are out of order on purpose. Against 2025-03-10, four are overdue; 2025-03-11 is
  // not.
  for (const char* day : {"2025-03-05", "2025-03-01", "2025-03-09", "2025-03-03", "2025-03-11"}) {
    ids.push_back(app_.invoke("create_transaction", {{"input", expense(std::string("Conta ") + day, day)}})["id"]);
  }
  const auto whole = app_.invoke("list_overdue_pending", {{"today", "2025-03-10"}});
  ASSERT_EQ(whole.size(), 4u);
  // The full list is sorted by date: ids[1] (03-01) comes first and ids[2] (03-09) comes last.
  EXPECT_EQ(whole[0]["id"], ids[1]);
  EXPECT_EQ(whole[3]["id"], ids[2]);
  // For each limit, `count` stays 4 and `entries` holds min(limit, 4) items that match the start
  // of the full list. For example, 9 gives all 4 and 0 gives none.
  for (std::uint32_t limit : {0u, 1u, 3u, 4u, 9u}) {
    SCOPED_TRACE(limit);
    const auto page = app_.invoke("list_overdue_pending", {{"today", "2025-03-10"}, {"limit", limit}});
    EXPECT_EQ(page["count"], 4);
    ASSERT_EQ(page["entries"].size(), std::min<std::size_t>(limit, 4));
    for (std::size_t i = 0; i < page["entries"].size(); ++i) EXPECT_EQ(page["entries"][i], whole[i]);
  }
  // A day before every entry gives a count of 0 with an empty page, not an empty array.
  EXPECT_EQ(app_.invoke("list_overdue_pending", {{"today", "2025-02-28"}, {"limit", 5}}),
            (json{{"count", 0}, {"entries", json::array()}}));
  // A null limit behaves like no limit and returns the plain array.
  EXPECT_EQ(app_.invoke("list_overdue_pending", {{"today", "2025-03-10"}, {"limit", nullptr}}), whole);
  // A negative limit is refused by the argument parser.
  EXPECT_EQ(app_.invoke_error("list_overdue_pending", {{"today", "2025-03-10"}, {"limit", -1}}).message.rfind(
                "argumentos inválidos: valor inválido: inteiro `-1`", 0),
            0u);
  // Only the ISO form of `today` is accepted.
  EXPECT_EQ(app_.invoke_error("list_overdue_pending", {{"today", "10/03/2025"}, {"limit", 2}}),
            invalid("a data de hoje inválida"));
}

// A search longer than the database takes as a pattern is refused in Portuguese.
TEST_F(TransactionCommands, RefusesASearchTooLongForTheDatabase) {
  app_.invoke("create_transaction", {{"input", expense("Mercado", "2025-03-01")}});
  const auto search = [&](const std::string& text) {
    return json{{"filter", {{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"search", text}}}};
  };
  // 49998 letters are still accepted (they match nothing), while 49999 are refused, so the length
  // cap sits exactly between the two.
  EXPECT_EQ(app_.invoke("list_transactions", search(std::string(49998, 'm'))).size(), 0u);
  EXPECT_EQ(app_.invoke_error("list_transactions", search(std::string(49999, 'm'))),
            invalid("o texto da busca é longo demais"));
  // Escaped signs count as the database counts them.
  EXPECT_EQ(app_.invoke_error("list_transactions", search(std::string(30000, '%'))),
            invalid("o texto da busca é longo demais"));
}

}  // namespace
}  // namespace valmora::commands
