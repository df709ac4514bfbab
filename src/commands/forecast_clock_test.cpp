// The cash-flow forecast on a fixed date. CTest runs this suite under faketime at 2025-04-15 (see
// src/CMakeLists.txt); run any other way, the tests skip themselves.
#include <gtest/gtest.h>

#include <string>

#include "core/src/dates/clock.h"
#include "src/commands/planning_test_fixture.h"

namespace valmora::commands {
namespace {

// Each test builds its own family and accounts in SetUp, and skips unless the local clock reads
// 2025-04-15, since every expected month and date counts from that day.
class ForecastCommandsAtFixedClock : public PlanningFixture {
 protected:
  void SetUp() override {
    if (dates::local_today() != dates::Date{2025, 4, 15}) GTEST_SKIP() << "runs under faketime at 2025-04-15";
    set_up_family();
  }

  json forecast(int months) { return app_.invoke("get_forecast", {{"months", months}}); }

  // Builds one expected month with the same keys the command writes, so a whole months array can
  // be compared at once.
  static json month(std::string_view key, std::int64_t opening, std::int64_t income, std::int64_t expense,
                    std::int64_t card, std::int64_t transfers, std::int64_t closing) {
    return {{"month", key},           {"opening", opening},     {"income", income}, {"expense", expense},
            {"cardInvoices", card},   {"transfers", transfers}, {"closing", closing}};
  }
};

// 0 and 13 reach the range check and get its exact message; an absent, negative or text value
// fails earlier, when the arguments are read, so only the message prefix is checked.
TEST_F(ForecastCommandsAtFixedClock, RefusesHorizonsOutsideOneToTwelveMonths) {
  for (const int months : {0, 13}) {
    EXPECT_EQ(app_.invoke_error("get_forecast", {{"months", months}}),
              (ApiError{"INVALID_INPUT", "a previsão vai de 1 a 12 meses"}))
        << months;
  }
  for (const json& args : {json::object(), json{{"months", -1}}, json{{"months", "3"}}}) {
    const ApiError e = app_.invoke_error("get_forecast", args);
    EXPECT_EQ(e.code, "INVALID_INPUT");
    EXPECT_TRUE(e.message.starts_with("argumentos inválidos: ")) << e.message;
  }
}

// With nothing recorded every figure is zero. The months start at today's month, so twelve months
// from April 2025 end in March 2026, and the low point is today.
TEST_F(ForecastCommandsAtFixedClock, NoAccountsAndNoFlowsStayAtZeroFromToday) {
  EXPECT_EQ(app_.invoke_text("get_forecast", R"({"months":2})").json,
            R"({"cardInvoices":0,"closing":0,"expense":0,"goesNegative":false,"income":0,)"
            R"("lowest":{"balance":0,"date":"2025-04-15"},"months":[)"
            R"({"cardInvoices":0,"closing":0,"expense":0,"income":0,"month":"2025-04","opening":0,"transfers":0},)"
            R"({"cardInvoices":0,"closing":0,"expense":0,"income":0,"month":"2025-05","opening":0,"transfers":0}],)"
            R"("opening":0,"transfers":0})");
  const json year = forecast(12);
  ASSERT_EQ(year["months"].size(), 12u);
  EXPECT_EQ(year["months"][11]["month"], "2026-03");
  EXPECT_EQ(forecast(1)["months"].size(), 1u);

  // With no flow, the low point is today at the opening balance.
  account("Banco", 25000);
  EXPECT_EQ(forecast(1)["lowest"], (json{{"date", "2025-04-15"}, {"balance", 25000}}));
}

TEST_F(ForecastCommandsAtFixedClock, PendingEntriesCountFromTodayAndTransfersOnlyAcrossTheActiveSet) {
  const std::string bank = account("Banco", 100000);
  const std::string savings = account("Poupança");
  const std::string old = account("Antiga", 50000, false);
  entry("income", "Salário", 20000, "2025-04-01", "confirmed", bank);
  entry("expense", "Conta atrasada", 3000, "2025-03-20", "pending", bank);
  entry("transfer", "Para a antiga", 5000, "2025-05-10", "pending", bank, old);
  entry("transfer", "Entre ativas", 7000, "2025-04-20", "pending", bank, savings);
  entry("transfer", "Da antiga", 1000, "2025-04-20", "pending", old, savings);
  entry("investment", "Aplicação", 4000, "2025-04-16", "pending", bank);
  entry("redemption", "Resgate", 2500, "2025-05-02", "pending", bank);
  entry("income", "Na antiga", 10000, "2025-04-20", "pending", old);
  entry("expense", "Depois do horizonte", 10000, "2025-06-01", "pending", bank);
  entry("expense", "Cancelada", 10000, "2025-04-20", "cancelled", bank);

  const json f = forecast(2);
  // Opening 120000 is the active accounts' 100000 plus the salary confirmed on 04-01; the inactive
  // account's 50000 is left out.
  EXPECT_EQ(f["opening"], 120000);
  // April transfers: the 4000 investment out and the 1000 in from the inactive account give −3000,
  // and the transfer between active accounts nets zero. May: 5000 out to the inactive account plus
  // the 2500 redemption give −2500. The overdue 03-20 expense lands in April. The 06-01 expense
  // lies past the horizon. The cancelled entry and the inactive account's income count nowhere.
  EXPECT_EQ(f["months"], (json{month("2025-04", 120000, 0, 3000, 0, -3000, 114000),
                               month("2025-05", 114000, 0, 0, 0, -2500, 111500)}));
  EXPECT_EQ(f["expense"], 3000);
  EXPECT_EQ(f["transfers"], -5500);
  EXPECT_EQ(f["closing"], 111500);
  // On 05-10, when 5000 leave for the inactive account, 116500 falls to 111500, below April's
  // lowest of 113000 on 04-16.
  EXPECT_EQ(f["lowest"], (json{{"date", "2025-05-10"}, {"balance", 111500}}));
  EXPECT_EQ(f["goesNegative"], false);
}

TEST_F(ForecastCommandsAtFixedClock, CardChargesCountOnTheDueDateOfTheirInvoice) {
  const std::string bank = account("Banco", 100000);
  const std::string savings = account("Poupança");
  const std::string roxo = card("Roxo", 20, 28);
  const std::string azul = card("Azul", 1, 8);
  rule("Streaming", "expense", 4000, "2025-04-16", {{"creditCardId", roxo}});  // April's invoice, due 04-28
  rule("Academia", "expense", 9000, "2025-04-25", {{"creditCardId", roxo}});   // May's invoice, due 05-28
  rule("Salário", "income", 300000, "2025-05-05", {{"accountId", bank}});
  rule("Reserva", "transfer", 50000, "2025-04-20", {{"accountId", bank}, {"destinationAccountId", savings}});
  const std::string may = invoice(roxo, "2025-05", "2025-05-20", "2025-05-28");
  charge(roxo, may, 10000, "2025-04-10", "2025-05-28");
  credit(roxo, may, 3000);
  const std::string paid = invoice(azul, "2025-05", "2025-05-01", "2025-05-08");
  charge(azul, paid, 2000, "2025-04-10", "2025-05-08", "paid");
  credit(azul, paid, 500);
  pay(azul, paid, bank, 1500, "2025-04-10", "confirmed");
  carryover(paid, may, 1500);

  // Within one month only the April invoice's charge is due.
  json f = forecast(1);
  // Opening 98500 is the bank's 100000 less the 1500 invoice payment confirmed on 04-10.
  EXPECT_EQ(f["opening"], 98500);
  EXPECT_EQ(f["months"], (json{month("2025-04", 98500, 0, 0, 4000, 0, 94500)}));

  f = forecast(2);
  // May: Streaming and Academia, the installment less its credit, the carry-over; the paid
  // invoice's credit and installment count nowhere, nor does the transfer between active accounts.
  EXPECT_EQ(f["months"], (json{month("2025-04", 98500, 0, 0, 4000, 0, 94500),
                               month("2025-05", 94500, 300000, 0, 4000 + 9000 + 10000 - 3000 + 1500, 0, 373000)}));
  // 25500 is April's 4000 plus May's 21500; the savings transfer stays between active accounts and
  // adds nothing.
  EXPECT_EQ(f["cardInvoices"], 25500);
  EXPECT_EQ(f["income"], 300000);
  // April's due date is the low point, because the May salary on 05-05 arrives before May's
  // invoice on 05-28.
  EXPECT_EQ(f["lowest"], (json{{"date", "2025-04-28"}, {"balance", 94500}}));
}

TEST_F(ForecastCommandsAtFixedClock, AMidMonthDipGoesNegativeWhileEveryMonthClosesAboveZero) {
  const std::string bank = account("Banco", 100000);
  entry("expense", "Reforma", 150000, "2025-04-20", "pending", bank);
  entry("income", "Salário", 200000, "2025-04-25", "pending", bank);
  entry("expense", "Viagem", 50000, "2025-05-10", "pending", bank);
  entry("expense", "Seguro", 50000, "2025-05-12", "pending", bank);
  entry("income", "Bônus", 50000, "2025-05-20", "pending", bank);

  const json f = forecast(3);
  // April dips to −50000 on 04-20 before the 200000 salary on 04-25; May's two expenses take
  // 150000 down to 50000 before the bonus brings it back to 100000.
  EXPECT_EQ(f["months"], (json{month("2025-04", 100000, 200000, 150000, 0, 0, 150000),
                               month("2025-05", 150000, 50000, 100000, 0, 0, 100000),
                               month("2025-06", 100000, 0, 0, 0, 0, 100000)}));
  for (std::size_t i = 1; i < f["months"].size(); ++i) {
    EXPECT_EQ(f["months"][i]["opening"], f["months"][i - 1]["closing"]);
    EXPECT_GT(f["months"][i]["closing"].get<std::int64_t>(), 0);
  }
  // The low point is followed day by day, not at month ends, so goesNegative is true although
  // every closing is positive.
  EXPECT_EQ(f["lowest"], (json{{"date", "2025-04-20"}, {"balance", -50000}}));
  EXPECT_EQ(f["goesNegative"], true);
  EXPECT_EQ(f["closing"], 100000);

  // Among equal low points the earliest is answered: 05-12 comes down to −50000 again.
  entry("expense", "Outra reforma", 100000, "2025-05-12", "pending", bank);
  EXPECT_EQ(forecast(3)["lowest"], (json{{"date", "2025-04-20"}, {"balance", -50000}}));
}

TEST_F(ForecastCommandsAtFixedClock, TheComingInstallmentsOfScheduledDebtsAreFlowsOnTheirDueDates) {
  const std::string bank = account("Banco", 1000000);
  const std::string debts = category("Dívidas", "expense");
  // Price, 1% a month, installment 2 of 12 paid from the bank on 10/04: installments 3 and 4 of
  // 9608 on 20/05 and 20/06.
  const std::string car = scheduled_debt("Carro", "price", 100000, "1", 12, 1, "2025-03-20");
  pay_debt(car, 9000, 9000, "2025-04-10", bank, debts);
  // SAC, 0.5% a month, never paid: 11200 due on 05/04 (expected today), 11150, 11100.
  scheduled_debt("Casa", "sac", 240000, "0,5", 24, 0, "2025-04-05");
  // Paid from an account since archived: still owed, from the money left in the active accounts.
  // Price, 1% a month, 180,00 left in 9 installments of 21,01 from 25/05.
  const std::string old = account("Antiga", 50000);
  const std::string bike = scheduled_debt("Moto", "price", 20000, "1", 10, 0, "2025-04-25");
  pay_debt(bike, 2000, 2000, "2025-04-01", old, debts);
  // The account is made inactive straight in the database, after the debt payment from it has been
  // recorded.
  app_.db().exec("UPDATE accounts SET active = 0 WHERE id = ?1", old);

  const json f = forecast(3);
  // Opening 991000 is the bank's 1000000 less the 9000 paid on 04-10; the archived account's money
  // is left out, yet the motorbike's installments still count.
  EXPECT_EQ(f["opening"], 991000);
  // Casa's unpaid 11200, due 04-05, falls in April. May and June each carry one installment of all
  // three debts: 979800 − 22859 = 956941 and 956941 − 22809 = 934132.
  EXPECT_EQ(f["months"], (json{month("2025-04", 991000, 0, 11200, 0, 0, 979800),
                               month("2025-05", 979800, 0, 11150 + 9608 + 2101, 0, 0, 956941),
                               month("2025-06", 956941, 0, 11100 + 9608 + 2101, 0, 0, 934132)}));
  // The motorbike installment on 06-25 is the last outflow within the horizon, so the balance is
  // lowest there.
  EXPECT_EQ(f["lowest"], (json{{"date", "2025-06-25"}, {"balance", 934132}}));
}

}  // namespace
}  // namespace valmora::commands
