// The month calendar. Today is the computer's local date, read once per command.
#include <span>
#include <string>

#include "core/src/dates/clock.h"
#include "core/src/services/calendar/calendar.h"
#include "src/commands/command.h"
#include "src/commands/tables.h"

namespace valmora::commands {

namespace cal = services::calendar;

// Turns the month calendar service into the get_calendar command. The EnumText specializations
// give the words used for item kinds and states. The Describe specializations give the JSON key of
// each record field, and CalendarArgs does the same for the single month argument. Each call reads
// today's local date and passes it with the month to the service, so whether an item is done,
// planned, overdue or projected follows the clock at call time.
template <>
struct EnumText<cal::CalendarItemKind> {
  using E = cal::CalendarItemKind;
  static constexpr EnumName<E> kNames[] = {{E::Income, "income"},   {E::Expense, "expense"},
                                           {E::Transfer, "transfer"}, {E::Invoice, "invoice"},
                                           {E::Investment, "investment"}, {E::Debt, "debt"}};
};

template <>
struct EnumText<cal::CalendarItemState> {
  using E = cal::CalendarItemState;
  static constexpr EnumName<E> kNames[] = {
      {E::Done, "done"}, {E::Planned, "planned"}, {E::Overdue, "overdue"}, {E::Projected, "projected"}};
};

template <>
struct Describe<cal::CalendarItem> {
  using T = cal::CalendarItem;
  static constexpr auto describe() {
    // These names are the keys of each item in the reply. The tests show detail and amount coming
    // back null for plain debt items.
    return record("CalendarItem", field("kind", &T::kind), field("state", &T::state), field("label", &T::label),
                  field("detail", &T::detail), field("amount", &T::amount));
  }
};

template <>
struct Describe<cal::CalendarDay> {
  using T = cal::CalendarDay;
  static constexpr auto describe() {
    return record("CalendarDay", field("date", &T::date), field("items", &T::items), field("net", &T::net));
  }
};

template <>
struct Describe<cal::MonthCalendar> {
  using T = cal::MonthCalendar;
  static constexpr auto describe() {
    // The snake_case members are published under camelCase keys, so total_in becomes totalIn.
    return record("MonthCalendar", field("month", &T::month), field("days", &T::days),
                  field("totalIn", &T::total_in), field("totalOut", &T::total_out));
  }
};

namespace {

struct CalendarArgs {
  std::string month;
  // month is the only argument. The tests show that a call without it is refused with
  // INVALID_INPUT.
  static constexpr auto describe() { return record("Args", field("month", &CalendarArgs::month)); }
};

cal::MonthCalendar get_calendar(Ctx& ctx, CalendarArgs args) {
  // Today is read again on every call and never kept, so two calls on either side of midnight can
  // classify the same item differently.
  return cal::month_calendar(ctx.db, args.month, dates::local_today_text());
}

constexpr Command kCalendarCommands[] = {
    command<get_calendar>("get_calendar"),
};

}  // namespace

// The span views a static table, so it stays valid for the whole program.
std::span<const Command> calendar_commands() { return kCalendarCommands; }

}  // namespace valmora::commands
