#pragma once
// Reading a bank statement file into dated, signed rows and the lines that could not be read.
// OFX is recognised by its content and read by itself (ofx.h); CSV is read with the column
// layout the user chose. Nothing here touches the database; the file is read whole and closed
// before the reading returns.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/services/importer/fields.h"

namespace valmora::services::importer {

// The reasons of an unreadable line or OFX block.
inline constexpr std::string_view kDateNotRecognised = "data não reconhecida";
inline constexpr std::string_view kAmountNotRecognised = "valor não reconhecido";

inline constexpr std::string_view kChooseCsvColumns = "escolha as colunas do arquivo CSV";
inline constexpr std::string_view kChooseAmountColumns =
    "escolha a coluna de valor, ou as colunas de crédito e débito";
inline constexpr std::string_view kNotRegularFile = "o caminho não é um arquivo comum";
inline constexpr std::string_view kSignColumnNeedsAmount =
    "a coluna de débito e crédito (D/C) só vale com a coluna de valor";
// The reason of an OFX transaction in another currency, without a rate to reais, whose currency
// is not a code of three letters (one that is gets "valor em USD sem taxa de conversão para reais").
inline constexpr std::string_view kForeignAmountWithoutRate = "valor em outra moeda sem taxa de conversão para reais";
// The reason of an OFX transaction block that the end of the file cuts short.
inline constexpr std::string_view kFileEndsInBlock = "o arquivo termina antes do fim deste lançamento";
// A file that holds no statement.
inline constexpr std::string_view kNotAStatementBinary = "o arquivo não parece um extrato: o conteúdo não é texto";
inline constexpr std::string_view kNotAStatementNoLines =
    "o arquivo não parece um extrato: nenhuma linha tem data e valor";

// The column layout of a CSV statement. Column indexes start at 0; a cell beyond a line's last
// one counts as empty. The amount comes from `amount_column` alone, or from `credit_column`
// and/or `debit_column` (credit minus debit, each read without its sign).
//
// With `amount_column`, a column of debit/credit marks ("D" or "C", "DEB" or "CRED", any case)
// gives the sign of the amount read without its own: `sign_column` when set (an empty cell keeps
// the amount's own sign, any other text makes the amount unreadable), else the column right after
// the amount's when it holds such a mark on every line read.
struct CsvLayout {
  char32_t delimiter = U';';
  bool has_header = false;  // the first non-blank line is skipped
  std::size_t date_column = 0;
  std::size_t description_column = 0;
  std::optional<std::size_t> amount_column;
  std::optional<std::size_t> credit_column;
  std::optional<std::size_t> debit_column;
  bool invert_sign = false;  // every amount negated
  std::optional<std::size_t> sign_column;
  // With `has_header`, the number of the file's line that holds the header, when lines (a title,
  // the account) stand above it: every line up to it is skipped too.
  std::optional<std::size_t> header_line;

  bool operator==(const CsvLayout&) const = default;
};

// Where the rows of a statement go: a bank account or a card's invoice, and the categories for
// money in and out that nothing else places.
struct ImportTarget {
  std::string account_id;
  std::optional<std::string> credit_card_id;
  std::string income_category_id;
  std::string expense_category_id;
};

// One readable transaction. `line` is the CSV line's number in the file (blank lines counted) or
// the OFX block's number, from 1.
struct StatementRow {
  std::string date;         // "%Y-%m-%d"
  std::string description;  // clean_import_description, possibly empty
  std::int64_t amount = 0;  // centavos, negative for money out
  std::size_t line = 0;

  bool operator==(const StatementRow&) const = default;
};

// What tells a statement line from every other: its date, its amount (for a card, after the
// statement's sign rule) and its description lower-cased, as "2025-06-30 -5000 recarga bilhete
// unico". The same line of an overlapping export of the bank, or of the same file read again, has
// the same key; lines that are alike in all three (two equal Pix on one day) share it.
[[nodiscard]] std::string statement_line_key(std::string_view date, std::int64_t amount, std::string_view description);

// One line or block that gave no row, with kDateNotRecognised, kAmountNotRecognised,
// kFileEndsInBlock or the reason of an amount in another currency without a rate: the reason is
// a text kept for the life of the program, never a text of its own, so that a file of millions of
// unreadable lines keeps no copy of it per line.
struct UnreadableLine {
  std::size_t line = 0;
  std::string_view reason;

  bool operator==(const UnreadableLine&) const = default;
};

// A row whose description was cut to its first 120 characters, and the installment marker of
// its description as printed, read before the cut ({1, 1} when it holds none).
struct PrintedMarker {
  std::size_t row = 0;  // index in StatementContents::rows
  InstallmentMarker marker;

  bool operator==(const PrintedMarker&) const = default;
};

// Each line or block gives one row or one unreadable entry; both lists in file order.
struct StatementContents {
  std::vector<StatementRow> rows;
  std::vector<UnreadableLine> unreadable;
  std::vector<PrintedMarker> printed_markers;  // by row, only for the rare cut descriptions
  bool ofx = false;  // read from an OFX file, whose transactions are never balance lines
};

// The installment marker of the row `index` of `contents`: the one read before its description was
// cut, else the one of its description.
[[nodiscard]] std::optional<InstallmentMarker> installment_marker_of(const StatementContents& contents,
                                                                     std::size_t index);

// Whether one cell of the line reads as a date and another one as an amount.
[[nodiscard]] bool cells_hold_date_and_amount(const std::vector<std::string>& cells);

// The installment marker of a description as printed, when clean_import_description cuts it.
void note_printed_marker(StatementContents& contents, std::string_view printed, bool cut);

// The size of the pieces in which a statement file is read.
inline constexpr std::size_t kStatementChunkBytes = std::size_t{1} << 20;

// Hands the file's bytes to `chunk` in order, in pieces of at most kStatementChunkBytes, until
// it answers false or the file ends. Refuses what read_statement_bytes refuses, before any byte.
void read_statement_chunks(const std::filesystem::path& path, const std::function<bool(std::string_view)>& chunk);

// The file's bytes. Throws AppError{IoError} "erro de arquivo: {system's description}" when it
// cannot be read, and "erro de arquivo: o caminho não é um arquivo comum" for a folder, a named
// pipe, a device or anything else that is not a regular file (never waiting on it).
[[nodiscard]] std::string read_statement_bytes(const std::filesystem::path& path);

// read_statement_bytes decoded with decode_statement_text.
[[nodiscard]] std::string read_statement_text(const std::filesystem::path& path);

// The statement in `text`: parse_ofx when looks_like_ofx (the layout is then not used), else CSV
// read with `layout`. Throws AppError{InvalidInput} kNotAStatementBinary for a text that
// looks_binary, then kChooseCsvColumns for CSV without a layout, kChooseAmountColumns for a
// layout whose amount columns are none of: amount alone, credit alone, debit alone, credit and
// debit, and kSignColumnNeedsAmount for a sign column without the amount column (checked before
// any line is read); and kNotAStatementNoLines for CSV whose lines after the header give no row
// and none of which has a cell with a date and another with an amount.
[[nodiscard]] StatementContents read_statement_text_contents(std::string_view text,
                                                             const std::optional<CsvLayout>& layout);

// The statement file at `path`: read_statement_text, then read_statement_text_contents, so a
// file error comes first, whatever the layout.
[[nodiscard]] StatementContents read_statement(const std::filesystem::path& path,
                                               const std::optional<CsvLayout>& layout);

}  // namespace valmora::services::importer
