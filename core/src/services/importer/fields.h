#pragma once
// Readers of one statement cell or OFX tag value: a date, an amount in centavos, a description,
// and the installment marker of a card purchase's description. None of them fails: what cannot
// be read is absent, and the caller chooses what to tell the user.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::services::importer {

// Most characters (code points) of an imported description.
inline constexpr std::size_t kMaxDescriptionChars = 120;

// The installment `number` of `count` ("03/10" is 3 of 10).
struct InstallmentMarker {
  std::int64_t number = 0;
  std::int64_t count = 0;

  bool operator==(const InstallmentMarker&) const = default;
};

// The date of a cell as "%Y-%m-%d", read from the trimmed text:
//   - eight leading ASCII digits are "%Y%m%d", whatever follows ("20240115120000[-3:BRT]");
//   - otherwise exactly ten characters with "-" fifth are "%Y-%m-%d";
//   - otherwise day, month and year separated by "/", "-" or "." (mixed), a year of two digits
//     being 20YY and one of four the year itself ("1/2/24", "01.02.2024").
// Absent when the chosen shape does not give a real date; no other shape is tried then.
[[nodiscard]] std::optional<std::string> parse_import_date(std::string_view cell);

// The signed amount of a cell in centavos. "R$", blanks and no-break spaces anywhere are
// dropped; "(...)", a trailing "D" or "-" make it negative, a trailing "C" keeps the sign, one
// leading "-" reverses the sign. The decimal mark is the later of "," and "." when both occur,
// "," when alone, and "." alone only when it occurs once with one or two characters after it;
// other separators are dropped. Absent for anything else, for more than two decimals and for a
// magnitude beyond the 64-bit range.
[[nodiscard]] std::optional<std::int64_t> parse_import_amount(std::string_view cell);

// The signed amount of an OFX TRNAMT in centavos. Read as parse_import_amount, except that a
// "." or "," occurring once is always the decimal mark, whatever the number of digits after it
// ("-1500.0000" is -150000), and decimals beyond the second round the centavos half away from
// zero (115.8331 is 11583, 12.345 is 1235).
[[nodiscard]] std::optional<std::int64_t> parse_ofx_amount(std::string_view value);

// The OFX TRNAMT `value`, written in a foreign currency, in centavos of reais: read as
// parse_ofx_amount with all its decimals, times `rate` (reais per unit of that currency, as the
// CURRATE of the transaction's <CURRENCY> gives it), rounded half away from zero to the centavo
// once, on the exact product. Absent when either cannot be read, when the rate is not above
// zero, or when the result leaves the 64-bit range.
[[nodiscard]] std::optional<std::int64_t> convert_ofx_amount(std::string_view value, std::string_view rate);

// The text without its control characters (U+0000 to U+001F, U+007F to U+009F) other than white
// space, then with white space trimmed and every run of it made one blank, cut to its first 120
// characters.
[[nodiscard]] std::string clean_import_description(std::string_view cell);
// The same, telling through `cut` whether the text was longer than 120 characters and was cut.
[[nodiscard]] std::string clean_import_description(std::string_view cell, bool& cut);

// The first "N/M" or "N de M" (after normalize_text) with 2 ≤ M ≤ 48 and 1 ≤ N ≤ M, scanning
// the runs of digits from the left.
[[nodiscard]] std::optional<InstallmentMarker> parse_installment_marker(std::string_view description);

// What tells one card purchase from another by its description: the text lower-cased, without
// the range "(parcelas N a L de M)" an import adds, without its first installment marker (as
// parse_installment_marker finds it), and without any white space. "LOJA TV 02/10", "Loja  TV
// 03/10 (parcelas 3 a 10 de 10)" and "loja tv" are all "lojatv".
[[nodiscard]] std::string purchase_name(std::string_view description);

}  // namespace valmora::services::importer
