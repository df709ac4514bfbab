/*
 * Turns the raw bytes of a statement file into UTF-8 text and cuts that text into numbered lines
 * and CSV cells. decode_statement_text chooses the encoding in a fixed order: UTF-16 by its byte
 * order mark, UTF-16 guessed from the zero bytes, UTF-8 (without its mark) when strictly valid,
 * and Windows-1252 otherwise; decode_statement_bytes makes the same choice but keeps the caller's
 * buffer when it is already UTF-8. Utf16PieceDecoder applies that decoding to UTF-16 read in
 * pieces, holding back any incomplete unit until the next piece or finish. Both line splitters
 * number every line, blank ones included, so a line's number is its place in the file.
 */
#include "core/src/services/importer/statement_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include <unicode/unistr.h>

#include "core/src/text/text.h"

namespace valmora::services::importer {
namespace {

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
constexpr bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Code points of the bytes 0x80..0x9F in Windows-1252; the undefined ones keep their number.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes 1 to 4 bytes by the range of `c`; for 0xE9 that is 0xC3 then 0xA9. It does not check for
// surrogates or values above 0x10FFFF, which is why utf8_char replaces those first.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

// Each byte becomes exactly one code point: bytes below 0x80 are kept, 0x80..0x9F go through the
// table, and 0xA0..0xFF keep their own number. The reserve adds a quarter for the bytes that grow
// to two or three.
std::string decode_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else if (b < 0xA0) {
      append_utf8(out, kCp1252High[b - 0x80]);
    } else {
      append_utf8(out, b);
    }
  }
  return out;
}

namespace {

constexpr bool is_ascii_space(unsigned char b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// A byte that is a whole character and no white space.
constexpr bool is_plain_ascii(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x80 && !is_ascii_space(b);
}

}  // namespace

// When the first and last bytes are plain ASCII other than white space, nothing can be trimmed, so
// the text is copied without calling text::trim.
std::string trim_statement_text(std::string_view text) {
  if (text.empty() || (is_plain_ascii(text.front()) && is_plain_ascii(text.back()))) return std::string(text);
  return text::trim(text);
}

// Stops at the first plain ASCII byte (not blank) or the first byte of 0x80 or above, where the
// whole text goes to text::is_blank; an empty text, or one of ASCII white space only, is blank.
bool is_blank_statement_text(std::string_view text) {
  for (const char c : text) {
    if (is_plain_ascii(c)) return false;
    if (static_cast<unsigned char>(c) >= 0x80) return text::is_blank(text);
  }
  return true;
}

// Beyond the continuation-byte shape, the bounds on the second byte reject overlong forms,
// surrogates and values above U+10FFFF; C0 and C1 are rejected because they can only start
// overlong two-byte forms.
bool is_strict_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t chunk;
      // memcpy reads eight bytes without any alignment rule; any high bit set stops the fast run
      // at that block.
      std::memcpy(&chunk, p + i, 8);
      if ((chunk & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    const std::uint8_t b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;  // overlong
      if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;  // overlong
      if (b == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return false;  // a continuation byte alone, C0, C1 or F5..FF
    }
    // A sequence cut short by the end of the text makes the text invalid.
    if (i + len > n) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if (!is_continuation(p[i + k])) return false;
    }
    i += len;
  }
  return true;
}

namespace {

// UTF-16 units without their mark, in the order of `mark`; ill-formed units become U+FFFD.
std::string decode_utf16(std::string_view units, std::string_view mark) {
  const char* codepage = mark[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
  // ICU gets only whole two-byte units; a last odd byte is left out here and replaced by U+FFFD
  // just after.
  const icu::UnicodeString decoded(units.data(), static_cast<std::int32_t>(units.size() & ~std::size_t{1}), codepage);
  std::string out;
  decoded.toUTF8String(out);
  if (units.size() % 2 != 0) out += "\xEF\xBF\xBD";  // a last odd byte
  return out;
}

constexpr std::size_t kUtf16SniffBytes = 4096;

}  // namespace

std::string_view utf16_mark_without_bom(std::string_view bytes) {
  // Only the first 4096 bytes are looked at. For "ab" in UTF-16LE (61 00 62 00), both units have a
  // zero second byte and no zero first byte, so the mark FF FE is returned.
  const std::size_t units = std::min(bytes.size(), kUtf16SniffBytes) / 2;
  if (units < 2) return {};
  std::size_t first_zero = 0;
  std::size_t second_zero = 0;
  for (std::size_t u = 0; u < units; ++u) {
    if (bytes[2 * u] == '\0') ++first_zero;
    if (bytes[2 * u + 1] == '\0') ++second_zero;
  }
  // At least nine units in ten with a zero on one side, at most one in ten on the other.
  const auto most = [&](std::size_t n) { return n * 10 >= units * 9; };
  const auto few = [&](std::size_t n) { return n * 10 <= units; };
  if (most(second_zero) && few(first_zero)) return "\xFF\xFE";
  if (most(first_zero) && few(second_zero)) return "\xFE\xFF";
  return {};
}

// Lead bytes are decoded loosely, without checking the continuation bytes. The text counts as
// binary when fewer than three characters in four are textual: with 100 characters, 74 textual
// gives 296 < 300 (binary) and 75 gives 300 (text); an empty text is never binary.
bool looks_binary(std::string_view text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = std::min(text.size(), kBinaryCheckBytes);
  std::size_t chars = 0;
  std::size_t textual = 0;
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t b = p[i];
    char32_t c = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      len = 4, c = b & 0x07;
    } else if (b >= 0xE0) {
      len = 3, c = b & 0x0F;
    } else if (b >= 0xC0) {
      len = 2, c = b & 0x1F;
    }
    // A character that the limit cuts in two ends the count without being counted.
    if (i + len > n) break;  // a character cut by the limit
    for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (p[i + k] & 0x3F);
    i += len;
    ++chars;
    if ((c >= 0x20 && c < 0x7F) || (c >= '\t' && c <= '\r') || c == 0xA0 || (c >= 0xC0 && c <= 0xFF)) ++textual;
  }
  return chars > 0 && textual * 4 < chars * 3;
}

// UTF-16 is tried before UTF-8 because ASCII written as UTF-16 is also valid UTF-8, its zero bytes
// being ASCII; the UTF-8 mark is removed before both the check and the Windows-1252 fallback.
std::string decode_statement_text(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    // UTF-16 ("Texto Unicode" of spreadsheets).
    return decode_utf16(bytes.substr(2), bytes.substr(0, 2));
  }
  if (const auto mark = utf16_mark_without_bom(bytes); !mark.empty()) return decode_utf16(bytes, mark);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (is_strict_utf8(bytes)) return std::string(bytes);
  return decode_windows_1252(bytes);
}

// The mark is put before every piece, so decode_statement_text always finds the same byte order by
// its mark.
Utf16PieceDecoder::Utf16PieceDecoder(std::string_view mark) : mark_(mark) {}

std::string Utf16PieceDecoder::add(std::string_view piece) {
  std::string bytes = mark_;
  bytes.append(carry_);
  bytes.append(piece);
  // Keeps only whole units: with FF FE as the mark, no carry and a piece of 5 bytes, `end` is 2 +
  // 4 = 6 and the fifth byte is carried over.
  std::size_t end = mark_.size() + ((bytes.size() - mark_.size()) & ~std::size_t{1});
  if (end >= mark_.size() + 2) {
    // A high surrogate last waits for its low half.
    const auto hi = static_cast<unsigned char>(bytes[mark_[0] == '\xFF' ? end - 1 : end - 2]);
    if (hi >= 0xD8 && hi <= 0xDB) end -= 2;
  }
  carry_ = bytes.substr(end);
  bytes.resize(end);
  // A call with no whole unit to decode returns an empty string rather than decoding the mark
  // alone.
  return bytes.size() == mark_.size() ? std::string() : decode_statement_text(bytes);
}

// Call once after the last add: a carried odd byte or lone high surrogate is decoded with the
// mark, which makes it U+FFFD.
std::string Utf16PieceDecoder::finish() {
  if (carry_.empty()) return {};
  std::string bytes = mark_ + carry_;
  carry_.clear();
  return decode_statement_text(bytes);
}

// Takes the bytes by value so that UTF-8 text is moved and its mark erased in place, without a
// second copy of a large file; UTF-16 and Windows-1252 still build a new string.
std::string decode_statement_bytes(std::string&& bytes) {
  const std::string_view view(bytes);
  if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF") || !utf16_mark_without_bom(view).empty()) {
    return decode_statement_text(view);
  }
  const std::size_t mark = view.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (!is_strict_utf8(view.substr(mark))) return decode_windows_1252(view.substr(mark));
  std::string text = std::move(bytes);
  text.erase(0, mark);
  return text;
}

// Line numbers count blank lines too, and trailing carriage returns are removed, so CRLF files
// number like LF ones. A text ending in a newline yields no extra empty line. `line` is reused, so
// its text is valid only during each call to `fn`.
void for_each_statement_line(std::string_view text, const std::function<void(const NumberedLine&)>& fn) {
  NumberedLine line;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    ++number;
    if (!is_blank_statement_text(piece)) {
      line.number = number;
      line.text.assign(piece);
      fn(line);
    }
    start = next;
  }
}

// The same splitting and numbering as for_each_statement_line, but it keeps a copy of every
// non-blank line.
std::vector<NumberedLine> statement_lines(std::string_view text) {
  std::vector<NumberedLine> lines;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    ++number;
    if (!is_blank_statement_text(piece)) lines.push_back({number, std::string(piece)});
    start = next;
  }
  return lines;
}

// A quote toggles quoting anywhere in a cell and is dropped, a doubled quote inside quotes gives
// one quote, and the delimiter counts only outside quotes; cells are trimmed after that, so
// `"x;""y""";z` gives `x;"y"` and `z`. There is always at least one cell, and a delimiter at the
// end adds an empty one.
std::vector<std::string> split_csv_line(std::string_view line, char32_t delimiter) {
  const std::string delim = utf8_char(delimiter);
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') {
      if (!quoted) {
        quoted = true;
        ++i;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        cell.push_back('"');
        i += 2;
      } else {
        quoted = false;
        ++i;
      }
      continue;
    }
    // A lead byte never occurs inside another character, so a byte match is a character match.
    if (!quoted && c == delim[0] && line.substr(i, delim.size()) == delim) {
      cells.push_back(trim_statement_text(cell));
      cell.clear();
      i += delim.size();
      continue;
    }
    cell.push_back(c);
    ++i;
  }
  cells.push_back(trim_statement_text(cell));
  return cells;
}

std::string utf8_char(char32_t c) {
  // Surrogates and values above U+10FFFF become U+FFFD, so the delimiter is always a valid UTF-8
  // sequence.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  std::string out;
  append_utf8(out, c);
  return out;
}

}  // namespace valmora::services::importer
