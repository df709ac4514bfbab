#pragma once
// Boletos against the family's entries: the reading with its duplicate lookup, and the pending
// expense recorded from a boleto, which keeps the boleto's typeable line in `boleto_code`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/db/db.h"
#include "core/src/services/boletos/reading.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::boletos {

// A boleto the user confirmed, to be recorded as a pending expense on `due_date`.
struct BoletoInput {
  std::string code;  // the pasted line or barcode, separators allowed
  std::string description;
  std::int64_t amount = 0;
  std::string due_date;
  std::string account_id;
  std::string category_id;
  std::optional<std::string> responsible_user_id;
  bool allow_duplicate = false;
};

// "{description} (dd/mm/yyyy)" of an entry of the family, not cancelled, that carries `line`;
// nothing when there is none. Reads only.
[[nodiscard]] std::optional<std::string> find_boleto_duplicate(db::Db& db, std::string_view family_id,
                                                               std::string_view line);

// The read_boleto command's work: checks `today` ("a data de hoje é inválida"), reads `code`
// (parse_boleto's refusals), then finds the current family and fills `duplicate_of`. Writes nothing.
[[nodiscard]] BoletoReading read_boleto(db::Db& db, std::string_view code, std::string_view today);

// The create_boleto command's work: the checks of read_boleto, then in one database transaction
// the duplicate refusal ("este boleto já foi lançado: {description} (dd/mm/yyyy)", skipped with
// `allow_duplicate`), the pending expense through insert_transaction (its refusals unchanged) and
// the rebuilt line in `boleto_code`. Answers the new entry as the ledger shows it, read after the
// commit. On any refusal nothing is written.
[[nodiscard]] transactions::TransactionView create_boleto(db::Db& db, const BoletoInput& in, std::string_view today);

}  // namespace valmora::services::boletos
