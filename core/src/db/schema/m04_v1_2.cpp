// Migration 4 "v1_2": categorisation rules, reconciliation, budget rollover, tax-deductible
// categories and goals linked to an account.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

const std::string_view kV1_2 = R"sql(
CREATE TABLE category_rules (
  id          TEXT NOT NULL PRIMARY KEY,
  family_id   TEXT NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  pattern     TEXT NOT NULL CHECK (length(trim(pattern)) > 0),
  kind        TEXT NOT NULL CHECK (kind IN ('income', 'expense')),
  category_id TEXT NOT NULL REFERENCES categories(id) ON DELETE RESTRICT,
  created_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
CREATE UNIQUE INDEX ux_category_rules ON category_rules (family_id, kind, pattern COLLATE NOCASE);

ALTER TABLE transactions ADD COLUMN reconciled_at TEXT;
UPDATE transactions SET reconciled_at = updated_at
WHERE notes = 'Importado de extrato' AND status <> 'cancelled';

ALTER TABLE categories ADD COLUMN budget_rollover INTEGER NOT NULL DEFAULT 0 CHECK (budget_rollover IN (0, 1));
ALTER TABLE categories ADD COLUMN tax_deductible TEXT CHECK (tax_deductible IS NULL OR tax_deductible IN ('health', 'education'));

ALTER TABLE goals ADD COLUMN account_id TEXT REFERENCES accounts(id) ON DELETE RESTRICT;
)sql";

}  // namespace valmora::db::schema
