/*
 * Forwards the command layer's owner and session-gate checks to the family services, adding no
 * logic of its own.
 */
#include "src/commands/owner_check.h"

#include "core/src/services/common/family_scope.h"
#include "core/src/services/family/session.h"

namespace valmora::commands {

void check_owner(db::Db& db) { services::require_owner(db); }

void check_session_gate(db::Db& db, std::string_view command) { services::family::check_session_gate(db, command); }

}  // namespace valmora::commands
