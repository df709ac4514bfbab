// The export of entries driven end to end through the command layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "api/src/commands/export/test_zip.h"
#include "core/src/db/test_support.h"
#include "core/src/ids/uuid.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

namespace fs = std::filesystem;

// Builds the INVALID_INPUT error that refused calls are compared against.
ApiError invalid(std::string_view message) { return ApiError{"INVALID_INPUT", std::string(message)}; }

// Reads the file in binary mode, so the BOM and the CRLF line ends survive for the byte-for-byte
// comparisons.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first line of every CSV export. It starts with the UTF-8 byte order mark, then lists
// semicolon-separated column names and ends in CRLF. An export with no rows is exactly this text.
constexpr std::string_view kHeader =
    "\xEF\xBB\xBF" "Data;Tipo;Descrição;Categoria;Conta;Conta de destino;Cartão;Responsável;Situação;Valor;"
    "Observações\r\n";

// Each test gets a fresh migrated database with the family Casa, the owner Ana, two checking
// accounts and two expense categories. The exported files go into dir_.
class ExportCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // setup_family answers the whole family. Its id is kept because the categories below are
    // inserted with SQL and need family_id.
    family_ = app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}})["id"].get<std::string>();
    account_ = create_account("Banco");
    savings_ = create_account("Poupança");
    market_ = category("Mercado");
    pharmacy_ = category("Farmácia");
  }

  std::string create_account(const std::string& name) {
    // create_account answers the whole account list, so the new account's id is found by its name.
    // An empty string comes back when no name matches.
    const auto list = app_.invoke("create_account", {{"input",
                                                      {{"name", name},
                                                       {"type", "checking"},
                                                       {"initialBalance", 0},
                                                       {"initialBalanceDate", "2025-01-01"}}}});
    for (const auto& a : list["accounts"]) {
      if (a["name"] == name) return a["id"].get<std::string>();
    }
    return {};
  }

  std::string category(const std::string& name) {
    // Categories go straight into the table with a fresh UUIDv7 id, and kind is always 'expense'.
    const std::string id = ids::new_uuid_v7();
    app_.db().exec("INSERT INTO categories (id, family_id, name, kind) VALUES (?1, ?2, ?3, 'expense')", id, family_,
                   name);
    return id;
  }

  std::string create(json input) { return app_.invoke("create_transaction", {{"input", input}})["id"].get<std::string>(); }

  // Covers March 2025, so the April entry created in the first test falls outside it. The flag
  // decides whether cancelled entries are exported.
  json filter(bool include_cancelled = false) {
    return {{"from", "2025-03-01"}, {"to", "2025-03-31"}, {"includeCancelled", include_cancelled}};
  }

  // Holds the export targets. The files of tests that refuse to write are checked for absence
  // here.
  db::TempDir dir_;
  Invoker app_{db::open_migrated_temp_db()};
  std::string family_, account_, savings_, market_, pharmacy_;
};

TEST_F(ExportCommands, CsvByteForByteAndTheCount) {
  // Amounts are in cents: 10000 is written as 100,00 and the splits as 6000 and 4000. The
  // description contains a semicolon, so it comes out quoted. The notes start with '=', so they
  // come out with a leading apostrophe.
  create({{"type", "expense"}, {"description", "Compras; semana"}, {"amount", 10000}, {"date", "2025-03-10"},
          {"accountId", account_}, {"status", "confirmed"}, {"notes", "=SUM(A1)"},
          {"splits", {{{"categoryId", market_}, {"amount", 6000}}, {{"categoryId", pharmacy_}, {"amount", 4000}}}}});
  // The description "-1+1" also gets a leading apostrophe. The value 1234567 becomes 12345,67, a
  // pending status is written as Previsto, and the destination column holds Poupança.
  create({{"type", "transfer"}, {"description", "-1+1"}, {"amount", 1234567}, {"date", "2025-03-05"},
          {"accountId", account_}, {"destinationAccountId", savings_}, {"status", "pending"}});
  // Dated 2025-03-01 and cancelled, so the default filter leaves it out.
  const auto cancelled = create({{"type", "expense"}, {"description", "Cancelada"}, {"amount", 500},
                                 {"date", "2025-03-01"}, {"accountId", account_}, {"categoryId", market_},
                                 {"status", "confirmed"}});
  app_.invoke("cancel_transaction", {{"id", cancelled}});
  create({{"type", "expense"}, {"description", "Abril"}, {"amount", 1}, {"date", "2025-04-01"},
          {"accountId", account_}, {"categoryId", market_}, {"status", "confirmed"}});

  const fs::path target = dir_.file("lancamentos.csv");
  // Stale content in the target is replaced completely rather than appended to.
  std::ofstream(target) << "arquivo antigo";
  // invoke_text gives the raw JSON text of the answer. Here it is the count "2": the cancelled and
  // April entries are excluded.
  const auto reply = app_.invoke_text(
      "export_transactions", json{{"filter", filter()}, {"format", "csv"}, {"path", target.string()}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, "2");
  // In this output the 10/03 row comes before the 05/03 row. The transfer leaves the category
  // column empty and fills the destination account column.
  EXPECT_EQ(read(target), std::string(kHeader) +
                              "10/03/2025;Despesa;\"Compras; semana\";Mercado 60,00 + Farmácia 40,00;Banco;;;;"
                              "Confirmado;100,00;'=SUM(A1)\r\n"
                              "05/03/2025;Transferência;'-1+1;;Banco;Poupança;;;Previsto;12345,67;\r\n");
  // A successful write leaves no file with the .parcial extension beside the target.
  EXPECT_FALSE(fs::exists(dir_.file("lancamentos.parcial")));

  // Cancelled entries only when asked for.
  EXPECT_EQ(app_.invoke("export_transactions", {{"filter", filter(true)}, {"format", {{"csv", nullptr}}},
                                                {"path", target.string()}}),
            3);
  // The cancelled row is written last, with the status Cancelado and 500 cents shown as 5,00.
  EXPECT_TRUE(read(target).ends_with("01/03/2025;Despesa;Cancelada;Mercado;Banco;;;;Cancelado;5,00;\r\n"));

  // An empty selection: the header alone, and for XLSX a workbook.
  json none = filter();
  // A search that matches nothing gives the count 0 and a file that is the header alone.
  none["search"] = "nada disso";
  EXPECT_EQ(app_.invoke("export_transactions", {{"filter", none}, {"format", "csv"}, {"path", target.string()}}), 0);
  EXPECT_EQ(read(target), kHeader);
  const fs::path book = dir_.file("lancamentos.xlsx");
  EXPECT_EQ(app_.invoke("export_transactions", {{"filter", filter()}, {"format", "xlsx"}, {"path", book.string()}}), 2);
  // The workbook starts with "PK", the ZIP signature.
  EXPECT_EQ(read(book).substr(0, 2), "PK");
}

TEST_F(ExportCommands, Refusals) {
  const fs::path target = dir_.file("x.csv");
  json bad = filter();
  // A date in day/month/year form is refused. The filter reads dates as year-month-day.
  bad["from"] = "01/03/2025";
  EXPECT_EQ(app_.invoke_error("export_transactions", {{"filter", bad}, {"format", "csv"}, {"path", target.string()}}),
            invalid("data inicial inválida"));
  // Refusals raised while the arguments are read carry the prefix "argumentos inválidos:". The
  // date error above has no prefix.
  EXPECT_EQ(app_.invoke_error("export_transactions", {{"filter", filter()}, {"format", "pdf"}, {"path", target.string()}}),
            invalid("argumentos inválidos: valor desconhecido `pdf`, esperado `csv` ou `xlsx`"));
  EXPECT_EQ(app_.invoke_error("export_transactions", {{"filter", filter()}, {"format", "csv"}}),
            invalid("argumentos inválidos: falta o campo `path`"));
  // None of the refused calls above created the target.
  EXPECT_FALSE(fs::exists(target));

  const auto missing_folder =
      app_.invoke_error("export_transactions",
                        {{"filter", filter()}, {"format", "xlsx"}, {"path", dir_.file("falta/x.xlsx").string()}});
  // A missing parent folder is not created: the call answers IO_ERROR.
  EXPECT_EQ(missing_folder, (ApiError{"IO_ERROR", "erro de arquivo: arquivo ou pasta não encontrado"}));

  // The database in use is never the target, however it is named.
  create({{"type", "expense"}, {"description", "Feira"}, {"amount", 100}, {"date", "2025-03-10"},
          {"accountId", account_}, {"categoryId", market_}, {"status", "confirmed"}});
  const fs::path database = app_.db().path();
  // Three spellings are tried: the database path itself, the same path through a "." segment, and
  // its "-wal" sidecar. Each one is refused as the database in use.
  for (const auto& path : {database, database.parent_path() / "." / database.filename(),
                           fs::path(database.string() + "-wal")}) {
    EXPECT_EQ(app_.invoke_error("export_transactions",
                                {{"filter", filter()}, {"format", "csv"}, {"path", path.string()}}),
              invalid("esse é o próprio banco em uso; escolha outro arquivo"))
        << path;
  }
  // After those refusals the database is still intact: one entry exports and one is listed.
  EXPECT_EQ(app_.invoke("export_transactions", {{"filter", filter()}, {"format", "csv"}, {"path", target.string()}}), 1);
  EXPECT_EQ(app_.invoke("list_transactions", {{"filter", filter()}}).size(), 1u);
}

TEST_F(ExportCommands, AnnualStatementWorkbook) {
  create({{"type", "expense"}, {"description", "Feira"}, {"amount", 12345}, {"date", "2025-03-10"},
          {"accountId", account_}, {"categoryId", market_}, {"status", "confirmed"}});
  const fs::path book = dir_.file("dre.xlsx");
  std::ofstream(book) << "arquivo antigo";
  // Today's date is passed in the arguments, not read from a clock, and the answer is JSON null.
  const auto reply = app_.invoke_text(
      "export_annual_statement", json{{"year", 2025}, {"path", book.string()}, {"today", "2025-06-30"}}.dump());
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, "null");
  EXPECT_FALSE(fs::exists(dir_.file("dre.parcial")));
  const std::string bytes = read(book);
  ASSERT_EQ(bytes.substr(0, 2), "PK");
  const std::string workbook = api::exports::testing::zip_member(bytes, "xl/workbook.xml").value_or("");
  EXPECT_NE(workbook.find("name=\"DRE 2025\""), std::string::npos) << workbook;
  const std::string sheet = api::exports::testing::zip_member(bytes, "xl/worksheets/sheet1.xml").value_or("");
  // The 12345 cents of the March entry appear in the sheet as 123.45.
  EXPECT_NE(sheet.find("<v>123.45</v>"), std::string::npos) << sheet;                 // March of Mercado
  EXPECT_NE(sheet.find("<f>SUM(B10)</f>"), std::string::npos) << sheet;              // the expense total
  EXPECT_NE(sheet.find("<f>N10/6</f>"), std::string::npos) << sheet;                 // six months so far

  // Refusals of the statement come first and touch no file.
  const fs::path other = dir_.file("outro.xlsx");
  // Year 1999 is refused, as is a today value that is not a date, and a responsible user id that
  // names nobody answers NOT_FOUND.
  EXPECT_EQ(app_.invoke_error("export_annual_statement",
                              {{"year", 1999}, {"path", other.string()}, {"today", "2025-06-30"}}),
            invalid("ano inválido"));
  EXPECT_EQ(app_.invoke_error("export_annual_statement",
                              {{"year", 2025}, {"path", other.string()}, {"today", "ontem"}}),
            invalid("a data de hoje é inválida"));
  EXPECT_EQ(app_.invoke_error("export_annual_statement", {{"year", 2025}, {"path", other.string()},
                                                          {"today", "2025-06-30"}, {"responsibleUserId", "x"}}),
            (ApiError{"NOT_FOUND", "responsável não encontrado"}));
  EXPECT_EQ(app_.invoke_error("export_annual_statement", {{"year", 2025}, {"today", "2025-06-30"}}),
            invalid("argumentos inválidos: falta o campo `path`"));
  EXPECT_FALSE(fs::exists(other));

  EXPECT_EQ(app_.invoke_error("export_annual_statement", {{"year", 2025},
                                                          {"path", dir_.file("falta/dre.xlsx").string()},
                                                          {"today", "2025-06-30"}}),
            (ApiError{"IO_ERROR", "erro de arquivo: arquivo ou pasta não encontrado"}));
  const fs::path database = app_.db().path();
  // The "-shm" sidecar of the database is refused like the database itself.
  for (const auto& path : {database, fs::path(database.string() + "-shm")}) {
    EXPECT_EQ(app_.invoke_error("export_annual_statement",
                                {{"year", 2025}, {"path", path.string()}, {"today", "2025-06-30"}}),
              invalid("esse é o próprio banco em uso; escolha outro arquivo"))
        << path;
  }
  // The refused statement exports left the entries unchanged.
  EXPECT_EQ(app_.invoke("list_transactions", {{"filter", filter()}}).size(), 1u);
}

}  // namespace
}  // namespace valmora::commands
