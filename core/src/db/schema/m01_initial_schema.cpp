// Migration 1 "initial_schema": the first schema of the application.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

// The first schema, run as one batch. Every table is STRICT except audit_log. Ids are TEXT, money
// columns are INTEGER, timestamps are UTC text with milliseconds, and dates are checked by GLOB
// patterns. Most references are ON DELETE RESTRICT, so deleting a referenced row fails with
// SQLite's foreign key error; transaction_tags instead cascades from both sides, and
// audit_log.user_id becomes NULL. invoices references transactions before that table exists, which
// SQLite accepts because references are resolved only when checked. The CHECKs on transactions tie
// each type to which links are set: for example, a transfer needs two different accounts and no
// category.
const std::string_view kInitialSchema = R"sql(
CREATE TABLE settings (
  key        TEXT NOT NULL PRIMARY KEY,
  value      TEXT NOT NULL,
  updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TABLE users (
  id         TEXT NOT NULL PRIMARY KEY,
  name       TEXT NOT NULL CHECK (length(trim(name)) > 0),
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TABLE families (
  id         TEXT NOT NULL PRIMARY KEY,
  name       TEXT NOT NULL CHECK (length(trim(name)) > 0),
  currency   TEXT NOT NULL DEFAULT 'BRL' CHECK (length(currency) = 3),
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TABLE family_members (
  id         TEXT NOT NULL PRIMARY KEY,
  family_id  TEXT NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  user_id    TEXT NOT NULL REFERENCES users(id) ON DELETE RESTRICT,
  role       TEXT NOT NULL CHECK (role IN ('owner', 'member')),
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE (family_id, user_id)
) STRICT;

CREATE TABLE accounts (
  id                   TEXT    NOT NULL PRIMARY KEY,
  family_id            TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name                 TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  institution          TEXT,
  type                 TEXT    NOT NULL CHECK (type IN ('checking', 'digital', 'savings', 'cash', 'wallet', 'investment', 'other')),
  owner_user_id        TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  initial_balance      INTEGER NOT NULL DEFAULT 0,
  initial_balance_date TEXT    NOT NULL CHECK (initial_balance_date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  currency             TEXT    NOT NULL DEFAULT 'BRL' CHECK (length(currency) = 3),
  active               INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at           TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at           TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
CREATE INDEX idx_accounts_family ON accounts (family_id, active);

CREATE TABLE credit_cards (
  id                 TEXT    NOT NULL PRIMARY KEY,
  family_id          TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name               TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  institution        TEXT,
  brand              TEXT,
  credit_limit       INTEGER NOT NULL CHECK (credit_limit >= 0),
  closing_day        INTEGER NOT NULL CHECK (closing_day BETWEEN 1 AND 31),
  due_day            INTEGER NOT NULL CHECK (due_day BETWEEN 1 AND 31),
  owner_user_id      TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  payment_account_id TEXT    REFERENCES accounts(id) ON DELETE RESTRICT,
  active             INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at         TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at         TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
CREATE INDEX idx_credit_cards_family ON credit_cards (family_id, active);

CREATE TABLE categories (
  id         TEXT    NOT NULL PRIMARY KEY,
  family_id  TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name       TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  kind       TEXT    NOT NULL CHECK (kind IN ('income', 'expense')),
  parent_id  TEXT    REFERENCES categories(id) ON DELETE RESTRICT,
  icon       TEXT,
  color      TEXT,
  active     INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (parent_id IS NULL OR parent_id <> id)
) STRICT;
CREATE UNIQUE INDEX ux_categories_name ON categories (family_id, kind, COALESCE(parent_id, ''), name COLLATE NOCASE);
CREATE INDEX idx_categories_parent ON categories (parent_id);

CREATE TABLE invoices (
  id                     TEXT NOT NULL PRIMARY KEY,
  credit_card_id         TEXT NOT NULL REFERENCES credit_cards(id) ON DELETE RESTRICT,
  reference_month        TEXT NOT NULL CHECK (reference_month GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]'),
  closing_date           TEXT NOT NULL,
  due_date               TEXT NOT NULL,
  payment_transaction_id TEXT REFERENCES transactions(id) ON DELETE RESTRICT,
  created_at             TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at             TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE (credit_card_id, reference_month),
  CHECK (due_date >= closing_date)
) STRICT;
CREATE INDEX idx_invoices_due ON invoices (due_date);

CREATE TABLE recurring_transactions (
  id                  TEXT    NOT NULL PRIMARY KEY,
  family_id           TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  type                TEXT    NOT NULL CHECK (type IN ('income', 'expense')),
  description         TEXT    NOT NULL CHECK (length(trim(description)) > 0),
  amount              INTEGER NOT NULL CHECK (amount > 0),
  frequency           TEXT    NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'yearly', 'custom')),
  interval_count      INTEGER NOT NULL DEFAULT 1 CHECK (interval_count >= 1),
  start_date          TEXT    NOT NULL,
  end_date            TEXT,
  occurrences         INTEGER CHECK (occurrences IS NULL OR occurrences >= 1),
  category_id         TEXT    REFERENCES categories(id) ON DELETE RESTRICT,
  account_id          TEXT    REFERENCES accounts(id) ON DELETE RESTRICT,
  credit_card_id      TEXT    REFERENCES credit_cards(id) ON DELETE RESTRICT,
  responsible_user_id TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  active              INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (end_date IS NULL OR end_date >= start_date),
  CHECK ((account_id IS NULL) <> (credit_card_id IS NULL)),
  CHECK (type = 'expense' OR credit_card_id IS NULL)
) STRICT;

CREATE TABLE transactions (
  id                     TEXT    NOT NULL PRIMARY KEY,
  family_id              TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  type                   TEXT    NOT NULL CHECK (type IN ('income', 'expense', 'transfer', 'card_payment')),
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
                                    AND destination_account_id IS NULL AND category_id IS NULL))
) STRICT;
CREATE INDEX idx_tx_family_date ON transactions (family_id, date);
CREATE INDEX idx_tx_account ON transactions (account_id, status);
CREATE INDEX idx_tx_destination ON transactions (destination_account_id, status);
CREATE INDEX idx_tx_card ON transactions (credit_card_id);
CREATE INDEX idx_tx_category ON transactions (category_id);
CREATE INDEX idx_tx_responsible ON transactions (responsible_user_id);
CREATE INDEX idx_tx_invoice ON transactions (invoice_id);

CREATE TABLE installments (
  id                 TEXT    NOT NULL PRIMARY KEY,
  transaction_id     TEXT    NOT NULL REFERENCES transactions(id) ON DELETE RESTRICT,
  invoice_id         TEXT    REFERENCES invoices(id) ON DELETE RESTRICT,
  installment_number INTEGER NOT NULL,
  total_installments INTEGER NOT NULL CHECK (total_installments >= 1),
  amount             INTEGER NOT NULL CHECK (amount > 0),
  due_date           TEXT    NOT NULL,
  status             TEXT    NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'paid', 'cancelled')),
  created_at         TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at         TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE (transaction_id, installment_number),
  CHECK (installment_number BETWEEN 1 AND total_installments)
) STRICT;
CREATE INDEX idx_installments_invoice ON installments (invoice_id, status);
CREATE INDEX idx_installments_due ON installments (due_date);

CREATE TABLE tags (
  id         TEXT NOT NULL PRIMARY KEY,
  family_id  TEXT NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name       TEXT NOT NULL CHECK (length(trim(name)) > 0),
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
CREATE UNIQUE INDEX ux_tags_name ON tags (family_id, name COLLATE NOCASE);

CREATE TABLE transaction_tags (
  transaction_id TEXT NOT NULL REFERENCES transactions(id) ON DELETE CASCADE,
  tag_id         TEXT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  PRIMARY KEY (transaction_id, tag_id)
) STRICT, WITHOUT ROWID;

CREATE TABLE budgets (
  id          TEXT    NOT NULL PRIMARY KEY,
  family_id   TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  category_id TEXT    NOT NULL REFERENCES categories(id) ON DELETE RESTRICT,
  year        INTEGER NOT NULL CHECK (year BETWEEN 2000 AND 2200),
  month       INTEGER NOT NULL CHECK (month BETWEEN 1 AND 12),
  amount      INTEGER NOT NULL CHECK (amount >= 0),
  created_at  TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at  TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE (family_id, category_id, year, month)
) STRICT;

CREATE TABLE goals (
  id                  TEXT    NOT NULL PRIMARY KEY,
  family_id           TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name                TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  target_amount       INTEGER NOT NULL CHECK (target_amount > 0),
  current_amount      INTEGER NOT NULL DEFAULT 0 CHECK (current_amount >= 0),
  deadline            TEXT,
  responsible_user_id TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  description         TEXT,
  active              INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TABLE assets (
  id                  TEXT    NOT NULL PRIMARY KEY,
  family_id           TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name                TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  type                TEXT    NOT NULL CHECK (type IN ('vehicle', 'real_estate', 'other')),
  current_value       INTEGER NOT NULL CHECK (current_value >= 0),
  responsible_user_id TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  active              INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TABLE liabilities (
  id                       TEXT    NOT NULL PRIMARY KEY,
  family_id                TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name                     TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  type                     TEXT    NOT NULL CHECK (type IN ('financing', 'loan', 'other')),
  original_amount          INTEGER NOT NULL CHECK (original_amount >= 0),
  current_balance          INTEGER NOT NULL CHECK (current_balance >= 0),
  total_installments       INTEGER CHECK (total_installments IS NULL OR total_installments >= 1),
  paid_installments        INTEGER NOT NULL DEFAULT 0 CHECK (paid_installments >= 0),
  interest_rate_monthly_bp INTEGER CHECK (interest_rate_monthly_bp IS NULL OR interest_rate_monthly_bp >= 0),
  due_day                  INTEGER CHECK (due_day IS NULL OR due_day BETWEEN 1 AND 31),
  responsible_user_id      TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  active                   INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at               TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at               TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (total_installments IS NULL OR paid_installments <= total_installments)
) STRICT;

CREATE TABLE investments (
  id                  TEXT    NOT NULL PRIMARY KEY,
  family_id           TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name                TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  institution         TEXT,
  type                TEXT    NOT NULL CHECK (type IN ('treasury', 'cdb', 'lci_lca', 'stock', 'reit', 'etf', 'fund', 'crypto', 'pension', 'other')),
  quantity_e8         INTEGER CHECK (quantity_e8 IS NULL OR quantity_e8 >= 0),
  average_price       INTEGER CHECK (average_price IS NULL OR average_price >= 0),
  invested_amount     INTEGER NOT NULL CHECK (invested_amount >= 0),
  current_value       INTEGER NOT NULL CHECK (current_value >= 0),
  application_date    TEXT,
  responsible_user_id TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  active              INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;

CREATE TABLE audit_log (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  entity     TEXT NOT NULL,
  entity_id  TEXT,
  action     TEXT NOT NULL,
  payload    TEXT CHECK (payload IS NULL OR json_valid(payload)),
  user_id    TEXT REFERENCES users(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE INDEX idx_audit_entity ON audit_log (entity, entity_id);
)sql";

}  // namespace valmora::db::schema
