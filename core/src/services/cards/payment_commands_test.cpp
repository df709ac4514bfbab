/*
 * Exercises paying, undoing a payment and charging late fees on a fixture card with an April
 * invoice of 3001 and a May invoice of 1000. Refusals are checked against snapshot() to show that
 * nothing changed. Undo is checked through a chain of two invoices and through a three-part plan
 * with charges. Late fees are checked for lateness, input validation, the target invoice and the
 * booked text.
 */
#include "core/src/services/cards/payment_commands.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"
#include "core/src/services/cards/late_fees.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

class PaymentCommands : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    bank = account("Banco", 0, "2024-01-01");
    fees = category("Encargos", "expense");
    card = make_card("Roxo", 10, 20, 100000, bank);
    db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
    april = invoice(card, "2024-04", "2024-04-10", "2024-04-20");
    may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
    installment(purchase(card, 3001, "2024-04-01"), april, 1, 1, 3001, "2024-04-20");
    installment(purchase(card, 1000, "2024-04-15"), may, 1, 1, 1000, "2024-05-20");
  }

  // Builds a payment input with only a date and an optional amount; no amount pays in full, as the
  // first test shows.
  PaymentInput on(std::string_view date, std::optional<std::int64_t> amount = std::nullopt) {
    PaymentInput in;
    in.date = std::string(date);
    in.amount = amount;
    return in;
  }

  std::string bank, fees, card, april, may;
};

TEST_F(PaymentCommands, PayTwiceAndUndoWhatIsNotPaid) {
  EXPECT_EQ(message_of([&] { (void)undo_invoice_payment(db, april, "2024-04-15"); }), "esta fatura não está paga");
  // April is paid in full on 04-15.
  const CardDetail paid = pay_invoice(db, april, on("2024-04-15"), "2024-04-15");
  EXPECT_EQ(paid.invoices[0].invoice.status, InvoiceStatus::paid);
  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)pay_invoice(db, april, on("2024-04-16"), "2024-04-16"); }),
            "esta fatura já está paga");
  EXPECT_EQ(snapshot(), before);
  undo_invoice_payment(db, april, "2024-04-16");
  EXPECT_EQ(message_of([&] { (void)undo_invoice_payment(db, april, "2024-04-16"); }), "esta fatura não está paga");
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'paid'"), 0);
  // The cancelled payment stays; a new pending entry stands for the reopened invoice.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'cancelled'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending' AND "
                  "amount = 3001 AND invoice_id = '" + april + "'"),
            1);
  EXPECT_EQ(message_of([&] { (void)undo_invoice_payment(db, "nada", "2024-04-16"); }), "fatura não encontrada");
}

TEST_F(PaymentCommands, UndoFollowsTheChainNewestFirst) {
  // 2000 of 3001 is paid, so 1001 moves into May.
  pay_invoice(db, april, on("2024-04-15", 2000), "2024-04-15");  // 1001 carried into May
  pay_invoice(db, may, on("2024-05-15"), "2024-05-15");
  const std::string before = snapshot();
  // April cannot be undone while May, which received its remainder, is paid; May must be undone
  // first.
  EXPECT_EQ(message_of([&] { (void)undo_invoice_payment(db, april, "2024-05-15"); }),
            "o restante desta fatura foi para a fatura de 05/2024, que já está paga; desfaça primeiro o pagamento "
            "dela");
  EXPECT_EQ(snapshot(), before);
  undo_invoice_payment(db, may, "2024-05-15");
  undo_invoice_payment(db, april, "2024-05-15");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_carryovers WHERE status = 'cancelled'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'pending'"), 2);
  const auto invoices = load_card_invoices(db, card, "2024-05-15");
  // On 05-15 the reopened April is overdue, and May is back to its own 1000.
  EXPECT_EQ(invoices[0].status, InvoiceStatus::overdue);
  EXPECT_EQ(invoices[0].carried_out, 0);
  EXPECT_EQ(invoices[1].total, 1000);
}

TEST_F(PaymentCommands, UndoAPlanOfThree) {
  PaymentInput plan = on("2024-04-15", 2000);
  plan.plan_installments = 3;
  plan.interest = 80;
  plan.iof = 20;
  plan.charges_category_id = fees;
  // The 1001 remainder is split 335 + 333 + 333 over three invoices, and the 100 of interest plus
  // IOF becomes one expense split over the same three.
  pay_invoice(db, april, plan, "2024-04-15");
  EXPECT_EQ(load_card_invoices(db, card, "2024-04-15")[0].status, InvoiceStatus::partially_paid);
  // May carries its own 1000, the first remainder part of 335 and the first charges part of 34.
  EXPECT_EQ(load_card_invoices(db, card, "2024-04-15")[1].total, 1000 + 335 + 34);

  undo_invoice_payment(db, april, "2024-04-15");
  // Undo cancels all three carry-overs, the 100 charges expense and each of its three
  // installments.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_carryovers WHERE status = 'cancelled'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'expense' AND amount = 100 AND status = "
                  "'cancelled'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments i JOIN transactions x ON x.id = i.transaction_id WHERE "
                  "x.amount = 100 AND i.status = 'cancelled'"),
            3);
  const auto invoices = load_card_invoices(db, card, "2024-04-15");
  // On 04-15 April sits between its closing and its due date, so it reads closed again. June,
  // opened by the plan, falls back to 0.
  EXPECT_EQ(invoices[0].status, InvoiceStatus::closed);
  EXPECT_EQ(invoices[1].total, 1000);
  EXPECT_EQ(invoices[2].total, 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending' AND "
                  "invoice_id = '" + april + "'"),
            1);
}

TEST_F(PaymentCommands, LateFees) {
  LateFeesInput in;
  in.fine = 123456;
  in.interest = 1234;
  in.category_id = " " + fees + " ";
  in.date = "2024-05-01";
  const std::string before = snapshot();
  // May is open on 05-01, closed on 05-15: not late.
  EXPECT_EQ(message_of([&] { (void)charge_late_fees(db, may, in, "2024-05-01"); }),
            "multa e juros de atraso só existem para fatura paga depois do vencimento (20/05/2024)");
  EXPECT_EQ(message_of([&] { (void)charge_late_fees(db, may, in, "2024-05-15"); }),
            "multa e juros de atraso só existem para fatura paga depois do vencimento (20/05/2024)");
  // Paid on its due date: not late either.
  pay_invoice(db, april, on("2024-04-20"), "2024-04-20");
  // Paid on its own due date, 04-20, April is not late.
  EXPECT_EQ(message_of([&] { (void)charge_late_fees(db, april, in, "2024-05-01"); }),
            "multa e juros de atraso só existem para fatura paga depois do vencimento (20/04/2024)");
  undo_invoice_payment(db, april, "2024-04-20");
  const std::string reopened = snapshot();

  struct Case {
    std::optional<std::int64_t> fine, interest;
    std::string category;
    std::string date;
    std::string_view message;
  };
  // Checks run amounts first, then category, then date. In the third case the negative interest is
  // reported even though the category is also blank.
  const Case cases[] = {
      {0, 0, fees, "2024-05-01", "informe o valor da multa ou dos juros"},
      {{}, {}, fees, "2024-05-01", "informe o valor da multa ou dos juros"},
      {100, -1, "", "2024-05-01", "o valor dos juros não pode ser negativo"},
      {100000000001, 0, fees, "2024-05-01", "o valor da multa é maior que o permitido (R$ 1 bilhão)"},
      {100, 0, "  ", "2024-05-01", "escolha a categoria da multa e dos juros"},
      {100, 0, "nada", "2024-05-01", "categoria não encontrada"},
      {100, 0, fees, "01/05/2024", "a data dos encargos é inválida"},
  };
  for (const auto& c : cases) {
    LateFeesInput bad{c.fine, c.interest, c.category, c.date};
    // On 04-21 the reopened April is overdue and unpaid, so only the input stops each case.
    EXPECT_EQ(message_of([&] { (void)charge_late_fees(db, april, bad, "2024-04-21"); }), c.message) << c.message;
  }
  // No refused case wrote anything.
  EXPECT_EQ(snapshot(), reopened);
  (void)before;

  // Paid a day late: the charge goes into the next unpaid invoice.
  pay_invoice(db, april, on("2024-04-21"), "2024-04-21");
  // Paid one day late, April takes the charge in May, the next unpaid invoice.
  charge_late_fees(db, april, in, "2024-04-22");
  const auto charge = db.query_one(
      "SELECT x.description || '|' || x.amount || '|' || x.date || '|' || x.notes || '|' || v.reference_month || '|' "
      "|| i.due_date || '|' || i.installment_number || '/' || i.total_installments FROM transactions x "
      "JOIN installments i ON i.transaction_id = x.id JOIN invoices v ON v.id = i.invoice_id "
      "WHERE x.description LIKE 'Multa%'",
      [](const db::Row& r) { return r.text(0); });
  // The amount is 123456 + 1234 = 124690. The entry's date is the input date, not today, and the
  // installment is 1 of 1 due on May's due date.
  EXPECT_EQ(charge, "Multa e juros de atraso — fatura 04/2024|124690|2024-05-01|Atraso da fatura 04/2024: multa R$ "
                    "1.234,56 + juros R$ 12,34|2024-05|2024-05-20|1/1");

  // An unpaid overdue invoice is late too; a fine alone gives one part.
  LateFeesInput fine_only{500, std::nullopt, fees, "2024-05-25"};
  // May is overdue and unpaid on 05-21. With only a fine, the notes have a single part.
  charge_late_fees(db, may, fine_only, "2024-05-21");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE notes = 'Atraso da fatura 05/2024: multa R$ 5,00'"), 1);
}

}  // namespace
}  // namespace valmora::services::cards
