/*
 * Exercises create, update and cancel of card purchases on a card with a 100000 limit that closes
 * on day 10 and is due on day 20. The tests take database snapshots to show that a refused command
 * writes nothing. They cover the over-limit flag, which fields an update may change, the wait for
 * a paid invoice's payment to be undone, and refund credits (including carried ones) that block a
 * cancel.
 */
#include "core/src/services/cards/purchase_commands.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"
#include "core/src/services/cards/payment_commands.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

class PurchaseCommands : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    bank = account("Banco", 0, "2024-01-01");
    food = category("Mercado", "expense");
    card = make_card("Roxo", 10, 20, 100000, bank);
    // With no business-day shift, invoice dates stay on days 10 and 20.
    db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
  }

  // Builds a single-category purchase under the food category; n sets the number of installments.
  PurchaseInput input(std::int64_t amount, std::string_view date, std::uint32_t n = 1) {
    PurchaseInput in;
    in.credit_card_id = card;
    in.description = "Compra";
    in.amount = amount;
    in.date = std::string(date);
    in.installments = n;
    in.category_id = food;
    return in;
  }

  PurchaseChanges changes(std::string_view description, std::string category) {
    PurchaseChanges c;
    c.description = std::string(description);
    c.category_id = std::move(category);
    return c;
  }

  // Gives an empty string when the card has no invoice for the month.
  std::string invoice_of(std::string_view month) {
    return db.query_one("SELECT id FROM invoices WHERE credit_card_id = ?1 AND reference_month = ?2",
                        [](const db::Row& r) { return r.text(0); }, card, month)
        .value_or("");
  }

  std::string bank, food, card;
};

TEST_F(PurchaseCommands, CreatePastTheLimitAnswersOverLimit) {
  // 30000 leaves 70000 of the 100000 limit, so the purchase is not over the limit.
  const CreatedPurchase small = create_card_purchase(db, input(30000, "2024-05-01"), "2024-05-02");
  EXPECT_FALSE(small.over_limit);
  // 80000 more brings the used amount to 110000, leaving -10000 available; the purchase is still
  // recorded.
  const CreatedPurchase big = create_card_purchase(db, input(80000, "2024-05-01", 2), "2024-05-02");
  EXPECT_TRUE(big.over_limit);
  EXPECT_TRUE(big.detail.card.over_limit);
  EXPECT_EQ(big.detail.card.available, -10000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'expense'"), 2);
  // Both purchases are dated before the 05-10 closing. May therefore holds the 30000 and the first
  // 40000 part, and June holds the second part.
  ASSERT_EQ(big.detail.invoices.size(), 2u);
  EXPECT_EQ(big.detail.invoices[0].installments.size(), 2u);

  // A refusal of the recording leaves every table as it was.
  const std::string before = snapshot();
  // 49 installments is above the 48 allowed; the transaction is never committed, so the snapshot
  // stays equal.
  EXPECT_EQ(message_of([&] { (void)create_card_purchase(db, input(1000, "2024-05-01", 49), "2024-05-02"); }),
            "a compra pode ser dividida de 1 a 48 parcelas");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(PurchaseCommands, UpdateChangesOnlyDescriptiveFields) {
  const std::string home = category("Casa", "expense");
  // The last argument creates this category inactive, as the refusal below shows.
  const std::string other_old = category("Antiga", "expense", std::nullopt, false);
  const std::string id = create_card_purchase(db, input(3000, "2024-05-01", 3), "2024-05-02").transaction_id;
  // Archiving food after the purchase does not block keeping it, because the purchase already uses
  // it.
  db.exec("UPDATE categories SET active = 0 WHERE id = ?1", food);  // archived after the purchase
  // The fingerprint includes updated_at, so any write to an installment would change it.
  const std::string installments_before =
      db.query_one("SELECT group_concat(id || status || amount || due_date || updated_at) FROM installments",
                   [](const db::Row& r) { return r.text(0); })
          .value_or("");

  // The description is trimmed and its inner spaces collapsed, giving 'Feira do mês'.
  PurchaseChanges keep = changes("  Feira  do mês ", food);
  keep.responsible_user_id = std::string(testing::kMember);
  keep.tags = {tag("casa")};
  update_card_purchase(db, id, keep, "2024-05-02");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE description = 'Feira do mês' AND responsible_user_id "
                  "IS NOT NULL"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_tags"), 1);

  // An inactive category that the purchase never used is refused.
  EXPECT_EQ(message_of([&] { (void)update_card_purchase(db, id, changes("X", other_old), "2024-05-02"); }),
            "a categoria Antiga está inativa");
  PurchaseChanges split = changes("Feira", food);
  // The parts sum to 3000, matching the purchase amount, but a single category is still set, so
  // the update is refused.
  split.splits = {{home, 2000}, {food, 1000}};
  EXPECT_EQ(message_of([&] { (void)update_card_purchase(db, id, split, "2024-05-02"); }),
            "compra dividida não tem categoria única: a categoria vai em cada parte");
  // A blank category counts as none, so the split is accepted, with the archived food kept inside
  // a part.
  split.category_id = " ";
  update_card_purchase(db, id, split, "2024-05-02");  // the archived category is kept inside a part
  // Responsible member and tags were not given, so both are cleared and the single category
  // becomes null.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE category_id IS NULL AND responsible_user_id IS NULL AND "
                  "type = 'expense'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_splits"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_tags"), 0);

  // Going back to a single category removes the split parts.
  update_card_purchase(db, id, changes("Feira", home), "2024-05-02");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_splits"), 0);
  EXPECT_EQ(db.query_one("SELECT group_concat(id || status || amount || due_date || updated_at) FROM installments",
                         [](const db::Row& r) { return r.text(0); })
                .value_or(""),
            installments_before);

  cancel_card_purchase(db, id, "2024-05-02");
  EXPECT_EQ(message_of([&] { (void)update_card_purchase(db, id, changes("Y", home), "2024-05-02"); }),
            "compra cancelada não pode ser editada");
  EXPECT_EQ(message_of([&] { (void)update_card_purchase(db, "nada", changes("Y", home), "2024-05-02"); }),
            "compra no cartão não encontrada");
}

TEST_F(PurchaseCommands, CancelWaitsForThePaymentToBeUndone) {
  // Three installments of 10000 fall in May, June and July.
  const std::string id = create_card_purchase(db, input(30000, "2024-05-01", 3), "2024-05-02").transaction_id;
  PaymentInput full;
  full.date = "2024-05-12";
  pay_invoice(db, invoice_of("2024-05"), full, "2024-05-12");
  const std::string before = snapshot();
  // The refusal names the earliest paid month, 05/2024.
  EXPECT_EQ(message_of([&] { (void)cancel_card_purchase(db, id, "2024-05-12"); }),
            "esta compra tem parcela na fatura de 05/2024, que já está paga; desfaça o pagamento dessa fatura para "
            "cancelar a compra");
  EXPECT_EQ(snapshot(), before);

  undo_invoice_payment(db, invoice_of("2024-05"), "2024-05-12");
  // With the payment undone, nothing blocks the cancel.
  const CardDetail detail = cancel_card_purchase(db, id, "2024-05-12");
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'cancelled'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE id = '" + id + "' AND status = 'cancelled'"), 1);
  // Nothing left to pay: the pending entry of May is gone, the empty invoices are hidden.
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending'"), 0);
  EXPECT_TRUE(detail.invoices.empty());

  const std::string after = snapshot();
  // A second cancel on a cancelled purchase writes nothing, not even updated_at.
  cancel_card_purchase(db, id, "2024-05-12");  // again: nothing written
  EXPECT_EQ(snapshot(), after);
}

TEST_F(PurchaseCommands, CancelRefusedWhileARefundCreditStillCounts) {
  const std::string id = create_card_purchase(db, input(30000, "2024-05-01", 3), "2024-05-02").transaction_id;
  // A 15000 refund still credited on June blocks the cancel.
  const std::string refund = credit(card, invoice_of("2024-06"), "refund", 15000, id);
  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)cancel_card_purchase(db, id, "2024-05-02"); }),
            "esta compra tem estorno com crédito na fatura; desfaça o estorno antes de cancelar a compra");
  EXPECT_EQ(snapshot(), before);

  // Its surplus carried to another invoice still counts.
  db.exec("UPDATE card_credits SET credit_amount = 0 WHERE id = ?1", refund);
  db.exec(
      "INSERT INTO card_credits (id, credit_card_id, parent_id, kind, description, date, amount, invoice_id, "
      "credit_amount) VALUES ('carry', ?1, ?2, 'carry', 'Saldo', '2024-06-10', 0, ?3, 500)",
      card, refund, invoice_of("2024-07"));
  // The carry is reached through parent_id, so the cancel is still refused.
  EXPECT_EQ(message_of([&] { (void)cancel_card_purchase(db, id, "2024-05-02"); }),
            "esta compra tem estorno com crédito na fatura; desfaça o estorno antes de cancelar a compra");

  // With every credit cancelled, none is active and the cancel goes through.
  db.exec("UPDATE card_credits SET status = 'cancelled'");
  EXPECT_NO_THROW((void)cancel_card_purchase(db, id, "2024-05-02"));
}

}  // namespace
}  // namespace valmora::services::cards
