// Decoding a statement's bytes, cutting it into numbered lines and a line into cells.
#include "core/src/services/importer/statement_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/text/text.h"

namespace valmora::services::importer {
namespace {

TEST(DecodeStatementText, ChoosesOnceForTheWholeFile) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"Padaria P\xC3\xA3o", "Padaria P\xC3\xA3o"},              // UTF-8 stays
      {"\xEF\xBB\xBFSal\xC3\xA1rio", "Sal\xC3\xA1rio"},          // byte-order mark dropped
      {"\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},            // only the first one
      {"a\xEF\xBB\xBF;b", "a\xEF\xBB\xBF;b"},                    // one in the middle stays
      {"P\xE3o", "P\xC3\xA3o"},                                  // Windows-1252
      {"\xEF\xBB\xBFP\xE3o", "P\xC3\xA3o"},                      // mark, then Windows-1252
      // Valid UTF-8 except one byte: every byte is Windows-1252, so é becomes Ã©.
      {"caf\xC3\xA9 P\xE3o", "caf\xC3\x83\xC2\xA9 P\xC3\xA3o"},
      {"\x80\x96\x9F", "\xE2\x82\xAC\xE2\x80\x93\xC5\xB8"},     // € – Ÿ
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined: controls
      {"\xC0\x80", "\xC3\x80\xE2\x82\xAC"},                     // overlong NUL
      {"\xE0\x80\xAF", "\xC3\xA0\xE2\x82\xAC\xC2\xAF"},         // overlong "/"
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},         // a surrogate
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
      {"ok \xC3", "ok \xC3\x83"},                                // cut short at the end
      {"\xF0\x9F\x92\xB0 \xF4\x8F\xBF\xBF", "\xF0\x9F\x92\xB0 \xF4\x8F\xBF\xBF"},  // 4-byte forms stay
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_statement_text(c.bytes), c.text) << c.bytes;
}

TEST(DecodeStatementText, Utf16WithItsByteOrderMark) {
  using namespace std::string_literals;
  // "Data\tDescrição\r\n" in both byte orders, and one unpaired surrogate.
  EXPECT_EQ(decode_statement_text("\xFF\xFE" "D\0a\0\t\0\xE7\0\xE3\0o\0\r\0\n\0"s), "Da\t\xC3\xA7\xC3\xA3o\r\n");
  EXPECT_EQ(decode_statement_text("\xFE\xFF" "\0D\0a\0\xE7\x20\xAC"s), "Da\xC3\xA7\xE2\x82\xAC");
  EXPECT_EQ(decode_statement_text("\xFF\xFE" "\x3D\xD8" "a\0"s), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(decode_statement_text("\xFF\xFE" "a\0b"s), "a\xEF\xBF\xBD");  // a last odd byte
  EXPECT_EQ(decode_statement_text("\xFF\xFE"s), "");
}

// UTF-16 written without its mark is told by the zero bytes of its units, in both orders; text
// with a few NUL bytes, or made of them, is not UTF-16.
TEST(DecodeStatementText, Utf16WithoutItsByteOrderMark) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"D\0a\0t\0a\0;\0\xE7\0\xE3\0o\0\r\0\n\0"s, "Data;\xC3\xA7\xC3\xA3o\r\n"},
      {"\0D\0a\0t\0a\0;\0\xE7\0\xE3\0o"s, "Data;\xC3\xA7\xC3\xA3o"},
      {"D\0a\0"s, "Da"},
      {"D\0"s, "D\0"s},  // one unit tells nothing
      {"PADARIA\0\0 CENTRO;-10,00\n"s, "PADARIA\0\0 CENTRO;-10,00\n"s},
      {std::string(64, '\0'), std::string(64, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_statement_text(c.bytes), c.text) << c.bytes;
}

TEST(LooksBinary, TextWithAFewControlBytesIsText) {
  using namespace std::string_literals;
  std::string noise;
  std::uint32_t x = 88172645U;
  for (int i = 0; i < 3000; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    noise.push_back(static_cast<char>(x & 0xFF));
  }
  EXPECT_TRUE(looks_binary(decode_statement_text(noise)));
  EXPECT_TRUE(looks_binary(std::string(100, '\0') + "01/02/2024;a;1\n"));
  EXPECT_TRUE(looks_binary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0"s));
  EXPECT_FALSE(looks_binary(""));
  EXPECT_FALSE(looks_binary("Data;Descri\xC3\xA7\xC3\xA3o;Valor\n03/03/2025;PADARIA\0\0 CENTRO;-10,00\n"
                            "04/03/2025;\0\x01;-5,00\n05/03/2025;MERCADO\x1B;-7,00\n"s));
  EXPECT_FALSE(looks_binary("S\xC3\x83O JO\xC3\x83O \xE2\x80\x93 \xC3\x87\xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A"));
  // Only the beginning counts.
  EXPECT_FALSE(looks_binary(std::string(kBinaryCheckBytes, 'a') + std::string(100, '\0')));
}

// Read in pieces cut anywhere, a UTF-16 file decodes to the text of the whole.
TEST(Utf16PieceDecoder, PiecesCutAnywhereDecodeAsTheWhole) {
  using namespace std::string_literals;
  using namespace std::string_view_literals;
  const std::string le = "D\0\xE7\0" "\x3D\xD8\xB0\xDC"  // D, ç, a pair (U+1F4B0)
                         "\x3D\xD8" "a\0"                    // a high surrogate alone
                         "\xB0\xDC" "\n\0"                   // a low surrogate alone
                         "\x3D\xD8"s;                          // a high surrogate last
  std::string be;
  for (std::size_t i = 0; i + 1 < le.size(); i += 2) be += std::string{le[i + 1], le[i]};
  for (const std::string_view mark : {"\xFF\xFE"sv, "\xFE\xFF"sv}) {
    const std::string units = mark[0] == '\xFF' ? le : be;
    for (const std::string& body : {units, units + "z", units.substr(0, 9), std::string()}) {
      const std::string whole = decode_statement_text(std::string(mark) + body);
      for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        Utf16PieceDecoder pieces(mark);
        std::string text = pieces.add(std::string_view(body).substr(0, cut));
        text += pieces.add(std::string_view(body).substr(cut));
        text += pieces.finish();
        EXPECT_EQ(text, whole) << "cut at " << cut << " of " << body.size();
      }
      Utf16PieceDecoder bytes(mark);
      std::string text;
      for (const char c : body) text += bytes.add(std::string_view(&c, 1));
      text += bytes.finish();
      EXPECT_EQ(text, whole) << "byte by byte, " << body.size();
    }
  }
}

TEST(StatementLines, NumbersEveryLineAndKeepsTheNonBlankOnes) {
  const std::string text = "a;b\r\n\r\n   \r\r\n\tc \n\xC2\xA0\xE3\x80\x80\nd\re\r\n\xEF\xBB\xBF\nlast";
  const std::vector<NumberedLine> expected = {
      {1, "a;b"}, {4, "\tc "}, {6, "d\re"}, {7, "\xEF\xBB\xBF"}, {8, "last"},
  };
  EXPECT_EQ(statement_lines(text), expected);
  EXPECT_EQ(statement_lines("x\n"), (std::vector<NumberedLine>{{1, "x"}}));
  EXPECT_EQ(statement_lines("x\r\r\r\n\n"), (std::vector<NumberedLine>{{1, "x"}}));
  EXPECT_EQ(statement_lines("a\rb\rc"), (std::vector<NumberedLine>{{1, "a\rb\rc"}}));
  EXPECT_TRUE(statement_lines("").empty());
  EXPECT_TRUE(statement_lines(" \r\n\n\t").empty());
}

TEST(SplitCsvLine, QuotesDelimitersAndTrimming) {
  struct Case {
    std::string line;
    char32_t delimiter;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {"a;b;", U';', {"a", "b", ""}},
      {"\"a;b\";c", U';', {"a;b", "c"}},
      {"\"say \"\"hi\"\"\";x", U';', {"say \"hi\"", "x"}},
      {"ab\"c;d\"e", U';', {"abc;de"}},
      {"\"open;ended", U';', {"open;ended"}},
      {"\"  padded  \" ; \t x ", U';', {"padded", "x"}},
      {"\xC2\xA0" "a" "\xE3\x80\x80;b", U';', {"a", "b"}},
      {"\xEF\xBB\xBF" "a;b", U';', {"\xEF\xBB\xBF" "a", "b"}},  // U+FEFF is not white space
      {"a,b;c", U',', {"a", "b;c"}},
      {"a\tb\t\"c\td\"", U'\t', {"a", "b", "c\td"}},
      {"1\xC2\xA7" "2\xC2\xA7\xC3\xA7", U'\u00A7', {"1", "2", "\xC3\xA7"}},  // § as the delimiter
      {"", U';', {""}},
      {";", U';', {"", ""}},
      {"\"\"", U';', {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_csv_line(c.line, c.delimiter), c.cells) << c.line;
}

TEST(StatementTextTrim, AgreesWithTheCoreTextRules) {
  const std::string cases[] = {"", " ", "a", " a ", "\ta\r", "\xC2\xA0" "a", "a\xE3\x80\x80", "\xC3\xA9",
                               "\xC3\xA9 ", " x \xC2\x85", "\xEF\xBB\xBF", "\v\f", "a b", "\xE2\x80\xAF"};
  for (const auto& c : cases) {
    EXPECT_EQ(trim_statement_text(c), text::trim(c)) << c;
    EXPECT_EQ(is_blank_statement_text(c), text::is_blank(c)) << c;
  }
}

}  // namespace
}  // namespace valmora::services::importer
