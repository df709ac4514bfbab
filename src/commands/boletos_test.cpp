// The boleto commands driven end to end through the command layer.
#include <gtest/gtest.h>

#include <string>

#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

// The same boleto in three forms: the bare digits of the line, its barcode, and the line as typed
// with dots and spaces. All three must read to the same reply.
constexpr std::string_view kLine = "34191090080012345123945678900007510160000015000";
constexpr std::string_view kBarcode = "34195101600000150001090000123451234567890000";
constexpr std::string_view kTyped = "34191.09008 00123.451239 45678.900007 5 10160000015000";
// The refusal for a code whose digits fail the check.
constexpr std::string_view kInvalidCode =
    "código do boleto inválido: confira os números (algum dígito pode ter sido trocado)";

// Raises one digit by one, with 9 wrapping to 0, so the digit always changes: '3' becomes '4', '9'
// becomes '0'. Only digits are passed in.
std::string with_digit_changed(std::string_view line, std::size_t index) {
  std::string out(line);
  out[index] = out[index] == '9' ? '0' : static_cast<char>(out[index] + 1);
  return out;
}

class BoletoCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto family =
        app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    family_ = family["id"].get<std::string>();
    const auto list = app_.invoke(
        "create_account",
        {{"input", {{"name", "Banco"}, {"type", "checking"}, {"initialBalance", 0}, {"initialBalanceDate", "2025-01-01"}}}});
    account_ = list["accounts"][0]["id"].get<std::string>();
    // The category is written straight into the table with a fresh id for the family.
    bills_ = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO categories (id, family_id, name, kind) VALUES (?1, ?2, 'Contas', 'expense')", bills_,
                   family_);
  }

  json read(std::string_view code, std::string_view today = "2025-03-01") {
    return app_.invoke("read_boleto", {{"code", code}, {"today", today}});
  }

  // A complete, valid input. Tests erase or change one key of it.
  json input(std::string_view code, std::string_view description = "Conta de luz") const {
    return {{"code", code},           {"description", description}, {"amount", 15000},
            {"dueDate", "2025-03-10"}, {"accountId", account_},      {"categoryId", bills_}};
  }

  json create(const json& in) { return app_.invoke("create_boleto", {{"input", in}, {"today", "2025-03-01"}}); }

  Invoker app_{db::open_migrated_temp_db()};
  std::string family_;
  std::string account_;
  std::string bills_;
};

TEST_F(BoletoCommands, ReadsTheBankLineItsBarcodeAndTheTypedForm) {
  const std::string expected =
      R"({"amount":15000,"bankCode":"341","code":"34191090080012345123945678900007510160000015000",)"
      R"("dueDate":"2025-03-10","duplicateOf":null,)"
      R"("formatted":"34191.09008 00123.451239 45678.900007 5 10160000015000","issuer":"Itaú","kind":"bank"})";
  for (const std::string_view code : {kLine, kBarcode, kTyped}) {
    // The unknown key extra is ignored.
    const auto reply =
        app_.invoke_text("read_boleto", json{{"code", code}, {"today", "2025-03-01"}, {"extra", 1}}.dump());
    ASSERT_TRUE(reply.ok) << reply.json;
    // The reply is compared as text, so the key order and the null values are checked too.
    EXPECT_EQ(reply.json, expected) << code;
  }
}

TEST_F(BoletoCommands, ReadsCollectionLinesAndRebuildsBankBarcodes) {
  // A 48-digit line reads as a collection: it has no due date or bank code, and is formatted in
  // four hyphenated groups.
  EXPECT_EQ(read("826200000014234500790006110250031231456789012345"),
            (json{{"kind", "collection"},
                  {"code", "826200000014234500790006110250031231456789012345"},
                  {"formatted", "82620000001-4 23450079000-6 11025003123-1 45678901234-5"},
                  {"amount", 12345},
                  {"dueDate", nullptr},
                  {"bankCode", nullptr},
                  {"issuer", "Saneamento"},
                  {"duplicateOf", nullptr}}));
  // A barcode whose general digit comes from a remainder of 1.
  EXPECT_EQ(read("34191101600000150021090000123451234567890000")["code"],
            "34191090080012345123945678900007110160000015002");
  // Factor 1000 is 2000-07-03 plus turns of 9000 days: the turn nearest today.
  EXPECT_EQ(read("34198100000000150001090000123451234567890000", "2025-03-10")["dueDate"], "2025-02-22");
}

TEST_F(BoletoCommands, RefusesInTheOrderTodayDigitsFamily) {
  struct Case {
    std::string code;
    std::string today;
    std::string message;
  };
  // A digit changed near the start and at the end, a wrong length, no digits at all, and an
  // invalid today. The last case also holds no digits, but the date message wins, so today is
  // checked first.
  const Case cases[] = {
      {with_digit_changed(kLine, 12), "2025-03-01", std::string(kInvalidCode)},
      {with_digit_changed(kLine, 46), "2025-03-01", std::string(kInvalidCode)},
      {"12345", "2025-03-01", "a linha digitável tem 47 dígitos (48 em contas de consumo); veio com 5"},
      {"abc", "2025-03-01", "cole a linha digitável do boleto"},
      {"abc", "2025-02-30", "a data de hoje é inválida"},
  };
  // Reading and creating must refuse the same code with the same message.
  for (const auto& c : cases) {
    EXPECT_EQ(app_.invoke_error("read_boleto", {{"code", c.code}, {"today", c.today}}), invalid(c.message)) << c.code;
    EXPECT_EQ(app_.invoke_error("create_boleto", {{"input", input(c.code)}, {"today", c.today}}), invalid(c.message))
        << c.code;
  }
  // A missing today is an argument error, not a date error.
  EXPECT_EQ(app_.invoke_error("read_boleto", {{"code", kLine}}), invalid("argumentos inválidos: falta o campo `today`"));

  // A database with no family. A short code still reports its length, while a valid line reports
  // the missing family, so the digits are checked before the family.
  Invoker empty{db::open_migrated_temp_db()};
  EXPECT_EQ(empty.invoke_error("read_boleto", {{"code", "12"}, {"today", "2025-03-01"}}),
            invalid("a linha digitável tem 47 dígitos (48 em contas de consumo); veio com 2"));
  EXPECT_EQ(empty.invoke_error("read_boleto", {{"code", kLine}, {"today", "2025-03-01"}}),
            (ApiError{"NOT_FOUND", "a família ainda não foi criada"}));
}

TEST_F(BoletoCommands, CreateStoresTheLineAndRefusesDuplicatesUntilCancelled) {
  // Created from the barcode form but stored as the line. The entry is a pending expense dated on
  // the due date.
  const auto first = create(input(kBarcode));
  EXPECT_EQ(first["boletoCode"], kLine);
  EXPECT_EQ(first["type"], "expense");
  EXPECT_EQ(first["status"], "pending");
  EXPECT_EQ(first["date"], "2025-03-10");
  EXPECT_EQ(first["amount"], 15000);
  EXPECT_EQ(first["description"], "Conta de luz");
  EXPECT_EQ(first["categoryId"], bills_);
  EXPECT_EQ(first["accountId"], account_);
  // Any form of the same boleto now reads as a duplicate of that entry, shown by description and
  // due date.
  EXPECT_EQ(read(kTyped)["duplicateOf"], "Conta de luz (10/03/2025)");

  const ApiError duplicate = invalid("este boleto já foi lançado: Conta de luz (10/03/2025)");
  // A different description doesn't help, because duplicates are matched by the code.
  EXPECT_EQ(app_.invoke_error("create_boleto", {{"input", input(kTyped, "Outra")}, {"today", "2025-03-01"}}),
            duplicate);
  json again = input(kLine, "Luz de novo");
  // With allowDuplicate set, a second entry with the same line is accepted.
  again["allowDuplicate"] = true;
  const auto second = create(again);
  EXPECT_EQ(second["boletoCode"], kLine);
  EXPECT_NE(second["id"], first["id"]);

  // With the first entry cancelled, the second one still blocks, and its description is the one
  // named.
  app_.invoke("cancel_transaction", {{"id", first["id"]}});
  EXPECT_EQ(app_.invoke_error("create_boleto", {{"input", input(kLine)}, {"today", "2025-03-01"}}),
            invalid("este boleto já foi lançado: Luz de novo (10/03/2025)"));
  app_.invoke("cancel_transaction", {{"id", second["id"]}});
  // Only when both are cancelled does the line read as new. The cancelled rows remain, so three
  // rows carry the line.
  EXPECT_EQ(read(kLine)["duplicateOf"], nullptr);
  EXPECT_EQ(create(input(kLine))["boletoCode"], kLine);
  EXPECT_EQ(*app_.db().query_int("SELECT count(*) FROM transactions WHERE boleto_code = ?1", kLine), 3);
}

// A missing key is reported as an argument error whatever the code holds: "abc" here, then a line
// with a changed digit.
TEST_F(BoletoCommands, MissingRequiredKeysAreUnreadableArgumentsBeforeTheCode) {
  json no_category = input("abc");
  no_category.erase("categoryId");
  EXPECT_EQ(app_.invoke_error("create_boleto", {{"input", no_category}, {"today", "2025-03-01"}}),
            invalid("argumentos inválidos: falta o campo `categoryId`"));
  json no_account = input(with_digit_changed(kLine, 12));
  no_account.erase("accountId");
  EXPECT_EQ(app_.invoke_error("create_boleto", {{"input", no_account}, {"today", "2025-03-01"}}),
            invalid("argumentos inválidos: falta o campo `accountId`"));
  json ledger_refusal = input(kLine);
  // A valid line with a blank description is refused by the entry's own check.
  ledger_refusal["description"] = "  ";
  EXPECT_EQ(app_.invoke_error("create_boleto", {{"input", ledger_refusal}, {"today", "2025-03-01"}}),
            invalid("informe a descrição"));
  // None of the refusals wrote a transaction.
  EXPECT_EQ(*app_.db().query_int("SELECT count(*) FROM transactions"), 0);
}

}  // namespace
}  // namespace valmora::commands
