// Migration 10 "v1_7_1": the prepayment credit of an invoice.
// Runs with foreign keys off: `card_credits` is rebuilt to change its `kind` CHECK.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

// Rebuilds card_credits (new table, copy, drop, rename) so that kind may also be 'prepayment', and
// adds two table rules: a prepayment row must name its transaction, and a nonzero credit_amount
// needs an invoice_id. For example, a row with credit_amount 5000 and a NULL invoice_id is
// refused. The INSERT and SELECT lists name the same columns in the same order, so ids and
// timestamps are copied, not defaulted; a copied row that fails a new CHECK makes the whole INSERT
// fail. The parent_id reference names card_credits, which the rename makes the rebuilt table.
// Dropping the old table drops its indexes, so they are made again after the rename.
const std::string_view kV1_7_1 = R"sql(
CREATE TABLE card_credits_new (
  id             TEXT    NOT NULL PRIMARY KEY,
  credit_card_id TEXT    NOT NULL REFERENCES credit_cards(id) ON DELETE RESTRICT,
  transaction_id TEXT    REFERENCES transactions(id) ON DELETE RESTRICT,
  parent_id      TEXT    REFERENCES card_credits(id) ON DELETE RESTRICT,
  kind           TEXT    NOT NULL CHECK (kind IN ('refund', 'carry', 'prepayment')),
  description    TEXT    NOT NULL CHECK (length(trim(description)) > 0),
  date           TEXT    NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  amount         INTEGER NOT NULL CHECK (amount >= 0),
  invoice_id     TEXT    REFERENCES invoices(id) ON DELETE RESTRICT,
  credit_amount  INTEGER NOT NULL DEFAULT 0 CHECK (credit_amount >= 0),
  changes        TEXT    NOT NULL DEFAULT '{}' CHECK (json_valid(changes)),
  status         TEXT    NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'cancelled')),
  created_at     TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at     TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (credit_amount = 0 OR invoice_id IS NOT NULL),
  CHECK (kind <> 'prepayment' OR transaction_id IS NOT NULL)
) STRICT;
INSERT INTO card_credits_new (id, credit_card_id, transaction_id, parent_id, kind, description, date, amount,
                              invoice_id, credit_amount, changes, status, created_at, updated_at)
SELECT id, credit_card_id, transaction_id, parent_id, kind, description, date, amount,
       invoice_id, credit_amount, changes, status, created_at, updated_at
FROM card_credits;
DROP TABLE card_credits;
ALTER TABLE card_credits_new RENAME TO card_credits;
CREATE INDEX idx_card_credits_invoice ON card_credits (invoice_id, status);
CREATE INDEX idx_card_credits_transaction ON card_credits (transaction_id);
)sql";

}  // namespace valmora::db::schema
