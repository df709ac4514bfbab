#pragma once
// One month of the family's money as a calendar: the ledger's entries (card purchases left out,
// their invoices stand for them), the card invoices due in the month that are still to pay, at
// what will be paid on each (a credit larger than an earlier unpaid invoice lowers the next ones,
// as the forecast counts it), the recurring occurrences that are not entries yet and the installments of the debts still to pay.
// Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::calendar {

enum class CalendarItemKind { Income, Expense, Transfer, Invoice, Investment, Debt };
// done: a confirmed entry; planned: a pending entry, unpaid invoice or debt installment of today
// or later, or the due day of a debt without schedule; overdue: a pending entry, unpaid invoice
// or unpaid scheduled installment before today; projected: a recurring occurrence that is not an
// entry yet.
enum class CalendarItemState { Done, Planned, Overdue, Projected };

struct CalendarItem {
  CalendarItemKind kind = CalendarItemKind::Expense;
  CalendarItemState state = CalendarItemState::Done;
  std::string label;
  std::optional<std::string> detail;
  // Money in positive, out negative; none for the due day of a debt without schedule.
  std::optional<std::int64_t> amount;
};

struct CalendarDay {
  std::string date;  // "%Y-%m-%d"
  std::vector<CalendarItem> items;
  std::int64_t net = 0;  // an item without amount counts as zero
};

struct MonthCalendar {
  std::string month;  // the argument as received
  std::vector<CalendarDay> days;  // only days with items, ascending
  std::int64_t total_in = 0;   // the positive item amounts
  std::int64_t total_out = 0;  // the absolute values of the others (transfers add 0)
};

// The calendar of `month` ("%Y-%m") for the current family, with `today` the local date text.
// Within a day: entries (by date, creation, id), then invoices, then recurring occurrences, then
// debts. Throws AppError{InvalidInput} "mês inválido" for a month that does not form a date with
// "-01" or whose next month leaves the calendar, "a data de hoje é inválida" for an unreadable
// today, "data inválida" for a stored date that does not read, "soma monetária excedeu o limite"
// on overflow; NotFound "a família ainda não foi criada"; the errors of the pending recurring
// occurrences and of the database pass through.
[[nodiscard]] MonthCalendar month_calendar(db::Db& db, std::string_view month, std::string_view today);

}  // namespace valmora::services::calendar
