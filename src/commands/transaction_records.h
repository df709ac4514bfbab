#pragma once
// How the ledger's entry types, states and the entry filter read and write as JSON: shared by the
// entry list and the export of entries.
#include "core/src/services/transactions/types.h"
#include "src/commands/record.h"

namespace valmora::commands {

namespace tx = services::transactions;

template <>
struct EnumText<tx::TransactionType> {
  using E = tx::TransactionType;
  static constexpr EnumName<E> kNames[] = {{E::Income, "income"},           {E::Expense, "expense"},
                                           {E::Transfer, "transfer"},       {E::CardPayment, "card_payment"},
                                           {E::Investment, "investment"},   {E::Redemption, "redemption"}};
};

template <>
struct EnumText<tx::TransactionStatus> {
  using E = tx::TransactionStatus;
  static constexpr EnumName<E> kNames[] = {
      {E::Pending, "pending"}, {E::Confirmed, "confirmed"}, {E::Cancelled, "cancelled"}};
};

// The entry filter: `from` and `to` required; the optional texts, amounts and type take null as
// absent; the flags and `categoryIds` keep their defaults when absent and refuse null.
template <>
struct Describe<tx::TransactionFilter> {
  using T = tx::TransactionFilter;
  static constexpr auto describe() {
    return record("TransactionFilter", field("from", &T::from), field("to", &T::to),
                  field("accountId", &T::account_id), field("categoryId", &T::category_id), field("type", &T::type),
                  field("responsibleUserId", &T::responsible_user_id), field("search", &T::search),
                  field_or_default("includeCancelled", &T::include_cancelled),
                  field("creditCardId", &T::credit_card_id), field("tagId", &T::tag_id),
                  field_or_default("unreconciled", &T::unreconciled),
                  field_or_default("categoryIds", &T::category_ids), field("amountMin", &T::amount_min),
                  field("amountMax", &T::amount_max), field("projectId", &T::project_id),
                  field_or_default("withAttachment", &T::with_attachment), field_or_default("shared", &T::shared),
                  field_or_default("uncategorized", &T::uncategorized),
                  field_or_default("withBoleto", &T::with_boleto), field("createdBy", &T::created_by));
  }
};

}  // namespace valmora::commands
