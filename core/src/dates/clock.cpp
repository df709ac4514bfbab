/*
 * Reads the computer's clock in two ways. The local date comes from localtime_r, with tm's year
 * and month offsets undone, and falls back to the UTC day count if that call fails. The UTC stamp
 * is taken to the millisecond and formatted like SQLite's stamps. parse_today passes its text to
 * parse_date_field_value with a fixed label, so its errors name today's date.
 */
#include "core/src/dates/clock.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace valmora::dates {

Date local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    // No local time zone to be had: the UTC date is the closest answer, and this cannot fail.
    return Date::from_days(static_cast<std::int64_t>(now) / 86400);
  }
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string local_today_text() { return local_today().to_string(); }

Date parse_today(std::string_view text) { return parse_date_field_value(text, "a data de hoje"); }

std::string utc_now_stamp() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto ms = now.time_since_epoch().count();
  std::int64_t secs = ms / 1000;
  std::int64_t millis = ms % 1000;
  // The % truncates toward zero, so a moment before 1970 gives a negative remainder. For example,
  // -1500 ms gives secs -1 and millis -500, which becomes secs -2 and millis 500, i.e.
  // 1969-12-31T23:59:58.500Z.
  if (millis < 0) {
    millis += 1000;
    secs -= 1;
  }
  const auto t = static_cast<std::time_t>(secs);
  std::tm utc{};
  gmtime_r(&t, &utc);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
}

}  // namespace valmora::dates
