// The effect of an extra amortization on a liability's schedule.
#include "core/src/services/liabilities/extra.h"

#include <gtest/gtest.h>

#include "core/src/error/app_error.h"
#include "core/src/services/liabilities/schedule.h"

namespace valmora::services::liabilities {
namespace {

// A fixed date keeps the computed end dates the same on every run.
const dates::Date kToday{2025, 1, 15};

// Only the schedule inputs are set. The first due date stays empty, so the table cases below do
// not depend on end dates.
Liability debt(Amortization kind, std::int64_t balance, std::int64_t ppm, std::int64_t total, std::int64_t paid = 0) {
  Liability l;
  l.amortization = kind;
  l.current_balance = balance;
  l.interest_rate_monthly_ppm = ppm;
  l.total_installments = total;
  l.paid_installments = paid;
  return l;
}

TEST(ExtraAmortizationEffect, Cases) {
  struct Case {
    const char* name;
    Liability l;
    std::int64_t amount;
    ExtraMode mode;
    std::int64_t interest_before, interest_after, interest_saved, installments_after, payment_before, payment_after,
        new_total;
  };
  // Worked numbers. "sac by term, two paid" has 10 installments left on 120000, so 12000 each.
  // Paying 30000 leaves 90000, which takes 8 installments of 11250, and the new total is 2 + 8 =
  // 10. "sac by installment" keeps 12 installments, so 90000 / 12 = 7500. In "price by term" the
  // interest saved is 6619 - 2733 = 3886. In "price term not shortened" the 70000 left still needs
  // all 3 installments.
  const Case cases[] = {
      {"price by term", debt(Amortization::Price, 100000, 10000, 12), 40000, ExtraMode::Term, 6619, 2733, 3886, 8, 8885,
       7841, 8},
      {"price term not shortened", debt(Amortization::Price, 100000, 10000, 3), 30000, ExtraMode::Term, 2007, 1405, 602,
       3, 34002, 23802, 3},
      {"sac by term", debt(Amortization::Sac, 120000, 0, 12), 30000, ExtraMode::Term, 0, 0, 0, 9, 10000, 10000, 9},
      {"sac by term, two paid", debt(Amortization::Sac, 120000, 0, 12, 2), 30000, ExtraMode::Term, 0, 0, 0, 8, 12000,
       11250, 10},
      {"sac by installment", debt(Amortization::Sac, 120000, 0, 12), 30000, ExtraMode::Installment, 0, 0, 0, 12, 10000,
       7500, 12},
  };
  for (const auto& c : cases) {
    const auto s = extra_amortization_effect(c.l, c.amount, c.mode, kToday);
    EXPECT_EQ(s.interest_before, c.interest_before) << c.name;
    EXPECT_EQ(s.interest_after, c.interest_after) << c.name;
    EXPECT_EQ(s.interest_saved, c.interest_saved) << c.name;
    // The installments before are not listed per case. Each case must give total minus paid.
    EXPECT_EQ(s.installments_before, *c.l.total_installments - c.l.paid_installments) << c.name;
    EXPECT_EQ(s.installments_after, c.installments_after) << c.name;
    EXPECT_EQ(s.payment_before, c.payment_before) << c.name;
    EXPECT_EQ(s.payment_after, c.payment_after) << c.name;
    EXPECT_EQ(s.new_total_installments, c.new_total) << c.name;
  }
}

TEST(ExtraAmortizationEffect, EndDatesFollowTheNextDueDate) {
  // With 2 of 12 paid from 2025-01-31, the last installment falls 11 months later, on 2025-12-31.
  // Six installments after the payment are the 3rd to the 8th, so the last one lands on
  // 2025-08-31.
  Liability l = debt(Amortization::Price, 100000, 10000, 12, 2);
  l.first_due_date = "2025-01-31";
  const auto s = extra_amortization_effect(l, 40000, ExtraMode::Term, kToday);
  EXPECT_EQ(s.end_before, "2025-12-31");
  EXPECT_EQ(s.end_after, "2025-08-31");
  EXPECT_EQ(s.installments_after, 6);
  // One paid: the next installment falls on 28 February, the later ones still on the 31st.
  l.paid_installments = 1;
  // Installment mode keeps the number of installments, so the end date does not move.
  const auto one = extra_amortization_effect(l, 40000, ExtraMode::Installment, kToday);
  EXPECT_EQ(one.end_before, "2025-12-31");
  EXPECT_EQ(one.end_after, "2025-12-31");
  // Without a first due date there is nothing to count months from, so end_after stays empty.
  l.first_due_date.reset();
  EXPECT_EQ(extra_amortization_effect(l, 40000, ExtraMode::Term, kToday).end_after, std::nullopt);
}

// The first case passes amount 0 with kind None and expects the kind message. This shows the kind
// check comes before the amount check.
TEST(ExtraAmortizationEffect, Refusals) {
  struct Case {
    Liability l;
    std::int64_t amount;
    const char* message;
  };
  Liability no_rate = debt(Amortization::Price, 100000, 10000, 12);
  no_rate.interest_rate_monthly_ppm.reset();
  const Case cases[] = {
      {debt(Amortization::None, 100000, 10000, 12), 0,
       "esta dívida não tem tabela SAC ou Price: edite e escolha o sistema de amortização"},
      {no_rate, 1000, "informe o total de parcelas e os juros ao mês para usar a tabela"},
      {debt(Amortization::Price, 100000, 10000, 12), 0, "o valor da amortização deve ser maior que zero"},
      {debt(Amortization::Price, 100000, 10000, 12), 100000, "o valor quita a dívida inteira: use Quitar"},
      {debt(Amortization::Price, 100000, 10000, 12, 12), 1000, "não há parcelas a pagar nesta dívida"},
  };
  for (const auto& c : cases) {
    try {
      (void)extra_amortization_effect(c.l, c.amount, ExtraMode::Term, kToday);
      // Reached only when nothing was thrown. A refusal that should have happened is reported
      // under its expected message.
      ADD_FAILURE() << "aceito: " << c.message;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

}  // namespace
}  // namespace valmora::services::liabilities
