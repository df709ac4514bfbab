// Migration 5 "v1_3": automatic debit of invoices, business-day shifts, indexed and quoted
// investments, inflation-adjusted goals and the cache of online answers.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

const std::string_view kV1_3 = R"sql(
ALTER TABLE credit_cards ADD COLUMN auto_debit_since TEXT;
ALTER TABLE credit_cards ADD COLUMN business_days INTEGER NOT NULL DEFAULT 1 CHECK (business_days IN (0, 1));

ALTER TABLE recurring_transactions ADD COLUMN business_days INTEGER NOT NULL DEFAULT 0 CHECK (business_days IN (0, 1));

ALTER TABLE transactions ADD COLUMN recurring_date TEXT;

ALTER TABLE investments ADD COLUMN indexer TEXT CHECK (indexer IS NULL OR indexer IN ('cdi', 'selic'));
ALTER TABLE investments ADD COLUMN indexer_percent_bp INTEGER CHECK (indexer_percent_bp IS NULL OR indexer_percent_bp > 0);
ALTER TABLE investments ADD COLUMN accrued_until TEXT;
ALTER TABLE investments ADD COLUMN quote_symbol TEXT;
ALTER TABLE investments ADD COLUMN quote_updated_at TEXT;

ALTER TABLE goals ADD COLUMN inflation_adjusted INTEGER NOT NULL DEFAULT 0 CHECK (inflation_adjusted IN (0, 1));
ALTER TABLE goals ADD COLUMN target_base INTEGER CHECK (target_base IS NULL OR target_base > 0);
ALTER TABLE goals ADD COLUMN target_base_month TEXT;

CREATE UNIQUE INDEX ux_tx_pending_invoice_payment ON transactions (invoice_id)
WHERE type = 'card_payment' AND status = 'pending';

CREATE TABLE online_cache (
  key        TEXT NOT NULL PRIMARY KEY,
  payload    TEXT NOT NULL CHECK (json_valid(payload)),
  fetched_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
)sql";

}  // namespace valmora::db::schema
