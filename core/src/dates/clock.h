#pragma once
// The computer's clock: today's local date, and the UTC stamp of rows and files. Tests fix the
// clock from outside (faketime); nothing here can be overridden from inside the program.
#include <string>
#include <string_view>

#include "core/src/dates/dates.h"

namespace valmora::dates {

// Today's date on the computer's local clock (localtime_r). Cannot fail.
[[nodiscard]] Date local_today();
// The same date as "%Y-%m-%d".
[[nodiscard]] std::string local_today_text();
// Reads a today text with parse_date_field and the label "a data de hoje": throws
// AppError{InvalidInput} "a data de hoje é inválida" for a text that is not a date of 1900..2200.
[[nodiscard]] Date parse_today(std::string_view text);

// The current moment in UTC as "%Y-%m-%dT%H:%M:%fZ" (SQLite's form, milliseconds:
// "2025-03-07T14:30:05.123Z"), the same text as the schema's row stamps.
[[nodiscard]] std::string utc_now_stamp();

}  // namespace valmora::dates
