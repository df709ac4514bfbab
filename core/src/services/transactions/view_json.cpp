#include "core/src/services/transactions/view_json.h"

#include <optional>
#include <string>

namespace valmora::services::transactions {
namespace {

template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

}  // namespace

nlohmann::json serialize_transaction_splits(const std::vector<TransactionSplitView>& splits) {
  nlohmann::json out = nlohmann::json::array();
  out.get_ref<nlohmann::json::array_t&>().reserve(splits.size());
  for (const auto& s : splits) {
    out.push_back({{"categoryId", s.category_id}, {"categoryName", s.category_name}, {"amount", s.amount}});
  }
  return out;
}

nlohmann::json serialize_transaction_tags(const std::vector<TagRef>& tags) {
  nlohmann::json out = nlohmann::json::array();
  out.get_ref<nlohmann::json::array_t&>().reserve(tags.size());
  for (const auto& t : tags) out.push_back({{"id", t.id}, {"name", t.name}});
  return out;
}

nlohmann::json serialize_transaction(const TransactionView& v) {
  nlohmann::json o = nlohmann::json::object();
  o["id"] = v.id;
  o["type"] = to_text(v.type);
  o["description"] = v.description;
  o["amount"] = v.amount;
  o["date"] = v.date;
  o["status"] = to_text(v.status);
  o["accountId"] = or_null(v.account_id);
  o["accountName"] = or_null(v.account_name);
  o["destinationAccountId"] = or_null(v.destination_account_id);
  o["destinationAccountName"] = or_null(v.destination_account_name);
  o["categoryId"] = or_null(v.category_id);
  o["categoryName"] = or_null(v.category_name);
  o["responsibleUserId"] = or_null(v.responsible_user_id);
  o["responsibleName"] = or_null(v.responsible_name);
  o["notes"] = or_null(v.notes);
  o["creditCardId"] = or_null(v.credit_card_id);
  o["creditCardName"] = or_null(v.credit_card_name);
  o["installmentCount"] = or_null(v.installment_count);
  o["investmentId"] = or_null(v.investment_id);
  o["investmentName"] = or_null(v.investment_name);
  o["splits"] = serialize_transaction_splits(v.splits);
  o["tags"] = serialize_transaction_tags(v.tags);
  o["reconciled"] = v.reconciled;
  o["projectId"] = or_null(v.project_id);
  o["projectName"] = or_null(v.project_name);
  o["attachmentCount"] = v.attachment_count;
  o["shared"] = v.shared;
  o["boletoCode"] = or_null(v.boleto_code);
  o["createdBy"] = or_null(v.created_by);
  o["createdByName"] = or_null(v.created_by_name);
  o["createdAt"] = v.created_at;
  o["updatedByName"] = or_null(v.updated_by_name);
  o["updatedAt"] = v.updated_at;
  return o;
}

nlohmann::json serialize_transactions(const std::vector<TransactionView>& views) {
  nlohmann::json out = nlohmann::json::array();
  out.get_ref<nlohmann::json::array_t&>().reserve(views.size());
  for (const auto& v : views) out.push_back(serialize_transaction(v));
  return out;
}

nlohmann::json serialize_transaction_summary(const TransactionSummary& s) {
  return {{"income", s.income}, {"expense", s.expense}, {"net", s.net}};
}

}  // namespace valmora::services::transactions
