// The annual statement workbook: its cells, formulas with cached results, formats and layout,
// read back from the file's own XML.
#include "api/src/commands/export/annual_workbook.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/src/commands/export/test_zip.h"
#include "core/src/error/app_error.h"

namespace valmora::api::exports {
namespace {

// One cell as the sheet stores it: its style index, formula, cached or plain value, and the
// text of a shared-string cell.
struct Cell {
  // The cell's s attribute, an index into the styles part; empty when the cell has none, which is
  // the default style.
  std::string style;
  std::string type;  // "str" for a formula whose cached result is text, "s" for a shared string
  // Set only when the body holds <f>; kept without the leading "=", which formula() adds back.
  std::optional<std::string> formula;
  // The unescaped <v> text: a formula's cached result, a plain number, or for a shared-string cell
  // the index into the string table; empty when there is no <v>.
  std::string value;
  // Filled only for t="s" cells, looked up by that index.
  std::optional<std::string> text;
};

// Decodes the five XML entities. "&amp;" comes last, so "&amp;lt;" becomes "&lt;" and is not
// decoded twice. Each search resumes after the inserted text, so a replacement is never rescanned.
std::string unescape(std::string s) {
  const std::pair<std::string_view, std::string_view> entities[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
      s.replace(at, from.size(), to);
    }
  }
  return s;
}

// Text between the first `open` and the next `close`; empty when `open` is absent, and the rest of
// the text when `close` is absent, since substr clamps the length.
std::string between(std::string_view text, std::string_view open, std::string_view close) {
  const auto a = text.find(open);
  if (a == std::string_view::npos) return {};
  const auto b = text.find(close, a + open.size());
  return std::string(text.substr(a + open.size(), b - a - open.size()));
}

// The first sheet read back from the workbook's bytes: cells keyed by reference ("B9"), plus the
// raw sheet, workbook and styles XML for substring checks. A member missing from the archive reads
// as empty and leaves no cells.
struct Sheet {
  std::map<std::string, Cell> cells;
  std::string xml;
  std::string workbook_xml;
  std::string styles;

  explicit Sheet(const std::string& book) {
    xml = testing::zip_member(book, "xl/worksheets/sheet1.xml").value_or("");
    workbook_xml = testing::zip_member(book, "xl/workbook.xml").value_or("");
    styles = testing::zip_member(book, "xl/styles.xml").value_or("");
    const std::string shared = testing::zip_member(book, "xl/sharedStrings.xml").value_or("");
    std::vector<std::string> strings;
    // Shared strings are read first, in order, so the n-th <si> is index n. Only the first <t> run
    // of each item is kept, and the search for '>' after "<t" skips any attributes on the tag.
    for (std::size_t at = shared.find("<si>"); at != std::string::npos; at = shared.find("<si>", at + 1)) {
      const std::string si = shared.substr(at, shared.find("</si>", at) - at);
      strings.push_back(unescape(si.substr(si.find('>', si.find("<t")) + 1, si.find("</t>") - si.find('>', si.find("<t")) - 1)));
    }
    // Each `<c r="` opens a cell; its head is the tag up to '>', and a self-closing head ending in
    // "/" has no body.
    for (std::size_t at = xml.find("<c r=\""); at != std::string::npos; at = xml.find("<c r=\"", at + 1)) {
      const std::size_t head_end = xml.find('>', at);
      const std::string head = xml.substr(at, head_end - at);
      const bool closed = head.ends_with("/");
      const std::string body = closed ? std::string() : xml.substr(head_end + 1, xml.find("</c>", at) - head_end - 1);
      Cell cell;
      cell.style = between(head, "s=\"", "\"");
      cell.type = between(head, "t=\"", "\"");
      if (body.find("<f>") != std::string::npos) cell.formula = unescape(between(body, "<f>", "</f>"));
      cell.value = unescape(between(body, "<v>", "</v>"));
      // The value is the string index; .at throws when it is past the table.
      if (head.find("t=\"s\"") != std::string::npos) cell.text = strings.at(std::stoul(cell.value));
      cells[between(head, "r=\"", "\"")] = cell;
    }
  }

  // The accessors return a marker naming the reference instead of throwing, so a failing
  // expectation shows which cell was missing.
  [[nodiscard]] std::string text(const std::string& ref) const {
    const auto it = cells.find(ref);
    return it == cells.end() || !it->second.text ? "(sem texto em " + ref + ")" : *it->second.text;
  }
  [[nodiscard]] std::string formula(const std::string& ref) const {
    const auto it = cells.find(ref);
    return it == cells.end() || !it->second.formula ? "(sem fórmula em " + ref + ")" : "=" + *it->second.formula;
  }
  [[nodiscard]] std::string value(const std::string& ref) const {
    const auto it = cells.find(ref);
    return it == cells.end() ? "(sem célula em " + ref + ")" : it->second.value;
  }
  [[nodiscard]] std::string type(const std::string& ref) const {
    const auto it = cells.find(ref);
    return it == cells.end() ? "(sem célula em " + ref + ")" : it->second.type;
  }
  // A row is empty when no cell reference has that row number. The digits are compared whole, so
  // "B12" does not count for row 1.
  [[nodiscard]] bool row_empty(int row) const {
    for (const auto& [ref, cell] : cells) {
      if (ref.substr(ref.find_first_of("0123456789")) == std::to_string(row)) return false;
    }
    return true;
  }
};

// A category row with only January set, in centavos, and a total equal to it. line("Salário", 0,
// 123450, 100000) reads 1234.5 in B and 1000 in P.
reports::AnnualStatementRow line(std::string name, int level, std::int64_t month1, std::int64_t previous) {
  reports::AnnualStatementRow r;
  r.category_id = "c-" + name;
  r.name = std::move(name);
  r.level = level;
  r.months[0] = month1;
  r.total = month1;
  r.previous_total = previous;
  return r;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// Bijective base 26: after "Z" comes "AA", and after "ZZ" comes "AAA".
TEST(ColumnLetters, FromIndexToLetters) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, "A"}, {1, "B"}, {13, "N"}, {16, "Q"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [index, letters] : cases) EXPECT_EQ(column_letters(index), letters) << index;
}

// Negative zero prints as "0", large and small values keep no exponent, and 1/3 keeps the sixteen
// digits that read back to the same double.
TEST(FormulaWithResult, ShortestPlainDecimal) {
  const std::pair<double, std::string_view> cases[] = {
      {100, "100"},   {1234.5, "1234.5"}, {0.25, "0.25"},  {0, "0"},        {-0.0, "0"},
      {-7.5, "-7.5"}, {0.1, "0.1"},       {1e20, "100000000000000000000"}, {1e-7, "0.0000001"},
      {1.0 / 3, "0.3333333333333333"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(formula_with_result("=A1", true, value).result, text) << value;
  // Without a result the formula is kept, and the text and number stay empty.
  EXPECT_EQ(formula_with_result("=IF(P7=0,\"\",1)", false, 5), (SheetFormula{"=IF(P7=0,\"\",1)", "", std::nullopt}));
  EXPECT_EQ(formula_with_result("=A1", true, 2.5).number, 2.5);
}

// With no categories each section is its heading followed at once by its total row. Title, note, a
// blank row, the header row and a blank row come first, and P4 names the year before.
TEST(AnnualStatementXlsx, YearWithoutEntries) {
  reports::AnnualStatement s;
  s.year = 2025;
  const Sheet sheet(annual_statement_xlsx(s));
  EXPECT_TRUE(contains(sheet.workbook_xml, "name=\"DRE 2025\"")) << sheet.workbook_xml;
  EXPECT_EQ(sheet.text("A1"), "DRE da família — 2025");
  EXPECT_EQ(sheet.text("A2"),
            "Regime de competência: compras no cartão pela data da compra. Média sobre 12 meses.");
  EXPECT_TRUE(sheet.row_empty(3));
  const std::vector<std::string> headers = {"Categoria", "Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago",
                                            "Set",       "Out", "Nov", "Dez", "Total", "Média", "2024", "Variação"};
  for (std::uint32_t c = 0; c < headers.size(); ++c) EXPECT_EQ(sheet.text(column_letters(c) + "4"), headers[c]);
  EXPECT_TRUE(sheet.row_empty(5));
  EXPECT_EQ(sheet.text("A6"), "Receitas");
  EXPECT_EQ(sheet.text("A7"), "Total de receitas");
  EXPECT_TRUE(sheet.row_empty(8));
  EXPECT_EQ(sheet.text("A9"), "Despesas");
  EXPECT_EQ(sheet.text("A10"), "Total de despesas");
  EXPECT_TRUE(sheet.row_empty(11));
  EXPECT_EQ(sheet.text("A12"), "Resultado");
  EXPECT_EQ(sheet.text("A13"), "Taxa de poupança");
  // The month cells of an empty total hold "=0" with a cached 0, since there are no rows to sum.
  for (std::uint32_t c = 1; c <= 12; ++c) {
    const std::string col = column_letters(c);
    EXPECT_EQ(sheet.formula(col + "7"), "=0");
    EXPECT_EQ(sheet.value(col + "7"), "0");
    EXPECT_EQ(sheet.formula(col + "10"), "=0");
  }
  // Result and savings rate run from B to P, with nothing in Q. The rate caches the empty text
  // when income is 0.
  for (std::uint32_t c = 1; c <= 15; ++c) {
    const std::string col = column_letters(c);
    EXPECT_EQ(sheet.formula(col + "12"), "=" + col + "7-" + col + "10");
    EXPECT_EQ(sheet.formula(col + "13"), "=IF(" + col + "7=0,\"\"," + col + "12/" + col + "7)");
    EXPECT_EQ(sheet.value(col + "13"), "");
  }
  EXPECT_EQ(sheet.cells.count("Q12"), 0u);
  EXPECT_EQ(sheet.cells.count("Q13"), 0u);
  EXPECT_EQ(sheet.formula("N7"), "=SUM(B7:M7)");
  EXPECT_EQ(sheet.formula("O7"), "=N7/12");
  EXPECT_EQ(sheet.value("P7"), "0");
  EXPECT_EQ(sheet.formula("Q7"), "=IF(P7=0,\"\",(N7-P7)/ABS(P7))");
  EXPECT_EQ(sheet.value("Q7"), "");
  // The pane freezes column A and the four heading rows.
  EXPECT_TRUE(contains(sheet.xml, "<pane xSplit=\"1\" ySplit=\"4\" topLeftCell=\"B5\"")) << sheet.xml;
  EXPECT_TRUE(contains(sheet.xml, "state=\"frozen\"")) << sheet.xml;
  EXPECT_TRUE(contains(sheet.xml, "<col min=\"1\" max=\"1\" width=\"30.7109375\" customWidth=\"1\"/>")) << sheet.xml;
  EXPECT_TRUE(contains(sheet.xml, "<col min=\"2\" max=\"17\" width=\"12.7109375\" customWidth=\"1\"/>")) << sheet.xml;
  EXPECT_FALSE(contains(sheet.xml, "autoFilter")) << sheet.xml;
  // The money, percent and 14-point title formats are among the styles.
  for (const std::string_view format : {"formatCode=\"#,##0.00\"", "formatCode=\"0.0%\"", "<sz val=\"14\"/>"}) {
    EXPECT_TRUE(contains(sheet.styles, format)) << format;
  }
  // Same style for both total labels, bold texts; the title its own.
  EXPECT_EQ(sheet.cells.at("A7").style, sheet.cells.at("A4").style);
  EXPECT_NE(sheet.cells.at("A1").style, sheet.cells.at("A4").style);
  // No s attribute: the note uses the default style.
  EXPECT_EQ(sheet.cells.at("A2").style, "");
}

// With months_counted 5, O7 = 1234.5 / 5 = 246.9 and Q7 = (1234.5 − 1000) / 1000 = 0.2345.
TEST(AnnualStatementXlsx, SectionsFormulasAndCachedResults) {
  reports::AnnualStatement s;
  s.year = 2026;
  s.months_counted = 5;
  s.income.rows = {line("Salário", 0, 123450, 100000), line("=1+1", 0, 10000, 0)};
  s.income.months[0] = 133450;
  s.income.total = 133450;
  s.income.previous_total = 100000;
  s.expense.rows = {line("Moradia", 0, 25, 0)};
  s.expense.months[0] = 25;
  s.expense.total = 25;
  const Sheet sheet(annual_statement_xlsx(s));

  EXPECT_TRUE(contains(sheet.workbook_xml, "name=\"DRE 2026\""));
  EXPECT_EQ(sheet.text("A2"), "Regime de competência: compras no cartão pela data da compra. Média sobre 5 meses.");
  EXPECT_EQ(sheet.text("P4"), "2025");
  EXPECT_EQ(sheet.text("A6"), "Receitas");
  EXPECT_EQ(sheet.text("A7"), "Salário");
  EXPECT_EQ(sheet.text("A8"), "=1+1");  // a name is text, never a formula
  EXPECT_FALSE(sheet.cells.at("A8").formula.has_value());
  EXPECT_EQ(sheet.text("A9"), "Total de receitas");
  // The total row sums the category rows as a list of cells, B7 and B8, not as a range.
  EXPECT_EQ(sheet.formula("B9"), "=SUM(B7,B8)");
  EXPECT_EQ(sheet.value("B9"), "1334.5");
  EXPECT_EQ(sheet.formula("M9"), "=SUM(M7,M8)");
  EXPECT_EQ(sheet.value("C9"), "0");
  EXPECT_EQ(sheet.value("B7"), "1234.5");
  EXPECT_EQ(sheet.formula("N7"), "=SUM(B7:M7)");
  EXPECT_EQ(sheet.value("N7"), "1234.5");
  EXPECT_EQ(sheet.formula("O7"), "=N7/5");
  EXPECT_EQ(sheet.value("O7"), "246.9");
  EXPECT_EQ(sheet.value("P7"), "1000");
  EXPECT_EQ(sheet.formula("Q7"), "=IF(P7=0,\"\",(N7-P7)/ABS(P7))");
  EXPECT_EQ(sheet.value("Q7"), "0.2345");
  EXPECT_EQ(sheet.value("Q8"), "");  // no previous total: empty
  EXPECT_EQ(sheet.formula("O9"), "=N9/5");
  EXPECT_EQ(sheet.value("N9"), "1334.5");
  // Q9 = (1334.5 − 1000) / 1000.
  EXPECT_EQ(sheet.value("Q9"), "0.3345");
  EXPECT_TRUE(sheet.row_empty(10));
  EXPECT_EQ(sheet.text("A11"), "Despesas");
  EXPECT_EQ(sheet.text("A12"), "Moradia");
  EXPECT_EQ(sheet.value("B12"), "0.25");
  EXPECT_EQ(sheet.text("A13"), "Total de despesas");
  EXPECT_EQ(sheet.formula("B13"), "=SUM(B12)");
  EXPECT_TRUE(sheet.row_empty(14));
  EXPECT_EQ(sheet.text("A15"), "Resultado");
  EXPECT_EQ(sheet.formula("B15"), "=B9-B13");
  // B15 = 1334.5 − 0.25.
  EXPECT_EQ(sheet.value("B15"), "1334.25");
  EXPECT_EQ(sheet.formula("P15"), "=P9-P13");
  EXPECT_EQ(sheet.value("P15"), "1000");
  EXPECT_EQ(sheet.text("A16"), "Taxa de poupança");
  EXPECT_EQ(sheet.formula("B16"), "=IF(B9=0,\"\",B15/B9)");
  EXPECT_EQ(sheet.value("C16"), "");
  // N16 = N15 / N9, taken over whole centavos.
  EXPECT_DOUBLE_EQ(std::stod(sheet.value("N16")), 133425.0 / 133450.0);
  // O15 = (133450 − 25) / 5 = 26685 centavos → 266.85.
  EXPECT_EQ(sheet.value("O15"), "266.85");

  // Bold on the total rows, plain on category rows.
  EXPECT_NE(sheet.cells.at("N7").style, sheet.cells.at("N9").style);
  // The result and rate rows share the bold formats of the total rows.
  EXPECT_EQ(sheet.cells.at("N9").style, sheet.cells.at("B15").style);
  EXPECT_EQ(sheet.cells.at("Q9").style, sheet.cells.at("B16").style);
  EXPECT_NE(sheet.cells.at("Q7").style, sheet.cells.at("Q9").style);
  EXPECT_EQ(sheet.cells.at("B7").style, sheet.cells.at("N7").style);
}

// Cached results are numbers made from whole centavos, so a reader of the values alone gets the
// figures; a formula without a result keeps the empty text.
TEST(AnnualStatementXlsx, CachedResultsAreNumbersFromCentavos) {
  reports::AnnualStatement s;
  s.year = 2025;
  s.income.rows = {line("Salário", 0, 1405731, 0), line("Aluguel", 0, 0, 0)};
  s.income.rows[1].months[1] = 24154269;
  s.income.rows[1].total = 24154269;
  s.income.months = {1405731, 24154269};
  s.income.total = 25560000;
  s.expense.rows = {line("Taxas", 0, 137, 137)};
  s.expense.months[0] = 137;
  s.expense.total = 137;
  s.expense.previous_total = 137;
  const Sheet sheet(annual_statement_xlsx(s));
  struct Case {
    const char* ref;
    const char* value;
  };
  // Worked from centavos: B15 = 1405731 − 137 = 1405594 → 14055.94; O9 = 25560000 / 12 → 21300;
  // O15 = 25559863 / 12 = 2129988.58… centavos → 21299.88583333333; Q12 = (137 − 137) / 137 = 0;
  // C16 = 241542.69 / 241542.69 = 1.
  const Case numbers[] = {
      {"N7", "14057.31"},  {"N9", "255600"},  {"O9", "21300"},     {"B9", "14057.31"}, {"C9", "241542.69"},
      {"B15", "14055.94"}, {"C15", "241542.69"}, {"N15", "255598.63"}, {"O15", "21299.88583333333"},
      {"Q12", "0"},        {"C16", "1"},
  };
  for (const auto& c : numbers) {
    EXPECT_EQ(sheet.value(c.ref), c.value) << c.ref;
    // An empty type marks a result cached as a number.
    EXPECT_EQ(sheet.type(c.ref), "") << c.ref;
  }
  EXPECT_DOUBLE_EQ(std::stod(sheet.value("B16")), 1405594.0 / 1405731.0);
  EXPECT_EQ(sheet.type("B16"), "");
  // Q7, Q8 and Q9 have no previous total, and D16 and M16 no income, so their formulas cache the
  // empty text, typed "str".
  for (const char* ref : {"Q7", "Q8", "Q9", "D16", "M16"}) {
    EXPECT_EQ(sheet.value(ref), "") << ref;
    EXPECT_EQ(sheet.type(ref), "str") << ref;
  }
  EXPECT_EQ(sheet.formula("B15"), "=B9-B13");
  EXPECT_EQ(sheet.formula("O9"), "=N9/12");
}

// Subcategory lines (level 1) are indented by four spaces and keep their own total and average.
// The section total sums only level-0 lines: B14 = B10 + B13 = 300 + 50 centavos → 3.5.
TEST(AnnualStatementXlsx, SubcategoryLinesStayOutOfTheSums) {
  reports::AnnualStatement s;
  s.year = 2024;
  s.expense.rows = {line("Moradia", 0, 300, 0), line("Aluguel", 1, 200, 0), line("Sem subcategoria", 1, 100, 0),
                    line("Lazer", 0, 50, 0)};
  s.expense.months[0] = 350;
  s.expense.total = 350;
  const Sheet sheet(annual_statement_xlsx(s));
  EXPECT_EQ(sheet.text("A10"), "Moradia");
  EXPECT_EQ(sheet.text("A11"), "    Aluguel");
  EXPECT_EQ(sheet.text("A12"), "    Sem subcategoria");
  EXPECT_EQ(sheet.formula("N11"), "=SUM(B11:M11)");
  EXPECT_EQ(sheet.formula("O11"), "=N11/12");
  EXPECT_EQ(sheet.text("A14"), "Total de despesas");
  EXPECT_EQ(sheet.formula("B14"), "=SUM(B10,B13)");
  EXPECT_EQ(sheet.value("B14"), "3.5");
  EXPECT_EQ(sheet.text("P4"), "2023");
}

TEST(AnnualStatementXlsx, WriterFailuresAreFileErrors) {
  reports::AnnualStatement s;
  s.year = 2025;
  // A 40000-character name is longer than the writer accepts for a cell's text, so the writer
  // fails. That failure comes back as an IoError with the spreadsheet prefix.
  s.expense.rows = {line(std::string(40000, 'x'), 0, 1, 0)};
  try {
    (void)annual_statement_xlsx(s);
    FAIL() << "a planilha foi montada";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::IoError);
    EXPECT_TRUE(e.message().starts_with("erro de arquivo: erro ao montar a planilha: ")) << e.message();
  }
}

}  // namespace
}  // namespace valmora::api::exports
