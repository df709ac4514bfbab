/*
 * Exercises anticipation against one twelve-installment purchase built through the real purchase
 * command. It covers moving future installments into the open invoice and back, the refusals with
 * their exact messages, and the discount booked as an anticipation credit and removed by the undo.
 * It also covers the undo being refused when the former invoice was paid since. Most refusals
 * compare the fixture's snapshot before and after the call, so a refusal must leave every card and
 * ledger row untouched, not only answer the right message.
 */
#include "core/src/services/cards/anticipation.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"
#include "core/src/services/cards/prepayments.h"
#include "core/src/services/cards/purchase_commands.h"
#include "core/src/services/cards/refunds.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

// Twelve installments of 100,00 from January 2024; today (2024-04-05) falls in April's invoice,
// which holds installment 4.
class Anticipation : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    bank = account("Banco", 0, "2024-01-01");
    card = make_card("Roxo", 10, 20, 10000000, bank);
    // Turns off the business-day flag straight in the table so due dates stay on day 20 of each
    // month, as the expected strings below read them.
    db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
    PurchaseInput in;
    in.credit_card_id = card;
    in.description = "Sofá";
    in.amount = 120000;
    in.date = "2024-01-05";
    in.installments = 12;
    in.category_id = category("Casa", "expense");
    // The purchase id keys every installment query below; the command's today is the day after the
    // purchase.
    sofa = create_card_purchase(db, in, "2024-01-06").transaction_id;
  }

  AnticipateInput numbers(std::vector<std::uint32_t> n, std::optional<std::int64_t> discount = std::nullopt) {
    return AnticipateInput{std::move(n), discount};
  }

  // One installment as "invoice month, due date, amount, status, former invoice month, former due
  // date". Each former field that was never set reads '-', and the result is an empty text when
  // the purchase has no such number.
  std::string where(int number) {
    return db
        .query_one(
            "SELECT v.reference_month || ' ' || i.due_date || ' ' || i.amount || ' ' || i.status || ' ' || "
            "coalesce(o.reference_month, '-') || ' ' || coalesce(i.original_due_date, '-') FROM installments i "
            "JOIN invoices v ON v.id = i.invoice_id LEFT JOIN invoices o ON o.id = i.original_invoice_id "
            "WHERE i.transaction_id = ?1 AND i.installment_number = ?2",
            [](const db::Row& r) { return r.text(0); }, sofa, number)
        .value_or("");
  }

  std::string bank, card, sofa;
};

TEST_F(Anticipation, MovesFutureInstallmentsAndPutsThemBack) {
  const std::string before = snapshot();
  anticipate_installments(db, sofa, numbers({12, 11}), "2024-04-05");
  EXPECT_EQ(where(12), "2024-04 2024-04-20 10000 pending 2024-12 2024-12-20");
  EXPECT_EQ(where(11), "2024-04 2024-04-20 10000 pending 2024-11 2024-11-20");
  // Index 3 is April, after January, February and March; it now holds installments 4, 11 and 12,
  // so 3 × 10000 = 30000.
  EXPECT_EQ(load_card_invoices(db, card, "2024-04-05")[3].total, 30000);

  undo_anticipation(db, sofa, "2024-04-05");
  EXPECT_EQ(where(12), "2024-12 2024-12-20 10000 pending - -");
  EXPECT_EQ(where(11), "2024-11 2024-11-20 10000 pending - -");
  // A second undo finds no pending installment that came from another invoice and is refused.
  EXPECT_EQ(message_of([&] { (void)undo_anticipation(db, sofa, "2024-04-05"); }),
            "não há parcelas antecipadas em aberto nesta compra");
  (void)before;
}

TEST_F(Anticipation, Refusals) {
  const std::string before = snapshot();
  struct Case {
    std::vector<std::uint32_t> numbers;
    std::optional<std::int64_t> discount;
    std::string_view message;
  };
  // Cases in order: an empty choice; installment 12 twice, where the repeat is refused as not
  // future; installment 4, already in the receiving April invoice; installment 2, in a past one; a
  // number beyond the twelve; and a discount of 20000, equal to the anticipated 2 × 10000, which
  // must stay strictly below.
  const Case cases[] = {
      {{}, {}, "escolha ao menos uma parcela para antecipar"},
      {{12, 12}, {}, "a parcela 12 não é futura: só parcelas de faturas depois de 04/2024 podem ser antecipadas"},
      {{4}, {}, "a parcela 4 não é futura: só parcelas de faturas depois de 04/2024 podem ser antecipadas"},
      {{2}, {}, "a parcela 2 não é futura: só parcelas de faturas depois de 04/2024 podem ser antecipadas"},
      {{13}, {}, "a compra não tem a parcela 13"},
      {{12, 11}, 20000, "o desconto precisa ser menor que o valor antecipado (R$ 200,00)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { (void)anticipate_installments(db, sofa, numbers(c.numbers, c.discount), "2024-04-05"); }),
              c.message);
  }
  // Every refusal above, the doubled 12 included, left the database as it was.
  EXPECT_EQ(snapshot(), before);
  // With no numbers, the empty choice is reported before the purchase is looked up, so an unknown
  // id still answers it; with a number, the lookup fails instead.
  EXPECT_EQ(message_of([&] { (void)anticipate_installments(db, "nada", numbers({}), "2024-04-05"); }),
            "escolha ao menos uma parcela para antecipar");
  EXPECT_EQ(message_of([&] { (void)anticipate_installments(db, "nada", numbers({5}), "2024-04-05"); }),
            "compra no cartão não encontrada");
}

TEST_F(Anticipation, DiscountAndItsUndo) {
  const std::string installments_before = db.query_one(
      "SELECT group_concat(id || amount || status || invoice_id || due_date) FROM installments",
      [](const db::Row& r) { return r.text(0); }).value_or("");
  // A discount of 15000 over installments 12 and 11 is expected to cancel all 10000 of 12 and take
  // 5000 off 11. That lowers the purchase from 120000 to 105000 and leaves one anticipation credit
  // of 15000, dated today, with nothing left to spend (credit_amount 0).
  anticipate_installments(db, sofa, numbers({12, 11}, 15000), "2024-04-05");
  EXPECT_EQ(where(12), "2024-04 2024-04-20 10000 cancelled 2024-12 2024-12-20");
  EXPECT_EQ(where(11), "2024-04 2024-04-20 5000 pending 2024-11 2024-11-20");
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE id = '" + sofa + "'"), 105000);
  const auto credits = list_card_credits(db, card);
  ASSERT_EQ(credits.size(), 1u);
  EXPECT_EQ(credits[0].description, "Desconto da antecipação (2 parcelas)");
  EXPECT_EQ(credits[0].amount, 15000);
  EXPECT_EQ(credits[0].credit_amount, 0);
  EXPECT_TRUE(credits[0].anticipation);
  EXPECT_EQ(credits[0].date, "2024-04-05");

  // A discount of 0 or below is ignored.
  anticipate_installments(db, sofa, numbers({10}, 0), "2024-04-05");
  EXPECT_EQ(list_card_credits(db, card).size(), 1u);

  // The undo also brings back installment 10, moved without a discount. It must restore the
  // purchase amount and every installment's amount, status, invoice and due date, and remove the
  // credit.
  undo_anticipation(db, sofa, "2024-04-05");
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE id = '" + sofa + "'"), 120000);
  EXPECT_EQ(db.query_one("SELECT group_concat(id || amount || status || invoice_id || due_date) FROM installments",
                         [](const db::Row& r) { return r.text(0); }).value_or(""),
            installments_before);
  EXPECT_TRUE(list_card_credits(db, card).empty());
}

TEST_F(Anticipation, UndoRefusedWhenTheFormerInvoiceWasPaidSince) {
  // Installment 5 leaves May for April with a discount of 1000, then May is paid, which blocks
  // putting 5 back.
  anticipate_installments(db, sofa, numbers({5}, 1000), "2024-04-05");
  const std::string may = db.query_one("SELECT id FROM invoices WHERE reference_month = '2024-05'",
                                       [](const db::Row& r) { return r.text(0); }).value_or("");
  pay(card, may, bank, 1, "2024-05-12");
  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)undo_anticipation(db, sofa, "2024-05-12"); }),
            "a parcela 5 voltaria para a fatura de 05/2024, que já está paga; desfaça primeiro o pagamento dela");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(list_card_credits(db, card).size(), 1u);  // the discount was not touched
}

}  // namespace
}  // namespace valmora::services::cards
