#pragma once
// Reading a pasted boleto: the bank boleto (44-digit barcode, 47-digit typeable line) and the
// collection document of utility bills and taxes (44-digit barcode starting with 8, 48-digit
// line). Pure functions: nothing here touches the database or the clock.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/src/dates/dates.h"

namespace valmora::services::boletos {

inline constexpr std::string_view kInvalidBoletoCode =
    "código do boleto inválido: confira os números (algum dígito pode ter sido trocado)";

enum class BoletoKind { Bank, Collection };
// "bank" or "collection".
[[nodiscard]] std::string_view to_text(BoletoKind kind);

// What a boleto says. `code` is always the typeable line, digits only (47 for a bank boleto, 48
// for a collection document), rebuilt when a barcode was pasted; it is what entries store.
struct BoletoReading {
  BoletoKind kind = BoletoKind::Bank;
  std::string code;
  std::string formatted;
  std::optional<std::int64_t> amount;     // centavos; none when absent or zero
  std::optional<std::string> due_date;    // "%Y-%m-%d"; bank boletos with a factor only
  std::optional<std::string> bank_code;   // bank boletos only
  std::optional<std::string> issuer;      // the bank's or the segment's name
  std::optional<std::string> duplicate_of;  // filled by the callers that look entries up

  bool operator==(const BoletoReading&) const = default;
};

// Check digits over digit values 0..9, taken right to left.
// Modulo 10 with weights 2, 1, 2, ...: 0 when the sum is a multiple of 10, else 10 − sum mod 10.
[[nodiscard]] int mod10_check_digit(std::span<const int> digits);
// Modulo 11 of collection documents, weights 2..9 repeating: 0 for remainders 0 and 1, else 11 − r.
[[nodiscard]] int mod11_check_digit(std::span<const int> digits);
// Modulo 11 of the bank general digit: remainders 0, 1 and 10 give 1, else 11 − r.
[[nodiscard]] int bank_general_check_digit(std::span<const int> digits);

// The display form: "{5}.{5} {5}.{6} {5}.{6} {1} {14}" for 47 digits, four "{11}-{1}" blocks
// joined by blanks for 48 digits; any other text comes back unchanged.
[[nodiscard]] std::string format_boleto_line(std::string_view line);

// The reading of a bank boleto from its checked 47-digit line and 44-digit barcode. The due date
// is the factor's candidate (1997-10-07 + factor + 9000·k days, k = 0..3) nearest to `today`, the
// earlier one on a tie.
[[nodiscard]] BoletoReading read_bank_boleto(std::string_view line, std::string_view barcode, dates::Date today);

// The reading of a collection document from its 48-digit line and 44-digit barcode. Throws
// AppError{InvalidInput} kInvalidBoletoCode when the general check digit does not match.
[[nodiscard]] BoletoReading read_collection_boleto(std::string_view line, std::string_view barcode);

// Reads a pasted line or barcode: only the ASCII digits count, anything else is skipped. Throws
// AppError{InvalidInput}: "cole a linha digitável do boleto" with no digit; "a linha digitável
// tem 47 dígitos (48 em contas de consumo); veio com {n}" for any count but 44, 47 and 48 (and
// for 48 digits not starting with 8); kInvalidBoletoCode when a field, block or general check
// digit does not match. `today` only chooses the due date. `duplicate_of` stays empty.
[[nodiscard]] BoletoReading parse_boleto(std::string_view text, dates::Date today);

}  // namespace valmora::services::boletos
