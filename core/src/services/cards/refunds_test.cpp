/*
 * Exercises the refund service against a database built by the card fixture. Rescaling and the
 * JSON change record are tested as pure functions first; then refunds of real purchases are
 * checked through SQL on transactions, installments, splits and card_credits. Most database tests
 * compare snapshot() before and after a refused call to show that a refusal writes nothing. The
 * undo tests follow a fixed order: purchase, an optional payment or sync, the refund, then
 * revert_refund, with latest_credit picking the credit just written.
 */
#include "core/src/services/cards/refunds.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"
#include "core/src/services/cards/payment_commands.h"
#include "core/src/services/cards/purchase_commands.h"
#include "core/src/services/cards/sync.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;
using Parts = std::vector<std::pair<std::string, std::int64_t>>;

// Each case traced. 5000/3000/2000 rescaled to 7001 floors to 3500, 2100 and 1400, and the
// remaining 1 goes to the largest new part. 100/100 rescaled to 101 floors to 50 and 50, and the 1
// goes to the last of the equals. 9998/1/1 rescaled to 10 floors to 9, 0 and 0, so a takes the
// remainder and the zero parts are dropped. A total of 0 or no parts gives an empty list. The last
// case needs 128-bit products.
TEST(RefundRecords, RescaleSplits) {
  struct Case {
    Parts parts;
    std::int64_t total;
    Parts expected;
  };
  const Case cases[] = {
      {{{"a", 5000}, {"b", 3000}, {"c", 2000}}, 7001, {{"a", 3501}, {"b", 2100}, {"c", 1400}}},
      {{{"a", 100}, {"b", 100}}, 101, {{"a", 50}, {"b", 51}}},
      {{{"a", 9998}, {"b", 1}, {"c", 1}}, 10, {{"a", 10}}},
      {{{"a", 100}}, 0, {}},
      {{}, 100, {}},
      {{{"a", 4000000000000000000}, {"b", 4000000000000000000}}, 7000000000000000001,
       {{"a", 3500000000000000000}, {"b", 3500000000000000001}}},
  };
  for (const auto& c : cases) EXPECT_EQ(rescale_splits(c.parts, c.total), c.expected) << c.total;
}

TEST(RefundRecords, ChangesTextRoundTrip) {
  RefundChanges changes;
  changes.purchase_amount = 30000;
  changes.purchase_status = "confirmed";
  changes.installments = {{"id3", 10000, "pending"}, {"id2", 10000, "pending"}};
  const std::string text = refund_changes_json(changes);
  // Installments keep the order they were touched (part 3 before part 2), and empty splits still
  // appear as an empty array.
  EXPECT_EQ(text, R"({"purchase_amount":30000,"purchase_status":"confirmed","splits":[],)"
                  R"("installments":[["id3",10000,"pending"],["id2",10000,"pending"]],"anticipation":false})");
  changes.splits = {{"cat", 30000}};
  changes.anticipation = true;
  const auto back = read_refund_changes(refund_changes_json(changes));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->splits, changes.splits);
  EXPECT_EQ(back->installments.size(), 2u);
  EXPECT_EQ(back->installments[1].id, "id2");
  EXPECT_TRUE(back->anticipation);

  // Key order is free and unknown keys are skipped. The lines below show that a missing
  // purchase_amount, a duplicated key, an empty object and non-JSON text each read as nothing.
  const auto minimal = read_refund_changes(R"({"purchase_status":"confirmed","other":1,"purchase_amount":5})");
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(minimal->purchase_amount, 5);
  EXPECT_TRUE(minimal->splits.empty());
  EXPECT_FALSE(minimal->anticipation);
  EXPECT_FALSE(read_refund_changes(R"({"purchase_status":"confirmed"})").has_value());
  EXPECT_FALSE(read_refund_changes(R"({"purchase_amount":1,"purchase_amount":2,"purchase_status":"x"})").has_value());
  EXPECT_FALSE(read_refund_changes("{}").has_value());
  EXPECT_FALSE(read_refund_changes("não é json").has_value());
}

// Each test starts with one bank account, one expense category and one card tied to that account,
// with its business_days set to 0.
class Refunds : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    bank = account("Banco", 0, "2024-01-01");
    food = category("Mercado", "expense");
    card = make_card("Roxo", 10, 20, 1000000, bank);
    db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
  }

  // Every purchase is recorded with 2024-05-02 as today, and the returned transaction id is what
  // later queries and refunds use.
  std::string buy(std::int64_t amount, std::uint32_t n, std::string_view date = "2024-05-01") {
    PurchaseInput in;
    in.credit_card_id = card;
    in.description = "TV";
    in.amount = amount;
    in.date = std::string(date);
    in.installments = n;
    in.category_id = food;
    return create_card_purchase(db, in, "2024-05-02").transaction_id;
  }

  RefundInput refund(std::int64_t amount, std::string_view date = "2024-05-03") {
    return RefundInput{amount, std::string(date), std::nullopt};
  }

  std::string installment_id(const std::string& purchase, int number) {
    return db.query_one("SELECT id FROM installments WHERE transaction_id = ?1 AND installment_number = ?2",
                        [](const db::Row& r) { return r.text(0); }, purchase, number)
        .value_or("");
  }

  // Gives one text per purchase, with number:amount:status:invoice for each installment in number
  // order, so an undo can be checked against the pre-refund state with one comparison.
  std::string installments_of(const std::string& purchase) {
    return db.query_one(
                 "SELECT group_concat(installment_number || ':' || amount || ':' || status || ':' || invoice_id, ' ') "
                 "FROM (SELECT * FROM installments WHERE transaction_id = ?1 ORDER BY installment_number)",
                 [](const db::Row& r) { return r.text(0); }, purchase)
        .value_or("");
  }

  // Ties on created_at are broken by the larger id.
  std::string latest_credit() {
    return db.query_one("SELECT id FROM card_credits ORDER BY created_at DESC, id DESC LIMIT 1",
                        [](const db::Row& r) { return r.text(0); })
        .value_or("");
  }

  std::string invoice_of(std::string_view month) {
    return db.query_one("SELECT id FROM invoices WHERE credit_card_id = ?1 AND reference_month = ?2",
                        [](const db::Row& r) { return r.text(0); }, card, month)
        .value_or("");
  }

  std::string bank, food, card;
};

// 30000 in three installments of 10000. Refunding 15000 empties installment 3 (cancelled) and
// lowers installment 2 to 5000, so nothing paid comes back: credit_amount is 0 and the credit has
// no invoice. The record keeps the values from before the refund, installment 3 first, and the
// default description is built from the purchase's.
TEST_F(Refunds, PartialRefundAbatesFromTheLastInstallment) {
  const std::string tv = buy(30000, 3);
  refund_card_purchase(db, tv, refund(15000), "2024-05-03");
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE id = '" + tv + "'"), 15000);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE installment_number = 3 AND status = 'cancelled'"), 1);
  EXPECT_EQ(count("SELECT amount FROM installments WHERE installment_number = 2"), 5000);
  const auto credit = db.query_one(
      "SELECT amount || '|' || credit_amount || '|' || (invoice_id IS NULL) || '|' || description || '|' || changes "
      "FROM card_credits",
      [](const db::Row& r) { return r.text(0); });
  EXPECT_EQ(credit, "15000|0|1|Estorno — TV|{\"purchase_amount\":30000,\"purchase_status\":\"confirmed\","
                    "\"splits\":[],\"installments\":[[\"" +
                        installment_id(tv, 3) + "\",10000,\"pending\"],[\"" + installment_id(tv, 2) +
                        "\",10000,\"pending\"]],\"anticipation\":false}");
}

// Installment 1 is paid with the May invoice. Refunding all 30000 cancels installments 2 and 3
// (20000), and the remaining 10000 becomes a credit on the June invoice. The purchase keeps amount
// 30000 but turns cancelled, and the given description is trimmed.
TEST_F(Refunds, WholeRefundWithAPaidInstallment) {
  const std::string tv = buy(30000, 3);
  PaymentInput full;
  full.date = "2024-05-12";
  pay_invoice(db, invoice_of("2024-05"), full, "2024-05-12");
  RefundInput whole = refund(30000, "2024-05-13");
  whole.description = "  Devolução  ";
  refund_card_purchase(db, tv, whole, "2024-05-13");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE id = '" + tv + "' AND status = 'cancelled' AND amount = "
                  "30000"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'cancelled'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE installment_number = 1 AND status = 'paid'"), 1);
  const auto credit = db.query_one(
      "SELECT c.description || '|' || c.credit_amount || '|' || v.reference_month FROM card_credits c "
      "JOIN invoices v ON v.id = c.invoice_id",
      [](const db::Row& r) { return r.text(0); });
  EXPECT_EQ(credit, "Devolução|10000|2024-06");

  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)refund_card_purchase(db, tv, refund(100, "2024-05-14"), "2024-05-14"); }),
            "esta compra já está cancelada");
  EXPECT_EQ(snapshot(), before);

  // Undoing a refund that cancelled the purchase itself is allowed.
  revert_refund(db, latest_credit(), "2024-05-14");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE id = '" + tv + "' AND status = 'confirmed'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM installments WHERE status = 'pending'"), 2);
}

TEST_F(Refunds, Refusals) {
  const std::string tv = buy(30000, 3);
  refund_card_purchase(db, tv, refund(15000), "2024-05-03");
  const std::string before = snapshot();
  struct Case {
    RefundInput input;
    std::string_view message;
  };
  // After the 15000 refund the purchase is worth 15000, so 20000 exceeds it, as the amount in the
  // message shows.
  const Case cases[] = {
      {refund(20000), "o estorno é maior que o valor da compra (R$ 150,00)"},
      {refund(0), "o valor do estorno deve ser maior que zero"},
      {refund(100, "2024-04-30"), "o estorno não pode ser antes da compra"},
      {refund(100, "2024-13-01"), "a data do estorno é inválida"},
      {RefundInput{100, "2024-05-03", std::string(121, 'x')}, "a descrição pode ter no máximo 120 caracteres"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { (void)refund_card_purchase(db, tv, c.input, "2024-05-03"); }), c.message);
  }
  EXPECT_EQ(message_of([&] { (void)refund_card_purchase(db, "nada", refund(1), "2024-05-03"); }),
            "compra no cartão não encontrada");
  // A long purchase description makes the default text too long.
  db.exec("UPDATE transactions SET description = ?1 WHERE id = ?2", std::string(111, 'y'), tv);
  EXPECT_EQ(message_of([&] { (void)refund_card_purchase(db, tv, refund(100), "2024-05-03"); }),
            "a descrição pode ter no máximo 120 caracteres");
  db.exec("UPDATE transactions SET description = 'TV' WHERE id = ?1", tv);
  // Only sizes are compared because the description was rewritten in between. The point is that
  // the refused calls added nothing.
  EXPECT_EQ(snapshot().size(), before.size());
  // The same day as the purchase is fine.
  EXPECT_NO_THROW((void)refund_card_purchase(db, tv, refund(100, "2024-05-01"), "2024-05-03"));
}

// 10000 in two installments of 5000, split 5000/3000/2000. Refunding 2999 lowers installment 2 to
// 2001 and the purchase to 7001, rescaling the splits to 3501/2100/1400. A second refund of 1000
// lowers installment 2 to 1001.
TEST_F(Refunds, SplitRefundAndItsExactUndo) {
  const std::string home = category("Casa", "expense");
  const std::string fun = category("Lazer", "expense");
  PurchaseInput in;
  in.credit_card_id = card;
  in.description = "Feira";
  in.amount = 10000;
  in.date = "2024-05-01";
  in.installments = 2;
  in.splits = {{food, 5000}, {home, 3000}, {fun, 2000}};
  const std::string id = create_card_purchase(db, in, "2024-05-02").transaction_id;
  const std::string splits_before = db.query_one(
      "SELECT group_concat(category_id || ':' || amount, ' ') FROM (SELECT * FROM transaction_splits ORDER BY position)",
      [](const db::Row& r) { return r.text(0); }).value_or("");
  const std::string installments_before = installments_of(id);

  refund_card_purchase(db, id, refund(2999), "2024-05-03");
  std::vector<std::int64_t> parts;
  db.query("SELECT amount FROM transaction_splits ORDER BY position", [&](const db::Row& r) { parts.push_back(r.int64(0)); });
  EXPECT_EQ(parts, (std::vector<std::int64_t>{3501, 2100, 1400}));
  const std::string first = latest_credit();
  refund_card_purchase(db, id, refund(1000), "2024-05-04");
  const std::string second = latest_credit();
  ASSERT_NE(first, second);
  // Both written in the same millisecond, as a fast machine does: the later insert is the newer.
  db.exec("UPDATE card_credits SET created_at = (SELECT created_at FROM card_credits WHERE id = ?1) WHERE id = ?2",
          first, second);

  // With equal created_at, the first credit is refused because the second was inserted after it.
  // Undoing newest first then restores the amount, splits and installments exactly.
  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)revert_refund(db, first, "2024-05-04"); }),
            "desfaça primeiro o estorno mais recente desta compra");
  EXPECT_EQ(snapshot(), before);
  revert_refund(db, second, "2024-05-04");
  revert_refund(db, first, "2024-05-04");
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE id = '" + id + "'"), 10000);
  EXPECT_EQ(db.query_one("SELECT group_concat(category_id || ':' || amount, ' ') FROM (SELECT * FROM "
                         "transaction_splits ORDER BY position)",
                         [](const db::Row& r) { return r.text(0); }).value_or(""),
            splits_before);
  EXPECT_EQ(installments_of(id), installments_before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_credits WHERE status = 'active'"), 0);
  // A reverted credit is no longer active, so it is not found.
  EXPECT_EQ(message_of([&] { (void)revert_refund(db, first, "2024-05-04"); }), "estorno não encontrado");
}

TEST_F(Refunds, UndoRefusedWhereItWouldBreakPaidOrCancelledRecords) {
  // A purchase cancelled after its refund is not brought back.
  const std::string chair = buy(9000, 3);
  refund_card_purchase(db, chair, refund(1000), "2024-05-03");
  const std::string chair_credit = latest_credit();
  cancel_card_purchase(db, chair, "2024-05-03");
  const std::string after_cancel = snapshot();
  EXPECT_EQ(message_of([&] { (void)revert_refund(db, chair_credit, "2024-05-03"); }),
            "esta compra foi cancelada depois do estorno; o estorno não pode mais ser desfeito");
  EXPECT_EQ(snapshot(), after_cancel);
  // An abated installment whose invoice has been paid since.
  const std::string tv = buy(30000, 3);
  refund_card_purchase(db, tv, refund(5000), "2024-05-03");  // lowers installment 3 (July)
  const std::string credit = latest_credit();
  // July's installments are marked paid and 5000 is paid on July, so the abated installment now
  // lies on a paid invoice.
  db.exec("UPDATE installments SET status = 'paid' WHERE invoice_id = ?1", invoice_of("2024-07"));
  pay(card, invoice_of("2024-07"), bank, 5000, "2024-07-12");
  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)revert_refund(db, credit, "2024-07-12"); }),
            "uma parcela abatida por este estorno está numa fatura já paga; desfaça primeiro o pagamento dela");
  EXPECT_EQ(snapshot(), before);

}

TEST_F(Refunds, UndoRefusedWhileItsCreditLiesOnAPaidInvoice) {
  // May is paid with installment 1, so the full refund leaves 10000 of credit on June.
  const std::string tv = buy(30000, 3);
  PaymentInput full;
  full.date = "2024-05-12";
  pay_invoice(db, invoice_of("2024-05"), full, "2024-05-12");
  refund_card_purchase(db, tv, refund(30000, "2024-05-13"), "2024-05-13");  // 10000 of credit on June
  const std::string credit = latest_credit();
  // June closes holding only the credit: its surplus is carried to July, which is then paid.
  buy(20000, 1, "2024-06-11");
  sync_after_change(db, testing::kFamily, card, "2024-06-10");
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_credits WHERE kind = 'carry' AND status = 'active'"), 1);
  PaymentInput july;
  july.date = "2024-07-12";
  pay_invoice(db, invoice_of("2024-07"), july, "2024-07-12");
  // July's payment is 10000: the 20000 purchase less the 10000 carried in from June.
  EXPECT_EQ(count("SELECT amount FROM transactions WHERE description = 'Fatura Roxo 07/2024'"), 10000);
  // The refusal comes from the carry on July, not from the refund credit on June. Once the July
  // payment is undone, the revert cancels the credit and its carry, so no credit stays active.
  EXPECT_EQ(message_of([&] { (void)revert_refund(db, credit, "2024-07-12"); }),
            "o crédito deste estorno já foi usado numa fatura paga; desfaça primeiro o pagamento dela");
  undo_invoice_payment(db, invoice_of("2024-07"), "2024-07-12");
  revert_refund(db, credit, "2024-07-12");
  EXPECT_EQ(count("SELECT COUNT(*) FROM card_credits WHERE status = 'active'"), 0);
}

}  // namespace
}  // namespace valmora::services::cards
