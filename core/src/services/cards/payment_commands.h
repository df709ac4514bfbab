#pragma once
// The work behind paying an invoice and taking a payment back. Each runs in one database
// transaction, ends with the card's synchronisation and answers the card's detail read after the
// commit.
#include <string_view>

#include "core/src/db/db.h"
#include "core/src/services/cards/payments.h"
#include "core/src/services/cards/summaries.h"

namespace valmora::services::cards {

// apply_invoice_payment for the family's invoice, then the synchronisation of its card.
CardDetail pay_invoice(db::Db& db, std::string_view invoice_id, const PaymentInput& input, std::string_view today);

// Reverses the invoice's payment, whoever made it: the carry-overs out of it and their charges
// are cancelled, the payment entry is cancelled (kept), the invoice's installments and incoming
// carry-overs are pending again. "esta fatura não está paga"; refused while an invoice that
// received its remainder is paid ("o restante desta fatura foi para a fatura de MM/YYYY, que já
// está paga; desfaça primeiro o pagamento dela").
CardDetail undo_invoice_payment(db::Db& db, std::string_view invoice_id, std::string_view today);

}  // namespace valmora::services::cards
