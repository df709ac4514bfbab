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
  // The object keeps its keys sorted; giving them in that order lets each one go in at the end
  // without a search (a key out of order would still land in its place).
  nlohmann::json o = nlohmann::json::object();
  auto& fields = o.get_ref<nlohmann::json::object_t&>();
  const auto put = [&](const char* key, nlohmann::json value) { fields.emplace_hint(fields.end(), key, std::move(value)); };
  put("accountId", or_null(v.account_id));
  put("accountName", or_null(v.account_name));
  put("amount", v.amount);
  put("attachmentCount", v.attachment_count);
  put("boletoCode", or_null(v.boleto_code));
  put("categoryId", or_null(v.category_id));
  put("categoryName", or_null(v.category_name));
  put("createdAt", v.created_at);
  put("createdBy", or_null(v.created_by));
  put("createdByName", or_null(v.created_by_name));
  put("creditCardId", or_null(v.credit_card_id));
  put("creditCardName", or_null(v.credit_card_name));
  put("date", v.date);
  put("description", v.description);
  put("destinationAccountId", or_null(v.destination_account_id));
  put("destinationAccountName", or_null(v.destination_account_name));
  put("id", v.id);
  put("installmentCount", or_null(v.installment_count));
  put("investmentId", or_null(v.investment_id));
  put("investmentName", or_null(v.investment_name));
  put("notes", or_null(v.notes));
  put("projectId", or_null(v.project_id));
  put("projectName", or_null(v.project_name));
  put("reconciled", v.reconciled);
  put("responsibleName", or_null(v.responsible_name));
  put("responsibleUserId", or_null(v.responsible_user_id));
  put("shared", v.shared);
  put("splits", serialize_transaction_splits(v.splits));
  put("status", to_text(v.status));
  put("tags", serialize_transaction_tags(v.tags));
  put("type", to_text(v.type));
  put("updatedAt", v.updated_at);
  put("updatedByName", or_null(v.updated_by_name));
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
