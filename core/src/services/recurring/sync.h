#pragma once
// Turning the rules' due occurrences into entries, and the occurrences not yet turned. An
// occurrence is realised by any entry of its rule, whatever the entry's status, whose
// COALESCE(recurring_date, date) is the occurrence's rule date.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/db/db.h"
#include "core/src/services/recurring/schedule.h"

namespace valmora::services::recurring {

enum class RecurringType;
struct RecurringRule;

// One occurrence that the sync could not turn into an entry, and why.
struct RecurringSkip {
  std::string recurring_id;
  std::string description;
  std::string date;
  std::string reason;
};

struct RecurringSyncResult {
  std::int64_t generated_pending = 0;
  std::int64_t generated_purchases = 0;
  std::vector<RecurringSkip> skipped;
};

// An occurrence of a rule that has no entry yet, for the calendar and the forecast.
struct PendingOccurrence {
  std::string description;
  std::optional<std::string> account_id;
  std::optional<std::string> credit_card_id;
  std::optional<std::string> destination_account_id;
  std::int64_t amount = 0;
  Date date;
  RecurringType type;
};

// What already bounds the generation of a stored rule: the rule dates that its entries realise
// (whatever their status) and the day of its last resumption.
struct GenerationState {
  std::set<std::string> realised;
  std::optional<Date> resumed;
};
[[nodiscard]] GenerationState generation_state(db::Db& db, std::string_view rule_id);

// The rule's occurrences up to `up_to` without an entry, from the later of its stored start and
// its last resumption, in the schedule's order.
[[nodiscard]] std::vector<Occurrence> missing_occurrences(db::Db& db, const RecurringRule& rule, Date up_to,
                                                          const HolidaySet& holidays);

// Generates, in one database transaction, the active rules' missing occurrences: pending entries
// up to 30 days after `today` for rules with an account, confirmed one-installment card
// purchases up to `today` for card rules. A refusal of the ledger or of the card is a skip; any
// other failure rolls the whole sync back. `today` is the interface's date text.
[[nodiscard]] RecurringSyncResult sync_recurring(db::Db& db, std::string_view today);

// The active rules' occurrences without an entry whose date lies in [from, to], leaving out rules
// whose account, destination or card is archived and dates before an account's opening balance.
// Grouped by rule in the rules' order, each in schedule order. Reads only.
[[nodiscard]] std::vector<PendingOccurrence> pending_recurring_occurrences(db::Db& db, Date from, Date to);

}  // namespace valmora::services::recurring
