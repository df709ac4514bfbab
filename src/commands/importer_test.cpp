// The statement-file commands driven end to end through the command layer, and how the records
// of an import read from JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/src/db/test_support.h"
#include "core/src/services/importer/test_statements.h"
#include "src/commands/args.h"
#include "src/commands/import_records.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace fs = std::filesystem;
namespace si = services::importer;

// Builds the error the command layer is expected to return for bad input or a file problem, so a
// test can compare code and message in one check against `invoke_error`.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError io(std::string_view message) { return ApiError{"IO_ERROR", std::string(message)}; }

// The reader's refusal of `value` as T ("" when it reads).
template <class T>
std::string refusal(const json& value) {
  // Runs the JSON reader for T and turns an `AppError` into its message. An empty result means the
  // reader accepted the value. Any other exception type is not caught here, so it fails the
  // calling test.
  try {
    (void)read_args<T>(value);
  } catch (const AppError& e) {
    return e.message();
  }
  return "";
}

// Fixture for commands that only read a file. It pairs a temporary directory for the statements
// with an invoker over a freshly migrated temporary database.
class ImportCommands : public ::testing::Test {
 protected:
  // Writes the given bytes under the temporary directory and returns the path as text, ready to
  // pass as the `path` argument.
  std::string file(std::string_view name, std::string_view bytes) {
    const fs::path path = dir_.file(name);
    si::testing::write_file(path, bytes);
    return path.string();
  }

  // Declared before `app_`, so the directory is built before the invoker and destroyed after it,
  // since members are constructed in declaration order.
  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};  // no family: the inspection needs none
};

// A CSV with a header answers its header cells as column names, a sample of data rows split on the
// detected delimiter, and a suggested layout pointing at the date, description and amount columns.
TEST_F(ImportCommands, InspectCsvAnswersColumnsSampleAndSuggestion) {
  const auto path = file("extrato.csv", si::testing::bank_csv());
  const auto reply = app_.invoke_text("inspect_import_file", json{{"path", path}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  // The second sample row shows that a quoted cell keeps its semicolon and its escaped quotes
  // inside one column. Only the amount column is suggested, so the credit, debit and sign columns
  // stay null.
  EXPECT_EQ(reply.json,
            R"j({"columns":["Data","Histórico","Valor (R$)","Saldo"],"delimiter":";","format":"csv",)j"
            R"j("sample":[["03/03/2025","SALÁRIO ACME LTDA","4.500,00","5.100,00"],)j"
            R"j(["05/03/2025","PADARIA \"PÃO QUENTE\"; CENTRO","-123,45","4.976,55"],)j"
            R"j(["06/03/2025","COMPRA FARMÁCIA","R$ 89,90 D","4.886,65"],)j"
            R"j(["31/02/2025","DATA ERRADA","-10,00","4.876,65"],)j"
            R"j(["10/03/2025","PAGTO FATURA CARTAO","-1.250,00","3.636,65"]],)j"
            R"j("suggested":{"amountColumn":2,"creditColumn":null,"dateColumn":0,"debitColumn":null,)j"
            R"j("delimiter":";","descriptionColumn":1,"hasHeader":true,"headerLine":null,"invertSign":false,)j"
            R"j("signColumn":null}})j");

  // A headerless, tab-separated file gets numbered placeholder column names and a null suggestion.
  // The one data line is still sampled whole.
  EXPECT_EQ(app_.invoke("inspect_import_file", {{"path", file("sem.csv", "01/02/2024\tPadaria\t-10,50\n")}}),
            (json{{"format", "csv"},
                  {"delimiter", "\t"},
                  {"columns", {"Coluna 1", "Coluna 2", "Coluna 3"}},
                  {"sample", {{"01/02/2024", "Padaria", "-10,50"}}},
                  {"suggested", nullptr}}));
}

// An OFX inspection answers only the format and the number of transaction blocks, with no columns
// or sample.
TEST_F(ImportCommands, InspectOfxAnswersTheCount) {
  const auto path = file("e.ofx", si::testing::eight_block_ofx());
  EXPECT_EQ(app_.invoke_text("inspect_import_file", json{{"path", path}}.dump()).json,
            R"({"count":8,"format":"ofx"})");
}

// Each refusal maps to one error kind. Empty or transaction-less content is INVALID_INPUT. A
// missing path or a non-regular path is IO_ERROR. A missing or mistyped `path` argument is
// INVALID_INPUT with the reader's message.
TEST_F(ImportCommands, InspectRefusals) {
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", file("v.csv", "")}}), invalid("o arquivo está vazio"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", file("v.ofx", "<OFX></OFX>")}}),
            invalid("nenhum lançamento encontrado no arquivo OFX"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", dir_.file("nada.csv").string()}}),
            io("erro de arquivo: arquivo ou pasta não encontrado"));
  // `/dev/zero` exists but is a device, so the inspection must check the file type before reading,
  // or it would never stop reading zero bytes.
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", "/dev/zero"}}),
            io("erro de arquivo: o caminho não é um arquivo comum"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", json::object()),
            invalid("argumentos inválidos: falta o campo `path`"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", 5}}),
            invalid("argumentos inválidos: tipo inválido: inteiro `5`, esperado texto"));
}

// Without any database, inspection still works, and its argument and file errors are unchanged.
// Other commands answer DB_UNAVAILABLE.
TEST(ImportCommandsWithoutDatabase, InspectionStillAnswers) {
  db::TempDir dir;
  const fs::path path = dir.file("extrato.ofx");
  si::testing::write_file(path, si::testing::eight_block_ofx());
  // A default-built invoker holds no database, which is the state the comment names.
  Invoker app;  // start-up could not open a database
  EXPECT_EQ(app.invoke("inspect_import_file", {{"path", path.string()}}), (json{{"format", "ofx"}, {"count", 8}}));
  EXPECT_EQ(app.invoke_error("inspect_import_file", {{"path", dir.file("nada.csv").string()}}),
            io("erro de arquivo: arquivo ou pasta não encontrado"));
  EXPECT_EQ(app.invoke_error("inspect_import_file", json::object()),
            invalid("argumentos inválidos: falta o campo `path`"));
  // Everything else still needs the database.
  EXPECT_EQ(app.invoke_error("export_transactions", json::object()).code, "DB_UNAVAILABLE");
}

// Reads a CSV layout from JSON. The delimiter must be exactly one character, `hasHeader` is
// required, and the optional columns and flags default to absent or false.
TEST(ImportRecords, CsvLayoutReader) {
  const json base = {{"delimiter", ";"}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1}};
  const auto plain = read_args<si::CsvLayout>(base);
  EXPECT_EQ(plain.delimiter, U';');
  EXPECT_TRUE(plain.has_header);
  // With none of the optional keys present, no amount, credit or debit column is set and the sign
  // is not inverted.
  EXPECT_FALSE(plain.amount_column || plain.credit_column || plain.debit_column || plain.invert_sign);

  json full = base;
  // An explicit null leaves `amountColumn` absent. The unknown key `other` is ignored rather than
  // refused.
  full.update({{"delimiter", "§"}, {"amountColumn", nullptr}, {"creditColumn", 2}, {"debitColumn", 3},
               {"invertSign", true}, {"other", "ignored"}});
  const auto read = read_args<si::CsvLayout>(full);
  // "§" is two bytes in UTF-8 yet reads as one character, so the count is in code points, not
  // bytes.
  EXPECT_EQ(read.delimiter, U'\u00A7');
  EXPECT_EQ(read.credit_column, 2u);
  EXPECT_EQ(read.debit_column, 3u);
  EXPECT_TRUE(read.invert_sign);
  // Writing the layout back gives the same one-character text, so read and write round-trip.
  EXPECT_EQ(to_json_value(read)["delimiter"], "§");

  const auto with = [&](const json& changes) {
    json v = base;
    v.update(changes);
    return v;
  };
  const std::string prefix = "argumentos inválidos: ";
  // Both an empty string and ";;" are refused with the same message, showing the length rule is
  // "exactly one", not "at least one".
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"delimiter", ""}})),
            prefix + R"(valor inválido: texto "", esperado um caractere)");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"delimiter", ";;"}})),
            prefix + R"(valor inválido: texto ";;", esperado um caractere)");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"delimiter", nullptr}})),
            prefix + "tipo inválido: nulo, esperado um caractere");
  // Column indexes read as unsigned 64-bit integers. A negative value fails on value and a
  // fractional one fails on type.
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"dateColumn", -1}})), prefix + "valor inválido: inteiro `-1`, esperado número inteiro (u64)");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"amountColumn", 1.5}})),
            prefix + "tipo inválido: número com fração `1.5`, esperado número inteiro (u64)");
  // `invertSign` may be absent, but null is refused, unlike the null accepted for the column
  // fields above.
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"invertSign", nullptr}})),
            prefix + "tipo inválido: nulo, esperado booleano");
  // Removing `hasHeader` is enough to refuse the layout, so it is the one flag the reader
  // requires.
  json no_header = base;
  no_header.erase("hasHeader");
  EXPECT_EQ(refusal<si::CsvLayout>(no_header), prefix + "falta o campo `hasHeader`");
}

// Both category ids are required. `accountId` may be absent and then reads as empty text.
// `creditCardId` may be absent and then reads as no value.
TEST(ImportRecords, ImportTargetReader) {
  const json base = {{"incomeCategoryId", "c1"}, {"expenseCategoryId", "c2"}};
  const auto absent = read_args<si::ImportTarget>(base);
  // An absent account reads as an empty string, not as no value, unlike the card field below.
  EXPECT_EQ(absent.account_id, "");
  EXPECT_EQ(absent.credit_card_id, std::nullopt);

  json card = base;
  card.update({{"accountId", "a1"}, {"creditCardId", "k1"}});
  const auto read = read_args<si::ImportTarget>(card);
  EXPECT_EQ(read.account_id, "a1");
  EXPECT_EQ(read.credit_card_id, "k1");
  EXPECT_EQ(read.income_category_id, "c1");
  EXPECT_EQ(read.expense_category_id, "c2");

  // An absent `accountId` is accepted but an explicit null is refused as the wrong type.
  json null_account = base;
  null_account["accountId"] = nullptr;
  EXPECT_EQ(refusal<si::ImportTarget>(null_account), "argumentos inválidos: tipo inválido: nulo, esperado texto");
  EXPECT_EQ(refusal<si::ImportTarget>(json{{"incomeCategoryId", "c1"}}),
            "argumentos inválidos: falta o campo `expenseCategoryId`");
}

// An account opened on 2025-01-01 with two fallback categories, and the statements of
// the reading tests.
class ImportRun : public ImportCommands {
 protected:
  // Order matters here. The account must exist before the categories are created and before
  // `target()` can name it. The statements are written once per test, and the tests reuse them.
  void SetUp() override {
    account_ = family_with_bank(app_, "2025-01-01");
    income_ = category("Outras receitas", "income");
    expense_ = category("Outras despesas", "expense");
    ofx_ = file("extrato.ofx", si::testing::eight_block_ofx());
    csv_ = file("extrato.csv", si::testing::bank_csv());
  }

  // `create_category` answers the whole category list, so the new id is found by name. It throws
  // if no entry carries that name.
  std::string category(const std::string& name, const std::string& kind) {
    for (const auto& c : app_.invoke("create_category", {{"input", {{"name", name}, {"kind", kind}}}})) {
      if (c["name"] == name) return c["id"].get<std::string>();
    }
    throw std::runtime_error("category not in the list");
  }

  // Helper that reads the first column of the first row as text. It returns "" when the query
  // finds no row.
  template <class... A>
  std::string text(std::string_view sql, const A&... args) {
    return app_.db().query_one(sql, [](const db::Row& r) { return r.text(0); }, args...).value_or("");
  }
  template <class... A>
  std::int64_t number(std::string_view sql, const A&... args) {
    // Helper that reads one integer. It returns -1 when the query finds no row, so a count of 0
    // stays distinct from no result.
    return app_.db().query_int(sql, args...).value_or(-1);
  }
  // Every row of the tables an import writes to, as one text.
  std::string snapshot() {
    // Every column that an import or a reconciliation changes is concatenated into one text. The
    // preview tests compare it before and after to show nothing was written or was rolled back.
    return text(
        "SELECT (SELECT group_concat(id || status || IFNULL(reconciled_at, '') || updated_at, ',') FROM transactions) "
        "|| '|' || (SELECT group_concat(id || IFNULL(payment_transaction_id, ''), ',') FROM invoices) "
        "|| '|' || (SELECT group_concat(id || status || credit_amount, ',') FROM card_credits) "
        "|| '|' || (SELECT group_concat(id || status, ',') FROM installments)");
  }

  json target() const {
    return {{"accountId", account_}, {"incomeCategoryId", income_}, {"expenseCategoryId", expense_}};
  }
  json ofx_args() const { return {{"path", ofx_}, {"target", target()}}; }
  json csv_args() const {
    return {{"path", csv_},
            {"layout", {{"delimiter", ";"}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1},
                        {"amountColumn", 2}}},
            {"target", target()}};
  }
  // Builds the run's answer in argument order: imported, skippedDuplicates, reconciled,
  // skippedInvalid, ignored.
  static json result(int imported, int duplicates, int reconciled, int invalid, int ignored) {
    return {{"imported", imported}, {"skippedDuplicates", duplicates}, {"reconciled", reconciled},
            {"skippedInvalid", invalid}, {"ignored", ignored}};
  }
  // The statuses of the preview's rows as "line:status".
  static std::vector<std::string> statuses(const json& preview) {
    // Rows come out in preview order, so a test compares both which lines were planned and their
    // sequence.
    std::vector<std::string> out;
    for (const auto& row : preview["rows"]) {
      out.push_back(std::to_string(row["line"].get<int>()) + ":" + row["status"].get<std::string>());
    }
    return out;
  }
  // Returns null when the preview holds no row for that line. Indexing that null in a test yields
  // null, which then fails the comparison.
  static json row(const json& preview, int line) {
    for (const auto& r : preview["rows"]) {
      if (r["line"] == line) return r;
    }
    return nullptr;
  }

  std::string account_;
  std::string income_;
  std::string expense_;
  std::string ofx_;
  std::string csv_;
};

TEST_F(ImportRun, OfxPreviewClassifiesAndChangesNothing) {
  const std::string before = snapshot();
  const json preview = app_.invoke("preview_import", ofx_args());
  EXPECT_EQ(statuses(preview), (std::vector<std::string>{"1:new", "2:new", "3:new", "5:new", "7:invalid", "8:new"}));
  // Unreadable lines are listed apart from `rows` with their line number and reason. They are not
  // counted in `invalidCount`, which is 1 here.
  EXPECT_EQ(preview["unreadable"], json::parse(R"([{"line":4,"reason":"data não reconhecida"},)"
                                               R"({"line":6,"reason":"valor não reconhecido"}])"));
  EXPECT_EQ(preview["newCount"], 5);
  EXPECT_EQ(preview["duplicateCount"], 0);
  EXPECT_EQ(preview["matchedCount"], 0);
  EXPECT_EQ(preview["invalidCount"], 1);
  EXPECT_EQ(preview["ignoredCount"], 0);
  EXPECT_EQ(row(preview, 7)["reason"], "valor zero");
  // Every planned row carries the same ten keys, with null for the ones that do not apply.
  for (const auto& r : preview["rows"]) EXPECT_EQ(r.size(), 10u) << r.dump();
  const json first = row(preview, 1);
  EXPECT_EQ(first["date"], "2025-03-03");
  EXPECT_EQ(first["description"], "SALÁRIO ACME LTDA");
  // Amounts are in cents: the "4.500,00" salary is 450000.
  EXPECT_EQ(first["amount"], 450000);
  // With no rule and no history, the positive line falls to the target's income category.
  EXPECT_EQ(first["categoryName"], text("SELECT name FROM categories WHERE id = ?1", income_));
  EXPECT_EQ(first["byRule"], false);
  EXPECT_EQ(first["byHistory"], false);
  EXPECT_EQ(first["matchedWith"], nullptr);
  EXPECT_EQ(first["reason"], nullptr);
  // Unchanged snapshot: the preview only plans and writes nothing.
  EXPECT_EQ(snapshot(), before);
}

// A preview asked for a part answers the whole file's counts, how many planned and unreadable
// lines there are, and only the part's lines: the planned rows first, then the unreadable lines.
TEST_F(ImportRun, PreviewPartHasTheWholeCountsAndOnlyItsLines) {
  const json whole = app_.invoke("preview_import", ofx_args());
  json args = ofx_args();
  args["offset"] = 4;
  args["limit"] = 3;
  const json part = app_.invoke("preview_import", args);
  EXPECT_EQ(statuses(part), (std::vector<std::string>{"7:invalid", "8:new"}));
  // The paged row is byte for byte the same as the row at the same index of the whole preview.
  EXPECT_EQ(part["rows"][0], whole["rows"][4]);
  EXPECT_EQ(part["unreadable"], json::parse(R"([{"line":4,"reason":"data não reconhecida"}])"));
  for (const char* key : {"newCount", "duplicateCount", "matchedCount", "invalidCount", "ignoredCount"}) {
    EXPECT_EQ(part[key], whole[key]) << key;
  }
  EXPECT_EQ(part["offset"], 4);
  // A paged answer also reports `rowCount` 6 and `unreadableCount` 2, so a caller can page on. An
  // unpaged answer has no `rowCount`.
  EXPECT_EQ(part["rowCount"], 6);
  EXPECT_EQ(part["unreadableCount"], 2);
  EXPECT_FALSE(whole.contains("rowCount"));

  args["offset"] = 0;
  args["limit"] = 2;
  EXPECT_EQ(statuses(app_.invoke("preview_import", args)), (std::vector<std::string>{"1:new", "2:new"}));
  EXPECT_EQ(app_.invoke("preview_import", args)["unreadable"], json::array());
  args["offset"] = 7;
  args["limit"] = 200;
  const json last = app_.invoke("preview_import", args);
  EXPECT_EQ(last["rows"], json::array());
  EXPECT_EQ(last["unreadable"], json::parse(R"([{"line":6,"reason":"valor não reconhecido"}])"));
  args["offset"] = 50;
  const json past = app_.invoke("preview_import", args);
  // An offset beyond the end is clamped to the total of 8 entries. The whole-file counts are still
  // answered.
  EXPECT_EQ(past["offset"], 8);
  EXPECT_EQ(past["rows"], json::array());
  EXPECT_EQ(past["unreadable"], json::array());
  EXPECT_EQ(past["newCount"], 5);

  // A negative offset is refused as invalid input.
  args["offset"] = -1;
  EXPECT_EQ(app_.invoke_error("preview_import", args).code, "INVALID_INPUT");
  // The run books the whole file whatever part was previewed.
  args["offset"] = 0;
  args["limit"] = 1;
  // The run ignores `offset` and `limit`: it books the five new lines and skips the one zero line
  // and the two unreadable ones (3 in skippedInvalid).
  EXPECT_EQ(app_.invoke("run_import", args), result(5, 0, 0, 3, 0));
}

TEST_F(ImportRun, RunBooksThenRecognisesTheSameAndTheCsvOfTheSameDays) {
  // The first run books the five new lines as confirmed and reconciled, noting where they came
  // from.
  EXPECT_EQ(app_.invoke("run_import", ofx_args()), result(5, 0, 0, 3, 0));
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE status = 'confirmed' AND reconciled_at IS NOT NULL "
                   "AND notes = 'Importado de extrato' AND account_id = ?1",
                   account_),
            5);
  // A second run of the same file finds each booked line as a duplicate and books nothing.
  EXPECT_EQ(app_.invoke("run_import", ofx_args()), result(0, 5, 0, 3, 0));

  // The CSV of the same days: the salary reads the same; the other descriptions differ from the
  // OFX's, so those rows are recognised by amount and a nearby day.
  const json preview = app_.invoke("preview_import", csv_args());
  EXPECT_EQ(statuses(preview),
            (std::vector<std::string>{"2:duplicate", "3:matched", "5:matched", "7:matched", "9:matched"}));
  EXPECT_EQ(row(preview, 3)["matchedWith"], "PADARIA PÃO QUENTE em 05/03/2025");
  EXPECT_EQ(row(preview, 9)["matchedWith"], "PIX RECEBIDO MARIA em 13/03/2025");
  // The CSV's one duplicate and four matches go in without new entries, and its two bad lines are
  // skipped. The table still holds exactly the five OFX entries.
  EXPECT_EQ(app_.invoke("run_import", csv_args()), result(0, 1, 4, 2, 0));
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions"), 5);
}

// A pending entry of the same amount two days after the OFX's 05/03 bakery line is matched to it
// rather than duplicated.
TEST_F(ImportRun, PendingExpenseIsMatchedThenConfirmedByTheRun) {
  const std::string padaria = app_.invoke("create_transaction", {{"input",
                                                                  {{"type", "expense"},
                                                                   {"description", "Padaria"},
                                                                   {"amount", 12345},
                                                                   {"date", "2025-03-07"},
                                                                   {"accountId", account_},
                                                                   {"categoryId", expense_},
                                                                   {"status", "pending"}}}})["id"];
  // The preview names the match but leaves the entry pending. Only the run confirms it.
  const json preview = app_.invoke("preview_import", ofx_args());
  EXPECT_EQ(row(preview, 2)["status"], "matched");
  EXPECT_EQ(row(preview, 2)["matchedWith"], "Padaria em 07/03/2025");
  EXPECT_EQ(text("SELECT status FROM transactions WHERE id = ?1", padaria), "pending");

  // The matched line counts as reconciled, not imported. The other four new lines are booked.
  EXPECT_EQ(app_.invoke("run_import", ofx_args()), result(4, 0, 1, 3, 0));
  EXPECT_EQ(text("SELECT status || (reconciled_at IS NOT NULL) FROM transactions WHERE id = ?1", padaria),
            "confirmed1");
  // Only one entry of 123,45 exists after the run, so the match replaced a booking instead of
  // adding one.
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE amount = 12345"), 1);
}

// The rule's lower-case pattern picks the upper-case bakery line, so matching ignores case. The
// rule's category wins over the expense fallback.
TEST_F(ImportRun, RuleGivesTheCategoryOfANewLine) {
  const std::string bakery = category("Pães", "expense");
  app_.invoke("create_rule", {{"input", {{"pattern", "padaria"}, {"kind", "expense"}, {"categoryId", bakery}}}});
  const json line = row(app_.invoke("preview_import", ofx_args()), 2);
  EXPECT_EQ(line["byRule"], true);
  EXPECT_EQ(line["byHistory"], false);
  EXPECT_EQ(line["categoryName"], "Pães");
}

// A one-installment purchase of 1.250,00 creates the card's pending bill payment for March. The
// OFX's bill line of the same amount on 10/03 is matched to that payment.
TEST_F(ImportRun, PendingCardBillIsMatchedAndPaidByItsOwnEntry) {
  const auto cards = app_.invoke("create_card", {{"input",
                                                  {{"name", "Visa"},
                                                   {"creditLimit", 500000},
                                                   {"closingDay", 25},
                                                   {"dueDay", 10},
                                                   {"paymentAccountId", account_}}}});
  const std::string card = cards["cards"][0]["id"];
  app_.invoke("create_card_purchase", {{"input",
                                        {{"creditCardId", card},
                                         {"description", "Geladeira"},
                                         {"amount", 125000},
                                         {"date", "2025-02-10"},
                                         {"installments", 1},
                                         {"categoryId", expense_}}}});
  // The payment is found by its generated description, date and pending status. The ASSERT stops
  // the test if the purchase produced no such entry.
  const std::string payment =
      text("SELECT id FROM transactions WHERE type = 'card_payment' AND description = 'Fatura Visa 03/2025' "
           "AND status = 'pending' AND date = '2025-03-10'");
  ASSERT_FALSE(payment.empty());
  const std::string invoice = text("SELECT invoice_id FROM transactions WHERE id = ?1", payment);

  const json preview = app_.invoke("preview_import", ofx_args());
  EXPECT_EQ(row(preview, 5)["status"], "matched");
  EXPECT_EQ(row(preview, 5)["matchedWith"], "Fatura Visa 03/2025 em 10/03/2025");
  // The preview leaves the invoice unpaid and the payment pending.
  EXPECT_EQ(text("SELECT IFNULL(payment_transaction_id, 'unpaid') FROM invoices WHERE id = ?1", invoice), "unpaid");
  EXPECT_EQ(text("SELECT status FROM transactions WHERE id = ?1", payment), "pending");

  // The run confirms the existing payment and links it to the invoice instead of booking a second
  // card payment.
  EXPECT_EQ(app_.invoke("run_import", ofx_args()), result(4, 0, 1, 3, 0));
  EXPECT_EQ(text("SELECT payment_transaction_id FROM invoices WHERE id = ?1", invoice), payment);
  EXPECT_EQ(text("SELECT status || (reconciled_at IS NOT NULL) FROM transactions WHERE id = ?1", payment),
            "confirmed1");
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment'"), 1);
}

// A card closing on the 25th and due on the 10th, paid from the account.
class CardImportRun : public ImportRun {
 protected:
  // Adds a card, closing on the 25th and due on the 10th, to the account fixture. The limit is
  // high, so no test here hits it.
  void SetUp() override {
    ImportRun::SetUp();
    const auto cards = app_.invoke("create_card", {{"input",
                                                    {{"name", "Visa"},
                                                     {"creditLimit", 10000000},
                                                     {"closingDay", 25},
                                                     {"dueDay", 10},
                                                     {"paymentAccountId", account_}}}});
    card_ = cards["cards"][0]["id"].get<std::string>();
  }

  // Card statements in these tests have no header. The target names only the card and the two
  // fallback categories, with no account.
  json card_args(const std::string& path) const {
    return {{"path", path},
            {"layout", {{"delimiter", ";"}, {"hasHeader", false}, {"dateColumn", 0}, {"descriptionColumn", 1}, {"amountColumn", 2}}},
            {"target", {{"creditCardId", card_}, {"incomeCategoryId", income_}, {"expenseCategoryId", expense_}}}};
  }
  // What the card's invoice of the month holds: its installments less its credits.
  std::int64_t invoice_total(const std::string& month) {
    // The invoice of the given reference month is taken as its non-cancelled installments minus
    // its active credits. Each sum counts as 0 when empty.
    return number(
        "SELECT IFNULL((SELECT SUM(i.amount) FROM installments i WHERE i.invoice_id = v.id AND i.status <> 'cancelled'), 0)"
        " - IFNULL((SELECT SUM(c.credit_amount) FROM card_credits c WHERE c.invoice_id = v.id AND c.status = 'active'), 0)"
        " FROM invoices v WHERE v.credit_card_id = ?1 AND v.reference_month = ?2",
        card_, month);
  }

  std::string card_;
};

TEST_F(CardImportRun, CardStatementBooksPurchasesAndACreditThenRecognisesThem) {
  const std::string path = file("fatura.csv",
                                "27/02/2025;MERCADO BOM PREÇO;230,50\n"
                                "02/01/2025;LOJA ELETRO 03/10;150,00\n"
                                "12/03/2025;NETFLIX.COM;55,90\n"
                                "12/03/2025;CURSO ONLINE 01/03;99,90\n"
                                "12/03/2025;PAGAMENTO RECEBIDO;-1.200,00\n"
                                "12/03/2025;ESTORNO LOJA X;-40,00\n");
  const std::string before = snapshot();
  const json preview = app_.invoke("preview_import", card_args(path));
  std::vector<std::int64_t> amounts;
  for (const auto& r : preview["rows"]) amounts.push_back(r["amount"].get<std::int64_t>());
  // Card amounts are negated into the account convention: 230,50 becomes -23050, and -1.200,00
  // becomes 120000.
  EXPECT_EQ(amounts, (std::vector<std::int64_t>{-23050, -15000, -5590, -9990, 120000, 4000}));
  // The payment line is ignored, since the account statement checks it. The refund is planned as
  // new and shown as a credit on the invoice.
  EXPECT_EQ(statuses(preview),
            (std::vector<std::string>{"1:new", "2:new", "3:new", "4:new", "5:ignored", "6:new"}));
  EXPECT_EQ(row(preview, 5)["reason"], "pagamento da fatura: é conferido pelo extrato da conta");
  EXPECT_EQ(row(preview, 6)["matchedWith"], "crédito na fatura");
  EXPECT_EQ(row(preview, 1)["categoryName"], "Outras despesas");
  EXPECT_EQ(snapshot(), before);  // booked inside the preview's transaction, then rolled back

  // The run books four purchases and the credit, and ignores the payment.
  EXPECT_EQ(app_.invoke("run_import", card_args(path)), result(5, 0, 0, 0, 1));
  // The 3/10 purchase from 02/01 is booked once at 2025-03-02 for 8 × 15000 = 120000, covering
  // installments 3 to 10. Its description names the range.
  EXPECT_EQ(text("SELECT date || '|' || amount || '|' || notes || '|' || (reconciled_at IS NOT NULL) FROM transactions "
                 "WHERE description = 'LOJA ELETRO 03/10 (parcelas 3 a 10 de 10)'"),
            "2025-03-02|120000|Importado de extrato|1");
  // That entry gets eight installments of 15000. The 1/3 course gets all three of 9990.
  EXPECT_EQ(text("SELECT group_concat(i.amount, ',') FROM installments i JOIN transactions t ON t.id = i.transaction_id "
                 "WHERE t.description LIKE 'LOJA ELETRO%'"),
            "15000,15000,15000,15000,15000,15000,15000,15000");
  EXPECT_EQ(text("SELECT group_concat(i.amount, ',') FROM installments i JOIN transactions t ON t.id = i.transaction_id "
                 "WHERE t.description = 'CURSO ONLINE 01/03'"),
            "9990,9990,9990");
  // 49630 = 23050 + 15000 + 5590 + 9990 − 4000. That is the purchase of 27/02 and the one of
  // 12/03, the first installment of each split purchase, less the 40,00 credit.
  EXPECT_EQ(invoice_total("2025-04"), 49630);

  // On the second run, one line is a duplicate, four are matched and the payment is again ignored.
  EXPECT_EQ(app_.invoke("run_import", card_args(path)), result(0, 1, 4, 0, 1));
  const json again = app_.invoke("preview_import", card_args(path));
  EXPECT_EQ(row(again, 2)["matchedWith"], "LOJA ELETRO 03/10 (parcelas 3 a 10 de 10) em 02/03/2025");
  // Recognising the refund again creates no second credit.
  EXPECT_EQ(number("SELECT COUNT(*) FROM card_credits"), 1);
}

// The refund falls on an invoice with nothing else in it, so closing that invoice carries the
// whole 40,00 on. The refund itself is left at 0.
TEST_F(CardImportRun, CreditCarriedOnByTheClosingIsStillRecognised) {
  // The credit's invoice holds nothing else, so its closing carries the whole credit on to the
  // next invoice and leaves the credit itself at 0 there.
  const std::string path = file("fatura.csv",
                                "12/03/2025;ESTORNO LOJA X;-40,00\n"
                                "20/04/2025;PADARIA;10,00\n"
                                "21/04/2025;FARMÁCIA;20,00\n");
  // All three lines are booked: the refund and the two April purchases that follow it.
  EXPECT_EQ(app_.invoke("run_import", card_args(path)), result(3, 0, 0, 0, 0));
  // Invoices closed since carry what they receive on in the same run: the 40,00 stays whole.
  ASSERT_EQ(number("SELECT SUM(credit_amount) FROM card_credits WHERE kind = 'carry' AND status = 'active'"), 4000);
  // The carried 4000 stays whole across the invoices closed in the same run, and the refund row
  // drops to 0.
  EXPECT_EQ(number("SELECT credit_amount FROM card_credits WHERE kind = 'refund'"), 0);

  // The refund is still recognised on a second run even though its own credit is now 0. No second
  // refund is created.
  EXPECT_EQ(app_.invoke("run_import", card_args(path)), result(0, 1, 2, 0, 0));
  EXPECT_EQ(number("SELECT COUNT(*) FROM card_credits WHERE kind = 'refund'"), 1);
}

// The preview's answer is written from the plan's compact rows: byte for byte the text of the
// rows written out whole, for an account (duplicate, matched, invalid, unreadable lines) and for a
// card (amounts negated, an ignored payment, a credit, new purchases with their category).
TEST_F(CardImportRun, PreviewAnswerIsTheTextOfItsRowsWrittenOutWhole) {
  // The OFX is booked first, so the CSV preview holds duplicate and matched lines as well as
  // invalid and unreadable ones.
  ASSERT_EQ(app_.invoke("run_import", ofx_args()), result(5, 0, 0, 3, 0));
  const std::string card_file = file("fatura.csv",
                                     "27/02/2025;MERCADO BOM PREÇO;230,50\n"
                                     "12/03/2025;NETFLIX.COM;55,90\n"
                                     "12/03/2025;PAGAMENTO RECEBIDO;-1.200,00\n"
                                     "12/03/2025;ESTORNO LOJA X;-40,00\n"
                                     "31/02/2025;DATA ERRADA;10,00\n");
  // The same check runs for an account CSV and a card CSV, so the hand-written text covers both
  // sets of fields.
  for (const json& args : {csv_args(), card_args(card_file)}) {
    const auto reply = app_.invoke_text("preview_import", args.dump());
    ASSERT_TRUE(reply.ok) << reply.json;
    // A plan built directly from the service, for the whole file, must serialise to exactly the
    // bytes the command answered.
    const auto contents = si::read_statement(args["path"].get<std::string>(), read_args<si::CsvLayout>(args["layout"]));
    const auto whole = si::plan_import(app_.db(), contents, read_args<si::ImportTarget>(args["target"]), false);
    EXPECT_EQ(reply.json, import_preview_text(whole));
  }
}

TEST_F(CardImportRun, UnknownCardRefusesEveryRowAndTheRunFails) {
  // No card has this id.
  card_ = "cartao-de-ninguem";
  const std::string path = file("fatura.csv", "12/03/2025;NETFLIX.COM;55,90\n12/03/2025;ESTORNO;-40,00\n");
  // The preview does not fail: every line is marked invalid with the card's reason. The run then
  // fails as NOT_FOUND and books nothing.
  const json preview = app_.invoke("preview_import", card_args(path));
  EXPECT_EQ(preview["invalidCount"], 2);
  EXPECT_EQ(row(preview, 2)["reason"], "cartão não encontrado");
  EXPECT_EQ(app_.invoke_error("run_import", card_args(path)).code, "NOT_FOUND");
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions"), 0);
}

// The direct text writer must match the JSON writer byte for byte. The description has quotes, a
// backslash, a tab, a control byte and a byte that is not valid UTF-8. The amount is the largest
// 64-bit integer.
TEST(ImportRecords, WrittenPreviewIsTheTextOfItsValue) {
  si::ImportPreview preview;
  si::ImportPreviewRow plain;
  plain.line = 3;
  plain.date = "2025-03-05";
  plain.description = "PADARIA \"P\xC3\x83O\" \\ \t\x01 \xFF";
  plain.amount = -12345;
  si::ImportPreviewRow full = plain;
  full.status = si::ImportRowStatus::matched;
  full.reason = "r";
  full.category_name = "Mercado";
  full.by_rule = true;
  full.by_history = true;
  full.matched_with = "X em 01/02/2025";
  // The largest int64 checks that the writer prints the full value without a float's rounding.
  full.amount = 9223372036854775807;
  preview.rows = {plain, full};
  preview.unreadable = {{4, "data não reconhecida"}, {6, "valor não reconhecido"}};
  preview.new_count = 1;
  preview.matched_count = 1;
  preview.invalid_count = 7;
  preview.duplicate_count = 2;
  preview.ignored_count = 3;
  EXPECT_EQ(import_preview_text(preview), answer_text(import_preview_json(preview)));
  // Text taken back as a written answer serialises the same, so a pre-written answer passes
  // through unchanged.
  EXPECT_EQ(answer_text(written_answer(import_preview_text(preview))), answer_text(import_preview_json(preview)));
  // An empty preview, with no rows and zero counts, matches as well.
  EXPECT_EQ(import_preview_text(si::ImportPreview{}), answer_text(import_preview_json(si::ImportPreview{})));
}

// ---- files as the banks export them ----

// "line|date|amount|status|description" of every previewed row, then "line:reason" of every
// unreadable one.
std::vector<std::string> summary(const json& preview) {
  // Flattens a preview into comparable lines, with planned rows first and then unreadable lines,
  // in the order the preview lists them.
  std::vector<std::string> out;
  for (const auto& r : preview["rows"]) {
    out.push_back(std::to_string(r["line"].get<int>()) + "|" + r["date"].get<std::string>() + "|" +
                  std::to_string(r["amount"].get<std::int64_t>()) + "|" + r["status"].get<std::string>() + "|" +
                  r["description"].get<std::string>());
  }
  for (const auto& u : preview["unreadable"]) {
    out.push_back(std::to_string(u["line"].get<int>()) + ":" + u["reason"].get<std::string>());
  }
  return out;
}

std::string utf16le(std::string_view utf8) {
  // Starts with the little-endian byte order mark and then writes each code point as two bytes,
  // low byte first.
  std::string out = "\xFF\xFE";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    char32_t c = b;
    std::size_t len = 1;
    // Lead bytes at or above 0xE0 start a three-byte sequence and those at or above 0xC0 a
    // two-byte one. Each continuation byte adds six bits. For example, C3 A3 gives (0x03 << 6) |
    // 0x23 = 0xE3, written E3 00.
    if (b >= 0xE0) {
      len = 3, c = b & 0x0F;
    } else if (b >= 0xC0) {
      len = 2, c = b & 0x1F;
    }
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<std::uint8_t>(utf8[i + k]) & 0x3F);
    i += len;
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The SGML header of an OFX 1.x file, with CR LF line ends and a 1252 charset.
const std::string kSgmlHeader =
    "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
    "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n";

// One statement block. Its currency and account id are what the several-accounts and non-BRL
// refusals test.
std::string sgml_statement(std::string_view account, std::string_view currency, std::string_view transactions) {
  return "<STMTTRNRS><TRNUID>1<STMTRS><CURDEF>" + std::string(currency) +
         "\r\n<BANKACCTFROM><BANKID>0001<ACCTID>" + std::string(account) +
         "<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n<BANKTRANLIST>" + std::string(transactions) +
         "</BANKTRANLIST></STMTRS></STMTTRNRS>\r\n";
}

// Each transaction is dated at noon with a time zone offset and has no closing tags for its
// fields, as SGML allows. All of them share the FITID `x`, yet each is booked, as the rows below
// show.
std::string sgml_transaction(std::string_view date, std::string_view amount, std::string_view memo) {
  return "<STMTTRN>\r\n<TRNTYPE>OTHER\r\n<DTPOSTED>" + std::string(date) + "120000[-3:BRT]\r\n<TRNAMT>" +
         std::string(amount) + "\r\n<FITID>x\r\n<MEMO>" + std::string(memo) + "\r\n</STMTTRN>\r\n";
}

// Each case is previewed and then run twice. Its rows are the expected summary lines, and its last
// number is how many of them are new.
TEST_F(ImportRun, RealShapedFilesReadWithExactAmountsDatesAndCounts) {
  using namespace std::string_literals;
  const json semicolon = {{"delimiter", ";"}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1},
                          {"amountColumn", 2}};
  json tab = semicolon;
  tab["delimiter"] = "\t";
  struct Case {
    std::string name;
    std::string bytes;
    json layout;
    std::vector<std::string> rows;
    int new_count;
  };
  // In the 1252 SGML case, 115.8331 reads as 11583, while 12.345 reads as 1235 and -10.005 in the
  // XML case as -1001. So amounts round to cents with halves away from zero. "-0,5" and "-1.500"
  // read with a comma and a point as decimals.
  const Case cases[] = {
      {"sgml-1252.ofx",
       si::testing::to_cp1252(
           kSgmlHeader + "<OFX><BANKMSGSRSV1>" +
           sgml_statement("12345-6", "BRL",
                          sgml_transaction("20250303", "-1500.0000", "ALUGUEL JOSÉ") +
                              sgml_transaction("20250304", "115.8331", "RENDIMENTO POUPANÇA") +
                              sgml_transaction("20250305", "12.345", "ESTORNO TARIFA") +
                              sgml_transaction("20250306", "-0,5", "IOF") +
                              sgml_transaction("20250307", "-1.500", "TED")) +
           "</BANKMSGSRSV1></OFX>\r\n"),
       nullptr,
       {"1|2025-03-03|-150000|new|ALUGUEL JOSÉ", "2|2025-03-04|11583|new|RENDIMENTO POUPANÇA",
        "3|2025-03-05|1235|new|ESTORNO TARIFA", "4|2025-03-06|-50|new|IOF", "5|2025-03-07|-150|new|TED"},
       5},
      {"xml.ofx",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n<OFX><BANKMSGSRSV1>"
       "<STMTTRNRS><STMTRS><CURDEF>BRL</CURDEF><BANKACCTFROM><ACCTID>777</ACCTID></BANKACCTFROM><BANKTRANLIST>"
       "<STMTTRN><DTPOSTED>20250310</DTPOSTED><TRNAMT>-89.9000</TRNAMT><NAME>AT&amp;T &lt;BR&gt;</NAME></STMTTRN>"
       "<STMTTRN><DTPOSTED>20250311</DTPOSTED><TRNAMT>-10.005</TRNAMT>"
       "<MEMO><![CDATA[Pix para <João> & Cia]]></MEMO></STMTTRN>"
       "<STMTTRN><DTPOSTED>20250312</DTPOSTED><TRNAMT>250.00</TRNAMT><MEMO>Caf&#233; &#xE9;</MEMO></STMTTRN>"
       "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n",
       nullptr,
       {"1|2025-03-10|-8990|new|AT&T <BR>", "2|2025-03-11|-1001|new|Pix para <João> & Cia",
        "3|2025-03-12|25000|new|Café é"},
       3},
      // Excel's "Texto Unicode": UTF-16 with its mark, tab-separated, CR LF.
      {"texto-unicode.csv",
       utf16le("Data\tHistórico\tValor\r\n03/03/2025\tPADARIA SÃO JOÃO\t-12,50\r\n"
               "04/03/2025\tPIX RECEBIDO\t1.200,00\r\n"),
       tab,
       {"2|2025-03-03|-1250|new|PADARIA SÃO JOÃO", "3|2025-03-04|120000|new|PIX RECEBIDO"},
       2},
      // NUL and other control bytes in the descriptions; one description has nothing else.
      {"nul.csv",
       "Data;Descrição;Valor\n03/03/2025;PADARIA\0\0 CENTRO;-10,00\n04/03/2025;\0\x01;-5,00\n"
       "05/03/2025;MERCADO\x1B;-7,00\n"s,
       semicolon,
       {"2|2025-03-03|-1000|new|PADARIA CENTRO", "3|2025-03-04|-500|new|", "4|2025-03-05|-700|new|MERCADO"},
       3},
      // Running-balance lines of a Banco do Brasil / Caixa export.
      {"saldos.csv",
       "Data;Lançamento;Valor\n01/03/2025;SALDO ANTERIOR;5.000,00\n03/03/2025;PIX ENVIADO;-100,00\n"
       "03/03/2025;Saldo do dia;4.900,00\n04/03/2025;S A L D O;4.900,00\n05/03/2025;SALDO DIA;4.900,00\n"
       "06/03/2025;Sáldo Final;4.900,00\n",
       semicolon,
       {"2|2025-03-01|500000|ignored|SALDO ANTERIOR", "3|2025-03-03|-10000|new|PIX ENVIADO",
        "4|2025-03-03|490000|ignored|Saldo do dia", "5|2025-03-04|490000|ignored|S A L D O",
        "6|2025-03-05|490000|ignored|SALDO DIA", "7|2025-03-06|490000|ignored|Sáldo Final"},
       1},
  };
  // SCOPED_TRACE tags each failure with its case name, because every case shares one database.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json args = {{"path", file(c.name, c.bytes)}, {"layout", c.layout}, {"target", target()}};
    const json preview = app_.invoke("preview_import", args);
    EXPECT_EQ(summary(preview), c.rows);
    for (const auto& r : preview["rows"]) {
      if (r["status"] == "ignored") {
        // Every ignored row in these cases is a running-balance line. The balance lines are found
        // with their accent, case and spacing varied.
        EXPECT_EQ(r["reason"], "linha de saldo");
      }
    }
    const json result = app_.invoke("run_import", args);
    EXPECT_EQ(result["imported"], c.new_count);
    // None of these cases has invalid lines, so everything not new is ignored.
    EXPECT_EQ(result["ignored"], static_cast<int>(c.rows.size()) - c.new_count);
    // The second run finds all the booked lines as duplicates.
    EXPECT_EQ(app_.invoke("run_import", args)["imported"], 0);  // a second run books nothing
  }
  // The line without text went in as "(sem descrição)"; no balance line was booked.
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE description = '(sem descrição)' AND amount = 500"), 1);
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE lower(description) LIKE '%saldo%' "
                   "OR description = 'S A L D O'"),
            0);
  // The signed sum of everything booked across all cases equals the new rows' amounts, so no
  // ignored balance line was booked.
  EXPECT_EQ(number("SELECT SUM(CASE type WHEN 'income' THEN amount ELSE -amount END) FROM transactions"),
            -150000 + 11583 + 1235 - 50 - 150 - 8990 - 1001 + 25000 - 1250 + 120000 - 1000 - 500 - 700 - 10000);
}

TEST_F(ImportRun, OfxOfSeveralAccountsOrNotInReaisIsRefused) {
  const std::string line = sgml_transaction("20250303", "-10.00", "TARIFA");
  // A refused file gets the same error from preview and from run, and neither books anything.
  const auto refusal = [&](const std::string& name, const std::string& body) {
    const json args = {{"path", file(name, kSgmlHeader + "<OFX><BANKMSGSRSV1>" + body + "</BANKMSGSRSV1></OFX>")},
                       {"target", target()}};
    const ApiError error = app_.invoke_error("preview_import", args);
    EXPECT_EQ(app_.invoke_error("run_import", args), error);
    return error;
  };
  // A file with two account ids is refused as a whole, naming both ids.
  EXPECT_EQ(refusal("duas.ofx", sgml_statement("12345-6", "BRL", line) + sgml_statement("98765-4", "BRL", line)),
            invalid("o arquivo tem lançamentos de mais de uma conta (12345-6, 98765-4); exporte do banco um "
                    "arquivo por conta e importe cada um"));
  EXPECT_EQ(refusal("usd.ofx", sgml_statement("12345-6", "USD", line)),
            invalid("o arquivo está em USD; só lançamentos em reais podem ser importados"));
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions"), 0);
}

// FARMACIA has the same amount and is one day from the existing MERCADO entry, so it could match
// it. The existing entry must stay for its true duplicate, the MERCADO line, whatever the file's
// order.
TEST_F(ImportRun, LineIsNeverBookedWhileItsDuplicateExistsWhateverTheOrder) {
  app_.invoke("create_transaction", {{"input",
                                      {{"type", "expense"},
                                       {"description", "MERCADO"},
                                       {"amount", 1000},
                                       {"date", "2025-03-04"},
                                       {"accountId", account_},
                                       {"categoryId", expense_},
                                       {"status", "confirmed"}}}});
  // FARMACIA comes first and lies a day from MERCADO's entry: it must not take it from the line
  // that is its duplicate.
  const json args = {{"path", file("e.csv", "05/03/2025;FARMACIA;-10,00\n04/03/2025;MERCADO;-10,00\n")},
                     {"layout", {{"delimiter", ";"}, {"hasHeader", false}, {"dateColumn", 0},
                                 {"descriptionColumn", 1}, {"amountColumn", 2}}},
                     {"target", target()}};
  EXPECT_EQ(statuses(app_.invoke("preview_import", args)), (std::vector<std::string>{"1:new", "2:duplicate"}));
  // FARMACIA is booked new, and the MERCADO line is skipped as a duplicate of the existing entry.
  EXPECT_EQ(app_.invoke("run_import", args), result(1, 1, 0, 0, 0));
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE description = 'MERCADO'"), 1);
}

// An account's preview books nothing: it answers while another connection holds the file's write
// lock, and what it says of each line, the booking's own refusals included, is what the run does.
TEST_F(ImportRun, AccountPreviewOnlyReadsAndTellsWhatTheRunDoes) {
  // Archiving the income category makes the positive line below invalid.
  app_.invoke("archive_category", {{"id", income_}});
  const json args = {{"path", file("e.csv", "30/12/2024;ANTES DA ABERTURA;-10,00\n"
                                            "03/03/2025;MERCADO;-20,00\n"
                                            "04/03/2025;PIX RECEBIDO;30,00\n"
                                            "06/03/2025;FARMACIA;-50,00\n")},
                     {"layout", {{"delimiter", ";"}, {"hasHeader", false}, {"dateColumn", 0},
                                 {"descriptionColumn", 1}, {"amountColumn", 2}}},
                     {"target", target()}};
  // A second connection to the same database file takes the write lock with BEGIN IMMEDIATE. A
  // preview that tried to write would fail while it is held.
  db::Db writer = db::Db::open(app_.db().path());
  writer.exec_script("BEGIN IMMEDIATE");
  const json preview = app_.invoke("preview_import", args);
  writer.exec_script("ROLLBACK");

  EXPECT_EQ(statuses(preview),
            (std::vector<std::string>{"1:invalid", "2:new", "3:invalid", "4:new"}));
  // A line dated before the account's opening is refused, because the opening balance already
  // covers it.
  EXPECT_EQ(row(preview, 1)["reason"], "a conta Banco começa em 01/01/2025: o que aconteceu antes já está no saldo inicial");
  EXPECT_EQ(row(preview, 3)["reason"], "a categoria Outras receitas está inativa");
  EXPECT_EQ(row(preview, 2)["categoryName"], "Outras despesas");
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions"), 0);

  // The run refuses exactly the two lines the preview marked invalid and books the other two.
  EXPECT_EQ(app_.invoke("run_import", args), result(2, 0, 0, 2, 0));
  EXPECT_EQ(text("SELECT group_concat(description || amount, ',') FROM (SELECT * FROM transactions ORDER BY date)"),
            "MERCADO2000,FARMACIA5000");
}

TEST_F(ImportRun, TransferAlreadyRecordedIsRecognisedOnBothAccounts) {
  // `create_account` answers the account list, so the new savings account is found by name.
  const auto list = app_.invoke("create_account", {{"input",
                                                    {{"name", "Poupança"},
                                                     {"type", "savings"},
                                                     {"initialBalance", 0},
                                                     {"initialBalanceDate", "2025-01-01"}}}});
  std::string savings;
  for (const auto& a : list["accounts"]) {
    if (a["name"] == "Poupança") savings = a["id"];
  }
  const std::string transfer = app_.invoke("create_transaction", {{"input",
                                                                   {{"type", "transfer"},
                                                                    {"description", "Guardar"},
                                                                    {"amount", 100000},
                                                                    {"date", "2025-12-05"},
                                                                    {"accountId", account_},
                                                                    {"destinationAccountId", savings},
                                                                    {"categoryId", nullptr},
                                                                    {"status", "pending"}}}})["id"];
  const json layout = {{"delimiter", ";"}, {"hasHeader", false}, {"dateColumn", 0}, {"descriptionColumn", 1},
                       {"amountColumn", 2}};
  const json out = {{"path", file("itau.csv", "05/12/2025;TED POUPANCA;-1.000,00\n")}, {"layout", layout},
                    {"target", target()}};
  // The outgoing −1.000,00 on the transfer's day matches the pending transfer from the main
  // account.
  const json preview = app_.invoke("preview_import", out);
  EXPECT_EQ(statuses(preview), (std::vector<std::string>{"1:matched"}));
  EXPECT_EQ(row(preview, 1)["matchedWith"], "Guardar em 05/12/2025");
  EXPECT_EQ(app_.invoke("run_import", out), result(0, 0, 1, 0, 0));

  json in_target = target();
  in_target["accountId"] = savings;
  // The incoming line on the savings statement is a day later and matches the same transfer from
  // its destination side.
  const json in = {{"path", file("poupanca.csv", "06/12/2025;TED RECEBIDA;1.000,00\n")}, {"layout", layout},
                   {"target", in_target}};
  EXPECT_EQ(app_.invoke("run_import", in), result(0, 0, 1, 0, 0));
  // Both sides reconciled against one transfer entry, so nothing new was booked and the transfer
  // ends confirmed and reconciled.
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions"), 1);
  EXPECT_EQ(text("SELECT status || (reconciled_at IS NOT NULL) FROM transactions WHERE id = ?1", transfer),
            "confirmed1");
}

// Four purchases with the same description and amount on different days, once newest first and
// once oldest first.
TEST_F(CardImportRun, NewestFirstStatementImportedTwiceBooksEachPurchaseOnce) {
  const std::string newest_first = "02/07/2025;Padaria Central;24,50\n01/07/2025;Padaria Central;24,50\n"
                                   "28/06/2025;Padaria Central;24,50\n27/06/2025;Padaria Central;24,50\n";
  const std::string oldest_first = "27/06/2025;Padaria Central;24,50\n28/06/2025;Padaria Central;24,50\n"
                                   "01/07/2025;Padaria Central;24,50\n02/07/2025;Padaria Central;24,50\n";
  const std::string a = file("nubank.csv", newest_first);
  const std::string b = file("nubank-asc.csv", oldest_first);
  EXPECT_EQ(app_.invoke("run_import", card_args(a)), result(4, 0, 0, 0, 0));
  // A re-run of either order matches each line to an existing entry instead of booking it again.
  EXPECT_EQ(app_.invoke("run_import", card_args(a)), result(0, 0, 4, 0, 0));
  EXPECT_EQ(app_.invoke("run_import", card_args(b)), result(0, 0, 4, 0, 0));
  EXPECT_EQ(text("SELECT group_concat(date, ',') FROM (SELECT date FROM transactions WHERE type = 'expense' "
                 "ORDER BY date)"),
            "2025-06-27,2025-06-28,2025-07-01,2025-07-02");
  const json again = app_.invoke("preview_import", card_args(a));
  // Each line is matched to the entry of its own day: the first line (02/07) to 02/07 and the
  // fourth (27/06) to 27/06.
  EXPECT_EQ(row(again, 1)["matchedWith"], "Padaria Central em 02/07/2025");
  EXPECT_EQ(row(again, 4)["matchedWith"], "Padaria Central em 27/06/2025");

  // Started from the other order on another card the same holds.
  const auto cards = app_.invoke("create_card", {{"input",
                                                  {{"name", "Master"},
                                                   {"creditLimit", 10000000},
                                                   {"closingDay", 25},
                                                   {"dueDay", 10},
                                                   {"paymentAccountId", account_}}}});
  for (const auto& c : cards["cards"]) {
    if (c["name"] == "Master") card_ = c["id"];
  }
  // On a fresh card, starting from the oldest-first file, the newest-first file is still matched
  // line for line.
  EXPECT_EQ(app_.invoke("run_import", card_args(b)), result(4, 0, 0, 0, 0));
  EXPECT_EQ(app_.invoke("run_import", card_args(a)), result(0, 0, 4, 0, 0));
}

TEST_F(CardImportRun, LongDescriptionIsCutBeforeTheInstallmentRange) {
  // A 110-character name followed by installment 2 of 3.
  const std::string name = std::string(110, 'L') + " 02/03";
  const std::string path = file("fatura.csv", "12/03/2025;" + name + ";99,90\n");
  EXPECT_EQ(app_.invoke("run_import", card_args(path)), result(1, 0, 0, 0, 0));
  const std::string booked = text("SELECT description FROM transactions WHERE type = 'expense'");
  // The stored description is limited to 120 characters. The name is cut to 98 so that the
  // 22-character range suffix fits whole.
  EXPECT_EQ(booked, std::string(98, 'L') + " (parcelas 2 a 3 de 3)");
  EXPECT_EQ(booked.size(), 120u);
  // The cut description is still recognised on a second run, which matches the line instead of
  // booking it again.
  EXPECT_EQ(app_.invoke("run_import", card_args(path)), result(0, 0, 1, 0, 0));
}

}  // namespace
}  // namespace valmora::commands
