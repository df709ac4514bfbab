#pragma once
// Money in whole centavos and the other scaled numbers of the application (basis points,
// monthly rates in parts per million, quantities in hundred-millionths). Nothing here touches
// the database; every failure is an AppError of kind InvalidInput whose text is the message.
#include <compare>
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valmora::money {

// Stored values of investments, assets and liabilities lie in 0..kMoneyLimit (R$ 1 trilhão).
inline constexpr std::int64_t kMoneyLimit = 100000000000000;
// 10000 basis points are 100%.
inline constexpr std::int64_t kBasisPointsWhole = 10000;
// Largest monthly rate in parts per million (100% a month).
inline constexpr std::int64_t kMaxMonthlyRatePpm = 1000000;
// Largest quantity in hundred-millionths (90.000.000 units).
inline constexpr std::int64_t kMaxQuantityE8 = 9000000000000000;

// The message of every overflowing sum.
inline constexpr std::string_view kSumOverflowMessage = "soma monetária excedeu o limite";

// a + b. Throws AppError{InvalidInput} "soma monetária excedeu o limite" when the sum leaves
// the signed 64-bit range.
[[nodiscard]] std::int64_t add_money(std::int64_t a, std::int64_t b);

// A running checked sum, for callers whose amounts do not sit in one range (two lists one
// after the other, values computed on the way). Each add throws like add_money.
class MoneySum {
 public:
  MoneySum& add(std::int64_t amount) {
    total_ = add_money(total_, amount);
    return *this;
  }
  template <std::ranges::input_range R>
  MoneySum& add_all(R&& amounts) {
    for (auto&& a : amounts) add(static_cast<std::int64_t>(a));
    return *this;
  }
  [[nodiscard]] std::int64_t total() const noexcept { return total_; }

 private:
  std::int64_t total_ = 0;
};

// The sum of the given amounts, added in order from 0 with the overflow check of add_money.
// Forms: sum_money(a, b[, c...]); sum_money(range of amounts); sum_money(range, projection)
// where the projection is a member pointer or a callable giving each record's amount;
// sum_money_if(range, predicate, projection) counts only the records the predicate accepts.
// An empty sequence sums to 0. Throws AppError{InvalidInput} "soma monetária excedeu o limite".
template <std::integral... T>
  requires(sizeof...(T) >= 2)
[[nodiscard]] std::int64_t sum_money(T... amounts) {
  MoneySum sum;
  (sum.add(static_cast<std::int64_t>(amounts)), ...);
  return sum.total();
}

template <std::ranges::input_range R>
  requires std::integral<std::remove_cvref_t<std::ranges::range_reference_t<R>>>
[[nodiscard]] std::int64_t sum_money(R&& amounts) {
  return MoneySum().add_all(std::forward<R>(amounts)).total();
}

template <std::ranges::input_range R, class Proj>
  requires std::invocable<Proj&, std::ranges::range_reference_t<R>>
[[nodiscard]] std::int64_t sum_money(R&& records, Proj proj) {
  MoneySum sum;
  for (auto&& r : records) sum.add(static_cast<std::int64_t>(std::invoke(proj, r)));
  return sum.total();
}

template <std::ranges::input_range R, class Pred, class Proj>
[[nodiscard]] std::int64_t sum_money_if(R&& records, Pred pred, Proj proj) {
  MoneySum sum;
  for (auto&& r : records) {
    if (std::invoke(pred, r)) sum.add(static_cast<std::int64_t>(std::invoke(proj, r)));
  }
  return sum.total();
}

// part ÷ whole in basis points, rounded to the nearest whole with halves away from zero,
// computed exactly in 128 bits. Absent when whole is 0 or when the result does not fit a
// signed 64-bit integer. (1, 3) → 3333; (1, 20000) → 1; (−1, 20000) → −1; (3, −4) → −7500.
[[nodiscard]] std::optional<std::int64_t> ratio_bp(std::int64_t part, std::int64_t whole);

// `count` amounts adding up to `total`: total ÷ count each, the remainder on the first
// (1000 in 3 → 334, 333, 333). Throws AppError{InvalidInput}, checked in this order:
// total < 1 "o valor total deve ser maior que zero"; count = 0 "a quantidade de parcelas deve
// ser pelo menos 1"; total < count "o valor é menor que 1 centavo por parcela".
[[nodiscard]] std::vector<std::int64_t> split_installments(std::int64_t total, std::uint32_t count);

// The amount when it lies in 0..kMoneyLimit. Throws AppError{InvalidInput}
// "{label} não pode ser negativo" or "{label} está fora do limite permitido".
std::int64_t check_money_limit(std::int64_t amount, std::string_view label);

// The money text shown to the user: "-R$ 1.234,56", "R$ 0,05". Every int64 value, the most
// negative one included, formats without overflow.
[[nodiscard]] std::string format_brl(std::int64_t centavos);

// The plain text of exported files: "-1234,56", "0,07" (no currency, no thousands points).
[[nodiscard]] std::string format_cents_plain(std::int64_t centavos);

// The non-negative value × 10^decimals of a decimal typed the Brazilian way: every Unicode
// blank removed, "." only as a thousands separator (groups of three), "," before 1 to
// `decimals` fraction digits. Absent for anything else (signs, other characters, an empty
// text, overflow). With decimals = 4: "0,7974" → 7974; "1.000" → 10000000.
[[nodiscard]] std::optional<std::int64_t> parse_decimal(std::string_view text, unsigned decimals);

// A monthly interest rate in parts per million ("1,99%" → 19900). Absent when the text is
// blank once trimmed and stripped of trailing "%". Throws AppError{InvalidInput}
// "juros inválidos: use até 4 casas decimais, por exemplo 0,7974" for an unreadable text and
// "os juros podem ser no máximo 100% ao mês" above 1000000.
[[nodiscard]] std::optional<std::int64_t> parse_monthly_rate(std::string_view text);

// A quantity in hundred-millionths ("0,12345678" → 12345678; "1.500" → 150000000000). Absent
// when the trimmed text is empty (or the text is absent). Throws AppError{InvalidInput}
// "quantidade inválida: use números com até 8 casas decimais, por exemplo 0,12345678 ou 1.500"
// for an unreadable text and "a quantidade pode ser no máximo 90.000.000" above kMaxQuantityE8.
[[nodiscard]] std::optional<std::int64_t> parse_quantity(std::string_view text);
[[nodiscard]] std::optional<std::int64_t> parse_quantity(const std::optional<std::string>& text);

// A small value type over whole centavos for code that prefers types to bare integers.
// + and - throw like add_money; * throws the same message on overflow.
class Money {
 public:
  constexpr Money() = default;
  constexpr explicit Money(std::int64_t centavos) : centavos_(centavos) {}

  [[nodiscard]] constexpr std::int64_t centavos() const noexcept { return centavos_; }
  [[nodiscard]] std::string to_brl() const { return format_brl(centavos_); }
  [[nodiscard]] std::string to_plain() const { return format_cents_plain(centavos_); }

  Money operator+(Money other) const;
  Money operator-(Money other) const;
  Money operator*(std::int64_t factor) const;
  Money& operator+=(Money other) { return *this = *this + other; }
  Money& operator-=(Money other) { return *this = *this - other; }

  constexpr auto operator<=>(const Money&) const = default;

 private:
  std::int64_t centavos_ = 0;
};

}  // namespace valmora::money
