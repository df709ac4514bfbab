/*
 * Tests the boleto service on a ledger fixture: which entries count as a duplicate of a line, what
 * create_boleto writes, and that each refusal leaves the transactions table empty. SetUp adds a
 * bank account and an expense category, and every input built by the helper uses them.
 */
#include "core/src/services/boletos/entries.h"

#include <gtest/gtest.h>

#include <string>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::boletos {
namespace {

using testing::kFamily;
using testing::message_of;

// kLine is the typeable line that create_boleto stores for kBarcode, as the creation test asserts.
// The duplicate lookups compare stored codes against it.
constexpr std::string_view kLine = "34191090080012345123945678900007510160000015000";
constexpr std::string_view kBarcode = "34195101600000150001090000123451234567890000";

class BoletoEntries : public testing::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    bank = account("Banco", 0, "2025-01-01");
    bills = category("Contas", "expense");
  }

  // Defaults to the barcode, so creation also exercises rebuilding the line from a barcode.
  BoletoInput input(std::string_view code = kBarcode) const {
    BoletoInput in;
    in.code = std::string(code);
    in.description = "Conta de luz";
    in.amount = 15000;
    in.due_date = "2025-03-10";
    in.account_id = bank;
    in.category_id = bills;
    return in;
  }

  std::int64_t entries_with_line() {
    return *db.query_int("SELECT count(*) FROM transactions WHERE boleto_code = ?1", kLine);
  }

  std::string bank, bills;
};

TEST_F(BoletoEntries, DuplicateIsAnEntryOfTheFamilyNotCancelled) {
  EXPECT_EQ(find_boleto_duplicate(db, kFamily, kLine), std::nullopt);
  const std::string cancelled = raw_entry("expense", 100, "2025-03-10", bank, std::nullopt, "cancelled", std::nullopt,
                                          "Cancelada");
  // The line is attached directly rather than through create_boleto, so the lookup can be tested
  // against a cancelled entry.
  db.exec("UPDATE transactions SET boleto_code = ?1 WHERE id = ?2", kLine, cancelled);
  EXPECT_EQ(find_boleto_duplicate(db, kFamily, kLine), std::nullopt);

  // A second family gets its own account and a pending entry carrying the same line; the lookup
  // for kFamily must still find nothing.
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2999-01-01T00:00:00.000Z')");
  db.exec("INSERT INTO accounts (id, family_id, name, type, initial_balance_date) VALUES ('acc-2', 'fam-2', 'Outra conta', 'checking', '2025-01-01')");
  db.exec("INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status, boleto_code) "
          "VALUES ('tx-2', 'fam-2', 'expense', 'Alheia', 100, '2025-03-10', 'acc-2', 'pending', ?1)",
          kLine);
  EXPECT_EQ(find_boleto_duplicate(db, kFamily, kLine), std::nullopt);
  // read_boleto rebuilds kLine from the barcode and looks it up for the current family, which
  // finds nothing yet.
  EXPECT_EQ(read_boleto(db, kBarcode, "2025-03-01").duplicate_of, std::nullopt);

  const std::string paid = raw_entry("expense", 100, "2025-03-10", bank, std::nullopt, "confirmed", std::nullopt,
                                     "Luz de março");
  db.exec("UPDATE transactions SET boleto_code = ?1 WHERE id = ?2", kLine, paid);
  // A confirmed entry counts as a duplicate. Its date 2025-03-10 comes back as 10/03/2025 after
  // the description.
  EXPECT_EQ(read_boleto(db, kBarcode, "2025-03-01").duplicate_of, "Luz de março (10/03/2025)");
}

TEST_F(BoletoEntries, CreateWritesThePendingExpenseWithTheRebuiltLine) {
  // The entry's date comes from due_date in the input, not from a date read off the boleto.
  const auto view = create_boleto(db, input(), "2025-03-01");
  EXPECT_EQ(view.type, transactions::TransactionType::Expense);
  EXPECT_EQ(view.status, transactions::TransactionStatus::Pending);
  EXPECT_EQ(view.date, "2025-03-10");
  EXPECT_EQ(view.amount, 15000);
  EXPECT_EQ(view.category_id, bills);
  EXPECT_EQ(view.boleto_code, std::string(kLine));
  // The history holds the insertion and the update that added the line.
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM audit_log WHERE entity_id = ?1", view.id), 2);
}

// Each refusal comes from a different stage: the unknown category and the zero amount from the
// insertion inside the transaction, the four-digit code from parse_boleto, and the malformed today
// from read_checked.
TEST_F(BoletoEntries, RefusalsWriteNothing) {
  auto no_category = input();
  no_category.category_id = "nada";
  auto zero = input();
  zero.amount = 0;
  auto bad_code = input("1234");
  EXPECT_EQ(message_of([&] { (void)create_boleto(db, no_category, "2025-03-01"); }), "categoria não encontrada");
  EXPECT_EQ(message_of([&] { (void)create_boleto(db, zero, "2025-03-01"); }), "o valor deve ser maior que zero");
  EXPECT_EQ(message_of([&] { (void)create_boleto(db, bad_code, "2025-03-01"); }),
            "a linha digitável tem 47 dígitos (48 em contas de consumo); veio com 4");
  // The same bad code with a malformed today reports the date, because the date is checked before
  // the code is read.
  EXPECT_EQ(message_of([&] { (void)create_boleto(db, bad_code, "01/03/2025"); }), "a data de hoje é inválida");
  // No row of any status remains after the four refusals, so the failed insertions were not kept.
  EXPECT_EQ(*db.query_int("SELECT count(*) FROM transactions"), 0);
}

}  // namespace
}  // namespace valmora::services::boletos
