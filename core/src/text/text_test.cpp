/*
 * Tests the text rules through their public functions. Covered are White_Space handling, the name
 * checks with their exact Portuguese messages, the folded matching forms, case-insensitive
 * equality and byte order, independence from the process locale, and the quote-symbol helpers.
 * invalid_message turns an expected AppError into its message, so each refusal is compared as
 * text.
 */
#include "core/src/text/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/src/error/app_error.h"

namespace valmora::text {
namespace {

// Concatenates n copies. With a two-byte piece such as "ã", the result has twice as many bytes as
// code points.
std::string repeat(std::string_view piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.append(piece);
  return s;
}

// Returns the message of the AppError that f throws, expecting its kind to be InvalidInput. It
// returns "" when f does not throw, which makes the caller's comparison fail.
template <class F>
std::string invalid_message(F&& f) {
  try {
    f();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    return e.message();
  }
  return "";
}

TEST(Collapse, UnicodeWhiteSpace) {
  struct Case { std::string_view in, out; };
  const Case cases[] = {
      {"Conta  Corrente", "Conta Corrente"},
      {"  a\tb\nc\r\n", "a b c"},
      {"\u00a0a\u2003b\u3000\u0085", "a b"},  // no-break, em and ideographic spaces, next line
      {"a\u200bb", "a\u200bb"},               // zero-width space is not White_Space
      {" \t ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(collapse_whitespace(c.in), c.out) << c.in;
  // Inner runs are kept. The no-break space and space go at the start, and the blank and tab at
  // the end, leaving both inner blanks.
  EXPECT_EQ(trim("\u00a0 a  b \t"), "a  b");
  // Every blank goes, the trailing no-break space included, so a number written with spaces
  // becomes one token.
  EXPECT_EQ(remove_whitespace(" 1 500,5\u00a0"), "1500,5");
  EXPECT_TRUE(is_blank(" \u2028\t"));
  EXPECT_FALSE(is_blank(" x "));
  // The count is nine even though ç and ã take two bytes each, eleven bytes in all.
  EXPECT_EQ(count_chars("Conceição"), 9u);
  EXPECT_EQ(collapse_whitespace("a \xff  b"), "a \xff b");  // stray bytes pass through untouched
}

TEST(CleanName, CollapsesAndCountsCodePoints) {
  EXPECT_EQ(clean_name("  Conta  Corrente ", "da conta"), "Conta Corrente");
  const std::string sixty = repeat("ã", 60);
  // Sixty "ã" take 120 bytes, so passing proves the limit counts code points.
  EXPECT_GT(sixty.size(), 60u);
  EXPECT_EQ(clean_name(sixty, "da conta"), sixty);
  EXPECT_EQ(invalid_message([&] { (void)clean_name(sixty + "ã", "da conta"); }),
            "o nome da conta pode ter no máximo 60 caracteres");
  EXPECT_EQ(invalid_message([] { (void)clean_name(" \t\n ", "da família"); }), "informe o nome da família");
}

TEST(CleanOptionalText, AbsentEmptyAndTooLong) {
  EXPECT_EQ(clean_optional_text(std::nullopt, "a bandeira"), std::nullopt);
  EXPECT_EQ(clean_optional_text(std::string(""), "a bandeira"), std::nullopt);
  // Whitespace-only text collapses to empty and so is absent, not refused.
  EXPECT_EQ(clean_optional_text(std::string(" \t "), "a bandeira"), std::nullopt);
  EXPECT_EQ(clean_optional_text(std::string(" Master  Card "), "a bandeira"), "Master Card");
  EXPECT_EQ(clean_optional_text(repeat("é", 60), "a bandeira"), repeat("é", 60));
  EXPECT_EQ(invalid_message([] { (void)clean_optional_text(repeat("x", 61), "a bandeira"); }),
            "a bandeira pode ter no máximo 60 caracteres");
  // The verb agrees with a plural label.
  EXPECT_EQ(invalid_message([] { (void)clean_optional_text(repeat("x", 61), "as observações"); }),
            "as observações podem ter no máximo 60 caracteres");
  EXPECT_EQ(invalid_message([] { (void)clean_optional_text(repeat("x", 61), "os detalhes"); }),
            "os detalhes podem ter no máximo 60 caracteres");
}

TEST(Normalize, FoldsForMatching) {
  struct Case { std::string_view in, text, description; };
  const Case cases[] = {
      {"JOÃO  da\tSilva", "joao da silva", "joao da silva"},
      {"AÇÚCAR", "acucar", "acucar"},
      {"ÀÉÎÕÜ Ç", "aeiou c", "aeiou c"},
      {"ß", "ß", "ß"},
      {"Ñandú", "nandu", "nandu"},
      {"Åse Ærø ÿ", "åse ærø ÿ", "åse ærø ÿ"},
      {"PIX *Maria 12/03", "pix *maria 12/03", "pix maria /"},
      {"Uber *Trip 1234", "uber *trip 1234", "uber trip"},
      {"UBER TRIP 987", "uber trip 987", "uber trip"},
      {"#123*", "#123*", ""},
      {"ΣΟΦΟΣ", "σοφος", "σοφος"},  // full mapping: the final sigma
  };
  for (const auto& c : cases) {
    // Both forms come from the same input, so the description column shows where dropping #, * and
    // digits differs from plain folding.
    EXPECT_EQ(normalize_text(c.in), c.text) << c.in;
    EXPECT_EQ(normalize_description(c.in), c.description) << c.in;
  }
}

TEST(IgnoringCase, FullLowerCaseAndByteOrder) {
  EXPECT_TRUE(same_name_ignoring_case("Água", "ÁGUA"));
  EXPECT_TRUE(same_name_ignoring_case("ÇÃO", "ção"));
  EXPECT_FALSE(same_name_ignoring_case("Agua", "Água"));  // no accent folding
  EXPECT_FALSE(same_name_ignoring_case("a ", "a"));       // no trimming

  struct Case { std::string_view a, b; std::strong_ordering order; };
  const Case cases[] = {
      {"banco", "Banco Inter", std::strong_ordering::less},
      {"Água", "água", std::strong_ordering::equal},
      {"água", "zebra", std::strong_ordering::greater},
      {"Zebra", "abacaxi", std::strong_ordering::greater},
      {"", "a", std::strong_ordering::less},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_ignoring_case(c.a, c.b), c.order) << c.a << " / " << c.b;
  }
  // Names equal ignoring case fall to the ids, and "b" after "a" gives greater.
  EXPECT_EQ(compare_names_ignoring_case("Mercado", "b", "mercado", "a"), std::strong_ordering::greater);
  EXPECT_EQ(compare_names_ignoring_case("Aluguel", "z", "mercado", "a"), std::strong_ordering::less);
  EXPECT_EQ(compare_names_ignoring_case("X", "id", "x", "id"), std::strong_ordering::equal);
}

TEST(IgnoringCase, DoesNotFollowTheProcessLocale) {
  // A Turkish process locale must not turn "I" into dotless "ı".
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  // If the Turkish locale is not installed, the call fails and the checks run under the old
  // locale; they must pass either way.
  std::setlocale(LC_ALL, "tr_TR.UTF-8");
  EXPECT_EQ(to_lower("I"), "i");
  EXPECT_EQ(to_upper("i"), "I");
  // Restores the saved locale so that later tests see the one they started with.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(QuoteSymbols, TrimUpperAndCheck) {
  EXPECT_EQ(trim_upper_optional_text(std::nullopt), std::nullopt);
  EXPECT_EQ(trim_upper_optional_text(std::string("  petr4 ")), "PETR4");
  EXPECT_EQ(trim_upper_optional_text(std::string("  ")), "");
  for (std::string_view ok : {"PETR4", "BTC-USD", "IVVB11.SA", ""}) EXPECT_TRUE(is_quote_symbol_text(ok)) << ok;
  // A space, a slash, an underscore and non-ASCII bytes each fail the character check.
  for (std::string_view bad : {"PETR 4", "BTC/USD", "AÇÃO", "X_Y"}) EXPECT_FALSE(is_quote_symbol_text(bad)) << bad;
}

}  // namespace
}  // namespace valmora::text
