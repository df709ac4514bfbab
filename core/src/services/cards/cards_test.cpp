/*
 * Exercises the card input checks (descriptions, optional money fields, date display, optional
 * text, installment status) and check_payment_account. Failures are read back as their message
 * text through message_of.
 */
#include "core/src/services/cards/cards.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::cards {
namespace {

using testing::message_of;

TEST(CardChecks, DescriptionsAmountsAndDates) {
  std::string accented;
  // 120 two-byte characters are accepted, so the limit counts characters rather than bytes; a
  // 121st character is refused.
  for (int i = 0; i < 120; ++i) accented += "é";
  EXPECT_EQ(validate_description(accented), accented);
  EXPECT_EQ(message_of([&] { (void)validate_description(accented + "a"); }),
            "a descrição pode ter no máximo 120 caracteres");
  // Inner runs of spaces, tabs and newlines collapse to one space, and the ends are trimmed.
  EXPECT_EQ(validate_description("  Pão \t  de\nqueijo "), "Pão de queijo");
  EXPECT_EQ(message_of([] { (void)validate_description(" \t "); }), "informe a descrição");

  EXPECT_EQ(optional_money_field(std::nullopt, "o valor da multa"), 0);
  // The upper bound is inclusive: exactly this value passes, and one more is refused below.
  EXPECT_EQ(optional_money_field(100000000000, "o valor da multa"), 100000000000);
  EXPECT_EQ(message_of([] { (void)optional_money_field(-1, "o valor da multa"); }),
            "o valor da multa não pode ser negativo");
  EXPECT_EQ(message_of([] { (void)optional_money_field(100000000001, "o valor do IOF"); }),
            "o valor do IOF é maior que o permitido (R$ 1 bilhão)");

  EXPECT_EQ(format_date_br("2024-03-05"), "05/03/2024");
  // A date that does not exist comes back unchanged instead of being reformatted.
  EXPECT_EQ(format_date_br("2024-02-30"), "2024-02-30");
  EXPECT_EQ(trim_optional_text(std::string("  x ")), "x");
  EXPECT_FALSE(trim_optional_text(std::string("   ")).has_value());
  EXPECT_EQ(read_installment_status("paid"), InstallmentStatus::paid);
  EXPECT_EQ(read_installment_status("other"), InstallmentStatus::pending);
}

class PaymentAccount : public testing::CardFixture {};

TEST_F(PaymentAccount, ChosenOrTheCards) {
  const std::string bank = account("Banco", 0, "2024-03-10");
  const std::string other = account("Outro", 0, "2024-01-01");
  const std::string old = account("Velha", 0, "2024-01-01", false);
  const CardRecord card = record(make_card("Roxo", 10, 20, 1000, bank));
  // With no choice the card's own account is used. A payment on the account's start day is
  // accepted, while the day before is refused.
  EXPECT_EQ(check_payment_account(db, testing::kFamily, card, std::nullopt, "2024-03-10"), bank);
  // A chosen id is trimmed before lookup, and it may name an account other than the card's.
  EXPECT_EQ(check_payment_account(db, testing::kFamily, card, std::string(" " + other + " "), "2024-03-01"), other);
  EXPECT_EQ(message_of([&] { (void)check_payment_account(db, testing::kFamily, card, std::nullopt, "2024-03-09"); }),
            "a conta Banco começa em 10/03/2024: o que aconteceu antes já está no saldo inicial");
  EXPECT_EQ(message_of([&] { (void)check_payment_account(db, testing::kFamily, card, old, "2024-03-10"); }),
            "a conta Velha está inativa");
  EXPECT_EQ(message_of([&] { (void)check_payment_account(db, testing::kFamily, card, std::string("nada"), "2024-03-10"); }),
            "conta não encontrada");
  const CardRecord orphan = record(make_card("Sem conta", 10, 20));
  // A blank choice counts as none, and a card with no account of its own then has nothing to fall
  // back on.
  EXPECT_EQ(message_of([&] { (void)check_payment_account(db, testing::kFamily, orphan, std::string(" "), "2024-03-10"); }),
            "escolha a conta do pagamento");
}

}  // namespace
}  // namespace valmora::services::cards
