#pragma once
// The text of a bank statement file: its bytes decoded, its numbered lines and the cells of one
// CSV line. Pure operations on text; none of them fails.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace valmora::services::importer {

// One line of a statement: its number in the file (from 1, blank lines counted) and its text
// without the line feed and the carriage returns at its end.
struct NumberedLine {
  std::size_t number = 0;
  std::string text;

  bool operator==(const NumberedLine&) const = default;
};

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates (U+D800..U+DFFF),
// nothing above U+10FFFF, no truncated sequence.
[[nodiscard]] bool is_strict_utf8(std::string_view bytes);

// The byte-order mark that UTF-16 bytes written without one would have had: FF FE when, among
// their first 4096 bytes, nearly every unit's second byte is 0 and nearly no unit's first byte is
// (the letters of a Brazilian statement all lie below U+0100), FE FF for the other order, empty for
// anything else and for fewer than two units.
[[nodiscard]] std::string_view utf16_mark_without_bom(std::string_view bytes);

// The file's bytes as UTF-8 text. Bytes that begin with a UTF-16 byte-order mark (FF FE, or
// FE FF) are UTF-16 of that order, the mark dropped; so are bytes that utf16_mark_without_bom
// tells for UTF-16 without a mark. A leading UTF-8 byte-order mark (EF BB BF) is dropped; the
// rest is kept as it is when it is strict UTF-8, otherwise every byte is read as Windows-1252
// (the five bytes that code page leaves undefined become the control characters of the same
// number). The choice is made once for the whole file.
[[nodiscard]] std::string decode_statement_text(std::string_view bytes);

// The bytes of the text's beginning that tell whether it is text at all.
inline constexpr std::size_t kBinaryCheckBytes = 8192;

// Whether the text's beginning (its first kBinaryCheckBytes bytes, whole characters) is not text:
// fewer than three characters in four are printable ASCII, white space, the no-break space or a
// Latin-1 letter (U+00C0..U+00FF). So are an image, a compressed PDF, an archive and a file of NUL
// bytes, read as Windows-1252; a statement with a few control bytes in its descriptions is not.
[[nodiscard]] bool looks_binary(std::string_view text);

// A UTF-16 file read piece by piece, decoded as decode_statement_text decodes the whole: each
// piece's complete characters at once, an odd byte or the first half of a surrogate pair kept for
// the next piece, and what is left at the end decoded by finish().
class Utf16PieceDecoder {
 public:
  // `mark`: the file's byte-order mark, FF FE or FE FF, which the pieces no longer hold.
  explicit Utf16PieceDecoder(std::string_view mark);
  [[nodiscard]] std::string add(std::string_view piece);
  [[nodiscard]] std::string finish();

 private:
  std::string mark_;
  std::string carry_;
};

// decode_statement_text taking the bytes: UTF-8 text is moved through without a copy.
[[nodiscard]] std::string decode_statement_bytes(std::string&& bytes);

// Every byte read as Windows-1252, as decode_statement_text does for a file that is not UTF-8.
[[nodiscard]] std::string decode_windows_1252(std::string_view bytes);

// The lines of the text that are not blank, in file order. The text is cut at every line feed;
// each piece loses the carriage returns at its end; a final line feed starts no line. Numbers
// count every line, blank ones included; kept lines are not trimmed.
[[nodiscard]] std::vector<NumberedLine> statement_lines(std::string_view text);

// statement_lines one by one, without holding them: `fn` gets each kept line in order.
void for_each_statement_line(std::string_view text, const std::function<void(const NumberedLine&)>& fn);

// The cells of one CSV line split at `delimiter` (one Unicode character): double quotes open and
// close quoted stretches anywhere in a cell and are dropped, two of them inside quotes give one,
// the delimiter inside quotes is an ordinary character, an open quote at the end is no error.
// Every cell is trimmed. There is always at least one cell.
[[nodiscard]] std::vector<std::string> split_csv_line(std::string_view line, char32_t delimiter);

// text::trim and text::is_blank, quicker on the usual text whose ends are plain ASCII.
[[nodiscard]] std::string trim_statement_text(std::string_view text);
[[nodiscard]] bool is_blank_statement_text(std::string_view text);

// The UTF-8 form of one code point (U+FFFD for a value that is not a Unicode scalar value).
[[nodiscard]] std::string utf8_char(char32_t c);

}  // namespace valmora::services::importer
