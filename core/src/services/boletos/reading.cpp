/*
 * Turns pasted boleto digits into a BoletoReading. parse_boleto keeps the digits, picks a layout
 * by count and leading digit, verifies the check digits, and converts between the 44-digit barcode
 * and the typeable line. It then hands both to read_bank_boleto or read_collection_boleto, which
 * extract amount, due date and issuer. The mod 10, mod 11 and bank general digit routines serve
 * both the conversion and the verification. Today's date is passed in rather than read here.
 */
#include "core/src/services/boletos/reading.h"

#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "core/src/error/app_error.h"

namespace valmora::services::boletos {
namespace {

// A bank due date is this date plus the four-digit factor read from the barcode.
constexpr dates::Date kFactorBase{1997, 10, 7};
// The factor wraps around every 9000 days; four turns cover the years the layout can mean.
constexpr std::int64_t kFactorCycle = 9000;
// Candidates use k = 0..3, so the loop in read_bank_boleto tries three shifts beyond the base.
constexpr int kFactorTurns = 4;

struct BankName {
  std::string_view code;
  std::string_view name;
};

// Searched by the barcode's first three digits. An unlisted code leaves issuer empty while
// bank_code is still set.
constexpr BankName kBanks[] = {
    {"001", "Banco do Brasil"}, {"004", "Banco do Nordeste"}, {"033", "Santander"},  {"041", "Banrisul"},
    {"070", "BRB"},             {"077", "Inter"},             {"104", "Caixa"},      {"208", "BTG Pactual"},
    {"212", "Original"},        {"237", "Bradesco"},          {"260", "Nubank"},     {"290", "PagBank"},
    {"323", "Mercado Pago"},    {"336", "C6 Bank"},           {"341", "Itaú"},       {"380", "PicPay"},
    {"422", "Safra"},           {"748", "Sicredi"},           {"756", "Sicoob"},
};

// Chosen from barcode position 1 of a collection document. Any digit outside 1 to 7 reads as the
// generic name.
std::string_view segment_name(char segment) {
  switch (segment) {
    case '1': return "Prefeitura";
    case '2': return "Saneamento";
    case '3': return "Energia elétrica e gás";
    case '4': return "Telecomunicações";
    case '5': return "Órgão do governo";
    case '6': return "Carnê";
    case '7': return "Multa de trânsito";
    default: return "Concessionária";
  }
}

// Expects digits only, as parse_boleto has filtered them, so each char maps to 0..9.
std::vector<int> values_of(std::string_view digits) {
  std::vector<int> out;
  out.reserve(digits.size());
  for (const char c : digits) out.push_back(c - '0');
  return out;
}

char digit_char(int d) { return static_cast<char>('0' + d); }

// The weighted sum mod 11 with weights 2..9 from the right.
int mod11_remainder(std::span<const int> digits) {
  // Weights cycle 2, 3, …, 9, 2 from the rightmost digit. For example, 1, 2, 3 gives 3·2 + 2·3 +
  // 1·4 = 16, remainder 5.
  int weight = 2;
  int sum = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += *it * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  return sum % 11;
}

// At most 11 digits are read here (the collection amount), which fits in int64.
std::int64_t number_of(std::string_view digits) {
  std::int64_t n = 0;
  for (const char c : digits) n = n * 10 + (c - '0');
  return n;
}

// The collection check digit follows the value identifier (barcode position 3).
int collection_check_digit(char value_id, std::string_view digits) {
  // Value ids 6 and 7 use mod 10; every other id uses mod 11.
  const auto values = values_of(digits);
  return value_id == '6' || value_id == '7' ? mod10_check_digit(values) : mod11_check_digit(values);
}

// The general digit at position 4 is left out of its own sum, so 43 digits are weighed.
int bank_general_digit_of_barcode(std::string_view barcode) {
  std::string without(barcode.substr(0, 4));
  without.append(barcode.substr(5));
  return bank_general_check_digit(values_of(without));
}

[[noreturn]] void refuse_code() { throw invalid_input(kInvalidBoletoCode); }

// Appends the field's mod 10 digit, turning a barcode slice into a line field.
std::string with_mod10(std::string_view field) {
  std::string out(field);
  out.push_back(digit_char(mod10_check_digit(values_of(field))));
  return out;
}

}  // namespace

std::string_view to_text(BoletoKind kind) { return kind == BoletoKind::Bank ? "bank" : "collection"; }

// Example: for 4, 5 the 5 is doubled to 10 and folded to 1, then 4·1 = 4, so the sum is 5 and the
// digit is 5.
int mod10_check_digit(std::span<const int> digits) {
  int sum = 0;
  bool twice = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int p = *it * (twice ? 2 : 1);
    // Subtracting 9 from a two-digit product equals adding its digits, e.g. 14 becomes 5.
    if (p >= 10) p -= 9;
    sum += p;
    twice = !twice;
  }
  return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

int mod11_check_digit(std::span<const int> digits) {
  const int r = mod11_remainder(digits);
  // With the 1, 2, 3 example, remainder 5 gives 6. Remainders 0 and 1 would give 11 or 10, which
  // are not single digits, so they map to 0.
  return r <= 1 ? 0 : 11 - r;
}

int bank_general_check_digit(std::span<const int> digits) {
  const int r = mod11_remainder(digits);
  // Unlike mod11_check_digit, this never yields 0: remainders 0, 1 and 10 give 1, and 2..9 give
  // 9..2.
  return r <= 1 || r == 10 ? 1 : 11 - r;
}

std::string format_boleto_line(std::string_view line) {
  if (line.size() == 47) {
    return fmt::format("{}.{} {}.{} {}.{} {} {}", line.substr(0, 5), line.substr(5, 5), line.substr(10, 5),
                       line.substr(15, 6), line.substr(21, 5), line.substr(26, 6), line.substr(32, 1),
                       line.substr(33, 14));
  }
  if (line.size() == 48) {
    return fmt::format("{}-{} {}-{} {}-{} {}-{}", line.substr(0, 11), line.substr(11, 1), line.substr(12, 11),
                       line.substr(23, 1), line.substr(24, 11), line.substr(35, 1), line.substr(36, 11),
                       line.substr(47, 1));
  }
  return std::string(line);
}

BoletoReading read_bank_boleto(std::string_view line, std::string_view barcode, dates::Date today) {
  BoletoReading r;
  r.kind = BoletoKind::Bank;
  r.code = std::string(line);
  r.formatted = format_boleto_line(line);
  r.bank_code = std::string(barcode.substr(0, 3));
  for (const auto& bank : kBanks) {
    if (bank.code == *r.bank_code) r.issuer = std::string(bank.name);
  }
  // Barcode positions 5..8 hold the factor and 9..18 the amount in centavos. A zero in either
  // leaves that field empty.
  const std::int64_t factor = number_of(barcode.substr(5, 4));
  const std::int64_t amount = number_of(barcode.substr(9, 10));
  if (amount != 0) r.amount = amount;
  // Example: with factor 1000 and today 10500 days after the base, the candidates are 1000, 10000,
  // 19000 and 28000. 10000 is 500 away and wins. The strict < keeps the earlier candidate on a
  // tie.
  if (factor != 0) {
    const std::int64_t base = kFactorBase.to_days() + factor;
    const std::int64_t now = today.to_days();
    std::int64_t best = base;
    for (int k = 1; k < kFactorTurns; ++k) {
      const std::int64_t candidate = base + kFactorCycle * k;
      if (std::llabs(candidate - now) < std::llabs(best - now)) best = candidate;
    }
    r.due_date = dates::Date::from_days(best).to_string();
  }
  return r;
}

BoletoReading read_collection_boleto(std::string_view line, std::string_view barcode) {
  // Position 2 selects the check-digit rule and whether positions 4..14 hold an amount. Position 3
  // is the general check digit, removed before it is recomputed.
  const char value_id = barcode[2];
  std::string without(barcode.substr(0, 3));
  without.append(barcode.substr(4));
  if (collection_check_digit(value_id, without) != barcode[3] - '0') refuse_code();
  BoletoReading r;
  r.kind = BoletoKind::Collection;
  r.code = std::string(line);
  r.formatted = format_boleto_line(line);
  // Only value ids 6 and 8 carry an amount; any other id leaves it empty.
  if (value_id == '6' || value_id == '8') {
    const std::int64_t amount = number_of(barcode.substr(4, 11));
    if (amount != 0) r.amount = amount;
  }
  r.issuer = std::string(segment_name(barcode[1]));
  return r;
}

BoletoReading parse_boleto(std::string_view text, dates::Date today) {
  std::string d;
  // Dots, spaces and any other non-digits are dropped.
  for (const char c : text) {
    if (c >= '0' && c <= '9') d.push_back(c);
  }
  if (d.empty()) throw invalid_input("cole a linha digitável do boleto");
  const std::size_t n = d.size();

  // A 44-digit code starting with 8 is a collection barcode. Each 11-digit block gets its check
  // digit appended, forming the 48-digit line, and read_collection_boleto then verifies the
  // general digit.
  if (n == 44 && d[0] == '8') {
    std::string line;
    for (std::size_t block = 0; block < 4; ++block) {
      const std::string_view part = std::string_view(d).substr(block * 11, 11);
      line.append(part);
      line.push_back(digit_char(collection_check_digit(d[2], part)));
    }
    return read_collection_boleto(line, d);
  }
  // Any other 44 digits are a bank barcode, and the general digit is verified first. The line is
  // built from three fields: positions 0..3 with 19..23, then 24..33, then 34..43, each followed
  // by its mod 10 digit. The general digit and positions 5..18 come last: 10 + 11 + 11 + 1 + 14 =
  // 47 digits.
  if (n == 44) {
    if (bank_general_digit_of_barcode(d) != d[4] - '0') refuse_code();
    const std::string_view b(d);
    std::string first(b.substr(0, 4));
    first.append(b.substr(19, 5));
    std::string line = with_mod10(first) + with_mod10(b.substr(24, 10)) + with_mod10(b.substr(34, 10));
    line.push_back(d[4]);
    line.append(b.substr(5, 14));
    return read_bank_boleto(line, d, today);
  }
  // A 47-digit bank line. Fields 0..8, 10..19 and 21..30 are checked against the digits at 9, 20
  // and 31. The barcode is then reassembled in the reverse order (4 + 1 + 14 + 5 + 10 + 10 = 44),
  // and its general digit is checked.
  if (n == 47) {
    const std::string_view l(d);
    constexpr std::array<std::pair<std::size_t, std::size_t>, 3> kFields{{{0, 9}, {10, 10}, {21, 10}}};
    for (const auto& [start, length] : kFields) {
      if (mod10_check_digit(values_of(l.substr(start, length))) != l[start + length] - '0') refuse_code();
    }
    std::string barcode(l.substr(0, 4));
    barcode.push_back(l[32]);
    barcode.append(l.substr(33, 14));
    barcode.append(l.substr(4, 5));
    barcode.append(l.substr(10, 10));
    barcode.append(l.substr(21, 10));
    if (bank_general_digit_of_barcode(barcode) != barcode[4] - '0') refuse_code();
    return read_bank_boleto(d, barcode, today);
  }
  // A 48-digit collection line is four blocks of 11 digits, each followed by its check digit. The
  // blocks joined give the 44-digit barcode.
  if (n == 48 && d[0] == '8') {
    const std::string_view l(d);
    std::string barcode;
    for (std::size_t block = 0; block < 4; ++block) {
      const std::string_view part = l.substr(block * 12, 11);
      if (collection_check_digit(d[2], part) != l[block * 12 + 11] - '0') refuse_code();
      barcode.append(part);
    }
    return read_collection_boleto(d, barcode);
  }
  // Reached for every other count and for 48 digits not starting with 8, e.g. "1234" reports "veio
  // com 4".
  throw invalid_input(fmt::format("a linha digitável tem 47 dígitos (48 em contas de consumo); veio com {}", n));
}

}  // namespace valmora::services::boletos
