#pragma once
// The JSON form of the ledger's records, shared by every command that answers an entry (the
// ledger's own, the boleto entry, a project's entries, a card's detail). Objects keep their keys
// sorted, as every domain answer does.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/src/services/transactions/types.h"

namespace valmora::services::transactions {

// One view as the object of its 33 keys; `splits` and `tags` as arrays of objects.
nlohmann::json serialize_transaction(const TransactionView& view);
// A list of views as an array, in list order.
nlohmann::json serialize_transactions(const std::vector<TransactionView>& views);
// serialize_transactions(views) as the answer writes it (keys sorted, no blanks, invalid UTF-8
// replaced by U+FFFD), written straight to text: a long list is never built as JSON values.
std::string serialized_transactions_text(const std::vector<TransactionView>& views);
// The parts as [{categoryId, categoryName, amount}] and the tags as [{id, name}], in order.
nlohmann::json serialize_transaction_splits(const std::vector<TransactionSplitView>& splits);
nlohmann::json serialize_transaction_tags(const std::vector<TagRef>& tags);
// {income, expense, net}.
nlohmann::json serialize_transaction_summary(const TransactionSummary& summary);

}  // namespace valmora::services::transactions
