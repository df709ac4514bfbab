// The list of entries written straight to text: the very text of its JSON values as an answer
// writes them, whatever the texts hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/src/services/transactions/view_json.h"

namespace valmora::services::transactions {
namespace {

std::string dumped(const std::vector<TransactionView>& views) {
  return serialize_transactions(views).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TransactionView full_view(std::string description) {
  TransactionView v;
  v.id = "0193a1b2-0000-7000-8000-000000000001";
  v.type = TransactionType::Transfer;
  v.description = std::move(description);
  v.amount = std::numeric_limits<std::int64_t>::max();
  v.date = "2025-03-10";
  v.status = TransactionStatus::Pending;
  v.account_id = "a1";
  v.account_name = "Conta Corrente Itaú";
  v.destination_account_id = "a2";
  v.destination_account_name = "Poupança";
  v.category_id = "c1";
  v.category_name = "Alimentação";
  v.responsible_user_id = "u1";
  v.responsible_name = "Ana";
  v.notes = "linha 1\nlinha 2\t\"citação\" \\ fim";
  v.credit_card_id = "k1";
  v.credit_card_name = "Visa";
  v.installment_count = 12;
  v.investment_id = "i1";
  v.investment_name = "CDB";
  v.splits = {{"c1", "Mercado", 7000}, {"c2", "Farmácia \"24h\"", -3000}};
  v.tags = {{"t1", "férias"}, {"t2", ""}};
  v.reconciled = true;
  v.project_id = "p1";
  v.project_name = "Reforma";
  v.attachment_count = 3;
  v.shared = true;
  v.boleto_code = "23793381286000000001234567890123456789012345";
  v.created_by = "u1";
  v.created_by_name = "Ana";
  v.created_at = "2025-03-10T12:00:00.000Z";
  v.updated_by_name = "Bruno";
  v.updated_at = "2025-03-11T08:30:00.000Z";
  return v;
}

TEST(SerializedTransactionsText, IsTheTextOfTheValues) {
  EXPECT_EQ(serialized_transactions_text({}), "[]");

  TransactionView empty;  // every optional absent, no parts, no tags
  empty.amount = std::numeric_limits<std::int64_t>::min();

  // Texts the writer copies as they stand and texts it must escape or mend: accents and other
  // well-formed UTF-8, control characters, DEL, quotes and backslashes, and malformed bytes
  // (a lone continuation byte, a cut sequence, an overlong form, a surrogate, past U+10FFFF).
  const std::vector<std::string> descriptions = {
      "Padaria Central",
      "Açougue São João — 2/3 €",
      "emoji 😀 e 中文",
      std::string("nulo \0 aqui", 11),
      "\x01\x08\x0c\x1f fim",
      "apagar \x7f",
      "aspas \" e barra \\ e /",
      "solta \x80 continuação",
      "cortada \xc3",
      "cortada no fim \xe2\x82",
      "longa \xc0\xaf",
      "sobreposta \xe0\x80\xaf",
      "metade \xed\xa0\x80",
      "além \xf4\x90\x80\x80",
      "",
  };
  std::vector<TransactionView> views{empty};
  for (const auto& d : descriptions) views.push_back(full_view(d));
  for (const auto& d : descriptions) {
    TransactionView v = full_view("x");
    v.account_name = d;
    v.tags = {{"t", d}};
    v.splits = {{"c", d, 1}};
    views.push_back(v);
  }
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(serialized_transactions_text({views[i]}), dumped({views[i]})) << "vista " << i;
  }
  EXPECT_EQ(serialized_transactions_text(views), dumped(views));
}

}  // namespace
}  // namespace valmora::services::transactions
