/*
 * Connects boleto parsing to the family's ledger. Reading a boleto adds a lookup for an earlier
 * entry carrying the same typeable line, and creating one records a pending expense that stores
 * that line. Both paths go through read_checked, which validates today's date before parsing the
 * code. Both scope the duplicate lookup to current_family_id.
 */
#include "core/src/services/boletos/entries.h"

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/transactions/queries.h"
#include "core/src/services/transactions/writing.h"

namespace valmora::services::boletos {
namespace {

namespace tx = transactions;

// Cancelled entries do not count as duplicates. The answer is the description with the date as
// dd/mm/yyyy, so 2025-03-10 shows as "(10/03/2025)".
constexpr auto kFindDuplicate = R"sql(
SELECT description || ' (' || strftime('%d/%m/%Y', date) || ')' FROM transactions
WHERE family_id = ?1 AND boleto_code = ?2 AND status <> 'cancelled' LIMIT 1
)sql";

constexpr auto kSetBoletoCode = R"sql(UPDATE transactions SET boleto_code = ?1 WHERE id = ?2 AND family_id = ?3)sql";

// The date is parsed first, so a bad today is reported even when the code is also invalid.
BoletoReading read_checked(std::string_view code, std::string_view today) {
  const dates::Date day = dates::parse_date_field_value(today, "a data de hoje");
  return parse_boleto(code, day);
}

}  // namespace

std::optional<std::string> find_boleto_duplicate(db::Db& db, std::string_view family_id, std::string_view line) {
  return db.query_one(kFindDuplicate, [](const db::Row& row) { return row.text(0); }, family_id, line);
}

BoletoReading read_boleto(db::Db& db, std::string_view code, std::string_view today) {
  BoletoReading reading = read_checked(code, today);
  const std::string family = current_family_id(db);
  reading.duplicate_of = find_boleto_duplicate(db, family, reading.code);
  return reading;
}

tx::TransactionView create_boleto(db::Db& db, const BoletoInput& in, std::string_view today) {
  // Parsing runs before the transaction opens, so a bad code or date fails without touching the
  // database.
  const BoletoReading reading = read_checked(in.code, today);
  std::string id;
  {
    db::Transaction transaction(db);
    const std::string family = current_family_id(db);
    // The duplicate lookup sits inside the transaction, so it and the insert see the same state.
    if (!in.allow_duplicate) {
      if (const auto earlier = find_boleto_duplicate(db, family, reading.code)) {
        throw invalid_input(fmt::format("este boleto já foi lançado: {}", *earlier));
      }
    }
    tx::TransactionInput entry;
    entry.type = tx::TransactionType::Expense;
    entry.description = in.description;
    entry.amount = in.amount;
    entry.date = in.due_date;
    entry.account_id = in.account_id;
    entry.category_id = in.category_id;
    entry.responsible_user_id = in.responsible_user_id;
    entry.status = tx::TransactionStatus::Pending;
    id = tx::insert_transaction(db, family, entry);
    // boleto_code is set by a second statement inside the same transaction, so both writes commit
    // or neither does. It stores the rebuilt digits-only line, not the pasted text.
    db.exec(kSetBoletoCode, reading.code, id, family);
    transaction.commit();
  }
  // The view is read after the inner scope closes, so it reflects the committed row.
  return tx::load_transaction(db, id);
}

}  // namespace valmora::services::boletos
