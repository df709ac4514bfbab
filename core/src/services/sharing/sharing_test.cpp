// Sharing rules that the commands' end-to-end tests cannot reach easily: the suggested payments,
// sums beyond the money range and entries of another family.
#include "core/src/services/sharing/sharing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/src/error/app_error.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::sharing {
namespace {

using testing::kFamily;
using testing::kMember;
using testing::kOwner;

// Each case compares the whole payment list. In "both move in the same step", c pays a 300, which
// zeroes both at once, so d next pays b 200.
TEST(SettleUpDebts, EvensOutLargestFirst) {
  struct Case {
    const char* what;
    BalanceMap balances;
    std::vector<Payment> expected;
  };
  const Case cases[] = {
      {"four members",
       {{"a", 5000}, {"b", 3000}, {"c", -4500}, {"d", -3500}},
       {{"c", "a", 4500}, {"d", "a", 500}, {"d", "b", 3000}}},
      {"equal debtors pay in user id order",
       {{"z", 2000}, {"b", -1000}, {"a", -1000}},
       {{"a", "z", 1000}, {"b", "z", 1000}}},
      {"zeros take no part", {{"a", 0}, {"b", 0}}, {}},
      {"one creditor, one debtor", {{"a", -1}, {"b", 1}}, {{"a", "b", 1}}},
      {"both move in the same step",
       {{"a", 300}, {"b", 200}, {"c", -300}, {"d", -200}},
       {{"c", "a", 300}, {"d", "b", 200}}},
  };
  for (const auto& c : cases) EXPECT_EQ(settle_up_debts(c.balances), c.expected) << c.what;
}

// A balance at the int64 minimum cannot become a debtor's positive remaining amount, so the money
// error is thrown.
TEST(SettleUpDebts, BalanceThatCannotBeNegatedIsAnOverflow) {
  try {
    (void)settle_up_debts({{"a", std::numeric_limits<std::int64_t>::min()}});
    FAIL() << "expected an error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(e.message(), "soma monetária excedeu o limite");
  }
}

// The input b 0, a 10, c -5, a 0 keeps a 10 and then c -5, so the order holds and the negative
// part survives.
TEST(NonzeroShares, KeepsOrderAndNegatives) {
  const auto kept = nonzero_shares({{"b", 0}, {"a", 10}, {"c", -5}, {"a", 0}});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].user_id, "a");
  EXPECT_EQ(kept[1].user_id, "c");
  EXPECT_EQ(kept[1].amount, -5);
}

// Creates one wallet on the first call and reuses it. The payer is set by a direct UPDATE, so no
// service check runs.
class SharingService : public testing::LedgerFixture {
 protected:
  std::string expense(std::int64_t amount, std::string_view status = "confirmed",
                      std::string_view responsible = kOwner) {
    if (wallet_.empty()) wallet_ = account("Carteira");
    const std::string id = raw_entry("expense", amount, "2025-03-01", wallet_, std::nullopt, status);
    db.exec("UPDATE transactions SET responsible_user_id = ?1 WHERE id = ?2", responsible, id);
    return id;
  }
  // Writes the row directly, bypassing set_shares, so parts can hold amounts whose sums leave the
  // int64 range.
  void share(const std::string& entry, std::string_view user, std::int64_t amount) {
    db.exec("INSERT INTO transaction_shares (transaction_id, user_id, amount) VALUES (?1, ?2, ?3)", entry, user, amount);
  }
  std::string wallet_;
};

// Amounts that no single entry may hold can still meet in the balances (rows written by older
// versions or by hand): the overview refuses them instead of answering wrapped-around numbers.
TEST_F(SharingService, OverviewSumsAreChecked) {
  // kHuge is half of the maximum plus 1, so two of them add up to one past the int64 maximum. The
  // second entry overflows the owner's paid sum.
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  for (int i = 0; i < 2; ++i) share(expense(kHuge), kMember, kHuge);
  try {
    (void)load_sharing_overview(db);
    FAIL() << "expected an error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(e.message(), "soma monetária excedeu o limite");
  }

  // Settlements are added with the same check.
  db.exec("DELETE FROM transaction_shares");
  // Two settlements of kHuge from the owner to the member push the owner's balance past the
  // maximum.
  for (int i = 0; i < 2; ++i) {
    db.exec(
        "INSERT INTO settlements (id, family_id, from_user_id, to_user_id, amount, date) "
        "VALUES (?1, ?2, ?3, ?4, ?5, '2025-03-01')",
        "s" + std::to_string(i), kFamily, kOwner, kMember, kHuge);
  }
  EXPECT_THROW((void)load_sharing_overview(db), AppError);
}

// The other family's entry has a part of its own, yet the family filter hides it from get_shares
// and from the count, which stays at 1.
TEST_F(SharingService, SharesOfAnotherFamilyAreNotRead) {
  const std::string mine = expense(1000);
  share(mine, kOwner, 600);
  share(mine, kMember, 400);

  db.exec("INSERT INTO users (id, name) VALUES ('user-other', 'Outra')");
  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra família', '2999-01-01T00:00:00.000Z')");
  const std::string theirs = "tx-other";
  db.exec(
      "INSERT INTO accounts (id, family_id, name, type, initial_balance_date) "
      "VALUES ('acc-other', 'fam-2', 'Deles', 'checking', '2025-01-01')");
  db.exec(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status, "
      "responsible_user_id) VALUES (?1, 'fam-2', 'expense', 'deles', 500, '2025-03-01', 'acc-other', 'confirmed', "
      "'user-other')",
      theirs);
  share(theirs, "user-other", 500);

  EXPECT_EQ(get_shares(db, mine), (std::vector<ShareView>{{std::string(kOwner), 600}, {std::string(kMember), 400}}));
  EXPECT_TRUE(get_shares(db, theirs).empty());
  EXPECT_TRUE(get_shares(db, "nenhum").empty());
  EXPECT_EQ(count_shared_transactions(db, std::string(kFamily)), 1);
}

// The pending entry counts in shared_count, but the paid and part queries read only confirmed
// entries, so every balance stays 0. Once it is confirmed, the owner has paid 1000 and the member
// owes a part of 1000, giving one debt of 1000.
TEST_F(SharingService, PendingCountsOnlyInSharedCountAndCancelledNowhere) {
  const std::string pending = expense(1000, "pending");
  share(pending, kMember, 1000);
  const std::string cancelled = expense(2000, "cancelled");
  share(cancelled, kMember, 2000);

  auto overview = load_sharing_overview(db);
  EXPECT_EQ(overview.shared_count, 1);
  for (const auto& m : overview.members) EXPECT_EQ(m.balance, 0) << m.name;
  EXPECT_TRUE(overview.debts.empty());

  db.exec("UPDATE transactions SET status = 'confirmed' WHERE id = ?1", pending);
  overview = load_sharing_overview(db);
  ASSERT_EQ(overview.debts.size(), 1u);
  EXPECT_EQ(overview.debts[0].from_name, "Bruno");
  EXPECT_EQ(overview.debts[0].to_name, "Ana");
  EXPECT_EQ(overview.debts[0].amount, 1000);
}

}  // namespace
}  // namespace valmora::services::sharing
