#pragma once
// The export of entries: the entries a filter selects, as CSV text or an XLSX workbook of eleven
// columns, written to the user's file with write_export_file. The database is only read.
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/transactions/types.h"

namespace valmora::api::exports {

namespace tx = services::transactions;

enum class ExportFormat { csv, xlsx };

// The header texts of the eleven columns, in order.
inline constexpr std::array<std::string_view, 11> kExportHeaders = {
    "Data",  "Tipo",        "Descrição", "Categoria", "Conta", "Conta de destino", "Cartão",
    "Responsável", "Situação", "Valor", "Observações",
};

// The texts of columns 2 to 9 and 11: type label, description, category text (the splits as
// "{category} {amount}" joined by " + ", else the category), account, destination (the
// investment, else the destination account), card ("{card} ({n}x)" from 2 installments, else the
// card alone), responsible, status label, notes. Absent texts are empty.
[[nodiscard]] std::array<std::string, 9> export_row_texts(const tx::TransactionView& entry);

// One CSV cell: a text starting with "=", "+", "@", TAB or CR, or with "-" unless the whole text
// is a plain number ("-5", "-1.234,56"), gets an apostrophe in front; then a text holding ";", a
// double quote, LF or CR is enclosed in double quotes with its quotes doubled.
[[nodiscard]] std::string csv_field(std::string_view text);

// The CSV file: UTF-8 byte-order mark, the header line, one line per entry, each ended by CR LF.
[[nodiscard]] std::string transactions_csv(const std::vector<tx::TransactionView>& entries);

// The workbook: one sheet "Lançamentos", bold header, dates as date values "dd/mm/yyyy", amounts
// as numbers "#,##0.00", frozen header row, an autofilter over the rows when there are any.
// Throws the spreadsheet error (spreadsheet.h) on any failure of the writer.
[[nodiscard]] std::string transactions_xlsx(const std::vector<tx::TransactionView>& entries);

// Loads the entries of `filter` (its refusals first, nothing written then), refuses a target
// that is the database in use or a folder (check_export_target), builds the file and writes it.
// Answers the number of entries written.
std::size_t export_transactions(db::Db& db, const tx::TransactionFilter& filter, ExportFormat format,
                                const std::filesystem::path& path);

}  // namespace valmora::api::exports
