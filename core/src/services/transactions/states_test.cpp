/*
 * Tests state changes on entries: cancelling, reconciling, the period summary and bulk settling of
 * overdue planned entries. The States fixture opens accounts A and B and offers three helpers.
 * They read an entry's status, count its update rows in `audit_log`, and push `updated_at` back to
 * a fixed past stamp so that a later write shows as a new value.
 */
#include "core/src/services/transactions/states.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/transactions/queries.h"

namespace valmora::services::transactions {
namespace {

using testing::kFamily;

using testing::message_of;

class States : public testing::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    a = account("A", 0, "2024-01-01");
    b = account("B", 0, "2024-01-01");
  }

  // Reads the status straight from the table, which also sees rows the views might hide.
  std::string status_of(const std::string& id) {
    return *db.query_one("SELECT status FROM transactions WHERE id = ?1", [](const db::Row& r) { return r.text(0); },
                         id);
  }
  // Counts the update rows the audit log holds for one entry.
  std::int64_t history_rows(const std::string& id) {
    return db.query_int("SELECT COUNT(*) FROM audit_log WHERE entity = 'transactions' AND entity_id = ?1 "
                        "AND action = 'update'",
                        id)
        .value_or(0);
  }
  // Any later write replaces this fixed stamp, so a stamp left unchanged shows that nothing was
  // written.
  void back_date_updated_at(const std::string& id) {
    db.exec("UPDATE transactions SET updated_at = '2000-01-01T00:00:00.000Z' WHERE id = ?1", id);
  }

  std::string a, b;
};

TEST_F(States, CancelOnceAndOnlyWhatTheLedgerOwns) {
  const std::string income = raw_entry("income", 100, "2025-03-01", a);
  // After back-dating, a new `updated_at` proves the first cancel wrote.
  back_date_updated_at(income);
  const TransactionView first = cancel_transaction(db, income);
  EXPECT_EQ(first.status, TransactionStatus::Cancelled);
  EXPECT_NE(first.updated_at, "2000-01-01T00:00:00.000Z");
  // The second cancel keeps `updated_at`, and the test expects a single update row in the entry's
  // audit log.
  const TransactionView second = cancel_transaction(db, income);
  EXPECT_EQ(second.updated_at, first.updated_at);
  EXPECT_EQ(history_rows(income), 1);
  // A pending transfer can be cancelled like any ledger entry.
  EXPECT_EQ(cancel_transaction(db, raw_entry("transfer", 1, "2025-03-01", a, b, "pending")).status,
            TransactionStatus::Cancelled);

  const std::string visa = card("Visa", a);
  db.exec(
      "INSERT INTO invoices (id, credit_card_id, reference_month, closing_date, due_date) "
      "VALUES ('inv', ?1, '2025-03', '2025-03-05', '2025-03-15')",
      visa);
  const std::string payment = ids::new_uuid_v7();
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, credit_card_id, "
      "invoice_id, status) VALUES (?1, ?2, 'card_payment', 'Fatura', 300, '2025-03-15', ?3, ?4, 'inv', 'pending')",
      payment, kFamily, a, visa);
  const std::string purchase = raw_entry("expense", 300, "2025-03-01", std::nullopt, std::nullopt, "confirmed", visa);
  const std::string applied = raw_investment_entry("redemption", 100, "2025-03-01", a, investment("CDB"));
  // Each refusal has its own message, and the payment keeps its `pending` status afterwards.
  EXPECT_EQ(message_of([&] { cancel_transaction(db, payment); }), "pagamento de fatura é desfeito pela tela do cartão");
  EXPECT_EQ(message_of([&] { cancel_transaction(db, purchase); }), "compra no cartão é cancelada pela tela do cartão");
  EXPECT_EQ(message_of([&] { cancel_transaction(db, applied); }),
            "aplicação e resgate são desfeitos pela tela de Investimentos");
  EXPECT_EQ(message_of([&] { cancel_transaction(db, "nada"); }), "lançamento não encontrado");
  EXPECT_EQ(status_of(payment), "pending");
}

TEST_F(States, ReconcileKeepsTheFirstStamp) {
  const std::string id = raw_entry("expense", 100, "2025-03-01", a, std::nullopt, "pending");
  // Marking sets `reconciled_at`; a second mark keeps that stamp but still moves `updated_at`.
  const TransactionView marked = set_transaction_reconciled(db, id, true);
  EXPECT_TRUE(marked.reconciled);
  const auto stamp = [&] {
    return db.query_one("SELECT reconciled_at FROM transactions WHERE id = ?1",
                        [](const db::Row& r) { return r.opt_text(0); }, id)
        .value();
  };
  const auto first = stamp();
  ASSERT_TRUE(first);
  back_date_updated_at(id);
  const TransactionView again = set_transaction_reconciled(db, id, true);
  EXPECT_EQ(stamp(), first);
  EXPECT_NE(again.updated_at, "2000-01-01T00:00:00.000Z");
  EXPECT_EQ(history_rows(id), 1);
  // Unmarking clears the stamp.
  EXPECT_FALSE(set_transaction_reconciled(db, id, false).reconciled);
  EXPECT_FALSE(stamp());

  // Once the entry is cancelled, reconciling is refused.
  cancel_transaction(db, id);
  EXPECT_EQ(message_of([&] { set_transaction_reconciled(db, id, true); }), "lançamento cancelado não é conferido");
}

TEST_F(States, Summary) {
  // An empty period sums to zero.
  EXPECT_EQ(transaction_summary(db, "2025-01-01", "2025-12-31").net, 0);
  const std::string visa = card("Visa", a);
  // Only the confirmed income of 1000 on 12-31 counts; the 2026 income is out of range and the 70
  // is pending.
  raw_entry("income", 1000, "2025-12-31", a);
  raw_entry("income", 50, "2026-01-01", a);
  raw_entry("income", 70, "2025-06-01", a, std::nullopt, "pending");
  // The expense is 300 on the card plus 200 = 500; the cancelled 99 and the transfer do not count,
  // so net = 1000 - 500 = 500.
  raw_entry("expense", 300, "2025-03-01", std::nullopt, std::nullopt, "confirmed", visa);
  raw_entry("expense", 200, "2025-03-01", a);
  raw_entry("expense", 99, "2025-03-01", a, std::nullopt, "cancelled");
  raw_entry("transfer", 400, "2025-03-01", a, b);
  const TransactionSummary s = transaction_summary(db, "2025-01-01", "2025-12-31");
  EXPECT_EQ(s.income, 1000);
  EXPECT_EQ(s.expense, 500);
  EXPECT_EQ(s.net, 500);
  EXPECT_EQ(message_of([&] { (void)transaction_summary(db, "2025-12-31", "2025-01-01"); }),
            "a data inicial é depois da final");

  // max/2+1 taken twice is max+1, so the income sum overflows even before the earlier 1000 is
  // added.
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  raw_entry("income", kHuge, "2025-05-01", a);
  raw_entry("income", kHuge, "2025-05-02", a);
  EXPECT_EQ(message_of([&] { (void)transaction_summary(db, "2025-01-01", "2025-12-31"); }),
            "soma monetária excedeu o limite");
}

TEST_F(States, SettleIsAllOrNothing) {
  const std::string p1 = raw_entry("expense", 10, "2025-03-01", a, std::nullopt, "pending");
  const std::string p2 = raw_entry("income", 10, "2025-03-10", a, std::nullopt, "pending");
  const std::string tomorrow = raw_entry("expense", 10, "2025-03-11", a, std::nullopt, "pending");
  const std::string done = raw_entry("expense", 10, "2025-03-01", a);
  constexpr auto kNotOverdue = "um dos lançamentos escolhidos não é mais um previsto vencido";

  // Empty ids are refused before the bad today is checked.
  EXPECT_EQ(message_of([&] { settle_pending(db, {}, "bad", SettleAction::Confirm); }),
            "escolha ao menos um lançamento");
  EXPECT_EQ(message_of([&] { settle_pending(db, {p1}, "2025-3-10", SettleAction::Confirm); }),
            "a data de hoje inválida");
  // One confirmed id among the chosen ones refuses the whole call.
  EXPECT_EQ(message_of([&] { settle_pending(db, {p1, done}, "2025-03-10", SettleAction::Confirm); }), kNotOverdue);
  // One id dated after today refuses a Cancel too.
  EXPECT_EQ(message_of([&] { settle_pending(db, {p1, tomorrow}, "2025-03-10", SettleAction::Cancel); }), kNotOverdue);
  // `p1` is still pending after the refused calls, so nothing was written.
  EXPECT_EQ(status_of(p1), "pending");

  // The repeated `p1` is counted once.
  EXPECT_EQ(settle_pending(db, {p1, p2, p1}, "2025-03-10", SettleAction::Confirm), 2);
  EXPECT_EQ(status_of(p1), "confirmed");
  EXPECT_EQ(status_of(p2), "confirmed");
  // `p1` is now confirmed, so it is no longer an overdue planned entry.
  EXPECT_EQ(message_of([&] { settle_pending(db, {p1}, "2025-03-10", SettleAction::Confirm); }), kNotOverdue);
}

TEST_F(States, ConfirmRefusesAnArchivedAccount) {
  const std::string transfer = ids::new_uuid_v7();
  // A transfer with B as its destination, inserted pending; archiving B afterwards makes only the
  // destination inactive.
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, destination_account_id, "
      "status) VALUES (?1, ?2, 'transfer', 'Reserva', 10, '2025-03-01', ?3, ?4, 'pending')",
      transfer, kFamily, a, b);
  db.exec("UPDATE accounts SET active = 0 WHERE id = ?1", b);
  // The message names the entry's description and the archived account.
  EXPECT_EQ(message_of([&] { settle_pending(db, {transfer}, "2025-03-10", SettleAction::Confirm); }),
            "Reserva é da conta B, que está inativa");
  // Cancelling the same entry is allowed even though B is archived.
  EXPECT_EQ(settle_pending(db, {transfer}, "2025-03-10", SettleAction::Cancel), 1);
  EXPECT_EQ(status_of(transfer), "cancelled");
}

}  // namespace
}  // namespace valmora::services::transactions
