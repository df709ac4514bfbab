// The month calendar on a fixed date. CTest runs this suite under faketime at 2025-04-15 (see
// src/CMakeLists.txt); run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>

#include "core/src/dates/clock.h"
#include "src/commands/planning_test_fixture.h"

namespace valmora::commands {
namespace {

// Checks the get_calendar command against a fixed today of 2025-04-15, using the planning
// fixture's helpers to seed accounts, entries, cards, invoices, rules and debts. Every state in
// these tests is judged against that date: items before it are overdue or done, and items on or
// after it are planned or projected. The tests cover input validation, entries and transfers,
// invoices and their payments, the order of items within a day, and debt installments. Each test
// compares parsed JSON, except the empty-month case, which compares the exact serialized text.
class CalendarCommandsAtFixedClock : public PlanningFixture {
 protected:
  void SetUp() override {
    // Every expected state hinges on this date: Feira on the 14th is overdue and Padaria on the
    // 15th is planned. Under any other clock the assertions would fail, so the suite skips
    // instead.
    if (dates::local_today() != dates::Date{2025, 4, 15}) GTEST_SKIP() << "runs under faketime at 2025-04-15";
    set_up_family();
    bank_ = account("Banco");
    savings_ = account("Poupança");
  }

  // Sends the month as the only argument and returns the parsed reply, so key order does not
  // matter in these comparisons.
  json calendar(std::string_view month) { return app_.invoke("get_calendar", {{"month", month}}); }

  // detail and amount are json so that a test can pass nullptr, as it does for debt items without
  // a schedule.
  json item(std::string_view kind, std::string_view state, std::string_view label, json detail, json amount) {
    return {{"kind", kind}, {"state", state}, {"label", label}, {"detail", detail}, {"amount", amount}};
  }

  std::string bank_, savings_;
};

TEST_F(CalendarCommandsAtFixedClock, RefusesMonthsThatDoNotFormADate) {
  // Each string breaks the month format in a different way: month 13 or 00, a letter, empty, a
  // one-digit month, or a leading space. 9999-12 is refused as well, even though its digits are
  // well formed.
  for (const char* month : {"2025-13", "2025-3x", "", "2025-00", "2025-3", " 2025-03", "9999-12"}) {
    EXPECT_EQ(app_.invoke_error("get_calendar", {{"month", month}}), (ApiError{"INVALID_INPUT", "mês inválido"}))
        << month;
  }
  // A missing argument fails during argument parsing with its own message prefix, not with mês
  // inválido.
  const ApiError missing = app_.invoke_error("get_calendar", json::object());
  EXPECT_EQ(missing.code, "INVALID_INPUT");
  EXPECT_TRUE(missing.message.starts_with("argumentos inválidos: ")) << missing.message;
}

TEST_F(CalendarCommandsAtFixedClock, AnEmptyMonthHasNoDaysAndZeroTotals) {
  // invoke_text compares the raw text, so this also pins alphabetical key order and the integer
  // zeros of both totals.
  EXPECT_EQ(app_.invoke_text("get_calendar", R"({"month":"2025-05"})").json,
            R"({"days":[],"month":"2025-05","totalIn":0,"totalOut":0})");
}

TEST_F(CalendarCommandsAtFixedClock, EntriesByStateWithTransfersOutsideTheTotals) {
  // Entries cancelled or dated outside April must not appear. Only four distinct April dates
  // remain, which gives the four days below.
  entry("expense", "Feira", 3000, "2025-04-14", "pending", bank_, std::nullopt, market_);
  entry("expense", "Padaria", 1000, "2025-04-15", "pending", bank_);
  entry("income", "Salário", 500000, "2025-04-20", "confirmed", bank_, std::nullopt, salary_);
  entry("transfer", "Reserva", 20000, "2025-04-15", "pending", bank_, savings_);
  entry("investment", "Aplicação", 7000, "2025-04-02", "confirmed", bank_);
  entry("redemption", "Resgate", 2000, "2025-04-02", "confirmed", bank_);
  entry("expense", "Cancelada", 999, "2025-04-15", "cancelled", bank_);
  entry("income", "Março", 100, "2025-03-31", "confirmed", bank_);
  entry("expense", "Maio", 100, "2025-05-01", "pending", bank_);

  const json month = calendar("2025-04");
  EXPECT_EQ(month["month"], "2025-04");
  ASSERT_EQ(month["days"].size(), 4u) << month.dump();
  // The investment and the redemption share the kind investment but keep opposite signs, so the
  // net is -7000 + 2000 = -5000.
  EXPECT_EQ(month["days"][0], (json{{"date", "2025-04-02"},
                                    {"net", -5000},
                                    {"items",
                                     {item("investment", "done", "Aplicação", "Banco", -7000),
                                      item("investment", "done", "Resgate", "Banco", 2000)}}}));
  // detail is the category name when the entry has one (Mercado here) and the account name
  // otherwise, as with Padaria.
  EXPECT_EQ(month["days"][1], (json{{"date", "2025-04-14"},
                                    {"net", -3000},
                                    {"items", {item("expense", "overdue", "Feira", "Mercado", -3000)}}}));
  // The transfer shows its two accounts joined by an arrow and amount 0, so it leaves the day's
  // net at -1000.
  EXPECT_EQ(month["days"][2], (json{{"date", "2025-04-15"},
                                    {"net", -1000},
                                    {"items",
                                     {item("expense", "planned", "Padaria", "Banco", -1000),
                                      item("transfer", "planned", "Reserva", "Banco → Poupança", 0)}}}));
  EXPECT_EQ(month["days"][3], (json{{"date", "2025-04-20"},
                                    {"net", 500000},
                                    {"items", {item("income", "done", "Salário", "Salário", 500000)}}}));
  // totalIn is 500000 + 2000 from the redemption. totalOut is 7000 + 3000 + 1000. The 20000
  // transfer is in neither total.
  EXPECT_EQ(month["totalIn"], 502000);
  EXPECT_EQ(month["totalOut"], 11000);

  // The argument comes back as it was sent; a month of the past is read the same way.
  EXPECT_EQ(calendar("2025-03")["days"][0]["items"][0]["state"], "done");
}

// Worked example: 8000 from the purchase + 4000 from the second installment + 2500 carried over -
// 1500 of credit = 13000. The cancelled 9999 carryover is left out.
TEST_F(CalendarCommandsAtFixedClock, AnInvoiceShowsItsNetTotalUntilAPaymentNamesIt) {
  const std::string roxo = card("Roxo", 10, 20);
  const std::string march = invoice(roxo, "2025-03", "2025-03-10", "2025-03-20");
  const std::string april = invoice(roxo, "2025-04", "2025-04-10", "2025-04-20");
  const std::string purchase = charge(roxo, april, 8000, "2025-03-15", "2025-04-20");
  // A second installment of the same purchase, placed in April by hand, so that the invoice sums
  // more than one installment.
  app_.db().exec(
      "INSERT INTO installments (id, transaction_id, invoice_id, installment_number, total_installments, amount, "
      "due_date, status) VALUES ('second', ?1, ?2, 2, 2, 4000, '2025-04-20', 'pending')",
      purchase, april);
  carryover(march, april, 2500);
  carryover(march, april, 9999, "cancelled");
  credit(roxo, april, 1500);

  json month = calendar("2025-04");
  ASSERT_EQ(month["days"].size(), 1u) << month.dump();  // the purchase itself never shows
  EXPECT_EQ(month["days"][0]["date"], "2025-04-20");
  // The label is Fatura plus the card name, and the detail is the reference month as MM/YYYY.
  EXPECT_EQ(month["days"][0]["items"], json::array({item("invoice", "planned", "Fatura Roxo", "04/2025", -13000)}));
  EXPECT_EQ(month["totalOut"], 13000);

  // A pending payment that names the invoice shows instead, as an entry of kind invoice.
  pay(roxo, april, bank_, 13000, "2025-04-18", "pending");
  month = calendar("2025-04");
  ASSERT_EQ(month["days"].size(), 1u) << month.dump();
  // The payment's date, the 18th, replaces the invoice's due day, the 20th, so there is still
  // exactly one day.
  EXPECT_EQ(month["days"][0]["date"], "2025-04-18");
  EXPECT_EQ(month["days"][0]["items"],
            json::array({item("invoice", "planned", "Pagamento da fatura", "Banco", -13000)}));
}

TEST_F(CalendarCommandsAtFixedClock, PaidOverdueAndCoveredInvoices) {
  const std::string roxo = card("Roxo", 5, 12);
  const std::string azul = card("Azul", 1, 8);
  const std::string paid = invoice(roxo, "2025-04", "2025-04-05", "2025-04-12");
  charge(roxo, paid, 5000, "2025-03-20", "2025-04-12");
  pay(roxo, paid, bank_, 5000, "2025-04-10", "confirmed");
  // The covered invoice nets 5000 - 5000 = 0 and shows nowhere, which is why only two days appear.
  const std::string covered = invoice(roxo, "2025-03", "2025-03-05", "2025-04-30");
  charge(roxo, covered, 5000, "2025-04-06", "2025-04-30");
  credit(roxo, covered, 5000);
  const std::string overdue = invoice(azul, "2025-04", "2025-04-01", "2025-04-08");
  charge(azul, overdue, 700, "2025-03-20", "2025-04-08");

  const json month = calendar("2025-04");
  ASSERT_EQ(month["days"].size(), 2u) << month.dump();
  // The confirmed payment shows as the entry; its invoice does not.
  EXPECT_EQ(month["days"][0]["items"], json::array({item("invoice", "overdue", "Fatura Azul", "04/2025", -700)}));
  EXPECT_EQ(month["days"][1]["date"], "2025-04-10");
  EXPECT_EQ(month["days"][1]["items"],
            json::array({item("invoice", "done", "Pagamento da fatura", "Banco", -5000)}));
}

TEST_F(CalendarCommandsAtFixedClock, OneDayListsEntriesInvoicesOccurrencesAndDebtsInThatOrder) {
  const std::string roxo = card("Roxo", 23, 30);
  const std::string april = invoice(roxo, "2025-04", "2025-04-23", "2025-04-30");
  charge(roxo, april, 6000, "2025-04-01", "2025-04-30");
  debt("Financiamento", 31);
  // Quitado and Pago produce no item. Only Financiamento's installment shows.
  debt("Quitado", 30, 0);
  debt("Pago", 30, 1000, 10, 10);
  // The card rule Streaming produces no item of its own. Rules on an account show as projected
  // occurrences with the detail recorrente.
  rule("Aluguel", "expense", 150000, "2025-01-30", {{"accountId", bank_}});
  rule("Streaming", "expense", 4000, "2025-01-30", {{"creditCardId", roxo}});
  rule("Mesada", "transfer", 5000, "2025-01-30", {{"accountId", bank_}, {"destinationAccountId", savings_}});
  entry("income", "Bônus", 30000, "2025-04-30", "pending", bank_, std::nullopt, salary_);

  json month = calendar("2025-04");
  ASSERT_EQ(month["days"].size(), 1u) << month.dump();
  EXPECT_EQ(month["days"][0]["date"], "2025-04-30");
  // Financiamento's due day 31 falls on the 30th in April, the last day of the month.
  EXPECT_EQ(month["days"][0]["items"], (json{item("income", "planned", "Bônus", "Salário", 30000),
                                             item("invoice", "planned", "Fatura Roxo", "04/2025", -6000),
                                             item("expense", "projected", "Aluguel", "recorrente", -150000),
                                             item("transfer", "projected", "Mesada", "recorrente", 0),
                                             item("debt", "planned", "Parcela Financiamento", nullptr, nullptr)}));
  // Worked example: 30000 - 6000 - 150000 = -126000. The transfer counts as 0 and the debt has no
  // amount, so neither changes the net or the totals.
  EXPECT_EQ(month["days"][0]["net"], 30000 - 6000 - 150000);
  EXPECT_EQ(month["totalIn"], 30000);
  EXPECT_EQ(month["totalOut"], 156000);

  // A past month has no occurrences, only the debt's due day (February is short).
  month = calendar("2025-02");
  EXPECT_EQ(month["days"], (json{{{"date", "2025-02-28"},
                                  {"net", 0},
                                  {"items", {item("debt", "planned", "Parcela Financiamento", nullptr, nullptr)}}}}));
  // 2024 is a leap year, so the due day 31 falls on the 29th.
  EXPECT_EQ(calendar("2024-02")["days"][0]["date"], "2024-02-29");
  EXPECT_EQ(calendar("2025-12")["days"].back()["items"].back()["label"], "Parcela Financiamento");
  // December has 31 days, so the due day is kept as is.
  EXPECT_EQ(calendar("2025-12")["days"].back()["date"], "2025-12-31");
}

TEST_F(CalendarCommandsAtFixedClock, AScheduledDebtShowsItsInstallmentsWithAmountsAndNotThePaidOnes) {
  const std::string debts = category("Dívidas", "expense");
  // SAC, 0.5% a month: installment 1 (11200) paid on its due day; 2 is 11150, 3 is 11100.
  const std::string house = scheduled_debt("Casa", "sac", 240000, "0,5", 24, 0, "2025-04-05");
  pay_debt(house, 10000, 11200, "2025-04-05", bank_, debts);
  // Price, 1% a month, 2 installments: 10150 due on 10/04 not paid (overdue), 10151 on 10/05.
  scheduled_debt("Moto", "price", 20000, "1", 2, 0, "2025-04-10");

  json month = calendar("2025-04");
  ASSERT_EQ(month["days"].size(), 2u) << month.dump();
  // The paid installment appears as its confirmed payment entry, an expense done in the Dívidas
  // category, and not as a debt item.
  EXPECT_EQ(month["days"][0]["items"], json::array({item("expense", "done", "Casa — parcela 1/24", "Dívidas", -11200)}));
  EXPECT_EQ(month["days"][1]["date"], "2025-04-10");
  // Unlike the unscheduled debt, a scheduled debt carries its installment amount. It is overdue
  // because the 10th is before today.
  EXPECT_EQ(month["days"][1]["items"], json::array({item("debt", "overdue", "Parcela Moto", nullptr, -10150)}));
  // 11200 + 10150 = 21350. Both the paid installment and the overdue one count in totalOut.
  EXPECT_EQ(month["totalOut"], 11200 + 10150);

  month = calendar("2025-05");
  EXPECT_EQ(month["days"], (json{{{"date", "2025-05-05"},
                                  {"net", -11150},
                                  {"items", {item("debt", "planned", "Parcela Casa", nullptr, -11150)}}},
                                 {{"date", "2025-05-10"},
                                  {"net", -10151},
                                  {"items", {item("debt", "planned", "Parcela Moto", nullptr, -10151)}}}}));
  // The June installment is the third one, 11100, which shows each month's amount coming from the
  // schedule.
  EXPECT_EQ(calendar("2025-06")["days"][0]["items"][0]["amount"], -11100);
  // March comes before both first due dates, so it has no days at all.
  EXPECT_EQ(calendar("2025-03")["days"], json::array());
}

}  // namespace
}  // namespace valmora::commands
