// Migration 8 "v1_6": the daily value history of investments, amortization systems of loans,
// seasonal budget items, saved filters and boleto lines.
// FROZEN: released scripts are never edited (their checksums are stored in users' databases).
#include "core/src/db/schema/scripts.h"

namespace valmora::db::schema {

// Holds the migration's SQL as one raw string. investment_values keeps at most one point per
// investment and day. The backfill first writes today's local-date point from current_value. It
// then writes a point on the application date, only if that date matches the pattern and is
// earlier than today, worth invested_amount minus the investedDelta of deposit and redeem audit
// rows that have no matching undo, floored at 0: 1000 invested with deltas +300 and -100 gives
// 800. The insert trigger writes the same two points. The update trigger overwrites today's point,
// labelled quote, movement or manual in that priority. Old monthly bp rates are copied times 100,
// so 150 becomes 15000 ppm.
const std::string_view kV1_6 = R"sql(
CREATE TABLE investment_values (
  investment_id TEXT    NOT NULL REFERENCES investments(id) ON DELETE CASCADE,
  date          TEXT    NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  value         INTEGER NOT NULL CHECK (value >= 0),
  quantity_e8   INTEGER CHECK (quantity_e8 IS NULL OR quantity_e8 >= 0),
  price         INTEGER CHECK (price IS NULL OR price >= 0),
  source        TEXT    NOT NULL CHECK (source IN ('initial', 'manual', 'quote', 'movement', 'history')),
  updated_at    TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  PRIMARY KEY (investment_id, date)
) STRICT, WITHOUT ROWID;

-- Today's point of every investment (the local date of the computer).
INSERT INTO investment_values (investment_id, date, value, quantity_e8, source)
SELECT id, date('now', 'localtime'), current_value, quantity_e8, 'initial'
FROM investments;

-- The point of the application date: what was invested then, i.e. the invested amount less the
-- deposits and redemptions recorded since (those not undone).
INSERT INTO investment_values (investment_id, date, value, quantity_e8, source)
SELECT i.id, i.application_date,
       CAST(max(0, i.invested_amount - COALESCE((
         SELECT SUM(json_extract(m.payload, '$.investedDelta'))
         FROM audit_log m
         WHERE m.entity = 'investment' AND m.entity_id = i.id AND m.action IN ('deposit', 'redeem')
           AND NOT EXISTS (SELECT 1 FROM audit_log u
                           WHERE u.entity = 'investment' AND u.entity_id = m.entity_id AND u.action = 'undo'
                             AND json_extract(u.payload, '$.movementId') = m.id)), 0)) AS INTEGER),
       NULL, 'initial'
FROM investments i
WHERE i.application_date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'
  AND i.application_date < date('now', 'localtime')
ON CONFLICT (investment_id, date) DO NOTHING;

CREATE TRIGGER trg_investment_values_insert AFTER INSERT ON investments
BEGIN
  INSERT INTO investment_values (investment_id, date, value, quantity_e8, source)
  VALUES (NEW.id, date('now', 'localtime'), NEW.current_value, NEW.quantity_e8, 'initial')
  ON CONFLICT (investment_id, date) DO UPDATE
    SET value = excluded.value, quantity_e8 = excluded.quantity_e8,
        updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now');
  INSERT INTO investment_values (investment_id, date, value, quantity_e8, source)
  SELECT NEW.id, NEW.application_date, NEW.invested_amount, NEW.quantity_e8, 'initial'
  WHERE NEW.application_date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'
    AND NEW.application_date < date('now', 'localtime')
  ON CONFLICT (investment_id, date) DO NOTHING;
END;

CREATE TRIGGER trg_investment_values_update AFTER UPDATE OF current_value, quantity_e8 ON investments
WHEN NEW.current_value IS NOT OLD.current_value OR NEW.quantity_e8 IS NOT OLD.quantity_e8
BEGIN
  INSERT INTO investment_values (investment_id, date, value, quantity_e8, source)
  VALUES (NEW.id, date('now', 'localtime'), NEW.current_value, NEW.quantity_e8,
          CASE
            WHEN NEW.quote_updated_at IS NOT OLD.quote_updated_at THEN 'quote'
            WHEN NEW.invested_amount IS NOT OLD.invested_amount THEN 'movement'
            ELSE 'manual'
          END)
  ON CONFLICT (investment_id, date) DO UPDATE
    SET value = excluded.value, quantity_e8 = excluded.quantity_e8, source = excluded.source,
        updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now');
END;

ALTER TABLE liabilities ADD COLUMN amortization TEXT NOT NULL DEFAULT 'none' CHECK (amortization IN ('none', 'sac', 'price'));
ALTER TABLE liabilities ADD COLUMN interest_rate_monthly_ppm INTEGER CHECK (interest_rate_monthly_ppm IS NULL OR interest_rate_monthly_ppm >= 0);
ALTER TABLE liabilities ADD COLUMN first_due_date TEXT;
UPDATE liabilities SET interest_rate_monthly_ppm = interest_rate_monthly_bp * 100
WHERE interest_rate_monthly_bp IS NOT NULL;

ALTER TABLE transactions ADD COLUMN boleto_code TEXT
  CHECK (boleto_code IS NULL OR (length(boleto_code) IN (47, 48) AND boleto_code NOT GLOB '*[^0-9]*'));
CREATE INDEX idx_tx_boleto ON transactions (boleto_code) WHERE boleto_code IS NOT NULL;

CREATE TABLE liability_amortizations (
  id                  TEXT    NOT NULL PRIMARY KEY,
  liability_id        TEXT    NOT NULL REFERENCES liabilities(id) ON DELETE RESTRICT,
  date                TEXT    NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
  amount              INTEGER NOT NULL CHECK (amount > 0),
  mode                TEXT    NOT NULL CHECK (mode IN ('term', 'installment')),
  balance_before      INTEGER NOT NULL CHECK (balance_before >= 0),
  installments_before INTEGER CHECK (installments_before IS NULL OR installments_before >= 1),
  interest_saved      INTEGER NOT NULL DEFAULT 0,
  transaction_id      TEXT    REFERENCES transactions(id) ON DELETE RESTRICT,
  status              TEXT    NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'cancelled')),
  created_at          TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
) STRICT;
CREATE INDEX idx_amortizations_liability ON liability_amortizations (liability_id, status);

CREATE TABLE seasonal_items (
  id          TEXT    NOT NULL PRIMARY KEY,
  family_id   TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  description TEXT    NOT NULL CHECK (length(trim(description)) > 0),
  category_id TEXT    NOT NULL REFERENCES categories(id) ON DELETE RESTRICT,
  amount      INTEGER NOT NULL CHECK (amount > 0),
  month       INTEGER NOT NULL CHECK (month BETWEEN 1 AND 12),
  start_year  INTEGER NOT NULL CHECK (start_year BETWEEN 2000 AND 2200),
  end_year    INTEGER CHECK (end_year IS NULL OR end_year BETWEEN 2000 AND 2200),
  created_at  TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at  TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  CHECK (end_year IS NULL OR end_year >= start_year)
) STRICT;
CREATE INDEX idx_seasonal_family ON seasonal_items (family_id, month);

CREATE TABLE saved_filters (
  id         TEXT    NOT NULL PRIMARY KEY,
  family_id  TEXT    NOT NULL REFERENCES families(id) ON DELETE RESTRICT,
  name       TEXT    NOT NULL CHECK (length(trim(name)) > 0),
  period     TEXT    CHECK (period IS NULL OR period IN ('this_month', 'last_month', 'last_90_days', 'this_year')),
  filter     TEXT    NOT NULL CHECK (json_valid(filter)),
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  UNIQUE (family_id, name)
) STRICT;
)sql";

}  // namespace valmora::db::schema
