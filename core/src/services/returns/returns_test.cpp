#include "core/src/services/returns/returns.h"

#include <gtest/gtest.h>

#include "core/src/backup/restore.h"
#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/investments/movements.h"
#include "core/src/services/online/cache.h"
#include "core/src/services/returns/history.h"

namespace valmora::services::returns {
namespace {

using testing::kFamily;

dates::Date d(std::string_view text) { return *dates::Date::parse(text); }

class Returns : public testing::LedgerFixture {
 protected:
  // An investment whose value points are exactly the given ones.
  std::string with_points(std::string_view name, std::initializer_list<std::pair<std::string_view, std::int64_t>> points,
                          std::string_view type = "cdb") {
    const std::string id = investment(name);
    db.exec("UPDATE investments SET type = ?2 WHERE id = ?1", id, type);
    db.exec("DELETE FROM investment_values WHERE investment_id = ?1", id);
    for (const auto& [date, value] : points) {
      db.exec("INSERT INTO investment_values (investment_id, date, value, source) VALUES (?1, ?2, ?3, 'manual')", id,
              date, value);
    }
    return id;
  }
  // A deposit recorded on its own date, as the points around it were written on theirs.
  void deposit(const std::string& id, std::int64_t amount, std::string_view date) {
    const std::int64_t entry = investments::insert_movement_entry(
        db, investments::MovementEntry{id, investments::MovementKind::deposit, amount, std::string(date), amount,
                                       amount, {}, {}, {}});
    db.exec("UPDATE audit_log SET created_at = ?2 || 'T15:00:00.000Z' WHERE id = ?1", entry, std::string(date));
  }
  std::vector<const InvestmentSeries*> all() {
    series = compute_returns(db, family, d("2025-03-11"));
    std::vector<const InvestmentSeries*> out;
    for (const auto& s : series) out.push_back(&s);
    return out;
  }

  std::string family{kFamily};
  std::vector<InvestmentSeries> series;
};

// Summing the values of several series at ascending dates, stepping along each series, gives at
// every date what searching each series gives: before a series' first point, on and between
// points, with movements after the last point, whichever date the walk starts from.
TEST(AscendingValuesTest, GivesWhatSearchingGivesAtEveryAscendingDate) {
  InvestmentSeries a;
  a.values = {{d("2025-01-10"), 10000}, {d("2025-01-20"), 10500}, {d("2025-02-01"), 0}, {d("2025-02-10"), 700}};
  a.movements = {{d("2025-01-10"), 10000}, {d("2025-01-25"), 2000}, {d("2025-02-03"), 300}, {d("2025-02-12"), -900}};
  InvestmentSeries b;
  b.values = {{d("2025-01-15"), 5000}, {d("2025-01-31"), 5100}};
  b.movements = {{d("2025-02-05"), 1000}};
  InvestmentSeries empty;
  const std::vector<const InvestmentSeries*> list = {&a, &b, &empty};

  std::vector<dates::Date> days;
  for (dates::Date day = d("2025-01-05"); day <= d("2025-02-20"); day = dates::add_days(day, 1)) days.push_back(day);
  for (std::size_t first = 0; first < days.size(); first += 3) {
    SCOPED_TRACE(days[first].to_string());
    AscendingValues values(list);
    for (std::size_t i = first; i < days.size(); i += 1 + i % 3) {
      EXPECT_EQ(values.sum_at(days[i]), sum_values_at(list, days[i])) << days[i].to_string();
      EXPECT_EQ(values.sum_at(days[i]), sum_values_at(list, days[i])) << "again " << days[i].to_string();
    }
  }
  // By hand: on 2025-01-27, a's 10,500 of 01-20 plus the 2,000 put in on 01-25, and b's 5,000.
  AscendingValues values(list);
  EXPECT_EQ(values.sum_at(d("2025-01-27")), 17500);
  // On 2025-02-12, a's 700 less the 900 taken out is below 1 (0); b's 5,100 plus 1,000.
  EXPECT_EQ(values.sum_at(d("2025-02-12")), 6100);
}

TEST_F(Returns, ModifiedDietzWithADeposit) {
  const std::string id = with_points("CDB", {{"2025-01-01", 100000}, {"2025-01-31", 205000}});
  deposit(id, 100000, "2025-01-11");
  const auto p = build_period_return(investments::load_benchmark_series(db), "all", all(), d("2025-01-01"), d("2025-01-31"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->return_bp, 300);
  EXPECT_EQ(p->gain, 5000);
  EXPECT_EQ(p->net_flows, 100000);
  EXPECT_EQ(p->start_value, 100000);
  EXPECT_EQ(p->end_value, 205000);
  EXPECT_EQ(p->from, "2025-01-01");
  EXPECT_EQ(p->cdi_bp, std::nullopt);

  // The CDI of the window: two days of 40168 give a return a little above 8 bp.
  online::upsert_online_cache(db, "taxa:cdi", R"({"2025-01-02":40168,"2025-01-03":40168})");
  const auto with_cdi = build_period_return(investments::load_benchmark_series(db), "all", all(), d("2025-01-01"), d("2025-01-31"));
  EXPECT_EQ(with_cdi->cdi_bp, 8);
  EXPECT_EQ(with_cdi->percent_of_cdi_bp, 373357);  // 0,03 ÷ 0,000803521347

  struct Case {
    std::int64_t return_bp, ipca_bp, real;
  };
  constexpr Case cases[] = {{300, 50, 248}, {300, -10000, 0}, {300, -9999, 102990000}, {-300, 50, -349}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(real_gain_bp(c.return_bp, c.ipca_bp), c.real) << c.ipca_bp;
}

TEST_F(Returns, SinglePointAndPeriods) {
  with_points("Único", {{"2025-03-10", 5000}});
  const auto one = build_period_return(investments::load_benchmark_series(db), "all", all(), d("2025-03-10"), d("2025-03-10"));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->from, one->to);
  EXPECT_EQ(one->gain, 0);
  EXPECT_EQ(one->return_bp, std::nullopt);

  db.exec("DELETE FROM investments");
  with_points("Ações", {{"2023-02-27", 100}, {"2023-02-28", 100}, {"2023-03-01", 100}, {"2024-02-29", 110}}, "stock");
  with_points("Fundo", {{"2024-01-31", 50}, {"2024-02-29", 50}}, "fund");
  const auto r = portfolio_returns(db, family, d("2024-02-29"), d("2025-03-11"));
  ASSERT_EQ(r.portfolio.periods.size(), 4u);
  EXPECT_EQ(r.portfolio.periods[0].key, "month");
  EXPECT_EQ(r.portfolio.periods[0].from, "2024-01-31");
  EXPECT_EQ(r.portfolio.periods[1].key, "year");
  EXPECT_EQ(r.portfolio.periods[1].from, "2023-03-01");  // the last value date on or before 2023-12-31
  EXPECT_EQ(r.portfolio.periods[2].key, "12m");
  EXPECT_EQ(r.portfolio.periods[2].from, "2023-02-28");
  EXPECT_EQ(r.portfolio.periods[3].key, "all");
  EXPECT_EQ(r.since, "2023-02-27");
  ASSERT_EQ(r.by_type.size(), 2u);
  EXPECT_EQ(r.by_type[0].id, "fund");
  EXPECT_EQ(r.by_type[1].id, "stock");
  ASSERT_EQ(r.by_investment.size(), 2u);
  EXPECT_EQ(r.by_investment[0].name, "Ações");
}

TEST_F(Returns, DividendsAndClosingsAreMoneyTakenOut) {
  const std::string id = with_points("Ações", {{"2024-03-01", 1000}, {"2024-03-10", 1000}}, "stock");
  const std::string acc = account("Banco");
  const std::string entry = raw_entry("income", 100, "2024-03-05", acc);
  db.exec("INSERT INTO investment_dividends (id, investment_id, kind, transaction_id) VALUES ('d1', ?1, 'dividend', ?2)",
          id, entry);
  auto p = build_period_return(investments::load_benchmark_series(db), "all", all(), d("2024-03-01"), d("2024-03-10"));
  EXPECT_EQ(p->net_flows, -100);
  EXPECT_EQ(p->gain, 100);
  EXPECT_GT(*p->return_bp, 0);

  db.exec("UPDATE investments SET active = 0, updated_at = '2024-05-02T10:00:00.000Z' WHERE id = ?1", id);
  const auto list = all();
  EXPECT_EQ(list[0]->values.at(d("2024-05-02")), 0);
  EXPECT_EQ(list[0]->flows.back(), std::make_pair(d("2024-05-02"), std::int64_t{-1000}));
  p = build_period_return(investments::load_benchmark_series(db), "all", list, d("2024-03-10"), d("2024-05-31"));
  EXPECT_EQ(p->gain, 0);
  EXPECT_EQ(p->return_bp, 0);
}

// The kept series are given again only while nothing they were read from may have changed:
// each kind of change below is seen, and a transaction neither reads nor leaves kept series.
TEST_F(Returns, KeptSeriesLastOnlyWhileNothingChanged) {
  const std::string id = with_points("CDB", {{"2025-01-10", 10000}, {"2025-02-10", 10100}});
  const std::string copy = temp.dir.file("antes.db").string();
  db.exec("VACUUM INTO ?1", copy);
  const auto value_on = [&](const std::shared_ptr<const std::vector<InvestmentSeries>>& kept) {
    return kept->at(0).values.at(d("2025-02-10"));
  };

  const auto first = shared_returns(db, family, d("2025-03-11"));
  EXPECT_EQ(value_on(first), 10100);
  EXPECT_EQ(shared_returns(db, family, d("2025-03-11")), first);
  EXPECT_NE(shared_returns(db, family, d("2025-03-12")), first);           // another accrual date
  EXPECT_TRUE(shared_returns(db, "outra-familia", d("2025-03-12"))->empty());  // another family
  const auto again = shared_returns(db, family, d("2025-03-11"));
  EXPECT_NE(again, first);
  EXPECT_EQ(value_on(again), 10100);

  // A change through the connection.
  db.exec("UPDATE investment_values SET value = 10200 WHERE investment_id = ?1 AND date = '2025-02-10'", id);
  const auto changed = shared_returns(db, family, d("2025-03-11"));
  EXPECT_EQ(value_on(changed), 10200);

  // A commit of another connection.
  {
    db::Db other = db::Db::open(db.path());
    other.exec("UPDATE investment_values SET value = 10300 WHERE investment_id = ?1 AND date = '2025-02-10'", id);
  }
  const auto committed = shared_returns(db, family, d("2025-03-11"));
  EXPECT_EQ(value_on(committed), 10300);
  EXPECT_EQ(shared_returns(db, family, d("2025-03-11")), committed);

  // Inside a transaction the series are computed anew each time, its own changes seen, and
  // nothing is kept: after the rollback the kept series are those of before.
  {
    db::Transaction tx(db);
    EXPECT_NE(shared_returns(db, family, d("2025-03-11")), committed);
    db.exec("UPDATE investment_values SET value = 10400 WHERE investment_id = ?1 AND date = '2025-02-10'", id);
    EXPECT_EQ(value_on(shared_returns(db, family, d("2025-03-11"))), 10400);
  }
  const auto rolled_back = shared_returns(db, family, d("2025-03-11"));
  EXPECT_EQ(value_on(rolled_back), 10300);

  // Pages copied over the database by a restore, which neither count of changes sees.
  EXPECT_EQ(shared_returns(db, family, d("2025-03-11")), rolled_back);
  const std::uint64_t generation = db.generation();
  (void)backup::restore_and_migrate(db, copy);
  EXPECT_NE(db.generation(), generation);
  EXPECT_EQ(value_on(shared_returns(db, family, d("2025-03-11"))), 10100);
}

TEST_F(Returns, HistoryPointsAroundADeposit) {
  const std::string id = with_points("CDB", {{"2025-01-01", 100000}, {"2025-01-31", 200000}});
  deposit(id, 100000, "2025-01-11");
  const auto h = portfolio_history(db, family, id, std::nullopt, d("2025-01-31"), d("2025-03-11"));
  ASSERT_EQ(h.points.size(), 4u);
  const std::string dates[] = {"2025-01-01", "2025-01-10", "2025-01-11", "2025-01-31"};
  const std::int64_t values[] = {100000, 100000, 200000, 200000};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(h.points[i].date, dates[i]);
    EXPECT_EQ(h.points[i].value, values[i]);
    EXPECT_EQ(h.points[i].invested, values[i]);
    EXPECT_EQ(h.points[i].index_bp, 10000);
  }
  ASSERT_TRUE(h.period);
  EXPECT_EQ(h.period->key, "custom");
  EXPECT_EQ(h.period->return_bp, 0);

  // From a date between two points: the first point is that date, with the value carried.
  const auto later = portfolio_history(db, family, std::nullopt, std::string("2025-01-20"), d("2025-01-31"),
                                       d("2025-03-11"));
  ASSERT_EQ(later.points.size(), 2u);
  EXPECT_EQ(later.points[0].date, "2025-01-20");
  EXPECT_EQ(later.points[0].value, 200000);
  EXPECT_EQ(later.points[0].invested, 200000);
  EXPECT_THROW((void)portfolio_history(db, family, std::string("nada"), std::nullopt, d("2025-01-31"), d("2025-03-11")),
               AppError);
}

}  // namespace
}  // namespace valmora::services::returns
