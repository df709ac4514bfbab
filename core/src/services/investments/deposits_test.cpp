/*
 * Exercises movements on a CDI-indexed investment. The fixture turns on the online_rates setting,
 * caches daily CDI rates of 40168 and creates a 110% CDI CDB of 1000000 applied on 2025-03-07. The
 * tests show that a past-dated deposit brings its interest and that undo takes it away. They also
 * show that the list re-anchors the base only once, that an undo inside the base counts no
 * interest twice, and that a rebuild replays movements. The last test shows that with rates off a
 * movement changes the value by its plain amount.
 */
#include "core/src/services/investments/deposits.h"

#include <gtest/gtest.h>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/investments/accrual.h"
#include "core/src/services/investments/editing.h"
#include "core/src/services/investments/list.h"
#include "core/src/services/online/cache.h"

namespace valmora::services::investments {
namespace {

using testing::kFamily;

dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

class IndexedMovements : public testing::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    // With this setting at '0', as in the last test, the effect on the value is the plain amount.
    db.exec("INSERT INTO settings (key, value) VALUES ('online_rates', '1')");
    online::upsert_online_cache(db, "taxa:cdi",
                                R"({"2025-03-07":40168,"2025-03-10":40168,"2025-03-11":40168,"2025-03-12":40168})");
    InvestmentInput in;
    in.name = "CDB 110%";
    in.type = InvestmentType::cdb;
    in.invested_amount = 1000000;
    in.current_value = 1000000;
    in.application_date = "2025-03-07";
    in.indexer = Indexer::cdi;
    in.indexer_percent_bp = 11000;
    id = create_investment(db, family, in, d("2025-03-07"));
  }
  std::int64_t current() { return *db.query_int("SELECT current_value FROM investments WHERE id = ?1", id); }
  std::string accrued() {
    return *db.query_one("SELECT accrued_until FROM investments WHERE id = ?1",
                         [](const db::Row& r) { return r.text(0); }, id);
  }

  std::string family{kFamily};
  std::string id;
};

TEST_F(IndexedMovements, SaturdayDepositBringsItsInterestAndUndoTakesItAway) {
  // accrued_until starts the day before the application date.
  EXPECT_EQ(accrued(), "2025-03-06");
  record_movement(db, family, id, MovementKind::deposit, MovementInput{50000, "2025-03-08", {}, {}}, d("2025-03-11"));
  // The deposit adds 50044, its amount plus interest for the rates from 03-10 on; 1001326 is the
  // value without it.
  EXPECT_EQ(current(), 1051370);
  EXPECT_EQ(accrued(), "2025-03-11");
  const auto moves = list_movements(db, family, id);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(*movement_current_delta(db, moves[0].id), 1051370 - 1001326);

  undo_movement(db, family, id, moves[0].id, d("2025-03-11"));
  // The undo takes off exactly the stored delta and restores the invested amount.
  EXPECT_EQ(current(), 1001326);
  EXPECT_EQ(*db.query_int("SELECT invested_amount FROM investments WHERE id = ?1", id), 1000000);

  // The list re-anchors the base when the index reproduces the value, and only once.
  const auto list = load_investment_list(db, family, d("2025-03-11"));
  ASSERT_EQ(list.investments.size(), 1u);
  // When the index reproduces the stored value, index_value is empty and the base is re-anchored
  // to the original amount through 2025-03-06 with log id 0.
  EXPECT_EQ(list.investments[0].index_value, std::nullopt);
  EXPECT_EQ(db.query_one("SELECT value_base || ' ' || value_base_through || ' ' || value_base_log_id FROM investments "
                         "WHERE id = ?1",
                         [](const db::Row& r) { return r.text(0); }, id),
            "1000000 2025-03-06 0");
  // A second load writes no audit row, which shows the re-anchoring happens only once.
  const auto history = db.query_int("SELECT COUNT(*) FROM audit_log");
  (void)load_investment_list(db, family, d("2025-03-11"));
  EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM audit_log"), history);

  // A value typed away from the index shows what the index would give.
  update_investment_value(db, family, id, 990000, d("2025-03-11"));
  // The typed 990000 differs from the index, so the list shows the 1001326 the index gives.
  EXPECT_EQ(load_investment_list(db, family, d("2025-03-11")).investments[0].index_value, 1001326);
}

TEST_F(IndexedMovements, UndoInsideTheBaseCountsNoInterestTwice) {
  // A daily CDI of 0,040168% every day from January 15 to March 21.
  std::string rates;
  // One key per calendar day, weekends included.
  for (auto day = d("2025-01-15"); day <= d("2025-03-21"); day = dates::add_days(day, 1)) {
    rates += (rates.empty() ? "{\"" : ",\"") + day.to_string() + "\":40168";
  }
  online::upsert_online_cache(db, "taxa:cdi", rates + "}");
  InvestmentInput in;
  in.name = "CDB CDI";
  in.type = InvestmentType::cdb;
  in.invested_amount = 1000000;
  in.current_value = 1000000;
  in.application_date = "2025-01-10";
  in.indexer = Indexer::cdi;
  in.indexer_percent_bp = 10000;
  id = create_investment(db, family, in, d("2025-01-14"));
  record_movement(db, family, id, MovementKind::deposit, MovementInput{100000, "2025-01-15", {}, {}}, d("2025-01-15"));
  // The value typed on March 17 holds the deposit; a week later a refresh accrues from it.
  update_investment_value(db, family, id, 1130000, d("2025-03-17"));
  EXPECT_EQ(apply_index_accrual(db, id, d("2025-03-24")), 1132271);

  // Undone, the deposit with its interest up to the base date (1.024,80) leaves the base on
  // March 16: 1.027.519 grown over March 17 to 21 is 1.029.584, refresh after refresh.
  undo_movement(db, family, id, list_movements(db, family, id)[0].id, d("2025-03-24"));
  EXPECT_EQ(current(), 1029584);
  // Repeated refreshes, even a day later, keep the value, and accrual stops at the last cached
  // rate, 2025-03-21.
  EXPECT_EQ(apply_index_accrual(db, id, d("2025-03-24")), 1029584);
  EXPECT_EQ(apply_index_accrual(db, id, d("2025-03-25")), 1029584);
  EXPECT_EQ(accrued(), "2025-03-21");
}

TEST_F(IndexedMovements, RebuildReplaysEveryMovementFromItsDate) {
  record_movement(db, family, id, MovementKind::deposit, MovementInput{50000, "2025-03-08", {}, {}}, d("2025-03-11"));
  // The typed 2000000 is discarded: the rebuild replays the deposit from its date to the same
  // value as before.
  update_investment_value(db, family, id, 2000000, d("2025-03-11"));
  rebuild_investment_from_index(db, family, id, d("2025-03-11"));
  EXPECT_EQ(current(), 1051370);
  EXPECT_EQ(accrued(), "2025-03-11");
}

TEST_F(IndexedMovements, RatesOffMovesLikeAnyOther) {
  db.exec("UPDATE settings SET value = '0' WHERE key = 'online_rates'");
  record_movement(db, family, id, MovementKind::deposit, MovementInput{50000, "2025-03-08", {}, {}}, d("2025-03-11"));
  // With rates off, the deposit's stored current delta is the plain amount, with no interest.
  EXPECT_EQ(current(), 1050000);
  EXPECT_EQ(movement_current_delta(db, list_movements(db, family, id)[0].id), 50000);
}

}  // namespace
}  // namespace valmora::services::investments
