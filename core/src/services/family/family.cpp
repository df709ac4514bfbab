/*
 * Reads and changes the family, its members and their roles. read_family loads the oldest family
 * row and then its members, and load_family turns a missing family into NotFound; each change
 * answers load_family afterwards. setup_family writes the family, the owner user and the owner
 * membership together, then makes the owner the session user. The member changes check membership
 * through member_role and names through check_member_name_free.
 */
#include "core/src/services/family/family.h"

#include <fmt/format.h>

#include "core/src/db/migrations.h"
#include "core/src/error/app_error.h"
#include "core/src/ids/uuid.h"
#include "core/src/services/common/family_scope.h"
#include "core/src/services/family/session.h"
#include "core/src/services/settings/preferences.h"
#include "core/src/services/settings/settings.h"
#include "core/src/text/text.h"

namespace valmora::services::family {
namespace {

constexpr auto kFamilyRow = R"sql(SELECT id, name, currency FROM families ORDER BY created_at LIMIT 1)sql";
// `m.role = 'owner'` is 1 for the owner, so DESC puts the owner first; membership time and then id
// order the rest.
constexpr auto kMembers = R"sql(SELECT u.id, u.name, m.role
FROM users u JOIN family_members m ON m.user_id = u.id
WHERE m.family_id = ?1
ORDER BY m.role = 'owner' DESC, m.created_at, u.id)sql";
constexpr auto kMemberRole = R"sql(SELECT role FROM family_members WHERE family_id = ?1 AND user_id = ?2)sql";
// `u.id IS NOT ?3` is true for every row when ?3 is NULL, so with nobody left out every name
// counts. NOCASE folds only ASCII letters.
constexpr auto kNameTaken = R"sql(SELECT EXISTS (
  SELECT 1 FROM family_members m JOIN users u ON u.id = m.user_id
  WHERE m.family_id = ?1 AND u.name = ?2 COLLATE NOCASE AND u.id IS NOT ?3))sql";
constexpr auto kAnyFamily = R"sql(SELECT EXISTS (SELECT 1 FROM families))sql";
constexpr auto kInsertFamily = R"sql(INSERT INTO families (id, name) VALUES (?1, ?2))sql";
constexpr auto kInsertUser = R"sql(INSERT INTO users (id, name) VALUES (?1, ?2))sql";
constexpr auto kInsertOwner =
    R"sql(INSERT INTO family_members (id, family_id, user_id, role) VALUES (?1, ?2, ?3, 'owner'))sql";
constexpr auto kInsertMember =
    R"sql(INSERT INTO family_members (id, family_id, user_id, role) VALUES (?1, ?2, ?3, 'member'))sql";
constexpr auto kRenameFamily =
    R"sql(UPDATE families SET name = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?2)sql";
constexpr auto kRenameUser =
    R"sql(UPDATE users SET name = ?1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = ?2)sql";
constexpr auto kDeleteMembership = R"sql(DELETE FROM family_members WHERE family_id = ?1 AND user_id = ?2)sql";
constexpr auto kDeleteUser = R"sql(DELETE FROM users WHERE id = ?1)sql";

}  // namespace

const char* role_name(MemberRole role) { return role == MemberRole::owner ? "owner" : "member"; }

// Any text other than exactly "owner" reads as member.
MemberRole read_role(std::string_view text) { return text == "owner" ? MemberRole::owner : MemberRole::member; }

const char* usage_mode_name(UsageMode mode) { return mode == UsageMode::personal ? "personal" : "family"; }

// An unset setting and an unrecognised text both give none.
std::optional<UsageMode> read_usage_mode(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  if (*text == "personal") return UsageMode::personal;
  if (*text == "family") return UsageMode::family;
  return std::nullopt;
}

// Members are read only when a family row exists; the Family starts with an empty member list that
// the second query fills.
std::optional<Family> read_family(db::Db& db) {
  auto family = db.query_one(kFamilyRow, [](const db::Row& row) {
    return Family{row.text(0), row.text(1), row.text(2), {}};
  });
  if (!family) return std::nullopt;
  db.query(
      kMembers,
      [&](const db::Row& row) { family->members.push_back({row.text(0), row.text(1), read_role(row.text(2))}); },
      family->id);
  return family;
}

Family load_family(db::Db& db) {
  auto family = read_family(db);
  if (!family) throw not_found("a família ainda não foi criada");
  return std::move(*family);
}

// Also serves as the membership check: an unknown id, or a user who is not a member of this
// family, throws NotFound.
MemberRole member_role(db::Db& db, const std::string& family_id, const std::string& user_id) {
  const auto role = db.query_one(kMemberRole, [](const db::Row& row) { return row.text(0); }, family_id, user_id);
  if (!role) throw not_found("membro não encontrado");
  return read_role(*role);
}

void check_member_name_free(db::Db& db, const std::string& family_id, const std::string& name,
                            const std::optional<std::string>& leave_out) {
  if (db.query_int(kNameTaken, family_id, name, leave_out).value_or(0) != 0) {
    throw invalid_input(fmt::format("já existe um membro chamado {}", name));
  }
}

std::optional<UsageMode> load_usage_mode(db::Db& db) {
  return read_usage_mode(settings::get_setting(db, settings::kUsageMode));
}

Family setup_family(db::Db& db, std::string_view family_name, std::string_view owner_name,
                    std::optional<UsageMode> usage_mode) {
  const auto clean_family = text::clean_name(family_name, "da família");
  const auto clean_owner = text::clean_name(owner_name, "de quem está configurando");
  {
    db::Transaction tx(db);
    // The check runs inside the transaction with the inserts, so a second set-up is refused.
    if (db.query_int(kAnyFamily).value_or(0) != 0) throw invalid_input("a família já foi criada");
    const auto family_id = ids::new_uuid_v7();
    const auto user_id = ids::new_uuid_v7();
    db.exec(kInsertFamily, family_id, clean_family);
    db.exec(kInsertUser, user_id, clean_owner);
    db.exec(kInsertOwner, ids::new_uuid_v7(), family_id, user_id);
    // The membership row is written before the switch, so its history row carries the session
    // user held before the set-up.
    set_session_user(db, user_id);
    tx.commit();
  }
  // The usage mode is applied after the commit and after the family is read. It lives in settings,
  // not in Family, so the returned value does not change.
  auto family = load_family(db);
  if (usage_mode) settings::change_usage_mode(db, *usage_mode);
  return family;
}

Family rename_family(db::Db& db, std::string_view name) {
  const auto clean = text::clean_name(name, "da família");
  const auto family_id = current_family_id(db);
  db.exec(kRenameFamily, clean, family_id);
  return load_family(db);
}

Family add_family_member(db::Db& db, std::string_view name) {
  const auto clean = text::clean_name(name, "do membro");
  // Only an explicit personal mode refuses; an unset mode reads as none and allows the new member.
  if (load_usage_mode(db) == UsageMode::personal) {
    throw invalid_input("no uso pessoal não há outros membros: em Configurações, troque o uso do app para familiar");
  }
  {
    db::Transaction tx(db);
    const auto family_id = current_family_id(db);
    check_member_name_free(db, family_id, clean, std::nullopt);
    const auto user_id = ids::new_uuid_v7();
    db.exec(kInsertUser, user_id, clean);
    db.exec(kInsertMember, ids::new_uuid_v7(), family_id, user_id);
    tx.commit();
  }
  return load_family(db);
}

Family rename_family_member(db::Db& db, const std::string& user_id, std::string_view name) {
  const auto clean = text::clean_name(name, "do membro");
  const auto family_id = current_family_id(db);
  (void)member_role(db, family_id, user_id);
  // Leaving out the member's own id lets a rename keep the name or change only its letter case.
  check_member_name_free(db, family_id, clean, user_id);
  db.exec(kRenameUser, clean, user_id);
  return load_family(db);
}

Family remove_family_member(db::Db& db, const std::string& user_id) {
  {
    db::Transaction tx(db);
    const auto family_id = current_family_id(db);
    if (member_role(db, family_id, user_id) == MemberRole::owner) {
      throw invalid_input("quem criou a família não pode ser removido");
    }
    // The membership row is deleted first and the user row after it. A foreign-key failure on the
    // user means records still name that user, and the throw leaves before the commit.
    db.exec(kDeleteMembership, family_id, user_id);
    try {
      db.exec(kDeleteUser, user_id);
    } catch (const AppError& e) {
      if (db::is_foreign_key_error(e)) {
        throw invalid_input("este membro já tem registros em seu nome e não pode ser removido");
      }
      throw;
    }
    tx.commit();
  }
  return load_family(db);
}

}  // namespace valmora::services::family
