/*
 * Reads one project's active flag, matched by both id and family, so another family's project, an
 * unknown id or an empty id all throw NotFound instead of answering a flag.
 */
#include "core/src/services/projects/project_check.h"

#include "core/src/error/app_error.h"

namespace valmora::services::projects {
namespace {

constexpr auto kProjectActive = R"sql(SELECT active FROM projects WHERE id = ?1 AND family_id = ?2)sql";

}  // namespace

bool ensure_project_active(db::Db& db, std::string_view family_id, std::string_view project_id) {
  const auto active =
      db.query_one(kProjectActive, [](const db::Row& row) { return row.int64(0) == 1; }, project_id, family_id);
  if (!active) throw not_found("projeto não encontrado");
  return *active;
}

}  // namespace valmora::services::projects
