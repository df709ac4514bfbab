/*
 * Turns transaction views, their split parts, tags and the period summary into JSON by two routes
 * that give the same keys. serialize_transaction builds an nlohmann::json object key by key.
 * serialized_transactions_text writes a whole list straight into one string through put_view and
 * the Keys helper, without building json values. Both name every key in sorted order, so a new
 * view field must go into both, at the same sorted place, for their outputs to stay alike.
 */
#include "core/src/services/transactions/view_json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/text/json_text.h"

namespace valmora::services::transactions {
namespace {

// An absent value becomes JSON null; a present one is converted by nlohmann's own rules.
template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

// Quoting and escaping are left entirely to text::append_json_string.
void put_text(std::string& out, std::string_view text) { text::append_json_string(out, text); }

void put_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    put_text(out, *text);
  } else {
    out += "null";
  }
}

// Amounts are written as bare decimal integers, with no quotes and no decimal point.
void put_number(std::string& out, std::int64_t value) { out += std::to_string(value); }

void put_optional_number(std::string& out, const std::optional<std::int64_t>& value) {
  if (value) {
    put_number(out, *value);
  } else {
    out += "null";
  }
}

void put_flag(std::string& out, bool value) { out += value ? "true" : "false"; }

// Writes an object's keys in the order given, each after the comma that separates it from the
// one before; answers the text so that its value follows.
class Keys {
 public:
  // The brace opens on construction and closes on destruction, so each object ends when its Keys
  // leaves scope; the Keys of a split or tag closes before the loop writes the next comma.
  explicit Keys(std::string& out) : out_(out) { out_ += '{'; }
  ~Keys() { out_ += '}'; }
  // Copying is forbidden because a copy would write a second closing brace into the same text.
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;

  // Returns the output so the caller appends the key's value right after the colon; naming a key
  // without then writing a value leaves invalid JSON.
  std::string& operator()(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// One view as serialize_transaction's object is written, keys in their sorted order.
void put_view(std::string& out, const TransactionView& v) {
  // Key order here matches serialize_transaction exactly, and nested objects also list their keys
  // sorted, as the json object would.
  Keys key(out);
  put_optional_text(key("accountId"), v.account_id);
  put_optional_text(key("accountName"), v.account_name);
  put_number(key("amount"), v.amount);
  put_number(key("attachmentCount"), v.attachment_count);
  put_optional_text(key("boletoCode"), v.boleto_code);
  put_optional_text(key("categoryId"), v.category_id);
  put_optional_text(key("categoryName"), v.category_name);
  put_text(key("createdAt"), v.created_at);
  put_optional_text(key("createdBy"), v.created_by);
  put_optional_text(key("createdByName"), v.created_by_name);
  put_optional_text(key("creditCardId"), v.credit_card_id);
  put_optional_text(key("creditCardName"), v.credit_card_name);
  put_text(key("date"), v.date);
  put_text(key("description"), v.description);
  put_optional_text(key("destinationAccountId"), v.destination_account_id);
  put_optional_text(key("destinationAccountName"), v.destination_account_name);
  put_text(key("id"), v.id);
  put_optional_number(key("installmentCount"), v.installment_count);
  put_optional_text(key("investmentId"), v.investment_id);
  put_optional_text(key("investmentName"), v.investment_name);
  put_optional_text(key("notes"), v.notes);
  put_optional_text(key("projectId"), v.project_id);
  put_optional_text(key("projectName"), v.project_name);
  put_flag(key("reconciled"), v.reconciled);
  put_optional_text(key("responsibleName"), v.responsible_name);
  put_optional_text(key("responsibleUserId"), v.responsible_user_id);
  put_flag(key("shared"), v.shared);
  // The bracket goes right after the key's colon; commas between parts are written here because
  // Keys separates only keys within one object.
  key("splits") += '[';
  for (std::size_t i = 0; i < v.splits.size(); ++i) {
    if (i > 0) out += ',';
    Keys part(out);
    put_number(part("amount"), v.splits[i].amount);
    put_text(part("categoryId"), v.splits[i].category_id);
    put_text(part("categoryName"), v.splits[i].category_name);
  }
  out += ']';
  put_text(key("status"), to_text(v.status));
  key("tags") += '[';
  for (std::size_t i = 0; i < v.tags.size(); ++i) {
    if (i > 0) out += ',';
    Keys tag(out);
    put_text(tag("id"), v.tags[i].id);
    put_text(tag("name"), v.tags[i].name);
  }
  out += ']';
  put_text(key("type"), to_text(v.type));
  put_text(key("updatedAt"), v.updated_at);
  put_optional_text(key("updatedByName"), v.updated_by_name);
}

}  // namespace

// nlohmann keeps object keys sorted, so each part comes out as amount, categoryId, categoryName,
// the same order put_view writes.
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
  // The hint at end() is correct only while keys arrive in ascending order. The value parameter is
  // moved in, so nested arrays are not copied a second time.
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
  // Status and type are written with the same lower-case texts that the database columns store.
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
  // Reserves two bytes for the brackets plus 1024 per view: 50 views reserve 51202 bytes, and a
  // longer text only makes the string grow.
  out.reserve(2 + views.size() * 1024);
  out += '[';
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i > 0) out += ',';
    put_view(out, views[i]);
  }
  out += ']';
  return out;
}

// net is written as stored in the summary and is not recomputed from income and expense here.
nlohmann::json serialize_transaction_summary(const TransactionSummary& s) {
  return {{"income", s.income}, {"expense", s.expense}, {"net", s.net}};
}

}  // namespace valmora::services::transactions
