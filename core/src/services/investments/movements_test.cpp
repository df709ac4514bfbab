/*
 * Exercises the movement log end to end on a ledger fixture. Entries are written through the
 * fixture's deposit and redeem helpers. The tests then read them back as raw payload text, as
 * listed movements, as the invested amount before any movement, and as index flows. Undo entries
 * are written with insert_undo_entry after the movement they name. Some damaged rows are inserted
 * straight into audit_log to show which readers skip them and which throw.
 */
#include "core/src/services/investments/movements.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::investments {
namespace {

using testing::kFamily;
using testing::message_of;

// Dereferences the parse result without checking it, so it is only ever given real calendar dates.
dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

class MovementLog : public testing::LedgerFixture {
 protected:
  std::string family{kFamily};

  // Records a deposit whose invested and current deltas both equal the amount: deposit 1000 stores
  // investedDelta 1000 and currentDelta 1000.
  std::int64_t deposit(const std::string& id, std::int64_t amount, std::string_view date,
                       std::optional<std::string> account = std::nullopt, std::optional<std::string> tx = std::nullopt,
                       std::optional<std::int64_t> quantity = std::nullopt) {
    return insert_movement_entry(db, MovementEntry{id, MovementKind::deposit, amount, std::string(date), amount, amount,
                                                   account, tx, quantity});
  }
  // A redemption's amount and its invested share differ: redeem(id, 300, date, 250) stores
  // investedDelta -250 and currentDelta -300.
  std::int64_t redeem(const std::string& id, std::int64_t amount, std::string_view date, std::int64_t invested) {
    return insert_movement_entry(
        db, MovementEntry{id, MovementKind::redeem, amount, std::string(date), -invested, -amount, {}, {}, {}});
  }
  // Answers the stored JSON text of an entry, or "(none)" when the id has no row, so an exact
  // string compare also checks the key order.
  std::string payload(std::int64_t entry) {
    return db.query_one("SELECT payload FROM audit_log WHERE id = ?1", [](const db::Row& r) { return r.text(0); },
                        entry)
        .value_or("(none)");
  }
};

TEST_F(MovementLog, PayloadsLeaveOptionalMembersOut) {
  const std::string id = investment("CDB");
  const auto plain = deposit(id, 1000, "2025-03-08");
  EXPECT_EQ(payload(plain), R"({"amount":1000,"date":"2025-03-08","investedDelta":1000,"currentDelta":1000})");
  const std::string acc = account("Banco X");
  const auto full = deposit(id, 500, "2025-03-09", acc, "tx-1", -300000000);
  EXPECT_EQ(payload(full), R"({"amount":500,"date":"2025-03-09","investedDelta":500,"currentDelta":500,"accountId":")" +
                               acc + R"(","transactionId":"tx-1","quantityDelta":-300000000})");
  // Undoing the plain deposit leaves its entry in the log and adds a new row. That is why the list
  // below still has two movements, with the plain one flagged as undone.
  const auto undo = insert_undo_entry(db, id, plain);
  EXPECT_EQ(payload(undo), "{\"movementId\":" + std::to_string(plain) + "}");
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM audit_log WHERE id = ?1 AND entity = 'investment' AND action = 'undo' "
                         "AND entity_id = ?2 AND user_id = 'user-ana'",
                         undo, id),
            1);

  // Newest first, so the later full deposit comes before the plain one; the undo row itself is not
  // listed.
  const auto list = list_movements(db, family, id);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, full);
  EXPECT_EQ(list[0].account_name, "Banco X");
  EXPECT_EQ(list[0].transaction_id, "tx-1");
  EXPECT_EQ(list[0].quantity_delta_e8, -300000000);
  EXPECT_FALSE(list[0].undone);
  EXPECT_EQ(list[1].id, plain);
  EXPECT_EQ(list[1].kind, MovementKind::deposit);
  EXPECT_EQ(list[1].amount, 1000);
  EXPECT_EQ(list[1].date, "2025-03-08");
  EXPECT_EQ(list[1].account_id, std::nullopt);
  EXPECT_EQ(list[1].account_name, std::nullopt);
  EXPECT_EQ(list[1].transaction_id, std::nullopt);
  EXPECT_EQ(list[1].quantity_delta_e8, std::nullopt);
  EXPECT_TRUE(list[1].undone);

  EXPECT_EQ(movement_current_delta(db, full), 500);
  // An undo entry carries no currentDelta in its payload, so it answers absent rather than
  // throwing.
  EXPECT_EQ(movement_current_delta(db, undo), std::nullopt);
  EXPECT_EQ(message_of([&] { (void)movement_current_delta(db, 999999); }),
            "erro do banco de dados: Query returned no rows");
  EXPECT_EQ(last_audit_log_id(db), undo);
}

TEST_F(MovementLog, InvestedAtApplicationSkipsUndoneMovements) {
  const std::string id = investment("CDB");
  // A fresh investment with no movements answers its stored invested amount, here 0.
  EXPECT_EQ(invested_at_application(db, family, id), 0);
  db.exec("UPDATE investments SET invested_amount = 150000 WHERE id = ?1", id);
  deposit(id, 100000, "2025-02-01");
  redeem(id, 60000, "2025-02-10", 50000);
  const auto undone = deposit(id, 7000, "2025-02-11");
  // Trace: 150000 stored, minus the not-undone deltas 100000 and -50000, gives 100000. The undone
  // 7000 deposit is left out.
  insert_undo_entry(db, id, undone);
  // 1000,00 invested, a deposit of 1000,00 and a redemption taking 500,00 of the invested amount.
  EXPECT_EQ(invested_at_application(db, family, id), 100000);

  // Two undo entries each mark only their own movement.
  const std::string other = investment("Outro");
  const auto a = deposit(other, 1, "2025-02-01");
  const auto b = deposit(other, 2, "2025-02-02");
  const auto c = deposit(other, 4, "2025-02-03");
  insert_undo_entry(db, other, a);
  insert_undo_entry(db, other, c);
  const auto list = list_movements(db, family, other);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ((std::vector<bool>{list[0].undone, list[1].undone, list[2].undone}), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(list[1].id, b);
  // Only b's delta of 2 counts against a stored amount of 0, giving -2; the result is not held at
  // zero.
  EXPECT_EQ(invested_at_application(db, family, other), -2);

  db.exec("INSERT INTO families (id, name, created_at) VALUES ('fam-2', 'Outra', '2030-01-01T00:00:00.000Z')");
  // An existing investment of another family reads as NotFound in both readers. An id with no row
  // at all gives DbError from invested_at_application instead.
  EXPECT_EQ(message_of([&] { (void)list_movements(db, "fam-2", id); }), "investimento não encontrado");
  EXPECT_EQ(message_of([&] { (void)invested_at_application(db, "fam-2", id); }), "investimento não encontrado");
  EXPECT_EQ(message_of([&] { (void)invested_at_application(db, family, "sumiu"); }),
            "erro do banco de dados: Query returned no rows");
}

TEST_F(MovementLog, FlowsSkipUnreadableEntries) {
  const std::string id = investment("CDB");
  const auto first = deposit(id, 1000, "2025-03-08");
  redeem(id, 300, "2025-03-10", 250);
  deposit(id, 5, "2024-02-30");
  const auto undone = deposit(id, 9, "2025-03-11");
  insert_undo_entry(db, id, undone);
  // Raw rows the readers must keep out: one without an amount, one without a date, and one under a
  // different entity name.
  db.exec(R"(INSERT INTO audit_log (entity, entity_id, action, payload) VALUES
             ('investment', ?1, 'deposit', '{"date":"2025-03-12"}'),
             ('investment', ?1, 'deposit', '{"amount":7}'),
             ('investments', ?1, 'deposit', '{"amount":8,"date":"2025-03-12"}'))",
          id);
  // Only the first deposit and the redemption survive: the 2024-02-30 date is not real, the 9
  // deposit is undone, and the raw rows are unreadable or not this entity. The redemption flows as
  // -300, its amount, not its invested delta of 250.
  EXPECT_EQ(movement_flows_since(db, id, 0),
            (std::vector<IndexFlow>{{d("2025-03-08"), 1000}, {d("2025-03-10"), -300}}));
  // after_id is exclusive, so starting after the first deposit drops that deposit.
  EXPECT_EQ(movement_flows_since(db, id, first), (std::vector<IndexFlow>{{d("2025-03-10"), -300}}));
  EXPECT_TRUE(movement_flows_since(db, id, last_audit_log_id(db)).empty());

  // A listed entry whose amount is not a whole number is a damaged log, not a movement to show.
  db.exec(R"(INSERT INTO audit_log (entity, entity_id, action, payload)
             VALUES ('investment', ?1, 'redeem', '{"amount":"x","date":"2025-03-12","investedDelta":0}'))",
          id);
  // rfind at position 0 checks that the message starts with the database-error prefix, whatever
  // detail follows.
  EXPECT_EQ(message_of([&] { (void)list_movements(db, family, id); }).rfind("erro do banco de dados: ", 0), 0u);
}

}  // namespace
}  // namespace valmora::services::investments
