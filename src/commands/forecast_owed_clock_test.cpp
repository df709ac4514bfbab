// What the family owes over the coming months, through the commands at fixed dates: debts whose
// paying account was archived, card credits in the forecast and the automatic debit after a long
// gap, and the same credits in the calendar and on the card page. CTest runs the suites under
// faketime (see src/CMakeLists.txt): the debts on 2025-02-01, the cards on 2025-02-20 and
// 2025-03-20. Run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/dates/clock.h"
#include "src/commands/planning_test_fixture.h"

namespace valmora::commands {
namespace {

class OwedOverMonths : public PlanningFixture {
 protected:

  // One figure of every month of a forecast of `months`.
  std::vector<std::int64_t> column(int months, std::string_view key) {
    std::vector<std::int64_t> out;
    const json forecast = app_.invoke("get_forecast", {{"months", months}});
    for (const json& m : forecast["months"]) out.push_back(m[key]);
    return out;
  }
};

class ForecastDebtsAfterAnArchive : public OwedOverMonths {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 2, 1}) GTEST_SKIP() << "runs under faketime at 2025-02-01";
    set_up_family();
  }
};

// The installments still owed stay in the forecast when the account that paid them is archived:
// the money now sits in another account and pays them from there.
TEST_F(ForecastDebtsAfterAnArchive, OwedInstallmentsStayWhenThePayingAccountIsArchived) {
  const std::string itau = account("Itaú", 100000000);
  const std::string debts = category("Dívidas", "expense");
  // SAC of 120.000,00 at 1% in 120: 1.000,00 of principal a month plus the month's interest.
  const std::string house = scheduled_debt("Casa", "sac", 12000000, "1", 120, 0, "2025-01-20");
  pay_debt(house, 100000, 220000, "2025-01-20", itau, debts);
  // Price of 30.000,00 at 2% in 24: 1.586,13 a month, 600,00 of interest in the first.
  const std::string car = scheduled_debt("Carro", "price", 3000000, "2", 24, 0, "2025-01-25");
  pay_debt(car, 98613, 158613, "2025-01-25", itau, debts);

  // SAC 2190,00 / 2180,00 / 2170,00 and Price 1586,13 in February, March and April.
  const std::vector<std::int64_t> owed{219000 + 158613, 218000 + 158613, 217000 + 158613};
  const std::vector<std::int64_t> closings{99243774, 98867161, 98491548};
  EXPECT_EQ(column(3, "expense"), owed);
  EXPECT_EQ(column(3, "closing"), closings);

  const json accounts = app_.invoke("create_account", {{"input",
                                                        {{"name", "Nubank"},
                                                         {"type", "checking"},
                                                         {"initialBalance", 0},
                                                         {"initialBalanceDate", "2025-02-01"}}}});
  std::string nubank;
  for (const json& a : accounts["accounts"]) {
    if (a["name"] == "Nubank") nubank = a["id"];
  }
  app_.invoke("create_transaction", {{"input",
                                      {{"type", "transfer"},
                                       {"description", "Mudança de banco"},
                                       {"amount", 100000000 - 220000 - 158613},
                                       {"date", "2025-02-01"},
                                       {"accountId", itau},
                                       {"destinationAccountId", nubank},
                                       {"status", "confirmed"}}}});
  app_.invoke("archive_account", {{"id", itau}});

  EXPECT_EQ(column(3, "expense"), owed);
  EXPECT_EQ(column(3, "closing"), closings);
}

class CardCredits : public OwedOverMonths {
 protected:
  void set_up_card_family() {
    set_up_family();
    bank_ = account("Banco", 1000000);
  }

  // Closing on the 3rd, due on the 10th (or the next business day), paid from the bank.
  void make_card(bool auto_debit, bool business_days = false) {
    card_ = app_.invoke("create_card", {{"input",
                                         {{"name", "Roxo"},
                                          {"creditLimit", 1000000},
                                          {"closingDay", 3},
                                          {"dueDay", 10},
                                          {"paymentAccountId", bank_},
                                          {"autoDebit", auto_debit},
                                          {"businessDays", business_days}}}})["cards"][0]["id"];
  }

  // The purchase entry's id.
  std::string purchase(std::int64_t amount, std::string_view date) {
    app_.invoke("create_card_purchase", {{"input",
                                          {{"creditCardId", card_},
                                           {"description", "Feira"},
                                           {"amount", amount},
                                           {"date", date},
                                           {"installments", 1},
                                           {"categoryId", market_}}}});
    return app_.db()
        .query_one(
            "SELECT id FROM transactions WHERE credit_card_id = ?1 AND date = ?2 AND amount = ?3",
            [](const db::Row& r) { return r.text(0); }, card_, date, amount)
        .value_or("");
  }

  // The card's invoices as "month total" lines.
  std::vector<std::string> invoices() {
    std::vector<std::string> out;
    const json detail = app_.invoke("get_card", {{"id", card_}});
    for (const json& d : detail["invoices"]) {
      out.push_back(d["referenceMonth"].get<std::string>() + " " + std::to_string(d["total"].get<std::int64_t>()));
    }
    return out;
  }

  std::string invoice_id(std::string_view month) {
    const json detail = app_.invoke("get_card", {{"id", card_}});
    for (const json& d : detail["invoices"]) {
      if (d["referenceMonth"] == month) return d["id"];
    }
    return "";
  }

  void prepay(std::string_view month, std::int64_t amount) {
    app_.invoke("prepay_card_invoice",
                {{"cardId", card_},
                 {"input", {{"invoiceId", invoice_id(month)}, {"date", "2025-02-20"}, {"amount", amount}}}});
  }

  std::int64_t payments(std::string_view status) {
    return app_.db()
        .query_int("SELECT COUNT(*) FROM transactions WHERE type = 'card_payment' AND status = ?1", status)
        .value_or(-1);
  }

  std::string bank_, card_;
};

class CardCreditsOverMonths : public CardCredits {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 2, 20}) GTEST_SKIP() << "runs under faketime at 2025-02-20";
    set_up_card_family();
  }
};

// A credit larger than its invoice is no money coming back: the invoice's flow is what will be
// paid on it, never below zero, and the rest lowers the card's next invoices.
TEST_F(CardCreditsOverMonths, ACreditIsNoCashComingBack) {
  make_card(false);
  purchase(30000, "2025-02-20");  // invoice of March
  prepay("2025-03", 45000);       // 450,00 leave the bank today
  EXPECT_EQ(column(3, "cardInvoices"), (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_EQ(column(3, "closing"), (std::vector<std::int64_t>{955000, 955000, 955000}));

  // After March closes the 150,00 in favour sit on April's invoice, and still nothing comes back.
  app_.invoke("sync_cards", {{"today", "2025-03-05"}});
  ASSERT_EQ(invoices(), (std::vector<std::string>{"2025-03 0", "2025-04 -15000"}));
  EXPECT_EQ(column(3, "cardInvoices"), (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_EQ(column(3, "closing"), (std::vector<std::int64_t>{955000, 955000, 955000}));

  // A purchase of 200,00 in April: 50,00 are left to pay once the credit is used.
  purchase(20000, "2025-03-05");
  EXPECT_EQ(column(3, "cardInvoices"), (std::vector<std::int64_t>{0, 0, 5000}));
  EXPECT_EQ(column(3, "closing"), (std::vector<std::int64_t>{955000, 955000, 950000}));
}

// A credit carried from invoice to invoice covers each one it reaches, even when the next run of
// the synchronisation comes months later: the automatic debit pays none of them.
TEST_F(CardCreditsOverMonths, TheAutomaticDebitNeverPaysWhatACarriedCreditCovers) {
  make_card(true);
  purchase(30000, "2025-02-20");  // March
  purchase(30000, "2025-03-10");  // April
  purchase(30000, "2025-05-10");  // June; nothing in May
  prepay("2025-03", 100000);

  // 1.000,00 − 300,00 = 700,00 cover April (400,00 left), May (400,00) and June (100,00 left).
  const json run = app_.invoke("sync_cards", {{"today", "2025-06-25"}});
  EXPECT_EQ(run["autoPaid"], json::array());
  EXPECT_EQ(run["overdue"], json::array());
  // May, with nothing bought and nothing left in favour, is not shown.
  const std::vector<std::string> after{"2025-03 0", "2025-04 0", "2025-06 0", "2025-07 -10000"};
  EXPECT_EQ(invoices(), after);
  EXPECT_EQ(payments("confirmed"), 1);  // the prepayment only
  EXPECT_EQ(payments("pending"), 0);

  const json again = app_.invoke("sync_cards", {{"today", "2025-06-25"}});
  EXPECT_EQ(again["autoPaid"], json::array());
  EXPECT_EQ(invoices(), after);
  EXPECT_EQ(payments("confirmed"), 1);
}

class CardCreditAhead : public CardCredits {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 3, 20}) GTEST_SKIP() << "runs under faketime at 2025-03-20";
    set_up_card_family();
  }

  // The card's invoice items of the month's calendar, as "date amount".
  std::vector<std::string> calendar_invoices(std::string_view month) {
    std::vector<std::string> out;
    const json calendar = app_.invoke("get_calendar", {{"month", month}});
    for (const json& day : calendar["days"]) {
      for (const json& item : day["items"]) {
        if (item["kind"] == "invoice") {
          out.push_back(day["date"].get<std::string>() + " " + std::to_string(item["amount"].get<std::int64_t>()));
        }
      }
    }
    return out;
  }

  // The card page's invoices as "month total creditAhead".
  std::vector<std::string> card_page() {
    std::vector<std::string> out;
    const json detail = app_.invoke("get_card", {{"id", card_}});
    for (const json& d : detail["invoices"]) {
      out.push_back(fmt::format("{} {} {}", d["referenceMonth"].get<std::string>(), d["total"].get<std::int64_t>(),
                                d.at("creditAhead").get<std::int64_t>()));
    }
    return out;
  }
};

// A refund larger than the open invoice it credits lowers the next invoice in the calendar as in
// the forecast, before and after that invoice closes, and the card page reads the same.
TEST_F(CardCreditAhead, TheCalendarCountsACreditLeftOnAnOpenInvoice) {
  make_card(false, true);
  const std::string bought = purchase(50000, "2025-02-20");  // March, due Monday 10/03
  app_.invoke("pay_invoice", {{"invoiceId", invoice_id("2025-03")}, {"input", {{"date", "2025-03-10"}}}});
  app_.invoke("refund_card_purchase", {{"id", bought}, {"input", {{"amount", 25000}, {"date", "2025-03-12"}}}});
  purchase(10000, "2025-03-15");  // April, due Thursday 10/04
  purchase(30000, "2025-04-05");  // May, due Saturday 10/05: paid on Monday 12/05

  // April: 100,00 − 250,00 leaves 150,00 in favour; May: 300,00 − 150,00.
  EXPECT_EQ(column(3, "cardInvoices"), (std::vector<std::int64_t>{0, 0, 15000}));
  EXPECT_EQ(calendar_invoices("2025-04"), std::vector<std::string>{});
  EXPECT_EQ(calendar_invoices("2025-05"), (std::vector<std::string>{"2025-05-12 -15000"}));
  EXPECT_EQ(card_page(), (std::vector<std::string>{"2025-03 50000 0", "2025-04 -15000 0", "2025-05 30000 15000"}));

  // Once April has closed the card carries the credit itself: nothing is counted twice.
  app_.invoke("sync_cards", {{"today", "2025-04-03"}});
  EXPECT_EQ(calendar_invoices("2025-05"), (std::vector<std::string>{"2025-05-12 -15000"}));
  EXPECT_EQ(column(3, "cardInvoices"), (std::vector<std::int64_t>{0, 0, 15000}));
  EXPECT_EQ(card_page(), (std::vector<std::string>{"2025-03 50000 0", "2025-04 0 0", "2025-05 15000 0"}));
}

// An installment put back by the undo of an anticipation keeps the due date its invoice had
// before the card moved due dates to business days; it is paid with that invoice all the same.
// The forecast, the calendar and the card page count it on the invoice's due date, which may lie
// in the month after the horizon.
TEST_F(CardCreditAhead, AnInstallmentPutBackIsOwedOnItsInvoicesDueDate) {
  const json input = {{"name", "Roxo"},         {"creditLimit", 1000000}, {"closingDay", 24}, {"dueDay", 31},
                      {"paymentAccountId", bank_}, {"autoDebit", false},     {"businessDays", false}};
  card_ = app_.invoke("create_card", {{"input", input}})["cards"][0]["id"];
  // 300,00 in 3x of 100,00: March (due Monday 31/03), April (Wednesday 30/04), May (Saturday 31/05).
  const std::string bought = app_.invoke("create_card_purchase", {{"input",
                                                                   {{"creditCardId", card_},
                                                                    {"description", "Geladeira"},
                                                                    {"amount", 30000},
                                                                    {"date", "2025-03-20"},
                                                                    {"installments", 3},
                                                                    {"categoryId", market_}}}})["transactionId"];
  app_.invoke("anticipate_installments", {{"id", bought}, {"input", {{"numbers", {3}}}}});
  json business = input;
  business["businessDays"] = true;
  app_.invoke("update_card", {{"id", card_}, {"input", business}});  // May's invoice now due Monday 02/06
  app_.invoke("undo_anticipation", {{"id", bought}});
  ASSERT_EQ(card_page(), (std::vector<std::string>{"2025-03 10000 0", "2025-04 10000 0", "2025-05 10000 0"}));
  const json may = app_.invoke("get_card", {{"id", card_}})["invoices"][2];
  ASSERT_EQ(may["dueDate"], "2025-06-02");
  ASSERT_EQ(may["installments"][0]["dueDate"], "2025-05-31");

  // Up to May the horizon holds March and April; May's invoice comes in June.
  EXPECT_EQ(column(3, "cardInvoices"), (std::vector<std::int64_t>{10000, 10000, 0}));
  EXPECT_EQ(column(4, "cardInvoices"), (std::vector<std::int64_t>{10000, 10000, 0, 10000}));
  EXPECT_EQ(column(4, "closing"), (std::vector<std::int64_t>{990000, 980000, 980000, 970000}));
  EXPECT_EQ(calendar_invoices("2025-05"), std::vector<std::string>{});
  EXPECT_EQ(calendar_invoices("2025-06"), (std::vector<std::string>{"2025-06-02 -10000"}));
}

// Two invoices may fall due on one day once the card's days change: they still close one after
// the other, and the surplus of the later one goes to the invoice after it, never back to the
// earlier one. The three pages count it so.
TEST_F(CardCreditAhead, ASurplusGoesToTheNextInvoiceEvenFromOneDueTheSameDay) {
  json input = {{"name", "Roxo"},         {"creditLimit", 1000000}, {"closingDay", 24}, {"dueDay", 31},
                {"paymentAccountId", bank_}, {"autoDebit", false},     {"businessDays", true}};
  card_ = app_.invoke("create_card", {{"input", input}})["cards"][0]["id"];
  purchase(10000, "2025-04-30");  // May's invoice, due Saturday 31/05: Monday 02/06
  input["closingDay"] = 25;
  input["dueDay"] = 2;
  app_.invoke("update_card", {{"id", card_}, {"input", input}});
  purchase(5000, "2025-05-24");  // June's invoice, closing 25/05 and due Monday 02/06
  purchase(3000, "2025-06-10");  // July's, due 02/07
  prepay("2025-06", 8000);  // June: 50,00 − 80,00 leaves 30,00 in favour, for July
  ASSERT_EQ(card_page(), (std::vector<std::string>{"2025-05 10000 0", "2025-06 -3000 0", "2025-07 3000 3000"}));

  EXPECT_EQ(calendar_invoices("2025-06"), (std::vector<std::string>{"2025-06-02 -10000"}));
  EXPECT_EQ(calendar_invoices("2025-07"), std::vector<std::string>{});
  EXPECT_EQ(column(5, "cardInvoices"), (std::vector<std::int64_t>{0, 0, 0, 10000, 0}));
  EXPECT_EQ(column(5, "closing"), (std::vector<std::int64_t>{992000, 992000, 992000, 982000, 982000}));
}

}  // namespace
}  // namespace valmora::commands
