/*
 * Tests the card purchase service against a fixture database. Previews are checked for how an
 * amount divides over consecutive invoices and for the card's available limit, and for leaving no
 * rows behind. Recording is checked for the entry, its tags, the invoice rows it creates or
 * reuses, and its pending installments. Input checks and the paid-invoice refusal are shown to
 * leave the database as it was. Extending a recorded purchase backward goes through each refusal
 * before one success that renumbers the stored parts, and split purchases, category errors and
 * loading by family come last.
 */
#include "core/src/services/cards/purchases.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

// Each test gets one bank account, one expense category and one card. As the assertions below read
// it, the card's invoices close on the 10th, are due on the 20th, and have a limit of 100000.
class Purchases : public testing::CardFixture {
 protected:
  void SetUp() override {
    CardFixture::SetUp();
    bank = account("Banco", 0, "2024-01-01");
    food = category("Mercado", "expense");
    card = make_card("Roxo", 10, 20, 100000, bank);
    // business_days is set to 0 so computed due dates stay on the 20th, even where that is a
    // Saturday, as 2024-07-20 is. A due date of the 21st appears only where a test writes the
    // invoice row itself.
    db.exec("UPDATE credit_cards SET business_days = 0 WHERE id = ?1", card);
  }

  // Builds a one-category purchase on the fixture card. The description has outer and doubled
  // inner spaces so the recording test can see them collapsed to "Mesa nova".
  PurchaseInput input(std::int64_t amount, std::string_view date, std::uint32_t n = 1) {
    PurchaseInput in;
    in.credit_card_id = card;
    in.description = "  Mesa   nova ";
    in.amount = amount;
    in.date = std::string(date);
    in.installments = n;
    in.category_id = food;
    return in;
  }

  std::string bank, food, card;
};

// 1000 over 3 is 333 each with 1 left over, and the leftover goes on the first part: 334, 333,
// 333. A purchase on the 9th, before the 10th's closing, lands in May's invoice.
TEST_F(Purchases, PreviewSplitsOverConsecutiveInvoicesAndWritesNothing) {
  const PurchasePreview p = preview_card_purchase(db, {card, 1000, "2024-05-09", 3});
  ASSERT_EQ(p.installments.size(), 3u);
  const std::string months[] = {"2024-05", "2024-06", "2024-07"};
  const std::int64_t amounts[] = {334, 333, 333};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.installments[i].reference_month, months[i]);
    EXPECT_EQ(p.installments[i].amount, amounts[i]);
    EXPECT_EQ(p.installments[i].number, static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(p.installments[i].total, 3u);
  }
  EXPECT_EQ(p.installments[0].due_date, "2024-05-20");
  // The plan names three months, yet no invoice row exists after previewing.
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);

  // 100 over 48 is 2 with 4 left over, so the first part carries 2 + 4 = 6 and the other 47 carry
  // 2. Forty-seven months after 2024-05 is 2028-04.
  const PurchasePreview many = preview_card_purchase(db, {card, 100, "2024-05-09", 48});
  ASSERT_EQ(many.installments.size(), 48u);
  EXPECT_EQ(many.installments[0].amount, 6);
  for (std::size_t i = 1; i < 48; ++i) EXPECT_EQ(many.installments[i].amount, 2);
  EXPECT_EQ(many.installments[47].reference_month, "2028-04");
}

// 60000 already pending on May leaves 100000 − 60000 = 40000. A purchase of 50000 takes that to
// −10000, which sets over_limit.
TEST_F(Purchases, PreviewShowsTheLimit) {
  const std::string may = invoice(card, "2024-05", "2024-05-10", "2024-05-20");
  installment(purchase(card, 60000, "2024-05-01"), may, 1, 1, 60000, "2024-05-20");
  const PurchasePreview p = preview_card_purchase(db, {card, 50000, "2024-05-02", 1});
  EXPECT_EQ(p.available_before, 40000);
  EXPECT_EQ(p.available_after, -10000);
  EXPECT_TRUE(p.over_limit);
}

TEST_F(Purchases, PurchaseChecks) {
  struct Case {
    std::int64_t amount;
    std::string_view date;
    std::uint32_t n;
    std::string_view message;
  };
  // The table follows the order of the checks: amount, number of parts, centavos per part, then
  // the date. 5 split six ways gives 0 per part, and 2024-02-30 fails only once the numbers pass.
  constexpr Case cases[] = {
      {0, "2024-05-01", 1, "o valor deve ser maior que zero"},
      {100000000001, "2024-05-01", 1, "o valor é maior que o permitido (R$ 1 bilhão)"},
      {1000, "2024-05-01", 0, "a compra pode ser dividida de 1 a 48 parcelas"},
      {1000, "2024-05-01", 49, "a compra pode ser dividida de 1 a 48 parcelas"},
      {5, "2024-05-01", 6, "o valor é menor que 1 centavo por parcela"},
      {1000, "2024-02-30", 1, "a data da compra é inválida"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { (void)preview_card_purchase(db, {card, c.amount, std::string(c.date), c.n}); }),
              c.message)
        << c.amount << " " << c.n;
  }
  // 6 in 6 parts is the smallest amount six parts accept. 100000000000 centavos, R$ 1 bilhão, is
  // the largest amount, even over 48 parts; one centavo more is refused above.
  EXPECT_EQ(validate_purchase(6, "2024-05-01", 6).to_string(), "2024-05-01");
  EXPECT_EQ(validate_purchase(100000000000, "2024-05-01", 48).to_string(), "2024-05-01");

  // An archived card is refused by its name on recording. An id that matches no card gives the
  // not-found message, even to the preview.
  db.exec("UPDATE credit_cards SET active = 0 WHERE id = ?1", card);
  EXPECT_EQ(message_of([&] { (void)insert_card_purchase(db, testing::kFamily, input(100, "2024-05-01")); }),
            "o cartão Roxo está arquivado");
  EXPECT_EQ(message_of([&] { (void)preview_card_purchase(db, {"nada", 100, "2024-05-01", 1}); }),
            "cartão não encontrado");
}

TEST_F(Purchases, RecordingWritesTheEntryInvoicesAndInstallments) {
  // June already exists with a due date moved to a business day.
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-21");
  PurchaseInput in = input(1000, "2024-05-09", 3);
  in.responsible_user_id = std::string(" ") + std::string(testing::kMember) + " ";
  in.tags = {tag("casa")};
  // The existing June row keeps its due date of the 21st, while May and July are created with the
  // computed 20th, which leaves three invoice rows in all. The responsible member id arrives
  // padded with spaces and is stored trimmed, and the card entry has no account.
  const std::string id = insert_card_purchase(db, testing::kFamily, in);

  const auto entry = db.query_one(
      "SELECT description || '|' || amount || '|' || date || '|' || status || '|' || category_id || '|' || "
      "responsible_user_id || '|' || (account_id IS NULL) FROM transactions WHERE id = ?1",
      [](const db::Row& r) { return r.text(0); }, id);
  EXPECT_EQ(entry, "Mesa nova|1000|2024-05-09|confirmed|" + food + "|" + std::string(testing::kMember) + "|1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_tags"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 3);
  std::vector<std::string> rows;
  db.query(
      "SELECT i.installment_number || ' ' || i.amount || ' ' || v.reference_month || ' ' || i.due_date || ' ' || "
      "i.status FROM installments i JOIN invoices v ON v.id = i.invoice_id WHERE i.transaction_id = ?1 "
      "ORDER BY i.installment_number",
      [&](const db::Row& r) { rows.push_back(r.text(0)); }, id);
  EXPECT_EQ(rows, (std::vector<std::string>{"1 334 2024-05 2024-05-20 pending", "2 333 2024-06 2024-06-21 pending",
                                            "3 333 2024-07 2024-07-20 pending"}));
  EXPECT_EQ(load_card_purchase(db, testing::kFamily, id).credit_card_id, card);
  (void)june;
}

TEST_F(Purchases, APaidInvoiceRefusesThePurchaseUntilItsPaymentIsUndone) {
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-20");
  const std::string payment = pay(card, june, bank, 100, "2024-06-15");
  // The snapshot must match after the refusal, so the refusal comes before any write, including
  // the May and July invoice rows the plan would create.
  const std::string before = snapshot();
  EXPECT_EQ(message_of([&] { (void)insert_card_purchase(db, testing::kFamily, input(1000, "2024-05-09", 3)); }),
            "a compra cairia na fatura de 06/2024 do cartão Roxo, que já está paga; desfaça o pagamento dessa "
            "fatura para lançar a compra");
  EXPECT_EQ(snapshot(), before);
  // Cancelling the payment entry is enough to make June unpaid again, and the same purchase then
  // records.
  db.exec("UPDATE transactions SET status = 'cancelled' WHERE id = ?1", payment);
  EXPECT_NO_THROW((void)insert_card_purchase(db, testing::kFamily, input(1000, "2024-05-09", 3)));
}

TEST_F(Purchases, ExtendingBackAddsTheEarlierPartsAndRenumbersTheRecordedOnes) {
  // The purchase starts in July with 1000 in each of July, August and September. June's invoice
  // row is then written by hand with its due date on the 21st.
  const std::string id = insert_card_purchase(db, testing::kFamily, input(3000, "2024-07-09", 3));
  const std::string first = db.query_one("SELECT id FROM installments WHERE transaction_id = ?1 AND "
                                         "installment_number = 1",
                                         [](const db::Row& r) { return r.text(0); }, id)
                                .value_or("");
  const std::string june = invoice(card, "2024-06", "2024-06-10", "2024-06-21");
  const auto state = [&] {
    std::string out = db.query_one("SELECT description || '|' || amount || '|' || date FROM transactions WHERE id = ?1",
                                   [](const db::Row& r) { return r.text(0); }, id)
                          .value_or("");
    db.query(
        "SELECT i.installment_number || '/' || i.total_installments || ' ' || i.amount || ' ' || v.reference_month "
        "|| ' ' || i.due_date FROM installments i JOIN invoices v ON v.id = i.invoice_id WHERE i.transaction_id = ?1 "
        "ORDER BY i.installment_number",
        [&](const db::Row& r) { out += "; " + r.text(0); }, id);
    return out;
  };
  const auto extend = [&](std::string_view date, std::uint32_t n, std::int64_t amount) {
    extend_card_purchase_back(db, testing::kFamily, id, {"Mesa nova (de maio)", std::string(date), amount, n});
  };

  // Refused with nothing written.
  const std::string before = state();
  const std::string untouched = snapshot();
  struct Case {
    std::string_view date;
    std::uint32_t n;
    std::int64_t amount;
    std::string_view message;
  };
  constexpr std::string_view kApart =
      "as parcelas acrescentadas não terminam na fatura anterior à da primeira parcela da compra";
  // Two parts from April end on May, and two from June overlap July, so neither ends on June, the
  // invoice just before the first part's. 46 added parts plus the 3 recorded make 49, over 48. 1
  // centavo over 2 parts gives 0 each.
  constexpr Case cases[] = {
      {"2024-04-09", 2, 2000, kApart},
      {"2024-06-09", 2, 2000, kApart},
      {"2024-05-09", 46, 46000, "a compra pode ser dividida de 1 a 48 parcelas"},
      {"2024-05-09", 2, 1, "o valor é menor que 1 centavo por parcela"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { extend(c.date, c.n, c.amount); }), c.message) << c.date << " " << c.n;
  }
  // No refusal left a write behind, not even a May invoice row.
  EXPECT_EQ(snapshot(), untouched);
  // With June paid, the second added part would fall in a paid invoice.
  const std::string payment = pay(card, june, bank, 100, "2024-06-15");
  EXPECT_EQ(message_of([&] { extend("2024-05-09", 2, 2000); }),
            "a compra cairia na fatura de 06/2024 do cartão Roxo, que já está paga; desfaça o pagamento dessa "
            "fatura para lançar a compra");
  // With June's payment undone, only the purchase's cancelled status remains to refuse it.
  // Restoring it to confirmed returns exactly the state captured before.
  db.exec("UPDATE transactions SET status = 'cancelled' WHERE id = ?1", payment);
  db.exec("UPDATE transactions SET status = 'cancelled' WHERE id = ?1", id);
  EXPECT_EQ(message_of([&] { extend("2024-05-09", 2, 2000); }), "compra cancelada não pode ser editada");
  db.exec("UPDATE transactions SET status = 'confirmed' WHERE id = ?1", id);
  EXPECT_EQ(state(), before);

  // May and June (its due date moved) come first; the recorded parts keep their invoices and ids.
  extend("2024-05-09", 2, 2000);
  EXPECT_EQ(state(),
            "Mesa nova (de maio)|5000|2024-05-09; 1/5 1000 2024-05 2024-05-20; 2/5 1000 2024-06 2024-06-21; "
            "3/5 1000 2024-07 2024-07-20; 4/5 1000 2024-08 2024-08-20; 5/5 1000 2024-09 2024-09-20");
  // The old first part kept its id and is now number 3. May added to June, July, August and
  // September gives five invoices.
  EXPECT_EQ(db.query_int("SELECT installment_number FROM installments WHERE id = ?1", first), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 5);
}

TEST_F(Purchases, CategoryAndSplits) {
  const std::string home = category("Casa", "expense");
  const std::string salary = category("Salário", "income");
  const std::string old = category("Velha", "expense", std::nullopt, false);
  // A split purchase refuses a category of its own. A category of only spaces counts as none, and
  // the entry is then stored with no category and one row per split.
  PurchaseInput split = input(3000, "2024-05-09");
  split.splits = {{food, 2000}, {home, 1000}};
  EXPECT_EQ(message_of([&] { (void)insert_card_purchase(db, testing::kFamily, split); }),
            "compra dividida não tem categoria única: a categoria vai em cada parte");
  split.category_id = "  ";
  const std::string id = insert_card_purchase(db, testing::kFamily, split);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE category_id IS NULL AND credit_card_id IS NOT NULL"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM transaction_splits"), 2);

  struct Case {
    std::string category;
    std::string_view message;
  };
  // An empty category, an income one, an inactive one and an unknown id each give their own
  // message.
  const Case cases[] = {
      {"", "escolha a categoria"},
      {salary, "Salário não é uma categoria de despesa"},
      {old, "a categoria Velha está inativa"},
      {"nada", "categoria não encontrada"},
  };
  for (const auto& c : cases) {
    PurchaseInput in = input(100, "2024-05-09");
    in.category_id = c.category;
    EXPECT_EQ(message_of([&] { (void)insert_card_purchase(db, testing::kFamily, in); }), c.message) << c.category;
  }
  // An unknown responsible member and a description of only spaces are refused by
  // insert_card_purchase as well.
  PurchaseInput stranger = input(100, "2024-05-09");
  stranger.responsible_user_id = "ninguém";
  EXPECT_EQ(message_of([&] { (void)insert_card_purchase(db, testing::kFamily, stranger); }),
            "responsável não encontrado");
  PurchaseInput blank = input(100, "2024-05-09");
  blank.description = "   ";
  EXPECT_EQ(message_of([&] { (void)insert_card_purchase(db, testing::kFamily, blank); }), "informe a descrição");

  // load_card_purchase finds neither an entry that has no card nor a card purchase asked for under
  // another family.
  const std::string income = raw_entry("income", 100, "2024-05-01", bank);
  EXPECT_EQ(message_of([&] { (void)load_card_purchase(db, testing::kFamily, income); }),
            "compra no cartão não encontrada");
  EXPECT_EQ(message_of([&] { (void)load_card_purchase(db, "outra", id); }), "compra no cartão não encontrada");
}

}  // namespace
}  // namespace valmora::services::cards
