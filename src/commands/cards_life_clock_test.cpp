// A card through the months, driven by its commands at two fixed dates. CTest runs the suites
// under faketime (see src/CMakeLists.txt): the automatic debit's suite on 2025-03-01, the day the
// card is made, and the payments' suite on 2025-06-15, when the invoices from March to June have
// closed. Run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Closing day 10, due day 20, no business days, paid from "Banco".
class CardLife : public ::testing::Test {
 protected:
  void make_card(bool auto_debit) {
    bank_ = family_with_bank(app_);
    card_ = app_.invoke("create_card", {{"input",
                                         {{"name", "Roxo"},
                                          {"creditLimit", 1000000},
                                          {"closingDay", 10},
                                          {"dueDay", 20},
                                          {"paymentAccountId", bank_},
                                          {"autoDebit", auto_debit},
                                          {"businessDays", false}}}})["cards"][0]["id"];
    food_ = app_.invoke("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}}}})[0]["id"];
  }

  std::string purchase(std::int64_t amount, std::string_view date, int installments = 1) {
    return app_.invoke("create_card_purchase", {{"input",
                                                 {{"creditCardId", card_},
                                                  {"description", "Feira"},
                                                  {"amount", amount},
                                                  {"date", date},
                                                  {"installments", installments},
                                                  {"categoryId", food_}}}})["transactionId"];
  }

  json invoice(std::string_view month) {
    const json detail = app_.invoke("get_card", {{"id", card_}});
    for (const json& d : detail["invoices"]) {
      if (d["referenceMonth"] == month) return d;
    }
    return json();
  }

  std::string invoice_id(std::string_view month) { return invoice(month)["id"]; }

  std::int64_t number(std::string_view sql) {
    return app_.db().query_int(sql).value_or(-1);
  }

  // Every row a card command may write, to check that a refusal wrote nothing.
  std::string tables() {
    return app_.db()
        .query_one(
            "SELECT group_concat(x, '|') FROM ("
            "SELECT id || coalesce(payment_transaction_id, '') || due_date AS x FROM invoices "
            "UNION ALL SELECT id || status || amount FROM installments "
            "UNION ALL SELECT id || status || credit_amount FROM card_credits "
            "UNION ALL SELECT id || status || amount FROM invoice_carryovers "
            "UNION ALL SELECT id || status || amount || date FROM transactions ORDER BY 1)",
            [](const db::Row& r) { return r.text(0); })
        .value_or("");
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string bank_;
  std::string card_;
  std::string food_;
};

class CardAutoDebitAtFixedClock : public CardLife {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 1}) GTEST_SKIP() << "runs under faketime at 2025-03-01";
    make_card(true);
  }
};

TEST_F(CardAutoDebitAtFixedClock, TheNoticeStatesWhatLeftTheAccount) {
  purchase(30000, "2025-03-01");   // invoice of March
  purchase(100000, "2025-03-15");  // invoice of April
  app_.invoke("prepay_card_invoice", {{"cardId", card_},
                                      {"input", {{"invoiceId", invoice_id("2025-03")}, {"date", "2025-03-01"},
                                                 {"amount", 50000}}}});
  EXPECT_EQ(invoice("2025-03")["total"], -20000);

  // March closes with 200,00 in favour, carried into April, which the debit then pays on its due date.
  const json sync = app_.invoke("sync_cards", {{"today", "2025-04-20"}});
  ASSERT_EQ(sync["autoPaid"].size(), 1u);
  EXPECT_EQ(sync["autoPaid"][0]["referenceMonth"], "2025-04");
  EXPECT_EQ(sync["autoPaid"][0]["amount"], 80000);
  EXPECT_EQ(number("SELECT amount FROM transactions WHERE type = 'card_payment' AND status = 'confirmed' "
                   "AND description LIKE 'Fatura %'"),
            80000);
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending'"), 0);
}

TEST_F(CardAutoDebitAtFixedClock, TodayIsReadWithoutTheBlanksAroundIt) {
  purchase(30000, "2025-02-15");  // invoice of March
  const json plain = app_.invoke("sync_cards", {{"today", "2025-03-12"}});
  const std::string before = tables();
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending'"), 1);
  for (const char* today : {" 2025-03-12", "2025-03-12 ", "\t2025-03-12\n"}) {
    SCOPED_TRACE(today);
    EXPECT_EQ(app_.invoke("sync_cards", {{"today", today}}), plain);
    EXPECT_EQ(tables(), before);
  }
  EXPECT_EQ(app_.invoke_error("sync_cards", {{"today", " 2025-13-01"}}),
            (ApiError{"INVALID_INPUT", "a data de hoje é inválida"}));
  EXPECT_EQ(tables(), before);
}

class CardPaymentsAtFixedClock : public CardLife {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 6, 15}) GTEST_SKIP() << "runs under faketime at 2025-06-15";
    make_card(false);
  }
};

TEST_F(CardPaymentsAtFixedClock, APaymentIsNotUndoneUnderARefundOfItsCharges) {
  purchase(20000, "2025-02-15");  // invoice of March
  const std::string march = invoice_id("2025-03");
  // 100,00 now, the other 100,00 over April and May, with 3,00 of interest in two installments.
  app_.invoke("pay_invoice", {{"invoiceId", march},
                              {"input", {{"date", "2025-03-20"}, {"amount", 10000}, {"planInstallments", 2},
                                         {"interest", 300}, {"chargesCategoryId", food_}}}});
  app_.invoke("pay_invoice", {{"invoiceId", invoice_id("2025-05")}, {"input", {{"date", "2025-05-20"}}}});
  const std::string charges = app_.db()
                                  .query_one("SELECT id FROM transactions WHERE type = 'expense' AND amount = 300",
                                             [](const db::Row& r) { return r.text(0); })
                                  .value();
  // The bank waives the interest.
  app_.invoke("refund_card_purchase", {{"id", charges}, {"input", {{"amount", 300}, {"date", "2025-06-01"}}}});
  const std::string refund = app_.db()
                                 .query_one("SELECT id FROM card_credits WHERE kind = 'refund'",
                                            [](const db::Row& r) { return r.text(0); })
                                 .value();
  app_.invoke("undo_invoice_payment", {{"invoiceId", invoice_id("2025-05")}});

  const std::string before = tables();
  EXPECT_EQ(app_.invoke_error("undo_invoice_payment", {{"invoiceId", march}}),
            (ApiError{"INVALID_INPUT",
                      "os encargos deste pagamento (\"Juros do parcelamento — fatura 03/2025\") têm um estorno; "
                      "desfaça primeiro o estorno para desfazer o pagamento"}));
  EXPECT_EQ(tables(), before);

  // Undone in that order, nothing of the charges or of their refund stays in force.
  app_.invoke("undo_card_refund", {{"creditId", refund}});
  app_.invoke("undo_invoice_payment", {{"invoiceId", march}});
  EXPECT_EQ(number("SELECT COUNT(*) FROM card_credits WHERE status = 'active'"), 0);
  EXPECT_EQ(number("SELECT status = 'cancelled' FROM transactions WHERE amount = 300 AND type = 'expense'"), 1);
  EXPECT_EQ(number("SELECT COUNT(*) FROM installments WHERE status <> 'cancelled' AND transaction_id = "
                   "(SELECT id FROM transactions WHERE amount = 300 AND type = 'expense')"),
            0);
  EXPECT_EQ(invoice("2025-03")["total"], 20000);
  EXPECT_EQ(app_.invoke("list_cards")["outstandingTotal"], 20000);
}

TEST_F(CardPaymentsAtFixedClock, AnInvoiceItsCreditsCoverIsNeverOverdue) {
  const std::string bought = purchase(10000, "2025-01-15");  // invoice of February
  app_.invoke("pay_invoice", {{"invoiceId", invoice_id("2025-02")}, {"input", {{"date", "2025-02-20"}}}});
  purchase(5000, "2025-03-01");  // invoice of March
  // The refund of the paid purchase credits March, which closes with 50,00 in favour.
  app_.invoke("refund_card_purchase", {{"id", bought}, {"input", {{"amount", 10000}, {"date", "2025-03-05"}}}});
  app_.invoke("sync_cards", {{"today", "2025-06-15"}});

  const json march = invoice("2025-03");
  EXPECT_EQ(march["total"], 0);
  EXPECT_EQ(march["status"], "closed");
  // The 50,00 in favour goes on towards the open invoice; nothing is owed.
  EXPECT_EQ(app_.invoke("list_cards")["outstandingTotal"], 0);
  EXPECT_TRUE(app_.invoke("sync_cards", {{"today", "2025-06-15"}})["overdue"].empty());
  const std::string before = tables();
  EXPECT_EQ(app_.invoke_error("charge_late_fees", {{"invoiceId", march["id"]},
                                                   {"input", {{"fine", 200}, {"categoryId", food_},
                                                              {"date", "2025-06-15"}}}}),
            (ApiError{"INVALID_INPUT", "esta fatura não tem valor a pagar"}));
  EXPECT_EQ(app_.invoke_error("pay_invoice", {{"invoiceId", march["id"]}, {"input", {{"date", "2025-06-15"}}}}),
            (ApiError{"INVALID_INPUT", "esta fatura não tem valor a pagar"}));
  EXPECT_EQ(tables(), before);
}


class CardYearAtFixedClock : public CardLife {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2026, 4, 15}) GTEST_SKIP() << "runs under faketime at 2026-04-15";
    make_card(false);
  }

  void pay(std::string_view month, std::string_view date, json extra = json::object()) {
    json input = {{"date", date}};
    input.update(extra);
    app_.invoke("pay_invoice", {{"invoiceId", invoice_id(month)}, {"input", input}});
  }
};

// Fourteen months of one card: a purchase in 16x, a partial payment with interest and IOF, a
// refund in full and one in part, a prepayment, a late payment with its fees, an anticipation
// with a discount. Every centavo bought or charged is paid once, and nothing is left owed.
TEST_F(CardYearAtFixedClock, EverythingBoughtIsPaidOnce) {
  const std::string big = purchase(120000, "2025-03-05", 16);  // 75,00 a month, March 2025 to June 2026
  purchase(30000, "2025-03-08");                              // March
  pay("2025-03", "2025-03-20");
  // April: 30,00 of 75,00 now, the rest to May with 2,00 of interest and 0,38 of IOF.
  pay("2025-04", "2025-04-20", {{"amount", 3000}, {"interest", 200}, {"iof", 38}, {"chargesCategoryId", food_}});
  const std::string returned = purchase(8000, "2025-04-12");  // May, returned in full
  app_.invoke("refund_card_purchase", {{"id", returned}, {"input", {{"amount", 8000}, {"date", "2025-04-15"}}}});
  EXPECT_EQ(invoice("2025-05")["total"], 7500 + 4500 + 238);
  pay("2025-05", "2025-05-20");
  app_.invoke("prepay_card_invoice", {{"cardId", card_},
                                      {"input", {{"invoiceId", invoice_id("2025-06")}, {"date", "2025-06-01"},
                                                 {"amount", 3000}}}});
  pay("2025-06", "2025-06-20");
  pay("2025-07", "2025-07-25");  // five days late
  app_.invoke("charge_late_fees", {{"invoiceId", invoice_id("2025-07")},
                                   {"input", {{"fine", 160}, {"interest", 40}, {"categoryId", food_},
                                              {"date", "2025-07-25"}}}});
  EXPECT_EQ(invoice("2025-08")["total"], 7500 + 200);
  app_.invoke("refund_card_purchase", {{"id", big}, {"input", {{"amount", 1500}, {"date", "2025-09-05"}}}});
  for (const char* month : {"2025-08", "2025-09", "2025-10", "2025-11", "2025-12", "2026-01", "2026-02", "2026-03"}) {
    const std::string due = std::string(month) + "-20";
    pay(month, due);
  }
  pay("2026-04", "2026-04-15");
  // The last installment comes forward into May, the open invoice, with 3,00 off; May is then
  // settled in advance.
  app_.invoke("anticipate_installments", {{"id", big}, {"input", {{"numbers", {16}}, {"discount", 300}}}});
  const std::int64_t may = invoice("2026-05")["total"];
  app_.invoke("prepay_card_invoice", {{"cardId", card_},
                                      {"input", {{"invoiceId", invoice_id("2026-05")}, {"date", "2026-04-15"},
                                                 {"amount", may}}}});

  // Bought and charged: 1.200,00 + 300,00 + 2,38 of interest and IOF + 2,00 of fees, less the
  // refund in part (15,00) and the discount (3,00); the purchase returned in full nets to nothing.
  const std::int64_t owed = 120000 + 30000 + 238 + 200 - 1500 - 300;
  EXPECT_EQ(number("SELECT SUM(amount) FROM transactions WHERE type = 'card_payment' AND status = 'confirmed'"), owed);
  EXPECT_EQ(number("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = 'pending'"), 0);
  const json card = app_.invoke("list_cards");
  EXPECT_EQ(card["outstandingTotal"], 0);
  EXPECT_EQ(card["cards"][0]["used"], 0);
  const json detail = app_.invoke("get_card", {{"id", card_}});
  for (const json& i : detail["invoices"]) {
    EXPECT_NE(i["status"], "overdue") << i["referenceMonth"];
    if (i["status"] == "paid" || i["status"] == "partially_paid") continue;
    EXPECT_LE(i["total"].get<std::int64_t>(), 0) << i["referenceMonth"];
  }
}

}  // namespace
}  // namespace valmora::commands
