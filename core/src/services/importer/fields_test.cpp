// The readers of one statement cell: dates, amounts, descriptions and installment markers.
#include "core/src/services/importer/fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace valmora::services::importer {
namespace {

constexpr std::nullopt_t none = std::nullopt;

TEST(ParseImportAmount, BrazilianAndInternationalForms) {
  struct Case {
    std::string cell;
    std::optional<std::int64_t> centavos;
  };
  const Case cases[] = {
      {"R$ 1.234,56", 123456},
      {"1,234.56", 123456},
      {"-1.234,56", -123456},
      {"1.5", 150},
      {"1.50", 150},
      {"1.500", 150000},
      {"1.234.567", 123456700},
      {"1,5", 150},
      {"1,500", none},
      {"12,34,56", none},
      {",5", 50},
      {"10", 1000},
      {"(50,00)", -5000},
      {"50,00 D", -5000},
      {"50,00 C", 5000},
      {"50,00-", -5000},
      {"-50,00 D", 5000},
      {"(-50,00)", 5000},
      {"1.234,5678", none},
      {"12 abc", none},
      {"(50,00) D", none},  // the parentheses are not at both ends while the D is there
      {"-0,01", -1},
      {"+", none},
      {"R$", none},
      {"()", none},
      {",", none},
      {".", none},
      {"", none},
      {"   ", none},
      {"5,", 500},
      {"0.00", 0},
      {"+7,5", 750},
      {"50,00d", -5000},
      {"50,00c", 5000},
      {"50,00 DC", none},
      {"R$\xC2\xA0" "1 234,5", 123450},          // no-break space and blank inside
      {"1\t234,5", none},                         // other white space inside stays
      {"  R$ -89,90  ", -8990},
      {"1.2.3,4", 12340},                         // thousands positions do not matter
      {"1,2.3", 1230},                            // "." comes later: the mark; "," is dropped
      {"1.23.45", 1234500},                       // "." twice: no mark, thousands only
      {"92233720368547758,07", 9223372036854775807},
      {"-92233720368547758,07", -9223372036854775807},
      {"92233720368547758,08", none},
      {"99999999999999999999999999999", none},
      {"000000000000000000000000000001", 100},
      {"1e5", none},
      {"12\xE2\x82\xAC", none},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_import_amount(c.cell), c.centavos) << c.cell;
}

TEST(ParseOfxAmount, DecimalMarkAlwaysAndRoundingHalfAwayFromZero) {
  struct Case {
    std::string value;
    std::optional<std::int64_t> centavos;
  };
  const Case cases[] = {
      {"-1500.0000", -150000},
      {"115.8331", 11583},
      {"12.345", 1235},
      {"-12.345", -1235},
      {"12.3449", 1234},
      {"0.005", 1},
      {"-0.005", -1},
      {"0.0049", 0},
      {"1.500", 150},
      {"-1500,00", -150000},
      {"1500,0000", 150000},
      {"99.995", 10000},
      {"1,234.5678", 123457},
      {"1.234,5", 123450},
      {"-10.50", -1050},
      {"+20", 2000},
      {"1,234,567", 123456700},
      {"92233720368547758.075", none},
      {"dez", none},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ofx_amount(c.value), c.centavos) << c.value;
  // The CSV rule stays: a lone "." with three digits after it separates thousands.
  EXPECT_EQ(parse_import_amount("1.500"), 150000);
  EXPECT_EQ(parse_import_amount("115.8331"), 115833100);
  EXPECT_EQ(parse_import_amount("12,345"), none);
}

// An amount in another currency times its rate, rounded once on the exact product (the figures
// worked out apart, half away from zero).
TEST(ConvertOfxAmount, ExactProductRoundedOnce) {
  struct Case {
    std::string value;
    std::string rate;
    std::optional<std::int64_t> centavos;
  };
  const Case cases[] = {
      {"-50.00", "5.50", -27500},
      {"-10.005", "5.5", -5503},  // -55,0275: not -10,01 x 5,5 = -55,055
      {"19.99", "5.4321", 10859},
      {"-0.01", "0.5", -1},
      {"1", "0,25", 25},
      {"2.345", "1", 235},
      {"-2.345", "1.0000", -235},
      {"-1234.56", "0.18", -22222},
      {"-50.00", "0", none},
      {"-50.00", "0.000", none},
      {"-50.00", "-5.50", none},
      {"-50.00", "cinco", none},
      {"dez", "5.50", none},
      {"92233720368547758.07", "2", none},
      {"1", "12345678901234567890", none},
  };
  for (const auto& c : cases) EXPECT_EQ(convert_ofx_amount(c.value, c.rate), c.centavos) << c.value << " x " << c.rate;
}

TEST(ParseImportDate, ThreeShapes) {
  struct Case {
    std::string cell;
    std::optional<std::string> date;
  };
  const Case cases[] = {
      {" 01/02/2024 ", "2024-02-01"},
      {"1/2/24", "2024-02-01"},
      {"01.02.2024", "2024-02-01"},
      {"01-02-2024", "2024-02-01"},
      {"01/02.2024", "2024-02-01"},
      {"+1/+2/2024", "2024-02-01"},
      {"2024-02-01", "2024-02-01"},
      {"20240201", "2024-02-01"},
      {"20250303000000[-3:BRT]", "2025-03-03"},
      {"20240115120000", "2024-01-15"},
      {"20240231", none},
      {"20240231 01/02/2024", none},  // eight digits decide
      {"2024-02-01 10:00", none},
      {"01/02/2024 10:30", none},
      {"2024/02/01", none},
      {"01022024", none},
      {"2024-2-1xx", none},
      {"29/02/2024", "2024-02-29"},
      {"29/02/2023", none},
      {"31/04/2024", none},
      {"00/01/2024", none},
      {"01/13/2024", none},
      {"1/2/024", none},
      {"1/2/2O24", none},
      {"1/ 2/2024", none},
      {"-1/2/2024", none},
      {"1//2024", none},
      {"1/2/3/2024", none},
      {"01/02/2024/", none},
      {"99999999999999999999/1/2024", none},
      {"", none},
      {"ontem", none},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_import_date(c.cell), c.date) << c.cell;
}

TEST(CleanImportDescription, CollapsesWhiteSpaceAndKeeps120Characters) {
  EXPECT_EQ(clean_import_description("  COMPRA \t CART\xC3\x83O\r\n\xC2\xA0 D\xC3\x89" "BITO  "),
            "COMPRA CART\xC3\x83O D\xC3\x89" "BITO");
  EXPECT_EQ(clean_import_description(""), "");
  EXPECT_EQ(clean_import_description(" \t "), "");

  // 200 characters of two bytes each: the first 120 remain, counted as characters.
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
  const std::string cut = clean_import_description(accented);
  EXPECT_EQ(cut.size(), 240u);
  EXPECT_EQ(cut, accented.substr(0, 240));

  // A cut that falls on a blank keeps the blank at the end.
  const std::string words = std::string(119, 'a') + " " + std::string(80, 'b');
  EXPECT_EQ(clean_import_description(words), std::string(119, 'a') + " ");
  EXPECT_EQ(clean_import_description(std::string(120, 'x')), std::string(120, 'x'));
}

TEST(CleanImportDescription, DropsControlCharacters) {
  using namespace std::string_literals;
  EXPECT_EQ(clean_import_description("PADARIA\0 CENTRO"s), "PADARIA CENTRO");
  EXPECT_EQ(clean_import_description("\0\0"s), "");
  EXPECT_EQ(clean_import_description("A\x01\x1B\x7F" "B\tC\x0B" "D"), "AB C D");
  // C1 controls go, the next line character U+0085 is white space, accents stay.
  EXPECT_EQ(clean_import_description("P\xC2\x81\xC2\x9F\xC3\xA3o\xC2\x85X"), "P\xC3\xA3o X");
}

// The purchase a line or a recorded purchase stands for, whatever its marker, its case and its
// blanks.
TEST(PurchaseName, WithoutMarkerRangeCaseAndBlanks) {
  struct Case {
    std::string description;
    std::string name;
  };
  const Case cases[] = {
      {"LOJA TV 02/10", "lojatv"},
      {"Loja  TV 03/10 (parcelas 3 a 10 de 10)", "lojatv"},
      {"loja tv", "lojatv"},
      {"CELULAR LOJA Y 01/10", "celularlojay"},
      {"STUDIO Z - Parcela 2 de 3", "studioz-parcela"},
      {"10/03 LOJA 2/4", "10/03loja"},  // 10 of 3 is no marker
      {"COMPRA 12/2024", "compra12/2024"},
      {"PADARIA PÃO QUENTE", "padariapãoquente"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(purchase_name(c.description), c.name) << c.description;
}

TEST(ParseInstallmentMarker, FirstAcceptedRunWins) {
  struct Case {
    std::string description;
    std::optional<InstallmentMarker> marker;
  };
  const Case cases[] = {
      {"MERCADO X 03/10", InstallmentMarker{3, 10}},
      {"Loja Y parc 2 DE 6", InstallmentMarker{2, 6}},
      {"10/03 LOJA 2/4", InstallmentMarker{2, 4}},
      {"COMPRA 12/2024", none},
      {"PARC 3 / 10", none},
      {"PARC 1/1", none},
      {"PARC 7/5", none},
      {"PARC 0/5", none},
      {"PARC 1/48", InstallmentMarker{1, 48}},
      {"PARC 1/49", none},
      {"PARC 5/", none},
      {"LOJA\tPARCELA  4   DE   12", InstallmentMarker{4, 12}},  // blanks collapsed first
      {"PARCELA 2 D\xC3\x89 3", InstallmentMarker{2, 3}},       // accents folded
      {"999999999999999999999999999999/3 PARC 1/3", InstallmentMarker{1, 3}},
      {"PARC 1/999999999999999999999999999999", none},
      {"PARC 0000000002/0000000004", InstallmentMarker{2, 4}},
      {"", none},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_installment_marker(c.description), c.marker) << c.description;
}

}  // namespace
}  // namespace valmora::services::importer
