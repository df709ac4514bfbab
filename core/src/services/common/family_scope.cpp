/*
 * Finds the current family, which is the oldest `families` row, and checks that a responsible
 * person belongs to it; current_family_id turns the optional lookup into a NotFound error.
 */
#include "core/src/services/common/family_scope.h"

#include "core/src/error/app_error.h"
#include "core/src/text/text.h"

namespace valmora::services {
namespace {

constexpr auto kCurrentFamily = R"sql(SELECT id FROM families ORDER BY created_at LIMIT 1)sql";
constexpr auto kIsMember =
    R"sql(SELECT EXISTS (SELECT 1 FROM family_members WHERE family_id = ?1 AND user_id = ?2))sql";

}  // namespace

std::optional<std::string> find_current_family_id(db::Db& db) {
  return db.query_one(kCurrentFamily, [](const db::Row& row) { return row.text(0); });
}

std::string current_family_id(db::Db& db) {
  auto id = find_current_family_id(db);
  if (!id) throw not_found("a família ainda não foi criada");
  return std::move(*id);
}

std::optional<std::string> check_responsible_member(db::Db& db, const std::string& family_id,
                                                    const std::optional<std::string>& user_id) {
  // A blank id counts as absent. Otherwise the trimmed id, not the raw text, is both checked and
  // returned, so " u1 " is stored as "u1".
  if (!user_id || text::is_blank(*user_id)) return std::nullopt;
  auto trimmed = text::trim(*user_id);
  if (db.query_int(kIsMember, family_id, trimmed).value_or(0) == 0) {
    throw invalid_input("o responsável precisa ser um membro da família");
  }
  return trimmed;
}

}  // namespace valmora::services
