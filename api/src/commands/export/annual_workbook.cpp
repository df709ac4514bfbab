/*
 * Builds the annual statement workbook with libxlsxwriter: a title, a note, a header row, an
 * income section, an expense section and the "Resultado" and "Taxa de poupança" rows. Each formula
 * cell carries its formula and also a cached result worked out from whole centavos, so a reader
 * that does not recalculate still shows the numbers. write_section answers the row index of its
 * total row, and the caller places the next block from that index, which makes the order of the
 * three calls fixed. statement_cell_cents gives each column's centavos and divisor to the result
 * rows. export_annual_statement builds the statement, checks the target and then writes the file.
 */
#include "api/src/commands/export/annual_workbook.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "api/src/commands/export/export_file.h"
#include "api/src/commands/export/spreadsheet.h"

namespace valmora::api::exports {
namespace {

// Column indices are zero-based: 0 is A, months take 1..12 (B..M), and these four follow at N..Q.
constexpr lxw_col_t kTotalColumn = 13;     // N
constexpr lxw_col_t kAverageColumn = 14;   // O
constexpr lxw_col_t kPreviousColumn = 15;  // P
constexpr lxw_col_t kChangeColumn = 16;    // Q
// Row indices are zero-based too, so the header is spreadsheet row 4 and the first section title
// is row 6.
constexpr lxw_row_t kHeaderRow = 3;
constexpr lxw_row_t kFirstSectionRow = 5;

constexpr std::array<std::string_view, 12> kMonthHeaders = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                                            "Jul", "Ago", "Set", "Out", "Nov", "Dez"};

lxw_format* add_format(lxw_workbook* wb) {
  lxw_format* f = ::workbook_add_format(wb);
  // A null format would be silently ignored by the writers, so it is turned into an error here.
  if (f == nullptr) throw spreadsheet_error("não foi possível criar um formato");
  return f;
}

void write_text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text, lxw_format* format) {
  check_sheet_step(::worksheet_write_string(sheet, row, col, text.c_str(), format));
}

// A numeric result is stored as a number; no result as the empty text.
void write_formula(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const SheetFormula& f, lxw_format* format) {
  // A present number is stored as the cached numeric result; otherwise the cached value is the
  // empty text, as for a change column whose previous year is zero.
  if (f.number) {
    check_sheet_step(::worksheet_write_formula_num(sheet, row, col, f.formula.c_str(), format, *f.number));
  } else {
    check_sheet_step(::worksheet_write_formula_str(sheet, row, col, f.formula.c_str(), format, ""));
  }
}

// a ÷ b from whole centavos (or any whole numbers), with one rounding: b ≠ 0.
double ratio(__int128 a, __int128 b) { return static_cast<double>(a) / static_cast<double>(b); }

// The spreadsheet's row number of a row index.
std::uint32_t row_number(lxw_row_t row) { return static_cast<std::uint32_t>(row) + 1; }

// Writes one section from the row index `first` and answers the row index of its total row.
lxw_row_t write_section(const StatementSheet& out, lxw_row_t first, std::string_view title,
                        const reports::AnnualStatementSection& section) {
  const StatementFormats& f = out.formats;
  write_text(out.sheet, first, 0, std::string(title), f.header);
  // Lines start one row below the section title.
  lxw_row_t row = first + 1;
  std::vector<std::uint32_t> main_rows;
  for (const auto& line : section.rows) {
    // Only level-0 lines are indented by nothing and collected into main_rows, so sub-lines under
    // them are not summed twice in the total.
    const std::string name = line.level == 0 ? line.name : "    " + line.name;
    write_text(out.sheet, row, 0, name, nullptr);
    for (lxw_col_t m = 0; m < 12; ++m) {
      check_sheet_step(::worksheet_write_number(out.sheet, row, m + 1, cents_to_reais(line.months[m]), f.money));
    }
    write_statement_row_formulas(out, row, line.total, line.previous_total, false);
    if (line.level == 0) main_rows.push_back(row_number(row));
    ++row;
  }

  // Only ASCII letters are lowered, turning "Receitas" into "Total de receitas".
  std::string lower(title);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  write_text(out.sheet, row, 0, fmt::format("Total de {}", lower), f.header);
  for (lxw_col_t m = 0; m < 12; ++m) {
    const std::string letters = column_letters(m + 1u);
    // A section with no main lines gets "=0" instead of an empty SUM.
    std::string formula = "=0";
    if (!main_rows.empty()) {
      std::vector<std::string> cells;
      // For main lines at spreadsheet rows 7 and 9 in column B this gives "=SUM(B7,B9)".
      for (const std::uint32_t r : main_rows) cells.push_back(fmt::format("{}{}", letters, r));
      formula = fmt::format("=SUM({})", fmt::join(cells, ","));
    }
    // The cached value comes from section.months, not from adding the row values.
    write_formula(out.sheet, row, m + 1, formula_with_result(formula, true, cents_to_reais(section.months[m])),
                  f.money_bold);
  }
  write_statement_row_formulas(out, row, section.total, section.previous_total, true);
  return row;
}

// The "Resultado" row at `row` and the "Taxa de poupança" row below it.
void write_result_rows(const StatementSheet& out, lxw_row_t row, lxw_row_t income_row, lxw_row_t expense_row,
                       const reports::AnnualStatement& statement) {
  const StatementFormats& f = out.formats;
  write_text(out.sheet, row, 0, "Resultado", f.header);
  write_text(out.sheet, row + 1, 0, "Taxa de poupança", f.header);
  const std::uint32_t inc = row_number(income_row);
  const std::uint32_t exp = row_number(expense_row);
  const std::uint32_t res = row_number(row);
  // Columns 1..15 cover the months, total, average and previous year; the change column Q is left
  // empty on these two rows.
  for (lxw_col_t col = 1; col <= kPreviousColumn; ++col) {
    const std::string letters = column_letters(col);
    // Both sections share the divisor of a column: the difference is made on whole centavos.
    const CentsOver income = statement_cell_cents(statement.income, col, statement.months_counted);
    const CentsOver expense = statement_cell_cents(statement.expense, col, statement.months_counted);
    // Income and expense share the column's divisor, so they are subtracted in centavos first:
    // average column with income 120000, expense 90000 and divisor 12 gives 30000 / (12 × 100) =
    // 25.0.
    const __int128 result = static_cast<__int128>(income.cents) - expense.cents;
    write_formula(out.sheet, row, col,
                  formula_with_result(fmt::format("={0}{1}-{0}{2}", letters, inc, exp), true,
                                      ratio(result, static_cast<__int128>(income.divisor) * 100)),
                  f.money_bold);
    // With the same numbers the savings rate is 30000 / 120000 = 0.25, shown as 25.0%; zero income
    // leaves it empty, matching the formula's IF.
    write_formula(out.sheet, row + 1, col,
                  formula_with_result(fmt::format("=IF({0}{1}=0,\"\",{0}{2}/{0}{1})", letters, inc, res),
                                      income.cents != 0, income.cents != 0 ? ratio(result, income.cents) : 0),
                  f.percent_bold);
  }
}

}  // namespace

// Bijective base 26 over a zero-based column: 0 → "A", 13 → "N", 26 → n = 27 → "AA". The 64-bit n
// keeps column + 1 from wrapping.
std::string column_letters(std::uint32_t column) {
  std::string letters;
  std::uint64_t n = static_cast<std::uint64_t>(column) + 1;
  while (n > 0) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return letters;
}

SheetFormula formula_with_result(std::string formula, bool has_result, double value) {
  // Without a result the text is empty and the number absent, so write_formula stores the empty
  // text.
  if (!has_result) return {std::move(formula), std::string(), std::nullopt};
  // -0.0 compares equal to 0, so this replaces it with +0.0.
  if (value == 0) value = 0;  // no "-0"
  std::array<char, 1100> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  // A conversion that does not fit leaves the text empty while the number is still kept.
  std::string text = ec == std::errc() ? std::string(buffer.data(), end) : std::string();
  return {std::move(formula), std::move(text), value};
}

// Column 13 is the total, 14 the average (total over statement_divisor), 15 the previous year; any
// other column, such as 0 or 16, answers 0.
double statement_cell_value(const reports::AnnualStatementSection& section, std::uint32_t column,
                            std::uint32_t months_counted) {
  if (column >= 1 && column <= 12) return cents_to_reais(section.months[column - 1]);
  switch (column) {
    case kTotalColumn: return cents_to_reais(section.total);
    case kAverageColumn:
      return cents_to_reais(section.total) / static_cast<double>(reports::statement_divisor(months_counted));
    case kPreviousColumn: return cents_to_reais(section.previous_total);
    default: return 0;
  }
}

// Same column mapping as statement_cell_value, but as centavos plus divisor, so two sections can
// be subtracted before one division.
CentsOver statement_cell_cents(const reports::AnnualStatementSection& section, std::uint32_t column,
                               std::uint32_t months_counted) {
  if (column >= 1 && column <= 12) return {section.months[column - 1], 1};
  switch (column) {
    case kTotalColumn: return {section.total, 1};
    case kAverageColumn: return {section.total, reports::statement_divisor(months_counted)};
    case kPreviousColumn: return {section.previous_total, 1};
    default: return {0, 1};
  }
}

void write_statement_row_formulas(const StatementSheet& out, lxw_row_t row, std::int64_t total_cents,
                                  std::int64_t previous_cents, bool bold) {
  const StatementFormats& f = out.formats;
  const std::uint32_t r = row_number(row);
  // The same divisor goes into the formula text, e.g. "=N6/12", and into the cached value, so both
  // agree.
  const std::int64_t d = reports::statement_divisor(out.months_counted);
  lxw_format* money = bold ? f.money_bold : f.money;
  write_formula(out.sheet, row, kTotalColumn,
                formula_with_result(fmt::format("=SUM(B{0}:M{0})", r), true, cents_to_reais(total_cents)), money);
  write_formula(out.sheet, row, kAverageColumn,
                formula_with_result(fmt::format("=N{}/{}", r, d), true,
                                    ratio(total_cents, static_cast<__int128>(d) * 100)),
                money);
  // The previous year is a plain number because its months are not in this sheet.
  check_sheet_step(
      ::worksheet_write_number(out.sheet, row, kPreviousColumn, cents_to_reais(previous_cents), money));
  const __int128 previous = previous_cents;
  // Change is (N − P) / |P|: total 110000 and previous 100000 give 0.1, shown as 10.0%; a zero
  // previous leaves the cell empty.
  write_formula(out.sheet, row, kChangeColumn,
                formula_with_result(fmt::format("=IF(P{0}=0,\"\",(N{0}-P{0})/ABS(P{0}))", r), previous != 0,
                                    previous != 0 ? ratio(total_cents - previous, previous < 0 ? -previous : previous)
                                                  : 0),
                bold ? f.percent_bold : f.percent);
}

std::string annual_statement_xlsx(const reports::AnnualStatement& statement) {
  WorkbookBuilder builder;
  lxw_workbook* wb = builder.workbook();
  StatementSheet out;
  // The sheet is named "DRE " followed by the year.
  out.sheet = builder.add_worksheet(fmt::format("DRE {}", statement.year));
  out.months_counted = statement.months_counted;

  // Each format is created once on the workbook and shared by every cell that uses it.
  StatementFormats& f = out.formats;
  f.title = add_format(wb);
  ::format_set_bold(f.title);
  ::format_set_font_size(f.title, 14);
  f.header = add_format(wb);
  ::format_set_bold(f.header);
  f.money = add_format(wb);
  ::format_set_num_format(f.money, "#,##0.00");
  f.money_bold = add_format(wb);
  ::format_set_num_format(f.money_bold, "#,##0.00");
  ::format_set_bold(f.money_bold);
  f.percent = add_format(wb);
  ::format_set_num_format(f.percent, "0.0%");
  f.percent_bold = add_format(wb);
  ::format_set_num_format(f.percent_bold, "0.0%");
  ::format_set_bold(f.percent_bold);

  write_text(out.sheet, 0, 0, fmt::format("DRE da família — {}", statement.year), f.title);
  write_text(out.sheet, 1, 0,
             fmt::format("Regime de competência: compras no cartão pela data da compra. Média sobre {} meses.",
                         statement.months_counted),
             nullptr);
  write_text(out.sheet, kHeaderRow, 0, "Categoria", f.header);
  for (lxw_col_t m = 0; m < 12; ++m) write_text(out.sheet, kHeaderRow, m + 1, std::string(kMonthHeaders[m]), f.header);
  write_text(out.sheet, kHeaderRow, kTotalColumn, "Total", f.header);
  write_text(out.sheet, kHeaderRow, kAverageColumn, "Média", f.header);
  // The previous-year column is headed with year − 1.
  write_text(out.sheet, kHeaderRow, kPreviousColumn, fmt::format("{}", statement.year - 1), f.header);
  write_text(out.sheet, kHeaderRow, kChangeColumn, "Variação", f.header);

  // Layout: income from row index 5, expenses two rows below the income total (one blank row),
  // results two rows below the expense total.
  const lxw_row_t income_total = write_section(out, kFirstSectionRow, "Receitas", statement.income);
  const lxw_row_t expense_total = write_section(out, income_total + 2, "Despesas", statement.expense);
  write_result_rows(out, expense_total + 2, income_total, expense_total, statement);

  // Column A is 30 wide for names; B through Q are 12 wide.
  check_sheet_step(::worksheet_set_column(out.sheet, 0, 0, 30, nullptr));
  check_sheet_step(::worksheet_set_column(out.sheet, 1, kChangeColumn, 12, nullptr));
  ::worksheet_freeze_panes(out.sheet, 4, 1);
  return builder.finish();
}

void export_annual_statement(db::Db& db, std::int32_t year, std::string_view today,
                             const std::optional<std::string>& responsible_user_id, const std::filesystem::path& path) {
  // The statement is built before the target is checked, and the file is written only after both
  // succeed.
  const reports::AnnualStatement statement = reports::build_annual_statement(db, year, today, responsible_user_id);
  check_export_target(path, db.path());
  write_export_file(path, annual_statement_xlsx(statement));
}

}  // namespace valmora::api::exports
