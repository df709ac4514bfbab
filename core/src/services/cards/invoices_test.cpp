/*
 * Checks the invoice calendar and the invoice read models of the card service. Two tests run the
 * pure functions invoice_period and invoice_status against tables of cases. The rest use a
 * CardFixture database, built through its helpers (make_card, invoice, purchase, installment,
 * carryover, credit, pay). They check which period a date falls in and which open invoice receives
 * a credit. They also check the totals and statuses read back by load_card_invoices, load_invoice,
 * load_unpaid_invoices and load_incoming_carryovers, and the messages raised on bad input or bad
 * stored dates.
 */
#include "core/src/services/cards/invoices.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

// Dereferences the parse result unchecked, so it is only for literals known to parse.
dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

// The cases pin the rules. Each day is clamped to its month's last day: 30 and 31 in February 2024
// give 2024-02-29, and 31 in February 2023 gives 2023-02-28. The due date stays in the closing
// month only when the configured due day is larger than the closing day; otherwise it moves to the
// next month. The reference month is always the due date's month.
TEST(InvoiceCalendar, PeriodOfAMonth) {
  struct Case {
    int year, month;
    std::uint32_t closing, due;
    std::string_view closing_date, due_date, reference;
  };
  // The 2024-02 row with days 30 and 31 shows the due-month choice compares the configured days,
  // not the clamped ones: both clamp to the 29th, yet the due date stays in February because 31 >
  // 30.
  constexpr Case cases[] = {
      {2024, 5, 10, 20, "2024-05-10", "2024-05-20", "2024-05"},
      {2024, 3, 25, 5, "2024-03-25", "2024-04-05", "2024-04"},
      {2024, 2, 30, 31, "2024-02-29", "2024-02-29", "2024-02"},  // both clamped to the same day
      {2024, 2, 31, 10, "2024-02-29", "2024-03-10", "2024-03"},
      {2023, 2, 31, 10, "2023-02-28", "2023-03-10", "2023-03"},
      {2024, 4, 31, 10, "2024-04-30", "2024-05-10", "2024-05"},
      {2024, 6, 15, 15, "2024-06-15", "2024-07-15", "2024-07"},  // equal days: due next month
      {2024, 12, 20, 5, "2024-12-20", "2025-01-05", "2025-01"},
      {2024, 12, 28, 28, "2024-12-28", "2025-01-28", "2025-01"},
      {2024, 1, 31, 31, "2024-01-31", "2024-02-29", "2024-02"},
  };
  for (const auto& c : cases) {
    const InvoicePeriod p = invoice_period(c.year, c.month, c.closing, c.due);
    EXPECT_EQ(p.closing_date.to_string(), c.closing_date) << c.year << "-" << c.month;
    EXPECT_EQ(p.due_date.to_string(), c.due_date) << c.year << "-" << c.month;
    EXPECT_EQ(p.reference_month(), c.reference) << c.year << "-" << c.month;
  }
  // next() carries December into January of the following year.
  EXPECT_EQ(invoice_period(2024, 12, 10, 20).next().closing_date.to_string(), "2025-01-10");
}

// For an invoice closing 05-10 and due 05-20, a day before closing reads open, the closing day
// through the due day read closed, and later days read overdue. A paid invoice reads paid on any
// day, even before it closes.
TEST(InvoiceCalendar, StatusForADay) {
  struct Case {
    std::string_view today;
    bool paid;
    InvoiceStatus status;
  };
  constexpr Case cases[] = {
      {"2024-05-09", false, InvoiceStatus::open},    {"2024-05-10", false, InvoiceStatus::closed},
      {"2024-05-20", false, InvoiceStatus::closed},  {"2024-05-21", false, InvoiceStatus::overdue},
      {"2024-05-21", true, InvoiceStatus::paid},     {"2024-05-01", true, InvoiceStatus::paid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoice_status("2024-05-10", "2024-05-20", c.paid, c.today), c.status) << c.today;
  }
}

class Calendar : public testing::CardFixture {};

// For card 10/20, a date before the 10th belongs to that month's invoice, while the closing day
// itself and later days go to the next month. For card 25/5, the reference follows the due month,
// so 2024-12-24 falls in the invoice closing 2024-12-25 with reference 2025-01.
TEST_F(Calendar, PeriodThatADateFallsIn) {
  const std::string ten_twenty = make_card("Dez", 10, 20);
  const std::string late = make_card("Tarde", 25, 5);
  struct Case {
    const std::string* card;
    std::string_view date, closing, due, reference;
  };
  const Case cases[] = {
      {&ten_twenty, "2024-05-09", "2024-05-10", "2024-05-20", "2024-05"},
      {&ten_twenty, "2024-05-10", "2024-06-10", "2024-06-20", "2024-06"},  // the closing day: next invoice
      {&ten_twenty, "2024-05-11", "2024-06-10", "2024-06-20", "2024-06"},
      {&ten_twenty, "2024-12-15", "2025-01-10", "2025-01-20", "2025-01"},
      {&late, "2024-03-10", "2024-03-25", "2024-04-05", "2024-04"},
      {&late, "2024-03-25", "2024-04-25", "2024-05-05", "2024-05"},
      {&late, "2024-12-24", "2024-12-25", "2025-01-05", "2025-01"},
  };
  for (const auto& c : cases) {
    const InvoicePeriod p = invoice_period_for_date(db, record(*c.card), d(c.date));
    EXPECT_EQ(p.closing_date.to_string(), c.closing) << c.date;
    EXPECT_EQ(p.due_date.to_string(), c.due) << c.date;
    EXPECT_EQ(p.reference_month(), c.reference) << c.date;
  }
  // Working out the period from the card's days writes no invoice.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
}

// A stored invoice's own closing date outweighs the card's days: May stored as closing 05-05 means
// 05-06 already lands in June, while 05-04 still lands in May.
TEST_F(Calendar, StoredInvoicesThatClosedArePassedOver) {
  const std::string card = make_card("Dez", 10, 20);
  // The May invoice was stored closing earlier than the card's days say.
  invoice(card, "2024-05", "2024-05-05", "2024-05-20");
  EXPECT_EQ(invoice_period_for_date(db, record(card), d("2024-05-06")).reference_month(), "2024-06");
  EXPECT_EQ(invoice_period_for_date(db, record(card), d("2024-05-04")).reference_month(), "2024-05");

  // Twelve stored invoices in a row already closed: the 13th candidate is answered unlooked.
  const std::string odd = make_card("Estranho", 10, 20);
  // Fourteen invoices, 2024-01 through 2025-02, are all stored as closing 2023-01-01. From
  // 2023-12-31 the first candidate is 2024-01, so twelve candidates are passed over and the
  // thirteenth, 2025-01, is answered even though its stored row also closed.
  for (int m = 0; m < 14; ++m) {
    const dates::YearMonth ym = dates::YearMonth{2024, 1}.plus_months(m);
    invoice(odd, ym.to_key(), "2023-01-01", ym.to_key() + "-20");
  }
  EXPECT_EQ(invoice_period_for_date(db, record(odd), d("2023-12-31")).reference_month(), "2025-01");
}

// open_invoice_for_date creates the period's invoice when none is stored and finds the stored one
// afterwards. It skips invoices with a live payment and treats an invoice whose payment was
// cancelled as still open.
TEST_F(Calendar, OpenInvoiceForADate) {
  const std::string acc = account("Banco");
  const std::string card = make_card("Dez", 10, 20);
  const OpenInvoice created = open_invoice_for_date(db, record(card), d("2024-05-09"));
  EXPECT_EQ(created.reference_month, "2024-05");
  EXPECT_EQ(created.due_date, "2024-05-20");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE closing_date = '2024-05-10' AND due_date = '2024-05-20'"), 1);

  // Found again, with its stored (moved) due date.
  db.exec("UPDATE invoices SET due_date = '2024-05-21' WHERE id = ?1", created.id);
  const OpenInvoice again = open_invoice_for_date(db, record(card), d("2024-05-01"));
  EXPECT_EQ(again.id, created.id);
  EXPECT_EQ(again.due_date, "2024-05-21");

  // Paid: the next month's is created; a cancelled payment does not count.
  pay(card, created.id, acc, 100, "2024-05-15");
  // With May paid, a date in May's period moves on to the June invoice.
  EXPECT_EQ(open_invoice_for_date(db, record(card), d("2024-05-01")).reference_month, "2024-06");
  const std::string cancelled = invoice(card, "2024-08", "2024-08-10", "2024-08-20");
  pay(card, cancelled, acc, 100, "2024-08-15", "cancelled");
  // 2024-07-15 is past July's closing on the 10th, so the candidate is August, whose only payment
  // is cancelled.
  EXPECT_EQ(open_invoice_for_date(db, record(card), d("2024-07-15")).id, cancelled);

  // 36 paid invoices in a row.
  const std::string full = make_card("Cheio", 10, 20);
  // Thirty-six paid invoices, 2024-05 through 2027-04, leave no open invoice from May 2024 on, so
  // the search ends with the message below.
  for (int m = 0; m < 36; ++m) {
    const dates::YearMonth ym = dates::YearMonth{2024, 5}.plus_months(m);
    pay(full, invoice(full, ym.to_key(), ym.to_key() + "-10", ym.to_key() + "-20"), acc, 1, "2024-05-01");
  }
  EXPECT_EQ(message_of([&] { (void)open_invoice_for_date(db, record(full), d("2024-05-01")); }),
            "não há fatura em aberto para receber o crédito");
}

// Card 25/5: the April invoice closed on 2024-03-25, so the search starts at May. May is paid and
// is skipped. June is not stored and comes from the card's days, due 2024-06-05.
TEST_F(Calendar, NextOpenInvoiceAfterAnInvoice) {
  const std::string acc = account("Banco");
  const std::string card = make_card("Tarde", 25, 5);
  // The April invoice closes in March; the next candidates are May (closing in April) on.
  const std::string may = invoice(card, "2024-05", "2024-04-25", "2024-05-06");
  pay(card, may, acc, 100, "2024-05-01");
  const OpenInvoice next = next_open_invoice_after(db, record(card), "2024-04", "2024-03-25");
  EXPECT_EQ(next.reference_month, "2024-06");
  EXPECT_EQ(next.due_date, "2024-06-05");
  // The closing date argument must be an ISO date; a dd/mm/yyyy text is refused.
  EXPECT_EQ(message_of([&] { (void)next_open_invoice_after(db, record(card), "2024-04", "25/03/2024"); }),
            "fechamento de fatura inválido");
}

// card_due_date_for_date computes from the card's days without writing an invoice, prefers a
// stored invoice's due date (21 over 20), raises on an unreadable stored date and on an unknown
// card id.
TEST_F(Calendar, DueDateForACardAndDate) {
  const std::string card = make_card("Dez", 10, 20);
  EXPECT_EQ(card_due_date_for_date(db, card, d("2024-06-01")).to_string(), "2024-06-20");
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-21");
  EXPECT_EQ(card_due_date_for_date(db, card, d("2024-06-01")).to_string(), "2024-06-21");
  db.exec("UPDATE invoices SET due_date = '2024-06-xx' WHERE id = ?1", june);
  EXPECT_EQ(message_of([&] { (void)card_due_date_for_date(db, card, d("2024-06-01")); }),
            "vencimento de fatura inválido");
  EXPECT_EQ(message_of([&] { (void)card_due_date_for_date(db, "outro", d("2024-06-01")); }), "cartão não encontrado");
}

TEST_F(Calendar, TotalsOfAnInvoice) {
  const std::string acc = account("Banco");
  const std::string card = make_card("Dez", 10, 20);
  const std::string april = invoice(card, "2024-04", "2024-04-10", "2024-04-20");
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-20");

  // The 30000 purchase puts installments 2 and 3 of 3 in May and June; installment 1 has no row
  // here.
  const std::string tv = purchase(card, 30000, "2024-04-02");
  installment(tv, may, 2, 3, 10000, "2024-05-20");
  installment(tv, june, 3, 3, 10000, "2024-06-20");
  installment(purchase(card, 5000, "2024-05-01"), may, 1, 1, 5000, "2024-05-20", "paid");
  installment(purchase(card, 3000, "2024-05-02"), may, 1, 1, 3000, "2024-05-20", "cancelled");
  carryover(april, may, 2000);
  carryover(april, june, 999, "cancelled");
  credit(card, may, "refund", 1500, tv);
  credit(card, may, "carry", 700, std::nullopt, "cancelled");

  // The list comes back by reference month, so index 1 is May.
  const std::vector<InvoiceSummary> invoices = load_card_invoices(db, card, "2024-05-12");
  ASSERT_EQ(invoices.size(), 3u);
  const InvoiceSummary& m = invoices[1];
  EXPECT_EQ(m.reference_month, "2024-05");
  // May total is 10000 + 5000 + 2000 − 1500 = 15500. A paid installment still counts; the
  // cancelled 3000 installment, 700 credit and 999 carry-over do not.
  EXPECT_EQ(m.total, 15500);
  EXPECT_EQ(m.credits, 1500);
  EXPECT_EQ(m.prepaid, 0);
  EXPECT_EQ(m.carried_in, 2000);
  // 2024-05-12 falls between May's closing on the 10th and its due date on the 20th.
  EXPECT_EQ(m.status, InvoiceStatus::closed);
  EXPECT_EQ(m.paid_amount, 0);
  EXPECT_EQ(m.carried_out, 0);
  EXPECT_FALSE(m.carried_to_month.has_value());
  EXPECT_FALSE(m.payment_transaction_id.has_value());
  EXPECT_FALSE(m.pending_payment.has_value());

  // April was paid in part: its carry-over out makes it partially paid.
  const std::string payment = pay(card, april, acc, 4000, "2024-04-20");
  const std::vector<InvoiceSummary> after = load_card_invoices(db, card, "2024-05-12");
  EXPECT_EQ(after[0].status, InvoiceStatus::partially_paid);
  EXPECT_EQ(after[0].carried_out, 2000);
  EXPECT_EQ(after[0].carried_out_parts, 1);
  EXPECT_EQ(after[0].carried_to_month, "2024-05");
  EXPECT_EQ(after[0].paid_amount, 4000);
  EXPECT_EQ(after[0].payment_transaction_id, payment);
  EXPECT_EQ(after[0].payment_account_name, "Banco");
  // June is still open on 05-12, before its closing on 06-10.
  EXPECT_EQ(after[2].status, InvoiceStatus::open);

  // A pending payment entry of June shows as such.
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id, status) VALUES ('pend', ?1, 'card_payment', 'fatura', 10000, '2024-06-20', ?2, ?3, ?4, 'pending')",
      testing::kFamily, acc, card, june);
  const LoadedInvoice loaded = load_invoice(db, testing::kFamily, june, "2024-05-12");
  ASSERT_TRUE(loaded.invoice.pending_payment.has_value());
  EXPECT_EQ(loaded.invoice.pending_payment->id, "pend");
  EXPECT_EQ(loaded.invoice.pending_payment->account_name, "Banco");
  EXPECT_EQ(loaded.card.id, card);
  // Another family's id cannot reach the invoice.
  EXPECT_EQ(message_of([&] { (void)load_invoice(db, "outra", june, "2024-05-12"); }), "fatura não encontrada");
}

// What the pages that look ahead read of the unpaid invoices is each one's total, as the card
// reads it: paid invoices and those due later are left out, each card's come by reference month.
TEST_F(Calendar, UnpaidInvoicesWithTheirTotals) {
  const std::string acc = account("Banco");
  const std::string dez = make_card("Dez", 10, 20);
  const std::string azul = make_card("Azul", 1, 8);
  const std::string april = invoice(dez, "2024-04", "2024-04-10", "2024-04-20");
  const std::string may = invoice(dez, "2024-05", "2024-05-10", "2024-05-20");
  const std::string june = invoice(dez, "2024-06", "2024-06-10", "2024-06-20");
  const std::string july = invoice(dez, "2024-07", "2024-07-10", "2024-07-20");
  installment(purchase(dez, 4000, "2024-04-01"), april, 1, 1, 4000, "2024-04-20", "paid");
  pay(dez, april, acc, 4000, "2024-04-20");
  // The 20000 purchase puts 10000 in May and 10000 in July, so June holds only its 2500 refund and
  // reads −2500.
  const std::string tv = purchase(dez, 20000, "2024-04-02");
  installment(tv, may, 1, 2, 10000, "2024-05-20");
  installment(tv, july, 2, 2, 10000, "2024-07-20");
  installment(purchase(dez, 5000, "2024-05-01"), may, 1, 1, 5000, "2024-05-20", "paid");
  installment(purchase(dez, 3000, "2024-05-02"), may, 1, 1, 3000, "2024-05-20", "cancelled");
  carryover(april, may, 2000);
  carryover(april, june, 999, "cancelled");
  credit(dez, may, "refund", 1500, tv);
  credit(dez, may, "carry", 700, std::nullopt, "cancelled");
  credit(dez, june, "refund", 2500, tv);
  credit(dez, april, "refund", 100, tv);
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id, status) VALUES ('pend', ?1, 'card_payment', 'fatura', 1, '2024-06-20', ?2, ?3, ?4, 'pending')",
      testing::kFamily, acc, dez, june);
  // Azul's June invoice fell due before its May one.
  const std::string azul_may = invoice(azul, "2024-05", "2024-05-01", "2024-06-30");
  const std::string azul_june = invoice(azul, "2024-06", "2024-06-01", "2024-06-08");
  installment(purchase(azul, 700, "2024-04-20"), azul_may, 1, 1, 700, "2024-06-30");
  installment(purchase(azul, 900, "2024-05-20"), azul_june, 1, 1, 900, "2024-06-08");

  // With today 2024-06-30, April (paid) and July (due 07-20) are left out. Azul's May, due exactly
  // on 06-30, is kept.
  const std::vector<UnpaidCardInvoices> unpaid = load_unpaid_invoices(db, testing::kFamily, "2024-06-30");
  std::vector<std::string> read;
  for (const UnpaidCardInvoices& card : unpaid) {
    for (const UnpaidInvoice& i : card.invoices) {
      read.push_back(fmt::format("{} {} {} {}{}", card.card_name, i.reference_month, i.due_date.to_string(), i.amount,
                                 i.pending_payment ? " pending" : ""));
    }
  }
  // Within each card the invoices follow reference month, not due date: Azul's May, due 06-30,
  // comes before its June, due 06-08.
  EXPECT_EQ(read, (std::vector<std::string>{"Dez 2024-05 2024-05-20 15500", "Dez 2024-06 2024-06-20 -2500 pending",
                                            "Azul 2024-05 2024-06-30 700", "Azul 2024-06 2024-06-08 900"}));
  ASSERT_EQ(unpaid.size(), 2u);
  ASSERT_EQ(unpaid[0].invoices.size(), 2u);
  EXPECT_EQ(unpaid[0].card_id, dez);
  const std::vector<InvoiceSummary> summaries = load_card_invoices(db, dez, "2024-05-12");
  // Each unpaid amount equals the total load_card_invoices reads for the same invoice.
  EXPECT_EQ(unpaid[0].invoices[0].amount, summaries[1].total);
  EXPECT_EQ(unpaid[0].invoices[1].amount, summaries[2].total);
  EXPECT_EQ(load_unpaid_invoices(db, "outra", "2024-06-30").size(), 0u);

  // The due dates of the invoices and of the installments counted in them must read.
  installment(purchase(dez, 100, "2024-05-03"), may, 1, 1, 100, "2024-05-2x", "cancelled");
  EXPECT_EQ(load_unpaid_invoices(db, testing::kFamily, "2024-06-30").size(), 2u);
  db.exec("UPDATE installments SET status = 'pending' WHERE due_date = '2024-05-2x'");
  EXPECT_EQ(message_of([&] { (void)load_unpaid_invoices(db, testing::kFamily, "2024-06-30"); }), "data inválida");
  db.exec("UPDATE installments SET due_date = '2024-05-20' WHERE due_date = '2024-05-2x'");
  // An unreadable invoice due date fails the load the same way.
  db.exec("UPDATE invoices SET due_date = '2024-06-0x' WHERE id = ?1", azul_june);
  EXPECT_EQ(message_of([&] { (void)load_unpaid_invoices(db, testing::kFamily, "2024-06-30"); }), "data inválida");
}

// April's remainder is split into three carry-overs of 335, 333 and 333 into May, June and July.
// The cancelled 50 from May is not read. part counts April's carry-overs in target month order:
// June is 2 of 3 and July is 3 of 3.
TEST_F(Calendar, IncomingCarryoversOfAPlan) {
  const std::string card = make_card("Dez", 10, 20);
  const std::string april = invoice(card, "2024-04", "2024-04-10", "2024-04-20");
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-20");
  const std::string july = invoice(card, "2024-07", "2024-07-10", "2024-07-20");
  carryover(april, may, 335);
  carryover(april, june, 333);
  carryover(april, july, 333);
  carryover(may, june, 50, "cancelled");
  const auto in_june = load_incoming_carryovers(db, june);
  ASSERT_EQ(in_june.size(), 1u);
  EXPECT_EQ(in_june[0].amount, 333);
  EXPECT_EQ(in_june[0].from_reference_month, "2024-04");
  EXPECT_EQ(in_june[0].part, 2);
  EXPECT_EQ(in_june[0].parts, 3);
  EXPECT_EQ(load_incoming_carryovers(db, july)[0].part, 3);
}

}  // namespace
}  // namespace valmora::services::cards
