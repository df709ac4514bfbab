/*
 * Stores and reads one family's named search filters in the `saved_filters` table. Each public
 * operation first resolves the current family and scopes every statement by both `id` and
 * `family_id`. Writes pass through validate_saved_filter_input first, and the answer is always the
 * family's whole list, reloaded by load_for in position-then-name order. Unique-constraint
 * failures on the name become invalid-input errors through map_duplicate_filter_name, and an
 * update or delete that touches no row becomes NotFound. Reordering reuses one prepared statement
 * inside a single transaction.
 */
#include "core/src/services/saved_filters/saved_filters.h"

#include <sqlite3.h>

#include <array>

#include <fmt/format.h>

#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/text/json_depth.h"
#include "core/src/text/text.h"

namespace valmora::services::saved_filters {
namespace {

using nlohmann::json;

// These are the only accepted periods, matched exactly after trimming, so case matters:
// "This_Month" is refused.
constexpr std::array<std::string_view, 4> kPeriods = {"this_month", "last_month", "last_90_days", "this_year"};

constexpr auto kLoadFilters = R"sql(
SELECT id, name, period, filter, position FROM saved_filters
WHERE family_id = ?1 ORDER BY position, name)sql";
// The count does two jobs: it enforces kMaxSavedFilters and it gives the new filter's position.
// After a delete, positions can have gaps. For example, with filters at 0 and 2 the count is 2, so
// a new filter also gets position 2 and sorts against the other one by name.
constexpr auto kCountFilters = R"sql(SELECT COUNT(*) FROM saved_filters WHERE family_id = ?1)sql";
constexpr auto kInsertFilter = R"sql(
INSERT INTO saved_filters (id, family_id, name, period, filter, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6))sql";
// Position is not in the SET list, so an edit keeps the filter where it is in the order.
constexpr auto kUpdateFilter = R"sql(
UPDATE saved_filters SET name = ?3, period = ?4, filter = ?5 WHERE id = ?1 AND family_id = ?2)sql";
constexpr auto kSetPosition = R"sql(UPDATE saved_filters SET position = ?3 WHERE id = ?1 AND family_id = ?2)sql";
constexpr auto kDeleteFilter = R"sql(DELETE FROM saved_filters WHERE id = ?1 AND family_id = ?2)sql";

constexpr auto kFilterNotFound = "filtro não encontrado";

// Columns are read in the SELECT order of kLoadFilters. Stored filter text that does not parse
// reads as JSON null, so one damaged row does not make the whole load fail.
SavedFilter read_saved_filter_row(const db::Row& row) {
  SavedFilter out;
  out.id = row.text(0);
  out.name = row.text(1);
  out.period = row.opt_text(2);
  out.filter = text::parse_stored_json(row.text(3));
  if (out.filter.is_discarded()) out.filter = nullptr;
  out.position = row.int64(4);
  return out;
}

// The family's unique name is the one constraint that means "this name is taken"; every other
// failure (a check, a foreign key) passes unchanged.
AppError map_duplicate_filter_name(const AppError& error, std::string_view name) {
  if (error.kind() == ErrorKind::DbError && error.sqlite_code() == SQLITE_CONSTRAINT_UNIQUE) {
    return invalid_input(fmt::format("já existe um filtro chamado {}", name));
  }
  return error;
}

// Takes an already resolved family id, so the writers reload without looking the family up a
// second time.
std::vector<SavedFilter> load_for(db::Db& db, const std::string& family_id) {
  std::vector<SavedFilter> out;
  db.query(kLoadFilters, [&](const db::Row& row) { out.push_back(read_saved_filter_row(row)); }, family_id);
  return out;
}

}  // namespace

ValidatedSavedFilter validate_saved_filter_input(const SavedFilterInput& in) {
  ValidatedSavedFilter out;
  out.name = text::clean_name(in.name, "do filtro");
  if (in.period) {
    std::string period = text::trim(*in.period);
    if (!period.empty()) {
      bool known = false;
      // A linear scan over the four periods; once a match sets `known` to true it stays true.
      for (const auto p : kPeriods) known = known || p == period;
      if (!known) throw invalid_input("período inválido");
      out.period = std::move(period);
    }
  }
  // The depth check runs before the copy and the dump, so deeply nested input is refused before
  // any serialisation. Arrays, strings and null fail the object test.
  if (!in.filter.is_object() || text::json_deeper_than(in.filter, text::kMaxKeptJsonDepth)) {
    throw invalid_input("filtro inválido");
  }
  json filter = in.filter;
  // Erasing on an object removes only top-level keys, and a missing key is a no-op, so nested
  // `from`/`to` members are kept.
  filter.erase("from");
  filter.erase("to");
  // Compact, keys in byte order at every depth (the object type is an ordered map). Text that is
  // not valid UTF-8 can only come from a caller inside the process; it is kept readable.
  out.filter = filter.dump(-1, ' ', false, json::error_handler_t::replace);
  // Written back, numbers may take more room than they were sent in ("9e9" is "9000000000.0").
  if (out.filter.size() > text::kMaxFreeTextBytes) throw invalid_input("filtro inválido");
  return out;
}

std::vector<SavedFilter> load_saved_filters(db::Db& db) { return load_for(db, current_family_id(db)); }

std::vector<SavedFilter> create_saved_filter(db::Db& db, const SavedFilterInput& in) {
  const std::string family_id = current_family_id(db);
  const ValidatedSavedFilter valid = validate_saved_filter_input(in);
  // No result counts as zero filters.
  const std::int64_t count = db.query_int(kCountFilters, family_id).value_or(0);
  if (count >= kMaxSavedFilters) {
    throw invalid_input(fmt::format("dá para guardar até {} filtros; exclua um antes", kMaxSavedFilters));
  }
  try {
    // Every new filter gets a fresh v7 UUID. The period binds as absent when none was given.
    db.exec(kInsertFilter, ids::new_uuid_v7(), family_id, valid.name, valid.period, valid.filter, count);
  } catch (const AppError& e) {
    throw map_duplicate_filter_name(e, valid.name);
  }
  return load_for(db, family_id);
}

std::vector<SavedFilter> update_saved_filter(db::Db& db, std::string_view id, const SavedFilterInput& in) {
  const std::string family_id = current_family_id(db);
  const ValidatedSavedFilter valid = validate_saved_filter_input(in);
  int changed = 0;
  try {
    // exec answers the number of rows changed. Zero means the id is not one of this family's
    // filters.
    changed = db.exec(kUpdateFilter, id, family_id, valid.name, valid.period, valid.filter);
  } catch (const AppError& e) {
    throw map_duplicate_filter_name(e, valid.name);
  }
  if (changed == 0) throw not_found(kFilterNotFound);
  return load_for(db, family_id);
}

std::vector<SavedFilter> reorder_saved_filters(db::Db& db, const std::vector<std::string>& ids) {
  // The transaction is opened before anything is read, so every position change commits together.
  // The header promises that a failure before commit changes nothing.
  db::Transaction tx(db);
  const std::string family_id = current_family_id(db);
  // The statement is prepared once and reset before each run instead of being prepared once per
  // id.
  db::Stmt set_position(db, kSetPosition);
  // The index advances for every listed id, even an id that matches no row. For ids ["x", "a"]
  // with "x" unknown, "a" gets position 1.
  std::int64_t index = 0;
  for (const auto& id : ids) {
    set_position.reset();
    set_position.bind_all(id, family_id, index++);
    set_position.run();
  }
  tx.commit();
  return load_for(db, family_id);
}

std::vector<SavedFilter> delete_saved_filter(db::Db& db, std::string_view id) {
  const std::string family_id = current_family_id(db);
  // A missing id and another family's id both give the same NotFound.
  if (db.exec(kDeleteFilter, id, family_id) == 0) throw not_found(kFilterNotFound);
  return load_for(db, family_id);
}

}  // namespace valmora::services::saved_filters
