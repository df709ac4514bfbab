// The report period, the months of a run, a month's last day and the rows of a period.
#include "core/src/services/reports/period.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "core/src/services/accounts/ledger_test_fixture.h"
#include "core/src/services/reports/expense_split.h"

namespace valmora::services::reports {
namespace {

using testing::kFamily;
using testing::kMember;
using testing::kOwner;
using testing::message_of;

// month_list ends each run on the given month, oldest first, and crosses year ends: 2024-01 with 3
// months gives 2023-11, 2023-12, 2024-01. Only the given month must lie in 2000..2200, so a run
// ending 2000-01 may start in 1999.
TEST(ReportMonths, RunsEndWithTheGivenMonth) {
  // Turns a run into "YYYY-MM" keys so that whole runs compare as vectors.
  auto keys = [](std::int32_t y, std::uint32_t m, std::uint32_t n) {
    std::vector<std::string> out;
    for (const auto& rm : month_list(y, m, n)) out.push_back(month_key(rm.year, rm.month));
    return out;
  };
  EXPECT_EQ(keys(2024, 1, 3), (std::vector<std::string>{"2023-11", "2023-12", "2024-01"}));
  EXPECT_EQ(keys(2000, 1, 3), (std::vector<std::string>{"1999-11", "1999-12", "2000-01"}));
  // 24 months ending 2024-02 go back 23 months, to 2022-03.
  const auto two_years = keys(2024, 2, 24);
  ASSERT_EQ(two_years.size(), 24u);
  EXPECT_EQ(two_years.front(), "2022-03");
  EXPECT_EQ(two_years.back(), "2024-02");
  EXPECT_EQ(keys(2024, 12, 1), (std::vector<std::string>{"2024-12"}));

  struct Bad {
    std::int32_t year;
    std::uint32_t month, months;
    std::string message;
  };
  // The first case has both a bad month and a bad count, and it expects the month's message, so
  // the month is checked first. 1999 and 2201 lie just outside the year range.
  const Bad bad[] = {{2024, 13, 25, "mês inválido"},
                     {2024, 0, 1, "mês inválido"},
                     {1999, 12, 1, "mês inválido"},
                     {2201, 1, 1, "mês inválido"},
                     {2024, 1, 0, "a quantidade de meses deve ser de 1 a 24"},
                     {2024, 1, 25, "a quantidade de meses deve ser de 1 a 24"}};
  for (const auto& b : bad) {
    // The year and month are streamed so that a failing case names itself.
    EXPECT_EQ(message_of([&] { (void)month_list(b.year, b.month, b.months); }), b.message) << b.year << "-" << b.month;
  }
}

// 2024 is a leap year; 2100 is divisible by 100 but not by 400, so its February has 28 days. April
// has 30 days and December 31.
TEST(ReportMonths, LastDayText) {
  EXPECT_EQ(last_day_text(2024, 2), "2024-02-29");
  EXPECT_EQ(last_day_text(2023, 2), "2023-02-28");
  EXPECT_EQ(last_day_text(2024, 4), "2024-04-30");
  EXPECT_EQ(last_day_text(2024, 12), "2024-12-31");
  EXPECT_EQ(last_day_text(2100, 2), "2100-02-28");
}

// Gives every test one account with a zero balance, opened in 2020, before any entry these tests
// date.
class ReportRows : public testing::LedgerFixture {
 protected:
  std::string acc;
  void SetUp() override {
    LedgerFixture::SetUp();
    acc = account("Banco", 0, "2020-01-01");
  }

  // Resolves the filter on every call, so the period checks run before any row is read.
  std::vector<ReportRow> rows(std::string_view from, std::string_view to, ReportKind kind,
                              std::optional<std::string> member = std::nullopt) {
    return report_transaction_rows(db, resolve_report_period(db, {std::string(from), std::string(to), member}), kind);
  }
};

TEST_F(ReportRows, PeriodChecksInOrder) {
  struct Case {
    ReportFilter filter;
    std::string message;
  };
  // Each case fails at one step. "2024-3-1" lacks zero padding, and 2024-02-30 has the right shape
  // but is not a real day. "31/03/2024" is the wrong format for the end date. The last case has
  // valid dates, so its message can only come from the member lookup.
  const Case cases[] = {
      {{"2024-3-1", "2024-03-31", {}}, "a data inicial é inválida"},
      {{"2024-02-30", "2024-03-31", {}}, "a data inicial é inválida"},
      {{"2024-03-01", "31/03/2024", {}}, "a data final é inválida"},
      {{"2024-05-01", "2024-04-30", {}}, "a data inicial é depois da final"},
      {{"2024-03-01", "2024-03-31", "user-x"}, "responsável não encontrado"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of([&] { (void)resolve_report_period(db, c.filter); }), c.message);

  // Spaces around the dates are trimmed. A one-day period (from == to) is accepted, and a blank
  // member means the whole family.
  const ReportPeriod p = resolve_report_period(db, {" 2024-03-01 ", "2024-03-01", "   "});
  EXPECT_EQ(p.from, "2024-03-01");
  EXPECT_EQ(p.family_id, kFamily);
  EXPECT_FALSE(p.responsible.has_value());
  // A member id with a leading space is trimmed before the membership check, so it matches.
  EXPECT_EQ(resolve_report_period(db, {"2024-03-01", "2024-03-01", " " + std::string(kMember)}).responsible, kMember);
}

// The split entry's parts (6000 on Mercado at position 1, 3000 on Alimentação, 1000 on Mercado)
// add up to its 10000. The card entry has a category but no account. The pending, cancelled, April
// and transfer entries must all be left out.
TEST_F(ReportRows, OneRowPerCategoryPartOfConfirmedEntries) {
  const std::string food = category("Alimentação", "expense");
  const std::string market = category("Mercado", "expense", food);
  const std::string salary = category("Salário", "income");
  const std::string card_id = card("Visa");

  const std::string split = raw_entry("expense", 10000, "2024-03-05", acc);
  db.exec("UPDATE transactions SET responsible_user_id = ?2 WHERE id = ?1", split, kMember);
  db.exec(
      "INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES "
      "('s1', ?1, ?2, 6000, 1), ('s2', ?1, ?3, 3000, 2), ('s3', ?1, ?2, 1000, 3)",
      split, market, food);
  const std::string on_card = raw_entry("expense", 9000, "2024-03-31", std::nullopt, std::nullopt, "confirmed", card_id);
  db.exec("UPDATE transactions SET category_id = ?2 WHERE id = ?1", on_card, food);
  const std::string plain = raw_entry("expense", 500, "2024-03-01", acc);
  raw_entry("expense", 700, "2024-03-02", acc, std::nullopt, "pending");
  raw_entry("expense", 800, "2024-03-02", acc, std::nullopt, "cancelled");
  raw_entry("expense", 900, "2024-04-01", acc);
  raw_entry("transfer", 1000, "2024-03-02", acc, account("Outra", 0, "2020-01-01"));
  const std::string income = raw_entry("income", 50000, "2024-03-10", acc);
  db.exec("UPDATE transactions SET category_id = ?2, responsible_user_id = ?3 WHERE id = ?1", income, salary, kOwner);

  auto expense_rows = rows("2024-03-01", "2024-03-31", ReportKind::Expense);
  // The rows come in no particular order. Their amounts are distinct (9000, 6000, 3000, 1000,
  // 500), so sorting by amount fixes each row's place.
  std::sort(expense_rows.begin(), expense_rows.end(),
            [](const ReportRow& a, const ReportRow& b) { return a.amount > b.amount; });
  // The count is three parts plus the card entry plus the plain entry. The 1000 transfer would
  // make a sixth row, so this check also proves transfers are left out.
  ASSERT_EQ(expense_rows.size(), 5u);
  const ReportRow& card_row = expense_rows[0];
  EXPECT_EQ(card_row.id, on_card);
  ASSERT_TRUE(card_row.card);
  EXPECT_EQ(card_row.card->name, "Visa");
  EXPECT_FALSE(card_row.account.has_value());
  EXPECT_EQ(card_row.category->name, "Alimentação");
  // Alimentação is a main category, so the row has no parent.
  EXPECT_FALSE(card_row.parent.has_value());

  const ReportRow& first = expense_rows[1];  // 6000 on Mercado, position 1
  EXPECT_EQ(first.id, split);
  EXPECT_TRUE(first.first_part);
  EXPECT_EQ(first.category->id, market);
  EXPECT_EQ(first.parent->name, "Alimentação");
  // The name comes from the entry's responsible member, which was set on the entry and not on its
  // parts.
  EXPECT_EQ(first.responsible_name, "Bruno");
  EXPECT_EQ(first.account->name, "Banco");
  // Only position 1 counts as the first part, even though position 3 shares its category.
  EXPECT_FALSE(expense_rows[2].first_part);  // 3000 on Alimentação
  EXPECT_FALSE(expense_rows[3].first_part);  // 1000 on Mercado
  EXPECT_EQ(expense_rows[4].id, plain);
  EXPECT_TRUE(expense_rows[4].first_part);
  // An entry with no parts and no category still gives one row.
  EXPECT_FALSE(expense_rows[4].category.has_value());

  // A member's rows leave out the entries of others and those without a member.
  EXPECT_EQ(rows("2024-03-01", "2024-03-31", ReportKind::Expense, std::string(kMember)).size(), 3u);
  // A one-day period includes that day's income, and the owner filter keeps the owner's entry.
  const auto incomes = rows("2024-03-10", "2024-03-10", ReportKind::Income, std::string(kOwner));
  ASSERT_EQ(incomes.size(), 1u);
  EXPECT_EQ(incomes[0].amount, 50000);
  EXPECT_EQ(incomes[0].responsible_name, "Ana");
}

// Compares the lighter readers with report_transaction_rows on the same data. That data is two
// 5000 parts, four more expenses (one on the leap day 2024-02-29, one uncategorized) and one owner
// income.
TEST_F(ReportRows, LighterReadersGiveTheSameRows) {
  const std::string food = category("Alimentação", "expense");
  const std::string market = category("Mercado", "expense", food);
  const std::string salary = category("Salário", "income");
  // Only Alimentação gets a color, so the key also checks that a color passes through and that a
  // missing one stays "-".
  db.exec("UPDATE categories SET color = '#ff0000' WHERE id = ?1", food);
  const std::string split = raw_entry("expense", 10000, "2024-03-05", acc);
  db.exec("UPDATE transactions SET responsible_user_id = ?2 WHERE id = ?1", split, kMember);
  db.exec(
      "INSERT INTO transaction_splits (id, transaction_id, category_id, amount, position) VALUES "
      "('s1', ?1, ?2, 5000, 1), ('s2', ?1, ?3, 5000, 2)",
      split, market, food);
  // An empty category id leaves that entry uncategorized.
  for (const auto& [amount, date, category_id] : std::vector<std::tuple<int, const char*, std::string>>{
           {5000, "2024-03-05", market}, {5000, "2024-03-06", ""}, {700, "2024-02-29", food}, {5000, "2024-03-05", food}}) {
    const std::string id = raw_entry("expense", amount, date, acc);
    if (!category_id.empty()) db.exec("UPDATE transactions SET category_id = ?2 WHERE id = ?1", id, category_id);
  }
  const std::string income = raw_entry("income", 50000, "2024-03-10", acc);
  db.exec("UPDATE transactions SET category_id = ?2, responsible_user_id = ?3 WHERE id = ?1", income, salary, kOwner);

  // Builds one key from the date, the amount and the id, name and color of the category and its
  // parent, with "-" for an absent one. This lets optional fields and pointer fields be compared
  // alike.
  const auto key = [](std::string_view date, std::int64_t amount, const ReportRef* c, const ReportRef* p) {
    std::string k = std::string(date) + "|" + std::to_string(amount);
    for (const ReportRef* r : {c, p}) k += r ? "|" + r->id + "/" + r->name + "/" + r->color.value_or("-") : "|-";
    return k;
  };
  // The member runs include empty results, since the member has no income; empty lists must match
  // too.
  for (const ReportKind kind : {ReportKind::Expense, ReportKind::Income}) {
    for (const auto& member : std::vector<std::optional<std::string>>{std::nullopt, std::string(kMember)}) {
      const ReportPeriod period = resolve_report_period(db, {"2024-02-01", "2024-03-31", member});
      std::vector<std::string> full, parts, amounts, full_amounts;
      for (const ReportRow& r : report_transaction_rows(db, period, kind)) {
        full.push_back(key(r.date, r.amount, r.category ? &*r.category : nullptr, r.parent ? &*r.parent : nullptr));
        full_amounts.push_back(r.date + "|" + std::to_string(r.amount));
      }
      for_each_category_part(db, period, kind, [&](const CategoryPart& p) {
        parts.push_back(key(p.date, p.amount, p.category, p.parent));
      });
      for_each_report_amount(db, period, kind, [&](std::string_view date, std::int64_t amount) {
        amounts.push_back(std::string(date) + "|" + std::to_string(amount));
      });
      // None of the readers promises an order, so all the lists are sorted before they are
      // compared.
      for (auto* list : {&full, &parts, &amounts, &full_amounts}) std::sort(list->begin(), list->end());
      EXPECT_EQ(parts, full);
      EXPECT_EQ(amounts, full_amounts);

      // The ranked parts name the same rows, and those rows read back in the order asked.
      std::vector<RankedPart> ranked = report_ranked_parts(db, period, kind);
      ASSERT_EQ(ranked.size(), full.size());
      // Reversing the parts checks that report_rows_of follows the order of its argument rather
      // than the order it reads in.
      std::reverse(ranked.begin(), ranked.end());
      const std::vector<ReportRow> back = report_rows_of(db, period, kind, ranked);
      ASSERT_EQ(back.size(), ranked.size());
      for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].id, ranked[i].id);
        EXPECT_EQ(back[i].amount, ranked[i].amount);
        // An empty category_key stands for a row without a category.
        EXPECT_EQ(back[i].category ? back[i].category->id : "", ranked[i].category_key);
        EXPECT_EQ(back[i].first_part, ranked[i].position == 1);
      }
    }
  }

  // The largest expenses: every row ranked by amount, then the latest date, the larger id and
  // the smaller category id (the two 5000 parts of the split entry tie up to their category).
  std::vector<ReportRow> all = report_transaction_rows(db, resolve_report_period(db, {"2024-02-01", "2024-03-31", {}}),
                                                       ReportKind::Expense);
  // The expected ranking puts the 2024-03-06 uncategorized 5000 first, because it has the latest
  // date among the four 5000 rows. The split entry's two parts tie on amount, date and id, so they
  // are ordered by category id.
  std::sort(all.begin(), all.end(), [](const ReportRow& a, const ReportRow& b) {
    const auto category_key = [](const ReportRow& r) { return r.category ? r.category->id : std::string(); };
    if (a.amount != b.amount) return a.amount > b.amount;
    if (a.date != b.date) return a.date > b.date;
    if (a.id != b.id) return a.id > b.id;
    return category_key(a) < category_key(b);
  });
  // Limits run from 0, which gives no rows, to one past the row count, which is capped at the
  // count.
  for (std::size_t limit = 0; limit <= all.size() + 1; ++limit) {
    const auto top = top_expenses(db, {"2024-02-01", "2024-03-31", {}}, limit);
    ASSERT_EQ(top.size(), std::min(limit, all.size()));
    for (std::size_t i = 0; i < top.size(); ++i) {
      EXPECT_EQ(top[i].id, all[i].id) << limit << " " << i;
      EXPECT_EQ(top[i].amount, all[i].amount);
      EXPECT_EQ(top[i].category_id, all[i].category ? std::optional<std::string>(all[i].category->id) : std::nullopt);
      // Every expense here sits on the fixture's single account, so each payment name is that
      // account's name.
      EXPECT_EQ(top[i].payment_name, "Banco");
    }
  }
  const auto top = top_expenses(db, {"2024-02-01", "2024-03-31", {}}, 10);
  // Six rows: the split entry's two parts plus four other expenses. The 700 expense from February
  // is the smallest, so it comes last.
  ASSERT_EQ(top.size(), 6u);
  EXPECT_EQ(top[0].date, "2024-03-06");
  EXPECT_EQ(top[5].amount, 700);
  // The split entry appears once per part.
  const auto split_parts = std::count_if(top.begin(), top.end(), [&](const ExpenseRow& e) { return e.id == split; });
  EXPECT_EQ(split_parts, 2);
  for (const ExpenseRow& e : top) {
    if (e.id == split && e.category_id == market) {
      // A subcategory's name is shown as the parent's name, then the "›" sign, then the child's
      // name.
      EXPECT_EQ(e.category_name, "Alimentação \u203A Mercado");
    }
    if (e.id == split) {
      // Both parts carry the split entry's responsible member.
      EXPECT_EQ(e.responsible_name, "Bruno");
    }
  }
}

}  // namespace
}  // namespace valmora::services::reports
