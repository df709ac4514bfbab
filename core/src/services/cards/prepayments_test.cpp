/*
 * Exercises prepayments and their undo on a card whose May invoice holds one 50000 installment,
 * with business_days set to 0 so closing and due dates fall on the configured days. The tests
 * cover the surplus carried to the next invoice at closing, the refusals that leave no credit or
 * entry behind, the undo that waits for a paid invoice's payment to be undone first, and the order
 * and family filter of the credits list.
 */
#include "core/src/services/cards/prepayments.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"
#include "core/src/services/cards/payment_commands.h"
#include "core/src/services/cards/sync.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

class Prepayments : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    // The card's payment account; prepayments without an account_id draw from it.
    bank = account("Banco", 0, "2024-01-01");
    card = make_card("Roxo", 10, 20, 1000000, bank);
    db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
    // May closes on 2024-05-10, so dates up to that day fall in it and later ones fall in June.
    may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
    installment(purchase(card, 50000, "2024-04-15"), may, 1, 1, 50000, "2024-05-20");
  }

  // The account is always left absent here, so every prepayment built by this helper uses the
  // card's payment account.
  PrepaymentInput input(std::int64_t amount, std::string_view date, std::optional<std::string> invoice = {}) {
    return PrepaymentInput{std::move(invoice), std::nullopt, std::string(date), amount};
  }

  std::string bank, card, may;
};

TEST_F(Prepayments, OpenInvoiceTakesAnyAmountAndCarriesTheSurplus) {
  // No invoice is given, so the date 2024-05-05 picks May, which is still open until its closing
  // on 05-10 and therefore takes any amount.
  prepay_card_invoice(db, card, input(80000, "2024-05-05"), "2024-05-05");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'confirmed' AND "
                  "description = 'Adiantamento fatura Roxo 05/2024' AND amount = 80000 AND date = '2024-05-05'"),
            1);
  // 50000 owed minus 80000 prepaid gives -30000; the total is allowed to go negative.
  EXPECT_EQ(load_card_invoices(db, card, "2024-05-05")[0].total, -30000);
  EXPECT_EQ(load_card_invoices(db, card, "2024-05-05")[0].prepaid, 80000);
  // A prepayment only lowers the invoice; it never marks one as paid.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE payment_transaction_id IS NOT NULL"), 0);

  // At the closing the surplus goes to the next unpaid invoice.
  sync_after_change(db, testing::kFamily, card, "2024-05-10");
  // Synchronising at the closing date moves the surplus: May nets to 0 and June starts at -30000.
  const auto invoices = load_card_invoices(db, card, "2024-05-10");
  ASSERT_EQ(invoices.size(), 2u);
  EXPECT_EQ(invoices[0].total, 0);
  EXPECT_EQ(invoices[1].total, -30000);

  const std::string credit = db.query_one("SELECT id FROM card_credits WHERE kind = 'prepayment'",
                                          [](const db::Row& r) { return r.text(0); })
                                 .value_or("");
  // Undo cancels the prepayment credit, the carry created at closing and the card_payment entry,
  // so no active credit remains.
  undo_card_prepayment(db, credit, "2024-05-10");
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_credits WHERE status = 'active'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE description LIKE 'Adiantamento%' AND status = "
                  "'cancelled'"),
            1);
  // The credit is no longer active, so a second undo reports it as not found.
  EXPECT_EQ(message_of([&] { (void)undo_card_prepayment(db, credit, "2024-05-10"); }),
            "adiantamento não encontrado");
}

TEST_F(Prepayments, Refusals) {
  const std::string before = snapshot();
  struct Case {
    PrepaymentInput in;
    std::string_view today;
    std::string_view message;
  };
  // Each case breaks one rule: a date after today, a zero amount, an amount above the cap, day 32,
  // the full 50000 on May after its closing (at most 49999 is allowed), and an unknown invoice id.
  const Case cases[] = {
      {input(100, "2024-05-06"), "2024-05-05", "o adiantamento não pode ter data futura: o dinheiro sai da conta na hora"},
      {input(0, "2024-05-05"), "2024-05-05", "o valor do adiantamento deve ser maior que zero"},
      {input(100000000001, "2024-05-05"), "2024-05-05", "o valor é maior que o permitido (R$ 1 bilhão)"},
      {input(100, "2024-05-32"), "2024-05-05", "a data do adiantamento é inválida"},
      {input(50000, "2024-05-12", may), "2024-05-12",
       "a fatura já fechou em R$ 500,00: para quitar, use \"Pagar\"; aqui dá para adiantar até R$ 499,99"},
      {input(100, "2024-05-12", "nada"), "2024-05-12", "fatura não encontrada"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { (void)prepay_card_invoice(db, card, c.in, c.today); }), c.message) << c.message;
  }
  // A different card cannot reach Roxo's May invoice, so it gets the same not-found message as an
  // unknown id.
  const std::string other = make_card("Azul", 10, 20, 1000, bank);
  EXPECT_EQ(message_of([&] { (void)prepay_card_invoice(db, other, input(100, "2024-05-05", may), "2024-05-05"); }),
            "fatura não encontrada");
  // This card has no payment account and the input names none, so the account must be chosen.
  const std::string orphan = make_card("Sem conta", 10, 20, 1000);
  EXPECT_EQ(message_of([&] { (void)prepay_card_invoice(db, orphan, input(100, "2024-05-05"), "2024-05-05"); }),
            "escolha a conta do pagamento");
  // None of the refusals above left a credit or a card_payment entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_credits"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment'"), 0);
  (void)before;

  // 499,99 is accepted on the closed invoice; blanks in invoiceId count as absent.
  prepay_card_invoice(db, card, input(49999, "2024-05-12", std::string("  ")), "2024-05-12");
  // The blank id counts as absent, so the date 05-12, after May's closing on 05-10, selects June.
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_credits c JOIN invoices v ON v.id = c.invoice_id WHERE "
                  "v.reference_month = '2024-06'"),
            1);  // the date falls in June's invoice
  EXPECT_NO_THROW((void)prepay_card_invoice(db, card, input(49999, "2024-05-12", may), "2024-05-12"));
  // 50000 minus 49999 leaves 1 on May.
  EXPECT_EQ(load_card_invoices(db, card, "2024-05-12")[0].total, 1);
}

TEST_F(Prepayments, UndoWaitsForThePaymentToBeUndone) {
  // May is already closed here, so 10000 is below its 50000 total and is accepted.
  prepay_card_invoice(db, card, input(10000, "2024-05-12", may), "2024-05-12");
  const std::string credit = db.query_one("SELECT id FROM card_credits", [](const db::Row& r) { return r.text(0); })
                                 .value_or("");
  PaymentInput full;
  full.date = "2024-05-13";
  pay_invoice(db, may, full, "2024-05-13");
  // count() returns the first column, here the payment's amount: 50000 minus the 10000 prepaid
  // gives 40000.
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE description = 'Fatura Roxo 05/2024'"), 40000);
  EXPECT_EQ(message_of([&] { (void)undo_card_prepayment(db, credit, "2024-05-13"); }),
            "este adiantamento já entrou numa fatura paga; desfaça primeiro o pagamento dela");
  // A paid invoice accepts no prepayment at all, not even 1.
  EXPECT_EQ(message_of([&] { (void)prepay_card_invoice(db, card, input(1, "2024-05-13", may), "2024-05-13"); }),
            "esta fatura já está paga");
  undo_invoice_payment(db, may, "2024-05-13");
  undo_card_prepayment(db, credit, "2024-05-13");
  // Once the payment and then the prepayment are undone, May is back to its full 50000.
  EXPECT_EQ(load_card_invoices(db, card, "2024-05-13")[0].total, 50000);
}

TEST_F(Prepayments, CreditsList) {
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-20");
  const std::string tv = purchase(card, 1000, "2024-03-01");
  const std::string refund = credit(card, june, "refund", 300, tv);
  // The refund is dated 03-10, so it sorts below both credits dated 03-15.
  db.exec("UPDATE card_credits SET date = '2024-03-10', created_at = '2024-03-10T00:00:00.000Z' WHERE id = ?1",
          refund);
  prepay_card_invoice(db, card, input(100, "2024-03-15", june), "2024-03-15");
  // The prepayment and the carry share the date 03-15; their created_at values (00:00 and 01:00)
  // decide that the carry comes first.
  db.exec("UPDATE card_credits SET created_at = '2024-03-15T00:00:00.000Z' WHERE kind = 'prepayment'");
  const std::string carry = credit(card, june, "carry", 50);
  db.exec("UPDATE card_credits SET date = '2024-03-15', created_at = '2024-03-15T01:00:00.000Z' WHERE id = ?1", carry);
  const std::string gone = credit(card, june, "refund", 10, tv, "cancelled");
  (void)gone;
  // A credit with no invoice and with anticipation set in its changes JSON; dated 03-01, it sorts
  // last.
  db.exec("INSERT INTO card_credits (id, credit_card_id, transaction_id, kind, description, date, amount, changes) "
          "VALUES ('desc', ?1, ?2, 'refund', 'Desconto', '2024-03-01', 20, '{\"anticipation\":true}')",
          card, tv);

  const std::vector<CardCredit> list = list_card_credits(db, card);
  // The cancelled refund is left out, so four active credits remain.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].kind, "carry");
  EXPECT_EQ(list[1].kind, "prepayment");
  EXPECT_EQ(list[2].kind, "refund");
  EXPECT_EQ(list[2].invoice_reference_month, "2024-06");
  EXPECT_FALSE(list[2].anticipation);
  EXPECT_EQ(list[3].id, "desc");
  EXPECT_TRUE(list[3].anticipation);
  // No credit_amount was inserted, and the list shows 0.
  EXPECT_EQ(list[3].credit_amount, 0);
  EXPECT_FALSE(list[3].invoice_reference_month.has_value());
  EXPECT_TRUE(list_card_credits(db, "nada").empty());

  // Another family's card is not listed.
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('outra', 'Outra', '2999-01-01T00:00:00.000Z')");
  db.exec("INSERT INTO credit_cards (id, family_id, name, credit_limit, closing_day, due_day) "
          "VALUES ('alheio', 'outra', 'Alheio', 1, 1, 2)");
  db.exec("INSERT INTO card_credits (id, credit_card_id, kind, description, date, amount) "
          "VALUES ('alheia', 'alheio', 'refund', 'x', '2024-01-01', 0)");
  // The card exists, but it belongs to another family, so its credit is not listed.
  EXPECT_TRUE(list_card_credits(db, "alheio").empty());
}

}  // namespace
}  // namespace valmora::services::cards
