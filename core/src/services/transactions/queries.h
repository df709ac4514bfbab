#pragma once
// Reading entries back: the shared view query, its row reader, the attaching of split parts and
// tags, and the four readers (the filtered search, one entry, the overdue planned entries, the
// entries of a project). Everything here only reads; filter values only ever travel as bound
// parameters of fixed statements.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/transactions/types.h"

namespace valmora::services::transactions {

// The shared query behind every TransactionView: 31 columns, no WHERE of its own (each reader
// appends its WHERE and ORDER BY), `t` being the entry.
extern const std::string_view kTransactionViewSelect;

// One row of kTransactionViewSelect as a view with empty splits and tags.
TransactionView read_transaction_row(const db::Row& row);

// Fill each view's split parts (by position) and tags (by name ignoring case): one statement
// each for the whole list, the ids travelling as one JSON array.
void load_splits_of(db::Db& db, std::vector<TransactionView>& views);
void load_tags_of(db::Db& db, std::vector<TransactionView>& views);

// Reads `from` ("data inicial inválida") and `to` ("data final inválida") with parse_iso_date and
// refuses a `to` before `from` ("a data inicial é depois da final").
std::pair<dates::Date, dates::Date> check_date_range(std::string_view from, std::string_view to);

// The current family's entries that the filter selects, newest first (date, then creation,
// then id, all descending), with their parts and tags. The date range is checked before the
// family is looked up.
std::vector<TransactionView> load_transactions(db::Db& db, const TransactionFilter& filter);

// One entry of the current family with its parts and tags; NotFound "lançamento não encontrado"
// otherwise (also for another family's entry).
TransactionView load_transaction(db::Db& db, std::string_view id);

// The pending income, expense and transfer entries not on a card dated on or before `today`
// ("a data de hoje inválida" for a bad date), oldest first.
std::vector<TransactionView> load_overdue_pending(db::Db& db, std::string_view today);

// How many entries `load_overdue_pending` gives, and the first `limit` of them in its order (none
// for a limit of 0 or less): what a notice of them needs, without reading them all.
struct OverduePending {
  std::int64_t count = 0;
  std::vector<TransactionView> first;
};
OverduePending load_overdue_pending_first(db::Db& db, std::string_view today, std::int64_t limit);

// The project's entries that are not cancelled, newest first. The project is not looked up.
std::vector<TransactionView> load_project_transactions(db::Db& db, std::string_view project_id);

}  // namespace valmora::services::transactions
