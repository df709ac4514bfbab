// Inspecting a statement file: OFX blocks, and for CSV the delimiter, columns, sample and the
// suggested layout.
#include "api/src/commands/importer/inspection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

#include "core/src/db/test_support.h"
#include "core/src/error/app_error.h"
#include "core/src/services/importer/test_statements.h"

namespace valmora::api::importer {
namespace {

namespace testing = services::importer::testing;
using Cells = std::vector<std::string>;
using Sample = std::vector<Cells>;

std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const AppError& e) {
    return std::to_string(static_cast<int>(e.kind())) + " " + e.message();
  }
  return "no error";
}

CsvLayout layout(char32_t delimiter, std::size_t date, std::size_t description, std::optional<std::size_t> amount,
                 std::optional<std::size_t> credit = std::nullopt, std::optional<std::size_t> debit = std::nullopt) {
  CsvLayout l;
  l.delimiter = delimiter;
  l.has_header = true;
  l.date_column = date;
  l.description_column = description;
  l.amount_column = amount;
  l.credit_column = credit;
  l.debit_column = debit;
  return l;
}

TEST(InspectImportFile, BankCsvInWindows1252) {
  db::TempDir dir;
  const auto path = dir.file("extrato.csv");
  testing::write_file(path, testing::bank_csv());
  const auto info = inspect_import_file(path);
  EXPECT_EQ(info.format, FileFormat::csv);
  EXPECT_EQ(info.delimiter, U';');
  EXPECT_EQ(info.columns, (Cells{"Data", "Hist\xC3\xB3rico", "Valor (R$)", "Saldo"}));
  ASSERT_EQ(info.sample.size(), 5u);
  EXPECT_EQ(info.sample[0], (Cells{"03/03/2025", "SAL\xC3\x81RIO ACME LTDA", "4.500,00", "5.100,00"}));
  EXPECT_EQ(info.sample[1], (Cells{"05/03/2025", "PADARIA \"P\xC3\x83O QUENTE\"; CENTRO", "-123,45", "4.976,55"}));
  EXPECT_EQ(info.sample[4][0], "10/03/2025");
  EXPECT_EQ(info.suggested, layout(U';', 0, 1, 2));
}

// `text` (UTF-8) as UTF-16 of the order `mark` gives, the mark first.
std::string utf16(std::string_view mark, std::string_view text) {
  const icu::UnicodeString units = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  std::string out(mark);
  for (std::int32_t i = 0; i < units.length(); ++i) {
    const char16_t u = units.charAt(i);
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    out += mark[0] == '\xFF' ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

// The file read piece by piece answers what the whole decoded text answers, also when the bytes
// that decide the decoding or complete a block's marker lie far beyond the first lines.
TEST(InspectImportFile, BeginningOfABigFileAnswersAsTheWholeText) {
  using namespace std::string_literals;
  db::TempDir dir;
  std::string lines;
  for (int i = 0; i < 40000; ++i) lines += "01/02/2024;PADARIA P\xC3\xA3O " + std::to_string(i) + ";-10,50\n";
  std::string blocks;
  while (blocks.size() < services::importer::kStatementChunkBytes - 4) blocks += "<MEMO>x";
  blocks.resize(services::importer::kStatementChunkBytes - 4);
  const std::string ofx_head = "OFXHEADER:100\n<OFX>";
  struct Case {
    std::string name;
    std::string bytes;
  };
  const Case cases[] = {
      {"utf8.csv", "Data;Descri\xC3\xA7\xC3\xA3o;Valor\n" + lines},
      {"late-1252.csv", "Data;Descri\xC3\xA7\xC3\xA3o;Valor\n" + lines + "01/02/2024;P\xE3o;-1,00\n"},
      {"cut-at-end.csv", "\xEF\xBB\xBF" "Data;Hist\xC3\xB3rico;Valor\n" + lines + "x\xC3"},
      {"blank-start.csv", std::string(20000, '\n') + "Data;Valor\n" + lines},
      // A marker that straddles the first two pieces, then one more in lower case.
      {"split.ofx", ofx_head + blocks.substr(ofx_head.size()) + "<STMTTRN><DTPOSTED>20240101<stmttrn>"},
      {"utf16.csv", "\xFF\xFE" "D\0a\0t\0a\0;\0V\0\n\0"s},
      // Many pieces of UTF-16 in both orders, pairs of surrogates among them.
      {"big-utf16le.csv", utf16("\xFF\xFE", "Data;Descri\xC3\xA7\xC3\xA3o;Valor\n" + lines + "\xF0\x9F\x92\xB0\n")},
      {"big-utf16be.ofx", utf16("\xFE\xFF", ofx_head + blocks + "<STMTTRN>\xF0\x9F\x92\xB0<stmttrn>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir.file(c.name);
    testing::write_file(path, c.bytes);
    const auto piecewise = inspect_import_file(path);
    const auto whole = inspect_statement_text(services::importer::decode_statement_text(c.bytes));
    EXPECT_EQ(piecewise.format, whole.format);
    EXPECT_EQ(piecewise.count, whole.count);
    EXPECT_EQ(piecewise.delimiter, whole.delimiter);
    EXPECT_EQ(piecewise.columns, whole.columns);
    EXPECT_EQ(piecewise.sample, whole.sample);
    EXPECT_EQ(piecewise.suggested, whole.suggested);
  }
  EXPECT_EQ(inspect_import_file(dir.file("split.ofx")).count, 2u);
  EXPECT_EQ(inspect_import_file(dir.file("late-1252.csv")).sample[0][1], "PADARIA P\xC3\x83\xC2\xA3O 0");
}

TEST(InspectImportFile, OfxCountsEveryBlock) {
  db::TempDir dir;
  const auto path = dir.file("extrato.ofx");
  testing::write_file(path, testing::eight_block_ofx());
  const auto info = inspect_import_file(path);
  EXPECT_EQ(info.format, FileFormat::ofx);
  EXPECT_EQ(info.count, 8u);

  const auto three = inspect_statement_text(
      "<OFX><STMTTRN><TRNAMT>1</STMTTRN><STMTTRN><DTPOSTED>20240101<TRNAMT>1</STMTTRN>"
      "<STMTTRN><DTPOSTED>x</STMTTRN></OFX>");
  EXPECT_EQ(three.count, 3u);
}

TEST(InspectImportFile, Refusals) {
  db::TempDir dir;
  const auto empty = dir.file("vazio.csv");
  testing::write_file(empty, "");
  const auto blank = dir.file("branco.csv");
  testing::write_file(blank, " \r\n\t\n\n");
  const auto no_blocks = dir.file("x.ofx");
  testing::write_file(no_blocks, "<OFX></OFX>");
  EXPECT_EQ(error_of([&] { (void)inspect_import_file(empty); }), "6 o arquivo está vazio");
  EXPECT_EQ(error_of([&] { (void)inspect_import_file(blank); }), "6 o arquivo está vazio");
  EXPECT_EQ(error_of([&] { (void)inspect_import_file(no_blocks); }), "6 nenhum lançamento encontrado no arquivo OFX");
  EXPECT_EQ(error_of([&] { (void)inspect_import_file(dir.file("nada.csv")); }),
            "1 erro de arquivo: arquivo ou pasta não encontrado");
  EXPECT_EQ(error_of([&] { (void)inspect_import_file(dir.path()); }),
            "1 erro de arquivo: o caminho não é um arquivo comum");
}

TEST(InspectStatementText, HeaderlessFileAndSplitAmountColumns) {
  const auto headerless = inspect_statement_text("01/02/2024;Padaria;-10,50\n02/02/2024;Mercado;-5,00\n");
  EXPECT_EQ(headerless.columns, (Cells{"Coluna 1", "Coluna 2", "Coluna 3"}));
  EXPECT_EQ(headerless.sample, (Sample{{"01/02/2024", "Padaria", "-10,50"}, {"02/02/2024", "Mercado", "-5,00"}}));
  EXPECT_EQ(headerless.suggested, std::nullopt);

  // A date in any cell makes the first line data.
  EXPECT_EQ(inspect_statement_text("Padaria;2024-02-01;1\n").columns, (Cells{"Coluna 1", "Coluna 2", "Coluna 3"}));
  // A date written with a time is not a date, so that line is a header.
  EXPECT_EQ(inspect_statement_text("01/02/2024 10:30;x\n").columns, (Cells{"01/02/2024 10:30", "x"}));

  const auto split = inspect_statement_text("Data;Descrição;Crédito;Débito;Valor\n01/02/2024;a;1;;1\n");
  EXPECT_EQ(split.suggested, layout(U';', 0, 1, std::nullopt, 2, 3));
  EXPECT_EQ(inspect_statement_text("Data;Lançamento;Valor\n").suggested, layout(U';', 0, 1, 2));
  EXPECT_EQ(inspect_statement_text("Data;Histórico;Descrição;Valor\n").suggested, layout(U';', 0, 2, 3));
  EXPECT_EQ(inspect_statement_text("DATA LANÇAMENTO;ESTABELECIMENTO;QUANTIA\n").suggested, layout(U';', 0, 1, 2));
  EXPECT_EQ(inspect_statement_text("Valor;Memo;Data;Saída\n").suggested, layout(U';', 2, 1, 0));

  // Entrada without a debit-like or amount-like column: no suggestion, the columns still listed.
  const auto entrada = inspect_statement_text("Data;Descrição;Entrada\n");
  EXPECT_EQ(entrada.columns, (Cells{"Data", "Descrição", "Entrada"}));
  EXPECT_EQ(entrada.suggested, std::nullopt);
  EXPECT_EQ(inspect_statement_text("Dia;Descrição;Valor\n").suggested, std::nullopt);
  // Empty names are kept.
  EXPECT_EQ(inspect_statement_text("Data;;Valor;\n").columns, (Cells{"Data", "", "Valor", ""}));
}

TEST(InspectStatementText, DelimiterAndSample) {
  // The decimal comma splits the amounts, but the semicolon gives more cells.
  EXPECT_EQ(inspect_statement_text("Data;Descrição;Valor\n01/02/2024;a;1,50\n").delimiter, U';');
  // Equal totals: the later candidate wins.
  EXPECT_EQ(inspect_statement_text("a;b,c\n").delimiter, U',');
  EXPECT_EQ(inspect_statement_text("a\tb;c\n").delimiter, U'\t');
  EXPECT_EQ(inspect_statement_text("abc\n").delimiter, U',');
  const auto tabs = inspect_statement_text("Data\tHistórico\tValor\n01/02/2024\tx, y\t1,5\n");
  EXPECT_EQ(tabs.delimiter, U'\t');
  EXPECT_EQ(tabs.suggested, layout(U'\t', 0, 1, 2));

  // Only the first ten lines choose: commas after them do not count.
  std::string ten = "a;b\n";
  for (int i = 0; i < 9; ++i) ten += "1;2\n";
  ten += "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23\n";
  EXPECT_EQ(inspect_statement_text(ten).delimiter, U';');

  // A header and seven data lines: the first five after the header, each with its own cells.
  const auto seven = inspect_statement_text("Data;Valor\n1;a\n2\n\n3;c;x\n4;d\n5;e\n6;f\n7;g\n");
  EXPECT_EQ(seven.sample, (Sample{{"1", "a"}, {"2"}, {"3", "c", "x"}, {"4", "d"}, {"5", "e"}}));

  const auto header_only = inspect_statement_text("Data;Histórico;Valor\r\n");
  EXPECT_TRUE(header_only.sample.empty());
  EXPECT_EQ(header_only.suggested, layout(U';', 0, 1, 2));
}

TEST(InspectStatementText, OfxMarkerBeyondTheFirst2000CharactersIsCsv) {
  const auto info = inspect_statement_text(std::string(2000, 'x') + "\n<OFX><STMTTRN></STMTTRN>");
  EXPECT_EQ(info.format, FileFormat::csv);
  EXPECT_EQ(info.columns.size(), 1u);
}

TEST(FindColumnByKeywords, KeywordOrderOutranksColumnOrder) {
  const std::vector<std::string_view> description = {"descricao", "historico"};
  EXPECT_EQ(find_column_by_keywords({"Histórico", "Descrição"}, description), 1u);
  EXPECT_EQ(find_column_by_keywords({"HISTÓRICO DO LANÇAMENTO", "x"}, description), 0u);
  EXPECT_EQ(find_column_by_keywords({" Descrição", "x"}, description), std::nullopt);  // names are not trimmed
  EXPECT_EQ(find_column_by_keywords({}, description), std::nullopt);
  // Only the listed letters fold: è and ä stay.
  EXPECT_EQ(fold_column_name("ÀÁÂÃÄ ÇÉÊÈ ÍÓÔÕÚÜ"), "aaaaä ceeè iooouu");
  EXPECT_EQ(find_column_by_keywords({"Débito"}, {"debito"}), 0u);
}

}  // namespace
}  // namespace valmora::api::importer
