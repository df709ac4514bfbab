#pragma once
// Amortization schedules of SAC and Price debts and the calendar arithmetic of their due dates.
// Pure functions: nothing is read or stored, nothing fails. Missing inputs give an empty
// schedule or an absent date.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/services/liabilities/types.h"

namespace valmora::services::liabilities {

// Most rows a schedule holds (the installment count of a debt is itself limited to 1..1200).
inline constexpr std::int64_t kMaxScheduleRows = 1200;

// `value` rounded to the nearest whole number, halves away from zero, as a signed 64-bit
// integer: values beyond the range saturate at its ends, a value that is not a number is 0.
[[nodiscard]] std::int64_t round_saturating(double value);

// The constant installment of a Price schedule: B × i ÷ (1 − (1 + i)^−n) in double precision
// (i the rate in ppm ÷ 10^6), rounded by round_saturating; at a zero rate ceil(B ÷ n). n > 0.
[[nodiscard]] std::int64_t price_installment(std::int64_t balance, std::int64_t rate_ppm, std::int64_t count);

// The installments that repay `balance` at `rate_ppm` a month over `count` installments,
// numbered from `first_number`, installment k due `first_due` + k months. Empty for kind None,
// a balance or a count of 0 or less. The last installment of the count repays whatever is left;
// a Price schedule whose installment does not cover the interest stops before that row (unless
// it is the last); at most kMaxScheduleRows rows.
[[nodiscard]] std::vector<ScheduleRow> build_amortization_schedule(Amortization kind, std::int64_t balance,
                                                                   std::int64_t rate_ppm, std::int64_t count,
                                                                   std::int64_t first_number,
                                                                   std::optional<dates::Date> first_due);

// `balance` repaid at the rate of `l` over `count` installments numbered from paidInstallments + 1,
// each due on the contract's own date: installment n on the first due date plus n − 1 months
// (day limited to the month's end), so the dates never move as installments are paid; without a
// first due date, every month on the due day from its next occurrence after `today`; else none.
[[nodiscard]] std::vector<ScheduleRow> build_liability_schedule(const Liability& l, std::int64_t balance,
                                                                std::int64_t count, dates::Date today);

// The installments of `l` not yet paid: its balance over totalInstallments − paidInstallments,
// as build_liability_schedule lays them out. Empty without a total or a rate.
[[nodiscard]] std::vector<ScheduleRow> remaining_schedule(const Liability& l, dates::Date today);

// The due date of installment paidInstallments + 1: the first due date moved paidInstallments
// months on (whatever today is, so it may be past), else the next occurrence of the due day,
// else nothing. A first due date that does not read as a date counts as absent.
[[nodiscard]] std::optional<dates::Date> next_installment_due(const Liability& l, dates::Date today);

// The first date on or after `today` on day `due_day` of the month, limited to the month's end.
[[nodiscard]] dates::Date next_due_on_day(std::uint32_t due_day, dates::Date today);

// `date` moved `months` calendar months on, its day limited to the target month's last day.
// Absent for a negative count, a count of 2^31 or more, or a result outside the calendar.
[[nodiscard]] std::optional<dates::Date> add_due_months(dates::Date date, std::int64_t months);

// The date of `year`-`month` on `day`, the day limited to 1..the month's last day.
[[nodiscard]] dates::Date clamp_due_day(std::int32_t year, std::uint32_t month, std::uint32_t day);

}  // namespace valmora::services::liabilities
