#pragma once
// The family scope that nearly every service works in, and the checks that go with it.
// A database holds one family in practice: the current family is the oldest `families` row.
#include <optional>
#include <string>

#include "core/src/db/db.h"

namespace valmora::services {

// The current family's id. Throws AppError{NotFound} "a família ainda não foi criada" when there
// is no family; a database failure passes through as AppError{DbError}.
[[nodiscard]] std::string current_family_id(db::Db& db);

// Same lookup, answering nothing instead of throwing when no family exists yet.
[[nodiscard]] std::optional<std::string> find_current_family_id(db::Db& db);

// The owner check of the owner-only commands: passes for the signed-in owner; throws
// AppError{InvalidInput} "só o dono da família pode fazer isso" for a signed-in member. With
// nobody signed in (or a session user who is not a member of the current family) it passes
// before any family exists and while no owner has a password, and refuses otherwise.
// Handlers call it after reading their arguments and before any other work.
void require_owner(db::Db& db);

// The responsible person of a record: absent or blank gives nothing; otherwise the trimmed id,
// which must name a member of `family_id`, else AppError{InvalidInput} "o responsável precisa
// ser um membro da família". A blank id is answered without touching the database.
[[nodiscard]] std::optional<std::string> check_responsible_member(db::Db& db, const std::string& family_id,
                                                                  const std::optional<std::string>& user_id);

}  // namespace valmora::services
