// Migration 7 "v1_5": card refunds and credits, anticipation of installments, minimum payment,
// invoice installment plans, projects, receipt files and shared expenses.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

// Holds the migration's SQL as one raw string whose statements run in order. card_credits may
// point to a parent row of its own table, and a credit_amount above zero is rejected unless
// invoice_id is set: credit_amount 500 with a NULL invoice_id fails the CHECK. Project names are
// unique per family, ignoring case, only among rows with active = 1, so an inactive project frees
// its name. ux_carryovers_from must already exist for the DROP INDEX to succeed. Its replacement
// is unique on the (from, to) pair and ignores cancelled rows. Attachments and shares are deleted
// with their transaction through ON DELETE CASCADE.
const std::string_view kV1_5 = R"sql(
CREATE TABLE card_credits (
  id             TEXT    NOT NULL PRIMARY KEY,
  credit_card_id TEXT    NOT NULL REFERENCES credit_cards(id) ON DELETE RESTRICT,
  transaction_id TEXT    REFERENCES transactions(id) ON DELETE RESTRICT,
  parent_id      TEXT    REFERENCES card_credits(id) ON DELETE RESTRICT,
  kind           TEXT    NOT NULL CHECK (kind IN ('refund', 'carry')),
  description    TEXT    NOT NULL CHECK (length(trim(description)) > 0),
  date           TEXT    NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  amount         INTEGER NOT NULL CHECK (amount >= 0),
  invoice_id     TEXT    REFERENCES invoices(id) ON DELETE RESTRICT,
  credit_amount  INTEGER NOT NULL DEFAULT 0 CHECK (credit_amount >= 0),
  changes        TEXT    NOT NULL DEFAULT '{}' CHECK (json_valid(changes)),
  status         TEXT    NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'cancelled')),
  created_at     TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at     TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (credit_amount = 0 OR invoice_id IS NOT NULL)
) STRICT;
CREATE INDEX idx_card_credits_invoice ON card_credits (invoice_id, status);
CREATE INDEX idx_card_credits_transaction ON card_credits (transaction_id);

CREATE TABLE projects (
  id         TEXT    NOT NULL PRIMARY KEY,
  family_id  TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name       TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  color      TEXT,
  budget     INTEGER CHECK (budget IS NULL OR budget > 0),
  start_date TEXT,
  end_date   TEXT,
  notes      TEXT,
  active     INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (start_date IS NULL OR end_date IS NULL OR start_date <= end_date)
) STRICT;
CREATE UNIQUE INDEX ux_projects_name ON projects (family_id, name COLLATE NOCASE) WHERE active = 1;

ALTER TABLE installments ADD COLUMN original_invoice_id TEXT REFERENCES invoices(id) ON DELETE RESTRICT;
ALTER TABLE installments ADD COLUMN original_due_date TEXT;
ALTER TABLE credit_cards ADD COLUMN minimum_percent_bp INTEGER NOT NULL DEFAULT 1500 CHECK (minimum_percent_bp BETWEEN 0 AND 10000);
ALTER TABLE transactions ADD COLUMN project_id TEXT REFERENCES projects(id) ON DELETE RESTRICT;
ALTER TABLE recurring_transactions ADD COLUMN project_id TEXT REFERENCES projects(id) ON DELETE RESTRICT;

DROP INDEX ux_carryovers_from;
CREATE UNIQUE INDEX ux_carryovers_from_to ON invoice_carryovers (from_invoice_id, to_invoice_id) WHERE status <> 'cancelled';
CREATE INDEX idx_tx_project ON transactions (project_id);

CREATE TABLE attachments (
  id             TEXT    NOT NULL PRIMARY KEY,
  transaction_id TEXT    NOT NULL REFERENCES transactions(id) ON DELETE CASCADE,
  file_name      TEXT    NOT NULL CHECK (length(trim(file_name)) > 0),
  mime           TEXT    NOT NULL,
  size           INTEGER NOT NULL CHECK (size > 0 AND size <= 10485760),
  content        BLOB    NOT NULL,
  created_at     TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
CREATE INDEX idx_attachments_transaction ON attachments (transaction_id);

CREATE TABLE transaction_shares (
  transaction_id TEXT    NOT NULL REFERENCES transactions(id) ON DELETE CASCADE,
  user_id        TEXT    NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
  amount         INTEGER NOT NULL CHECK (amount >= 0),
  PRIMARY KEY (transaction_id, user_id)
) STRICT;

CREATE TABLE settlements (
  id             TEXT    NOT NULL PRIMARY KEY,
  family_id      TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  from_user_id   TEXT    NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
  to_user_id     TEXT    NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
  amount         INTEGER NOT NULL CHECK (amount > 0),
  date           TEXT    NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  transaction_id TEXT    REFERENCES transactions(id) ON DELETE RESTRICT,
  notes          TEXT,
  status         TEXT    NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'cancelled')),
  created_at     TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (from_user_id <> to_user_id)
) STRICT;
)sql";

}  // namespace valmora::db::schema
