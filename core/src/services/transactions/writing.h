#pragma once
// Writing entries: `insert_transaction`, the one way every subsystem books an ordinary entry,
// the replacement of an entry's split parts and tags, and the create and update behind the two
// ledger commands.
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::transactions {

// Validates `in` as a new entry (an archived account or category is always refused), writes it
// with its parts and tags and answers the new id. Opens no database transaction: the caller
// holds one, so that the entry and whatever the caller writes next stand or fall together.
// Throws the validation's AppError; a database failure passes through.
std::string insert_transaction(db::Db& db, std::string_view family_id, const TransactionInput& in);

// Replace what an entry has: the parts get new ids and positions 1..n in order; an empty list
// leaves the entry without parts (tags).
void replace_transaction_splits(db::Db& db, std::string_view transaction_id, const std::vector<ValidatedSplit>& parts);
void replace_transaction_tags(db::Db& db, std::string_view transaction_id, const std::vector<std::string>& tag_ids);

// The create_transaction command's work: one database transaction around insert_transaction,
// then the new entry's view (read after the commit; a failure there leaves the entry written).
TransactionView create_transaction(db::Db& db, const TransactionInput& in);

// The update_transaction command's work, in one database transaction: refuses invoice payments
// ("pagamento de fatura é feito pela tela do cartão"), investments and redemptions ("aplicação e
// resgate são feitos pela tela de Investimentos"), card purchases ("compra no cartão é editada
// pela tela do cartão") and cancelled entries ("lançamento cancelado não pode ser editado");
// validates the input against the stored entry; replaces the fields, parts and tags. Links the
// input does not name (recurring rule, project, boleto, reconciliation, receipts, shares) stay.
// An entry of a recurring rule that leaves its own rule date keeps that date in recurring_date,
// so the occurrence stays realised and is not generated a second time.
TransactionView update_transaction(db::Db& db, std::string_view id, const TransactionInput& in);

}  // namespace valmora::services::transactions
