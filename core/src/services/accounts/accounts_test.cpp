/*
 * Exercises the account service against the ledger fixture's database: validation order and
 * cleaning, list ordering and totals, active-name uniqueness, the opening-date limit set by the
 * first movement, deletion of used accounts, archiving, family isolation, and the movement and
 * date checks. Tests build inputs with `checking`, change them through the service functions and
 * read results back through `load_account_list`, `load_account` or the fixture's helpers. Error
 * cases compare the exact message text that `message_of` captures.
 */
#include "core/src/services/accounts/accounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::accounts {
namespace {

using testing::kFamily;
using testing::kMember;

// Builds a valid checking input with a zero balance, so each test changes only the field it
// exercises.
AccountInput checking(std::string name, std::string date = "2025-01-01") {
  AccountInput in;
  in.name = std::move(name);
  in.type = AccountType::Checking;
  in.initial_balance = 0;
  in.initial_balance_date = std::move(date);
  return in;
}

using testing::message_of;

// Throws instead of returning a dummy, so a missing name fails the test at once.
const AccountView& named(const AccountList& list, std::string_view name) {
  for (const auto& a : list.accounts) {
    if (a.name == name) return a;
  }
  throw std::runtime_error("no account named " + std::string(name));
}

class Accounts : public testing::LedgerFixture {};

TEST_F(Accounts, ValidationRefusalsInOrder) {
  struct Case {
    const char* what;
    AccountInput in;
    std::string message;
  };
  // Each case starts from a valid input and breaks one thing, so the expected message belongs to
  // that single rule.
  auto with = [](auto change) {
    AccountInput in = checking("Conta");
    change(in);
    return in;
  };
  const std::vector<Case> cases = {
      {"blank name", with([](AccountInput& i) { i.name = " \t "; }), "informe o nome da conta"},
      {"61 chars", with([](AccountInput& i) { i.name = std::string(61, 'a'); }),
       "o nome da conta pode ter no máximo 60 caracteres"},
      {"long institution", with([](AccountInput& i) { i.institution = std::string(61, 'b'); }),
       "o nome da instituição pode ter no máximo 60 caracteres"},
      {"balance above", with([](AccountInput& i) { i.initial_balance = kOpeningBalanceLimit + 1; }),
       "o saldo inicial está fora do limite permitido"},
      {"balance below", with([](AccountInput& i) { i.initial_balance = -kOpeningBalanceLimit - 1; }),
       "o saldo inicial está fora do limite permitido"},
      {"bad date", with([](AccountInput& i) { i.initial_balance_date = "2025-02-30"; }),
       "a data do saldo inicial é inválida"},
      {"balance before date", with([](AccountInput& i) {
         // Balance and date are both bad here, so the balance message proves the balance is
         // checked before the date.
         i.initial_balance = kOpeningBalanceLimit + 1;
         i.initial_balance_date = "x";
       }),
       "o saldo inicial está fora do limite permitido"},
      {"owner outside", with([](AccountInput& i) { i.owner_user_id = "someone-else"; }),
       "o titular precisa ser um membro da família"},
      {"benefit without kind", with([](AccountInput& i) {
         // The provider is too long as well, so the kind message proves the kind is checked before
         // the provider.
         i.type = AccountType::Benefit;
         i.benefit_provider = std::string(61, 'c');
       }),
       "escolha o tipo do vale (refeição, alimentação...)"},
      {"long operator", with([](AccountInput& i) {
         i.type = AccountType::Benefit;
         i.benefit_kind = BenefitKind::Meal;
         i.benefit_provider = std::string(61, 'c');
       }),
       "o nome da operadora pode ter no máximo 60 caracteres"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_of([&] { (void)validate_account_input(db, kFamily, c.in); }), c.message) << c.what;
  }
}

TEST_F(Accounts, ValidationCleansValues) {
  // The name's inner spaces collapse, and the padded date is accepted; this trimming reader
  // differs from the strict `parse_iso_date`.
  AccountInput in = checking("  Conta   Corrente ", " 2025-03-01 ");
  in.institution = "   ";
  in.owner_user_id = std::string("  ") + std::string(kMember) + " ";
  in.benefit_kind = BenefitKind::Meal;
  in.benefit_provider = "Ticket";
  // Exactly the negative bound, which is accepted.
  in.initial_balance = -kOpeningBalanceLimit;
  const ValidatedAccount v = validate_account_input(db, kFamily, in);
  EXPECT_EQ(v.name, "Conta Corrente");
  EXPECT_FALSE(v.institution);
  EXPECT_EQ(v.owner_user_id, std::string(kMember));
  EXPECT_EQ(v.initial_balance_date, "2025-03-01");
  // Benefit fields given for a Checking account are dropped, not rejected.
  EXPECT_FALSE(v.benefit_kind);
  EXPECT_FALSE(v.benefit_provider);

  // A blank owner means no owner, not an error.
  in.owner_user_id = "  ";
  EXPECT_FALSE(validate_account_input(db, kFamily, in).owner_user_id);
}

TEST_F(Accounts, CreateListsActiveFirstAndTotalsActiveOnly) {
  AccountInput a = checking("banco");
  a.initial_balance = 1000;
  add_account(db, a);
  AccountInput b = checking("Agiota");
  b.initial_balance = -300;
  add_account(db, b);
  AccountInput c = checking("Caixa");
  c.initial_balance = 5000;
  AccountList list = add_account(db, c);
  // "Agiota" would sort first by name but moves to the end once archived, and its -300 leaves the
  // total at 1000 + 5000.
  deactivate_account(db, named(list, "Agiota").id);
  list = load_account_list(db);
  ASSERT_EQ(list.accounts.size(), 3u);
  EXPECT_EQ(list.accounts[0].name, "banco");
  EXPECT_EQ(list.accounts[1].name, "Caixa");
  EXPECT_EQ(list.accounts[2].name, "Agiota");
  EXPECT_FALSE(list.accounts[2].active);
  EXPECT_EQ(list.accounts[2].current_balance, -300);
  EXPECT_EQ(list.active_total, 6000);
}

TEST_F(Accounts, EmptyListAnswersZeroTotal) {
  const AccountList list = load_account_list(db);
  EXPECT_TRUE(list.accounts.empty());
  EXPECT_EQ(list.active_total, 0);
}

TEST_F(Accounts, NameUniqueAmongActiveAccountsOnly) {
  AccountList list = add_account(db, checking("CASA"));
  const std::string old_casa = named(list, "CASA").id;
  EXPECT_EQ(message_of([&] { add_account(db, checking("Casa")); }), "já existe uma conta ativa chamada Casa");

  deactivate_account(db, old_casa);
  // Archiving frees the name, so a second "Casa" can be created while "CASA" is archived.
  list = add_account(db, checking("Casa"));
  EXPECT_EQ(list.accounts.size(), 2u);
  // Restore is refused because "Casa" is active, and the archived row stays archived.
  EXPECT_EQ(message_of([&] { restore_account(db, old_casa); }), "já existe uma conta ativa chamada CASA");
  EXPECT_FALSE(named(load_account_list(db), "CASA").active);

  // Renaming an active account to its own name in other letters passes over itself.
  const std::string casa = named(list, "Casa").id;
  EXPECT_NO_THROW(edit_account(db, casa, checking("CASA")));
  // An archived account may take any name; the name is checked again on reactivation.
  EXPECT_NO_THROW(edit_account(db, old_casa, checking("casa")));
}

TEST_F(Accounts, OpeningBalanceBounds) {
  for (std::int64_t balance : {kOpeningBalanceLimit, -kOpeningBalanceLimit}) {
    // The name is taken from the balance so the two accounts do not clash on name uniqueness.
    AccountInput in = checking(std::to_string(balance));
    in.initial_balance = balance;
    EXPECT_NO_THROW(add_account(db, in)) << balance;
  }
}

TEST_F(Accounts, OpeningDateCannotPassTheFirstMovement) {
  const std::string id = account("Banco", 0, "2025-01-01");
  const std::string other = account("Outra", 0, "2025-01-01");
  // The cancelled entry on 02-01 is ignored, and the pending transfer on 03-05 counts even though
  // this account is only its destination.
  raw_entry("expense", 100, "2025-02-01", id, std::nullopt, "cancelled");
  raw_entry("transfer", 100, "2025-03-05", other, id, "pending");
  raw_entry("income", 100, "2025-04-01", id);

  EXPECT_EQ(message_of([&] { edit_account(db, id, checking("Banco", "2025-03-06")); }),
            "esta conta tem lançamentos desde 05/03/2025; a data do saldo inicial não pode ser depois disso");
  EXPECT_NO_THROW(edit_account(db, id, checking("Banco", "2025-03-05")));
  EXPECT_EQ(load_account(db, kFamily, id).initial_balance_date, "2025-03-05");
}

TEST_F(Accounts, UpdateChangesTypeAndDropsBenefitFields) {
  AccountInput in = checking("Vale");
  in.type = AccountType::Benefit;
  in.benefit_kind = BenefitKind::Food;
  // The provider is stored trimmed as "Alelo".
  in.benefit_provider = "  Alelo  ";
  const std::string id = named(add_account(db, in), "Vale").id;
  AccountView v = load_account(db, kFamily, id);
  EXPECT_EQ(v.benefit_kind, BenefitKind::Food);
  EXPECT_EQ(v.benefit_provider, "Alelo");

  edit_account(db, id, checking("Vale"));
  v = load_account(db, kFamily, id);
  EXPECT_EQ(v.type, AccountType::Checking);
  EXPECT_FALSE(v.benefit_kind);
  EXPECT_FALSE(v.benefit_provider);
  EXPECT_EQ(message_of([&] { edit_account(db, "nope", checking("X")); }), "conta não encontrada");
}

TEST_F(Accounts, DeleteOnlyWhileUnused) {
  const std::string used = account("Usada");
  // A cancelled entry still references the account, so deletion hits the foreign key and the row
  // count stays 1.
  raw_entry("expense", 100, "2025-02-01", used, std::nullopt, "cancelled");
  EXPECT_EQ(message_of([&] { delete_account(db, used); }),
            "esta conta já foi usada e não pode ser excluída; arquive-a para escondê-la sem perder o histórico");
  EXPECT_EQ(count("SELECT COUNT(*) FROM accounts"), 1);

  const std::string unused = account("Livre");
  const AccountList list = delete_account(db, unused);
  ASSERT_EQ(list.accounts.size(), 1u);
  EXPECT_EQ(list.accounts[0].id, used);
  // Once deleted, the id is simply unknown.
  EXPECT_EQ(message_of([&] { delete_account(db, unused); }), "conta não encontrada");
}

TEST_F(Accounts, ArchiveAndReactivate) {
  const std::string id = account("Banco");
  EXPECT_FALSE(deactivate_account(db, id).accounts[0].active);
  // Archiving twice or restoring an active account repeats without error.
  EXPECT_FALSE(deactivate_account(db, id).accounts[0].active);  // again: same values
  EXPECT_TRUE(restore_account(db, id).accounts[0].active);
  EXPECT_TRUE(restore_account(db, id).accounts[0].active);  // already active: left as it is
  EXPECT_EQ(message_of([&] { deactivate_account(db, "nope"); }), "conta não encontrada");
  EXPECT_EQ(message_of([&] { restore_account(db, "nope"); }), "conta não encontrada");
}

TEST_F(Accounts, AnotherFamilysAccountIsNotFound) {
  // A second family's account must be invisible to every operation of the current family.
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2099-01-01T00:00:00.000Z')");
  db.exec(
      "INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
      "VALUES ('acc-other', 'fam-2', 'Alheia', 'checking', '2025-01-01')");
  EXPECT_EQ(message_of([&] { deactivate_account(db, "acc-other"); }), "conta não encontrada");
  EXPECT_EQ(message_of([&] { delete_account(db, "acc-other"); }), "conta não encontrada");
  EXPECT_TRUE(load_account_list(db).accounts.empty());
}

TEST_F(Accounts, NoFamilyYet) {
  // A database without a family fails both reads and writes with the same NotFound message.
  db::TempDb empty = db::make_temp_db();
  EXPECT_EQ(message_of([&] { load_account_list(empty.db); }), "a família ainda não foi criada");
  EXPECT_EQ(message_of([&] { add_account(empty.db, checking("X")); }), "a família ainda não foi criada");
}

TEST_F(Accounts, MovementAccountChecks) {
  const std::string id = account("Banco", 0, "2025-03-01");
  const auto day = [](const char* d) { return *dates::Date::parse(d); };
  EXPECT_NO_THROW(check_movement_account(db, kFamily, id, day("2025-03-01"), std::nullopt));
  EXPECT_EQ(message_of([&] { check_movement_account(db, kFamily, id, day("2025-02-28"), std::nullopt); }),
            "a conta Banco começa em 01/03/2025: o que aconteceu antes já está no saldo inicial");
  // The leading space is not trimmed, so the padded id is not found.
  EXPECT_EQ(message_of([&] { check_movement_account(db, kFamily, " " + id, day("2025-03-02"), std::nullopt); }),
            "conta não encontrada");
  set_account_active(db, kFamily, id, false);
  EXPECT_EQ(message_of([&] { check_movement_account(db, kFamily, id, day("2025-03-02"), std::nullopt); }),
            "a conta Banco está inativa");
  // Passing the account as the kept one lets a movement stay on it while it is archived.
  EXPECT_NO_THROW(check_movement_account(db, kFamily, id, day("2025-03-02"), std::string_view(id)));
}

TEST(ParseIsoDate, StrictTenCharacters) {
  struct Case {
    const char* text;
    bool ok;
  };
  // 2024-02-29 is a real leap day and 2023-02-29 is not; padded, unpadded, slashed, empty and
  // month-13 texts all fail.
  constexpr Case cases[] = {{"2024-02-29", true}, {"2023-02-29", false}, {"2024-2-05", false},
                            {" 2024-02-05", false}, {"2024-02-05 ", false}, {"2024/02/05", false},
                            {"", false}, {"2024-13-01", false}};
  for (const auto& c : cases) {
    if (c.ok) {
      EXPECT_NO_THROW((void)parse_iso_date(c.text, "data")) << c.text;
    } else {
      EXPECT_EQ(message_of([&] { (void)parse_iso_date(c.text, "data inicial"); }), "data inicial inválida") << c.text;
    }
  }
}

}  // namespace
}  // namespace valmora::services::accounts
