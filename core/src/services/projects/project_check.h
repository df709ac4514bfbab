#pragma once
// The check that lets other records point at a project: entries changed in bulk and recurring
// rules may only be given a project that is still active.
#include <string_view>

#include "core/src/db/db.h"

namespace valmora::services::projects {

// Whether the family's project is active (`active` = 1). Throws AppError{NotFound} "projeto não
// encontrado" when the family has no project with that id; a database failure passes through.
// Refuses nothing else: each caller words its own refusal of an archived project. Reads only.
[[nodiscard]] bool ensure_project_active(db::Db& db, std::string_view family_id, std::string_view project_id);

}  // namespace valmora::services::projects
