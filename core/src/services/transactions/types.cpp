/*
 * Maps each transaction type, status and settle action to its lower-case text and back, using
 * three constant tables that are each read by a linear search. to_text falls back to a table's
 * first text when a value has no row. The *_from_text readers answer none for any text without a
 * row, and the parse_ readers turn that none into Expense or Confirmed. Adding an enumerator needs
 * a row here, with the declared array size kept equal to the number of rows.
 */
#include "core/src/services/transactions/types.h"

#include <array>
#include <utility>

namespace valmora::services::transactions {
namespace {

// Rows follow enumerator order, and the first row doubles as text_of's fallback: "income",
// "pending" and "confirm".
constexpr std::array<std::pair<TransactionType, std::string_view>, 6> kTypes{{
    {TransactionType::Income, "income"},
    {TransactionType::Expense, "expense"},
    {TransactionType::Transfer, "transfer"},
    {TransactionType::CardPayment, "card_payment"},
    {TransactionType::Investment, "investment"},
    {TransactionType::Redemption, "redemption"},
}};

constexpr std::array<std::pair<TransactionStatus, std::string_view>, 3> kStatuses{{
    {TransactionStatus::Pending, "pending"},
    {TransactionStatus::Confirmed, "confirmed"},
    {TransactionStatus::Cancelled, "cancelled"},
}};

constexpr std::array<std::pair<SettleAction, std::string_view>, 2> kActions{{
    {SettleAction::Confirm, "confirm"},
    {SettleAction::Cancel, "cancel"},
}};

// Every enumerator of the three enums has a row, so the fallback after the loop is reached only by
// a value cast from outside the enum's range.
template <class E, std::size_t N>
std::string_view text_of(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return table.front().second;
}

// Comparison is exact and case-sensitive: "Income" or " income" both read as none.
template <class E, std::size_t N>
std::optional<E> value_of(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view text) {
  for (const auto& [v, name] : table) {
    if (name == text) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_text(TransactionType type) { return text_of(kTypes, type); }
std::string_view to_text(TransactionStatus status) { return text_of(kStatuses, status); }
std::string_view to_text(SettleAction action) { return text_of(kActions, action); }

std::optional<TransactionType> transaction_type_from_text(std::string_view text) { return value_of(kTypes, text); }
std::optional<TransactionStatus> transaction_status_from_text(std::string_view text) {
  return value_of(kStatuses, text);
}
std::optional<SettleAction> settle_action_from_text(std::string_view text) { return value_of(kActions, text); }

TransactionType parse_transaction_type(std::string_view stored) {
  return transaction_type_from_text(stored).value_or(TransactionType::Expense);
}

TransactionStatus parse_transaction_status(std::string_view stored) {
  return transaction_status_from_text(stored).value_or(TransactionStatus::Confirmed);
}

}  // namespace valmora::services::transactions
