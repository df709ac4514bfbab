/*
 * Implements the checked integer arithmetic, formatting and Brazilian-style parsing declared
 * beside Money. Every sum, difference and product goes through the compiler overflow builtins, and
 * overflow becomes an InvalidInput error carrying the shared message. parse_decimal is the common
 * core of parse_monthly_rate and parse_quantity. It removes blanks, splits at the first comma,
 * validates the integer part with integer_digits and scales the result by 10^decimals. Formatting
 * works on unsigned magnitudes, so the most negative value prints without overflow.
 */
#include "core/src/money/money.h"

#include <fmt/format.h>

#include <limits>

#include "core/src/error/app_error.h"
#include "core/src/text/text.h"

namespace valmora::money {
namespace {

using u128 = unsigned __int128;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

std::uint64_t magnitude(std::int64_t v) {
  // Unsigned negation keeps the full magnitude of INT64_MIN.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Answers true for an empty view, so callers that need at least one digit check emptiness
// themselves.
bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Appends the decimal digits of `s` to `value` with overflow checks.
bool accumulate_digits(std::string_view s, std::int64_t& value) {
  for (char c : s) {
    // Callers pass digit-only strings, so c - '0' lies in 0..9. For "12", value goes 0, then 1,
    // then 12.
    if (__builtin_mul_overflow(value, 10, &value)) return false;
    if (__builtin_add_overflow(value, c - '0', &value)) return false;
  }
  return true;
}

// The integer part of parse_decimal: plain digits, or groups of three after a first group of
// one to three digits, separated by points. Answers the digits joined.
std::optional<std::string> integer_digits(std::string_view part) {
  // An empty integer part, as in ",5", is refused: at least one digit must come before any comma.
  if (part.empty()) return std::nullopt;
  if (part.find('.') == std::string_view::npos) {
    if (!all_digits(part)) return std::nullopt;
    return std::string(part);
  }
  std::string joined;
  bool first = true;
  while (true) {
    const auto dot = part.find('.');
    const auto group = part.substr(0, dot);
    // The first group has 1 to 3 digits and later groups exactly 3. "12.345.678" joins to
    // "12345678", while "1.50", "1500.000", ".500" and "1." all fail here.
    const bool size_ok = first ? (group.size() >= 1 && group.size() <= 3) : group.size() == 3;
    if (!size_ok || !all_digits(group)) return std::nullopt;
    joined.append(group);
    if (dot == std::string_view::npos) break;
    part.remove_prefix(dot + 1);
    first = false;
  }
  return joined;
}

std::string group_thousands(std::uint64_t value) {
  std::string digits = fmt::format("{}", value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  // lead is the size of a short first group, or 0 when all groups have three digits. For 1234567
  // (lead 1) the test holds at i = 1 and i = 4, giving "1.234.567".
  const std::size_t lead = digits.size() % 3;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (i + 3 - lead) % 3 == 0) out.push_back('.');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

std::int64_t add_money(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw invalid_input(kSumOverflowMessage);
  return sum;
}

std::optional<std::int64_t> ratio_bp(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return std::nullopt;
  // The magnitude times 10000 stays far below 2^128, so no intermediate step overflows.
  const u128 n = static_cast<u128>(magnitude(part)) * static_cast<u128>(kBasisPointsWhole);
  const u128 d = magnitude(whole);
  // n ÷ d rounded to nearest with halves up, on magnitudes: half away from zero once signed.
  const u128 q = (2 * n + d) / (2 * d);
  // Example (2, 3): n = 20000, d = 3, q = (40000 + 3) / 6 = 6667, and with equal signs the result
  // is 6667.
  const bool negative = (part < 0) != (whole < 0);
  if (negative) {
    // The negative range reaches one further than the positive, so q = 2^63 still maps to
    // INT64_MIN.
    if (q > static_cast<u128>(kInt64Max) + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(q));
  }
  if (q > static_cast<u128>(kInt64Max)) return std::nullopt;
  return static_cast<std::int64_t>(q);
}

std::vector<std::int64_t> split_installments(std::int64_t total, std::uint32_t count) {
  if (total < 1) throw invalid_input("o valor total deve ser maior que zero");
  if (count == 0) throw invalid_input("a quantidade de parcelas deve ser pelo menos 1");
  // This check guarantees every share is at least one centavo. Because total is checked first, (0,
  // 0) reports the total.
  if (total < static_cast<std::int64_t>(count)) throw invalid_input("o valor é menor que 1 centavo por parcela");
  const std::int64_t n = count;
  std::vector<std::int64_t> parts(count, total / n);
  // The remainder is always less than count and goes on the first share: 1000 in 3 gives 333 each,
  // plus 1 on the first.
  parts.front() += total % n;
  return parts;
}

std::int64_t check_money_limit(std::int64_t amount, std::string_view label) {
  if (amount < 0) throw invalid_input(fmt::format("{} não pode ser negativo", label));
  if (amount > kMoneyLimit) throw invalid_input(fmt::format("{} está fora do limite permitido", label));
  return amount;
}

std::string format_brl(std::int64_t centavos) {
  const std::uint64_t m = magnitude(centavos);
  // Whole reais are grouped with points and centavos always take two digits: -123456 has magnitude
  // 123456, giving "-R$ 1.234,56".
  return fmt::format("{}R$ {},{:02}", centavos < 0 ? "-" : "", group_thousands(m / 100), m % 100);
}

std::string format_cents_plain(std::int64_t centavos) {
  const std::uint64_t m = magnitude(centavos);
  return fmt::format("{}{},{:02}", centavos < 0 ? "-" : "", m / 100, m % 100);
}

std::optional<std::int64_t> parse_decimal(std::string_view input, unsigned decimals) {
  // Blanks anywhere are removed before parsing, so "1 500,5" reads as 1500,5.
  const std::string text = text::remove_whitespace(input);
  const std::string_view all(text);
  const auto comma = all.find(',');
  // With no comma, substr(0, npos) is the whole text. A second comma stays in the fraction and
  // fails its digit check, so "1,2,3" is absent.
  const std::string_view int_part = all.substr(0, comma);

  const auto digits = integer_digits(int_part);
  if (!digits) return std::nullopt;

  std::string fraction;
  if (comma != std::string_view::npos) {
    const std::string_view frac = all.substr(comma + 1);
    // A fraction longer than decimals is refused, not rounded: "1,23456" with 4 decimals is
    // absent.
    if (frac.empty() || frac.size() > decimals || !all_digits(frac)) return std::nullopt;
    fraction.assign(frac);
  }
  // Padding on the right with zeros scales the fraction: "5" with 4 decimals becomes "5000".
  fraction.resize(decimals, '0');

  std::int64_t scale = 1;
  for (unsigned i = 0; i < decimals; ++i) {
    // 10^19 does not fit int64, so decimals of 19 or more make every text absent.
    if (__builtin_mul_overflow(scale, 10, &scale)) return std::nullopt;
  }
  std::int64_t whole = 0;
  if (!accumulate_digits(*digits, whole)) return std::nullopt;
  std::int64_t frac_value = 0;
  if (!accumulate_digits(fraction, frac_value)) return std::nullopt;
  std::int64_t value = 0;
  // At 4 decimals, 922337203685477 × 10000 + 5807 is exactly INT64_MAX; a fraction one higher
  // overflows the final add.
  if (__builtin_mul_overflow(whole, scale, &value)) return std::nullopt;
  if (__builtin_add_overflow(value, frac_value, &value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parse_monthly_rate(std::string_view input) {
  // Any number of trailing % signs are stripped between two trims. So " %% " is blank and absent,
  // while "2%%" reads as 2.
  std::string text = text::trim(input);
  while (!text.empty() && text.back() == '%') text.pop_back();
  text = text::trim(text);
  if (text.empty()) return std::nullopt;
  // Four decimals turn a percent into parts per million: "1,99" becomes 19900, and "100" becomes
  // 1000000, the limit.
  const auto value = parse_decimal(text, 4);
  // Only a present text that fails to parse throws; a blank one was answered absent above.
  if (!value) throw invalid_input("juros inválidos: use até 4 casas decimais, por exemplo 0,7974");
  if (*value > kMaxMonthlyRatePpm) throw invalid_input("os juros podem ser no máximo 100% ao mês");
  return value;
}

std::optional<std::int64_t> parse_quantity(std::string_view input) {
  const std::string text = text::trim(input);
  if (text.empty()) return std::nullopt;
  // Eight decimals: "1.500" gives 1500 × 10^8 = 150000000000.
  const auto value = parse_decimal(text, 8);
  if (!value) {
    throw invalid_input(
        "quantidade inválida: use números com até 8 casas decimais, por exemplo 0,12345678 ou 1.500");
  }
  if (*value > kMaxQuantityE8) throw invalid_input("a quantidade pode ser no máximo 90.000.000");
  return value;
}

std::optional<std::int64_t> parse_quantity(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_quantity(std::string_view(*text));
}

Money Money::operator+(Money other) const { return Money(add_money(centavos_, other.centavos_)); }

Money Money::operator-(Money other) const {
  std::int64_t r = 0;
  // Subtraction and multiplication report overflow with the same message as addition.
  if (__builtin_sub_overflow(centavos_, other.centavos_, &r)) throw invalid_input(kSumOverflowMessage);
  return Money(r);
}

Money Money::operator*(std::int64_t factor) const {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(centavos_, factor, &r)) throw invalid_input(kSumOverflowMessage);
  return Money(r);
}

}  // namespace valmora::money
