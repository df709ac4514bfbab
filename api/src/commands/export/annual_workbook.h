#pragma once
// The annual statement as a workbook: one sheet "DRE {year}" repeating the statement's grid,
// where every total, average, change, result and savings rate is a formula over the sheet's own
// cells carrying its cached result, so the file shows its figures at once and still recomputes
// when a month is edited. Written to the user's file with write_export_file.
#include <xlsxwriter.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/db/db.h"
#include "core/src/services/reports/annual_statement.h"

namespace valmora::api::exports {

namespace reports = services::reports;

// The spreadsheet letters of a 0-based column: 0 → "A", 13 → "N", 25 → "Z", 26 → "AA".
[[nodiscard]] std::string column_letters(std::uint32_t column);

// Centavos as reais for a number cell.
[[nodiscard]] constexpr double cents_to_reais(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

// A formula and its cached result: a number when there is one (stored in the cell as a number,
// so that a reader of the values alone gets a number), else the empty text.
struct SheetFormula {
  std::string formula;
  std::string result;            // the result as a plain decimal, or empty
  std::optional<double> number;  // the result itself, when there is one
  bool operator==(const SheetFormula&) const = default;
};

// `formula` carrying `value` as its cached result, the text written as a plain decimal with a
// point, no exponent and the fewest digits that read back as the same number (100 → "100",
// 1234.5 → "1234.5", 0.25 → "0.25"); no number and the empty text when `has_result` is false.
[[nodiscard]] SheetFormula formula_with_result(std::string formula, bool has_result, double value);

// The value of a section in a sheet column, in reais: B..M the month, N the total, O the total ÷
// max(months counted, 1), P the previous total; 0 for any other column.
[[nodiscard]] double statement_cell_value(const reports::AnnualStatementSection& section, std::uint32_t column,
                                          std::uint32_t months_counted);

// The same value as centavos over a divisor (1, or max(months counted, 1) in column O), so that
// sums and differences are made on whole centavos and divided once.
struct CentsOver {
  std::int64_t cents = 0;
  std::int64_t divisor = 1;
};
[[nodiscard]] CentsOver statement_cell_cents(const reports::AnnualStatementSection& section, std::uint32_t column,
                                             std::uint32_t months_counted);

// The six cell formats of the sheet.
struct StatementFormats {
  lxw_format* title = nullptr;
  lxw_format* header = nullptr;
  lxw_format* money = nullptr;
  lxw_format* money_bold = nullptr;
  lxw_format* percent = nullptr;
  lxw_format* percent_bold = nullptr;
};

// The sheet being written, with the formats and the statement's months counted.
struct StatementSheet {
  lxw_worksheet* sheet = nullptr;
  StatementFormats formats;
  std::uint32_t months_counted = 12;
};

// Writes N (=SUM(B{r}:M{r})), O (=N{r}/{d}), P (the previous total) and Q (the change against
// it, the empty text when it is 0) of the sheet row index `row`, with their cached results
// computed from the centavos; the bold formats when `bold`. Throws the spreadsheet error on any failure of the writer.
void write_statement_row_formulas(const StatementSheet& out, lxw_row_t row, std::int64_t total_cents,
                                  std::int64_t previous_cents, bool bold);

// The workbook's bytes. Throws the spreadsheet error on any failure of the writer.
[[nodiscard]] std::string annual_statement_xlsx(const reports::AnnualStatement& statement);

// Builds the statement (its refusals end the command before any file is touched), refuses a
// target that is the database in use or a folder, builds the workbook and writes it to `path`.
void export_annual_statement(db::Db& db, std::int32_t year, std::string_view today,
                             const std::optional<std::string>& responsible_user_id, const std::filesystem::path& path);

}  // namespace valmora::api::exports
