#pragma once
// Keeping investment records: create, edit, a typed current value, archive, reactivate, delete,
// and the rebuild of an indexed investment's value from its application date. Each works on the
// family's rows only; `today` is the computer's date. The index base of an indexed investment
// is set as each operation states: a value typed by the user counts as the value at the end of
// yesterday and the index adds from today on.
#include <cstdint>
#include <string>

#include "core/src/dates/dates.h"
#include "core/src/db/db.h"
#include "core/src/services/investments/records.h"

namespace valmora::services::investments {

// Validates and inserts; answers the new id. An indexed investment typed with its invested
// amount as its value and an application date not after today is based on the eve of the
// application; otherwise on yesterday. One transaction.
std::string create_investment(db::Db& db, const std::string& family_id, const InvestmentInput& in,
                              dates::Date today);

// Validates and rewrites the record. A changed value, indexer or percentage re-bases the index
// on yesterday; otherwise the base and accrued_until stay. A new quote code clears
// quote_updated_at. NotFound "investimento não encontrado"; one transaction.
void update_investment(db::Db& db, const std::string& family_id, const std::string& id, const InvestmentInput& in,
                       dates::Date today);

// Sets the current value (checked first) and, for an indexed investment, the base on yesterday,
// in one transaction. NotFound "investimento não encontrado".
void update_investment_value(db::Db& db, const std::string& family_id, const std::string& id, std::int64_t value,
                             dates::Date today);

// Archives (active = false) or reactivates. NotFound "investimento não encontrado".
void set_investment_active(db::Db& db, const std::string& family_id, const std::string& id, bool active);

// Deletes an investment no ledger entry or dividend points at (cancelled ones included); else
// InvalidInput with the message that suggests archiving. NotFound "investimento não encontrado".
void delete_investment(db::Db& db, const std::string& family_id, const std::string& id);

// Rebuilds the value from the application date with every movement not undone and brings it up
// to today. Refused without an application date, without an indexer, or without rate coverage
// (the online rates off included). One transaction.
void rebuild_investment_from_index(db::Db& db, const std::string& family_id, const std::string& id,
                                   dates::Date today);

}  // namespace valmora::services::investments
