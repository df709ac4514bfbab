// Planning an import straight on the services, for what a statement file cannot bring: rows the
// reader would never give.
#include "core/src/services/importer/planning.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::importer {
namespace {

class Planning : public testing::CardFixture {};

TEST_F(Planning, RefusedBookingLeavesNothingOfWhatItWroteBeforeTheRefusal) {
  const std::string card = make_card("Visa", 25, 10, 1000000);
  // The credit's invoice row is created before its overlong description is refused; the two
  // purchases are negated with it into purchases of a later invoice.
  StatementContents statement;
  statement.rows = {{"2024-01-10", std::string(130, 'X'), -500, 1},
                    {"2024-06-10", "PADARIA", 1000, 2},
                    {"2024-06-11", "FARMACIA", 2000, 3}};
  ImportTarget target;
  target.credit_card_id = card;
  target.expense_category_id = category("Outras", "expense");
  const auto plan = plan_import(db, statement, target, true);
  ASSERT_EQ(plan.rows.size(), 3u);
  EXPECT_EQ(plan.rows[0].status, ImportRowStatus::invalid);
  EXPECT_EQ(plan.rows[0].reason, "a descrição pode ter no máximo 120 caracteres");
  EXPECT_EQ(plan.new_count, 2u);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM invoices WHERE reference_month < '2024-03'"), 0);
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM card_credits"), 0);
}

TEST_F(Planning, BalanceLines) {
  for (const std::string_view text : {"SALDO ANTERIOR", "Saldo do dia", "S A L D O", "  saldo", "\tSALDO DIA",
                                      "sal do", "SÁLDO", "s\xC3\xA1ldo", "SALDO", "SALDO FINAL", "Saldo Atual",
                                      "SALDO INICIAL", "SALDO EM 31/05", "SALDO EM 31/05/2025", "S A L D O ANTERIOR",
                                      "Saldo disponível em conta", "SALDO DO DIA 1.234,56"}) {
    EXPECT_TRUE(is_balance_line(text)) << text;
  }
  for (const std::string_view text : {"", "   ", "PAGTO SALDO", "ÁSALDO", "\xC3\x81 saldo", "-SALDO", "SAL", "S",
                                      // Purchases whose names begin with those letters.
                                      "SAL DOCE CONFEITARIA", "SAL DO MAR RESTAURANTE", "SALDOS E RETALHOS LTDA",
                                      "Sal Doce Padaria e Confeitaria", "SALDO PIZZARIA", "SALDOCE"}) {
    EXPECT_FALSE(is_balance_line(text)) << text;
  }
}

TEST_F(Planning, PaymentLinesAndBillWords) {
  EXPECT_TRUE(is_card_payment_line("PAGAMENTO RECEBIDO"));
  EXPECT_TRUE(is_card_payment_line("Pgto. débito"));
  EXPECT_TRUE(is_card_payment_line("pag fatura"));
  EXPECT_FALSE(is_card_payment_line("ESTORNO LOJA"));

  const auto link =
      std::make_shared<const ImportCandidate::InvoiceLink>(ImportCandidate::InvoiceLink{"v1", "Roxo Nu", true});
  // An entry that stands for no statement line yet (empty line key).
  ImportCandidate bill{"t1", "Fatura Roxo Nu 03/2025", link, 1000, dates::Date{2025, 3, 10}, false, false, ""};
  EXPECT_TRUE(is_import_match(false, 1000, "PAGTO FATURA", bill));
  EXPECT_TRUE(is_import_match(false, 1000, "Pagamento CRÉDITO", bill));
  EXPECT_TRUE(is_import_match(false, 1000, "debito roxo", bill));  // a word of the card's name
  EXPECT_FALSE(is_import_match(false, 1000, "debito nu", bill));   // too short to count
  EXPECT_FALSE(is_import_match(false, 1000, "PIX", bill));
  EXPECT_FALSE(is_import_match(true, 1000, "fatura", bill));
  EXPECT_FALSE(is_import_match(false, 999, "fatura", bill));
  bill.taken = true;
  EXPECT_FALSE(is_import_match(false, 1000, "fatura", bill));
}

}  // namespace
}  // namespace valmora::services::importer
