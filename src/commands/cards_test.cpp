// The card commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <string>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds the error the command layer is expected to return when input validation fails, as code
// INVALID_INPUT plus the exact user-facing message.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
// Builds the expected error for a lookup that finds nothing (code NOT_FOUND), so tests can compare
// whole errors with EXPECT_EQ.
ApiError missing(std::string_view message) { return ApiError{"NOT_FOUND", std::string(message)}; }

// Each test gets its own freshly migrated temporary database through app_. Every test therefore
// starts with the family "Casa", owner Ana, second member Bia, and one checking account "Banco"
// with nothing else stored.
class CardCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    // setup_family answers the new family, and its first member is the owner, Ana, who is also the
    // signed-in user for every command until sign_in changes it.
    family_ = family["id"].get<std::string>();
    ana_ = family["members"][0]["userId"].get<std::string>();
    // add_family_member answers the whole family, so Bia is read at index 1, after Ana; tests sign
    // in as bia_ to check the owner-only rules.
    bia_ = app_.invoke("add_family_member", {{"name", "Bia"}})["members"][1]["userId"].get<std::string>();
    // bank_ becomes the default payment account in input(), so it must exist before any card is
    // created.
    bank_ = create_account("Banco");
  }

  // create_account answers the full account list rather than the new row, so the id is found by
  // name; names passed here must differ from every other account name or the wrong id could be
  // picked.
  std::string create_account(std::string_view name) {
    const auto list = app_.invoke("create_account", {{"input",
                                                      {{"name", name},
                                                       {"type", "checking"},
                                                       {"initialBalance", 0},
                                                       {"initialBalanceDate", "2024-01-01"}}}});
    for (const auto& a : list["accounts"]) {
      if (a["name"] == name) return a["id"].get<std::string>();
    }
    // Throwing makes a test fail loudly instead of continuing with an empty id.
    throw std::runtime_error("account not in the list");
  }

  // A card input that passes every check. The limit is in centavos: the cap 100000000000 in
  // InputChecks is reported as R$ 1 bilhão, so 500000 here is R$ 5.000. Tests change one key at a
  // time from this base.
  json input(std::string_view name) const {
    return {{"name", name}, {"creditLimit", 500000}, {"closingDay", 10}, {"dueDay", 20},
            {"paymentAccountId", bank_}};
  }

  // Creates a card and answers its summary from the list.
  json create(const json& in) {
    // create_card answers the whole card list, so the new card is matched by name; this only works
    // when the name is already trimmed, which is why CreateReadsDefaultsAndCleansTheInput reads
    // index 0 instead.
    const auto list = app_.invoke("create_card", {{"input", in}});
    for (const auto& c : list["cards"]) {
      if (c["name"] == in["name"]) return c;
    }
    throw std::runtime_error("card not in the list");
  }

  // Rewrites the single session row so later commands run as the given user; a test that signs in
  // as bia_ must sign back in as ana_ before checking owner actions.
  void sign_in(const std::string& user) { app_.db().exec("UPDATE app_session SET user_id = ?1 WHERE id = 1", user); }

  // A query that yields no value answers -1, which never equals an expected count, so an empty
  // result still fails the check.
  std::int64_t count(std::string_view sql) { return app_.db().query_int(sql).value_or(-1); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string ana_;
  std::string bia_;
  std::string bank_;
};

TEST_F(CardCommands, EmptyList) {
  // Compared as raw text, so both the field names and the zero total for a family with no cards
  // are pinned exactly.
  EXPECT_EQ(app_.invoke_text("list_cards", "").json, R"({"cards":[],"outstandingTotal":0})");
}

TEST_F(CardCommands, CreateReadsDefaultsAndCleansTheInput) {
  // The dates taken before and after creation bracket the moment the card is stored, so the
  // autoDebitSince check still holds if the local day changes mid-test.
  const std::string before = dates::local_today_text();
  // Runs of inner spaces collapse to one and the ends are trimmed: "  Roxo   Nu " is expected back
  // as "Roxo Nu", and fields made only of spaces come back as null.
  json in = input("  Roxo   Nu ");
  in["institution"] = "  Nu  Pagamentos ";
  in["brand"] = "   ";
  in["ownerUserId"] = "   ";
  in["paymentAccountId"] = " " + bank_ + " ";
  // Index 0 is the only card; create() can't be used because it would look for the untrimmed name.
  const json card = app_.invoke("create_card", {{"input", in}})["cards"][0];
  const std::string after = dates::local_today_text();
  EXPECT_EQ(card["name"], "Roxo Nu");
  EXPECT_EQ(card["institution"], "Nu Pagamentos");
  EXPECT_EQ(card["brand"], nullptr);
  EXPECT_EQ(card["ownerUserId"], nullptr);
  EXPECT_EQ(card["paymentAccountId"], bank_);
  EXPECT_EQ(card["paymentAccountName"], "Banco");
  // Defaults when the input leaves them out: minimum payment 1500 basis points (15%, where 10000
  // is 100%), no automatic debit, due dates following business days, and the card active.
  EXPECT_EQ(card["minimumPercentBp"], 1500);
  EXPECT_EQ(card["autoDebit"], false);
  EXPECT_EQ(card["autoDebitSince"], nullptr);
  EXPECT_EQ(card["businessDays"], true);
  EXPECT_EQ(card["active"], true);
  EXPECT_EQ(card["used"], 0);
  // With nothing spent, used is 0 and available equals the whole 500000 limit.
  EXPECT_EQ(card["available"], 500000);
  EXPECT_EQ(card["overLimit"], false);
  EXPECT_EQ(card["invoiceToPay"], nullptr);
  // The current invoice is computed without storing a row: its id is null, and the invoices table
  // stays empty.
  EXPECT_EQ(card["currentInvoice"]["id"], nullptr);
  EXPECT_EQ(card["currentInvoice"]["total"], 0);
  EXPECT_EQ(card["currentInvoice"]["status"], "open");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);

  // Turning automatic debit on at creation stamps autoDebitSince with today's local date. A
  // minimum of 0 is accepted, and the holder may be a member other than the owner.
  json automatic = input("Auto");
  automatic["autoDebit"] = true;
  automatic["businessDays"] = false;
  automatic["minimumPercentBp"] = 0;
  automatic["ownerUserId"] = bia_;
  const json a = create(automatic);
  EXPECT_EQ(a["autoDebit"], true);
  EXPECT_TRUE(a["autoDebitSince"] == before || a["autoDebitSince"] == after);
  EXPECT_EQ(a["businessDays"], false);
  EXPECT_EQ(a["minimumPercentBp"], 0);
  EXPECT_EQ(a["ownerUserId"], bia_);
}

TEST_F(CardCommands, InputChecks) {
  // An archived account, kept to check that an inactive payment account is refused on creation.
  const std::string archived = create_account("Antiga");
  app_.invoke("archive_account", {{"id", archived}});
  struct Case {
    std::string_view key;
    json value;
    ApiError error;
  };
  // Each case changes one key of the valid input, so its error can only come from that key.
  // Lengths of 61 and a limit of 100000000001 sit one past the accepted bounds. Null values and a
  // closingDay of -1 fail while the arguments are decoded, which gives the "argumentos inválidos"
  // messages. A closingDay of 0 decodes as u32 and then fails the 1 to 31 range check.
  const Case cases[] = {
      {"name", "  ", invalid("informe o nome do cartão")},
      {"name", std::string(61, 'a'), invalid("o nome do cartão pode ter no máximo 60 caracteres")},
      {"institution", std::string(61, 'b'), invalid("o nome da instituição pode ter no máximo 60 caracteres")},
      {"brand", std::string(61, 'c'), invalid("a bandeira pode ter no máximo 60 caracteres")},
      {"creditLimit", -1, invalid("o limite não pode ser negativo")},
      {"creditLimit", 100000000001, invalid("o limite é maior que o permitido (R$ 1 bilhão)")},
      {"closingDay", 0, invalid("o dia de fechamento vai de 1 a 31")},
      {"closingDay", 32, invalid("o dia de fechamento vai de 1 a 31")},
      {"dueDay", 0, invalid("o dia de vencimento vai de 1 a 31")},
      {"dueDay", 32, invalid("o dia de vencimento vai de 1 a 31")},
      {"ownerUserId", "alguém", invalid("o titular precisa ser um membro da família")},
      {"paymentAccountId", "  ", invalid("escolha a conta de pagamento da fatura")},
      {"paymentAccountId", "nada", missing("conta de pagamento não encontrada")},
      {"paymentAccountId", archived, invalid("a conta Antiga está inativa")},
      {"minimumPercentBp", -1, invalid("o pagamento mínimo vai de 0% a 100% da fatura")},
      {"minimumPercentBp", 10001, invalid("o pagamento mínimo vai de 0% a 100% da fatura")},
      {"autoDebit", nullptr, invalid("argumentos inválidos: tipo inválido: nulo, esperado booleano")},
      {"businessDays", nullptr, invalid("argumentos inválidos: tipo inválido: nulo, esperado booleano")},
      {"minimumPercentBp", nullptr, invalid("argumentos inválidos: tipo inválido: nulo, esperado número inteiro (i64)")},
      {"closingDay", -1, invalid("argumentos inválidos: valor inválido: inteiro `-1`, esperado número inteiro (u32)")},
  };
  for (const auto& c : cases) {
    json in = input("Cartão");
    in[std::string(c.key)] = c.value;
    // Streaming the key and value names the failing case in the test output.
    EXPECT_EQ(app_.invoke_error("create_card", {{"input", in}}), c.error) << c.key << " " << c.value;
  }
  // A member of another family is no holder here.
  app_.db().exec("INSERT INTO users (id, name) VALUES ('estranho', 'Zé')");
  json stranger = input("Cartão");
  stranger["ownerUserId"] = "estranho";
  EXPECT_EQ(app_.invoke_error("create_card", {{"input", stranger}}),
            invalid("o titular precisa ser um membro da família"));
  // None of the refused inputs left a card behind.
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_cards"), 0);

  // Both bounds are allowed.
  json edges = input("Limites");
  edges["creditLimit"] = 100000000000;
  edges["minimumPercentBp"] = 10000;
  edges["closingDay"] = 31;
  edges["dueDay"] = 1;
  EXPECT_EQ(create(edges)["creditLimit"], 100000000000);
  json zero = input("Zero");
  zero["creditLimit"] = 0;
  EXPECT_EQ(create(zero)["creditLimit"], 0);
}

// Name clashes ignore case ("Nubank" blocks "NUBANK"), and the error repeats the name that was
// attempted. Renaming a card to a variant of its own name is allowed.
TEST_F(CardCommands, NamesAreUniqueAmongActiveCards) {
  const std::string nubank = create(input("Nubank"))["id"];
  EXPECT_EQ(app_.invoke_error("create_card", {{"input", input("NUBANK")}}),
            invalid("já existe um cartão ativo chamado NUBANK"));
  const std::string other = create(input("Inter"))["id"];
  EXPECT_EQ(app_.invoke_error("update_card", {{"id", other}, {"input", input("nubank")}}),
            invalid("já existe um cartão ativo chamado nubank"));
  app_.invoke("update_card", {{"id", nubank}, {"input", input("NuBank")}});  // its own name passes

  // An archived card may take a name that an active card already has; the clash is then checked
  // when it is reactivated.
  app_.invoke("archive_card", {{"id", other}});
  const auto renamed = app_.invoke("update_card", {{"id", other}, {"input", input("nubank")}});
  EXPECT_EQ(renamed["cards"][1]["name"], "nubank");
  EXPECT_EQ(renamed["cards"][1]["active"], false);
  EXPECT_EQ(app_.invoke_error("reactivate_card", {{"id", other}}), invalid("já existe um cartão ativo chamado nubank"));

  // Once the conflicting card is archived, the other card's reactivation succeeds.
  app_.invoke("archive_card", {{"id", nubank}});
  const auto back = app_.invoke("reactivate_card", {{"id", other}});
  EXPECT_EQ(back["cards"][0]["id"], other);
  EXPECT_EQ(back["cards"][0]["active"], true);

  // Reactivating an active card writes nothing.
  const auto stamp = [&] {
    return app_.db().query_one("SELECT updated_at FROM credit_cards WHERE id = ?1",
                               [](const db::Row& r) { return r.text(0); }, other);
  };
  const auto before = stamp();
  app_.invoke("reactivate_card", {{"id", other}});
  EXPECT_EQ(stamp(), before);
}

TEST_F(CardCommands, UpdateKeepsOrRestartsAutomaticDebit) {
  json in = input("Nubank");
  in["autoDebit"] = true;
  const std::string id = create(in)["id"];
  // Back-dates the stored start so it can't be confused with today's date that a new start would
  // get.
  app_.db().exec("UPDATE credit_cards SET auto_debit_since = '2024-01-15' WHERE id = ?1", id);
  in["creditLimit"] = 1000;
  auto list = app_.invoke("update_card", {{"id", id}, {"input", in}});
  // Editing other fields while autoDebit stays true keeps the original start date.
  EXPECT_EQ(list["cards"][0]["autoDebitSince"], "2024-01-15");
  EXPECT_EQ(list["cards"][0]["creditLimit"], 1000);

  in["autoDebit"] = false;
  list = app_.invoke("update_card", {{"id", id}, {"input", in}});
  // Turning automatic debit off clears its start date; turning it back on starts a fresh date
  // rather than restoring 2024-01-15.
  EXPECT_EQ(list["cards"][0]["autoDebitSince"], nullptr);
  in["autoDebit"] = true;
  list = app_.invoke("update_card", {{"id", id}, {"input", in}});
  EXPECT_NE(list["cards"][0]["autoDebitSince"], nullptr);
  EXPECT_NE(list["cards"][0]["autoDebitSince"], "2024-01-15");
}

TEST_F(CardCommands, UpdateMayKeepAnArchivedPaymentAccount) {
  const std::string old = create_account("Velha");
  json in = input("Nubank");
  in["paymentAccountId"] = old;
  const std::string id = create(in)["id"];
  app_.invoke("archive_account", {{"id", old}});
  // Keeping the payment account the card already has is allowed even after that account was
  // archived.
  EXPECT_EQ(app_.invoke("update_card", {{"id", id}, {"input", in}})["cards"][0]["paymentAccountName"], "Velha");

  const std::string other = create_account("Outra");
  app_.invoke("archive_account", {{"id", other}});
  in["paymentAccountId"] = other;
  // Switching to a different archived account is refused, unlike keeping the current one.
  EXPECT_EQ(app_.invoke_error("update_card", {{"id", id}, {"input", in}}), invalid("a conta Outra está inativa"));
  EXPECT_EQ(app_.invoke_error("update_card", {{"id", "nada"}, {"input", input("X")}}),
            missing("cartão não encontrado"));
}

TEST_F(CardCommands, DeleteOnlyWhatWasNeverUsed) {
  const std::string used = create(input("Usado"))["id"];
  // Inserting a bare invoice row is enough to mark the card as used.
  app_.db().exec(
      "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
      "VALUES (?1, ?2, '2024-05', '2024-05-10', '2024-05-20')",
      ids::new_uuid_v7(), used);
  EXPECT_EQ(app_.invoke_error("delete_card", {{"id", used}}),
            invalid("este cartão já foi usado e não pode ser excluído; arquive-o para escondê-lo sem perder o "
                    "histórico"));
  // The refused delete left the card in place.
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_cards"), 1);

  const std::string unused = create(input("Livre"))["id"];
  // delete_card answers the remaining list, and deleting the same id again reports not found.
  const auto list = app_.invoke("delete_card", {{"id", unused}});
  ASSERT_EQ(list["cards"].size(), 1u);
  EXPECT_EQ(list["cards"][0]["id"], used);
  EXPECT_EQ(app_.invoke_error("delete_card", {{"id", unused}}), missing("cartão não encontrado"));
}

TEST_F(CardCommands, OwnerOnlyAndOtherFamilies) {
  const std::string id = create(input("Nubank"))["id"];
  // Bia is a member but not the owner: she may read cards but not change them.
  sign_in(bia_);
  EXPECT_EQ(app_.invoke("list_cards")["cards"].size(), 1u);
  EXPECT_EQ(app_.invoke("get_card", {{"id", id}})["card"]["id"], id);
  for (const char* command : {"archive_card", "reactivate_card", "delete_card"}) {
    EXPECT_EQ(app_.invoke_error(command, {{"id", id}}), invalid("só o dono da família pode fazer isso")) << command;
  }
  EXPECT_EQ(app_.invoke_error("create_card", {{"input", input("Outro")}}),
            invalid("só o dono da família pode fazer isso"));
  EXPECT_EQ(app_.invoke_error("update_card", {{"id", id}, {"input", input("Outro")}}),
            invalid("só o dono da família pode fazer isso"));
  // Signing back in as the owner makes sure the not-found errors below come from the family check
  // and not from the owner-only rule.
  sign_in(ana_);

  // A card of another family is not found and stays as it was.
  app_.db().exec("INSERT INTO families (id, name, created_at) VALUES ('outra', 'Outra', '2999-01-01T00:00:00.000Z')");
  // A card of another family, inserted directly with only the required columns.
  app_.db().exec(
      "INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) "
      "VALUES ('alheio', 'outra', 'Alheio', 1, 1, 2)");
  for (const char* command : {"get_card", "archive_card", "reactivate_card", "delete_card"}) {
    EXPECT_EQ(app_.invoke_error(command, {{"id", "alheio"}}), missing("cartão não encontrado")) << command;
  }
  // Still active and present, so neither archive nor delete touched it; list_cards also leaves it
  // out.
  EXPECT_EQ(count("SELECT COUNT(*) FROM credit_cards WHERE id = 'alheio' AND active = 1"), 1);
  EXPECT_EQ(app_.invoke("list_cards")["cards"].size(), 1u);
  // A missing id fails while the arguments are decoded, before any lookup.
  EXPECT_EQ(app_.invoke_error("get_card", json::object()), invalid("argumentos inválidos: falta o campo `id`"));
}

TEST_F(CardCommands, DetailAnswersTheCardAndItsInvoices) {
  const std::string id = create(input("Nubank"))["id"];
  // ok is asserted first so a failed command doesn't surface as a parse error.
  const auto reply = app_.invoke_text("get_card", R"({"id":")" + id + R"("})");
  ASSERT_TRUE(reply.ok);
  const json detail = json::parse(reply.json);
  EXPECT_EQ(detail["invoices"], json::array());
  EXPECT_EQ(detail["card"]["name"], "Nubank");
  // Listed alphabetically. Comparing the full key list pins the exact set of card fields, so
  // adding or dropping a field makes this test fail.
  const json keys = {"active", "autoDebit", "autoDebitSince", "available", "brand", "businessDays", "closingDay",
                     "creditLimit", "currentInvoice", "dueDay", "id", "institution", "invoiceToPay", "invoicesToPay",
                     "minimumPercentBp", "name", "overLimit", "ownerUserId", "paymentAccountId",
                     "paymentAccountName", "used"};
  json seen = json::array();
  for (const auto& [k, v] : detail["card"].items()) seen.push_back(k);
  EXPECT_EQ(seen, keys);
  json invoice_keys = json::array();
  for (const auto& [k, v] : detail["card"]["currentInvoice"].items()) invoice_keys.push_back(k);
  EXPECT_EQ(invoice_keys, (json{"carriedIn", "carriedOut", "carriedOutParts", "carriedToMonth", "closingDate",
                                "credits", "dueDate", "id", "paidAmount", "paymentAccountId", "paymentAccountName",
                                "paymentDate", "paymentTransactionId", "pendingPayment", "prepaid", "referenceMonth",
                                "status", "total"}));
}

TEST_F(CardCommands, UpdateSynchronisesTheStoredInvoices) {
  json in = input("Nubank");
  // Business days are off, so a stored due date on a weekend stays as it is.
  in["businessDays"] = false;
  const std::string id = create(in)["id"];
  // An invoice due on a Saturday far ahead, stored while business days were off.
  app_.db().exec(
      "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
      "VALUES ('jun', ?1, '2030-06', '2030-06-10', '2030-06-22')",
      id);
  // Saving without changes keeps the Saturday 2030-06-22 due date.
  app_.invoke("update_card", {{"id", id}, {"input", in}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE due_date = '2030-06-22'"), 1);
  in["businessDays"] = true;
  // Turning business days on rewrites the stored invoice, moving the Saturday due date to Monday
  // 2030-06-24.
  app_.invoke("update_card", {{"id", id}, {"input", in}});
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE due_date = '2030-06-24'"), 1);
}

TEST_F(CardCommands, PreviewAndSync) {
  const std::string id = create(input("Nubank"))["id"];
  const json preview = app_.invoke(
      "preview_card_purchase",
      {{"input", {{"creditCardId", id}, {"amount", 1000}, {"date", "2030-05-09"}, {"installments", 3}}}});
  // 1000 split into 3 is 333 with 1 left over, and the extra centavo goes to the first
  // installment: 334, 333, 333. The purchase on the 9th comes before the closing day (10), so
  // installment 1 lands on the May invoice. Availability drops by the whole 1000, not just the
  // first installment.
  EXPECT_EQ(preview, json::parse(R"({"availableAfter":499000,"availableBefore":500000,"installments":[)"
                                 R"({"amount":334,"closingDate":"2030-05-10","dueDate":"2030-05-20","number":1,)"
                                 R"("referenceMonth":"2030-05","totalInstallments":3},)"
                                 R"({"amount":333,"closingDate":"2030-06-10","dueDate":"2030-06-20","number":2,)"
                                 R"("referenceMonth":"2030-06","totalInstallments":3},)"
                                 R"({"amount":333,"closingDate":"2030-07-10","dueDate":"2030-07-20","number":3,)"
                                 R"("referenceMonth":"2030-07","totalInstallments":3}],"overLimit":false})"));
  // A preview stores no invoices.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  // 0 and 49 sit just outside the allowed range of 1 to 48 installments.
  for (const int n : {0, 49}) {
    EXPECT_EQ(app_.invoke_error("preview_card_purchase", {{"input",
                                                          {{"creditCardId", id},
                                                           {"amount", 1000},
                                                           {"date", "2030-05-09"},
                                                           {"installments", n}}}}),
              invalid("a compra pode ser dividida de 1 a 48 parcelas"));
  }

  // With no invoices, sync has nothing to auto-pay or flag as overdue. A month of 13 is refused as
  // an invalid date, and a missing today field fails while decoding.
  EXPECT_EQ(app_.invoke_text("sync_cards", R"({"today":"2030-01-01"})").json, R"({"autoPaid":[],"overdue":[]})");
  EXPECT_EQ(app_.invoke_error("sync_cards", {{"today", "2030-13-01"}}), invalid("a data de hoje é inválida"));
  EXPECT_EQ(app_.invoke_error("sync_cards", json::object()), invalid("argumentos inválidos: falta o campo `today`"));
  sign_in(bia_);
  // A non-owner may run sync too.
  EXPECT_EQ(app_.invoke("sync_cards", {{"today", "2030-01-01"}})["overdue"], json::array());
}

TEST_F(CardCommands, PurchaseAndInvoiceCommands) {
  const std::string id = create(input("Nubank"))["id"];
  const std::string food =
      app_.invoke("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}}}})[0]["id"];
  sign_in(bia_);  // open to every member
  // 600000 is above the 500000 limit, so the purchase is stored but flagged overLimit. Its 2
  // installments produce 2 invoices.
  const json created = app_.invoke("create_card_purchase", {{"input",
                                                             {{"creditCardId", id},
                                                              {"description", "Mesa"},
                                                              {"amount", 600000},
                                                              {"date", dates::local_today_text()},
                                                              {"installments", 2},
                                                              {"categoryId", food}}}});
  EXPECT_EQ(created["overLimit"], true);
  EXPECT_EQ(created["detail"]["card"]["overLimit"], true);
  EXPECT_EQ(created["detail"]["invoices"].size(), 2u);
  const std::string purchase = created["transactionId"];
  EXPECT_EQ(created["detail"]["invoices"][0]["installments"][0]["transactionId"], purchase);
  EXPECT_EQ(created["detail"]["invoices"][0]["installments"][0]["status"], "pending");
  EXPECT_EQ(created["detail"]["invoices"][0]["carryoversIn"], json::array());

  const json updated = app_.invoke("update_card_purchase",
                                   {{"id", purchase}, {"changes", {{"description", "Mesa nova"}, {"categoryId", food}}}});
  EXPECT_EQ(updated["invoices"][0]["installments"][0]["description"], "Mesa nova");
  // Only the start of the message is checked (rfind at position 0): a null categoryId in the
  // changes is rejected while decoding.
  EXPECT_EQ(app_.invoke_error("update_card_purchase",
                              {{"id", purchase}, {"changes", {{"description", "X"}, {"categoryId", nullptr}}}})
                .message.rfind("argumentos inválidos: tipo inválido: nulo", 0),
            0u);
  // Cancelling removes every installment, leaving no invoices and nothing used.
  const json cancelled = app_.invoke("cancel_card_purchase", {{"id", purchase}});
  EXPECT_EQ(cancelled["invoices"], json::array());
  EXPECT_EQ(cancelled["card"]["used"], 0);

  EXPECT_EQ(app_.invoke_error("cancel_card_purchase", {{"id", "nada"}}), missing("compra no cartão não encontrada"));
  EXPECT_EQ(app_.invoke_error("pay_invoice", {{"invoiceId", "nada"}, {"input", {{"date", "2030-01-01"}}}}),
            missing("fatura não encontrada"));
  // With the date missing, the decoding error comes before the invoice lookup that gives "fatura
  // não encontrada" above.
  EXPECT_EQ(app_.invoke_error("pay_invoice", {{"invoiceId", "nada"}, {"input", json::object()}}),
            invalid("argumentos inválidos: falta o campo `date`"));
  EXPECT_EQ(app_.invoke_error("undo_invoice_payment", {{"invoiceId", "nada"}}), missing("fatura não encontrada"));
  EXPECT_EQ(app_.invoke_error("charge_late_fees",
                              {{"invoiceId", "nada"}, {"input", {{"categoryId", food}, {"date", "2030-01-01"}}}}),
            missing("fatura não encontrada"));
}

TEST_F(CardCommands, CreditCommands) {
  const std::string id = create(input("Nubank"))["id"];
  // An unknown card id answers an empty list rather than an error.
  EXPECT_EQ(app_.invoke("list_card_credits", {{"cardId", "nada"}}), json::array());
  EXPECT_EQ(app_.invoke_error("undo_card_refund", {{"creditId", "nada"}}), missing("estorno não encontrado"));
  EXPECT_EQ(app_.invoke_error("undo_card_prepayment", {{"creditId", "nada"}}), missing("adiantamento não encontrado"));
  // An empty selection is refused before the purchase id is looked up, so an unknown id still gets
  // the validation message.
  EXPECT_EQ(app_.invoke_error("anticipate_installments", {{"id", "nada"}, {"input", {{"numbers", json::array()}}}}),
            invalid("escolha ao menos uma parcela para antecipar"));
  EXPECT_EQ(app_.invoke_error("anticipate_installments", {{"id", "nada"}, {"input", {{"numbers", {-1}}}}}),
            invalid("argumentos inválidos: valor inválido: inteiro `-1`, esperado número inteiro (u32)"));
  EXPECT_EQ(app_.invoke_error("refund_card_purchase",
                              {{"id", "nada"}, {"input", {{"amount", 1}, {"date", "2024-01-01"}}}}),
            missing("compra no cartão não encontrada"));
  // A prepayment takes money from the account at once, so a future date is refused.
  EXPECT_EQ(app_.invoke_error("prepay_card_invoice",
                              {{"cardId", id}, {"input", {{"amount", 100}, {"date", "2199-01-01"}}}}),
            invalid("o adiantamento não pode ter data futura: o dinheiro sai da conta na hora"));
  EXPECT_EQ(app_.invoke_error("undo_anticipation", {{"id", "nada"}}), missing("compra no cartão não encontrada"));

  // A prepayment today, without an invoice, lands on the open invoice and is listed.
  const json detail = app_.invoke("prepay_card_invoice",
                                  {{"cardId", id}, {"input", {{"amount", 2500}, {"date", dates::local_today_text()}}}});
  EXPECT_EQ(detail["card"]["used"], -2500);
  const json credits = app_.invoke("list_card_credits", {{"cardId", id}});
  ASSERT_EQ(credits.size(), 1u);
  json keys = json::array();
  for (const auto& [k, v] : credits[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (json{"amount", "anticipation", "creditAmount", "date", "description", "id",
                        "invoiceReferenceMonth", "kind", "transactionId"}));
  EXPECT_EQ(credits[0]["kind"], "prepayment");
  const json undone = app_.invoke("undo_card_prepayment", {{"creditId", credits[0]["id"]}});
  EXPECT_EQ(undone["card"]["used"], 0);
}

}  // namespace
}  // namespace valmora::commands
