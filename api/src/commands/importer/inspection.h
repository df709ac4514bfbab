#pragma once
// What a chosen statement file holds, before anything is imported: for OFX the number of
// transaction blocks, for CSV the delimiter, the column names, the first rows and, when the
// header speaks plainly, a suggested column layout. Reads no database.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/services/importer/statement.h"
#include "core/src/services/importer/statement_text.h"

namespace valmora::api::importer {

using services::importer::CsvLayout;
using services::importer::NumberedLine;

inline constexpr std::string_view kNoOfxTransactions = "nenhum lançamento encontrado no arquivo OFX";
inline constexpr std::string_view kEmptyFile = "o arquivo está vazio";

// Sample lines shown of a CSV file, and lines looked at to choose its delimiter (from its header).
inline constexpr std::size_t kSampleLines = 5;
inline constexpr std::size_t kDelimiterLines = 10;
// Lines of a file's beginning at least that the inspection reads (title lines above the header,
// the header, the lines that choose the delimiter and the sample), within a bounded number of bytes.
inline constexpr std::size_t kHeadLines = 40;
// Most characters of a column name in the answer.
inline constexpr std::size_t kMaxColumnNameChars = 60;

enum class FileFormat { ofx, csv };

// The answer of the inspection. For OFX only `count`; for CSV the other fields. The header of a
// CSV file is its first line, or the line above its first data lines when title lines stand
// above it (the suggested layout then names it in `header_line`).
struct ImportFileInfo {
  FileFormat format = FileFormat::csv;
  std::size_t count = 0;                          // OFX: blocks, readable or not
  char32_t delimiter = U';';                      // CSV
  std::vector<std::string> columns;               // CSV: one name per cell of the first line
  std::vector<std::vector<std::string>> sample;   // CSV: up to 5 lines after the header
  std::optional<CsvLayout> suggested;             // CSV: always with has_header when present
};

// The total number of cells of the first `n` lines (all when fewer) split at `delimiter`.
[[nodiscard]] std::size_t count_csv_fields(const std::vector<NumberedLine>& lines, char32_t delimiter,
                                           std::size_t n);

// The name as the column suggestion compares it: lower-cased, then à á â ã → a, ç → c, é ê → e,
// í → i, ó ô õ → o, ú ü → u; nothing else changes.
[[nodiscard]] std::string fold_column_name(std::string_view name);

// The index of the first column whose folded name equals or begins with a keyword, keywords
// tried in order (each over every column from the left); absent when none matches.
[[nodiscard]] std::optional<std::size_t> find_column_by_keywords(const std::vector<std::string>& columns,
                                                                 const std::vector<std::string_view>& keywords);

// Inspects the file at `path`: the OFX blocks of the whole file, else the CSV lines of its
// beginning only (at least kHeadLines lines, at most 256 KiB), decoded as the whole file is.
// Throws AppError{IoError} "erro de arquivo: ..." when it cannot be read (read_statement_bytes),
// AppError{InvalidInput} kNotAStatementBinary for a beginning that looks_binary,
// kNoOfxTransactions for OFX without a block and kEmptyFile for a file without a non-blank line.
[[nodiscard]] ImportFileInfo inspect_import_file(const std::filesystem::path& path);

// The same on decoded text.
[[nodiscard]] ImportFileInfo inspect_statement_text(std::string_view text);

}  // namespace valmora::api::importer
