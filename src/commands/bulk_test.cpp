// Bulk changes of entries and their undo, driven end to end through the command layer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Build the expected errors, which are compared whole against what invoke_error returns.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// The refusal for any batch id other than the newest batch not yet undone, including ids that were
// never recorded.
constexpr auto kOnlyLatest = "só dá para desfazer a edição em lote mais recente";

// Each test gets a fresh migrated temporary database, with a family of two members, two accounts
// and three categories.
class BulkCommands : public ::testing::Test {
 protected:
  // The owner is members[0] and the added member is members[1]. Poupança opens on 2025-03-01,
  // which is later than the February entries some tests try to move there.
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    ana_ = family["members"][0]["userId"].get<std::string>();
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    conta_ = account("Conta", "2025-01-01");
    poupanca_ = account("Poupança", "2025-03-01");
    mercado_ = category("Mercado", "expense");
    lazer_ = category("Lazer", "expense");
    salario_ = category("Salário", "income");
  }

  // create_account answers the whole account list, so the new account is picked out by name. The
  // helper throws if it is missing.
  std::string account(const std::string& name, const std::string& opening) {
    const auto list = app_.invoke("create_account", {{"input",
                                                      {{"name", name},
                                                       {"type", "checking"},
                                                       {"initialBalance", 0},
                                                       {"initialBalanceDate", opening}}}});
    for (const auto& a : list["accounts"]) {
      if (a["name"] == name) return a["id"].get<std::string>();
    }
    throw std::runtime_error("account not in the list");
  }
  // Written straight into the table so that a test can create an inactive category.
  std::string category(const std::string& name, const std::string& kind, bool active = true) {
    std::string id = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO categories (id, family_id, name, kind, active) VALUES (?1, ?2, ?3, ?4, ?5)", id,
                   family_, name, kind, active ? 1 : 0);
    return id;
  }
  std::string tag(const std::string& name) {
    std::string id = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO tags (id, family_id, name) VALUES (?1, ?2, ?3)", id, family_, name);
    return id;
  }
  std::string project(const std::string& name, bool active = true) {
    std::string id = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO projects (id, family_id, name, active) VALUES (?1, ?2, ?3, ?4)", id, family_, name,
                   active ? 1 : 0);
    return id;
  }
  // An entry recorded through the ledger's command; answers its id.
  std::string entry(const std::string& description, json fields) {
    // Defaults for a confirmed expense of 1000 on Conta in Mercado. Each key of fields overrides
    // one default, and a null value replaces it with null.
    json input = {{"type", "expense"}, {"description", description}, {"amount", 1000},   {"date", "2025-04-10"},
                  {"accountId", conta_}, {"categoryId", mercado_},  {"status", "confirmed"}};
    for (auto& [k, v] : fields.items()) input[k] = v;
    return app_.invoke("create_transaction", {{"input", input}})["id"].get<std::string>();
  }
  std::string expense(const std::string& description, json fields = json::object()) {
    return entry(description, std::move(fields));
  }
  // A purchase on a card, written straight into the table as the card subsystem does.
  std::string card_purchase(const std::string& description) {
    // The card is created once per test, on the first purchase, and later purchases reuse card_.
    if (card_.empty()) {
      card_ = ids::new_uuid_v7();
      app_.db().exec(
          "INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) "
          "VALUES (?1, ?2, 'Cartão', 500000, 5, 15)",
          card_, family_);
    }
    std::string id = ids::new_uuid_v7();
    // The row has a credit_card_id and no account_id, and it sets no status column.
    app_.db().exec(
        "INSERT INTO transactions (id, family_id, type, description, amount, date, credit_card_id, category_id) "
        "VALUES (?1, ?2, 'expense', ?3, 3000, '2025-04-12', ?4, ?5)",
        id, family_, description, card_, mercado_);
    return id;
  }

  json bulk(const json& ids, const json& changes) {
    return app_.invoke("bulk_update_transactions", {{"ids", ids}, {"changes", changes}});
  }
  ApiError bulk_error(const json& ids, const json& changes) {
    return app_.invoke_error("bulk_update_transactions", {{"ids", ids}, {"changes", changes}});
  }

  // Reads one text column of an entry, with NULL as nullopt. The row must exist, because
  // query_one's result is dereferenced.
  std::optional<std::string> column(const std::string& id, const std::string& name) {
    // `name` is one of the fixed column names of these tests.
    return *app_.db().query_one("SELECT " + name + " FROM transactions WHERE id = ?1",
                                [](const db::Row& r) { return r.opt_text(0); }, id);
  }
  // Ordered by tag_id, so two reads of the same links compare equal.
  std::vector<std::string> tags_of(const std::string& id) {
    std::vector<std::string> out;
    app_.db().query("SELECT tag_id FROM transaction_tags WHERE transaction_id = ?1 ORDER BY tag_id",
                    [&](const db::Row& r) { out.push_back(r.text(0)); }, id);
    return out;
  }
  // category, account, responsible, project, status and tags of an entry, for before/after checks.
  std::string state_of(const std::string& id) {
    // A NULL column shows as "-", so clearing a column changes the string.
    auto text = [](const std::optional<std::string>& v) { return v.value_or("-"); };
    std::string out = text(column(id, "category_id")) + "|" + text(column(id, "account_id")) + "|" +
                      text(column(id, "responsible_user_id")) + "|" + text(column(id, "project_id")) + "|" +
                      text(column(id, "status")) + "|";
    // Each tag is followed by a comma, which without() in the undo test relies on to cut one tag
    // out.
    for (const auto& t : tags_of(id)) out += t + ",";
    return out;
  }
  // -1 when the query yields no value.
  std::int64_t count(const std::string& sql) { return app_.db().query_int(sql).value_or(-1); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_, ana_, bia_, conta_, poupanca_, mercado_, lazer_, salario_, card_;
};

// Each case fails at a different check, so the list fixes the order in which the checks run. The
// id list is checked first, then whether anything changes, then the status. Only after that come
// lookups in the database.
TEST_F(BulkCommands, ChecksTheRequestInOrderBeforeReadingAnything) {
  const std::string a = expense("Feira");
  json limit = json::array();
  // 5000 distinct ids.
  for (int i = 0; i < 5000; ++i) limit.push_back(fmt::format("id-{:04}", i));
  limit.push_back("id-0001");  // 5000 distinct, 5001 counting the repeat

  struct Case {
    json ids;
    json changes;
    ApiError error;
  };
  // The over-limit list holds 5000 distinct ids but is 5001 long because of the repeat, and it is
  // refused, so the limit counts ids as sent. Null fields and empty tag lists count as no change.
  // "Pending" is refused, so the status must match exactly. An empty responsibleUserId is looked
  // up and reported as not found rather than read as a clear.
  const Case cases[] = {
      {json::array(), json::object(), invalid("selecione pelo menos um lançamento")},
      {limit, json::object(), invalid("selecione no máximo 5.000 lançamentos de uma vez")},
      {{"nenhum"}, json::object(), invalid("escolha o que mudar")},
      {{"nenhum"},
       {{"categoryId", nullptr}, {"accountId", nullptr}, {"status", nullptr}, {"addTags", json::array()},
        {"removeTags", json::array()}, {"other", 1}},
       invalid("escolha o que mudar")},
      {{"nenhum"}, {{"status", "cancelled"}}, invalid("a situação deve ser prevista ou confirmada")},
      {{"nenhum"}, {{"status", "Pending"}}, invalid("a situação deve ser prevista ou confirmada")},
      // Then, in the transaction: tags to add, the member, the project, the entries.
      {{a}, {{"addTags", {"t-nenhuma"}}, {"responsibleUserId", ""}, {"projectId", "p"}}, missing("tag não encontrada")},
      {{a}, {{"responsibleUserId", ""}, {"projectId", "p"}}, missing("responsável não encontrado")},
      {{a}, {{"projectId", "p"}}, missing("projeto não encontrado")},
      {{a}, {{"projectId", project("Obra antiga", false)}}, invalid("este projeto está arquivado")},
      {{a, "nenhum"}, {{"categoryId", lazer_}}, missing("lançamento não encontrado")},
      // Unreadable arguments.
      {{a}, {{"addTags", nullptr}}, invalid("argumentos inválidos: tipo inválido: nulo, esperado lista")},
      {{a}, {{"projectId", 5}}, invalid("argumentos inválidos: tipo inválido: inteiro `5`, esperado texto")},
      {nullptr, {{"categoryId", lazer_}}, invalid("argumentos inválidos: tipo inválido: nulo, esperado lista")},
  };
  // The dump of changes identifies the failing case.
  for (const auto& c : cases) EXPECT_EQ(bulk_error(c.ids, c.changes), c.error) << c.changes.dump();
  // changes is required, so ids alone fail at parsing.
  EXPECT_EQ(app_.invoke_error("bulk_update_transactions", {{"ids", {a}}}),
            invalid("argumentos inválidos: falta o campo `changes`"));

  // Removed tags are not looked up; an entry of another family is no entry of this one.
  EXPECT_EQ(bulk({a}, {{"removeTags", {"t-nenhuma"}}})["updated"], 1);
  // A second family is written straight into the tables so that an entry can belong to it.
  app_.db().exec("INSERT INTO families (id, name, created_at) VALUES ('outra', 'Outra', '2999-01-01T00:00:00.000Z')");
  app_.db().exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, category_id) "
      "VALUES ('alheio', 'outra', 'expense', 'x', 1, '2025-04-01', ?1, ?2)",
      conta_, mercado_);
  EXPECT_EQ(bulk_error({a, "alheio"}, {{"categoryId", lazer_}}), missing("lançamento não encontrado"));

  // Nothing of the refused requests stayed.
  EXPECT_EQ(column(a, "category_id"), mercado_);
  // The single bulk row is the removeTags batch. None of the refused requests recorded one.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'bulk'"), 1);
}

// Of the five entries, only the plain expense can take an expense category. The other four each
// get a reason and stay as they were.
TEST_F(BulkCommands, CategoryChangeSkipsWhatCannotTakeIt) {
  const std::string despesa = expense("Padaria");
  const std::string receita = entry("Salário", {{"type", "income"}, {"categoryId", salario_}});
  const std::string transferencia =
      entry("Guardar", {{"type", "transfer"}, {"categoryId", nullptr}, {"destinationAccountId", poupanca_}});
  const std::string cancelada = expense("Cinema");
  app_.invoke("cancel_transaction", {{"id", cancelada}});
  const std::string dividida = expense("Atacado", {{"categoryId", nullptr},
                                                   {"splits", {{{"categoryId", mercado_}, {"amount", 600}},
                                                               {{"categoryId", lazer_}, {"amount", 400}}}}});
  std::vector<std::string> all = {despesa, receita, transferencia, cancelada, dividida};
  const std::size_t audit_before = count("SELECT COUNT(*) FROM audit_log");

  // Sent in reverse order and with repeats; visited once each, in ascending id order.
  json ids = json::array();
  // The ids are sent reversed, with despesa repeated. new_uuid_v7 ids are time-ordered, so
  // ascending id order is creation order, which is also the order of skipped in the reply.
  for (auto it = all.rbegin(); it != all.rend(); ++it) ids.push_back(*it);
  ids.push_back(despesa);
  const auto reply = app_.invoke_text(
      "bulk_update_transactions", json({{"ids", ids}, {"changes", {{"categoryId", lazer_}}}}).dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  const json result = json::parse(reply.json);
  const std::string batch = result["batchId"];
  EXPECT_EQ(reply.json,
            R"({"batchId":")" + batch + R"(","skipped":[)" +
                R"({"description":"Salário","id":")" + receita + R"(","reason":"Lazer não é uma categoria de receita"},)" +
                R"({"description":"Guardar","id":")" + transferencia + R"(","reason":"transferência não tem categoria"},)" +
                R"({"description":"Cinema","id":")" + cancelada + R"(","reason":"está cancelado"},)" +
                R"({"description":"Atacado","id":")" + dividida +
                R"(","reason":"está dividido entre categorias: mude pela edição dele"}],"updated":1})");
  EXPECT_EQ(column(despesa, "category_id"), lazer_);
  EXPECT_EQ(column(receita, "category_id"), salario_);

  // One batch row holding the values from before, plus the history row of the changed entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log") - audit_before, 2);
  const auto batch_row = *app_.db().query_one(
      "SELECT entity_id, action, payload, user_id FROM audit_log WHERE entity = 'bulk'",
      [](const db::Row& r) { return std::vector<std::string>{r.text(0), r.text(1), r.text(2), r.text(3)}; });
  // The batch row keeps the values from before for the changed entry only, and is attributed to
  // the owner as user_id.
  EXPECT_EQ(batch_row, (std::vector<std::string>{
                           batch, "update",
                           R"({"items":[{"accountId":")" + conta_ + R"(","categoryId":")" + mercado_ + R"(","id":")" +
                               despesa + R"(","projectId":null,"responsibleUserId":null,"status":"confirmed","tags":[]}]})",
                           ana_}));
  // The batch adds one such row, so the other row predates the batch.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'transactions' AND action = 'update'"), 2);

  // On success, updated plus skipped is the number of distinct ids.
  EXPECT_EQ(result["updated"].get<std::size_t>() + result["skipped"].size(), all.size());
}

// An inactive category is accepted for the entry that already holds it, which counts as updated.
// For other entries it becomes a skip reason.
TEST_F(BulkCommands, CategoryChecksBecomeReasons) {
  const std::string velha = category("Velha", "expense", false);
  const std::string guardou_velha = expense("Antiga");
  app_.db().exec("UPDATE transactions SET category_id = ?1 WHERE id = ?2", velha, guardou_velha);
  const std::string outra = expense("Nova");
  const std::string fatura = expense("Fatura");
  // The lambda runs while the arguments are evaluated, so the investment row exists before the
  // UPDATE that points to it.
  app_.db().exec("UPDATE transactions SET type = 'investment', category_id = NULL, investment_id = ?1 WHERE id = ?2",
                 [&] {
                   std::string inv = ids::new_uuid_v7();
                   app_.db().exec(
                       "INSERT INTO investments (id, family_id, name, type, invested_amount, current_value) "
                       "VALUES (?1, ?2, 'CDB', 'cdb', 0, 0)",
                       inv, family_);
                   return inv;
                 }(),
                 fatura);

  // The category an entry already holds may stay archived; another entry cannot take it.
  auto result = bulk({guardou_velha, outra, fatura}, {{"categoryId", velha}});
  // Only guardou_velha, which already held Velha, counts as updated.
  EXPECT_EQ(result["updated"], 1);
  std::map<std::string, std::string> reasons;
  for (const auto& s : result["skipped"]) reasons[s["id"]] = s["reason"];
  EXPECT_EQ(reasons[outra], "a categoria Velha está inativa");
  EXPECT_EQ(reasons[fatura], "pagamento de fatura, aplicação e resgate mudam pelas telas deles");

  // An empty category id reaches the check as an unknown category.
  result = bulk({outra}, {{"categoryId", ""}});
  // An empty id is not a clear: the entry is skipped as unknown, and with nothing changed, batchId
  // is null.
  EXPECT_EQ(result["skipped"][0]["reason"], "categoria não encontrada");
  EXPECT_TRUE(result["batchId"].is_null());
}

TEST_F(BulkCommands, AccountAndStatusChanges) {
  const std::string abril = expense("Abril", {{"status", "pending"}});
  const std::string fevereiro = expense("Fevereiro", {{"date", "2025-02-10"}});
  const std::string transferencia =
      entry("Guardar", {{"type", "transfer"}, {"categoryId", nullptr}, {"destinationAccountId", poupanca_}});
  const std::string cartao = card_purchase("Loja");

  // Poupança opens in March: February cannot move there.
  auto result = bulk({abril, fevereiro, cartao}, {{"accountId", poupanca_}, {"status", "confirmed"}});
  // Both changes apply in one batch: abril moves to Poupança and turns confirmed.
  EXPECT_EQ(result["updated"], 1);
  std::map<std::string, std::string> reasons;
  for (const auto& s : result["skipped"]) reasons[s["id"]] = s["reason"];
  EXPECT_EQ(reasons[fevereiro], "a conta Poupança começa em 01/03/2025: o que aconteceu antes já está no saldo inicial");
  EXPECT_EQ(reasons[cartao], "compra no cartão não tem conta");
  EXPECT_EQ(column(abril, "account_id"), poupanca_);
  EXPECT_EQ(column(abril, "status"), "confirmed");

  // A status alone is no change for a card purchase.
  result = bulk({abril, cartao}, {{"status", "pending"}});
  // With a status change alone, the card purchase is skipped and abril goes back to pending.
  EXPECT_EQ(result["skipped"][0]["reason"], "compra no cartão é sempre confirmada");
  EXPECT_EQ(column(abril, "status"), "pending");

  // An archived account: only entries already on it may keep it.
  app_.invoke("archive_account", {{"id", poupanca_}});
  // abril is already on Poupança and keeps it. fevereiro is refused for the inactive account, not
  // for its date.
  result = bulk({abril, fevereiro}, {{"accountId", poupanca_}});
  EXPECT_EQ(result["updated"], 1);
  EXPECT_EQ(result["skipped"][0]["reason"], "a conta Poupança está inativa");
  app_.invoke("reactivate_account", {{"id", poupanca_}});

  // A transfer changes its source account only; onto its own destination the row is refused.
  EXPECT_EQ(bulk({transferencia}, {{"accountId", conta_}})["updated"], 1);
  // The transfer's source was already Conta, yet it still counts as updated, and its destination
  // stays Poupança.
  EXPECT_EQ(column(transferencia, "destination_account_id"), poupanca_);
  // Abril is visited first (the smaller id) and changed, then rolled back with the refusal.
  bulk({abril}, {{"accountId", conta_}});
  // Moving the transfer onto its own destination fails in the database. The whole batch, abril
  // included, is rolled back, so one database transaction covers all entries.
  const auto refused = bulk_error({transferencia, abril}, {{"accountId", poupanca_}});
  EXPECT_EQ(refused.code, "DB_ERROR");
  EXPECT_EQ(column(abril, "account_id"), conta_);
  EXPECT_EQ(column(transferencia, "account_id"), conta_);

  // A stored date that does not read as a date ends an account change.
  app_.db().exec("UPDATE transactions SET date = '2025-02-30' WHERE id = ?1", fevereiro);
  // 2025-02-30 is no real date, and the account change fails the whole request. A status change on
  // the same entry still succeeds.
  EXPECT_EQ(bulk_error({fevereiro}, {{"accountId", conta_}}), invalid("a data inválida"));
  EXPECT_EQ(bulk({fevereiro}, {{"status", "pending"}})["updated"], 1);
}

// Responsible and project follow the three-way rule: a value sets the column, null clears it, and
// an absent key leaves it as it is.
TEST_F(BulkCommands, ResponsibleAndProjectAreThreeWay) {
  const std::string obra = project("Obra");
  const std::string a = expense("A", {{"responsibleUserId", bia_}});
  const std::string b = expense("B", {{"responsibleUserId", bia_}});

  bulk({a, b}, {{"projectId", obra}, {"responsibleUserId", ana_}});
  EXPECT_EQ(column(a, "project_id"), obra);
  EXPECT_EQ(column(b, "responsible_user_id"), ana_);

  // Absent keeps, null clears.
  bulk({a}, {{"projectId", nullptr}});
  EXPECT_EQ(column(a, "project_id"), std::nullopt);
  EXPECT_EQ(column(a, "responsible_user_id"), ana_);
  bulk({a, b}, {{"responsibleUserId", nullptr}});
  EXPECT_EQ(column(a, "responsible_user_id"), std::nullopt);
  EXPECT_EQ(column(b, "responsible_user_id"), std::nullopt);
  EXPECT_EQ(column(b, "project_id"), obra);
}

TEST_F(BulkCommands, TagsAreAddedThenRemoved) {
  const std::string casa = tag("casa"), viagem = tag("viagem"), extra = tag("extra");
  const std::string a = expense("A", {{"tags", {casa}}});
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) ten.push_back(tag(fmt::format("t{}", i)));
  const std::string b = expense("B", {{"tags", ten}});

  // A link the entry already has stays one link and still counts the entry; no limit of ten here.
  auto result = bulk({a, b}, {{"addTags", {casa, viagem}}});
  // The entry that already had casa keeps a single link for it, and both entries count as updated.
  // b ends with twelve tags, from ten plus two.
  EXPECT_EQ(result["updated"], 2);
  EXPECT_EQ(tags_of(a).size(), 2u);
  EXPECT_EQ(tags_of(b).size(), 12u);

  // A tag in both lists ends unlinked. A change of tags alone writes no entry history.
  const auto history = count("SELECT COUNT(*) FROM audit_log WHERE entity = 'transactions'");
  // extra is in both lists and ends unlinked, so removal wins over adding. The history count stays
  // the same.
  bulk({a}, {{"addTags", {extra}}, {"removeTags", {viagem, extra}}});
  EXPECT_EQ(tags_of(a), std::vector<std::string>{casa});
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'transactions'"), history);
}

// a is pending with two tags, b has a responsible, and c is a card purchase. Each starting state
// is saved for later comparison.
TEST_F(BulkCommands, UndoWalksBackNewestFirstAndRestoresExactly) {
  const std::string casa = tag("casa"), viagem = tag("viagem"), depois = tag("depois");
  const std::string a = expense("A", {{"status", "pending"}, {"tags", {casa, viagem}}});
  const std::string b = expense("B", {{"responsibleUserId", bia_}});
  const std::string c = card_purchase("Loja");
  const std::string before_a = state_of(a), before_b = state_of(b), before_c = state_of(c);

  // Before any batch exists, an unknown id gets the same refusal as an older batch.
  EXPECT_EQ(app_.invoke_error("undo_bulk_update", {{"batchId", "nenhum"}}), invalid(kOnlyLatest));

  // The older batch touches all three entries.
  const std::string older =
      bulk({a, b, c}, {{"categoryId", lazer_}, {"removeTags", {viagem}}, {"projectId", project("Obra")}})["batchId"];
  const std::string middle_a = state_of(a), middle_b = state_of(b), middle_c = state_of(c);
  // The newer batch touches only a and b.
  const std::string newer =
      bulk({a, b}, {{"accountId", poupanca_}, {"status", "confirmed"}, {"responsibleUserId", nullptr}})["batchId"];
  EXPECT_NE(state_of(a), middle_a);

  // Only the latest batch not yet undone.
  EXPECT_EQ(app_.invoke_error("undo_bulk_update", {{"batchId", older}}), invalid(kOnlyLatest));
  // The reply is the bare count of restored items, 2.
  EXPECT_EQ(app_.invoke_text("undo_bulk_update", json({{"batchId", newer}}).dump()).json, "2");
  EXPECT_EQ(state_of(a), middle_a);
  EXPECT_EQ(state_of(b), middle_b);
  // Once undone, newer is refused again, because only batches not yet undone qualify.
  EXPECT_EQ(app_.invoke_error("undo_bulk_update", {{"batchId", newer}}), invalid(kOnlyLatest));

  // What happened after the batch is overwritten: a later edit, a cancellation, new tags; a tag
  // deleted meanwhile is not linked again. A card purchase cancelled since stays cancelled.
  app_.db().exec("UPDATE transactions SET category_id = ?1 WHERE id = ?2", mercado_, a);
  app_.db().exec("INSERT INTO transaction_tags (transaction_id, tag_id) VALUES (?1, ?2)", a, depois);
  app_.invoke("cancel_transaction", {{"id", b}});
  app_.db().exec("UPDATE transactions SET status = 'cancelled' WHERE id = ?1", c);
  app_.db().exec("DELETE FROM tags WHERE id = ?1", casa);
  // Answers 3, one per entry of the older batch, which is now the newest not yet undone.
  EXPECT_EQ(app_.invoke("undo_bulk_update", {{"batchId", older}}), 3);

  // Cuts one "id," out of a state string, using the comma that state_of puts after each tag.
  auto without = [&](std::string state, const std::string& id) {
    const auto at = state.find(id + ",");
    if (at != std::string::npos) state.erase(at, id.size() + 1);
    return state;
  };
  EXPECT_EQ(state_of(a), without(before_a, casa));
  EXPECT_EQ(tags_of(a), std::vector<std::string>{viagem});
  EXPECT_EQ(state_of(b), before_b);
  EXPECT_EQ(column(b, "status"), "confirmed");
  EXPECT_EQ(column(c, "category_id"), mercado_);
  EXPECT_EQ(column(c, "project_id"), std::nullopt);
  EXPECT_EQ(column(c, "status"), "cancelled");
  // c does not match its starting state: category and project are restored, but status stays
  // cancelled.
  EXPECT_NE(before_c, state_of(c));

  EXPECT_EQ(app_.invoke_error("undo_bulk_update", {{"batchId", older}}), invalid(kOnlyLatest));
  // Each undo writes its own bulk row with action undo, alongside the two update rows.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'bulk' AND action = 'undo'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'bulk' AND action = 'update'"), 2);
}

// A request that changes nothing records no batch, so the earlier batch is still the newest and
// can be undone.
TEST_F(BulkCommands, NothingChangedRecordsNoBatch) {
  const std::string a = expense("A");
  const std::string b = expense("B");
  app_.invoke("cancel_transaction", {{"id", b}});
  const std::string batch = bulk({a}, {{"categoryId", lazer_}})["batchId"];

  const auto result = bulk({b}, {{"categoryId", mercado_}});
  EXPECT_EQ(result, json({{"updated", 0},
                          {"batchId", nullptr},
                          {"skipped", {{{"id", b}, {"description", "B"}, {"reason", "está cancelado"}}}}}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE entity = 'bulk'"), 1);
  EXPECT_EQ(app_.invoke("undo_bulk_update", {{"batchId", batch}}), 1);
  EXPECT_EQ(column(a, "category_id"), mercado_);
}

// Batch rows are written by hand to show how undo reads whatever payload a batch holds.
TEST_F(BulkCommands, UndoReadsWhatTheBatchHolds) {
  const std::string a = expense("A", {{"status", "pending"}});
  auto record = [&](const std::string& batch, std::optional<std::string> payload) {
    app_.db().exec("INSERT INTO audit_log (entity, entity_id, action, payload) VALUES ('bulk', ?1, 'update', ?2)",
                   batch, payload);
  };
  // An item without status restores confirmed; odd fields read as null; foreign items change nothing.
  record("lote-1", R"({"items":[{"id":")" + a + R"(","categoryId":5,"accountId":")" + conta_ +
                       R"(","tags":[7,"nenhuma"]},{"id":9},"x",{"id":"alheio"}]})");
  // Answers 4, the number of items in the list, although three of them match no entry of this
  // family. categoryId 5 is not text and comes back as null. Tags that are not known tag ids link
  // nothing.
  EXPECT_EQ(app_.invoke("undo_bulk_update", {{"batchId", "lote-1"}}), 4);
  EXPECT_EQ(column(a, "status"), "confirmed");
  EXPECT_EQ(column(a, "category_id"), std::nullopt);
  EXPECT_TRUE(tags_of(a).empty());

  // A payload without "items" restores nothing and answers 0.
  record("lote-2", R"({"itens":[]})");
  EXPECT_EQ(app_.invoke("undo_bulk_update", {{"batchId", "lote-2"}}), 0);
  // The same holds for a payload that is an array.
  record("lote-3", R"([1,2])");
  EXPECT_EQ(app_.invoke("undo_bulk_update", {{"batchId", "lote-3"}}), 0);

  // A batch with no payload cannot be read, and the request fails.
  record("lote-4", std::nullopt);
  EXPECT_EQ(app_.invoke_error("undo_bulk_update", {{"batchId", "lote-4"}}), invalid("registro do lote ilegível"));
  EXPECT_EQ(app_.invoke_error("undo_bulk_update", json::object()),
            invalid("argumentos inválidos: falta o campo `batchId`"));
}

}  // namespace
}  // namespace valmora::commands

namespace valmora::commands {
namespace {

// Whichever columns a batch changes, each changed entry takes one history row, and its undo one
// more, holding the entry's whole row before and after.
TEST_F(BulkCommands, OneHistoryRowPerEntryWhicheverColumnsChange) {
  // Three single-entry batches: category only, category with responsible, and category with
  // status.
  const std::string so_categoria = expense("Só categoria");
  const std::string responsavel = expense("Responsável");
  const std::string situacao = expense("Situação", {{"status", "pending"}});
  // Counts the update rows in one entry's history.
  const auto history_rows = [&](const std::string& id) {
    return app_.db().query_int(
        "SELECT COUNT(*) FROM audit_log WHERE entity = 'transactions' AND entity_id = ?1 AND action = 'update'", id);
  };
  // The newest history payload of an entry, by descending audit id.
  const auto last_payload = [&](const std::string& id) {
    return *app_.db().query_one(
        "SELECT payload FROM audit_log WHERE entity = 'transactions' AND entity_id = ?1 ORDER BY id DESC LIMIT 1",
        [](const db::Row& r) { return r.text(0); }, id);
  };
  const std::map<std::string, std::string> before = {{so_categoria, state_of(so_categoria)},
                                                     {responsavel, state_of(responsavel)},
                                                     {situacao, state_of(situacao)}};

  // Every batch changes the category, and two of them also change one more column.
  const struct {
    std::string id;
    json changes;
  } batches[] = {{so_categoria, {{"categoryId", lazer_}}},
                 {responsavel, {{"categoryId", lazer_}, {"responsibleUserId", bia_}}},
                 {situacao, {{"categoryId", lazer_}, {"status", "confirmed"}}}};
  for (const auto& batch : batches) {
    const auto result = bulk({batch.id}, batch.changes);
    ASSERT_EQ(result["updated"], 1) << batch.id;
    EXPECT_EQ(history_rows(batch.id), 1);
    // The payload holds old and new rows under snake_case column names. account_id appears
    // although no batch changes it, so the whole row is stored.
    const json payload = json::parse(last_payload(batch.id));
    EXPECT_EQ(payload["old"]["category_id"], mercado_);
    EXPECT_EQ(payload["new"]["category_id"], lazer_);
    EXPECT_EQ(payload["new"]["account_id"], conta_);
  }
  EXPECT_EQ(column(responsavel, "responsible_user_id"), bia_);
  EXPECT_EQ(column(situacao, "status"), "confirmed");

  // Undone newest first: each entry is back as it was, with one more history row.
  for (int i = 0; i < 3; ++i) {
    // The batch that undo will accept: the newest bulk update with no undo row. Three passes walk
    // the batches newest first.
    const auto latest = *app_.db().query_one(
        "SELECT a.entity_id FROM audit_log a WHERE a.entity = 'bulk' AND a.action = 'update' AND NOT EXISTS "
        "(SELECT 1 FROM audit_log u WHERE u.entity = 'bulk' AND u.action = 'undo' AND u.entity_id = a.entity_id) "
        "ORDER BY a.id DESC LIMIT 1",
        [](const db::Row& r) { return r.text(0); });
    EXPECT_EQ(app_.invoke("undo_bulk_update", {{"batchId", latest}}), 1);
  }
  // All three entries are back as before, each with exactly one more history row.
  for (const auto& [id, state] : before) {
    EXPECT_EQ(state_of(id), state);
    EXPECT_EQ(history_rows(id), 2);
  }
  EXPECT_EQ(column(situacao, "status"), "pending");
}

}  // namespace
}  // namespace valmora::commands
