/*
 * Stores investment deposits and redemptions as audit_log rows whose JSON payloads the database
 * builds. An undo is a separate 'undo' row that names the movement's id, so no movement row is
 * ever changed. list_movements reads the movements with their undone flag. invested_at_application
 * subtracts the invested deltas of movements not undone from the stored invested amount.
 * movement_flows_since yields signed dated amounts logged after a given audit_log id.
 * movement_current_delta and last_audit_log_id read single values from the same log.
 */
#include "core/src/services/investments/movements.h"

#include <sqlite3.h>

#include <limits>

#include "core/src/error/app_error.h"
#include "core/src/services/investments/records.h"

namespace valmora::services::investments {
namespace {

// The database builds the payload: the merge patch appends the optional members after the
// first four and drops the ones that are null.
constexpr auto kInsertMovement = R"sql(INSERT INTO audit_log (entity, entity_id, action, payload)
VALUES ('investment', ?1, ?2,
        json_patch(json_object('amount', ?3, 'date', ?4, 'investedDelta', ?5, 'currentDelta', ?6),
                   json_object('accountId', ?7, 'transactionId', ?8, 'quantityDelta', ?9))))sql";

// The undo row only references the movement, and whether a movement counts is decided when
// reading.
constexpr auto kInsertUndo = R"sql(INSERT INTO audit_log (entity, entity_id, action, payload)
VALUES ('investment', ?1, 'undo', json_object('movementId', ?2)))sql";

// The undo entries are read once (the undone test: an undo entry of the same investment names
// the movement's id) instead of once per movement.
constexpr auto kListMovements = R"sql(WITH undone AS MATERIALIZED (
  SELECT json_extract(payload, '$.movementId') AS movement_id FROM audit_log
  WHERE entity = 'investment' AND entity_id = ?1 AND action = 'undo')
SELECT l.id, l.action,
       json_extract(l.payload, '$.amount'), typeof(json_extract(l.payload, '$.amount')),
       json_extract(l.payload, '$.date'), typeof(json_extract(l.payload, '$.date')),
       json_extract(l.payload, '$.investedDelta'), typeof(json_extract(l.payload, '$.investedDelta')),
       json_extract(l.payload, '$.accountId'), a.name, json_extract(l.payload, '$.transactionId'),
       json_extract(l.payload, '$.quantityDelta'),
       EXISTS (SELECT 1 FROM undone u WHERE u.movement_id = l.id)
FROM audit_log l
LEFT JOIN accounts a ON a.id = json_extract(l.payload, '$.accountId')
WHERE l.entity = 'investment' AND l.entity_id = ?1 AND l.action IN ('deposit', 'redeem')
ORDER BY l.id DESC)sql";

// There is no family filter here; the callers pass an id that has already been checked for the
// family.
constexpr auto kInvestedAmount = R"sql(SELECT invested_amount FROM investments WHERE id = ?1)sql";

// This query returns only movements after the given log id that were not undone, oldest first, so
// callers can replay them in order.
constexpr auto kFlowsSince = R"sql(WITH undone AS MATERIALIZED (
  SELECT json_extract(payload, '$.movementId') AS movement_id FROM audit_log
  WHERE entity = 'investment' AND entity_id = ?1 AND action = 'undo')
SELECT l.action, json_extract(l.payload, '$.date'), json_extract(l.payload, '$.amount')
FROM audit_log l
WHERE l.entity = 'investment' AND l.entity_id = ?1 AND l.action IN ('deposit', 'redeem') AND l.id > ?2
  AND NOT EXISTS (SELECT 1 FROM undone u WHERE u.movement_id = l.id)
ORDER BY l.id)sql";

constexpr auto kCurrentDelta = R"sql(SELECT json_extract(payload, '$.currentDelta') FROM audit_log WHERE id = ?1)sql";

// An empty log yields 0, which lies below every row id.
constexpr auto kLastAuditLogId = R"sql(SELECT COALESCE(MAX(id), 0) FROM audit_log)sql";

// A missing row is reported as a database not-found error with SQLITE_NOTFOUND.
AppError no_rows() { return db_error("Query returned no rows", SQLITE_NOTFOUND); }

// The column's value when the stored member has the expected type; a DbError otherwise.
void expect_type(const db::Row& row, int type_col, std::string_view expected, int value_col) {
  const std::string actual = row.text(type_col);
  // A missing payload member reads as type 'null' and also fails here.
  if (actual != expected) {
    throw db_error("Invalid column type " + actual + " at index: " + std::to_string(value_col), SQLITE_MISMATCH);
  }
}

// Every kind other than deposit is written as redeem.
std::string_view action_text(MovementKind kind) { return kind == MovementKind::deposit ? "deposit" : "redeem"; }

}  // namespace

// Returns the new log row id, which is the id that undo entries and kFlowsSince compare against.
std::int64_t insert_movement_entry(db::Db& db, const MovementEntry& e) {
  db.exec(kInsertMovement, e.investment_id, action_text(e.kind), e.amount, e.date, e.invested_delta, e.current_delta,
          e.account_id, e.transaction_id, e.quantity_delta_e8);
  return db.last_insert_rowid();
}

std::int64_t insert_undo_entry(db::Db& db, const std::string& investment_id, std::int64_t movement_id) {
  db.exec(kInsertUndo, investment_id, movement_id);
  return db.last_insert_rowid();
}

// get_investment runs first because the log query filters only by entity id, so a foreign
// investment fails before any row is read. The rows come newest first.
std::vector<InvestmentMovement> list_movements(db::Db& db, const std::string& family_id,
                                               const std::string& investment_id) {
  (void)get_investment(db, family_id, investment_id);
  std::vector<InvestmentMovement> out;
  db.query(
      kListMovements,
      [&](const db::Row& r) {
        // The types are checked before reading, so a malformed amount, date or invested delta
        // throws instead of reading as a converted value.
        expect_type(r, 3, "integer", 2);
        expect_type(r, 5, "text", 4);
        expect_type(r, 7, "integer", 6);
        InvestmentMovement m;
        m.id = r.int64(0);
        // The WHERE clause admits only deposit and redeem, so the else branch is redeem.
        m.kind = r.text(1) == "deposit" ? MovementKind::deposit : MovementKind::redeem;
        m.amount = r.int64(2);
        m.date = r.text(4);
        m.invested_delta = r.int64(6);
        m.account_id = r.opt_text(8);
        m.account_name = r.opt_text(9);
        m.transaction_id = r.opt_text(10);
        m.quantity_delta_e8 = r.opt_int64(11);
        m.undone = r.boolean(12);
        out.push_back(std::move(m));
      },
      investment_id);
  return out;
}

// For example, a stored 150000 with one deposit whose investedDelta is 50000, not undone, gives
// 100000 at application.
std::int64_t invested_at_application(db::Db& db, const std::string& family_id, const std::string& investment_id) {
  const auto invested = db.query_one(kInvestedAmount, [](const db::Row& r) { return r.int64(0); }, investment_id);
  // An unknown id throws the database not-found error rather than returning 0.
  if (!invested) throw no_rows();
  // Wrapping arithmetic: the stored rows keep every term far inside 64 bits, and a damaged
  // log must not make the program misbehave.
  std::uint64_t result = static_cast<std::uint64_t>(*invested);
  for (const auto& m : list_movements(db, family_id, investment_id)) {
    // Undone movements no longer count, so their deltas are not subtracted.
    if (!m.undone) result -= static_cast<std::uint64_t>(m.invested_delta);
  }
  return static_cast<std::int64_t>(result);
}

std::vector<IndexFlow> movement_flows_since(db::Db& db, const std::string& investment_id, std::int64_t after_id) {
  std::vector<IndexFlow> out;
  db.query(
      kFlowsSince,
      [&](const db::Row& r) {
        const auto date = r.opt_text(1);
        const auto amount = r.opt_int64(2);
        // Rows missing a date or an amount are skipped without error.
        if (!date || !amount) return;
        const auto day = dates::Date::parse(*date);
        // INT64_MIN is skipped because negating it for a redemption would overflow.
        if (!day || *amount == std::numeric_limits<std::int64_t>::min()) return;
        // Redemptions become negative, so a redeem of 3000 yields −3000.
        out.push_back(IndexFlow{*day, r.text(0) == "deposit" ? *amount : -*amount});
      },
      investment_id, after_id);
  return out;
}

std::optional<std::int64_t> movement_current_delta(db::Db& db, std::int64_t entry_id) {
  // The outer optional tells a missing row (which throws) from a row without a currentDelta (which
  // returns empty).
  std::optional<std::optional<std::int64_t>> found;
  db.query(kCurrentDelta, [&](const db::Row& r) { found = r.opt_int64(0); }, entry_id);
  if (!found) throw no_rows();
  return *found;
}

std::int64_t last_audit_log_id(db::Db& db) { return db.query_int(kLastAuditLogId).value_or(0); }

}  // namespace valmora::services::investments
