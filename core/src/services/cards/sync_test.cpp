/*
 * Tests invoice synchronisation on a fixture database whose bank account opens on 2024-01-01. The
 * tests cover due dates moved to the next business day with and without cached holidays, the
 * pending payment entry following an invoice's total, surplus credits carried newest first,
 * automatic debit and a refused one, and sync_cards listing overdue invoices across cards. Several
 * tests compare snapshot() before and after a repeated run, to show that a run with nothing
 * changed writes nothing.
 */
#include "core/src/services/cards/sync.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"
#include "core/src/services/cards/invoices.h"
#include "core/src/services/online/holidays.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

class Sync : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    // Opening on 2024-01-01, before every due date used here, so invoices paid from this account
    // get pending entries.
    bank = account("Banco", 0, "2024-01-01");
  }

  // Holidays are loaded on each run, so rows put into online_cache or settings mid-test take
  // effect on the next run.
  std::vector<AutoPaidInvoice> run(const std::string& card, std::string_view today) {
    return sync_card_invoices(db, testing::kFamily, card, today, online::load_holidays(db));
  }

  std::string text(std::string_view sql, const std::string& arg) {
    // "(none)" stands for no row found.
    return db.query_one(sql, [](const db::Row& r) { return r.text(0); }, arg).value_or("(none)");
  }

  std::string bank;
};

TEST_F(Sync, DueDatesMoveToTheNextBusinessDayOnce) {
  // 2024-06-22 is a Saturday.
  const std::string card = make_card("Roxo", 12, 22, 100000, bank);
  // Due on Saturday 2024-06-22, with one pending and one paid installment.
  const std::string june = invoice(card, "2024-06", "2024-06-12", "2024-06-22");
  const std::string pending = installment(purchase(card, 1000, "2024-06-01"), june, 1, 1, 1000, "2024-06-22");
  const std::string paid = installment(purchase(card, 500, "2024-06-02"), june, 1, 1, 500, "2024-06-22", "paid");
  run(card, "2024-06-01");
  // Moved to Monday 2024-06-24; only the pending installment follows it.
  EXPECT_EQ(text("SELECT due_date FROM invoices WHERE id = ?1", june), "2024-06-24");
  EXPECT_EQ(text("SELECT due_date FROM installments WHERE id = ?1", pending), "2024-06-24");
  EXPECT_EQ(text("SELECT due_date FROM installments WHERE id = ?1", paid), "2024-06-22");
  const std::string after = snapshot();
  run(card, "2024-06-01");
  EXPECT_EQ(snapshot(), after);

  // With the holiday feature on and the Monday cached as a holiday: Tuesday.
  const std::string other = make_card("Azul", 12, 22, 100000, bank);
  const std::string other_june = invoice(other, "2024-06", "2024-06-12", "2024-06-22");
  // Marks Monday 2024-06-24 as a holiday in the cache, which is used only once the online_holidays
  // setting is on.
  db.exec("INSERT INTO online_cache (key, payload) VALUES ('feriados:2024', '[\"2024-06-24\"]')");
  run(other, "2024-06-01");
  EXPECT_EQ(text("SELECT due_date FROM invoices WHERE id = ?1", other_june), "2024-06-24");  // feature off
  // Puts the Saturday back so the next run has something to move.
  db.exec("UPDATE invoices SET due_date = '2024-06-22' WHERE id = ?1", other_june);
  db.exec("INSERT INTO settings (key, value) VALUES ('online_holidays', '1')");
  run(other, "2024-06-01");
  // Saturday, then the holiday Monday, lands on Tuesday 2024-06-25.
  EXPECT_EQ(text("SELECT due_date FROM invoices WHERE id = ?1", other_june), "2024-06-25");

  // A card without business days keeps a Sunday.
  const std::string sunday = make_card("Domingo", 13, 23, 100000, bank);
  // With business_days off, Sunday 2024-06-23 is kept.
  db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", sunday);
  const std::string sunday_june = invoice(sunday, "2024-06", "2024-06-13", "2024-06-23");
  run(sunday, "2024-06-01");
  EXPECT_EQ(text("SELECT due_date FROM invoices WHERE id = ?1", sunday_june), "2024-06-23");
}

TEST_F(Sync, PendingPaymentFollowsTheInvoice) {
  // Business days are turned off in each of these tests so due dates stay as written.
  const std::string card = make_card("Roxo", 10, 20, 100000, bank);
  db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  const std::string first = installment(purchase(card, 1000, "2024-05-01"), may, 1, 1, 1000, "2024-05-20");
  run(card, "2024-05-09");  // open: none
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment'"), 0);

  // Closing day: May is closed with 1000 to pay, so a pending entry appears on the card's account.
  run(card, "2024-05-10");
  const std::string entry = text(
      "SELECT description || '|' || amount || '|' || date || '|' || account_id || '|' || status FROM transactions "
      "WHERE type = 'card_payment' AND invoice_id = ?1",
      may);
  // The description joins the card's name with the month label 05/2024.
  EXPECT_EQ(entry, "Fatura Roxo 05/2024|1000|2024-05-20|" + bank + "|pending");
  const std::string settled = snapshot();
  run(card, "2024-05-11");
  EXPECT_EQ(snapshot(), settled);

  installment(purchase(card, 300, "2024-05-02"), may, 1, 1, 300, "2024-05-20");
  // A new 300 installment raises the total to 1300, and the same entry is updated rather than a
  // second one added.
  run(card, "2024-05-11");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND amount = 1300"), 1);

  // Nothing to pay any more: the entry goes.
  db.exec("UPDATE installments SET status = 'cancelled' WHERE invoice_id = ?1", may);
  (void)first;
  // With every installment cancelled, the total is 0 and the entry is deleted.
  run(card, "2024-05-11");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment'"), 0);

  // An invoice due before the account's opening date gets none.
  const std::string late = account("Nova", 0, "2024-07-01");
  const std::string other = make_card("Novo", 10, 20, 100000, late);
  db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", other);
  installment(purchase(other, 100, "2024-05-01"), invoice(other, "2024-05", "2024-05-10", "2024-05-20"), 1, 1, 100,
              "2024-05-20");
  run(other, "2024-05-12");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment'"), 0);
}

TEST_F(Sync, SurplusCreditMovesNewestFirst) {
  const std::string card = make_card("Roxo", 10, 20, 100000, bank);
  db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  const std::string tv = purchase(card, 10000, "2024-05-01");
  installment(tv, may, 1, 1, 10000, "2024-05-20");
  // Refunds of 8000 and 5000 against a 10000 invoice give a total of −3000. created_at is set so
  // that the later credit is the newer one.
  const std::string older = credit(card, may, "refund", 8000, tv);
  db.exec("UPDATE card_credits SET created_at = '2024-05-02T00:00:00.000Z' WHERE id = ?1", older);
  const std::string newer = credit(card, may, "refund", 5000, tv);
  db.exec("UPDATE card_credits SET created_at = '2024-05-03T00:00:00.000Z' WHERE id = ?1", newer);

  // While May is open its negative total stays put.
  run(card, "2024-05-09");  // open: the credits wait for the closing
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_credits WHERE kind = 'carry'"), 0);
  run(card, "2024-05-10");
  // The newer credit gave up all 3000 of the surplus: 5000 − 3000 = 2000. The older one kept its
  // 8000.
  EXPECT_EQ(text("SELECT credit_amount FROM card_credits WHERE id = ?1", newer), "2000");
  EXPECT_EQ(text("SELECT credit_amount FROM card_credits WHERE id = ?1", older), "8000");
  EXPECT_EQ(text("SELECT c.credit_amount || '|' || c.parent_id || '|' || v.reference_month || '|' || c.description || "
                 "'|' || c.date || '|' || c.amount FROM card_credits c JOIN invoices v ON v.id = c.invoice_id "
                 "WHERE c.kind = ?1",
                 "carry"),
            "3000|" + newer + "|2024-06|Saldo a favor da fatura 05/2024|2024-05-10|0");
  // May now totals 10000 − 8000 − 2000 = 0, and June, open, received −3000 and keeps it.
  const auto invoices = load_card_invoices(db, card, "2024-05-10");
  EXPECT_EQ(invoices[0].total, 0);
  EXPECT_EQ(invoices[1].total, -3000);
  // Neither invoice has a positive total, so no payment entry exists.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment'"), 0);
  const std::string after = snapshot();
  run(card, "2024-05-10");
  EXPECT_EQ(snapshot(), after);
}

TEST_F(Sync, AutomaticDebit) {
  // 2025-03-05 and 2025-04-07 are weekdays.
  const std::string card = make_card("Roxo", 25, 5, 100000, bank);
  db.exec("UPDATE credit_cards SET business_days = 0, auto_debit_since = '2025-03-10' WHERE id = ?1", card);
  const std::string march = invoice(card, "2025-03", "2025-02-25", "2025-03-05");
  const std::string april = invoice(card, "2025-04", "2025-03-25", "2025-04-07");
  installment(purchase(card, 700, "2025-02-01"), march, 1, 1, 700, "2025-03-05");
  installment(purchase(card, 900, "2025-03-01"), april, 1, 1, 900, "2025-04-07");

  // A day before April's due date: nothing is debited, and March falls outside the window.
  EXPECT_TRUE(run(card, "2025-04-06").empty());
  const auto paid = run(card, "2025-04-07");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].reference_month, "2025-04");
  EXPECT_EQ(paid[0].amount, 900);
  EXPECT_EQ(paid[0].date, "2025-04-07");
  EXPECT_EQ(paid[0].account_name, "Banco");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'confirmed'"), 1);
  EXPECT_EQ(text("SELECT t.date || '|' || t.amount FROM invoices v JOIN transactions t "
                 "ON t.id = v.payment_transaction_id WHERE v.id = ?1",
                 april),
            "2025-04-07|900");
  // The second run skips April because it is now paid.
  EXPECT_TRUE(run(card, "2025-04-08").empty());  // once
  // March was due before the debit was switched on: left to the user, with its pending entry.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending'"), 1);

  // Undone by the user: not paid again. A cancelled prepayment would not have blocked it.
  db.exec("UPDATE transactions SET status = 'cancelled' WHERE id = (SELECT payment_transaction_id FROM invoices "
          "WHERE id = ?1)",
          april);
  db.exec("UPDATE invoices SET payment_transaction_id = NULL WHERE id = ?1", april);
  db.exec("UPDATE installments SET status = 'pending' WHERE invoice_id = ?1", april);
  EXPECT_TRUE(run(card, "2025-04-09").empty());

  const std::string may = invoice(card, "2025-05", "2025-04-25", "2025-05-05");
  installment(purchase(card, 400, "2025-04-01"), may, 1, 1, 400, "2025-05-05");
  // A cancelled transaction tied to a prepayment credit is excluded by kPaymentUndone, so May is
  // still debited on its due date.
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id, status) VALUES ('adiant', ?1, 'card_payment', 'adiantamento', 50, '2025-04-20', ?2, ?3, ?4, "
      "'cancelled')",
      testing::kFamily, bank, card, may);
  const std::string prepay = credit(card, may, "prepayment", 50, std::string("adiant"), "cancelled");
  (void)prepay;
  const auto may_paid = run(card, "2025-05-05");
  ASSERT_EQ(may_paid.size(), 1u);
  EXPECT_EQ(may_paid[0].reference_month, "2025-05");
}

TEST_F(Sync, RefusedAutomaticPaymentLeavesItsPendingEntry) {
  const std::string card = make_card("Roxo", 25, 5, 100000, bank);
  db.exec("UPDATE credit_cards SET business_days = 0, auto_debit_since = '2025-01-01' WHERE id = ?1", card);
  const std::string april = invoice(card, "2025-04", "2025-03-25", "2025-04-07");
  installment(purchase(card, 900, "2025-03-01"), april, 1, 1, 900, "2025-04-07");
  // Archiving the account makes apply_invoice_payment refuse, and the savepoint is rolled back.
  db.exec("UPDATE accounts SET active = 0 WHERE id = ?1", bank);  // the payment refuses an archived account
  EXPECT_TRUE(run(card, "2025-04-07").empty());
  // The pending entry written earlier in the same run survives the rollback; no installment or
  // invoice shows the payment.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'confirmed'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'paid'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE payment_transaction_id IS NOT NULL"), 0);
}

TEST_F(Sync, SyncCardsListsOverdueInvoicesByDueDate) {
  // With no cards, both lists are empty.
  EXPECT_TRUE(sync_cards(db, "2025-03-01").auto_paid.empty());
  EXPECT_TRUE(sync_cards(db, "2025-03-01").overdue.empty());
  const std::string b = make_card("b", 1, 10, 100000, bank);
  const std::string a = make_card("A", 1, 10, 100000, bank);
  db.exec("UPDATE credit_cards SET business_days = 0");
  // Card b is archived and named in lower case, so it sorts after A under NOCASE.
  db.exec("UPDATE credit_cards SET active = 0 WHERE id = ?1", b);  // archived cards count too
  const auto owed = [&](const std::string& card, std::string_view month, std::string_view due) {
    const std::string inv = invoice(card, month, std::string(month) + "-01", due);
    installment(purchase(card, 100, "2024-12-20"), inv, 1, 1, 100, due);
    return inv;
  };
  owed(b, "2025-02", "2025-02-10");
  owed(a, "2025-01", "2025-01-15");
  owed(a, "2025-02", "2025-02-10");
  // An overdue invoice with total 0 is not listed.
  const std::string empty = invoice(a, "2024-12", "2024-12-01", "2024-12-10");
  (void)empty;
  const CardSyncResult result = sync_cards(db, "2025-03-01");
  ASSERT_EQ(result.overdue.size(), 3u);
  // A's invoice due 2025-01-15 comes first. The two due on 2025-02-10 keep card order, so A comes
  // before b.
  EXPECT_EQ(result.overdue[0].card_name, "A");
  EXPECT_EQ(result.overdue[0].due_date, "2025-01-15");
  EXPECT_EQ(result.overdue[1].card_name, "A");
  EXPECT_EQ(result.overdue[1].due_date, "2025-02-10");
  EXPECT_EQ(result.overdue[2].card_name, "b");
  EXPECT_EQ(result.overdue[2].total, 100);

  const std::string before = snapshot();
  // Month 13 is invalid: the call throws, and the snapshot shows nothing was written.
  EXPECT_EQ(message_of([&] { (void)sync_cards(db, "2025-13-01"); }), "a data de hoje é inválida");
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace valmora::services::cards
