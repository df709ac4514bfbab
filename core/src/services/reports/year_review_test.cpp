// The year review: totals against the year before, best and worst month, the reused period
// reports, net-worth snapshots, dividends, goals, subscriptions and the entry count.
#include "core/src/services/reports/year_review.h"

#include <gtest/gtest.h>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::reports {
namespace {

using testing::kFamily;
using testing::message_of;

// A date far from every entry, so that no charge of the tests is taken for a subscription.
constexpr std::string_view kToday = "2031-06-15";

// Each test starts with one account, "Banco", opened on 2020-01-01 with a zero balance; the
// helpers write rows straight into the tables, so each review is checked against exactly the rows
// the test sets up.
class YearReviewTest : public testing::LedgerFixture {
 protected:
  // Id of the account behind every booked entry and rule, which is why each of the largest
  // expenses has "Banco" as its payment name.
  std::string bank;
  void SetUp() override {
    LedgerFixture::SetUp();
    bank = account("Banco", 0, "2020-01-01");
  }
  // Books an entry of Banco with no other account and then sets its category in a second step; the
  // id is returned so that splits or dividends can be attached to it.
  std::string booked(std::string_view type, std::int64_t amount, std::string_view date,
                     std::optional<std::string> category_id = std::nullopt, std::string_view status = "confirmed") {
    const std::string id = raw_entry(type, amount, date, bank, std::nullopt, status);
    db.exec("UPDATE transactions SET category_id = ?2 WHERE id = ?1", id, category_id);
    return id;
  }
  // A month's net worth made of accounts only, so its net equals `accounts`; a negative value
  // comes back as a negative net.
  void snapshot(std::string_view month, std::int64_t accounts) {
    db.exec("INSERT INTO patrimony_snapshots (family_id, month, accounts, investments, assets, liabilities, cards, net) "
            "VALUES (?1, ?2, ?3, 0, 0, 0, 0, ?3)",
            kFamily, month, accounts);
  }
  // The reviews below count a goal as reached when the saved amount is at least the target (6000
  // of 5000 yes, 4999 of 5000 no), whether it is active or archived.
  void goal(std::string_view name, std::int64_t target, std::int64_t saved, bool active = true) {
    db.exec("INSERT INTO goals (id, family_id, name, target_amount, current_amount, active) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            ids::new_uuid_v7(), kFamily, name, target, saved, active ? 1 : 0);
  }
  // A monthly expense rule of Banco from 2020; with `interval` 2 it charges every second month.
  void monthly_rule(std::string_view description, std::int64_t amount, std::int64_t interval = 1) {
    db.exec("INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, interval_count, "
            "start_date, account_id) VALUES (?1, ?2, 'expense', ?3, ?4, 'monthly', ?5, '2020-01-01', ?6)",
            ids::new_uuid_v7(), kFamily, description, amount, interval, bank);
  }
};

// A year without entries still has twelve empty months and no best or worst month, while goals,
// subscriptions and the year before are filled.
TEST_F(YearReviewTest, YearWithoutEntries) {
  goal("viagem", 1000, 1000, false);  // archived after reaching its target
  goal("Carro", 5000, 6000);
  goal("Casa", 5000, 4999);           // not reached
  monthly_rule("Streaming", 3990);
  monthly_rule("Seguro", 3000, 2);
  booked("income", 700, "2024-02-01");  // the year before the one asked

  const YearReview r = year_review(db, 2025, kToday);
  EXPECT_EQ(r.year, 2025);
  EXPECT_EQ(r.totals.income + r.totals.expense + r.totals.net, 0);
  EXPECT_EQ(r.totals.savings_rate_bp, std::nullopt);
  ASSERT_EQ(r.months.size(), 12u);
  for (std::uint32_t i = 0; i < 12; ++i) {
    EXPECT_EQ(r.months[i].year, 2025);
    EXPECT_EQ(r.months[i].month, i + 1);
    EXPECT_EQ(r.months[i].income + r.months[i].expense + r.months[i].net, 0);
  }
  EXPECT_EQ(r.best_month, std::nullopt);
  EXPECT_EQ(r.worst_month, std::nullopt);
  EXPECT_TRUE(r.top_categories.empty());
  EXPECT_TRUE(r.top_expenses.empty());
  EXPECT_EQ(r.patrimony_start, std::nullopt);
  EXPECT_EQ(r.patrimony_end, std::nullopt);
  EXPECT_EQ(r.dividends, 0);
  EXPECT_EQ(r.transactions_count, 0);
  EXPECT_EQ(r.goals_completed, (std::vector<std::string>{"Carro", "viagem"}));
  // 3990 a month plus 3000 every second month, which is 1500 a month.
  EXPECT_EQ(r.subscriptions_monthly, 3990 + 1500);
  ASSERT_TRUE(r.previous.has_value());
  EXPECT_EQ(r.previous->income, 700);
  // 2024 had income 700 and no expense: a net of 700 over an income of 700 is 10000 bp.
  EXPECT_EQ(r.previous->savings_rate_bp, 10000);
}

// Monthly nets: January 300, February -50, March 300, April -50, May 0. The tie at 300 goes to
// March and the tie at -50 to February; the 999999 transfer stays out of the totals.
TEST_F(YearReviewTest, BestAndWorstMonths) {
  // Equal greatest nets: the later month; equal smallest nets: the earlier one.
  booked("income", 300, "2025-01-10");
  booked("income", 300, "2025-03-10");
  booked("expense", 50, "2025-02-10");
  booked("expense", 50, "2025-04-10");
  booked("income", 100, "2025-05-10");
  booked("expense", 100, "2025-05-11");  // net 0, but a month with movement
  (void)raw_entry("transfer", 999999, "2025-06-10", bank, account("Poupança"));

  const YearReview r = year_review(db, 2025, kToday);
  ASSERT_TRUE(r.best_month && r.worst_month);
  EXPECT_EQ(r.best_month->month, 3u);
  EXPECT_EQ(r.best_month->net, 300);
  EXPECT_EQ(r.worst_month->month, 2u);
  EXPECT_EQ(r.worst_month->net, -50);
  EXPECT_EQ(r.totals.income, 700);
  EXPECT_EQ(r.totals.expense, 200);
  EXPECT_EQ(r.totals.net, 500);
  // A net of 500 over an income of 700 is 0.714285, 7143 bp after rounding.
  EXPECT_EQ(r.totals.savings_rate_bp, 7143);
  // Six incomes and expenses plus the transfer.
  EXPECT_EQ(r.transactions_count, 7);  // the transfer counts here
  EXPECT_EQ(r.previous, std::nullopt);

  // One month with movement is both; income 0 with expense gives no rate.
  const YearReview single = [&] {
    booked("expense", 80, "2026-08-01");
    return year_review(db, 2026, kToday);
  }();
  ASSERT_TRUE(single.best_month && single.worst_month);
  EXPECT_EQ(single.best_month->month, 8u);
  EXPECT_EQ(single.worst_month->month, 8u);
  EXPECT_EQ(single.totals.savings_rate_bp, std::nullopt);
  EXPECT_EQ(single.totals.net, -80);
  ASSERT_TRUE(single.previous.has_value());
  EXPECT_EQ(single.previous->net, 500);
}

// A year before with only a transfer counts as empty, and the lowest and highest accepted years
// still build their twelve months.
TEST_F(YearReviewTest, PreviousYearWithOnlyTransfersAndTheYear2000) {
  (void)raw_entry("transfer", 500, "2024-06-10", bank, account("Poupança"));
  EXPECT_EQ(year_review(db, 2025, kToday).previous, std::nullopt);

  // 2000 looks back at 1999, which no monthly run of its own may ask for.
  const std::string old = account("Antiga", 0, "1999-01-01");
  (void)raw_entry("income", 1000, "1999-12-31", old);
  (void)raw_entry("expense", 400, "2000-01-01", old);
  // The income of 1999-12-31 falls in the year before and the expense of the next day in January
  // 2000.
  const YearReview r = year_review(db, 2000, kToday);
  ASSERT_TRUE(r.previous.has_value());
  EXPECT_EQ(r.previous->income, 1000);
  EXPECT_EQ(r.previous->expense, 0);
  EXPECT_EQ(r.months.front().year, 2000);
  EXPECT_EQ(r.months.front().expense, 400);
  EXPECT_EQ(r.totals.expense, 400);
  EXPECT_EQ(year_review(db, 2200, kToday).months.back().year, 2200);
}

// Seven categories with expenses of 1000 down to 400 in months 1 to 7, plus 50 in a subcategory of
// A: a year's expense of 4950, of which only five categories and five entries are kept.
TEST_F(YearReviewTest, TopCategoriesAndExpenses) {
  const std::vector<std::string> names = {"A", "b", "C", "d", "E", "f", "G"};
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ids.push_back(category(names[i], "expense"));
    // The month is built as "2025-0" plus one digit, so this holds for at most nine names.
    booked("expense", 1000 - static_cast<std::int64_t>(i) * 100, "2025-0" + std::to_string(i + 1) + "-05", ids[i]);
  }
  const std::string sub = category("Sub", "expense", ids[0]);
  booked("expense", 50, "2025-09-09", sub);
  booked("expense", 5000, "2024-09-09", ids[6]);  // the year before: not in the year's report

  const YearReview r = year_review(db, 2025, kToday);
  ASSERT_EQ(r.top_categories.size(), 5u);
  std::int64_t shares = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.top_categories[i].name, names[i]);
    shares += r.top_categories[i].share_bp;
  }
  // F and G, 500 and 400, are left out, so the five shares add up to less than the whole.
  EXPECT_LT(shares, 10000);
  EXPECT_EQ(r.top_categories[0].amount, 1050);
  EXPECT_EQ(r.top_categories[0].share_bp, 2121);  // 1050 of the year's 4950
  EXPECT_EQ(r.top_categories[0].subcategories.size(), 2u);
  ASSERT_EQ(r.top_expenses.size(), 5u);
  EXPECT_EQ(r.top_expenses[0].amount, 1000);
  EXPECT_EQ(r.top_expenses[4].amount, 600);
}

TEST_F(YearReviewTest, CategoryPartsAcrossTheTwoYears) {
  // The months of both years, the categories and the largest expenses come from the same rows:
  // the parts of split entries count in their own months and categories, on both sides of the
  // turn of the year, and rank one by one.
  const std::string food = category("Alimentação", "expense");
  const std::string market = category("Mercado", "expense", food);
  const std::string leisure = category("Lazer", "expense");
  const std::string salary = category("Salário", "income");
  const auto split = [&](std::int64_t amount, std::string_view date,
                         const std::vector<std::pair<std::string, std::int64_t>>& parts) {
    // Each split is an uncategorised expense of the whole amount whose parts, numbered from 1,
    // carry the categories; in every call below the parts add up to the amount.
    const std::string id = booked("expense", amount, date);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      db.exec("INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) "
              "VALUES (?1, ?2, ?3, ?4, ?5)",
              ids::new_uuid_v7(), id, parts[i].first, parts[i].second, static_cast<std::int64_t>(i + 1));
    }
    return id;
  };
  split(9000, "2024-12-31", {{market, 6000}, {leisure, 3000}});
  const std::string parts = split(10000, "2025-01-01", {{market, 7000}, {food, 2000}, {leisure, 1000}});
  const std::string plain = booked("expense", 7000, "2025-01-15", leisure);
  booked("expense", 500, "2025-03-10");
  // Neither the pending nor the cancelled expense counts in the months, the totals, the categories
  // or the entry count.
  booked("expense", 99999, "2025-03-11", food, "pending");
  booked("expense", 88888, "2025-03-12", food, "cancelled");
  booked("income", 20000, "2025-02-05", salary);
  booked("income", 15000, "2024-06-05", salary);
  const std::string last = booked("expense", 1500, "2025-12-31", food);
  (void)raw_entry("transfer", 50000, "2025-04-01", bank, account("Poupança"));

  const YearReview r = year_review(db, 2025, kToday);
  // January holds the 10000 split and the 7000 entry, March only the 500 and December the 1500 of
  // the 31st.
  const std::int64_t expense[12] = {17000, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, 1500};
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(r.months[i].expense, expense[i]) << i;
    EXPECT_EQ(r.months[i].income, i == 1 ? 20000 : 0) << i;
  }
  EXPECT_EQ(r.totals.income, 20000);
  EXPECT_EQ(r.totals.expense, 19000);
  // A net of 1000 over 20000 is 500 bp; the year before, 6000 over 15000 is 4000 bp.
  EXPECT_EQ(r.totals.savings_rate_bp, 500);
  ASSERT_TRUE(r.previous.has_value());
  EXPECT_EQ(r.previous->income, 15000);
  EXPECT_EQ(r.previous->expense, 9000);
  EXPECT_EQ(r.previous->savings_rate_bp, 4000);
  // The split entry counts once, with the 7000, the 500, the salary, the 1500 and the transfer.
  EXPECT_EQ(r.transactions_count, 6);

  ASSERT_EQ(r.top_categories.size(), 3u);
  EXPECT_EQ(r.top_categories[0].name, "Alimentação");
  // 7000 of Mercado plus 2000 and 1500 directly in Alimentação; 10500 of 19000 is 5526 bp.
  EXPECT_EQ(r.top_categories[0].amount, 10500);
  EXPECT_EQ(r.top_categories[0].count, 3u);
  EXPECT_EQ(r.top_categories[0].share_bp, 5526);
  ASSERT_EQ(r.top_categories[0].subcategories.size(), 2u);
  EXPECT_EQ(r.top_categories[0].subcategories[0].name, "Mercado");
  EXPECT_EQ(r.top_categories[0].subcategories[0].amount, 7000);
  // Subcategory shares are of their category: 7000 of 10500 is 6667 bp; the direct part is the
  // 2000 and the 1500.
  EXPECT_EQ(r.top_categories[0].subcategories[0].share_bp, 6667);
  EXPECT_TRUE(r.top_categories[0].subcategories[1].direct);
  EXPECT_EQ(r.top_categories[0].subcategories[1].amount, 3500);
  EXPECT_EQ(r.top_categories[0].subcategories[1].count, 2u);
  EXPECT_EQ(r.top_categories[1].name, "Lazer");
  EXPECT_EQ(r.top_categories[1].amount, 8000);
  EXPECT_EQ(r.top_categories[1].count, 2u);
  // The split's 1000 and the 7000 entry: 8000 of 19000 is 4211 bp.
  EXPECT_EQ(r.top_categories[1].share_bp, 4211);
  EXPECT_TRUE(r.top_categories[1].subcategories.empty());
  EXPECT_EQ(r.top_categories[2].name, "Sem categoria");
  EXPECT_EQ(r.top_categories[2].amount, 500);
  // Here the three shares, 5526 + 4211 + 263, make exactly 10000.
  EXPECT_EQ(r.top_categories[2].share_bp, 263);

  // Equal amounts: the later date first; the 500 without category is the sixth and left out.
  struct Row {
    std::string id;
    std::int64_t amount;
    std::string category;
  };
  // The two 7000 rows tie, so the entry of 15 January comes before the part of 1 January; a
  // subcategory's part shows the parent's name and then the child's.
  const Row top[] = {{plain, 7000, "Lazer"},
                     {parts, 7000, "Alimentação \u203A Mercado"},
                     {parts, 2000, "Alimentação"},
                     {last, 1500, "Alimentação"},
                     {parts, 1000, "Lazer"}};
  ASSERT_EQ(r.top_expenses.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.top_expenses[i].id, top[i].id) << i;
    EXPECT_EQ(r.top_expenses[i].amount, top[i].amount) << i;
    EXPECT_EQ(r.top_expenses[i].category_name, top[i].category) << i;
    EXPECT_EQ(r.top_expenses[i].payment_name, "Banco") << i;
  }
}

// Only the 2025-03 snapshot lies in 2025, so it is both start and end; kToday is in 2031, so the
// end is a snapshot and not the net worth of now.
TEST_F(YearReviewTest, SnapshotsDividendsAndCount) {
  snapshot("2024-12", 1);
  snapshot("2025-03", 500);
  snapshot("2026-01", 2);
  const YearReview one = year_review(db, 2025, kToday);
  ASSERT_TRUE(one.patrimony_start && one.patrimony_end);
  EXPECT_EQ(one.patrimony_start->month, "2025-03");
  EXPECT_EQ(one.patrimony_start->net, 500);
  EXPECT_EQ(one.patrimony_end->month, "2025-03");
  EXPECT_EQ(one.patrimony_end->net, 500);
  // Added later: the start moves back to January and the end forward to November, whose net is
  // negative.
  snapshot("2025-11", -70);
  snapshot("2025-01", 90);
  const YearReview two = year_review(db, 2025, kToday);
  EXPECT_EQ(two.patrimony_start->month, "2025-01");
  EXPECT_EQ(two.patrimony_start->net, 90);
  EXPECT_EQ(two.patrimony_end->month, "2025-11");
  EXPECT_EQ(two.patrimony_end->net, -70);

  const std::string inv = investment("Ações");
  const auto dividend = [&](std::string_view kind, std::int64_t amount, std::string_view date, std::string_view status) {
    const std::string tx = booked("income", amount, date, std::nullopt, status);
    db.exec("INSERT INTO investment_dividends (id, investment_id, kind, transaction_id) VALUES (?1, ?2, ?3, ?4)",
            ids::new_uuid_v7(), inv, kind, tx);
  };
  dividend("dividend", 100, "2025-02-01", "confirmed");
  dividend("jcp", 30, "2025-03-01", "pending");
  dividend("income", 7, "2025-04-01", "cancelled");
  dividend("other", 5, "2024-12-31", "confirmed");
  booked("expense", 10, "2025-05-01", std::nullopt, "pending");

  const YearReview r = year_review(db, 2025, kToday);
  // 100 confirmed plus 30 pending; the cancelled 7 and the 5 of 2024 are left out.
  EXPECT_EQ(r.dividends, 130);
  // Only the confirmed dividend counts: the pending and cancelled entries and the one of 2024 do
  // not.
  EXPECT_EQ(r.transactions_count, 1);
  // The pending 30 is in `dividends` but not in the year's income.
  EXPECT_EQ(r.totals.income, 100);
}

// In each call every earlier step passes and only the one checked fails, which shows the order of
// the checks.
TEST_F(YearReviewTest, RefusalsComeInStepOrder) {
  EXPECT_EQ(message_of([&] { (void)year_review(db, 1999, "x"); }), "ano inválido");
  EXPECT_EQ(message_of([&] { (void)year_review(db, 2201, kToday); }), "ano inválido");
  // A valid year, a family and no entries to add: only the impossible 30 February is left to
  // refuse.
  EXPECT_EQ(message_of([&] { (void)year_review(db, 2025, "2025-02-30"); }), "a data de hoje é inválida");
  // INT64_MAX and then 1 overflow the year's income; with "x" as today the sum error still comes
  // first, so the sums are checked before the date.
  booked("income", INT64_MAX, "2025-01-01");
  booked("income", 1, "2025-02-01");
  EXPECT_EQ(message_of([&] { (void)year_review(db, 2025, "x"); }), "soma monetária excedeu o limite");

  // Emptied down to the families table, so that the family lookup is the step that fails.
  db.exec("DELETE FROM transactions");
  db.exec("DELETE FROM accounts");
  db.exec("DELETE FROM family_members");
  db.exec("DELETE FROM families");
  EXPECT_EQ(message_of([&] { (void)year_review(db, 2025, "x"); }), "a família ainda não foi criada");
}

}  // namespace
}  // namespace valmora::services::reports
