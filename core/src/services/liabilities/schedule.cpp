/*
 * Builds SAC and Price amortization schedules in whole money units and works out the due dates of
 * their installments. build_rows holds the single repayment loop. Each public builder only
 * supplies a function that gives the due date of row k: months after a fixed first due date, a due
 * day repeated monthly, or no date. remaining_schedule feeds build_liability_schedule with the
 * current balance and the installments still unpaid. The calendar helpers at the end do the month
 * arithmetic and clamp days to the month's length.
 */
#include "core/src/services/liabilities/schedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace valmora::services::liabilities {

// NaN is handled first because every comparison with NaN is false, so it would otherwise reach the
// cast, whose result is undefined.
std::int64_t round_saturating(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // 2^63 is exactly representable; every double below it converts without overflow.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (r >= kTwo63) return std::numeric_limits<std::int64_t>::max();
  // −2^63 is exactly the int64 minimum, so it still passes to the cast.
  if (r < -kTwo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

std::int64_t price_installment(std::int64_t balance, std::int64_t rate_ppm, std::int64_t count) {
  // The rate becomes a fraction: 10000 ppm gives 0.01. For example, 100000 over 3 installments at
  // 0.01 gives 34002.
  const double i = static_cast<double>(rate_ppm) / 1000000.0;
  if (i != 0.0) {
    const double b = static_cast<double>(balance);
    return round_saturating((b * i) / (1.0 - std::pow(1.0 + i, -static_cast<double>(count))));
  }
  // Ceiling division at a zero rate: (100000 + 2) / 3 = 33334. A count of 0 would divide by zero;
  // build_rows returns before this call when count ≤ 0.
  return (balance + count - 1) / count;
}

namespace {

// The rows of a schedule; `due_of(k)` gives the due date of row k (0-based) or nothing.
template <typename DueOf>
std::vector<ScheduleRow> build_rows(Amortization kind, std::int64_t balance, std::int64_t rate_ppm,
                                    std::int64_t count, std::int64_t first_number, DueOf due_of) {
  std::vector<ScheduleRow> rows;
  if (kind == Amortization::None || balance <= 0 || count <= 0) return rows;
  const double i = static_cast<double>(rate_ppm) / 1000000.0;
  const bool price = kind == Amortization::Price;
  // The Price installment is computed once for the whole count, not for the capped row limit.
  const std::int64_t installment = price ? price_installment(balance, rate_ppm, count) : 0;
  // Both operands are positive and below 2^62 here, so the sum cannot overflow.
  const std::int64_t sac_amortization = price ? 0 : (balance + count - 1) / count;
  // The row cap is separate from the count, so the last row of a longer count is never reached.
  // SAC 100000 over 1500 repays 67 a row, and after 1200 rows 19600 is left.
  const std::int64_t limit = std::min(count, kMaxScheduleRows);
  rows.reserve(static_cast<std::size_t>(limit));

  std::int64_t b = balance;
  // The loop can end before the count once the balance is used up.
  for (std::int64_t k = 0; b > 0 && k < limit; ++k) {
    // Interest is charged on the balance left before this row, rounded to a whole unit.
    const std::int64_t interest = round_saturating(static_cast<double>(b) * i);
    const bool last = k == count - 1;
    std::int64_t m = price ? installment - interest : sac_amortization;
    // In a Price schedule, m ≤ 0 means the installment does not cover the interest. A row that is
    // not the last stops the schedule (100 at 100000 ppm over 1200 gives no rows), while the last
    // row repays the whole balance.
    if (m <= 0) {
      if (!last) break;
      m = b;
    } else if (last || m > b) {
      m = b;
    }
    ScheduleRow row;
    row.number = first_number + k;
    // Each row's date comes from the caller's function for index k; an absent date leaves due_date
    // empty.
    if (const std::optional<dates::Date> due = due_of(k)) row.due_date = due->to_string();
    row.payment = interest + m;
    row.interest = interest;
    row.amortization = m;
    row.balance_after = b - m;
    rows.push_back(std::move(row));
    b -= m;
  }
  return rows;
}

}  // namespace

std::vector<ScheduleRow> build_amortization_schedule(Amortization kind, std::int64_t balance, std::int64_t rate_ppm,
                                                     std::int64_t count, std::int64_t first_number,
                                                     std::optional<dates::Date> first_due) {
  // Row k falls k months after first_due, its day clamped by add_due_months. With no first_due, no
  // row gets a date.
  return build_rows(kind, balance, rate_ppm, count, first_number, [&](std::int64_t k) -> std::optional<dates::Date> {
    if (!first_due) return std::nullopt;
    return add_due_months(*first_due, k);
  });
}

std::vector<ScheduleRow> build_liability_schedule(const Liability& l, std::int64_t balance, std::int64_t count,
                                                  dates::Date today) {
  // Without a rate, interest is 0 and a Price installment becomes the ceiling division.
  const std::int64_t rate = l.interest_rate_monthly_ppm.value_or(0);
  const std::int64_t first_number = l.paid_installments + 1;
  // A first due date that does not parse falls through to the due-day path.
  const auto first = l.first_due_date ? dates::Date::parse(*l.first_due_date) : std::nullopt;
  if (first) {
    // Installment n falls due n − 1 months after the first one, whatever has been paid.
    return build_rows(l.amortization, balance, rate, count, first_number, [&](std::int64_t k) {
      // The offset counts the installments already paid. With a first due date of 2025-01-31 and
      // one installment paid, the rows fall on 02-28, 03-31 and 04-30.
      return add_due_months(*first, l.paid_installments + k);
    });
  }
  if (l.due_day) {
    // From the next occurrence of the due day on, every month on that day (limited to the month's end).
    const auto day = static_cast<std::uint32_t>(*l.due_day);
    const dates::Date start = next_due_on_day(day, today);
    // Stepping from day 1 and clamping each month separately keeps day 31 after February (02-28,
    // then 03-31). Stepping from the clamped 28th would instead carry 28 forward.
    const dates::Date month_start{start.year, start.month, 1};
    return build_rows(l.amortization, balance, rate, count, first_number,
                      [&](std::int64_t k) -> std::optional<dates::Date> {
                        const auto month = add_due_months(month_start, k);
                        if (!month) return std::nullopt;
                        return clamp_due_day(month->year, static_cast<std::uint32_t>(month->month), day);
                      });
  }
  return build_rows(l.amortization, balance, rate, count, first_number,
                    [](std::int64_t) -> std::optional<dates::Date> { return std::nullopt; });
}

std::optional<dates::Date> next_installment_due(const Liability& l, dates::Date today) {
  if (l.first_due_date) {
    if (const auto first = dates::Date::parse(*l.first_due_date)) return add_due_months(*first, l.paid_installments);
  }
  if (l.due_day) return next_due_on_day(static_cast<std::uint32_t>(*l.due_day), today);
  return std::nullopt;
}

std::vector<ScheduleRow> remaining_schedule(const Liability& l, dates::Date today) {
  // When paid has reached the total, the count is 0 or less and build_rows returns no rows.
  if (!l.total_installments || !l.interest_rate_monthly_ppm) return {};
  return build_liability_schedule(l, l.current_balance, *l.total_installments - l.paid_installments, today);
}

dates::Date next_due_on_day(std::uint32_t due_day, dates::Date today) {
  const dates::Date same = clamp_due_day(today.year, static_cast<std::uint32_t>(today.month), due_day);
  // The `!(same < today)` test keeps today itself: day 30 on 2025-04-30 gives 2025-04-30.
  // Otherwise the date moves to the next month, and December wraps to January of the next year.
  if (!(same < today)) return same;
  if (today.month == 12) return clamp_due_day(today.year + 1, 1, due_day);
  return clamp_due_day(today.year, static_cast<std::uint32_t>(today.month + 1), due_day);
}

std::optional<dates::Date> add_due_months(dates::Date date, std::int64_t months) {
  // Bounding the month count keeps the index arithmetic below far from int64 overflow.
  if (months < 0 || months >= (std::int64_t{1} << 31)) return std::nullopt;
  if (months == 0) return date;
  // Months are counted from year 0: 2025-11 plus 3 gives index 2025·12 + 10 + 3 = 24313, which is
  // year 2026 and month 24313 % 12 + 1 = 2. The day becomes min(30, 28) = 28.
  const std::int64_t index = static_cast<std::int64_t>(date.year) * 12 + (date.month - 1) + months;
  const std::int64_t year = index / 12;
  const int month = static_cast<int>(index % 12) + 1;
  // Only the year is bounded here; any other date from_ymd refuses also comes back absent.
  if (year > dates::kMaxDate.year) return std::nullopt;
  const int y = static_cast<int>(year);
  return dates::Date::from_ymd(y, month, std::min(date.day, dates::days_in_month(y, month)));
}

dates::Date clamp_due_day(std::int32_t year, std::uint32_t month, std::uint32_t day) {
  const int m = static_cast<int>(month);
  const int last = dates::days_in_month(year, m);
  // Day 0 becomes 1 and a day past the month's end becomes its last day: February 2025 with day 31
  // gives the 28th.
  const int d = day == 0 ? 1 : (day > static_cast<std::uint32_t>(last) ? last : static_cast<int>(day));
  // When from_ymd refuses, the fields are returned as given, so the function always yields a date.
  if (const auto date = dates::Date::from_ymd(year, m, d)) return *date;
  return dates::Date{year, m, d};
}

}  // namespace valmora::services::liabilities
