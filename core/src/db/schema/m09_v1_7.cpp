// Migration 9 "v1_7": benefit accounts, day rules and per-business-day amounts of recurring
// entries, users with passwords and the session, authorship of entries and the change history.
// Runs with foreign keys off: `accounts` is rebuilt to change its `type` CHECK.
// The history triggers come after the data statements, so the migration's own changes write no history.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

// Holds the migration's SQL as one raw string whose order matters. accounts is copied into
// accounts_new, dropped and renamed, and its index is recreated. app_session allows only the row
// with id 1, seeded with the earliest owner by created_at then rowid. The old pin_hash setting
// becomes that user's password with must_change_password set, and usage_mode becomes family when
// there is more than one member. The history and authorship triggers read the user from that row.
// Update history fires only when the JSON of recorded columns differs, so a change to updated_at
// or updated_by alone logs nothing. Settings with key pin_hash or a key matching online_% are
// never logged.
const std::string_view kV1_7 = R"sql(
CREATE TABLE accounts_new (
  id                   TEXT    NOT NULL PRIMARY KEY,
  family_id            TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name                 TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  institution          TEXT,
  type                 TEXT    NOT NULL CHECK (type IN ('checking', 'digital', 'savings', 'cash', 'wallet', 'investment', 'benefit', 'other')),
  owner_user_id        TEXT    REFERENCES users(id) ON DELETE RESTRICT,
  initial_balance      INTEGER NOT NULL DEFAULT 0,
  initial_balance_date TEXT    NOT NULL CHECK (initial_balance_date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  currency             TEXT    NOT NULL DEFAULT 'BRL' CHECK (length(currency) = 3),
  active               INTEGER NOT NULL DEFAULT 1 CHECK (active IN (0, 1)),
  created_at           TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at           TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  benefit_kind         TEXT    CHECK (benefit_kind IS NULL OR benefit_kind IN ('meal', 'food', 'flex', 'fuel', 'other')),
  benefit_provider     TEXT,
  CHECK (type = 'benefit' OR (benefit_kind IS NULL AND benefit_provider IS NULL)),
  CHECK (type <> 'benefit' OR benefit_kind IS NOT NULL)
) STRICT;
INSERT INTO accounts_new (id, family_id, name, institution, type, owner_user_id, initial_balance,
                          initial_balance_date, currency, active, created_at, updated_at)
SELECT id, family_id, name, institution, type, owner_user_id, initial_balance,
       initial_balance_date, currency, active, created_at, updated_at
FROM accounts;
DROP TABLE accounts;
ALTER TABLE accounts_new RENAME TO accounts;
CREATE INDEX idx_accounts_family ON accounts (family_id, active);

ALTER TABLE recurring_transactions ADD COLUMN day_rule TEXT NOT NULL DEFAULT 'fixed'
  CHECK (day_rule IN ('fixed', 'calendar_from_end', 'business_day', 'business_from_end'));
ALTER TABLE recurring_transactions ADD COLUMN day_rule_n INTEGER CHECK (day_rule_n IS NULL OR day_rule_n BETWEEN 1 AND 23);
ALTER TABLE recurring_transactions ADD COLUMN business_shift TEXT NOT NULL DEFAULT 'none'
  CHECK (business_shift IN ('none', 'next', 'previous'));
ALTER TABLE recurring_transactions ADD COLUMN amount_rule TEXT NOT NULL DEFAULT 'fixed'
  CHECK (amount_rule IN ('fixed', 'per_business_day'));
ALTER TABLE recurring_transactions ADD COLUMN daily_amount INTEGER CHECK (daily_amount IS NULL OR daily_amount > 0);
ALTER TABLE recurring_transactions ADD COLUMN days_reference TEXT NOT NULL DEFAULT 'same_month'
  CHECK (days_reference IN ('same_month', 'next_month', 'previous_month'));
UPDATE recurring_transactions SET business_shift = 'next' WHERE business_days = 1;

ALTER TABLE users ADD COLUMN password_hash TEXT;
ALTER TABLE users ADD COLUMN must_change_password INTEGER NOT NULL DEFAULT 0 CHECK (must_change_password IN (0, 1));
ALTER TABLE users ADD COLUMN last_login_at TEXT;

CREATE TABLE app_session (
  id         INTEGER PRIMARY KEY CHECK (id = 1),
  user_id    TEXT    REFERENCES users(id) ON DELETE SET NULL,
  started_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
-- Until someone signs in, changes are the oldest owner's.
INSERT INTO app_session (id, user_id)
VALUES (1, (SELECT user_id FROM family_members WHERE role = 'owner' ORDER BY created_at, rowid LIMIT 1));

-- The access PIN of earlier versions becomes the owner's password, to be changed at the next sign-in.
UPDATE users
SET password_hash = (SELECT value FROM settings WHERE key = 'pin_hash'), must_change_password = 1
WHERE id = (SELECT user_id FROM app_session WHERE id = 1)
  AND EXISTS (SELECT 1 FROM settings WHERE key = 'pin_hash');
DELETE FROM settings WHERE key = 'pin_hash';

-- With more than one member the database is already used by a family; with one the app asks.
INSERT INTO settings (key, value)
SELECT 'usage_mode', 'family' WHERE (SELECT COUNT(*) FROM family_members) > 1
ON CONFLICT (key) DO NOTHING;

ALTER TABLE transactions ADD COLUMN created_by TEXT REFERENCES users(id) ON DELETE SET NULL;
ALTER TABLE transactions ADD COLUMN updated_by TEXT REFERENCES users(id) ON DELETE SET NULL;
CREATE INDEX idx_tx_created_by ON transactions (created_by);
CREATE INDEX idx_audit_created ON audit_log (created_at);
CREATE INDEX idx_audit_user ON audit_log (user_id);

-- Authorship: every history row and every new entry carries the member of the session.
CREATE TRIGGER trg_audit_user AFTER INSERT ON audit_log
WHEN NEW.user_id IS NULL
BEGIN
  UPDATE audit_log SET user_id = (SELECT user_id FROM app_session WHERE id = 1) WHERE id = NEW.id;
END;
CREATE TRIGGER trg_tx_created_by AFTER INSERT ON transactions
WHEN NEW.created_by IS NULL
BEGIN
  UPDATE transactions
  SET created_by = (SELECT user_id FROM app_session WHERE id = 1),
      updated_by = (SELECT user_id FROM app_session WHERE id = 1)
  WHERE id = NEW.id;
END;

-- Change history: one row per insert, update (only when a recorded column changed) and delete of the
-- audited tables, with the recorded columns as JSON in table order and the member of the session.
CREATE TRIGGER trg_hist_transactions_ins AFTER INSERT ON transactions
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('transactions', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'type', NEW.type, 'description', NEW.description,
            'amount', NEW.amount, 'date', NEW.date, 'account_id', NEW.account_id,
            'destination_account_id', NEW.destination_account_id, 'credit_card_id', NEW.credit_card_id,
            'invoice_id', NEW.invoice_id, 'category_id', NEW.category_id,
            'responsible_user_id', NEW.responsible_user_id, 'recurring_id', NEW.recurring_id,
            'investment_id', NEW.investment_id, 'payment_method', NEW.payment_method, 'status', NEW.status,
            'notes', NEW.notes, 'created_at', NEW.created_at, 'reconciled_at', NEW.reconciled_at,
            'recurring_date', NEW.recurring_date, 'project_id', NEW.project_id, 'boleto_code', NEW.boleto_code)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_transactions_upd AFTER UPDATE ON transactions
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'type', OLD.type, 'description', OLD.description,
       'amount', OLD.amount, 'date', OLD.date, 'account_id', OLD.account_id,
       'destination_account_id', OLD.destination_account_id, 'credit_card_id', OLD.credit_card_id,
       'invoice_id', OLD.invoice_id, 'category_id', OLD.category_id,
       'responsible_user_id', OLD.responsible_user_id, 'recurring_id', OLD.recurring_id,
       'investment_id', OLD.investment_id, 'payment_method', OLD.payment_method, 'status', OLD.status,
       'notes', OLD.notes, 'created_at', OLD.created_at, 'reconciled_at', OLD.reconciled_at,
       'recurring_date', OLD.recurring_date, 'project_id', OLD.project_id, 'boleto_code', OLD.boleto_code)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'type', NEW.type, 'description', NEW.description,
       'amount', NEW.amount, 'date', NEW.date, 'account_id', NEW.account_id,
       'destination_account_id', NEW.destination_account_id, 'credit_card_id', NEW.credit_card_id,
       'invoice_id', NEW.invoice_id, 'category_id', NEW.category_id,
       'responsible_user_id', NEW.responsible_user_id, 'recurring_id', NEW.recurring_id,
       'investment_id', NEW.investment_id, 'payment_method', NEW.payment_method, 'status', NEW.status,
       'notes', NEW.notes, 'created_at', NEW.created_at, 'reconciled_at', NEW.reconciled_at,
       'recurring_date', NEW.recurring_date, 'project_id', NEW.project_id, 'boleto_code', NEW.boleto_code)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('transactions', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'type', OLD.type, 'description', OLD.description,
            'amount', OLD.amount, 'date', OLD.date, 'account_id', OLD.account_id,
            'destination_account_id', OLD.destination_account_id, 'credit_card_id', OLD.credit_card_id,
            'invoice_id', OLD.invoice_id, 'category_id', OLD.category_id,
            'responsible_user_id', OLD.responsible_user_id, 'recurring_id', OLD.recurring_id,
            'investment_id', OLD.investment_id, 'payment_method', OLD.payment_method, 'status', OLD.status,
            'notes', OLD.notes, 'created_at', OLD.created_at, 'reconciled_at', OLD.reconciled_at,
            'recurring_date', OLD.recurring_date, 'project_id', OLD.project_id, 'boleto_code', OLD.boleto_code),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'type', NEW.type, 'description', NEW.description,
            'amount', NEW.amount, 'date', NEW.date, 'account_id', NEW.account_id,
            'destination_account_id', NEW.destination_account_id, 'credit_card_id', NEW.credit_card_id,
            'invoice_id', NEW.invoice_id, 'category_id', NEW.category_id,
            'responsible_user_id', NEW.responsible_user_id, 'recurring_id', NEW.recurring_id,
            'investment_id', NEW.investment_id, 'payment_method', NEW.payment_method, 'status', NEW.status,
            'notes', NEW.notes, 'created_at', NEW.created_at, 'reconciled_at', NEW.reconciled_at,
            'recurring_date', NEW.recurring_date, 'project_id', NEW.project_id, 'boleto_code', NEW.boleto_code)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_transactions_del AFTER DELETE ON transactions
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('transactions', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'type', OLD.type, 'description', OLD.description,
            'amount', OLD.amount, 'date', OLD.date, 'account_id', OLD.account_id,
            'destination_account_id', OLD.destination_account_id, 'credit_card_id', OLD.credit_card_id,
            'invoice_id', OLD.invoice_id, 'category_id', OLD.category_id,
            'responsible_user_id', OLD.responsible_user_id, 'recurring_id', OLD.recurring_id,
            'investment_id', OLD.investment_id, 'payment_method', OLD.payment_method, 'status', OLD.status,
            'notes', OLD.notes, 'created_at', OLD.created_at, 'reconciled_at', OLD.reconciled_at,
            'recurring_date', OLD.recurring_date, 'project_id', OLD.project_id, 'boleto_code', OLD.boleto_code)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_accounts_ins AFTER INSERT ON accounts
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('accounts', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
            'type', NEW.type, 'owner_user_id', NEW.owner_user_id, 'initial_balance', NEW.initial_balance,
            'initial_balance_date', NEW.initial_balance_date, 'currency', NEW.currency, 'active', NEW.active,
            'created_at', NEW.created_at, 'benefit_kind', NEW.benefit_kind,
            'benefit_provider', NEW.benefit_provider)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_accounts_upd AFTER UPDATE ON accounts
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
       'type', OLD.type, 'owner_user_id', OLD.owner_user_id, 'initial_balance', OLD.initial_balance,
       'initial_balance_date', OLD.initial_balance_date, 'currency', OLD.currency, 'active', OLD.active,
       'created_at', OLD.created_at, 'benefit_kind', OLD.benefit_kind, 'benefit_provider', OLD.benefit_provider)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
       'type', NEW.type, 'owner_user_id', NEW.owner_user_id, 'initial_balance', NEW.initial_balance,
       'initial_balance_date', NEW.initial_balance_date, 'currency', NEW.currency, 'active', NEW.active,
       'created_at', NEW.created_at, 'benefit_kind', NEW.benefit_kind, 'benefit_provider', NEW.benefit_provider)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('accounts', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
            'type', OLD.type, 'owner_user_id', OLD.owner_user_id, 'initial_balance', OLD.initial_balance,
            'initial_balance_date', OLD.initial_balance_date, 'currency', OLD.currency, 'active', OLD.active,
            'created_at', OLD.created_at, 'benefit_kind', OLD.benefit_kind,
            'benefit_provider', OLD.benefit_provider),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
            'type', NEW.type, 'owner_user_id', NEW.owner_user_id, 'initial_balance', NEW.initial_balance,
            'initial_balance_date', NEW.initial_balance_date, 'currency', NEW.currency, 'active', NEW.active,
            'created_at', NEW.created_at, 'benefit_kind', NEW.benefit_kind,
            'benefit_provider', NEW.benefit_provider)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_accounts_del AFTER DELETE ON accounts
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('accounts', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
            'type', OLD.type, 'owner_user_id', OLD.owner_user_id, 'initial_balance', OLD.initial_balance,
            'initial_balance_date', OLD.initial_balance_date, 'currency', OLD.currency, 'active', OLD.active,
            'created_at', OLD.created_at, 'benefit_kind', OLD.benefit_kind,
            'benefit_provider', OLD.benefit_provider)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_credit_cards_ins AFTER INSERT ON credit_cards
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('credit_cards', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
            'brand', NEW.brand, 'credit_limit', NEW.credit_limit, 'closing_day', NEW.closing_day,
            'due_day', NEW.due_day, 'owner_user_id', NEW.owner_user_id,
            'payment_account_id', NEW.payment_account_id, 'active', NEW.active, 'created_at', NEW.created_at,
            'auto_debit_since', NEW.auto_debit_since, 'business_days', NEW.business_days,
            'minimum_percent_bp', NEW.minimum_percent_bp)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_credit_cards_upd AFTER UPDATE ON credit_cards
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
       'brand', OLD.brand, 'credit_limit', OLD.credit_limit, 'closing_day', OLD.closing_day,
       'due_day', OLD.due_day, 'owner_user_id', OLD.owner_user_id, 'payment_account_id', OLD.payment_account_id,
       'active', OLD.active, 'created_at', OLD.created_at, 'auto_debit_since', OLD.auto_debit_since,
       'business_days', OLD.business_days, 'minimum_percent_bp', OLD.minimum_percent_bp)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
       'brand', NEW.brand, 'credit_limit', NEW.credit_limit, 'closing_day', NEW.closing_day,
       'due_day', NEW.due_day, 'owner_user_id', NEW.owner_user_id, 'payment_account_id', NEW.payment_account_id,
       'active', NEW.active, 'created_at', NEW.created_at, 'auto_debit_since', NEW.auto_debit_since,
       'business_days', NEW.business_days, 'minimum_percent_bp', NEW.minimum_percent_bp)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('credit_cards', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
            'brand', OLD.brand, 'credit_limit', OLD.credit_limit, 'closing_day', OLD.closing_day,
            'due_day', OLD.due_day, 'owner_user_id', OLD.owner_user_id,
            'payment_account_id', OLD.payment_account_id, 'active', OLD.active, 'created_at', OLD.created_at,
            'auto_debit_since', OLD.auto_debit_since, 'business_days', OLD.business_days,
            'minimum_percent_bp', OLD.minimum_percent_bp),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
            'brand', NEW.brand, 'credit_limit', NEW.credit_limit, 'closing_day', NEW.closing_day,
            'due_day', NEW.due_day, 'owner_user_id', NEW.owner_user_id,
            'payment_account_id', NEW.payment_account_id, 'active', NEW.active, 'created_at', NEW.created_at,
            'auto_debit_since', NEW.auto_debit_since, 'business_days', NEW.business_days,
            'minimum_percent_bp', NEW.minimum_percent_bp)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_credit_cards_del AFTER DELETE ON credit_cards
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('credit_cards', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
            'brand', OLD.brand, 'credit_limit', OLD.credit_limit, 'closing_day', OLD.closing_day,
            'due_day', OLD.due_day, 'owner_user_id', OLD.owner_user_id,
            'payment_account_id', OLD.payment_account_id, 'active', OLD.active, 'created_at', OLD.created_at,
            'auto_debit_since', OLD.auto_debit_since, 'business_days', OLD.business_days,
            'minimum_percent_bp', OLD.minimum_percent_bp)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_categories_ins AFTER INSERT ON categories
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('categories', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'kind', NEW.kind,
            'parent_id', NEW.parent_id, 'icon', NEW.icon, 'color', NEW.color, 'active', NEW.active,
            'created_at', NEW.created_at, 'budget_rollover', NEW.budget_rollover,
            'tax_deductible', NEW.tax_deductible)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_categories_upd AFTER UPDATE ON categories
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'kind', OLD.kind, 'parent_id', OLD.parent_id,
       'icon', OLD.icon, 'color', OLD.color, 'active', OLD.active, 'created_at', OLD.created_at,
       'budget_rollover', OLD.budget_rollover, 'tax_deductible', OLD.tax_deductible)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'kind', NEW.kind, 'parent_id', NEW.parent_id,
       'icon', NEW.icon, 'color', NEW.color, 'active', NEW.active, 'created_at', NEW.created_at,
       'budget_rollover', NEW.budget_rollover, 'tax_deductible', NEW.tax_deductible)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('categories', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'kind', OLD.kind,
            'parent_id', OLD.parent_id, 'icon', OLD.icon, 'color', OLD.color, 'active', OLD.active,
            'created_at', OLD.created_at, 'budget_rollover', OLD.budget_rollover,
            'tax_deductible', OLD.tax_deductible),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'kind', NEW.kind,
            'parent_id', NEW.parent_id, 'icon', NEW.icon, 'color', NEW.color, 'active', NEW.active,
            'created_at', NEW.created_at, 'budget_rollover', NEW.budget_rollover,
            'tax_deductible', NEW.tax_deductible)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_categories_del AFTER DELETE ON categories
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('categories', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'kind', OLD.kind,
            'parent_id', OLD.parent_id, 'icon', OLD.icon, 'color', OLD.color, 'active', OLD.active,
            'created_at', OLD.created_at, 'budget_rollover', OLD.budget_rollover,
            'tax_deductible', OLD.tax_deductible)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_budgets_ins AFTER INSERT ON budgets
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('budgets', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'category_id', NEW.category_id, 'year', NEW.year,
            'month', NEW.month, 'amount', NEW.amount, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_budgets_upd AFTER UPDATE ON budgets
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'category_id', OLD.category_id, 'year', OLD.year,
       'month', OLD.month, 'amount', OLD.amount, 'created_at', OLD.created_at)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'category_id', NEW.category_id, 'year', NEW.year,
       'month', NEW.month, 'amount', NEW.amount, 'created_at', NEW.created_at)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('budgets', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'category_id', OLD.category_id, 'year', OLD.year,
            'month', OLD.month, 'amount', OLD.amount, 'created_at', OLD.created_at),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'category_id', NEW.category_id, 'year', NEW.year,
            'month', NEW.month, 'amount', NEW.amount, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_budgets_del AFTER DELETE ON budgets
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('budgets', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'category_id', OLD.category_id, 'year', OLD.year,
            'month', OLD.month, 'amount', OLD.amount, 'created_at', OLD.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_goals_ins AFTER INSERT ON goals
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('goals', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'target_amount', NEW.target_amount,
            'current_amount', NEW.current_amount, 'deadline', NEW.deadline,
            'responsible_user_id', NEW.responsible_user_id, 'description', NEW.description, 'active', NEW.active,
            'created_at', NEW.created_at, 'account_id', NEW.account_id,
            'inflation_adjusted', NEW.inflation_adjusted, 'target_base', NEW.target_base,
            'target_base_month', NEW.target_base_month)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_goals_upd AFTER UPDATE ON goals
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'target_amount', OLD.target_amount,
       'current_amount', OLD.current_amount, 'deadline', OLD.deadline,
       'responsible_user_id', OLD.responsible_user_id, 'description', OLD.description, 'active', OLD.active,
       'created_at', OLD.created_at, 'account_id', OLD.account_id, 'inflation_adjusted', OLD.inflation_adjusted,
       'target_base', OLD.target_base, 'target_base_month', OLD.target_base_month)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'target_amount', NEW.target_amount,
       'current_amount', NEW.current_amount, 'deadline', NEW.deadline,
       'responsible_user_id', NEW.responsible_user_id, 'description', NEW.description, 'active', NEW.active,
       'created_at', NEW.created_at, 'account_id', NEW.account_id, 'inflation_adjusted', NEW.inflation_adjusted,
       'target_base', NEW.target_base, 'target_base_month', NEW.target_base_month)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('goals', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'target_amount', OLD.target_amount,
            'current_amount', OLD.current_amount, 'deadline', OLD.deadline,
            'responsible_user_id', OLD.responsible_user_id, 'description', OLD.description, 'active', OLD.active,
            'created_at', OLD.created_at, 'account_id', OLD.account_id,
            'inflation_adjusted', OLD.inflation_adjusted, 'target_base', OLD.target_base,
            'target_base_month', OLD.target_base_month),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'target_amount', NEW.target_amount,
            'current_amount', NEW.current_amount, 'deadline', NEW.deadline,
            'responsible_user_id', NEW.responsible_user_id, 'description', NEW.description, 'active', NEW.active,
            'created_at', NEW.created_at, 'account_id', NEW.account_id,
            'inflation_adjusted', NEW.inflation_adjusted, 'target_base', NEW.target_base,
            'target_base_month', NEW.target_base_month)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_goals_del AFTER DELETE ON goals
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('goals', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'target_amount', OLD.target_amount,
            'current_amount', OLD.current_amount, 'deadline', OLD.deadline,
            'responsible_user_id', OLD.responsible_user_id, 'description', OLD.description, 'active', OLD.active,
            'created_at', OLD.created_at, 'account_id', OLD.account_id,
            'inflation_adjusted', OLD.inflation_adjusted, 'target_base', OLD.target_base,
            'target_base_month', OLD.target_base_month)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_investments_ins AFTER INSERT ON investments
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('investments', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
            'type', NEW.type, 'quantity_e8', NEW.quantity_e8, 'average_price', NEW.average_price,
            'invested_amount', NEW.invested_amount, 'current_value', NEW.current_value,
            'application_date', NEW.application_date, 'responsible_user_id', NEW.responsible_user_id,
            'active', NEW.active, 'created_at', NEW.created_at, 'indexer', NEW.indexer,
            'indexer_percent_bp', NEW.indexer_percent_bp, 'accrued_until', NEW.accrued_until,
            'quote_symbol', NEW.quote_symbol, 'quote_updated_at', NEW.quote_updated_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_investments_upd AFTER UPDATE ON investments
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
       'type', OLD.type, 'quantity_e8', OLD.quantity_e8, 'average_price', OLD.average_price,
       'invested_amount', OLD.invested_amount, 'application_date', OLD.application_date,
       'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active, 'created_at', OLD.created_at,
       'indexer', OLD.indexer, 'indexer_percent_bp', OLD.indexer_percent_bp, 'quote_symbol', OLD.quote_symbol)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
       'type', NEW.type, 'quantity_e8', NEW.quantity_e8, 'average_price', NEW.average_price,
       'invested_amount', NEW.invested_amount, 'application_date', NEW.application_date,
       'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active, 'created_at', NEW.created_at,
       'indexer', NEW.indexer, 'indexer_percent_bp', NEW.indexer_percent_bp, 'quote_symbol', NEW.quote_symbol)
  OR (NEW.current_value IS NOT OLD.current_value AND NEW.accrued_until IS OLD.accrued_until
      AND NEW.quote_updated_at IS OLD.quote_updated_at)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('investments', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
            'type', OLD.type, 'quantity_e8', OLD.quantity_e8, 'average_price', OLD.average_price,
            'invested_amount', OLD.invested_amount, 'current_value', OLD.current_value,
            'application_date', OLD.application_date, 'responsible_user_id', OLD.responsible_user_id,
            'active', OLD.active, 'created_at', OLD.created_at, 'indexer', OLD.indexer,
            'indexer_percent_bp', OLD.indexer_percent_bp, 'accrued_until', OLD.accrued_until,
            'quote_symbol', OLD.quote_symbol, 'quote_updated_at', OLD.quote_updated_at),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'institution', NEW.institution,
            'type', NEW.type, 'quantity_e8', NEW.quantity_e8, 'average_price', NEW.average_price,
            'invested_amount', NEW.invested_amount, 'current_value', NEW.current_value,
            'application_date', NEW.application_date, 'responsible_user_id', NEW.responsible_user_id,
            'active', NEW.active, 'created_at', NEW.created_at, 'indexer', NEW.indexer,
            'indexer_percent_bp', NEW.indexer_percent_bp, 'accrued_until', NEW.accrued_until,
            'quote_symbol', NEW.quote_symbol, 'quote_updated_at', NEW.quote_updated_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_investments_del AFTER DELETE ON investments
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('investments', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'institution', OLD.institution,
            'type', OLD.type, 'quantity_e8', OLD.quantity_e8, 'average_price', OLD.average_price,
            'invested_amount', OLD.invested_amount, 'current_value', OLD.current_value,
            'application_date', OLD.application_date, 'responsible_user_id', OLD.responsible_user_id,
            'active', OLD.active, 'created_at', OLD.created_at, 'indexer', OLD.indexer,
            'indexer_percent_bp', OLD.indexer_percent_bp, 'accrued_until', OLD.accrued_until,
            'quote_symbol', OLD.quote_symbol, 'quote_updated_at', OLD.quote_updated_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_liabilities_ins AFTER INSERT ON liabilities
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('liabilities', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'type', NEW.type,
            'original_amount', NEW.original_amount, 'current_balance', NEW.current_balance,
            'total_installments', NEW.total_installments, 'paid_installments', NEW.paid_installments,
            'interest_rate_monthly_bp', NEW.interest_rate_monthly_bp, 'due_day', NEW.due_day,
            'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active, 'created_at', NEW.created_at,
            'amortization', NEW.amortization, 'interest_rate_monthly_ppm', NEW.interest_rate_monthly_ppm,
            'first_due_date', NEW.first_due_date)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_liabilities_upd AFTER UPDATE ON liabilities
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'type', OLD.type,
       'original_amount', OLD.original_amount, 'current_balance', OLD.current_balance,
       'total_installments', OLD.total_installments, 'paid_installments', OLD.paid_installments,
       'interest_rate_monthly_bp', OLD.interest_rate_monthly_bp, 'due_day', OLD.due_day,
       'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active, 'created_at', OLD.created_at,
       'amortization', OLD.amortization, 'interest_rate_monthly_ppm', OLD.interest_rate_monthly_ppm,
       'first_due_date', OLD.first_due_date)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'type', NEW.type,
       'original_amount', NEW.original_amount, 'current_balance', NEW.current_balance,
       'total_installments', NEW.total_installments, 'paid_installments', NEW.paid_installments,
       'interest_rate_monthly_bp', NEW.interest_rate_monthly_bp, 'due_day', NEW.due_day,
       'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active, 'created_at', NEW.created_at,
       'amortization', NEW.amortization, 'interest_rate_monthly_ppm', NEW.interest_rate_monthly_ppm,
       'first_due_date', NEW.first_due_date)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('liabilities', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'type', OLD.type,
            'original_amount', OLD.original_amount, 'current_balance', OLD.current_balance,
            'total_installments', OLD.total_installments, 'paid_installments', OLD.paid_installments,
            'interest_rate_monthly_bp', OLD.interest_rate_monthly_bp, 'due_day', OLD.due_day,
            'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active, 'created_at', OLD.created_at,
            'amortization', OLD.amortization, 'interest_rate_monthly_ppm', OLD.interest_rate_monthly_ppm,
            'first_due_date', OLD.first_due_date),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'type', NEW.type,
            'original_amount', NEW.original_amount, 'current_balance', NEW.current_balance,
            'total_installments', NEW.total_installments, 'paid_installments', NEW.paid_installments,
            'interest_rate_monthly_bp', NEW.interest_rate_monthly_bp, 'due_day', NEW.due_day,
            'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active, 'created_at', NEW.created_at,
            'amortization', NEW.amortization, 'interest_rate_monthly_ppm', NEW.interest_rate_monthly_ppm,
            'first_due_date', NEW.first_due_date)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_liabilities_del AFTER DELETE ON liabilities
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('liabilities', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'type', OLD.type,
            'original_amount', OLD.original_amount, 'current_balance', OLD.current_balance,
            'total_installments', OLD.total_installments, 'paid_installments', OLD.paid_installments,
            'interest_rate_monthly_bp', OLD.interest_rate_monthly_bp, 'due_day', OLD.due_day,
            'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active, 'created_at', OLD.created_at,
            'amortization', OLD.amortization, 'interest_rate_monthly_ppm', OLD.interest_rate_monthly_ppm,
            'first_due_date', OLD.first_due_date)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_assets_ins AFTER INSERT ON assets
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('assets', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'type', NEW.type,
            'current_value', NEW.current_value, 'responsible_user_id', NEW.responsible_user_id,
            'active', NEW.active, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_assets_upd AFTER UPDATE ON assets
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'type', OLD.type,
       'current_value', OLD.current_value, 'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active,
       'created_at', OLD.created_at)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'type', NEW.type,
       'current_value', NEW.current_value, 'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active,
       'created_at', NEW.created_at)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('assets', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'type', OLD.type,
            'current_value', OLD.current_value, 'responsible_user_id', OLD.responsible_user_id,
            'active', OLD.active, 'created_at', OLD.created_at),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'type', NEW.type,
            'current_value', NEW.current_value, 'responsible_user_id', NEW.responsible_user_id,
            'active', NEW.active, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_assets_del AFTER DELETE ON assets
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('assets', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'type', OLD.type,
            'current_value', OLD.current_value, 'responsible_user_id', OLD.responsible_user_id,
            'active', OLD.active, 'created_at', OLD.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_recurring_transactions_ins AFTER INSERT ON recurring_transactions
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('recurring_transactions', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'type', NEW.type, 'description', NEW.description,
            'amount', NEW.amount, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count,
            'start_date', NEW.start_date, 'end_date', NEW.end_date, 'occurrences', NEW.occurrences,
            'category_id', NEW.category_id, 'account_id', NEW.account_id,
            'destination_account_id', NEW.destination_account_id, 'credit_card_id', NEW.credit_card_id,
            'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active, 'created_at', NEW.created_at,
            'business_days', NEW.business_days, 'project_id', NEW.project_id, 'day_rule', NEW.day_rule,
            'day_rule_n', NEW.day_rule_n, 'business_shift', NEW.business_shift, 'amount_rule', NEW.amount_rule,
            'daily_amount', NEW.daily_amount, 'days_reference', NEW.days_reference)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_recurring_transactions_upd AFTER UPDATE ON recurring_transactions
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'type', OLD.type, 'description', OLD.description,
       'amount', OLD.amount, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count,
       'start_date', OLD.start_date, 'end_date', OLD.end_date, 'occurrences', OLD.occurrences,
       'category_id', OLD.category_id, 'account_id', OLD.account_id,
       'destination_account_id', OLD.destination_account_id, 'credit_card_id', OLD.credit_card_id,
       'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active, 'created_at', OLD.created_at,
       'business_days', OLD.business_days, 'project_id', OLD.project_id, 'day_rule', OLD.day_rule,
       'day_rule_n', OLD.day_rule_n, 'business_shift', OLD.business_shift, 'amount_rule', OLD.amount_rule,
       'daily_amount', OLD.daily_amount, 'days_reference', OLD.days_reference)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'type', NEW.type, 'description', NEW.description,
       'amount', NEW.amount, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count,
       'start_date', NEW.start_date, 'end_date', NEW.end_date, 'occurrences', NEW.occurrences,
       'category_id', NEW.category_id, 'account_id', NEW.account_id,
       'destination_account_id', NEW.destination_account_id, 'credit_card_id', NEW.credit_card_id,
       'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active, 'created_at', NEW.created_at,
       'business_days', NEW.business_days, 'project_id', NEW.project_id, 'day_rule', NEW.day_rule,
       'day_rule_n', NEW.day_rule_n, 'business_shift', NEW.business_shift, 'amount_rule', NEW.amount_rule,
       'daily_amount', NEW.daily_amount, 'days_reference', NEW.days_reference)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('recurring_transactions', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'type', OLD.type, 'description', OLD.description,
            'amount', OLD.amount, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count,
            'start_date', OLD.start_date, 'end_date', OLD.end_date, 'occurrences', OLD.occurrences,
            'category_id', OLD.category_id, 'account_id', OLD.account_id,
            'destination_account_id', OLD.destination_account_id, 'credit_card_id', OLD.credit_card_id,
            'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active, 'created_at', OLD.created_at,
            'business_days', OLD.business_days, 'project_id', OLD.project_id, 'day_rule', OLD.day_rule,
            'day_rule_n', OLD.day_rule_n, 'business_shift', OLD.business_shift, 'amount_rule', OLD.amount_rule,
            'daily_amount', OLD.daily_amount, 'days_reference', OLD.days_reference),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'type', NEW.type, 'description', NEW.description,
            'amount', NEW.amount, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count,
            'start_date', NEW.start_date, 'end_date', NEW.end_date, 'occurrences', NEW.occurrences,
            'category_id', NEW.category_id, 'account_id', NEW.account_id,
            'destination_account_id', NEW.destination_account_id, 'credit_card_id', NEW.credit_card_id,
            'responsible_user_id', NEW.responsible_user_id, 'active', NEW.active, 'created_at', NEW.created_at,
            'business_days', NEW.business_days, 'project_id', NEW.project_id, 'day_rule', NEW.day_rule,
            'day_rule_n', NEW.day_rule_n, 'business_shift', NEW.business_shift, 'amount_rule', NEW.amount_rule,
            'daily_amount', NEW.daily_amount, 'days_reference', NEW.days_reference)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_recurring_transactions_del AFTER DELETE ON recurring_transactions
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('recurring_transactions', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'type', OLD.type, 'description', OLD.description,
            'amount', OLD.amount, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count,
            'start_date', OLD.start_date, 'end_date', OLD.end_date, 'occurrences', OLD.occurrences,
            'category_id', OLD.category_id, 'account_id', OLD.account_id,
            'destination_account_id', OLD.destination_account_id, 'credit_card_id', OLD.credit_card_id,
            'responsible_user_id', OLD.responsible_user_id, 'active', OLD.active, 'created_at', OLD.created_at,
            'business_days', OLD.business_days, 'project_id', OLD.project_id, 'day_rule', OLD.day_rule,
            'day_rule_n', OLD.day_rule_n, 'business_shift', OLD.business_shift, 'amount_rule', OLD.amount_rule,
            'daily_amount', OLD.daily_amount, 'days_reference', OLD.days_reference)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_projects_ins AFTER INSERT ON projects
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('projects', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'color', NEW.color, 'budget', NEW.budget,
            'start_date', NEW.start_date, 'end_date', NEW.end_date, 'notes', NEW.notes, 'active', NEW.active,
            'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_projects_upd AFTER UPDATE ON projects
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'color', OLD.color, 'budget', OLD.budget,
       'start_date', OLD.start_date, 'end_date', OLD.end_date, 'notes', OLD.notes, 'active', OLD.active,
       'created_at', OLD.created_at)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'color', NEW.color, 'budget', NEW.budget,
       'start_date', NEW.start_date, 'end_date', NEW.end_date, 'notes', NEW.notes, 'active', NEW.active,
       'created_at', NEW.created_at)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('projects', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'color', OLD.color, 'budget', OLD.budget,
            'start_date', OLD.start_date, 'end_date', OLD.end_date, 'notes', OLD.notes, 'active', OLD.active,
            'created_at', OLD.created_at),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'color', NEW.color, 'budget', NEW.budget,
            'start_date', NEW.start_date, 'end_date', NEW.end_date, 'notes', NEW.notes, 'active', NEW.active,
            'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_projects_del AFTER DELETE ON projects
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('projects', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'color', OLD.color, 'budget', OLD.budget,
            'start_date', OLD.start_date, 'end_date', OLD.end_date, 'notes', OLD.notes, 'active', OLD.active,
            'created_at', OLD.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_tags_ins AFTER INSERT ON tags
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('tags', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_tags_upd AFTER UPDATE ON tags
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'created_at', OLD.created_at)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'created_at', NEW.created_at)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('tags', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'created_at', OLD.created_at),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'name', NEW.name, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_tags_del AFTER DELETE ON tags
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('tags', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'name', OLD.name, 'created_at', OLD.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_family_members_ins AFTER INSERT ON family_members
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('family_members', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'user_id', NEW.user_id, 'role', NEW.role,
            'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_family_members_upd AFTER UPDATE ON family_members
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'user_id', OLD.user_id, 'role', OLD.role,
       'created_at', OLD.created_at)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'user_id', NEW.user_id, 'role', NEW.role,
       'created_at', NEW.created_at)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('family_members', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'user_id', OLD.user_id, 'role', OLD.role,
            'created_at', OLD.created_at),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'user_id', NEW.user_id, 'role', NEW.role,
            'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_family_members_del AFTER DELETE ON family_members
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('family_members', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'user_id', OLD.user_id, 'role', OLD.role,
            'created_at', OLD.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_seasonal_items_ins AFTER INSERT ON seasonal_items
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('seasonal_items', NEW.id, 'insert',
          json_object('new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'description', NEW.description,
            'category_id', NEW.category_id, 'amount', NEW.amount, 'month', NEW.month,
            'start_year', NEW.start_year, 'end_year', NEW.end_year, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_seasonal_items_upd AFTER UPDATE ON seasonal_items
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'description', OLD.description, 'category_id', OLD.category_id,
       'amount', OLD.amount, 'month', OLD.month, 'start_year', OLD.start_year, 'end_year', OLD.end_year,
       'created_at', OLD.created_at)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'description', NEW.description, 'category_id', NEW.category_id,
       'amount', NEW.amount, 'month', NEW.month, 'start_year', NEW.start_year, 'end_year', NEW.end_year,
       'created_at', NEW.created_at)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('seasonal_items', NEW.id, 'update',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'description', OLD.description,
            'category_id', OLD.category_id, 'amount', OLD.amount, 'month', OLD.month,
            'start_year', OLD.start_year, 'end_year', OLD.end_year, 'created_at', OLD.created_at),
                      'new', json_object(
            'id', NEW.id, 'family_id', NEW.family_id, 'description', NEW.description,
            'category_id', NEW.category_id, 'amount', NEW.amount, 'month', NEW.month,
            'start_year', NEW.start_year, 'end_year', NEW.end_year, 'created_at', NEW.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_seasonal_items_del AFTER DELETE ON seasonal_items
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('seasonal_items', OLD.id, 'delete',
          json_object('old', json_object(
            'id', OLD.id, 'family_id', OLD.family_id, 'description', OLD.description,
            'category_id', OLD.category_id, 'amount', OLD.amount, 'month', OLD.month,
            'start_year', OLD.start_year, 'end_year', OLD.end_year, 'created_at', OLD.created_at)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

CREATE TRIGGER trg_hist_settings_ins AFTER INSERT ON settings
WHEN NEW.key <> 'pin_hash' AND NEW.key NOT LIKE 'online_%'
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('settings', NEW.key, 'insert',
          json_object('new', json_object(
            'key', NEW.key, 'value', NEW.value)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_settings_upd AFTER UPDATE ON settings
WHEN OLD.key <> 'pin_hash' AND OLD.key NOT LIKE 'online_%'
  AND NEW.key <> 'pin_hash' AND NEW.key NOT LIKE 'online_%'
  AND (NEW.key IS NOT OLD.key OR NEW.value IS NOT OLD.value)
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('settings', NEW.key, 'update',
          json_object('old', json_object(
            'key', OLD.key, 'value', OLD.value),
                      'new', json_object(
            'key', NEW.key, 'value', NEW.value)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;
CREATE TRIGGER trg_hist_settings_del AFTER DELETE ON settings
WHEN OLD.key <> 'pin_hash' AND OLD.key NOT LIKE 'online_%'
BEGIN
  INSERT INTO audit_log (entity, entity_id, action, payload, user_id)
  VALUES ('settings', OLD.key, 'delete',
          json_object('old', json_object(
            'key', OLD.key, 'value', OLD.value)),
          (SELECT user_id FROM app_session WHERE id = 1));
END;

-- Last: the update that stamps updated_by touches no recorded column, so it fires nothing more.
CREATE TRIGGER trg_tx_updated_by AFTER UPDATE ON transactions
WHEN json_object(
       'id', OLD.id, 'family_id', OLD.family_id, 'type', OLD.type, 'description', OLD.description,
       'amount', OLD.amount, 'date', OLD.date, 'account_id', OLD.account_id,
       'destination_account_id', OLD.destination_account_id, 'credit_card_id', OLD.credit_card_id,
       'invoice_id', OLD.invoice_id, 'category_id', OLD.category_id,
       'responsible_user_id', OLD.responsible_user_id, 'recurring_id', OLD.recurring_id,
       'investment_id', OLD.investment_id, 'payment_method', OLD.payment_method, 'status', OLD.status,
       'notes', OLD.notes, 'created_at', OLD.created_at, 'reconciled_at', OLD.reconciled_at,
       'recurring_date', OLD.recurring_date, 'project_id', OLD.project_id, 'boleto_code', OLD.boleto_code)
  IS NOT json_object(
       'id', NEW.id, 'family_id', NEW.family_id, 'type', NEW.type, 'description', NEW.description,
       'amount', NEW.amount, 'date', NEW.date, 'account_id', NEW.account_id,
       'destination_account_id', NEW.destination_account_id, 'credit_card_id', NEW.credit_card_id,
       'invoice_id', NEW.invoice_id, 'category_id', NEW.category_id,
       'responsible_user_id', NEW.responsible_user_id, 'recurring_id', NEW.recurring_id,
       'investment_id', NEW.investment_id, 'payment_method', NEW.payment_method, 'status', NEW.status,
       'notes', NEW.notes, 'created_at', NEW.created_at, 'reconciled_at', NEW.reconciled_at,
       'recurring_date', NEW.recurring_date, 'project_id', NEW.project_id, 'boleto_code', NEW.boleto_code)
BEGIN
  UPDATE transactions SET updated_by = (SELECT user_id FROM app_session WHERE id = 1) WHERE id = NEW.id;
END;
)sql";

}  // namespace valmora::db::schema
