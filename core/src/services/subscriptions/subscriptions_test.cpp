// Detection of subscriptions among the family's charges, and the ignored keys.
#include "core/src/services/subscriptions/subscriptions.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/src/dates/dates.h"
#include "core/src/services/accounts/ledger_test_fixture.h"

namespace valmora::services::subscriptions {
namespace {

using testing::kFamily;
using testing::message_of;

// The fixture's wallet is the default source of the test charges.
class Subscriptions : public testing::LedgerFixture {
 protected:
  // The wallet opens in 2000, before every charge date used here.
  void SetUp() override {
    LedgerFixture::SetUp();
    wallet = account("Carteira", 0, "2000-01-01");
  }

  // A charge with a card gets no account, and one without a card goes to the wallet.
  std::string charge(std::string_view description, std::int64_t amount, std::string_view date,
                     std::string_view status = "confirmed", std::string_view type = "expense",
                     std::optional<std::string> card_id = std::nullopt) {
    return raw_entry(type, amount, date, card_id ? std::nullopt : std::optional<std::string>(wallet), std::nullopt,
                     status, card_id, description);
  }

  // The same charge on the 10th of each month given as "YYYY-MM".
  void monthly(std::string_view description, std::int64_t amount, std::initializer_list<std::string_view> months) {
    // Every month gets the same day, the 10th, so runs differ only by month.
    for (const auto m : months) charge(description, amount, std::string(m) + "-10");
  }

  // Returns the keys in the overview's order, which is largest last charge first, then by key.
  std::vector<std::string> detected_keys(std::string_view today) {
    std::vector<std::string> keys;
    for (const auto& d : detect_subscriptions(db, today).detected) keys.push_back(d.key);
    return keys;
  }

  std::string wallet;
};

// (1050 - 1000) × 10000 ÷ 1000 = 500. (2 - 3) × 10000 ÷ 3 = -3333.3, which truncates toward zero
// to -3333. A rise from 1 to the maximum saturates at the maximum.
TEST(ChangeBp, TruncatesTowardZeroAndSaturates) {
  EXPECT_EQ(change_bp(std::nullopt, 100), std::nullopt);
  EXPECT_EQ(change_bp(0, 100), std::nullopt);
  EXPECT_EQ(change_bp(1000, 1050), 500);
  EXPECT_EQ(change_bp(1000, 1051), 510);
  EXPECT_EQ(change_bp(3, 2), -3333);
  EXPECT_EQ(change_bp(1, std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max());
}

// Streaming Plus has only two confirmed months (the third is pending). Academia's third is
// cancelled, and Salario is income. Loja parcelada has three installments each month. That leaves
// only Nuvem 123, a card purchase in one installment, as a three-month run.
TEST_F(Subscriptions, OnlyConfirmedSingleChargeExpensesNotFromRulesAreCandidates) {
  const std::string card_id = card("Visa");
  monthly("Streaming Plus", 3990, {"2025-04", "2025-05"});
  charge("Streaming Plus", 3990, "2025-06-10", "pending");
  monthly("Academia", 9000, {"2025-04", "2025-05"});
  charge("Academia", 9000, "2025-06-10", "cancelled");
  for (const auto m : {"2025-04", "2025-05", "2025-06"}) {
    charge("Salario", 500000, std::string(m) + "-05", "confirmed", "income");
    // A purchase in three installments repeats its description but is no subscription.
    const std::string id = charge("Loja parcelada", 20000, std::string(m) + "-03", "confirmed", "expense", card_id);
    db.exec(
        "INSERT INTO installments (id, transaction_id, installment_number, total_installments, amount, due_date) "
        "VALUES (?1, ?2, 1, 3, 6667, ?3)",
        ids::new_uuid_v7(), id, std::string(m) + "-15");
  }
  // The same charges on the card in one installment do count, named after the card.
  for (const auto m : {"2025-04", "2025-05", "2025-06"}) {
    const std::string id = charge("Nuvem 123", 1500, std::string(m) + "-20", "confirmed", "expense", card_id);
    db.exec(
        "INSERT INTO installments (id, transaction_id, installment_number, total_installments, amount, due_date) "
        "VALUES (?1, ?2, 1, 1, 1500, ?3)",
        ids::new_uuid_v7(), id, std::string(m) + "-25");
  }
  // The charges run from April to June, so today in July is the month after the run.
  const auto overview = detect_subscriptions(db, "2025-07-01");
  ASSERT_EQ(overview.detected.size(), 1u);
  const auto& d = overview.detected[0];
  EXPECT_EQ(d.key, "nuvem");
  EXPECT_EQ(d.description, "Nuvem 123");
  EXPECT_EQ(d.credit_card_id, card_id);
  EXPECT_EQ(d.account_id, std::nullopt);
  EXPECT_EQ(d.source_name, "Visa");
  EXPECT_EQ(d.last_date, "2025-06-20");
  EXPECT_EQ(d.months, 3u);
}

TEST_F(Subscriptions, TheLatestChargeOfAMonthCountsAndRunsCrossTheYear) {
  // Two charges in December: only the later (12000) counts, 20% above the median 10000, so the
  // key is dropped.
  monthly("Clube do vinho", 10000, {"2024-11", "2025-01"});
  charge("Clube do vinho", 10000, "2024-12-02");
  charge("Clube do vinho", 12000, "2024-12-20");
  // Reversed: the later charge of the month is the usual one.
  monthly("Jornal", 5000, {"2024-11", "2025-01"});
  charge("Jornal", 9000, "2024-12-02");
  charge("Jornal", 5000, "2024-12-20");
  const auto overview = detect_subscriptions(db, "2025-01-31");
  ASSERT_EQ(overview.detected.size(), 1u);
  EXPECT_EQ(overview.detected[0].key, "jornal");
  EXPECT_EQ(overview.detected[0].months, 3u);
  EXPECT_EQ(overview.detected[0].previous_amount, 5000);
}

// Two charges on the same day: Revista's larger 2100 wins. Podcast's amounts are equal, so the one
// written last, PODCAST, wins.
TEST_F(Subscriptions, OfChargesOnTheLastDayTheGreaterThenTheLastWrittenIsTheLatest) {
  monthly("Revista", 2000, {"2025-01", "2025-02"});
  charge("Revista", 2100, "2025-03-10");
  charge("REVISTA", 2000, "2025-03-10");
  monthly("Podcast", 1000, {"2025-01", "2025-02"});
  charge("Podcast", 1000, "2025-03-10");
  charge("PODCAST", 1000, "2025-03-10");
  const auto overview = detect_subscriptions(db, "2025-03-31");
  ASSERT_EQ(overview.detected.size(), 2u);
  EXPECT_EQ(overview.detected[0].description, "Revista");
  EXPECT_EQ(overview.detected[0].last_amount, 2100);
  EXPECT_EQ(overview.detected[1].description, "PODCAST");
  EXPECT_EQ(overview.detected[1].last_amount, 1000);
}

TEST_F(Subscriptions, TheWindowRuns370DaysUpToToday) {
  // Charges on the 4th of June 2024 to July 2025. 370 days before 2025-07-10 is 2024-07-05, so
  // the run counts August 2024 to July 2025.
  for (int i = 0; i < 14; ++i) {
    const dates::Date d = dates::YearMonth{2024, 6}.plus_months(i).first_day();
    charge("Revista", 2000, dates::Date{d.year, d.month, 4}.to_string());
  }
  // Only August 2024 to July 2025 lie in the window, which gives a run of 12 months.
  const auto overview = detect_subscriptions(db, "2025-07-10");
  ASSERT_EQ(overview.detected.size(), 1u);
  EXPECT_EQ(overview.detected[0].months, 12u);
  // The window ends today: a charge dated tomorrow is not read yet.
  monthly("Podcast", 1000, {"2025-05", "2025-06"});
  charge("Podcast", 1000, "2025-07-11");
  EXPECT_EQ(detected_keys("2025-07-10"), std::vector<std::string>{"revista"});
  // Moving today to the 11th brings the July Podcast charge in, completing May to July.
  EXPECT_EQ(detected_keys("2025-07-11"), (std::vector<std::string>{"revista", "podcast"}));
}

// Gama at 5000 comes first. Alfa and Beta are tied at 2000 and follow in key order. The monthly
// total is 150000 + 5000 + 2000 + 2000 = 159000, and the yearly total is 159000 × 12 = 1908000.
TEST_F(Subscriptions, OrdersByLastAmountThenKeyAndSumsTheTotals) {
  monthly("Beta", 2000, {"2025-04", "2025-05", "2025-06"});
  monthly("Alfa", 2000, {"2025-04", "2025-05", "2025-06"});
  monthly("Gama", 5000, {"2025-04", "2025-05", "2025-06"});
  db.exec(
      "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, interval_count, "
      "start_date, account_id) VALUES ('r1', ?1, 'expense', 'Aluguel', 150000, 'monthly', 1, '2025-01-01', ?2)",
      kFamily, wallet);
  const auto overview = detect_subscriptions(db, "2025-07-01");
  std::vector<std::string> keys;
  for (const auto& d : overview.detected) keys.push_back(d.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"gama", "alfa", "beta"}));
  ASSERT_EQ(overview.known.size(), 1u);
  EXPECT_EQ(overview.known[0].source_name, "Carteira");
  EXPECT_EQ(overview.monthly_total, 150000 + 5000 + 2000 + 2000);
  EXPECT_EQ(overview.yearly_total, 159000 * 12);
}

// big is half of the int64 maximum, rounded down. big × 12 saturates in the yearly total, while
// big + (big + 2) is one past the maximum, so the monthly total throws.
TEST_F(Subscriptions, YearlyTotalSaturatesAndMonthlyTotalRefusesOverflow) {
  const auto big = std::numeric_limits<std::int64_t>::max() / 2;
  db.exec(
      "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, "
      "account_id) VALUES ('r1', ?1, 'expense', 'Grande', ?2, 'monthly', '2025-01-01', ?3)",
      kFamily, big, wallet);
  EXPECT_EQ(detect_subscriptions(db, "2025-07-01").yearly_total, std::numeric_limits<std::int64_t>::max());
  db.exec(
      "INSERT INTO recurring_transactions (id, family_id, type, description, amount, frequency, start_date, "
      "account_id) VALUES ('r2', ?1, 'expense', 'Maior', ?2, 'monthly', '2025-01-01', ?3)",
      kFamily, big + 2, wallet);
  EXPECT_EQ(message_of([&] { (void)detect_subscriptions(db, "2025-07-01"); }), "soma monetária excedeu o limite");
}

TEST_F(Subscriptions, UnreadableIgnoredListsReadEmptyAndAreReplacedOnTheNextIgnore) {
  // None of these is a JSON array of texts (empty, not JSON, an object, a mixed array, a bare
  // text), so each reads as the empty list.
  for (const std::string_view stored : {"", "nao e json", "{\"a\":1}", "[\"a\",1]", "\"a\""}) {
    db.exec("INSERT INTO settings (key, value) VALUES ('subscriptions_ignored', ?1) "
            "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
            stored);
    EXPECT_TRUE(load_ignored_subscriptions(db).empty()) << stored;
  }
  (void)ignore_subscription(db, "  clube  ", "2025-07-01");
  (void)ignore_subscription(db, "\u00a0", "2025-07-01");
  (void)ignore_subscription(db, "revista", "2025-07-01");
  // The first ignore replaces the unreadable list with "clube", trimmed. The non-breaking space
  // trims to empty and is not added, and "revista" is appended in order.
  EXPECT_EQ(db.query_one("SELECT value FROM settings WHERE key = 'subscriptions_ignored'",
                         [](const db::Row& r) { return r.text(0); }),
            R"(["clube","revista"])");
}

// 2025-02-30 is refused as today's date, and a fresh database with no family gives the no-family
// error.
TEST_F(Subscriptions, RefusesABadTodayBeforeReadingAndWithoutAFamily) {
  EXPECT_EQ(message_of([&] { (void)detect_subscriptions(db, "2025-02-30"); }), "a data de hoje é inválida");
  db::TempDb empty = db::make_temp_db();
  EXPECT_EQ(message_of([&] { (void)detect_subscriptions(empty.db, "2025-07-01"); }),
            "a família ainda não foi criada");
}

}  // namespace
}  // namespace valmora::services::subscriptions
