// Migration 11 "v1_8_1": the known point from which the value of CDI/Selic investments is recomputed.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

const std::string_view kV1_8_1 = R"sql(
ALTER TABLE investments ADD COLUMN value_base INTEGER;
ALTER TABLE investments ADD COLUMN value_base_through TEXT;
ALTER TABLE investments ADD COLUMN value_base_log_id INTEGER;
UPDATE investments
SET value_base = current_value,
    value_base_through = accrued_until,
    value_base_log_id = (SELECT COALESCE(MAX(id), 0) FROM audit_log)
WHERE indexer IS NOT NULL AND accrued_until IS NOT NULL;
)sql";

}  // namespace valmora::db::schema
