/*
 * Tests boleto reading: the three check-digit rules, the grouped display of a line, parsing of
 * bank and collection codes from lines, barcodes and typed text, the due date chosen from the
 * factor, and the refusal messages. Each parse is given a today date, which the due-date test
 * shows to be what picks the date among the factor's candidates. Every expected failure goes
 * through refusal_of, which also asserts that the error kind is InvalidInput.
 */
#include "core/src/services/boletos/reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/error/app_error.h"

namespace valmora::services::boletos {
namespace {

// A 47-digit bank line; kItauBarcode is the 44-digit barcode of the same boleto, and the tests
// expect both to parse to the same reading.
constexpr std::string_view kItauLine = "34191090080012345123945678900007510160000015000";
constexpr std::string_view kItauBarcode = "34195101600000150001090000123451234567890000";
// A 48-digit collection line starting with 8, shown by format_boleto_line as four blocks of eleven
// digits, each followed by its block digit.
constexpr std::string_view kSanitationLine = "826200000014234500790006110250031231456789012345";

// Dereferences the parse result without a check, so only valid date texts may be passed.
dates::Date day(std::string_view text) { return *dates::Date::parse(text); }

// Returns the message of the InvalidInput AppError that parse_boleto throws, or "(no error)" when
// the text parses, so a wrongly accepted code shows up as a message mismatch. Exceptions of other
// types are not caught here.
std::string refusal_of(std::string_view text, std::string_view today = "2025-03-01") {
  try {
    (void)parse_boleto(text, day(today));
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput) << text;
    return e.message();
  }
  return "(no error)";
}

// Subtracts '0' from each character without checking it, so only ASCII digit strings may be
// passed.
std::vector<int> digits(std::string_view text) {
  std::vector<int> out;
  for (const char c : text) out.push_back(c - '0');
  return out;
}

// The cases pin where the rules part. Remainder 0 gives 0 under modulo 11 but 1 under the bank
// rule. Remainder 1 (for "6", 2×6=12) gives 0 under modulo 11 and 1 under the bank rule. Remainder
// 10 (for "5") gives 1 under both. For "123" the modulo 11 sum is 3×2+2×3+1×4=16, remainder 5,
// digit 6.
TEST(BoletoCheckDigits, RemaindersZeroOneAndTenDifferBetweenRules) {
  struct Case {
    std::string_view digits;
    int mod10, mod11, bank;
  };
  constexpr Case cases[] = {
      {"123", 0, 6, 6},  // sums 10 and 16 (remainder 5)
      {"0", 0, 0, 1},    // remainder 0
      {"6", 7, 0, 1},    // 12: remainder 1
      {"5", 9, 1, 1},    // 10: remainder 10
      {"7", 5, 8, 8},
      {"99999", 5, 7, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mod10_check_digit(digits(c.digits)), c.mod10) << c.digits;
    EXPECT_EQ(mod11_check_digit(digits(c.digits)), c.mod11) << c.digits;
    EXPECT_EQ(bank_general_check_digit(digits(c.digits)), c.bank) << c.digits;
  }
}

TEST(BoletoFormat, GroupsBankAndCollectionLines) {
  // Bank lines show a dot after the fifth digit of each of the first three fields, then the
  // general digit and the last field. Collection lines show each block's digit after a hyphen.
  EXPECT_EQ(format_boleto_line(kItauLine), "34191.09008 00123.451239 45678.900007 5 10160000015000");
  EXPECT_EQ(format_boleto_line(kSanitationLine), "82620000001-4 23450079000-6 11025003123-1 45678901234-5");
}

TEST(BoletoParse, BankLineBarcodeAndTypedFormReadAlike) {
  // The due date comes from the factor, resolved near the 2025-03-01 passed as today, and bank
  // code 341 gives the issuer name.
  const BoletoReading expected{BoletoKind::Bank,
                               std::string(kItauLine),
                               "34191.09008 00123.451239 45678.900007 5 10160000015000",
                               15000,
                               "2025-03-10",
                               "341",
                               "Itaú",
                               std::nullopt};
  // The same reading is expected for the bare line, the barcode, the formatted line and a typed
  // form whose hyphens, letter, newline and extra spaces are dropped, so only the digits count.
  for (const std::string_view text :
       {kItauLine, kItauBarcode, std::string_view("34191.09008 00123.451239 45678.900007 5 10160000015000"),
        std::string_view(" 34191-09008x00123.451239\n45678.900007 5 1016000001500 0 ")}) {
    EXPECT_EQ(parse_boleto(text, day("2025-03-01")), expected) << text;
  }
}

TEST(BoletoParse, BankBarcodeWithRemainderOneRebuildsTheLine) {
  // The general digit of this barcode is 1. Reparsing the rebuilt line must give back the
  // identical reading, so the field digits computed while rebuilding must be valid too.
  const auto r = parse_boleto("34191101600000150021090000123451234567890000", day("2025-03-01"));
  EXPECT_EQ(r.code, "34191090080012345123945678900007110160000015002");
  EXPECT_EQ(r.amount, 15002);
  // The rebuilt line reads back as the same boleto.
  EXPECT_EQ(parse_boleto(r.code, day("2025-03-01")), r);
}

TEST(BoletoParse, BankFieldsWithoutAmountDateOrKnownBank) {
  // A bank code with no known issuer gives no issuer, and this barcode yields no amount and no due
  // date. The code is still normalized to a 47-digit line.
  const auto r = parse_boleto("99991000000000000001111111111111111111111111", day("2025-03-01"));
  EXPECT_EQ(r.bank_code, "999");
  EXPECT_EQ(r.issuer, std::nullopt);
  EXPECT_EQ(r.amount, std::nullopt);
  EXPECT_EQ(r.due_date, std::nullopt);
  EXPECT_EQ(r.code.size(), 47u);
}

TEST(BoletoParse, DueDateIsTheFactorCandidateNearestToday) {
  // Factor 1000: 2000-07-03, 2025-02-22, 2049-10-14, 2074-06-05.
  struct Case {
    std::string_view today, due;
  };
  // Each today picks the candidate nearest to it. A today beyond every candidate takes the latest
  // one, and at an exact tie the earlier one wins.
  constexpr Case cases[] = {
      {"2025-03-10", "2025-02-22"},
      {"2000-01-01", "2000-07-03"},
      {"2060-01-01", "2049-10-14"},
      {"2200-12-31", "2074-06-05"},
      // Midway between 2025-02-22 and 2049-10-14 (4500 days from each): the earlier one.
      {"2037-06-19", "2025-02-22"},
      {"2037-06-20", "2049-10-14"},
  };
  // A bank barcode with factor 1000 and the general digit computed for it.
  std::string body = "3419" "1000" "0000015000" "1090000123451234567890000";
  // The digit is computed over the 43 body digits and inserted at index 4, after bank code and
  // currency, giving a valid 44-digit barcode.
  const int dv = bank_general_check_digit(digits(body));
  const std::string barcode = body.substr(0, 4) + std::to_string(dv) + body.substr(4);
  for (const auto& c : cases) {
    EXPECT_EQ(parse_boleto(barcode, day(c.today)).due_date, std::string(c.due)) << c.today;
  }
}

TEST(BoletoParse, CollectionLineAndBarcode) {
  const BoletoReading expected{BoletoKind::Collection,
                               std::string(kSanitationLine),
                               "82620000001-4 23450079000-6 11025003123-1 45678901234-5",
                               12345,
                               std::nullopt,
                               std::nullopt,
                               "Saneamento",
                               std::nullopt};
  EXPECT_EQ(parse_boleto(kSanitationLine, day("2025-03-01")), expected);
  // The barcode's block digits are computed, only its general digit is checked.
  EXPECT_EQ(parse_boleto("82620000001234500790001102500312345678901234", day("2025-03-01")), expected);
  // Only the fourth digit, the general digit, differs from the barcode above, so the refusal comes
  // from the general-digit check.
  EXPECT_EQ(refusal_of("82630000001234500790001102500312345678901234"), kInvalidBoletoCode);
}

TEST(BoletoParse, CollectionValueIdentifiersAndSegments) {
  struct Case {
    std::string_view barcode, line;
    std::optional<std::int64_t> amount;
    std::string_view issuer;
  };
  // Each barcode must rebuild into its 48-digit line, and parsing that line must equal the
  // barcode's reading. Across these cases the issuer follows the code's second digit.
  const Case cases[] = {
      // Identifier 6 and 7: modulo 10; 8 and 9: modulo 11. 7 and 9 carry no amount.
      {"81680000001234500000000000000000000000000000", "816800000019234500000000000000000000000000000000", 12345,
       "Prefeitura"},
      {"83740000001234500000000000000000000000000000", "837400000019234500000000000000000000000000000000",
       std::nullopt, "Energia elétrica e gás"},
      {"84920000001234500000000000000000000000000000", "849200000016234500000007000000000000000000000000",
       std::nullopt, "Telecomunicações"},
      {"80850000001234500000000000000000000000000000", "808500000014234500000007000000000000000000000000", 12345,
       "Concessionária"},
      // General digit over a sum with remainder 1: 0 here, where a bank boleto would take 1.
      {"82800000001000300000000000000000000000000000", "828000000010000300000006000000000000000000000000", 10003,
       "Saneamento"},
  };
  for (const auto& c : cases) {
    const auto from_barcode = parse_boleto(c.barcode, day("2025-03-01"));
    EXPECT_EQ(from_barcode.code, c.line) << c.barcode;
    EXPECT_EQ(from_barcode.amount, c.amount) << c.barcode;
    EXPECT_EQ(from_barcode.issuer, std::string(c.issuer)) << c.barcode;
    EXPECT_EQ(parse_boleto(c.line, day("2025-03-01")), from_barcode) << c.line;
  }
}

TEST(BoletoParse, Refusals) {
  // Prefix of the length refusal; the number of digits found is appended.
  const std::string count47 = "a linha digitável tem 47 dígitos (48 em contas de consumo); veio com ";
  std::string thirteenth(kItauLine);
  // Bumps one digit, wrapping 9 to 0, so the text keeps its length and stays all digits, and only
  // a check digit can refuse it.
  thirteenth[12] = thirteenth[12] == '9' ? '0' : static_cast<char>(thirteenth[12] + 1);
  std::string last(kItauLine);
  last[46] = last[46] == '9' ? '0' : static_cast<char>(last[46] + 1);
  std::string second_field_digit(kItauLine);
  second_field_digit[20] = '8';  // the general digit over the barcode stays right
  std::string block_digit(kSanitationLine);
  // Index 23 is the last digit of the second twelve-digit block, its block digit.
  block_digit[23] = '7';
  std::string general_digit(kItauBarcode);
  // Index 4 of a bank barcode is its general digit.
  general_digit[4] = '6';
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {thirteenth, std::string(kInvalidBoletoCode)},
      {last, std::string(kInvalidBoletoCode)},
      {second_field_digit, std::string(kInvalidBoletoCode)},
      {block_digit, std::string(kInvalidBoletoCode)},
      {general_digit, std::string(kInvalidBoletoCode)},
      {"12345", count47 + "5"},
      {"abc", "cole a linha digitável do boleto"},
      {"", "cole a linha digitável do boleto"},
      {"١٢٣", "cole a linha digitável do boleto"},  // digits of another script do not count
      {"9" + std::string(kSanitationLine.substr(1)), count47 + "48"},
      {std::string(kItauLine) + "0", count47 + "48"},
      {std::string(kItauBarcode) + "0", count47 + "45"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of(c.text), c.message) << c.text;
}

}  // namespace
}  // namespace valmora::services::boletos
