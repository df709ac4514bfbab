// The card commands on a fixed date. CTest runs this suite under faketime at 2024-05-10, the
// closing day of the cards below (see src/CMakeLists.txt); run any other way, the tests skip
// themselves.
#include <gtest/gtest.h>

#include <string>

#include "core/src/dates/clock.h"
#include "core/src/db/test_support.h"
#include "src/commands/test_driver.h"

namespace valmora::commands {
namespace {

// Builds a family with one bank account, one card and one expense category in a fresh database for
// each test.
class CardCommandsAtFixedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every expectation below is worked out for 2024-05-10, the card's closing day, so on any
    // other date the suite skips instead of failing.
    if (dates::local_today() != dates::Date{2024, 5, 10}) GTEST_SKIP() << "runs under faketime at 2024-05-10";
    app_.invoke("setup_family", {{"familyName", "Casa"}, {"ownerName", "Ana"}, {"usageMode", "family"}});
    // The new account is the only one, so it is accounts[0] of the returned list.
    const std::string bank = app_.invoke("create_account", {{"input",
                                                             {{"name", "Banco"},
                                                              {"type", "checking"},
                                                              {"initialBalance", 0},
                                                              {"initialBalanceDate", "2020-01-01"}}}})["accounts"][0]["id"];
    // Closing day 10 and due day 20 put each invoice's close on the 10th and its due date on the
    // 20th of the reference month, for example 2024-05-10 and 2024-05-20.
    card_ = app_.invoke("create_card", {{"input",
                                         {{"name", "Roxo"},
                                          {"creditLimit", 100000},
                                          {"closingDay", 10},
                                          {"dueDay", 20},
                                          {"paymentAccountId", bank},
                                          {"businessDays", false}}}})["cards"][0]["id"];
    food_ = app_.invoke("create_category", {{"input", {{"name", "Mercado"}, {"kind", "expense"}}}})[0]["id"];
  }

  // Returns the whole reply, transactionId, overLimit and detail, so a test can read the invoices
  // right after buying.
  json purchase(std::int64_t amount, std::string_view date) {
    return app_.invoke("create_card_purchase", {{"input",
                                                 {{"creditCardId", card_},
                                                  {"description", "Feira"},
                                                  {"amount", amount},
                                                  {"date", date},
                                                  {"installments", 1},
                                                  {"categoryId", food_}}}});
  }

  Invoker app_{db::open_migrated_temp_db()};
  std::string card_;
  std::string food_;
};

TEST_F(CardCommandsAtFixedClock, OnTheClosingDayTheNextInvoiceIsCurrent) {
  // Bought the day before closing, so it falls in May, and today May becomes the invoice to pay.
  // June exists only as the current invoice, with no id yet.
  purchase(4000, "2024-05-09");  // the May invoice, which closes today
  const json card = app_.invoke("list_cards")["cards"][0];
  EXPECT_EQ(card["currentInvoice"]["id"], nullptr);
  EXPECT_EQ(card["currentInvoice"]["referenceMonth"], "2024-06");
  EXPECT_EQ(card["currentInvoice"]["closingDate"], "2024-06-10");
  EXPECT_EQ(card["currentInvoice"]["total"], 0);
  EXPECT_EQ(card["currentInvoice"]["paidAmount"], 0);
  EXPECT_EQ(card["currentInvoice"]["status"], "open");
  EXPECT_EQ(card["invoiceToPay"]["referenceMonth"], "2024-05");
  EXPECT_EQ(card["invoiceToPay"]["status"], "closed");
  EXPECT_EQ(card["invoiceToPay"]["pendingPayment"]["amount"], 4000);

  // A purchase made today goes to June.
  const json june = purchase(500, "2024-05-10");
  // Invoices are listed May first and then June, so index 1 is June: a purchase on the closing day
  // itself starts the next invoice.
  EXPECT_EQ(june["detail"]["invoices"][1]["referenceMonth"], "2024-06");
  EXPECT_EQ(june["detail"]["invoices"][1]["total"], 500);
}

TEST_F(CardCommandsAtFixedClock, EveryInvoiceToPayIsListedBesideTheFirst) {
  // March has passed its due date unpaid, May is closed and not yet due, and June is still open,
  // so only March and May are owed.
  purchase(1000, "2024-03-05");  // March: due 2024-03-20, overdue
  purchase(4000, "2024-05-09");  // May: closed today, due 2024-05-20
  purchase(700, "2024-05-10");   // June: still open
  const json card = app_.invoke("list_cards")["cards"][0];
  // invoiceToPay is the oldest owed invoice, March, while invoicesToPay lists both owed invoices
  // in month order.
  EXPECT_EQ(card["invoiceToPay"]["referenceMonth"], "2024-03");
  const json& owed = card["invoicesToPay"];
  ASSERT_EQ(owed.size(), 2u);
  EXPECT_EQ(owed[0]["referenceMonth"], "2024-03");
  EXPECT_EQ(owed[0]["status"], "overdue");
  EXPECT_EQ(owed[0]["total"], 1000);
  EXPECT_EQ(owed[1]["referenceMonth"], "2024-05");
  EXPECT_EQ(owed[1]["status"], "closed");
  EXPECT_EQ(owed[1]["dueDate"], "2024-05-20");
  EXPECT_EQ(owed[1]["total"], 4000);
}

TEST_F(CardCommandsAtFixedClock, PayAndUndoTheClosedInvoice) {
  const std::string may = purchase(4000, "2024-05-09")["detail"]["invoices"][0]["id"];
  // Paying on 2024-05-09, before the 2024-05-10 close, is refused, and the message names the
  // closing date.
  EXPECT_EQ(app_.invoke_error("pay_invoice", {{"invoiceId", may}, {"input", {{"date", "2024-05-09"}}}}),
            (ApiError{"INVALID_INPUT", "o pagamento não pode ser antes do fechamento da fatura (10/05/2024)"}));
  const json paid = app_.invoke("pay_invoice", {{"invoiceId", may}, {"input", {{"date", "2024-05-10"}}}});
  EXPECT_EQ(paid["invoices"][0]["status"], "paid");
  EXPECT_EQ(paid["invoices"][0]["paidAmount"], 4000);
  // A second payment of a paid invoice is refused instead of paying twice.
  EXPECT_EQ(app_.invoke_error("pay_invoice", {{"invoiceId", may}, {"input", {{"date", "2024-05-10"}}}}),
            (ApiError{"INVALID_INPUT", "esta fatura já está paga"}));
  // Undoing the payment puts the invoice back to closed, with the full 4000 shown again as the
  // pending payment.
  const json undone = app_.invoke("undo_invoice_payment", {{"invoiceId", may}});
  EXPECT_EQ(undone["invoices"][0]["status"], "closed");
  EXPECT_EQ(undone["invoices"][0]["pendingPayment"]["amount"], 4000);
}

}  // namespace
}  // namespace valmora::commands
