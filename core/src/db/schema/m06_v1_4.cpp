// Migration 6 "v1_4": dividends and the target allocation of the portfolio.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

const std::string_view kV1_4 = R"sql(
CREATE TABLE investment_dividends (
  id             TEXT NOT NULL PRIMARY KEY,
  investment_id  TEXT NOT NULL REFERENCES investments(id) ON DELETE RESTRICT,
  kind           TEXT NOT NULL CHECK (kind IN ('dividend', 'jcp', 'income', 'other')),
  transaction_id TEXT NOT NULL UNIQUE REFERENCES transactions(id) ON DELETE RESTRICT,
  created_at     TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
CREATE INDEX idx_dividends_investment ON investment_dividends (investment_id);

CREATE TABLE allocation_targets (
  family_id  TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  type       TEXT    NOT NULL CHECK (type IN ('treasury', 'cdb', 'lci_lca', 'stock', 'reit', 'etf', 'fund', 'crypto', 'pension', 'other')),
  percent_bp INTEGER NOT NULL CHECK (percent_bp BETWEEN 0 AND 10000),
  PRIMARY KEY (family_id, type)
) STRICT;
)sql";

}  // namespace valmora::db::schema
