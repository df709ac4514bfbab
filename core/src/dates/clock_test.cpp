/*
 * Checks that the UTC stamp has the millisecond form, that the local date agrees with its own text
 * and with parse_today, and that it lies within a day of the UTC date. Also checks that
 * parse_today trims blanks and rejects bad texts with the InvalidInput kind and the "a data de
 * hoje" message.
 */
#include "core/src/dates/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "core/src/error/app_error.h"

namespace valmora::dates {
namespace {

TEST(Clock, TodayIsALocalDateNearUtc) {
  const std::string stamp = utc_now_stamp();
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)"))) << stamp;
  const auto utc_date = Date::parse(std::string_view(stamp).substr(0, 10));
  ASSERT_TRUE(utc_date.has_value());
  const Date today = local_today();
  // A local time zone's offset moves the calendar date at most one day from the UTC date, so a
  // difference of 0 or ±1 passes at any hour.
  EXPECT_LE(std::abs(days_between(*utc_date, today)), 1);
  EXPECT_EQ(local_today_text(), today.to_string());
  EXPECT_EQ(parse_today(local_today_text()), today);
}

TEST(Clock, ParseTodayUsesItsLabel) {
  EXPECT_EQ(parse_today(" 2025-03-07 "), (Date{2025, 3, 7}));
  // Covers an empty text, the wrong layout, a day February lacks (which from_ymd refuses), and a
  // valid date below the field's 1900 floor.
  for (std::string_view bad : {"", "07/03/2025", "2025-02-30", "1899-12-31"}) {
    try {
      (void)parse_today(bad);
      // Reached only when parse_today returned instead of throwing.
      ADD_FAILURE() << "accepted " << bad;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(e.message(), "a data de hoje é inválida");
    }
  }
}

}  // namespace
}  // namespace valmora::dates
