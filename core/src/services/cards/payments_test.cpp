/*
 * Tests card invoice payments against a fixture whose May invoice closes 2024-05-10, is due
 * 2024-05-20, and holds one 2000-centavo installment. The cases cover every refusal, with a
 * database snapshot proving none of them writes, then a full payment that confirms a pending
 * entry, a three-part plan with interest and IOF across a skipped paid invoice, and a revolving
 * balance with interest only. Results are read back through SQL on transactions, installments and
 * invoice_carryovers, and through load_card_invoices.
 */
#include "core/src/services/cards/payments.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

// Each test starts with one bank account, an expense category for charges, one card paid from that
// account, and the May invoice total of 2000.
class Payments : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    bank = account("Banco", 0, "2024-01-01");
    fees = category("Encargos", "expense");
    card = make_card("Roxo", 10, 20, 100000, bank);
    may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
    installment(purchase(card, 2000, "2024-04-15"), may, 1, 1, 2000, "2024-05-20");
  }

  // Builds an input with only the date set, so amount, plan, charges and account fall back to
  // their defaults.
  PaymentInput on(std::string_view date) {
    PaymentInput in;
    in.date = std::string(date);
    return in;
  }

  // Today defaults to 2024-05-15, after May's closing, so the invoice counts as closed unless a
  // test passes another day.
  std::string pay_now(const PaymentInput& in, std::string_view today = "2024-05-15") {
    return apply_invoice_payment(db, testing::kFamily, may, in, today);
  }

  std::string bank, fees, card, may;
};

// With today set to 2024-05-09 the invoice is still open, and its message carries the closing date
// in Brazilian format.
TEST_F(Payments, Refusals) {
  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)pay_now(on("2024-05-10"), "2024-05-09"); }),
            "a fatura ainda está aberta e pode receber compras; ela pode ser paga a partir do fechamento, em "
            "10/05/2024");
  EXPECT_EQ(message_of([&] { (void)pay_now(on("2024-05-09")); }),
            "o pagamento não pode ser antes do fechamento da fatura (10/05/2024)");

  struct Case {
    std::optional<std::int64_t> amount;
    std::optional<std::uint32_t> plan;
    std::optional<std::int64_t> interest;
    std::optional<std::int64_t> iof;
    std::optional<std::string> category;
    std::string_view message;
  };
  // Each row sets one bad field over an otherwise valid input and expects the first refusal the
  // checks reach. For example, 1999 over 2 leaves a remainder of 1, which cannot give 1 centavo
  // per part, and IOF 2 over 3 parts fails the same way.
  const Case cases[] = {
      {0, {}, {}, {}, {}, "o valor do pagamento deve ser maior que zero"},
      {2001, {}, {}, {}, {}, "o pagamento de R$ 20,01 é maior que o total da fatura (R$ 20,00)"},
      {1000, 25u, {}, {}, {}, "a fatura pode ser parcelada de 2 a 24 vezes"},
      {1000, 0u, {}, {}, {}, "a fatura pode ser parcelada de 2 a 24 vezes"},
      {2000, 2u, {}, {}, {}, "para parcelar a fatura, a entrada precisa ser menor que o total"},
      {1000, {}, -1, {}, {}, "o valor dos juros não pode ser negativo"},
      {1000, {}, {}, 100000000001, {}, "o valor do IOF é maior que o permitido (R$ 1 bilhão)"},
      {{}, {}, 10, {}, {}, "juros e IOF do rotativo só existem quando a fatura é paga em parte"},
      {1000, {}, 10, {}, {}, "escolha a categoria dos juros e do IOF"},
      {1000, {}, 10, {}, "  ", "escolha a categoria dos juros e do IOF"},
      {1000, {}, 10, {}, "nada", "categoria não encontrada"},
      {1999, 2u, {}, {}, {}, "o valor é menor que 1 centavo por parcela"},
      {1000, 3u, {}, 2, fees, "o valor é menor que 1 centavo por parcela"},
  };
  for (const auto& c : cases) {
    PaymentInput in = on("2024-05-15");
    in.amount = c.amount;
    in.plan_installments = c.plan;
    in.interest = c.interest;
    in.iof = c.iof;
    // The category is set to exactly what the case gives, so both the absent value and the value
    // of only spaces must be refused.
    in.charges_category_id = c.category;
    EXPECT_EQ(message_of([&] { (void)pay_now(in); }), c.message) << c.message;
  }
  PaymentInput bad_date = on("15/05/2024");
  EXPECT_EQ(message_of([&] { (void)pay_now(bad_date); }), "a data do pagamento é inválida");
  // Every refusal above happens before any write, so the whole database is unchanged.
  EXPECT_EQ(snapshot(), before);

  // A family that does not own the invoice sees it as not found.
  EXPECT_EQ(message_of([&] { (void)apply_invoice_payment(db, "outra", may, on("2024-05-15"), "2024-05-15"); }),
            "fatura não encontrada");
  // An April invoice with no purchases has a total of 0 and is refused for having nothing to pay.
  const std::string empty = invoice(card, "2024-04", "2024-04-10", "2024-04-20");
  EXPECT_EQ(message_of([&] { (void)apply_invoice_payment(db, testing::kFamily, empty, on("2024-05-15"), "2024-05-15"); }),
            "esta fatura não tem valor a pagar");

  // Paid on the closing day, after the due date too; then refused as paid.
  EXPECT_EQ(pay_now(on("2024-05-10")), card);
  EXPECT_EQ(message_of([&] { (void)pay_now(on("2024-05-15")); }), "esta fatura já está paga");
}

// A pending payment row dated on the due day and tied to the bank account must be reused and
// rewritten with the new date and the other account, not duplicated.
TEST_F(Payments, FullPaymentConfirmsThePendingEntry) {
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id, status) VALUES ('pend', ?1, 'card_payment', 'Fatura Roxo 05/2024', 2000, '2024-05-20', ?2, ?3, ?4, "
      "'pending')",
      testing::kFamily, bank, card, may);
  const std::string other = account("Outro", 0, "2024-01-01");
  PaymentInput in = on("2024-05-25");
  in.account_id = other;
  // Explicit zero interest and IOF are accepted with a full payment because the charges add up to
  // 0.
  in.interest = 0;
  in.iof = 0;
  pay_now(in, "2024-05-25");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment'"), 1);
  const auto row = db.query_one(
      "SELECT t.status || '|' || t.amount || '|' || t.date || '|' || t.account_id || '|' || t.description "
      "FROM invoices v JOIN transactions t ON t.id = v.payment_transaction_id WHERE v.id = ?1 AND t.id = 'pend'",
      [](const db::Row& r) { return r.text(0); }, may);
  EXPECT_EQ(row, "confirmed|2000|2024-05-25|" + other + "|Fatura Roxo 05/2024");
  // The single May installment is settled and no remainder is carried, since the full total was
  // paid.
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'paid'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_carryovers"), 0);
}

// The extra 1001 purchase brings May to 3001, so paying 2000 in 3 parts carries 1001 as 335, 333,
// 333 and charges of 100 as 34, 33, 33.
TEST_F(Payments, PlanOfThreeWithCharges) {
  // Remainder 1001: total 3001, 2000 paid now.
  installment(purchase(card, 1001, "2024-04-16"), may, 1, 1, 1001, "2024-05-20");
  const std::string july = invoice(card, "2024-07", "2024-07-10", "2024-07-20");
  // July is already paid, so the three targets are June, August and September.
  pay(card, july, bank, 1, "2024-07-15");  // a paid invoice is skipped
  PaymentInput in = on("2024-05-18");
  in.amount = 2000;
  in.plan_installments = 3;
  in.interest = 80;
  in.iof = 20;
  // The category has spaces around it to show it is trimmed before the lookup.
  in.charges_category_id = " " + fees + " ";
  pay_now(in);

  std::vector<std::string> carried;
  db.query(
      "SELECT t.reference_month || ' ' || o.amount || ' ' || o.status || ' ' || (o.charges_transaction_id IS NOT NULL) "
      "FROM invoice_carryovers o JOIN invoices t ON t.id = o.to_invoice_id WHERE o.from_invoice_id = ?1 "
      "ORDER BY t.reference_month",
      [&](const db::Row& r) { carried.push_back(r.text(0)); }, may);
  // The last column shows that only the first carryover, in June, points to the charges entry.
  EXPECT_EQ(carried, (std::vector<std::string>{"2024-06 335 pending 1", "2024-08 333 pending 0",
                                               "2024-09 333 pending 0"}));
  const auto charges = db.query_one(
      "SELECT description || '|' || amount || '|' || date || '|' || category_id || '|' || notes || '|' || "
      "(account_id IS NULL) FROM transactions WHERE type = 'expense' AND amount = 100",
      [](const db::Row& r) { return r.text(0); });
  EXPECT_EQ(charges, "Juros do parcelamento — fatura 05/2024|100|2024-05-18|" + fees +
                         "|Parcelamento da fatura 05/2024 em 3x: juros R$ 0,80 + IOF R$ 0,20|1");
  std::vector<std::string> parts;
  db.query(
      "SELECT i.installment_number || ' ' || i.amount || ' ' || v.reference_month || ' ' || i.due_date "
      "FROM installments i JOIN transactions x ON x.id = i.transaction_id JOIN invoices v ON v.id = i.invoice_id "
      "WHERE x.amount = 100 ORDER BY i.installment_number",
      [&](const db::Row& r) { parts.push_back(r.text(0)); });
  // Charge installments follow the same target invoices and take each invoice's due date.
  EXPECT_EQ(parts, (std::vector<std::string>{"1 34 2024-06 2024-06-20", "2 33 2024-08 2024-08-20",
                                             "3 33 2024-09 2024-09-20"}));
  const auto invoices = load_card_invoices(db, card, "2024-05-18");
  EXPECT_EQ(invoices[0].status, InvoiceStatus::partially_paid);
  EXPECT_EQ(invoices[0].carried_out, 1001);
  EXPECT_EQ(invoices[0].carried_out_parts, 3);
  EXPECT_EQ(invoices[0].carried_to_month, "2024-06");
  // June now owes its carried part plus its first charge installment.
  EXPECT_EQ(invoices[1].total, 335 + 34);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND description = "
                  "'Fatura Roxo 05/2024 (parcial)' AND amount = 2000"),
            1);
}

// A payment of 1999 with no plan leaves a revolving balance of 1 on the next invoice, and the
// charges note lists only interest because IOF is absent.
TEST_F(Payments, RevolvingBalanceWithInterestOnly) {
  PaymentInput in = on("2024-05-18");
  in.amount = 1999;
  in.interest = 500;
  in.charges_category_id = fees;
  pay_now(in);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoice_carryovers WHERE amount = 1"), 1);
  const auto charges = db.query_one(
      "SELECT description || '|' || notes FROM transactions WHERE type = 'expense' AND amount = 500",
      [](const db::Row& r) { return r.text(0); });
  EXPECT_EQ(charges, "Encargos do rotativo — fatura 05/2024|Rotativo da fatura 05/2024: juros R$ 5,00");
}

}  // namespace
}  // namespace valmora::services::cards
