// The cells of exported entries, the CSV text byte for byte and the workbook's sheet.
#include "api/src/commands/export/transaction_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/src/commands/export/test_zip.h"
#include "core/src/error/app_error.h"

namespace valmora::api::exports {
namespace {

// Every test entry has the account "Conta Corrente" and leaves the other optional names empty; the
// tests expect "Confirmado" without setting the status, so that is the default.
tx::TransactionView entry(std::string date, tx::TransactionType type, std::string description, std::int64_t amount) {
  tx::TransactionView v;
  v.date = std::move(date);
  v.type = type;
  v.description = std::move(description);
  v.amount = amount;
  v.account_name = "Conta Corrente";
  return v;
}

// A workbook without the sheet member gives "(sem planilha)", so the later contains() checks fail
// and print that text.
std::string sheet_xml(const std::string& workbook) {
  return testing::zip_member(workbook, "xl/worksheets/sheet1.xml").value_or("(sem planilha)");
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(CsvField, GuardsFormulasAndQuotes) {
  struct Case {
    std::string text;
    std::string cell;
  };
  // The "\rx" and "=a;b" cases show both steps at once: the apostrophe goes in first, then the CR
  // or ";" makes the whole cell quoted.
  const Case cases[] = {
      {"", ""},
      {"Mercado", "Mercado"},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"+55 11", "'+55 11"},
      {"@cmd", "'@cmd"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"-5", "-5"},
      {"-1.234,56", "-1.234,56"},
      {"-", "'-"},
      {"-abc", "'-abc"},
      {"-1+1", "'-1+1"},
      {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
      {"a;b", "\"a;b\""},
      {"diz \"oi\"", "\"diz \"\"oi\"\"\""},
      {"=a;b", "\"'=a;b\""},
      {"linha\nnova", "\"linha\nnova\""},
      {"a-b=c", "a-b=c"},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.text), c.cell) << c.text;
}

// Splits take the place of the category "Alimentação", and each amount is shown in cents as plain
// text (6000 gives "60,00").
TEST(ExportRowTexts, SplitsCardsAndDestinations) {
  auto split = entry("2025-03-07", tx::TransactionType::Expense, "Compras", 10000);
  split.category_name = "Alimentação";
  split.splits = {{"c1", "Mercado", 6000}, {"c2", "Farmácia", 4000}};
  split.responsible_name = "Ana";
  split.notes = "nota";
  EXPECT_EQ(export_row_texts(split),
            (std::array<std::string, 9>{"Despesa", "Compras", "Mercado 60,00 + Farmácia 40,00", "Conta Corrente", "",
                                        "", "Ana", "Confirmado", "nota"}));

  // Resetting the account empties index 3; the card text is checked with 3 installments, then 1,
  // then none.
  auto card = entry("2025-03-07", tx::TransactionType::Expense, "TV", 300000);
  card.account_name.reset();
  card.credit_card_name = "Visa";
  card.installment_count = 3;
  card.status = tx::TransactionStatus::Pending;
  EXPECT_EQ(export_row_texts(card)[5], "Visa (3x)");
  EXPECT_EQ(export_row_texts(card)[3], "");
  EXPECT_EQ(export_row_texts(card)[7], "Previsto");
  card.installment_count = 1;
  EXPECT_EQ(export_row_texts(card)[5], "Visa");
  card.installment_count.reset();
  EXPECT_EQ(export_row_texts(card)[5], "Visa");

  auto transfer = entry("2025-03-07", tx::TransactionType::Transfer, "Reserva", 500);
  transfer.destination_account_name = "Poupança";
  transfer.status = tx::TransactionStatus::Cancelled;
  EXPECT_EQ(export_row_texts(transfer)[0], "Transferência");
  EXPECT_EQ(export_row_texts(transfer)[4], "Poupança");
  EXPECT_EQ(export_row_texts(transfer)[7], "Cancelado");

  // The destination account is set too, to show that the investment name wins.
  auto invest = entry("2025-03-07", tx::TransactionType::Investment, "Aporte", 500);
  invest.destination_account_name = "Poupança";
  invest.investment_name = "Tesouro Selic";
  EXPECT_EQ(export_row_texts(invest)[0], "Aplicação");
  EXPECT_EQ(export_row_texts(invest)[4], "Tesouro Selic");
  EXPECT_EQ(export_row_texts(entry("", tx::TransactionType::Redemption, "", 1))[0], "Resgate");
  EXPECT_EQ(export_row_texts(entry("", tx::TransactionType::CardPayment, "", 1))[0], "Pagamento de fatura");
  EXPECT_EQ(export_row_texts(entry("", tx::TransactionType::Income, "", 1))[0], "Receita");
}

TEST(TransactionsCsv, ByteForByte) {
  const std::string header =
      "\xEF\xBB\xBF" "Data;Tipo;Descrição;Categoria;Conta;Conta de destino;Cartão;Responsável;Situação;Valor;"
      "Observações\r\n";
  // No entries still give the mark and the header line.
  EXPECT_EQ(transactions_csv({}), header);

  // Row a shows guarding and the comma amount. Row b shows a day the month lacks still converted,
  // plus quoted text and guarded notes. Row c shows an empty date and an unguarded "-5". Row d
  // shows a date too short to convert.
  auto a = entry("2025-03-07", tx::TransactionType::Income, "=SUM(A1)", 1234567);
  a.category_name = "Salário";
  auto b = entry("2025-02-30", tx::TransactionType::Expense, "a;b", 5);
  b.notes = "-1+1";
  auto c = entry("", tx::TransactionType::Expense, "-5", 100);
  auto d = entry("2025-3-7", tx::TransactionType::Expense, "x", 100);
  EXPECT_EQ(transactions_csv({a, b, c, d}),
            header +
                "07/03/2025;Receita;'=SUM(A1);Salário;Conta Corrente;;;;Confirmado;12345,67;\r\n"
                "30/02/2025;Despesa;\"a;b\";;Conta Corrente;;;;Confirmado;0,05;'-1+1\r\n"
                ";Despesa;-5;;Conta Corrente;;;;Confirmado;1,00;\r\n"
                "2025-3-7;Despesa;x;;Conta Corrente;;;;Confirmado;1,00;\r\n");
}

TEST(TransactionsXlsx, OneSheetWithDatesNumbersPanesAndFilter) {
  // "=1+1" tests that text is never written as a formula; "2025-02-30" tests the fallback to text.
  auto a = entry("2025-03-07", tx::TransactionType::Income, "=1+1", 1234567);
  auto b = entry("2025-02-30", tx::TransactionType::Expense, "Padaria", 5);
  const std::string book = transactions_xlsx({a, b});
  ASSERT_EQ(book.substr(0, 2), "PK");
  const std::string workbook_xml = testing::zip_member(book, "xl/workbook.xml").value_or("");
  EXPECT_TRUE(contains(workbook_xml, "name=\"Lançamentos\"")) << workbook_xml;
  const std::string sheet = sheet_xml(book);
  // 2025-03-07 is day 45723 of the spreadsheet's calendar.
  EXPECT_TRUE(contains(sheet, "<c r=\"A2\" s=\"2\"><v>45723</v></c>")) << sheet;
  EXPECT_TRUE(contains(sheet, "<c r=\"J2\" s=\"3\"><v>12345.67</v></c>")) << sheet;
  EXPECT_TRUE(contains(sheet, "<c r=\"J3\" s=\"3\"><v>0.05</v></c>")) << sheet;
  // The shared-string type marks the day the month lacks as written as text.
  EXPECT_TRUE(contains(sheet, "<c r=\"A3\" t=\"s\">")) << sheet;  // not a real date: text
  EXPECT_FALSE(contains(sheet, "<f>")) << sheet;                   // "=1+1" stays text
  EXPECT_FALSE(contains(sheet, "r=\"F2\"")) << sheet;              // empty texts leave no cell
  EXPECT_TRUE(contains(sheet, "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"))
      << sheet;
  // Three rows (header plus two entries) across columns A to K.
  EXPECT_TRUE(contains(sheet, "<autoFilter ref=\"A1:K3\"/>")) << sheet;
  EXPECT_TRUE(contains(sheet, "<col min=\"3\" max=\"3\" width=\"40.7109375\" customWidth=\"1\"/>")) << sheet;
  const std::string strings = testing::zip_member(book, "xl/sharedStrings.xml").value_or("");
  EXPECT_TRUE(contains(strings, "<t>=1+1</t>")) << strings;
  EXPECT_TRUE(contains(strings, "<t>2025-02-30</t>")) << strings;
  const std::string styles = testing::zip_member(book, "xl/styles.xml").value_or("");
  EXPECT_TRUE(contains(styles, "formatCode=\"dd/mm/yyyy\"")) << styles;
  EXPECT_TRUE(contains(styles, "formatCode=\"#,##0.00\"")) << styles;
  EXPECT_TRUE(contains(styles, "<b/>")) << styles;

  // An empty export keeps the header up to K1, has no data row and no filter, and still freezes
  // the header.
  const std::string empty = sheet_xml(transactions_xlsx({}));
  EXPECT_TRUE(contains(empty, "r=\"K1\"")) << empty;
  EXPECT_FALSE(contains(empty, "r=\"A2\"")) << empty;
  EXPECT_FALSE(contains(empty, "autoFilter")) << empty;
  EXPECT_TRUE(contains(empty, "state=\"frozen\"")) << empty;
}

TEST(TransactionsXlsx, WriterFailuresAreFileErrors) {
  // A text beyond the writer's limit of 32767 characters.
  const auto huge = entry("2025-03-07", tx::TransactionType::Expense, std::string(40000, 'x'), 1);
  try {
    (void)transactions_xlsx({huge});
    FAIL() << "a planilha foi montada";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::IoError);
    EXPECT_TRUE(e.message().starts_with("erro de arquivo: erro ao montar a planilha: ")) << e.message();
  }
}

}  // namespace
}  // namespace valmora::api::exports
