/*
 * Reads and changes a family's projects. Each read runs one SELECT whose subqueries total the
 * project's confirmed expenses, confirmed income, pending expenses and non-cancelled entries, and
 * map_project_row derives the remaining budget and the basis points used. Commands find the
 * current family, load the stored project (NotFound when absent), check input with
 * validate_project_input, write, and answer the whole list read again by load_project_summaries.
 * create_project, update_project and assign_project run inside a db::Transaction;
 * set_project_active and delete_project issue their statements without one.
 */
#include "core/src/services/projects/projects.h"

#include <fmt/format.h>

#include "core/src/dates/dates.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/categories/categories.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/projects/project_check.h"
#include "core/src/services/transactions/queries.h"
#include "core/src/text/text.h"

namespace valmora::services::projects {
namespace {

// The four correlated subqueries fill columns 8 to 11. COALESCE turns a project with no matching
// entries into 0 instead of NULL, so row.int64 reads zero. Splits are not consulted here: each
// entry counts with its own whole amount.
constexpr auto kProjectSelect = R"sql(
SELECT p.id, p.name, p.color, p.budget, p.start_date, p.end_date, p.notes, p.active,
       (SELECT COALESCE(SUM(t.amount), 0) FROM transactions t
         WHERE t.project_id = p.id AND t.type = 'expense' AND t.status = 'confirmed'),
       (SELECT COALESCE(SUM(t.amount), 0) FROM transactions t
         WHERE t.project_id = p.id AND t.type = 'income' AND t.status = 'confirmed'),
       (SELECT COALESCE(SUM(t.amount), 0) FROM transactions t
         WHERE t.project_id = p.id AND t.type = 'expense' AND t.status = 'pending'),
       (SELECT COUNT(*) FROM transactions t WHERE t.project_id = p.id AND t.status <> 'cancelled')
FROM projects p)sql";

// Both strings append their WHERE to the shared SELECT. The list puts active (1) before archived
// (0), then sorts by name ignoring case, with id breaking ties between equal names.
const std::string kOneProject = std::string(kProjectSelect) + " WHERE p.family_id = ?1 AND p.id = ?2";
const std::string kProjectList =
    std::string(kProjectSelect) + " WHERE p.family_id = ?1 ORDER BY p.active DESC, p.name COLLATE NOCASE, p.id";

// Only active names are read, so an archived project never blocks a name.
constexpr auto kActiveNames = R"sql(SELECT id, name FROM projects WHERE family_id = ?1 AND active = 1)sql";
constexpr auto kInsertProject = R"sql(
INSERT INTO projects (id, family_id, name, color, budget, start_date, end_date, notes)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8))sql";
// Leaves `active` untouched; archiving and reactivating go through kSetActive.
constexpr auto kUpdateProject = R"sql(
UPDATE projects SET name = ?2, color = ?3, budget = ?4, start_date = ?5, end_date = ?6, notes = ?7,
                    updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?8)sql";
constexpr auto kSetActive = R"sql(
UPDATE projects SET active = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?3)sql";
// Looks at entries of every status and at recurring rules whether active or not, so a cancelled
// entry or an inactive rule still blocks deletion.
constexpr auto kInUse = R"sql(
SELECT EXISTS (SELECT 1 FROM transactions WHERE project_id = ?1)
    OR EXISTS (SELECT 1 FROM recurring_transactions WHERE project_id = ?1))sql";
constexpr auto kDeleteProject = R"sql(DELETE FROM projects WHERE id = ?1 AND family_id = ?2)sql";
constexpr auto kAssign = R"sql(
UPDATE transactions SET project_id = ?2, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')
WHERE id = ?1 AND family_id = ?3)sql";
// An entry with splits contributes its parts, each under its own category; an entry without splits
// contributes its whole amount under its category, and NOT EXISTS keeps an entry from counting
// both ways. Grouping is by category id with no roll-up to a parent, and a category id that finds
// no category becomes "Sem categoria". Example: 10000 split 6000/4000 gives Tinta 6000 and
// Ferramentas 4000.
constexpr auto kByCategory = R"sql(
SELECT COALESCE(c.name, 'Sem categoria'), SUM(x.amount)
FROM (SELECT t.category_id AS category_id, t.amount AS amount FROM transactions t
       WHERE t.project_id = ?1 AND t.type = 'expense' AND t.status = 'confirmed'
         AND NOT EXISTS (SELECT 1 FROM transaction_splits s WHERE s.transaction_id = t.id)
      UNION ALL
      SELECT s.category_id, s.amount FROM transaction_splits s JOIN transactions t ON t.id = s.transaction_id
       WHERE t.project_id = ?1 AND t.type = 'expense' AND t.status = 'confirmed') x
LEFT JOIN categories c ON c.id = x.category_id
GROUP BY x.category_id
ORDER BY SUM(x.amount) DESC)sql";
// substr keeps the "YYYY-MM" prefix of the date; this query ignores splits, and months with no
// confirmed expense give no row.
constexpr auto kByMonth = R"sql(
SELECT substr(date, 1, 7), SUM(amount) FROM transactions
WHERE project_id = ?1 AND type = 'expense' AND status = 'confirmed' GROUP BY 1 ORDER BY 1)sql";

ProjectSummary map_project_row(const db::Row& row) {
  ProjectSummary p;
  p.id = row.text(0);
  p.name = row.text(1);
  p.color = row.opt_text(2);
  p.budget = row.opt_int64(3);
  p.start_date = row.opt_text(4);
  p.end_date = row.opt_text(5);
  p.notes = row.opt_text(6);
  p.active = row.int64(7) == 1;
  p.spent = row.int64(8);
  p.received = row.int64(9);
  p.planned = row.int64(10);
  p.count = row.int64(11);
  if (p.budget) {
    // The subtraction is done in 128 bits so it cannot overflow before the narrowing cast;
    // overspending makes it negative, e.g. budget 3 and spent 6 give −3.
    const __int128 remaining = static_cast<__int128>(*p.budget) - p.spent;
    p.remaining = static_cast<std::int64_t>(remaining);  // budget ≤ R$ 1 bilhão and spent ≥ 0: fits
    // Truncated basis points: budget 3 with spent 1 gives 1 × 10000 / 3 = 3333, spent 6 gives
    // 20000. A budget of zero or below leaves used_bp empty, which also keeps the division away
    // from zero.
    if (*p.budget > 0) p.used_bp = static_cast<std::int64_t>(static_cast<__int128>(p.spent) * 10000 / *p.budget);
  }
  return p;
}

// An absent value and one that is only whitespace both become none; otherwise the trimmed text.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string t = text::trim(*value);
  if (t.empty()) return std::nullopt;
  return t;
}

// Runs a two-column query (text label, integer amount) bound with the project id only, keeping the
// query's own row order.
std::vector<LabelAmount> read_labels(db::Db& db, std::string_view sql, std::string_view project_id) {
  std::vector<LabelAmount> out;
  db.query(sql, [&](const db::Row& row) { out.push_back({row.text(0), row.int64(1)}); }, project_id);
  return out;
}

}  // namespace

// The family binds as ?1 and the id as ?2, matching the WHERE appended in kOneProject.
ProjectSummary load_project(db::Db& db, std::string_view family_id, std::string_view project_id) {
  auto project = db.query_one(kOneProject, map_project_row, family_id, project_id);
  if (!project) throw not_found("projeto não encontrado");
  return *project;
}

std::vector<ProjectSummary> load_project_summaries(db::Db& db) {
  // The family comes from current_family_id, not from an argument.
  const std::string family = current_family_id(db);
  std::vector<ProjectSummary> out;
  db.query(kProjectList, [&](const db::Row& row) { out.push_back(map_project_row(row)); }, family);
  return out;
}

ValidatedProject validate_project_input(db::Db& db, std::string_view family_id, const ProjectInput& input,
                                        std::optional<std::string_view> editing_id) {
  ValidatedProject out;
  out.name = text::clean_name(input.name, "do projeto");
  // Scans every active project of the family and compares names ignoring case in code, not in SQL;
  // the project being edited is skipped so it may keep its own name.
  bool taken = false;
  db.query(
      kActiveNames,
      [&](const db::Row& row) {
        if (editing_id && row.text(0) == *editing_id) return;
        if (text::same_name_ignoring_case(row.text(1), out.name)) taken = true;
      },
      family_id);
  // The name check comes before the budget check, so input with both a taken name and a bad budget
  // reports the name.
  if (taken) throw invalid_input(fmt::format("já existe um projeto ativo chamado {}", out.name));
  // A budget of 0, like an absent one, means none and is stored as none; any other value must lie
  // from 1 centavo to kMaxProjectBudget.
  if (input.budget && *input.budget != 0) {
    if (*input.budget < 1 || *input.budget > kMaxProjectBudget) {
      throw invalid_input("o orçamento vai de R$ 0,01 a R$ 1 bilhão");
    }
    out.budget = input.budget;
  }
  // A blank date counts as not given; a given one must parse, otherwise parse_date_field throws
  // with the field's label.
  if (const auto start = trimmed_or_none(input.start_date)) {
    out.start_date = dates::parse_date_field(*start, "a data de início");
  }
  if (const auto end = trimmed_or_none(input.end_date)) out.end_date = dates::parse_date_field(*end, "a data de fim");
  // The parsed dates are compared as strings; an equal start and end pass, so a one-day project is
  // allowed.
  if (out.start_date && out.end_date && *out.start_date > *out.end_date) {
    throw invalid_input("o fim do projeto é antes do início");
  }
  // Colour and notes are checked only after the dates, keeping the order the header lists.
  out.color = categories::check_category_color(input.color);
  out.notes = text::clean_optional_text(input.notes, "as observações");
  return out;
}

std::vector<ProjectSummary> create_project(db::Db& db, const ProjectInput& input) {
  // The transaction holds the name check and the insert together; the answer list is read only
  // after the commit.
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  const ValidatedProject v = validate_project_input(db, family, input, std::nullopt);
  // The id is a fresh UUIDv7; the insert names no `active` column.
  db.exec(kInsertProject, ids::new_uuid_v7(), family, v.name, v.color, v.budget, v.start_date, v.end_date, v.notes);
  tx.commit();
  return load_project_summaries(db);
}

std::vector<ProjectSummary> update_project(db::Db& db, std::string_view id, const ProjectInput& input) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // Loading first turns an unknown or foreign id into NotFound before any validation, and passes
  // the stored id so the project's own name is not counted as taken.
  const ProjectSummary stored = load_project(db, family, id);
  const ValidatedProject v = validate_project_input(db, family, input, stored.id);
  db.exec(kUpdateProject, stored.id, v.name, v.color, v.budget, v.start_date, v.end_date, v.notes, family);
  tx.commit();
  return load_project_summaries(db);
}

std::vector<ProjectSummary> set_project_active(db::Db& db, std::string_view id, bool active) {
  const std::string family = current_family_id(db);
  const ProjectSummary stored = load_project(db, family, id);
  // Only a change from archived to active checks the name; archiving, or activating a project
  // already active, skips it. The check reuses validate_project_input with an input holding only
  // the stored name, so the other fields are empty and pass, and the result is discarded.
  if (active && !stored.active) {
    ProjectInput only_name;
    only_name.name = stored.name;
    (void)validate_project_input(db, family, only_name, stored.id);
  }
  // Runs even when the flag is unchanged, which still rewrites updated_at.
  db.exec(kSetActive, stored.id, active ? 1 : 0, family);
  return load_project_summaries(db);
}

std::vector<ProjectSummary> delete_project(db::Db& db, std::string_view id) {
  const std::string family = current_family_id(db);
  const ProjectSummary stored = load_project(db, family, id);
  // An empty result from query_int counts as not in use.
  if (db.query_int(kInUse, stored.id).value_or(0) != 0) {
    throw invalid_input(
        fmt::format("{} tem lançamentos; arquive-o para escondê-lo sem perder o histórico", stored.name));
  }
  db.exec(kDeleteProject, stored.id, family);
  return load_project_summaries(db);
}

std::int64_t assign_project(db::Db& db, const std::vector<std::string>& transaction_ids,
                            const std::optional<std::string>& project_id) {
  db::Transaction tx(db);
  const std::string family = current_family_id(db);
  // No project id means clearing, with no check; a given id must be the family's project (NotFound
  // otherwise) and active. The archived message needs the name, so the project is loaded once
  // more.
  if (project_id && !ensure_project_active(db, family, *project_id)) {
    throw invalid_input(fmt::format("o projeto {} está arquivado", load_project(db, family, *project_id).name));
  }
  std::int64_t changed = 0;
  // One prepared statement is reset and rebound for each id; binding the family as ?3 leaves ids
  // of other families unchanged. The rows changed by each run are summed, so a repeated id counts
  // each time and an unknown id adds 0.
  db::Stmt update(db, kAssign);
  for (const std::string& id : transaction_ids) {
    update.reset();
    update.bind_all(id, project_id, family);
    changed += update.run();
  }
  // The commit comes only after every id; a throw in the loop skips it.
  tx.commit();
  return changed;
}

ProjectDetail get_project(db::Db& db, std::string_view id) {
  const std::string family = current_family_id(db);
  ProjectDetail detail;
  // load_project throws NotFound first, so the detail queries run only for the family's project,
  // and they bind its stored id.
  detail.project = load_project(db, family, id);
  detail.by_category = read_labels(db, kByCategory, detail.project.id);
  detail.by_month = read_labels(db, kByMonth, detail.project.id);
  detail.transactions = transactions::load_project_transactions(db, detail.project.id);
  return detail;
}

}  // namespace valmora::services::projects
