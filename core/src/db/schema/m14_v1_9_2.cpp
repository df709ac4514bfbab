// Migration 14 "v1_9_2": a recurring rule ended before its start. A rule whose start was moved to
// a later day and that is ended before that start stores the day it was ended as its end, which
// then comes before the start; the row's rule that an end is never before the start goes. The
// checks of a typed end stay with the program.
// Runs with foreign keys off: `recurring_transactions` is rebuilt without that CHECK (new table,
// copy, drop, rename), every other column, constraint and reference as before; dropping the
// table drops its history triggers, which are made again as they were.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

// The INSERT and SELECT lists must stay in the same column order: STRICT checks only types, so two
// TEXT columns named in different orders would swap their values with no error. The triggers are
// made after the copy, so copying the rows writes no audit_log entries. updated_at is left out of
// the JSON payloads and of the update trigger's WHEN test, so an UPDATE that changes only
// updated_at, or nothing, logs no row. The user of each audit row is read from app_session row 1,
// and is NULL when that row is absent.
const std::string_view kV1_9_2 = R"sql(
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
  business_days          INTEGER NOT NULL DEFAULT 0 CHECK (business_days IN (0, 1)),
  project_id             TEXT    REFERENCES projects(id) ON DELETE RESTRICT,
  day_rule               TEXT    NOT NULL DEFAULT 'fixed'
    CHECK (day_rule IN ('fixed', 'calendar_from_end', 'business_day', 'business_from_end')),
  day_rule_n             INTEGER CHECK (day_rule_n IS NULL OR day_rule_n BETWEEN 1 AND 23),
  business_shift         TEXT    NOT NULL DEFAULT 'none' CHECK (business_shift IN ('none', 'next', 'previous')),
  amount_rule            TEXT    NOT NULL DEFAULT 'fixed' CHECK (amount_rule IN ('fixed', 'per_business_day')),
  daily_amount           INTEGER CHECK (daily_amount IS NULL OR daily_amount > 0),
  days_reference         TEXT    NOT NULL DEFAULT 'same_month'
    CHECK (days_reference IN ('same_month', 'next_month', 'previous_month')),
  CHECK ((account_id IS NULL) <> (credit_card_id IS NULL)),
  CHECK (type = 'expense' OR credit_card_id IS NULL),
  CHECK (type <> 'transfer' OR (destination_account_id IS NOT NULL AND destination_account_id <> account_id
                                AND category_id IS NULL)),
  CHECK (type = 'transfer' OR destination_account_id IS NULL)
) STRICT;
INSERT INTO recurring_transactions_new (id, family_id, type, description, amount, frequency, interval_count,
                                        start_date, end_date, occurrences, category_id, account_id,
                                        destination_account_id, credit_card_id, responsible_user_id, active,
                                        created_at, updated_at, business_days, project_id, day_rule, day_rule_n,
                                        business_shift, amount_rule, daily_amount, days_reference)
SELECT id, family_id, type, description, amount, frequency, interval_count,
       start_date, end_date, occurrences, category_id, account_id,
       destination_account_id, credit_card_id, responsible_user_id, active,
       created_at, updated_at, business_days, project_id, day_rule, day_rule_n,
       business_shift, amount_rule, daily_amount, days_reference
FROM recurring_transactions;
DROP TABLE recurring_transactions;
ALTER TABLE recurring_transactions_new RENAME TO recurring_transactions;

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
)sql";

}  // namespace valmora::db::schema
