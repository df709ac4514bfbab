#include "core/src/services/transactions/view_json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valmora::services::transactions {
namespace {

template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

// True when the serializer would write the text between its quotes as it stands: well-formed
// UTF-8 without control characters, quotes or backslashes.
bool written_as_is(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return false;
      ++i;
      continue;
    }
    std::size_t extra = 0;
    std::uint32_t cp = 0;
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1fU;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      cp = c & 0x0fU;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07U;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xc0U) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3fU);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || (cp >= 0xd800 && cp <= 0xdfff) ||
        cp > 0x10ffff) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

void put_text(std::string& out, std::string_view text) {
  if (written_as_is(text)) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void put_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    put_text(out, *text);
  } else {
    out += "null";
  }
}

void put_number(std::string& out, std::int64_t value) { out += std::to_string(value); }

void put_optional_number(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) {
    put_number(out, *value);
  } else {
    out += "null";
  }
}

void put_flag(std::string& out, bool value) { out += value ? "true" : "false"; }

// One view as serialize_transaction's object is written, keys in their sorted order.
void put_view(std::string& out, const TransactionView& v) {
  const auto key = [&](std::string_view name) {
    out += '"';
    out += name;
    out += "\":";
  };
  out += '{';
  key("accountId"), put_optional_text(out, v.account_id);
  out += ',', key("accountName"), put_optional_text(out, v.account_name);
  out += ',', key("amount"), put_number(out, v.amount);
  out += ',', key("attachmentCount"), put_number(out, v.attachment_count);
  out += ',', key("boletoCode"), put_optional_text(out, v.boleto_code);
  out += ',', key("categoryId"), put_optional_text(out, v.category_id);
  out += ',', key("categoryName"), put_optional_text(out, v.category_name);
  out += ',', key("createdAt"), put_text(out, v.created_at);
  out += ',', key("createdBy"), put_optional_text(out, v.created_by);
  out += ',', key("createdByName"), put_optional_text(out, v.created_by_name);
  out += ',', key("creditCardId"), put_optional_text(out, v.credit_card_id);
  out += ',', key("creditCardName"), put_optional_text(out, v.credit_card_name);
  out += ',', key("date"), put_text(out, v.date);
  out += ',', key("description"), put_text(out, v.description);
  out += ',', key("destinationAccountId"), put_optional_text(out, v.destination_account_id);
  out += ',', key("destinationAccountName"), put_optional_text(out, v.destination_account_name);
  out += ',', key("id"), put_text(out, v.id);
  out += ',', key("installmentCount"), put_optional_number(out, v.installment_count);
  out += ',', key("investmentId"), put_optional_text(out, v.investment_id);
  out += ',', key("investmentName"), put_optional_text(out, v.investment_name);
  out += ',', key("notes"), put_optional_text(out, v.notes);
  out += ',', key("projectId"), put_optional_text(out, v.project_id);
  out += ',', key("projectName"), put_optional_text(out, v.project_name);
  out += ',', key("reconciled"), put_flag(out, v.reconciled);
  out += ',', key("responsibleName"), put_optional_text(out, v.responsible_name);
  out += ',', key("responsibleUserId"), put_optional_text(out, v.responsible_user_id);
  out += ',', key("shared"), put_flag(out, v.shared);
  out += ',', key("splits");
  out += '[';
  for (std::size_t i = 0; i < v.splits.size(); ++i) {
    const auto& s = v.splits[i];
    if (i > 0) out += ',';
    out += '{', key("amount"), put_number(out, s.amount);
    out += ',', key("categoryId"), put_text(out, s.category_id);
    out += ',', key("categoryName"), put_text(out, s.category_name);
    out += '}';
  }
  out += ']';
  out += ',', key("status"), put_text(out, to_text(v.status));
  out += ',', key("tags");
  out += '[';
  for (std::size_t i = 0; i < v.tags.size(); ++i) {
    if (i > 0) out += ',';
    out += '{', key("id"), put_text(out, v.tags[i].id);
    out += ',', key("name"), put_text(out, v.tags[i].name);
    out += '}';
  }
  out += ']';
  out += ',', key("type"), put_text(out, to_text(v.type));
  out += ',', key("updatedAt"), put_text(out, v.updated_at);
  out += ',', key("updatedByName"), put_optional_text(out, v.updated_by_name);
  out += '}';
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

std::string serialized_transactions_text(const std::vector<TransactionView>& views) {
  std::string out;
  out.reserve(2 + views.size() * 1024);
  out += '[';
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i > 0) out += ',';
    put_view(out, views[i]);
  }
  out += ']';
  return out;
}

nlohmann::json serialize_transaction_summary(const TransactionSummary& s) {
  return {{"income", s.income}, {"expense", s.expense}, {"net", s.net}};
}

}  // namespace valmora::services::transactions
