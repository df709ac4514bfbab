#pragma once
// Bringing a card's stored invoices in line with a day: unpaid due dates moved to the next
// business day (when the card asks for it), the surplus of a closed invoice carried to the next
// unpaid one, one pending payment entry per invoice that has something to pay, and the automatic
// debit of invoices due by today. Runs in the caller's database transaction (sync_cards opens
// its own); a second run on the same day with nothing changed writes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"

namespace valmora::services::cards {

// One invoice paid by automatic debit during a run.
struct AutoPaidInvoice {
  std::string card_id;
  std::string card_name;
  std::string reference_month;
  std::int64_t amount = 0;
  std::string date;
  std::optional<std::string> account_name;
};

// One overdue invoice with something to pay, after a run.
struct OverdueInvoice {
  std::string card_id;
  std::string card_name;
  std::string invoice_id;
  std::string reference_month;
  std::string due_date;
  std::int64_t total = 0;
};

struct CardSyncResult {
  std::vector<AutoPaidInvoice> auto_paid;
  std::vector<OverdueInvoice> overdue;
};

// Synchronises one card of the family for `today` ("%Y-%m-%d") and answers the invoices it paid
// automatically, by reference month. A refused automatic payment is skipped and leaves nothing
// of itself; any other failure throws and the caller rolls back.
std::vector<AutoPaidInvoice> sync_card_invoices(db::Db& db, std::string_view family_id, std::string_view card_id,
                                                std::string_view today, const dates::HolidaySet& holidays);

// The common ending of every command that changes what a card's invoices hold: the holidays,
// then sync_card_invoices for that card (its automatic payments are not reported).
void sync_after_change(db::Db& db, std::string_view family_id, std::string_view card_id, std::string_view today);

// Synchronises every card of the current family (archived ones too, by name NOCASE then id) in
// one database transaction, then lists the overdue invoices with a positive total by due date.
// "a data de hoje é inválida" for a bad `today`; nothing is written then.
CardSyncResult sync_cards(db::Db& db, std::string_view today);

}  // namespace valmora::services::cards
