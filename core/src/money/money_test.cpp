/*
 * Tests the checked money arithmetic, formatting and parsing with tables of cases run in loops,
 * each failure tagged with its input. invalid_message wraps a call that should throw and answers
 * the InvalidInput message. This checks a refusal and its exact text in one comparison; an empty
 * answer means nothing was thrown. Several cases use the int64 extremes, where the 128-bit ratio,
 * the unsigned formatting and the overflow builtins matter most.
 */
#include "core/src/money/money.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/src/error/app_error.h"

namespace valmora::money {
namespace {

// kMin has no positive counterpart, which the ratio and formatting cases rely on.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Runs `f` and answers the InvalidInput message it threw ("" when it did not throw).
template <class F>
std::string invalid_message(F&& f) {
  try {
    f();
  } catch (const AppError& e) {
    // A thrown AppError of another kind fails the test here, but its message is still returned for
    // the caller's comparison.
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    return e.message();
  }
  return "";
}

TEST(SumMoney, ChecksEveryPartialSum) {
  // The partial sums are kMax and then -1, both in range, so no error is raised.
  EXPECT_EQ(sum_money(kMax, kMin), -1);
  EXPECT_EQ(sum_money(std::vector<std::int64_t>{}), 0);
  EXPECT_EQ(sum_money(1, 2, 3), 6);
  EXPECT_EQ(invalid_message([] { (void)sum_money(kMax, 1); }), "soma monetária excedeu o limite");
  EXPECT_EQ(invalid_message([] { (void)add_money(kMin, -1); }), "soma monetária excedeu o limite");
  // In order from 0: the first partial sum overflows even though the total would fit.
  EXPECT_EQ(invalid_message([] { (void)sum_money(std::vector<std::int64_t>{kMax, 1, -2}); }),
            "soma monetária excedeu o limite");
}

TEST(SumMoney, FieldsFlagsAndMaps) {
  struct Row { std::int64_t amount; bool active; };
  // sum_money_if leaves out the inactive row: 100 + (-30) = 70, while summing all three gives 320.
  const std::vector<Row> rows = {{100, true}, {250, false}, {-30, true}};
  EXPECT_EQ(sum_money(rows, &Row::amount), 320);
  EXPECT_EQ(sum_money_if(rows, &Row::active, &Row::amount), 70);
  EXPECT_EQ(sum_money(rows, [](const Row& r) { return r.amount * 2; }), 640);
  const std::map<std::string, std::int64_t> by_type = {{"a", 5}, {"b", 7}};
  // A map is a range of pairs, so a projection picks the amount.
  EXPECT_EQ(sum_money(by_type, [](const auto& kv) { return kv.second; }), 12);
  // add_all accepts ints and widens each one before adding.
  EXPECT_EQ(MoneySum().add_all(std::vector<int>{1, 2}).add(3).total(), 6);
}

TEST(RatioBp, RoundsHalfAwayFromZero) {
  struct Case { std::int64_t part, whole; std::optional<std::int64_t> bp; };
  // (1, 40000) gives q = (20000 + 40000) / 80000 = 0, so a quarter basis point rounds down. (3,
  // 20000) is 1.5 and rounds to 2.
  const Case cases[] = {
      {1, 3, 3333},   {2, 3, 6667},  {1, 20000, 1},        {-1, 20000, -1}, {1, -20000, -1},
      {-1, -20000, 1}, {0, 5, 0},    {5, 0, std::nullopt}, {3, -4, -7500},  {1, 40000, 0},
      {3, 20000, 2},  {-3, 20000, -2},
      {kMax, 1, std::nullopt},  // 128-bit product, result too large
      {kMin, kMin, 10000},      {kMin, kMax, -10000},
      {kMax / 10000, 1, kMax / 10000 * 10000},
  };
  // (kMin, kMin) works on two magnitudes of 2^63 and gives 10000. (kMax, 1) would be kMax × 10000,
  // beyond int64, so it is absent.
  for (const auto& c : cases) EXPECT_EQ(ratio_bp(c.part, c.whole), c.bp) << c.part << " / " << c.whole;
}

TEST(SplitInstallments, RemainderOnTheFirst) {
  // 1000 = 3 × 333 + 1, with the 1 on the first share.
  EXPECT_EQ(split_installments(1000, 3), (std::vector<std::int64_t>{334, 333, 333}));
  EXPECT_EQ(split_installments(1, 1), (std::vector<std::int64_t>{1}));
  EXPECT_EQ(split_installments(100, 100), std::vector<std::int64_t>(100, 1));
  // kMax is odd, so the first share carries the extra centavo. kMax / 2 + 1 and kMax / 2 add back
  // to kMax without overflow.
  EXPECT_EQ(split_installments(kMax, 2), (std::vector<std::int64_t>{kMax / 2 + 1, kMax / 2}));

  struct Case { std::int64_t total; std::uint32_t count; std::string message; };
  // {0, 0} fails on the total, showing that the total is checked before the count.
  const Case cases[] = {
      {0, 0, "o valor total deve ser maior que zero"},
      {-5, 3, "o valor total deve ser maior que zero"},
      {10, 0, "a quantidade de parcelas deve ser pelo menos 1"},
      {5, 6, "o valor é menor que 1 centavo por parcela"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invalid_message([&] { (void)split_installments(c.total, c.count); }), c.message) << c.total;
  }
}

TEST(CheckMoneyLimit, BoundsIncluded) {
  EXPECT_EQ(check_money_limit(0, "o valor atual"), 0);
  // Both ends of 0..kMoneyLimit are accepted; the next line shows one centavo above is refused.
  EXPECT_EQ(check_money_limit(100000000000000, "o valor atual"), 100000000000000);
  EXPECT_EQ(invalid_message([] { check_money_limit(100000000000001, "o valor atual"); }),
            "o valor atual está fora do limite permitido");
  EXPECT_EQ(invalid_message([] { check_money_limit(-1, "o saldo devedor"); }), "o saldo devedor não pode ser negativo");
}

TEST(FormatMoney, BrlAndPlain) {
  struct Case { std::int64_t centavos; std::string_view brl; std::string_view plain; };
  // kMin ends in ",08", one centavo more than kMax, because its magnitude is taken unsigned.
  const Case cases[] = {
      {0, "R$ 0,00", "0,00"},
      {5, "R$ 0,05", "0,05"},
      {-5, "-R$ 0,05", "-0,05"},
      {7, "R$ 0,07", "0,07"},
      {99999, "R$ 999,99", "999,99"},
      {100000, "R$ 1.000,00", "1000,00"},
      {123456, "R$ 1.234,56", "1234,56"},
      {-123456, "-R$ 1.234,56", "-1234,56"},
      {100000000, "R$ 1.000.000,00", "1000000,00"},
      {123456789, "R$ 1.234.567,89", "1234567,89"},
      {kMax, "R$ 92.233.720.368.547.758,07", "92233720368547758,07"},
      {kMin, "-R$ 92.233.720.368.547.758,08", "-92233720368547758,08"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_brl(c.centavos), c.brl);
    EXPECT_EQ(format_cents_plain(c.centavos), c.plain);
  }
  EXPECT_EQ(Money(150000).to_brl(), "R$ 1.500,00");
}

TEST(ParseDecimal, BrazilianDecimals) {
  struct Case { std::string_view text; unsigned d; std::optional<std::int64_t> value; };
  // "1.000" with 4 decimals is 1000 × 10^4 = 10000000. "0001,1" keeps its leading zeros harmlessly
  // and gives 11000.
  const Case cases[] = {
      {"0,7974", 4, 7974},
      {"1,5", 4, 15000},
      {"1.000", 4, 10000000},
      {"0001,1", 4, 11000},
      {"12.345.678", 0, 12345678},
      {"1 500,5", 4, 15005000},
      {"\t1\u00a0500,5\n", 4, 15005000},  // any Unicode blank, anywhere
      {"5", 2, 500},
      {"-1", 4, std::nullopt},
      {"+1", 4, std::nullopt},
      {"1,23456", 4, std::nullopt},
      {",5", 4, std::nullopt},
      {"1,", 4, std::nullopt},
      {"1.50", 4, std::nullopt},
      {"1.5", 4, std::nullopt},
      {"1500.000", 4, std::nullopt},
      {".500", 4, std::nullopt},
      {"1.", 4, std::nullopt},
      {"", 4, std::nullopt},
      {"1,2,3", 4, std::nullopt},
      {"1e3", 4, std::nullopt},
      {"１", 4, std::nullopt},  // full-width digit
      {"922337203685477,5807", 4, 9223372036854775807},
      {"922337203685477,5808", 4, std::nullopt},
      {"99999999999999999999", 0, std::nullopt},
      {"1", 19, std::nullopt},
  };
  // The last four cases sit at the int64 edge, where the whole part, the final add or the scale
  // itself overflows.
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text, c.d), c.value) << "'" << c.text << "' d=" << c.d;
}

TEST(ParseMonthlyRate, ReadsAndRefuses) {
  struct Case { std::string_view text; std::optional<std::int64_t> ppm; };
  // A blank text or one of only % signs is absent rather than an error. "100" is accepted as the
  // exact 100% limit.
  const Case ok[] = {
      {"1,99%", 19900}, {"0,5 %", 5000}, {"", std::nullopt}, {"%", std::nullopt}, {" %% ", std::nullopt},
      {"100", 1000000}, {"0,7974", 7974}, {"2%%", 20000},
  };
  for (const auto& c : ok) EXPECT_EQ(parse_monthly_rate(c.text), c.ppm) << c.text;

  const std::string bad_format = "juros inválidos: use até 4 casas decimais, por exemplo 0,7974";
  const std::string too_high = "os juros podem ser no máximo 100% ao mês";
  struct Bad { std::string_view text; std::string message; };
  // "100,0001" parses to 1000001, one above the limit, so it fails on the limit and not on the
  // format.
  const Bad bad[] = {{"101", too_high}, {"100,0001", too_high}, {"1.5", bad_format}, {"1,23456", bad_format},
                     {"-1", bad_format}, {"abc", bad_format}};
  for (const auto& c : bad) EXPECT_EQ(invalid_message([&] { (void)parse_monthly_rate(c.text); }), c.message) << c.text;
}

TEST(ParseQuantity, ReadsAndRefuses) {
  struct Case { std::string_view text; std::optional<std::int64_t> e8; };
  // "90.000.000" is exactly kMaxQuantityE8, and it is accepted.
  const Case ok[] = {
      {"0,12345678", 12345678}, {"1.500", 150000000000}, {"90.000.000", 9000000000000000}, {"  ", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : ok) EXPECT_EQ(parse_quantity(c.text), c.e8) << c.text;
  EXPECT_EQ(parse_quantity(std::optional<std::string>()), std::nullopt);

  const std::string bad_format =
      "quantidade inválida: use números com até 8 casas decimais, por exemplo 0,12345678 ou 1.500";
  const std::string too_high = "a quantidade pode ser no máximo 90.000.000";
  struct Bad { std::string_view text; std::string message; };
  // One hundred-millionth above 90.000.000 is refused by the limit, and nine decimals are refused
  // by the format.
  const Bad bad[] = {{"90.000.000,00000001", too_high}, {"0,123456789", bad_format}, {"1.5", bad_format},
                     {"-1", bad_format}};
  for (const auto& c : bad) EXPECT_EQ(invalid_message([&] { (void)parse_quantity(c.text); }), c.message) << c.text;
}

TEST(MoneyType, CheckedArithmetic) {
  EXPECT_EQ((Money(100) + Money(50)).centavos(), 150);
  EXPECT_EQ((Money(100) - Money(150)).centavos(), -50);
  EXPECT_EQ((Money(100) * 3).centavos(), 300);
  // Ordering comes from the defaulted <=>, which compares centavos.
  EXPECT_LT(Money(1), Money(2));
  EXPECT_EQ(invalid_message([] { (void)(Money(kMax) + Money(1)); }), "soma monetária excedeu o limite");
  EXPECT_EQ(invalid_message([] { (void)(Money(kMin) - Money(1)); }), "soma monetária excedeu o limite");
  // Multiplication overflow reports the sum message too.
  EXPECT_EQ(invalid_message([] { (void)(Money(kMax) * 2); }), "soma monetária excedeu o limite");
}

}  // namespace
}  // namespace valmora::money
