// Migration 13 "v1_9_1": the statement line an entry, or a card purchase's installment, stands for
// once an import booked it or recognised it, so that no other line of a later statement takes it.
// A transfer stands for a line of each of its two accounts: the line of the account it enters is
// kept apart. Entries reconciled before keep NULL: they stand for no known line and are
// recognised as before.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

const std::string_view kV1_9_1 = R"sql(
ALTER TABLE transactions ADD COLUMN statement_line TEXT;
ALTER TABLE transactions ADD COLUMN destination_statement_line TEXT;
ALTER TABLE installments ADD COLUMN statement_line TEXT;
)sql";

}  // namespace valmora::db::schema
