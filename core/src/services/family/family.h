#pragma once
// The family, its members and the usage mode. A database holds one family whose people are
// `users` rows linked through `family_members` with the role owner or member. The owner-only
// services below expect the caller (the command handler) to have passed `require_owner` first.
#include <optional>
#include <string>
#include <vector>

#include "core/src/db/db.h"

namespace valmora::services::family {

enum class MemberRole { owner, member };
enum class UsageMode { personal, family };

// "owner" / "member".
[[nodiscard]] const char* role_name(MemberRole role);
// A stored role: exactly "owner" reads as owner, any other text as member.
[[nodiscard]] MemberRole read_role(std::string_view text);
// "personal" / "family".
[[nodiscard]] const char* usage_mode_name(UsageMode mode);
// "personal" or "family"; any other text (or nothing) is no usage mode chosen.
[[nodiscard]] std::optional<UsageMode> read_usage_mode(const std::optional<std::string>& text);

struct FamilyMember {
  std::string user_id;
  std::string name;
  MemberRole role = MemberRole::member;
};

struct Family {
  std::string id;
  std::string name;
  std::string currency;
  std::vector<FamilyMember> members;  // owner first, then by joining, ties by user id
};

// The family, or nothing when none exists.
[[nodiscard]] std::optional<Family> read_family(db::Db& db);
// The family; AppError{NotFound} "a família ainda não foi criada" when none exists.
[[nodiscard]] Family load_family(db::Db& db);

// The role of `user_id` in `family_id`; AppError{NotFound} "membro não encontrado" when that
// user is not a member of that family.
[[nodiscard]] MemberRole member_role(db::Db& db, const std::string& family_id, const std::string& user_id);

// AppError{InvalidInput} "já existe um membro chamado {name}" when a member of the family other
// than `leave_out` has `name` under SQLite's NOCASE (ASCII letters only, the rest exactly).
void check_member_name_free(db::Db& db, const std::string& family_id, const std::string& name,
                            const std::optional<std::string>& leave_out);

// The stored usage mode, or nothing while none was chosen.
[[nodiscard]] std::optional<UsageMode> load_usage_mode(db::Db& db);

// Creates the family with its owner, who becomes the session user, and answers the new family.
// The names are checked first ("da família", then "de quem está configurando"); a second set-up
// is AppError{InvalidInput} "a família já foi criada" and writes nothing. A given usage mode is
// stored after the family is committed, so its failure is the answer while the family stays.
Family setup_family(db::Db& db, std::string_view family_name, std::string_view owner_name,
                    std::optional<UsageMode> usage_mode);

// Owner-only. Renames the current family (name check "da família").
Family rename_family(db::Db& db, std::string_view name);

// Owner-only. Adds a member without a password. Refused in personal use with "no uso pessoal não
// há outros membros: em Configurações, troque o uso do app para familiar" and for a taken name.
Family add_family_member(db::Db& db, std::string_view name);

// Owner-only. Renames a member (the owner included); the member's own name in other letter case
// passes. AppError{NotFound} "membro não encontrado" for a user outside the family.
Family rename_family_member(db::Db& db, const std::string& user_id, std::string_view name);

// Owner-only. Removes a member and its user in one transaction. Refused for the owner ("quem criou
// a família não pode ser removido") and for a member still named by records ("este membro já tem
// registros em seu nome e não pode ser removido"); a refusal leaves the member in place.
Family remove_family_member(db::Db& db, const std::string& user_id);

}  // namespace valmora::services::family
