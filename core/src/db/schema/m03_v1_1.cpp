// Migration 3 "v1_1": investment entries, split entries, recurring transfers, invoice carry-overs.
// Runs with foreign keys off: `transactions` and `recurring_transactions` are rebuilt to change
// their CHECK constraints (new table, copy, drop, rename).
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

// SQLite cannot change a CHECK constraint in place, so each table is rebuilt: the new table is
// created, filled from the old one, the old one dropped and the new one renamed. The indexes are
// then recreated, since dropping a table drops its indexes. Copied rows get NULL in the new
// investment_id and destination_account_id columns, which satisfies the new CHECKs. Foreign keys
// are off because dropping a referenced table would otherwise fail or cascade. ux_carryovers_from
// allows one non-cancelled carry-over per source invoice.
const std::string_view kV1_1 = R"sql(
CREATE TABLE transactions_new (
  id                     TEXT    NOT NULL PRIMARY KEY,
  family_id              TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  type                   TEXT    NOT NULL CHECK (type IN ('income', 'expense', 'transfer', 'card_payment', 'investment', 'redemption')),
  description            TEXT    NOT NULL CHECK (length(trim(description)) > 0),
  amount                 INTEGER NOT NULL CHECK (amount > 0),
  date                   TEXT    NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  account_id             TEXT    REFERENCES accounts(id) ON DELETE RESTRICT,
  destination_account_id TEXT    REFERENCES accounts(id) ON DELETE RESTRICT,
  credit_card_id         TEXT    REFERENCES credit_cards(id) ON DELETE RESTRICT,
  invoice_id             TEXT    REFERENCES invoices(id) ON DELETE RESTRICT,
  category_id            TEXT    REFERENCES categories(id) ON DELETE RESTRICT,
  responsible_user_id    TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  recurring_id           TEXT    REFERENCES recurring_transactions(id) ON DELETE RESTRICT,
  investment_id          TEXT    REFERENCES investments(id) ON DELETE RESTRICT,
  payment_method         TEXT,
  status                 TEXT    NOT NULL DEFAULT 'confirmed' CHECK (status IN ('pending', 'confirmed', 'cancelled')),
  notes                  TEXT,
  created_at             TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at             TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (type <> 'income' OR (account_id IS NOT NULL AND credit_card_id IS NULL
                              AND destination_account_id IS NULL AND invoice_id IS NULL)),
  CHECK (type <> 'expense' OR ((account_id IS NULL) <> (credit_card_id IS NULL)
                               AND destination_account_id IS NULL AND invoice_id IS NULL)),
  CHECK (type <> 'transfer' OR (account_id IS NOT NULL AND destination_account_id IS NOT NULL
                                AND credit_card_id IS NULL AND invoice_id IS NULL AND category_id IS NULL
                                AND account_id <> destination_account_id)),
  CHECK (type <> 'card_payment' OR (account_id IS NOT NULL AND invoice_id IS NOT NULL AND credit_card_id IS NOT NULL
                                    AND destination_account_id IS NULL AND category_id IS NULL)),
  CHECK (type NOT IN ('investment', 'redemption') OR (account_id IS NOT NULL AND investment_id IS NOT NULL
                                                     AND destination_account_id IS NULL AND credit_card_id IS NULL
                                                     AND invoice_id IS NULL AND category_id IS NULL)),
  CHECK (type IN ('investment', 'redemption') OR investment_id IS NULL)
) STRICT;
INSERT INTO transactions_new (id, family_id, type, description, amount, date, account_id, destination_account_id,
                              credit_card_id, invoice_id, category_id, responsible_user_id, recurring_id, investment_id,
                              payment_method, status, notes, created_at, updated_at)
SELECT id, family_id, type, description, amount, date, account_id, destination_account_id,
       credit_card_id, invoice_id, category_id, responsible_user_id, recurring_id, NULL,
       payment_method, status, notes, created_at, updated_at
FROM transactions;
DROP TABLE transactions;
ALTER TABLE transactions_new RENAME TO transactions;
CREATE INDEX idx_tx_family_date ON transactions (family_id, date);
CREATE INDEX idx_tx_account ON transactions (account_id, status);
CREATE INDEX idx_tx_destination ON transactions (destination_account_id, status);
CREATE INDEX idx_tx_card ON transactions (credit_card_id);
CREATE INDEX idx_tx_category ON transactions (category_id);
CREATE INDEX idx_tx_responsible ON transactions (responsible_user_id);
CREATE INDEX idx_tx_invoice ON transactions (invoice_id);
CREATE INDEX idx_tx_recurring ON transactions (recurring_id);
CREATE INDEX idx_tx_investment ON transactions (investment_id);

CREATE TABLE recurring_transactions_new (
  id                     TEXT    NOT NULL PRIMARY KEY,
  family_id              TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  type                   TEXT    NOT NULL CHECK (type IN ('income', 'expense', 'transfer')),
  description            TEXT    NOT NULL CHECK (length(trim(description)) > 0),
  amount                 INTEGER NOT NULL CHECK (amount > 0),
  frequency              TEXT    NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'yearly', 'custom')),
  interval_count         INTEGER NOT NULL DEFAULT 1 CHECK (interval_count >= 1),
  start_date             TEXT    NOT NULL,
  end_date               TEXT,
  occurrences            INTEGER CHECK (occurrences IS NULL OR occurrences >= 1),
  category_id            TEXT    REFERENCES categories(id) ON DELETE RESTRICT,
  account_id             TEXT    REFERENCES accounts(id) ON DELETE RESTRICT,
  destination_account_id TEXT    REFERENCES accounts(id) ON DELETE RESTRICT,
  credit_card_id         TEXT    REFERENCES credit_cards(id) ON DELETE RESTRICT,
  responsible_user_id    TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  active                 INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at             TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at             TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (end_date IS NULL OR end_date >= start_date),
  CHECK ((account_id IS NULL) <> (credit_card_id IS NULL)),
  CHECK (type = 'expense' OR credit_card_id IS NULL),
  CHECK (type <> 'transfer' OR (destination_account_id IS NOT NULL AND destination_account_id <> account_id
                                AND category_id IS NULL)),
  CHECK (type = 'transfer' OR destination_account_id IS NULL)
) STRICT;
INSERT INTO recurring_transactions_new (id, family_id, type, description, amount, frequency, interval_count,
                                        start_date, end_date, occurrences, category_id, account_id,
                                        destination_account_id, credit_card_id, responsible_user_id, active,
                                        created_at, updated_at)
SELECT id, family_id, type, description, amount, frequency, interval_count,
       start_date, end_date, occurrences, category_id, account_id,
       NULL, credit_card_id, responsible_user_id, active,
       created_at, updated_at
FROM recurring_transactions;
DROP TABLE recurring_transactions;
ALTER TABLE recurring_transactions_new RENAME TO recurring_transactions;

CREATE TABLE invoice_carryovers (
  id                     TEXT    NOT NULL PRIMARY KEY,
  from_invoice_id        TEXT    NOT NULL REFERENCES invoices(id) ON DELETE RESTRICT,
  to_invoice_id          TEXT    NOT NULL REFERENCES invoices(id) ON DELETE RESTRICT,
  amount                 INTEGER NOT NULL CHECK (amount > 0),
  charges_transaction_id TEXT    REFERENCES transactions(id) ON DELETE RESTRICT,
  status                 TEXT    NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'paid', 'cancelled')),
  created_at             TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at             TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (from_invoice_id <> to_invoice_id)
) STRICT;
CREATE UNIQUE INDEX ux_carryovers_from ON invoice_carryovers (from_invoice_id) WHERE status <> 'cancelled';
CREATE INDEX idx_carryovers_to ON invoice_carryovers (to_invoice_id, status);

CREATE TABLE transaction_splits (
  id             TEXT    NOT NULL PRIMARY KEY,
  transaction_id TEXT    NOT NULL REFERENCES transactions(id) ON DELETE CASCADE,
  category_id    TEXT    NOT NULL REFERENCES categories(id) ON DELETE RESTRICT,
  amount         INTEGER NOT NULL CHECK (amount > 0),
  position       INTEGER NOT NULL CHECK (position >= 1),
  UNIQUE (transaction_id, position)
) STRICT;
CREATE INDEX idx_splits_category ON transaction_splits (category_id);
)sql";

}  // namespace valmora::db::schema
