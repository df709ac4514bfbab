/*
 * Checks the account balances against figures worked by hand from entries written straight into a
 * fresh ledger database. Each test builds accounts and entries through the fixture's writers, then
 * compares the balance functions' answers with hand sums, with each other (batch against one by
 * one) or with the overflow message. The kept sums are global and are dropped only when the data
 * state changes, so several tests call the same function twice to reach both the read path and the
 * kept path, and the order of their writes and reads matters.
 */
#include "core/src/services/accounts/balances.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/src/db/speed_script.h"
#include "core/src/services/accounts/accounts.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::accounts {
namespace {

using testing::message_of;

class Balances : public testing::LedgerFixture {};

// The card expense carries no account_id and the cancelled one has an uncounted status, so A's
// current balance is -500 - 100 + 2000 + 300 - 400 - 50 = 1250 and B's is 1101, the far-dated
// income included because current has no date limit.
TEST_F(Balances, EveryTypeMovesItsAccount) {
  const std::string a = account("A", -500);
  const std::string b = account("B", 1000);
  const std::string c = card("Cartão", a);
  raw_entry("transfer", 100, "2025-02-01", a, b);
  raw_entry("income", 2000, "2025-02-02", a);
  const std::string cdb = investment("CDB");
  raw_investment_entry("redemption", 300, "2025-02-03", a, cdb);
  raw_investment_entry("investment", 400, "2025-02-04", a, cdb);
  raw_entry("expense", 50, "2025-02-05", a);
  raw_entry("expense", 999, "2025-02-06", std::nullopt, std::nullopt, "confirmed", c);  // on the card
  raw_entry("expense", 7, "2025-02-07", a, std::nullopt, "cancelled");
  raw_entry("expense", 30, "2025-02-08", a, std::nullopt, "pending");
  raw_entry("transfer", 20, "2030-01-01", b, a, "pending");
  raw_entry("income", 1, "2099-01-01", b);  // dated far ahead: already current

  const AccountBalance ba = account_balance(db, a);
  EXPECT_EQ(ba.account_id, a);
  EXPECT_EQ(ba.current, -500 - 100 + 2000 + 300 - 400 - 50);
  EXPECT_EQ(ba.projected, ba.current - 30 + 20);
  const AccountBalance bb = account_balance(db, b);
  EXPECT_EQ(bb.current, 1000 + 100 + 1);
  EXPECT_EQ(bb.projected, bb.current - 20);
  // A's pending net is the -30 expense plus the +20 transfer that names A as destination: -10.
  EXPECT_EQ(account_net_movement(db, a, "pending"), -10);
  EXPECT_EQ(message_of([&] { (void)account_balance(db, "nope"); }), "conta não encontrada");
}

TEST_F(Balances, NoEntriesMeansOpeningBalance) {
  const std::string a = account("A", -250);
  const AccountBalance b = account_balance(db, a);
  EXPECT_EQ(b.current, -250);
  EXPECT_EQ(b.projected, -250);
}

TEST_F(Balances, BalanceAtADate) {
  const std::string a = account("A", 1000, "2025-03-01");
  raw_entry("income", 10, "2025-02-20", a);  // before the opening date: counted
  raw_entry("income", 20, "2025-03-01", a);
  raw_entry("expense", 5, "2025-03-02", a);
  raw_entry("income", 100, "2025-03-01", a, std::nullopt, "pending");

  // The opening date 2025-03-01 comes after this day, so there is no balance; on the opening day
  // the entry of 2025-02-20 is already counted: 1000 + 10 + 20 = 1030.
  EXPECT_EQ(account_balance_at(db, a, "2025-02-28"), std::nullopt);
  EXPECT_EQ(account_balance_at(db, a, "2025-03-01"), 1030);
  // The padded date is accepted and read as 2025-03-02: 1030 less the 5 expense.
  EXPECT_EQ(account_balance_at(db, a, " 2025-03-02 "), 1025);
  EXPECT_EQ(message_of([&] { (void)account_balance_at(db, a, "2025-3-2"); }), "a data do saldo é inválida");
  EXPECT_EQ(message_of([&] { (void)account_balance_at(db, "nope", "2025-03-02"); }), "conta não encontrada");
}

TEST_F(Balances, BalancesAtManyDatesAnswerAsOneByOne) {
  const std::string a = account("A", -1000, "2024-03-15");
  const std::string b = account("B", 500, "2024-01-31");
  const std::string c = card("Cartão", a);
  const std::string cdb = investment("CDB");
  raw_entry("income", 10, "2024-01-05", a);  // before A's opening
  raw_entry("income", 20, "2024-03-15", a);
  raw_entry("expense", 3000, "2024-03-31", a);  // A overdrawn
  raw_entry("transfer", 40, "2024-03-31", b, a);
  raw_entry("transfer", 50, "2024-04-01", a, b);
  raw_investment_entry("investment", 70, "2024-04-10", a, cdb);
  raw_investment_entry("redemption", 80, "2024-04-30", a, cdb);
  raw_entry("expense", 999, "2024-04-15", std::nullopt, std::nullopt, "confirmed", c);
  raw_entry("expense", 7, "2024-04-15", a, std::nullopt, "cancelled");
  raw_entry("income", 8, "2024-04-15", a, std::nullopt, "pending");
  raw_entry("income", 9, "2025-01-01", a);
  // The days are unsorted, repeat 2024-04-30 (once padded) and include days before each opening,
  // so the batch's sort, its skip of early days and its reuse of the running sum for an equal day
  // are all exercised.
  const std::vector<std::string> dates = {"2024-04-30", "2024-01-30", "2024-03-31", "2024-01-31", " 2024-04-30 ",
                                          "2024-03-14", "2024-05-31", "2024-03-15", "2030-12-31", "2024-04-01"};

  // Each batch answer must match the one-by-one answer at the same position; the hand figures pin
  // the one-by-one path itself, with A at -3930 on 2024-03-31 and -3970 on 2024-04-30.
  const auto check_all = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const std::string& id : {a, b}) {
      std::vector<std::optional<std::int64_t>> one_by_one;
      for (const auto& date : dates) one_by_one.push_back(account_balance_at(db, id, date));
      EXPECT_EQ(account_balances_at(db, id, dates), one_by_one);
    }
    EXPECT_EQ(account_balance_at(db, a, "2024-03-14"), std::nullopt);
    EXPECT_EQ(account_balance_at(db, a, "2024-03-31"), -1000 + 10 + 20 - 3000 + 40);
    EXPECT_EQ(account_balance_at(db, a, "2024-04-30"), -1000 + 10 + 20 - 3000 + 40 - 50 - 70 + 80);
    EXPECT_EQ(account_balance_at(db, b, "2024-04-30"), 500 - 40 + 50);
    EXPECT_TRUE(account_balances_at(db, a, {}).empty());
    EXPECT_EQ(message_of([&] { (void)account_balances_at(db, a, {"2024-01-01", "2024-02-30"}); }),
              "a data do saldo é inválida");
    EXPECT_EQ(message_of([&] { (void)account_balances_at(db, "nope", {"2024-01-01"}); }), "conta não encontrada");
  };
  check_all("entry rows");
  // The sum indexes of an earlier build, without the date, and then those of the speed script.
  db.exec("CREATE INDEX idx_tx_account_sums ON transactions (account_id, status, type, amount)");
  // With these indexes, and then the speed script's structures, SQLite may choose another plan for
  // the same queries; check_all asserts that the answers stay the same.
  db.exec("CREATE INDEX idx_tx_destination_sums ON transactions (destination_account_id, status, type, amount)");
  check_all("sum indexes without the date");
  db::apply_speed_script(db);
  check_all("speed structures");
}

// kHuge is one more than half the int64 maximum, so one fits and two exceed the maximum by one.
TEST_F(Balances, RunningSumsOverflowLikeTheWholeSum) {
  // Each month's entries fit in a sum; their total up to the second month does not.
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  db::apply_speed_script(db);
  const std::string a = account("A", 0, "2024-01-01");
  raw_entry("income", kHuge, "2024-01-10", a);
  raw_entry("income", kHuge, "2024-02-10", a);
  // Only January is summed, one kHuge, which fits.
  EXPECT_EQ(account_balances_at(db, a, {"2024-01-31"}), (std::vector<std::optional<std::int64_t>>{kHuge}));
  // Up to February SQLite's own SUM overflows; in the batch the January sum is followed by the
  // between-days read for February, and the program's addition of the two overflows instead, with
  // the same message.
  EXPECT_EQ(message_of([&] { (void)account_balance_at(db, a, "2024-02-29"); }), "soma monetária excedeu o limite");
  EXPECT_EQ(message_of([&] { (void)account_balances_at(db, a, {"2024-01-31", "2024-02-29"}); }),
            "soma monetária excedeu o limite");

  // An opening balance that the entries push past the range: the program's own addition.
  const std::string b = account("B", -kHuge, "2024-01-01");
  // B stands at -kHuge on 2024-02-29; the expense of kHuge + 1 takes it to -kHuge - kHuge - 1, one
  // below the int64 minimum, in the final addition of opening and sums.
  raw_entry("expense", kHuge + 1, "2024-03-01", b);
  EXPECT_EQ(message_of([&] { (void)account_balances_at(db, b, {"2024-02-29", "2024-03-31"}); }),
            "soma monetária excedeu o limite");
}

// The sums read last are given again only while nothing may have changed them: a change through
// the connection, a commit of another connection and a transaction's own changes are all seen.
TEST_F(Balances, KeptSumsLastOnlyWhileNothingChanged) {
  const std::string a = account("A", 1000);
  const std::string b = account("B");
  raw_entry("income", 200, "2025-02-01", a);
  EXPECT_EQ(account_balance(db, a).current, 1200);
  // The second call is served from the sums kept by the first, because the data state is
  // unchanged.
  EXPECT_EQ(account_balance(db, a).current, 1200);
  // B, never read before, is read and added to the same kept map.
  EXPECT_EQ(account_balance(db, b).current, 0);

  // The insert changes the connection's change count, so the kept sums are dropped: 1200 - 50.
  raw_entry("expense", 50, "2025-02-02", a);  // through the connection
  EXPECT_EQ(account_balance(db, a).current, 1150);
  {
    // The scope closes the other connection right after its commit; its change shows only through
    // data_version, and the 50 becomes 70: 1200 - 70 = 1130.
    db::Db other = db::Db::open(db.path());  // another connection's commit
    other.exec("UPDATE transactions SET amount = 70 WHERE account_id = ?1 AND type = 'expense'", a);
  }
  EXPECT_EQ(account_balance(db, a).current, 1130);
  {
    // Inside the transaction the sums are read on every call, so the uncommitted transfer shows (A
    // 1100, B 30); leaving the scope without a commit discards it.
    db::Transaction tx(db);  // read inside a transaction, then rolled back
    raw_entry("transfer", 30, "2025-02-03", a, b);
    EXPECT_EQ(account_balance(db, a).current, 1100);
    EXPECT_EQ(account_balance(db, b).current, 30);
  }
  // Back to 1130 and 0: nothing read inside the transaction was kept.
  EXPECT_EQ(account_balance(db, a).current, 1130);
  EXPECT_EQ(account_balance(db, b).current, 0);
  EXPECT_EQ(account_net_movement(db, a, "pending"), 0);
  raw_entry("income", 5, "2025-02-04", a, std::nullopt, "pending");
  // The pending sums kept as 0 are dropped by the insert above: 5, and a projected balance of 1130
  // + 5 = 1135.
  EXPECT_EQ(account_net_movement(db, a, "pending"), 5);
  EXPECT_EQ(account_balance(db, a).projected, 1135);
}

// The balances at month ends, with the account's sums kept, are those sums less the entries after
// each day: the same figures as the sums up to each day, worked out here by hand.
TEST_F(Balances, BalancesAtDaysFromTheKeptSumsEqualTheSumsUpToEachDay) {
  const std::string a = account("A", 1000, "2024-12-15");
  const std::string b = account("B");
  raw_entry("income", 300, "2025-01-10", a);
  raw_entry("expense", 120, "2025-01-31", a);
  raw_entry("transfer", 50, "2025-02-01", a, b);
  raw_entry("transfer", 25, "2025-02-28", b, a);
  raw_entry("expense", 7, "2025-01-20", a, std::nullopt, "cancelled");
  raw_entry("income", 9, "2025-01-20", a, std::nullopt, "pending");
  raw_entry("income", 1000, "2030-06-01", a);
  // A's confirmed entries are +300, -120, -50 sent, +25 received and +1000 far ahead; from 1000
  // that gives 1180 at 2025-01-31, 1155 from 2025-02-28 on and 2155 by 2030-12-31, while
  // 2024-12-14 comes before the opening.
  const std::vector<std::string> days{"2030-12-31", "2024-12-14", "2025-01-31", "2025-02-28", "2025-03-31"};
  const std::vector<std::optional<std::int64_t>> expected{2155, std::nullopt, 1180, 1155, 1155};

  EXPECT_EQ(account_balances_at(db, a, days), expected);  // nothing kept: the sums up to each day
  EXPECT_EQ(account_balance(db, a).current, 2155);        // keeps the account's sums
  // Now each day is the kept total less the entries after it, which must give the same figures.
  EXPECT_EQ(account_balances_at(db, a, days), expected);
  EXPECT_EQ(account_balance_at(db, a, "2025-02-28"), 1155);
  // B's sums are not kept, so its balance at the day is summed up to it: the 50 received less the
  // 25 sent.
  EXPECT_EQ(account_balances_at(db, b, {"2025-02-28"}), (std::vector<std::optional<std::int64_t>>{25}));

  // A write left out of the count (meant for tables no kept reading reads) leaves the kept sums
  // in use: an entry written that way is seen by neither; any counted change drops them.
  db.exec_uncounted(
      "INSERT INTO transactions (id, family_id, type, description, amount, date, account_id, status) "
      "VALUES ('fora-da-conta', ?1, 'income', 'x', 1, '2025-01-05', ?2, 'confirmed')",
      testing::kFamily, a);
  // 2155 comes from the kept total; 1180 is that total less the entries after 2025-01-31, a fresh
  // read that the new row, dated before that day, does not touch.
  EXPECT_EQ(account_balance(db, a).current, 2155);
  EXPECT_EQ(account_balances_at(db, a, {"2025-01-31"}), (std::vector<std::optional<std::int64_t>>{1180}));
  // A counted change on another account changes the data state and drops the kept sums, so the
  // uncounted row now shows in both answers: 2156 and 1181.
  raw_entry("expense", 1, "2031-01-01", b);
  EXPECT_EQ(account_balance(db, a).current, 2156);
  EXPECT_EQ(account_balances_at(db, a, {"2025-01-31"}), (std::vector<std::optional<std::int64_t>>{1181}));
}

// Beta and Alfa share a created_at, so the id breaks the tie and 'a' comes first; Zero, created
// later, comes last whatever its id, and the inactive 'b' stays in the list.
TEST_F(Balances, FamilyListKeepsArchivedAndOrdersByCreation) {
  db.exec(
      "INSERT INTO accounts (id, family_id, name, type, initial_balance, initial_balance_date, active, created_at) "
      "VALUES ('b', ?1, 'Beta', 'checking', 5, '2025-01-01', 0, '2025-01-01T00:00:00.000Z'),"
      "       ('a', ?1, 'Alfa', 'checking', 7, '2025-01-01', 1, '2025-01-01T00:00:00.000Z'),"
      "       ('0', ?1, 'Zero', 'checking', 9, '2025-01-01', 1, '2025-01-02T00:00:00.000Z')",
      testing::kFamily);
  const auto list = load_account_balances(db);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].account_id, "a");
  EXPECT_EQ(list[1].account_id, "b");
  EXPECT_EQ(list[1].current, 5);
  EXPECT_EQ(list[2].account_id, "0");

  // A fresh database has no family row, so the family subquery yields no id and the list is empty.
  db::TempDb empty = db::make_temp_db();
  EXPECT_TRUE(load_account_balances(empty.db).empty());
}

TEST_F(Balances, OverflowsBecomeTheMoneySumError) {
  constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  const std::string sql_sum = account("Soma");
  raw_entry("income", kHuge, "2025-02-01", sql_sum);
  raw_entry("income", kHuge, "2025-02-02", sql_sum);
  // Two incomes of kHuge overflow SQLite's SUM of the inflow column, which with_sum_overflow_check
  // turns into the money-sum error.
  EXPECT_EQ(message_of([&] { (void)account_balance(db, sql_sum); }), "soma monetária excedeu o limite");
  EXPECT_EQ(message_of([&] { (void)account_balance_at(db, sql_sum, "2025-12-31"); }),
            "soma monetária excedeu o limite");
  // load_account_list meets the same sum and passes the same error on.
  EXPECT_EQ(message_of([&] { (void)load_account_list(db); }), "soma monetária excedeu o limite");

  // Each database sum fits; the program's own addition does not.
  db.exec("DELETE FROM transactions");
  const std::string other = account("Outra");
  // One kHuge goes into the inflow sum and one into the transfers-in sum, and each fits; only
  // their addition in the program overflows, and the test checks the error kind as well as the
  // text.
  raw_entry("income", kHuge, "2025-02-01", sql_sum);
  raw_entry("transfer", kHuge, "2025-02-02", other, sql_sum);
  try {
    (void)account_balance(db, sql_sum);
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(e.message(), "soma monetária excedeu o limite");
  }
}

}  // namespace
}  // namespace valmora::services::accounts
