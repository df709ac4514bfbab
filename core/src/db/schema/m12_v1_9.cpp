// Migration 12 "v1_9": the emergency-reserve goal.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

const std::string_view kV1_9 = R"sql(
ALTER TABLE goals ADD COLUMN reserve_months INTEGER CHECK (reserve_months IS NULL OR reserve_months BETWEEN 1 AND 24);
)sql";

}  // namespace valmora::db::schema
