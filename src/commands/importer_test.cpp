// The statement-file commands driven end to end through the command layer, and how the records
// of an import read from JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/src/db/test_support.h"
#include "core/src/services/importer/test_statements.h"
#include "src/commands/args.h"
#include "src/commands/import_records.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace fs = std::filesystem;
namespace si = services::importer;

ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }
ApiError io(std::string_view message) { return ApiError{"IO_ERROR", std::string(message)}; }

// The reader's refusal of `value` as T ("" when it reads).
template <class T>
std::string refusal(const json& value) {
  try {
    (void)read_args<T>(value);
  } catch (const AppError& e) {
    return e.message();
  }
  return "";
}

class ImportCommands : public ::testing::Test {
 protected:
  std::string file(std::string_view name, std::string_view bytes) {
    const fs::path path = dir_.file(name);
    si::testing::write_file(path, bytes);
    return path.string();
  }

  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};  // no family: the inspection needs none
};

TEST_F(ImportCommands, InspectCsvAnswersColumnsSampleAndSuggestion) {
  const auto path = file("extrato.csv", si::testing::bank_csv());
  const auto reply = app_.invoke_text("inspect_import_file", json{{"path", path}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json,
            R"j({"columns":["Data","Histórico","Valor (R$)","Saldo"],"delimiter":";","format":"csv",)j"
            R"j("sample":[["03/03/2025","SALÁRIO ACME LTDA","4.500,00","5.100,00"],)j"
            R"j(["05/03/2025","PADARIA \"PÃO QUENTE\"; CENTRO","-123,45","4.976,55"],)j"
            R"j(["06/03/2025","COMPRA FARMÁCIA","R$ 89,90 D","4.886,65"],)j"
            R"j(["31/02/2025","DATA ERRADA","-10,00","4.876,65"],)j"
            R"j(["10/03/2025","PAGTO FATURA CARTAO","-1.250,00","3.636,65"]],)j"
            R"j("suggested":{"amountColumn":2,"creditColumn":null,"dateColumn":0,"debitColumn":null,)j"
            R"j("delimiter":";","descriptionColumn":1,"hasHeader":true,"invertSign":false}})j");

  EXPECT_EQ(app_.invoke("inspect_import_file", {{"path", file("sem.csv", "01/02/2024\tPadaria\t-10,50\n")}}),
            (json{{"format", "csv"},
                  {"delimiter", "\t"},
                  {"columns", {"Coluna 1", "Coluna 2", "Coluna 3"}},
                  {"sample", {{"01/02/2024", "Padaria", "-10,50"}}},
                  {"suggested", nullptr}}));
}

TEST_F(ImportCommands, InspectOfxAnswersTheCount) {
  const auto path = file("e.ofx", si::testing::eight_block_ofx());
  EXPECT_EQ(app_.invoke_text("inspect_import_file", json{{"path", path}}.dump()).json,
            R"({"count":8,"format":"ofx"})");
}

TEST_F(ImportCommands, InspectRefusals) {
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", file("v.csv", "")}}), invalid("o arquivo está vazio"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", file("v.ofx", "<OFX></OFX>")}}),
            invalid("nenhum lançamento encontrado no arquivo OFX"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", dir_.file("nada.csv").string()}}),
            io("erro de arquivo: No such file or directory"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", "/dev/zero"}}),
            io("erro de arquivo: o caminho não é um arquivo comum"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", json::object()),
            invalid("argumentos inválidos: missing field `path`"));
  EXPECT_EQ(app_.invoke_error("inspect_import_file", {{"path", 5}}),
            invalid("argumentos inválidos: invalid type: integer `5`, expected a string"));
}

TEST(ImportCommandsWithoutDatabase, InspectionStillAnswers) {
  db::TempDir dir;
  const fs::path path = dir.file("extrato.ofx");
  si::testing::write_file(path, si::testing::eight_block_ofx());
  Invoker app;  // start-up could not open a database
  EXPECT_EQ(app.invoke("inspect_import_file", {{"path", path.string()}}), (json{{"format", "ofx"}, {"count", 8}}));
  EXPECT_EQ(app.invoke_error("inspect_import_file", {{"path", dir.file("nada.csv").string()}}),
            io("erro de arquivo: No such file or directory"));
  EXPECT_EQ(app.invoke_error("inspect_import_file", json::object()),
            invalid("argumentos inválidos: missing field `path`"));
  // Everything else still needs the database.
  EXPECT_EQ(app.invoke_error("export_transactions", json::object()).code, "DB_UNAVAILABLE");
}

TEST(ImportRecords, CsvLayoutReader) {
  const json base = {{"delimiter", ";"}, {"hasHeader", true}, {"dateColumn", 0}, {"descriptionColumn", 1}};
  const auto plain = read_args<si::CsvLayout>(base);
  EXPECT_EQ(plain.delimiter, U';');
  EXPECT_TRUE(plain.has_header);
  EXPECT_FALSE(plain.amount_column || plain.credit_column || plain.debit_column || plain.invert_sign);

  json full = base;
  full.update({{"delimiter", "§"}, {"amountColumn", nullptr}, {"creditColumn", 2}, {"debitColumn", 3},
               {"invertSign", true}, {"other", "ignored"}});
  const auto read = read_args<si::CsvLayout>(full);
  EXPECT_EQ(read.delimiter, U'\u00A7');
  EXPECT_EQ(read.credit_column, 2u);
  EXPECT_EQ(read.debit_column, 3u);
  EXPECT_TRUE(read.invert_sign);
  EXPECT_EQ(to_json_value(read)["delimiter"], "§");

  const auto with = [&](const json& changes) {
    json v = base;
    v.update(changes);
    return v;
  };
  const std::string prefix = "argumentos inválidos: ";
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"delimiter", ""}})),
            prefix + R"(invalid value: string "", expected a character)");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"delimiter", ";;"}})),
            prefix + R"(invalid value: string ";;", expected a character)");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"delimiter", nullptr}})),
            prefix + "invalid type: null, expected a character");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"dateColumn", -1}})), prefix + "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"amountColumn", 1.5}})),
            prefix + "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(refusal<si::CsvLayout>(with({{"invertSign", nullptr}})),
            prefix + "invalid type: null, expected a boolean");
  json no_header = base;
  no_header.erase("hasHeader");
  EXPECT_EQ(refusal<si::CsvLayout>(no_header), prefix + "missing field `hasHeader`");
}

TEST(ImportRecords, ImportTargetReader) {
  const json base = {{"incomeCategoryId", "c1"}, {"expenseCategoryId", "c2"}};
  const auto absent = read_args<si::ImportTarget>(base);
  EXPECT_EQ(absent.account_id, "");
  EXPECT_EQ(absent.credit_card_id, std::nullopt);

  json card = base;
  card.update({{"accountId", "a1"}, {"creditCardId", "k1"}});
  const auto read = read_args<si::ImportTarget>(card);
  EXPECT_EQ(read.account_id, "a1");
  EXPECT_EQ(read.credit_card_id, "k1");
  EXPECT_EQ(read.income_category_id, "c1");
  EXPECT_EQ(read.expense_category_id, "c2");

  json null_account = base;
  null_account["accountId"] = nullptr;
  EXPECT_EQ(refusal<si::ImportTarget>(null_account), "argumentos inválidos: invalid type: null, expected a string");
  EXPECT_EQ(refusal<si::ImportTarget>(json{{"incomeCategoryId", "c1"}}),
            "argumentos inválidos: missing field `expenseCategoryId`");
}

}  // namespace
}  // namespace valmora::commands
