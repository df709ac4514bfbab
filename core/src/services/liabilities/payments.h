#pragma once
// Payments on a liability and its settlement. A payment lowers the balance, counts one
// installment, may take the money out of an account as a confirmed expense, and leaves a
// "payment" entry in the change history, the only record of it; settling zeroes and archives.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/liabilities/list.h"

namespace valmora::services::liabilities {

// A payment as the interface sends it.
struct LiabilityPaymentInput {
  std::int64_t amount = 0;  // how much the balance goes down
  std::string date;
  std::optional<std::string> account_id;    // blank: no account entry
  std::optional<std::string> category_id;   // required with an account
  std::optional<std::int64_t> paid_amount;  // what left the account; absent: `amount`
};

// One recorded payment.
struct LiabilityPaymentView {
  std::string date;
  std::int64_t amount = 0;
  std::int64_t installment = 0;
  std::int64_t balance_after = 0;
  std::string recorded_at;
  std::optional<std::string> account_name;  // absent without an account or when it is gone
  std::optional<std::int64_t> paid_amount;
};

// Records one payment in one transaction (liability, account entry, history entry) and answers
// the list for `today`. Input errors come before the transaction; each refusal is an
// AppError{InvalidInput} with its message, or NotFound "dívida não encontrada".
LiabilityList register_liability_payment(db::Db& db, std::string_view id, const LiabilityPaymentInput& in,
                                         std::string_view today);

// The payments of the liability `id`, newest first. Throws NotFound "dívida não encontrada".
[[nodiscard]] std::vector<LiabilityPaymentView> liability_payment_history(db::Db& db, std::string_view id);

// Balance 0, archived, one "settle" history entry with the previous balance; checks nothing else
// (settling twice writes two entries).
LiabilityList settle_liability(db::Db& db, std::string_view id, std::string_view today);

}  // namespace valmora::services::liabilities
