/*
 * Checks how month_calendar fails: the order in which the month, today and the family are checked,
 * a stored date that does not read, and money sums that leave the 64-bit range.
 */
#include "core/src/services/calendar/calendar.h"

#include <gtest/gtest.h>

#include "core/src/services/cards/card_test_fixture.h"

namespace valmora::services::calendar {
namespace {

using testing::kFamily;
using testing::message_of;

class MonthCalendarTest : public testing::CardFixture {};

// "2025-13-01" does not parse, so "mês inválido" comes out even though "hoje" is no date either; a
// readable month with an unreadable today fails before the family is looked up.
TEST_F(MonthCalendarTest, MonthIsCheckedBeforeTodayAndTodayBeforeTheFamily) {
  EXPECT_EQ(message_of([&] { (void)month_calendar(db, "2025-13", "hoje"); }), "mês inválido");
  EXPECT_EQ(message_of([&] { (void)month_calendar(db, "2025-03", "15/03/2025"); }), "a data de hoje é inválida");
  db.exec("DELETE FROM family_members");
  db.exec("DELETE FROM families");
  EXPECT_EQ(message_of([&] { (void)month_calendar(db, "2025-03", "2025-03-15"); }), "a família ainda não foi criada");
}

TEST_F(MonthCalendarTest, UnreadableStoredDatesAndOverflowingTotalsFail) {
  const std::string bank = account("Banco");
  const std::string card_id = make_card("Roxo", 5, 12);
  // This invoice's due date does not read, so the whole calendar call fails with "data inválida"
  // instead of leaving the invoice out.
  const std::string bad = invoice(card_id, "2025-03", "2025-03-05", "2025-03-1x");
  installment(purchase(card_id, 100, "2025-02-10"), bad, 1, 1, 100, "2025-03-12");
  EXPECT_EQ(message_of([&] { (void)month_calendar(db, "2025-03", "2025-03-15"); }), "data inválida");
  // A readable due date lets the later calls reach the sums; the purchase's 100 stays due on
  // 2025-03-12.
  db.exec("UPDATE invoices SET due_date = '2025-03-12'");

  // Two expenses of 9e18 push total_out to 1.8e19, past the int64 limit of about 9.22e18.
  raw_entry("expense", 9000000000000000000, "2025-03-02", bank);
  raw_entry("expense", 9000000000000000000, "2025-03-03", bank);
  EXPECT_EQ(message_of([&] { (void)month_calendar(db, "2025-03", "2025-03-15"); }), "soma monetária excedeu o limite");
  // Card purchases are kept, so the 100 invoice still shows.
  db.exec("DELETE FROM transactions WHERE credit_card_id IS NULL");

  // Near the limit the sums still hold; one more entry leaves the range.
  raw_entry("income", 9000000000000000000, "2025-03-02", bank);
  raw_entry("expense", 1, "2025-03-02", bank);
  const MonthCalendar ok = month_calendar(db, "2025-03", "2025-03-15");
  // Both entries fall on 2025-03-02, so that day's net is 9e18 minus 1; the invoice day comes
  // second.
  EXPECT_EQ(ok.days[0].net, 9000000000000000000 - 1);
  EXPECT_EQ(ok.days[1].items[0].amount, -100);
  // total_in would reach 1.8e19.
  raw_entry("income", 9000000000000000000, "2025-03-02", bank);
  EXPECT_EQ(message_of([&] { (void)month_calendar(db, "2025-03", "2025-03-15"); }), "soma monetária excedeu o limite");
}

}  // namespace
}  // namespace valmora::services::calendar
