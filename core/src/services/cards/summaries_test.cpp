/*
 * Checks the read-only card figures against a fixture database. The tests cover which invoice
 * counts as current around the closing day, how the limit in use, the available limit and the
 * family debt are summed from installments, carry-overs and credits, which invoice is picked to
 * pay, and which invoices the card detail lists with their installments, splits and tags. Each
 * test builds rows through the CardFixture helpers, reads them back through summaries.h and
 * invoices.h, and checks error texts with message_of.
 */
#include "core/src/services/cards/summaries.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

// Adds nothing of its own: the fixture supplies the database and the builders (make_card, invoice,
// purchase, installment, credit, pay) that every test below uses.
class CardSummaries : public testing::CardFixture {};

// The card closes on day 10 and is due on day 20, so the May invoice is open up to 2024-05-09 and
// closed from 2024-05-10 on.
TEST_F(CardSummaries, OnTheClosingDayTheNextInvoiceIsCurrent) {
  const std::string card = make_card("Dez", 10, 20, 100000);
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  installment(purchase(card, 4000, "2024-05-02"), may, 1, 1, 4000, "2024-05-20");

  const CardList before = list_card_summaries(db, "2024-05-09");
  ASSERT_EQ(before.cards.size(), 1u);
  EXPECT_EQ(before.cards[0].current_invoice.id, may);
  EXPECT_EQ(before.cards[0].current_invoice.status, InvoiceStatus::open);
  EXPECT_FALSE(before.cards[0].invoice_to_pay.has_value());

  // On the closing day the current month moves to June, which has no row, so the summary makes one
  // up from the card's days: closing 2024-06-10, due 2024-06-20, total 0.
  const CardList on_closing = list_card_summaries(db, "2024-05-10");
  const CardSummary& s = on_closing.cards[0];
  EXPECT_FALSE(s.current_invoice.id.has_value());
  EXPECT_EQ(s.current_invoice.reference_month, "2024-06");
  EXPECT_EQ(s.current_invoice.closing_date, "2024-06-10");
  EXPECT_EQ(s.current_invoice.due_date, "2024-06-20");
  EXPECT_EQ(s.current_invoice.status, InvoiceStatus::open);
  EXPECT_EQ(s.current_invoice.total, 0);
  EXPECT_EQ(s.current_invoice.paid_amount, 0);
  EXPECT_FALSE(s.current_invoice.pending_payment.has_value());
  ASSERT_TRUE(s.invoice_to_pay.has_value());
  EXPECT_EQ(s.invoice_to_pay->id, may);
  EXPECT_EQ(s.invoice_to_pay->status, InvoiceStatus::closed);
  // The May installment is still pending, so used = 4000 and available = 100000 − 4000 = 96000,
  // under the limit.
  EXPECT_EQ(s.used, 4000);
  EXPECT_EQ(s.available, 96000);
  EXPECT_FALSE(s.over_limit);
  EXPECT_EQ(on_closing.outstanding_total, 4000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 1);  // nothing stored for the made-up invoice

  // February 30 does not exist, so parsing `today` fails before any card is read.
  EXPECT_EQ(message_of([&] { (void)list_card_summaries(db, "2024-02-30"); }), "a data de hoje é inválida");
}

// Limit 5000; the invoice dated 2024-05-12 has both installments and credits on paid and unpaid
// invoices, to show which of them count.
TEST_F(CardSummaries, UsedAvailableAndDebt) {
  const std::string acc = account("Banco");
  const std::string card = make_card("Dez", 10, 20, 5000);
  const std::string april = invoice(card, "2024-04", "2024-04-10", "2024-04-20");
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-20");
  installment(purchase(card, 3000, "2024-03-20"), april, 1, 1, 3000, "2024-04-20", "paid");
  installment(purchase(card, 4000, "2024-04-12"), may, 1, 1, 4000, "2024-05-20");
  installment(purchase(card, 9000, "2024-04-13"), may, 1, 1, 9000, "2024-05-20", "cancelled");
  carryover(april, june, 2500);
  credit(card, april, "refund", 800);  // on a paid invoice: no longer lowers the limit in use
  credit(card, june, "refund", 300);
  pay(card, april, acc, 500, "2024-04-20");

  // Counted: May's pending 4000 and the 2500 carried into June, less the 300 credit on unpaid
  // June. Left out: April's paid 3000, the cancelled 9000 and the 800 credit on paid April.
  EXPECT_EQ(card_used_amount(db, card), 4000 + 2500 - 300);
  const CardSummary s = fill_card_summary(db, record(card), "2024-05-12");
  // 5000 − 6200 = −1200, so the card is over its limit.
  EXPECT_EQ(s.available, 5000 - 6200);
  EXPECT_TRUE(s.over_limit);
  EXPECT_EQ(family_card_debt(db), 6200);

  // Credits larger than the debts: used negative, debt reported as 0.
  const std::string other = make_card("Outro", 5, 15, 1000);
  const std::string inv = invoice(other, "2024-05", "2024-05-05", "2024-05-15");
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id, status) VALUES ('adiant', ?1, 'card_payment', 'adiantamento', 10000, '2024-05-01', ?2, ?3, ?4, "
      "'confirmed')",
      testing::kFamily, acc, other, inv);
  // A prepayment credit of 10000 on an invoice with nothing on it drives this card's used amount
  // below zero.
  credit(other, inv, "prepayment", 10000, std::string("adiant"));
  const CardSummary o = fill_card_summary(db, record(other), "2024-05-01");
  // used = −10000, available = 1000 − (−10000) = 11000. The family debt sums 6200 + (−10000) =
  // −3800, which is raised to 0.
  EXPECT_EQ(o.used, -10000);
  EXPECT_EQ(o.available, 11000);
  EXPECT_FALSE(o.over_limit);
  EXPECT_EQ(family_card_debt(db), 0);
}

// Dated 2024-05-12, March and April are overdue and May is closed, so the pick depends on totals
// and list order.
TEST_F(CardSummaries, InvoiceToPaySkipsEmptyOverdueOnes) {
  const std::string card = make_card("Dez", 10, 20);
  const std::string march = invoice(card, "2024-03", "2024-03-10", "2024-03-20");
  const std::string april = invoice(card, "2024-04", "2024-04-10", "2024-04-20");
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  const std::string gone = purchase(card, 100, "2024-02-20");
  // March's only installment is cancelled, so its total is 0 and it is skipped even though it is
  // overdue.
  installment(gone, march, 1, 1, 100, "2024-03-20", "cancelled");
  installment(purchase(card, 700, "2024-03-15"), april, 1, 1, 700, "2024-04-20");
  installment(purchase(card, 800, "2024-04-15"), may, 1, 1, 800, "2024-05-20");
  const auto invoices = load_card_invoices(db, card, "2024-05-12");
  const auto to_pay = first_invoice_to_pay(invoices);
  ASSERT_TRUE(to_pay.has_value());
  // April (total 700) comes before May (total 800) in list order, so it is the one to pay.
  EXPECT_EQ(to_pay->id, april);
  EXPECT_EQ(to_pay->status, InvoiceStatus::overdue);
  EXPECT_EQ(find_invoice_by_month(invoices, "2024-05")->id, may);
  // No invoice row exists for July, so nothing is found.
  EXPECT_FALSE(find_invoice_by_month(invoices, "2024-07").has_value());
}

// Shows which of four invoices the detail keeps: totals of 0 are dropped unless the invoice is
// paid or holds a credit.
TEST_F(CardSummaries, DetailListsInvoicesThatHoldSomething) {
  const std::string acc = account("Banco");
  const std::string food = category("Mercado", "expense");
  const std::string home = category("Casa", "expense");
  const std::string card = make_card("Dez", 10, 20);
  const std::string march = invoice(card, "2024-03", "2024-03-10", "2024-03-20");  // emptied: left out
  const std::string april = invoice(card, "2024-04", "2024-04-10", "2024-04-20");  // paid with 0: listed
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-20");   // only a credit: listed
  installment(purchase(card, 100, "2024-02-20"), march, 1, 1, 100, "2024-03-20", "cancelled");
  // A payment of 1 on an invoice with nothing on it makes April paid, which keeps it in the
  // detail.
  pay(card, april, acc, 1, "2024-04-20");
  const std::string split = purchase(card, 3000, "2024-04-12", "Feira");
  db.exec("INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES "
          "('s1', ?1, ?2, 2000, 1), ('s2', ?1, ?3, 1000, 2)",
          split, food, home);
  const std::string t1 = tag("viagem");
  const std::string t2 = tag("Casa");
  db.exec("INSERT INTO transaction_tags (transaction_id, tag_id) VALUES (?1, ?2), (?1, ?3)", split, t1, t2);
  // Installment 1 of 2 (1500 each) of the split purchase lands in May. Installment 2 goes to June
  // cancelled, and June's installment list comes back empty.
  installment(split, may, 1, 2, 1500, "2024-05-20");
  installment(split, june, 2, 2, 1500, "2024-06-20", "cancelled");
  const std::string simple = purchase(card, 500, "2024-04-11", "Pão", food);
  db.exec("UPDATE transactions SET responsible_user_id = ?1 WHERE id = ?2", testing::kMember, simple);
  installment(simple, may, 1, 1, 500, "2024-05-20");
  // The 200 refund is June's only active content, giving a total of −200, which keeps June listed.
  credit(card, june, "refund", 200, split);

  const CardDetail detail = load_card_detail(db, card, "2024-05-12");
  ASSERT_EQ(detail.invoices.size(), 3u);
  EXPECT_EQ(detail.invoices[0].invoice.id, april);
  EXPECT_EQ(detail.invoices[0].invoice.status, InvoiceStatus::paid);
  EXPECT_EQ(detail.invoices[1].invoice.id, may);
  EXPECT_EQ(detail.invoices[2].invoice.id, june);
  EXPECT_EQ(detail.invoices[2].invoice.total, -200);
  EXPECT_TRUE(detail.invoices[2].installments.empty());

  const auto& items = detail.invoices[1].installments;
  ASSERT_EQ(items.size(), 2u);
  // Both May items are ordered by purchase date: Pão (2024-04-11) before Feira (2024-04-12).
  EXPECT_EQ(items[0].description, "Pão");  // by purchase date
  EXPECT_EQ(items[0].category_name, "Mercado");
  EXPECT_EQ(items[0].responsible_name, "Bruno");
  EXPECT_TRUE(items[0].splits.empty());
  EXPECT_EQ(items[1].description, "Feira");
  // The split purchase carries no category of its own; its categories live in its two splits, 2000
  // and 1000.
  EXPECT_FALSE(items[1].category_id.has_value());
  EXPECT_EQ(items[1].purchase_amount, 3000);
  EXPECT_EQ(items[1].amount, 1500);
  EXPECT_EQ(items[1].number, 1);
  EXPECT_EQ(items[1].total_installments, 2);
  ASSERT_EQ(items[1].splits.size(), 2u);
  EXPECT_EQ(items[1].splits[0].category_name, "Mercado");
  EXPECT_EQ(items[1].splits[0].amount, 2000);
  ASSERT_EQ(items[1].tags.size(), 2u);
  // Casa comes first although viagem was linked to the purchase first.
  EXPECT_EQ(items[1].tags[0].name, "Casa");
  EXPECT_EQ(detail.card.card.id, card);

  // An id that matches no card of the family is reported as not found.
  EXPECT_EQ(message_of([&] { (void)load_card_detail(db, "outro", "2024-05-12"); }), "cartão não encontrado");
}

}  // namespace
}  // namespace valmora::services::cards
