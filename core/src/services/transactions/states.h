#pragma once
// Moving entries between their states (cancel, reconcile, settle overdue planned entries) and
// the summary of a period. Entries of card invoices and investments are changed only through
// their own screens: these operations refuse them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::transactions {

// Cancels an entry of the current family and answers its view. Refuses investments and
// redemptions, invoice payments and card purchases with their messages; an entry already
// cancelled is answered as it is, without any write. NotFound "lançamento não encontrado".
TransactionView cancel_transaction(db::Db& db, std::string_view id);

// Marks an entry reconciled (keeping an existing stamp) or not, and answers its view;
// `updated_at` moves either way. A cancelled entry is refused ("lançamento cancelado não é
// conferido").
TransactionView set_transaction_reconciled(db::Db& db, std::string_view id, bool reconciled);

// Confirmed income and expense dated from `from` to `to` (both included) and their checked
// difference. The date range is checked first.
TransactionSummary transaction_summary(db::Db& db, std::string_view from, std::string_view to);

// Confirms or cancels the listed overdue planned entries, all or none, in one database
// transaction, and answers how many distinct entries changed. Refusals: no ids ("escolha ao
// menos um lançamento"), a bad today ("a data de hoje inválida"), an id that is not an overdue
// planned entry ("um dos lançamentos escolhidos não é mais um previsto vencido"), confirming an
// entry of an archived account ("{description} é da conta {name}, que está inativa").
std::int64_t settle_pending(db::Db& db, const std::vector<std::string>& ids, std::string_view today,
                            SettleAction action);

}  // namespace valmora::services::transactions
